/*
 * Holds one process-wide folder string behind a function-local static; the setter replaces it, and
 * file names built afterwards start with the new folder.
 */
#include "render/servicedir.h"

namespace sulka {
namespace {

std::string& Folder() {
  static std::string folder = "data/service";
  return folder;
}

}  // namespace

const std::string& ServiceDirectory() { return Folder(); }

void SetServiceDirectory(std::string_view folder) {
  std::string f(folder);
  if (!f.empty() && (f.back() == '\\' || f.back() == '/')) f.pop_back();
  Folder() = f;
}

std::string ServiceFile(std::string_view name) { return Folder() + "\\" + std::string(name); }

}  // namespace sulka
