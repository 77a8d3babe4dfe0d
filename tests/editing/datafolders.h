#pragma once
// The program's own symbol files for a test: the service folder and the
// stroke fonts of data/, restored when the object ends.

#include <string>

#include "core/base/paths.h"
#include "render/drawing/strokefont.h"

namespace sulka::testing {

struct DataFolders {
  DataFolders() : service(ServiceDirectory()), data(DataFolder()) {
    const std::string root = std::string(SULKA_SOURCE_DIR) + "/data";
    SetServiceDirectory(root);
    SetDataFolder(root + "/fonts");
  }
  ~DataFolders() {
    SetServiceDirectory(service);
    SetDataFolder(data);
  }
  DataFolders(const DataFolders&) = delete;
  DataFolders& operator=(const DataFolders&) = delete;
  std::string service, data;
};

}  // namespace sulka::testing
