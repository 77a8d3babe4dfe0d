#pragma once

#include "forestdata/inventory/kev98/datamodule.h"

namespace sulka::testing {

// The Kev module's process-wide flags as a test found them, put back when it
// ends: a unit a test opens raises them for the rest of the program's run,
// and the next test's program starts afresh.
class KevFlagsKept {
 public:
  KevFlagsKept() = default;
  KevFlagsKept(const KevFlagsKept&) = delete;
  KevFlagsKept& operator=(const KevFlagsKept&) = delete;
  ~KevFlagsKept() {
    TOvr98::RezimZdroje = sourceMode_;
    TOvr98::AdresarDatZnam = folderKnown_;
    TOvr98::TlacitkoNovyAdresar = newFolderButton_;
  }

 private:
  bool sourceMode_ = TOvr98::RezimZdroje;
  bool folderKnown_ = TOvr98::AdresarDatZnam;
  bool newFolderButton_ = TOvr98::TlacitkoNovyAdresar;
};

}  // namespace sulka::testing
