#pragma once
// Levelling ("vyrovnání") of stands: the official area of every stand of a
// forest model is shared out among the area geometries of its stand groups
// in proportion to their drawn areas, rounded to the given digits, so that
// the shares add up to the official area exactly. The shares go into the
// geometries' FixedArea (hectares), the index code of the stand's geometry
// under each of them into their FixedAreaIndex. By geometry, each area part
// of a stand is levelled on its own by its own fixed area, over the stand
// groups lying in it.
//
// Stands (or stand parts) whose official and measured areas disagree by more
// than the tolerance, and stands without stand groups, are collected in the
// layer "OE", a child of the tool and its output, made on first need. A stand
// with an official area but stand groups without any drawn area has nothing
// to share in proportion to: it keeps its prepared values and is listed in
// "OE" inside a layer named for the reason. A run always ends its progress
// report and tells how many fixed areas it changed.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/tools/tool.h"
#include "forestmodel/tools/levelshares.h"
#include "geometry/spatial/pump.h"

namespace sulka {

class TAreaElement;
class TRectEntity;
class Tgis_ForestModel;
class Tgis_Porost;
class Tgis_PorostniSkupina;

class TVyrovnani_ZAK_DET : public TTool {
  SULKA_CLASS(TVyrovnani_ZAK_DET, TTool)
 public:
  TVyrovnani_ZAK_DET() = default;

  // --- published ---
  std::string Comment;  // caption of the progress
  int32_t aDigit = 0;   // rounding of the fixed areas; 0: -2 (hundredths of a hectare)
  bool FillVymeraByPlocha = false;
  bool ByGeometry = false;

  void DoIt() override;
  bool ChangedData() const override { return changed_ > 0; }

  // Levels one stand as the run does.
  void LevelStand(Tgis_Porost* stand);

  // "OE", nil until something was found.
  TRectEntity* FoundLayer() const;
  // Geometries whose fixed area or index the last run changed.
  int32_t ChangedCount() const { return changed_; }

  // Whether a measured area (m²) and an official one (ha) disagree.
  static bool OutsideTolerance(double measured, double officialHectares);

  // The reason a stand with an official area could not be levelled.
  static constexpr const char* kNoDrawnArea = "Porostní skupiny bez plochy";

 private:
  void Run();
  bool Walk(Tgis_ForestModel* model);
  void LevelByArea(Tgis_Porost* stand, const std::vector<Tgis_PorostniSkupina*>& groups);
  void LevelByGeometry(Tgis_Porost* stand, const std::vector<Tgis_PorostniSkupina*>& groups);
  // Shares v over the listed geometries, or lists the holder with the
  // reason when they have no drawn area.
  void Share(double v, double sum, TElement* holder);
  TRectEntity* Found();
  void AddFound(TElement* e);
  void AddFoundWithReason(TElement* e, const char* reason);
  void Remember();
  void CountChanges();

  LevelShares shares_;
  ElementRef<TRectEntity> found_;
  // The fixed areas and indexes of the stand's geometries before it was
  // levelled, to count only what changed.
  std::unordered_map<TAreaElement*, std::pair<double, uint8_t>> before_;
  std::unordered_set<const TAreaElement*> counted_;
  int32_t changed_ = 0;
  ThrottledPump pump_;
};

void RegisterZakLevellingModule();

}  // namespace sulka
