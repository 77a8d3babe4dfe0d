#pragma once
// A folder of this process under the temporary folder, for the files a
// benchmark writes: "sulka-<name>-<pid>", made when asked for.

#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>

#include <fmt/format.h>

inline std::string BenchFolder(std::string_view name) {
  const std::filesystem::path p = std::filesystem::temp_directory_path() / fmt::format("sulka-{}-{}", name, ::getpid());
  std::filesystem::create_directories(p);
  return p.string();
}
