#pragma once
// Levelling ("vyrovnání") of parcel groups: the official area of a group is
// shared out among the forest areas lying on it in proportion to their
// drawn areas, rounded to the unit's digits, so that the shares add up to
// the official area exactly. The shares go into the areas' FixedArea
// (hectares), the group's area-quality code into their FixedAreaIndex.
//
// TVyrovnani_SKP_DET levels onto the stand groups the parcel group links
// to; TVyrovnani_SKP_ARES onto the areas of any area layer whose reference
// point lies in the group, found through a quadtree window query. Groups
// that cannot be levelled are reported in layers of the result container
// and left with their prepared values; among them a group whose areas have
// no drawn area at all, which has nothing to share in proportion to.

#include <cstdint>
#include <string>
#include <unordered_set>

#include "forestmodel/tools/levelshares.h"
#include "forestmodel/tools/skpwalk.h"

namespace sulka {

class TRectEntityQTree;

// The official area v of a group drawn as pg square metres whose areas
// cover sum of them: when they miss more than 10 m², only the covered
// share is distributed; partial says so.
double CoveredShare(double v, double pg, double sum, int32_t skpDigit, bool& partial);

class TVyrovnani_SKP_DET : public TFindSKPInParcelModel {
  SULKA_CLASS(TVyrovnani_SKP_DET, TFindSKPInParcelModel)
 public:
  TVyrovnani_SKP_DET() = default;

  int32_t aDigit = 0;  // rounding of the fixed areas; 0: -2 (hundredths of a hectare)
  bool FillVymeraByPlocha = false;

  void ProcessSkupinaParcel(Tgis_SkupinaParcel* group) override;

 protected:
  std::string DefaultProcessName() const override { return "Vyrovnání SKP na porostní skupiny"; }

 private:
  void Collect(Tgis_SkupinaParcel* group);

  LevelShares shares_;
  std::unordered_set<const TElement*> standGroups_;
};

class TVyrovnani_SKP_ARES : public TFindSKPInParcelModel {
  SULKA_CLASS(TVyrovnani_SKP_ARES, TFindSKPInParcelModel)
 public:
  TVyrovnani_SKP_ARES() = default;

  TEntity* GetAres() const { return ares_.get(); }
  void SetAres(TEntity* layer) { ares_ = layer; }
  int32_t aDigit = 0;  // as TVyrovnani_SKP_DET's
  bool FillVymeraByPlocha = false;

  void ProcessSkupinaParcel(Tgis_SkupinaParcel* group) override;

 protected:
  void Run() override;
  std::string DefaultProcessName() const override { return "Vyrovnání SKP na plochy"; }

 private:
  void BuildTree(TEntity* ares);
  void Collect(Tgis_SkupinaParcel* group);
  void CollectUntreated(TEntity* ares);

  ElementRef<TEntity> ares_;
  ElementRef<TRectEntityQTree> tree_;
  ElementRef<TRectEntity> solved_;
  LevelShares shares_;
};

void RegisterSkpLevellingModule();

}  // namespace sulka
