#pragma once
// The walk over the parcel groups of a parcel model, cadastral area by
// cadastral area, handing each group to an overridable step. The step of
// this class runs the optional area checks of a group (parcels without
// official area, groups of several parcels or parts, groups falling apart
// into several areas, official against drawn area); the levelling tools and
// the consistency check are kinds of the walk that replace the step.
//
// Findings go into named layers of the result container "SKP", a child of
// the tool and its Output, created on first use and kept between runs. A
// run always ends its progress report and, when it found anything, tells
// how many findings it made.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/tools/tool.h"
#include "geometry/spatial/pump.h"

namespace sulka {

class TRectEntity;
class Tgis_ParcelModel;
class Tgis_Katastr;
class Tgis_SkupinaParcel;

class TFindSKPInParcelModel : public TTool {
  SULKA_CLASS(TFindSKPInParcelModel, TTool)
 public:
  TFindSKPInParcelModel() = default;

  // --- published ---
  std::string Comment;         // the process name of the progress report
  int32_t aPlochaDigit = 0;    // rounding of the drawn area in the deviation test; 0: -4
  int32_t aSKPDigit = 0;       // rounding of the official area; 0: -4
  bool ByZeroParcela = false;  // parcels or parts without official area
  bool ByMultiParcela = false; // a zero-area parcel or parts of its own; before ByZeroParcela
  bool ByMultiArea = false;    // group geometry of several areas
  bool ByDeviation = false;    // official against drawn area
  bool Reset_KVALP_Vymera = false;
  bool DontUsePARVYM = false;  // the parcels' parts instead of the parcels' own areas

  // --- the steps of the walk, in slot order ---
  virtual void ProcessSkupinaParcel(Tgis_SkupinaParcel* group);
  // Before the groups of each cadastral area.
  virtual void ProcessKatastr(Tgis_Katastr*) {}
  // Once, before the first area.
  virtual void BeforeWalk() {}

  // The walk, when the input is a parcel model.
  void DoIt() override;

  // The result container "SKP", created and made the output on first use.
  TOwnerEntity* ResultContainer();
  // The layer of that name in the result container, created on first use.
  TRectEntity* Layer(std::string_view name);
  // Adds the element to the named layer (its box grows by it) and counts a
  // finding.
  void AddHit(std::string_view layer, TElement* e);
  // Findings of the run under way or the last one.
  int32_t FindingCount() const { return findings_; }
  // "Katastr " and the name of the cadastral area being walked.
  const std::string& KatastrText() const { return katastrText_; }

 protected:
  // Runs pending window messages when their time has come. False when the
  // element given (the group being worked on) went meanwhile.
  bool LetMessagesRun(TElement* keep = nullptr);
  // The walk proper: digits, result container, progress, the steps.
  void Walk(Tgis_ParcelModel* model);
  // The run: Walk when the input is a parcel model (Error 1 otherwise).
  // DoIt wraps it so that the progress ends and the findings are told
  // whatever happens.
  virtual void Run();
  // What the count of findings names the run when Comment is empty.
  virtual std::string DefaultProcessName() const { return "Kontrola skupin parcel"; }
  void CountFinding() { ++findings_; }

 private:
  // The area checks of this class, in order.
  void ResetArea(Tgis_SkupinaParcel* group);
  void CheckParcels(Tgis_SkupinaParcel* group);
  void CheckMultiArea(Tgis_SkupinaParcel* group);
  void CheckDeviation(Tgis_SkupinaParcel* group);

  ElementRef<TOwnerEntity> container_;
  // Layers found by name, remembered while they stay in the container under
  // that name.
  std::vector<std::pair<std::string, ElementRef<TRectEntity>>> layers_;
  std::string katastrText_;
  int32_t findings_ = 0;
  int32_t groupsWalked_ = 0;
  ThrottledPump pump_;
};

void RegisterSkpWalkModule();

}  // namespace sulka
