#pragma once
// The data folder of the source tree: the sample projects and the program's
// own data files the tests start from.

#include <filesystem>

namespace sulka::testing {

inline const std::filesystem::path kSourceData = std::filesystem::path(SULKA_SOURCE_DIR) / "data";

}  // namespace sulka::testing
