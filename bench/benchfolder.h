#pragma once
// A folder of this process under the temporary folder, for the files a
// benchmark writes: "sulka-<name>-<pid>", made when asked for and removed
// with everything in it when the process ends (the XML export alone leaves
// 400 MB a run).

#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <system_error>

#include <fmt/format.h>

namespace bench_folder_detail {
struct Made {
  std::set<std::filesystem::path> folders;
  ~Made() {
    std::error_code ec;
    for (const auto& p : folders) std::filesystem::remove_all(p, ec);
  }
};
// One list for the whole program, whichever file asks.
inline Made& MadeFolders() {
  static Made made;
  return made;
}
}  // namespace bench_folder_detail

inline std::string BenchFolder(std::string_view name) {
  // The list exists before the folder, so it goes after whatever static
  // object a benchmark keeps the folder's name in.
  bench_folder_detail::Made& made = bench_folder_detail::MadeFolders();
  const std::filesystem::path p = std::filesystem::temp_directory_path() / fmt::format("sulka-{}-{}", name, ::getpid());
  std::filesystem::create_directories(p);
  made.folders.insert(p);
  return p.string();
}
