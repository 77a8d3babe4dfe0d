// National-standard folders: the input holds "PP.FST", "BZL.FST", "JP.FST"
// and "LHC.FST" (cut at "\n==\n") of a generated folder, which the forest
// unit opens, indexes and loads compartment by compartment.
#include <cstdint>
#include <string>

#include "core/elements/owned.h"
#include "forestdata/inventory/registration.h"
#include "forestdata/inventory/unit/programfolder.h"
#include "forestdata/inventory/unit/lesnicelek.h"
#include "forestdata/records/model/records.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace sulka;
  RegisterForestInventoryClasses();
  const auto pieces = fuzz::Pieces(data, size, 4);
  const std::string folder = fuzz::FreshFolder();
  const char* names[] = {"PP.FST", "BZL.FST", "JP.FST", "LHC.FST"};
  for (size_t i = 0; i < 4; ++i) fuzz::WriteFile(folder, names[i], i < pieces.size() ? pieces[i] : std::string_view());
  fuzz::WriteFile(folder, "KATALOG.FST", "1998\r\n");
  // "gmr.ini" remembers the folder: beside the input, not beside the program.
  SetInventoryProgramFolder(folder + "/");
  Owned<TLesniCelek> unit = MakeOwned<TLesniCelek>();
  try {
    unit->DetectDataKind(false, folder, false);
    if (unit->GetTypDat() == kTypDatNeurceno || !unit->Reload()) return 0;
    // Each call consumes rows or ends; the bound only guards the harness.
    for (int n = 0; n < 100000 && unit->LoadOddeleni(false); ++n) {
    }
  } catch (const std::exception&) {
    // A folder the unit cannot open: told through the exception.
  }
  return 0;
}
