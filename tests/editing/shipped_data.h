#pragma once
// The program's own fonts, text styles and symbol list for a test, the
// folders before it restored afterwards.
#include <string>

#include "core/base/paths.h"
#include "render/drawing/strokefont.h"

namespace sulka {

struct ShippedDataFolders {
  ShippedDataFolders() : service(ServiceDirectory()), data(DataFolder()) {
    const std::string root = std::string(SULKA_SOURCE_DIR) + "/data";
    SetServiceDirectory(root);
    SetDataFolder(root + "/fonts");
  }
  ~ShippedDataFolders() {
    SetServiceDirectory(service);
    SetDataFolder(data);
  }
  ShippedDataFolders(const ShippedDataFolders&) = delete;
  ShippedDataFolders& operator=(const ShippedDataFolders&) = delete;
  std::string service, data;
};

}  // namespace sulka
