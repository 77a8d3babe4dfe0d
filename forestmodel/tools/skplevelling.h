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
#include <vector>

#include "forestmodel/tools/skpwalk.h"

namespace sulka {

class TAreaElement;
class TRectEntityQTree;

// The six largest areas of a group, largest first; among equal areas the
// one offered first stays in front.
class SixLargest {
 public:
  static constexpr size_t kPlaces = 6;
  void Clear() { n_ = 0; }
  void Offer(TAreaElement* area, double drawn);
  size_t Size() const { return n_; }
  TAreaElement* At(size_t i) const { return areas_[i]; }
  double DrawnAt(size_t i) const { return drawn_[i]; }

 private:
  TAreaElement* areas_[kPlaces] = {};
  double drawn_[kPlaces] = {};
  size_t n_ = 0;
};

// The areas of the group being levelled and the arithmetic both tools
// share. Lives during one group.
class SkpShares {
 public:
  void Clear();
  // Appends the area unless listed already.
  bool List(TAreaElement* area);
  bool Listed(const TAreaElement* area) const { return listed_.count(area) != 0; }
  bool Empty() const { return areas_.empty(); }
  const std::vector<TAreaElement*>& Areas() const { return areas_; }
  // Fixed areas from the drawn ones (fill) or 0, and the quality code;
  // answers the sum of the drawn areas in square metres.
  double Prepare(bool fill, int32_t digit, uint8_t kvalP);
  // Shares v out over the areas by their drawn areas (summing to sum); the
  // rest of the rounding goes to the six largest, what is left of it to the
  // largest.
  void Distribute(double v, double sum, int32_t digit, bool roundRemainder);

 private:
  std::vector<TAreaElement*> areas_;
  std::vector<double> drawn_;
  std::unordered_set<const TAreaElement*> listed_;
  SixLargest largest_;
};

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

  SkpShares shares_;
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
  SkpShares shares_;
};

void RegisterSkpLevellingModule();

}  // namespace sulka
