#pragma once
// A listing compared with the one kept in the source tree, line by line so
// that every entry that changed is named. With SULKA_UPDATE_GOLDEN=1 the
// listing is written over the kept one and the test is skipped.

#include <string>

namespace sulka::testing {

void ExpectMatchesGolden(const std::string& goldenPath, const std::string& listing);

}  // namespace sulka::testing
