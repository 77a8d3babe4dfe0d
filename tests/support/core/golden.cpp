/*
 * Splits the kept file and the new listing into lines and compares them by index, so one inserted
 * line makes the lines after it differ as well.
 */
#include "support/core/golden.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

namespace sulka::testing {

namespace {

// A final newline adds no line: "a\nb" and "a\nb\n" both give two. Empty text gives none.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace

void ExpectMatchesGolden(const std::string& goldenPath, const std::string& listing) {
  if (const char* update = std::getenv("SULKA_UPDATE_GOLDEN"); update && std::string(update) == "1") {
    std::ofstream(goldenPath, std::ios::binary) << listing;
    // Returns from this function only; the calling test runs on after it.
    GTEST_SKIP() << "listing written to " << goldenPath;
  }
  std::ifstream in(goldenPath, std::ios::binary);
  ASSERT_TRUE(in) << "no listing at " << goldenPath << " (SULKA_UPDATE_GOLDEN=1 writes it)";
  const std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::vector<std::string> a = Lines(kept), b = Lines(listing);
  for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
    SCOPED_TRACE("line " + std::to_string(i + 1));
    EXPECT_EQ(i < b.size() ? b[i] : "<none>", i < a.size() ? a[i] : "<none>");
  }
}

}  // namespace sulka::testing
