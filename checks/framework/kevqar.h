#pragma once
// The check of the forest map against the inventory data of the plan: every
// record of a Kev 98 unit (compartments, sub-compartments, stands, stand
// groups and the numbered treeless, other and other-land areas) is looked up
// in the forest model, matched stand groups are compared (area, official
// area, quality class) and handed to an optional user script, and the areas
// of the detail layer no record claimed are listed. The result is a tree
// "Kontrola QAR KEV" made the check's output, a consistency percentage and,
// when asked, the same text in the protocol window.
//
// A plain tool: it makes no error markers. Only with QARForcePorost does it
// change the model (missing stands made, stand groups moved under the stand
// the inventory names).

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/elements/element.h"
#include "core/tools/tool.h"
#include "forestmodel/forestunits.h"
#include "geometry/rectentity.h"

namespace sulka {

class TCommandLine;
class TLesniCelek;
class TLesniPlosnyPrvek;
class TOddeleni;
class TPorost;

class TCHeck_KEV_QAR : public TTool {
  SULKA_CLASS(TCHeck_KEV_QAR, TTool)
 public:
  TCHeck_KEV_QAR() = default;
  ~TCHeck_KEV_QAR() override;

  void DoIt() override;

  Tgis_ForestModel* GetForestModel() const { return forestModel_.get(); }
  void SetForestModel(Tgis_ForestModel* m) { forestModel_ = m; }
  TEntity* GetDETLayer() const { return detLayer_.get(); }
  void SetDETLayer(TEntity* e) { detLayer_ = e; }
  TElement* GetActualKEVElement() const { return actualKev_.get(); }
  void SetActualKEVElement(TElement* e) { actualKev_ = e; }
  TElement* GetActualQARElement() const { return actualQar_.get(); }
  void SetActualQARElement(TElement* e) { actualQar_ = e; }
  TEntity* GetUserE() const { return userE_.get(); }
  void SetUserE(TEntity* e) { userE_ = e; }
  TElement* GetActualUserError() const { return actualUserError_.get(); }
  void SetActualUserError(TElement* e) { actualUserError_ = e; }
  // Adds a user error named by the text, boxed as the model's current stand
  // group; nothing without UserE.
  void SetNextUserError(const std::string& text);

  bool Protocol = false;
  int32_t MaxValue = 0;
  bool UseMaxValue = false;
  bool _Plocha = false;
  bool _Vymera = false;
  double _Tolerance = 0;
  bool _KVAL_P = false;
  bool ActualKEVisPorostniSkupina = false;
  std::string UserScript;
  std::string KEVDirectory;
  bool QarNoEtaz = false;
  bool QARForcePorost = false;
  int32_t Consistency = 0;

  // The top of the result tree and its lists, nil before the first run
  // that got that far.
  static constexpr const char* kTreeName = "Kontrola QAR KEV";
  static constexpr const char* kMissingInMap = "Chybí v Grafice";
  static constexpr const char* kMissingInKev = "Chybí v KEVu";
  static constexpr const char* kMismatches = "Nesoulad vlastností";
  static constexpr const char* kUser = "USER";

  // Whether a map feature of that name is left out by MaxValue: its name,
  // after leading blanks, starts with a number that is max or more (no
  // number counts as 0).
  static bool NameFromMaxValue(std::string_view name, int32_t max);
  // 100 less the missing share in percent, halves to even; 0 when nothing
  // was visited.
  static int32_t ConsistencyOf(int64_t visited, int64_t missing);

 protected:
  void Destroying() override;

 private:
  // The forest unit of the run, in the object model while it lives.
  bool OpenInventory();
  void CloseInventory();
  bool LoadUserScript();
  void BuildTree();
  bool SetUnitNumber();
  void CheckCompartment(TOddeleni* odd);
  void CheckStand(TPorost* stand);
  void CheckItem(TLesniPlosnyPrvek* record, std::string name, const char* prefix);
  void Compare(Tgis_PorostniSkupina* group, TLesniPlosnyPrvek* record);
  void AddMismatch(Tgis_PorostniSkupina* group, const std::string& line);
  void Missing(const std::string& line);
  void ListUnmatchedAreas();
  void WriteProtocol();

  ElementRef<Tgis_ForestModel> forestModel_;
  ElementRef<TEntity> detLayer_;
  ElementRef<TElement> actualKev_;
  ElementRef<TElement> actualQar_;
  ElementRef<TEntity> userE_;
  ElementRef<TElement> actualUserError_;

  ElementRef<TLesniCelek> unit_;
  // The unit and the records the walk is inside (compartment, sub-compartment,
  // stand), by handle: the user script may free any of them.
  std::vector<int32_t> walked_;
  ElementRef<TCommandLine> interpreter_;
  bool scriptLoaded_ = false;
  int64_t visited_ = 0;
  int64_t missing_ = 0;
  std::unordered_set<const TElement*> matched_;
  ElementRef<TOwnerEntity> standGroups_;
  int32_t odd_ = 0;
  std::string dil_;
  std::string por_;
  std::string item_;
  ElementRef<TRectEntity> mismatch_;
  ElementRef<TOwnerEntity> missingInMap_;
  ElementRef<TRectEntity> missingInKev_;
  ElementRef<TRectEntity> mismatches_;
};

void RegisterKevQarModule();

}  // namespace sulka
