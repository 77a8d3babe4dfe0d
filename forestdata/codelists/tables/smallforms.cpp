#include "forestdata/codelists/tables/smallforms.h"

#include <algorithm>

namespace sulka {

void TGaugeState::SetMaxValue(int32_t value) {
  max_ = value;
  // A bar's position never lies outside its range.
  position_ = std::clamp(position_, 0, std::max(0, max_));
}

void TGaugeState::SetProgress(int32_t value) {
  if (max_ <= 0) return;
  position_ = std::clamp(value, 0, max_);
}

}  // namespace sulka
