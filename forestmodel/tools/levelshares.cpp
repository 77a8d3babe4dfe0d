#include "forestmodel/tools/levelshares.h"

#include <cmath>

#include "core/base/roundtodigit.h"
#include "geometry/geometryclasses.h"

namespace sulka {

void SixLargest::Offer(TAreaElement* area, double drawn) {
  for (size_t i = 0; i < n_; ++i)
    if (areas_[i] == area) return;
  for (size_t i = 0; i < kPlaces; ++i) {
    if (i == n_) {
      areas_[i] = area;
      drawn_[i] = drawn;
      ++n_;
      return;
    }
    if (drawn_[i] < drawn) {
      const size_t last = n_ < kPlaces ? n_ : kPlaces - 1;
      for (size_t k = last; k > i; --k) {
        areas_[k] = areas_[k - 1];
        drawn_[k] = drawn_[k - 1];
      }
      areas_[i] = area;
      drawn_[i] = drawn;
      if (n_ < kPlaces) ++n_;
      return;
    }
  }
}

void LevelShares::Clear() {
  areas_.clear();
  drawn_.clear();
  listed_.clear();
  largest_.Clear();
}

bool LevelShares::List(TAreaElement* area) {
  if (!area || !listed_.insert(area).second) return false;
  areas_.push_back(area);
  drawn_.push_back(DrawnArea(area));
  return true;
}

double LevelShares::Prepare(bool fill, int32_t digit, uint8_t index) {
  double sum = 0;
  for (size_t i = 0; i < areas_.size(); ++i) {
    areas_[i]->SetFixedArea(fill ? RoundToDigit(drawn_[i] / 10000, digit) : 0);
    areas_[i]->SetFixedAreaIndex(index);
    sum += drawn_[i];
  }
  return sum;
}

void LevelShares::Distribute(double v, double sum, int32_t digit, bool roundRemainder) {
  largest_.Clear();
  double f = 0;
  for (size_t i = 0; i < areas_.size(); ++i) {
    const double share = RoundToDigit(drawn_[i] * v / sum, digit);
    areas_[i]->SetFixedArea(share);
    largest_.Offer(areas_[i], drawn_[i]);
    f += share;
  }
  double r = v - f;
  if (roundRemainder) r = RoundToDigit(r, digit);
  if (r == 0 || largest_.Size() == 0) return;
  double t = 0;
  for (size_t i = 0; i < largest_.Size(); ++i) t += largest_.DrawnAt(i);
  double rest = r;
  if (t > 0)
    for (size_t i = 0; i < largest_.Size(); ++i) {
      const double d = RoundToDigit(largest_.DrawnAt(i) * r / t, digit);
      largest_.At(i)->SetFixedArea(largest_.At(i)->GetFixedArea() + d);
      rest -= d;
    }
  if (rest != 0) largest_.At(0)->SetFixedArea(largest_.At(0)->GetFixedArea() + rest);
}

void AreasOf(TGeometry* g, std::vector<TAreaElement*>& out) {
  if (!g) return;
  if (auto* multi = g->As<TMultiAreaElement>()) {
    for (TElement* e : multi->Children())
      if (auto* a = e ? e->As<TAreaElement>() : nullptr; a && !a->Is<TMultiAreaElement>()) out.push_back(a);
    return;
  }
  if (auto* a = g->As<TAreaElement>()) out.push_back(a);
}

double DrawnArea(const TAreaElement* a) {
  const double v = a->GetArea();
  return std::isfinite(v) ? std::fabs(v) : 0;
}

}  // namespace sulka
