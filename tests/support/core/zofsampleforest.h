#pragma once
// A forest model "LESY" as the sample structured program walks it: stands
// holding stand groups that publish their group name (PSK) and area
// (Plocha), beside elements that are no groups.

#include <string>
#include <utility>
#include <vector>

#include "core/elements/element.h"

namespace sulka {

class TZofSampleGroup : public TOwnerEntity {
  SULKA_CLASS(TZofSampleGroup, TOwnerEntity)
 public:
  TZofSampleGroup() = default;
  std::string PSK;
  double Plocha = 0;
};

namespace testing {

// "LESY" with one stand a list; each stand's groups by name and area, and a
// value element that is no group. The class is registered on first use.
TOwnerEntity* ZofSampleForest(const std::vector<std::vector<std::pair<std::string, double>>>& stands);

}  // namespace testing
}  // namespace sulka
