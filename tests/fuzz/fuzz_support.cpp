#include "fuzz_support.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace sulka::fuzz {

namespace fs = std::filesystem;

namespace {
// The process's folder goes when the process ends: every run of a fuzz
// target left one behind in the temporary folder.
struct FolderOfProcess {
  fs::path dir;
  ~FolderOfProcess() {
    std::error_code ec;
    if (!dir.empty()) fs::remove_all(dir, ec);
  }
};
}  // namespace

std::string FreshFolder() {
  static FolderOfProcess made;
  const fs::path dir = fs::temp_directory_path() / ("sulka-fuzz-" + std::to_string(::getpid()));
  std::error_code ec;
  fs::remove_all(dir, ec);
  fs::create_directories(dir, ec);
  made.dir = dir;
  return dir.string();
}

std::string WriteFile(const std::string& folder, const std::string& name, std::string_view bytes) {
  const std::string path = folder + "/" + name;
  std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
  return path;
}

std::vector<std::string_view> Pieces(const uint8_t* data, size_t size, size_t max) {
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> out;
  size_t at = 0;
  while (out.size() + 1 < max) {
    const size_t cut = all.find("\n==\n", at);
    if (cut == std::string_view::npos) break;
    out.push_back(all.substr(at, cut - at));
    at = cut + 4;
  }
  out.push_back(all.substr(at));
  return out;
}

}  // namespace sulka::fuzz
