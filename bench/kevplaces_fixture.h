#pragma once
// The stands of the benchmark units of forest maps against Kev 98 data:
// compartments of 4 sub-compartments of 5 stands of 5 stand groups (100
// groups a compartment).

#include <string>
#include <vector>

#include "support/forestinventory/kevunit.h"

namespace sulka {

inline std::vector<KevStandPlace> KevBenchPlaces(int compartments) {
  std::vector<KevStandPlace> places;
  for (int c = 1; c <= compartments; ++c)
    for (int d = 0; d < 4; ++d)
      for (int p = 1; p <= 5; ++p)
        places.push_back({c, std::string(1, char('a' + d)), std::to_string(p), {"1", "2", "3", "4", "5"}});
  return places;
}

}  // namespace sulka
