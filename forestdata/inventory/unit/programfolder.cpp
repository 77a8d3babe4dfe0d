#include "forestdata/inventory/unit/programfolder.h"

#include "core/base/paths.h"

namespace sulka {

namespace {
std::string& FolderSetting() {
  static std::string folder;
  return folder;
}
}  // namespace

std::string InventoryProgramFolder() {
  std::string folder = FolderSetting();
  if (folder.empty()) return GetProgramDir();
  if (folder.back() != '/' && folder.back() != '\\') folder += '/';
  return folder;
}

void SetInventoryProgramFolder(std::string_view folder) { FolderSetting() = std::string(folder); }

}  // namespace sulka
