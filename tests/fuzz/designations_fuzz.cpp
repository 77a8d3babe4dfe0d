// A sheet designation of the old cadastral grids ("VS-III-5-7"): read as a
// sheet's name, written back, and looked up in a small grid.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/elements/owned.h"
#include "core/registration.h"
#include "fuzz_support.h"
#include "geometry/cadastralsheets.h"
#include "geometry/registration.h"

namespace {

using namespace sulka;

// Two quadrants of three columns of three sheets, sorted, without gaps.
TMaps_SK* SmallGrid() {
  auto* grid = new TMaps_SK();
  for (const char* quadrant : {"VS", "ZS"})
    for (const char* column : {"I", "II", "III"})
      for (int row = 1; row <= 3; ++row) {
        auto* s = new TMap_SK();
        s->SetFullName(std::string(quadrant) + "-" + column + "-" + std::to_string(row));
        grid->AddMap(s);
      }
  grid->Sort();
  return grid;
}

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TMaps_SK* grid = [] {
    RegisterCoreClasses();
    RegisterGeometryClasses();
    RegisterCadastralSheetGridModule();
    return SmallGrid();
  }();
  const std::string text(reinterpret_cast<const char*>(data), size);

  // Reading a written designation settles after one more round.
  Owned<TMap_SK> sheet(new TMap_SK());
  sheet->SetFullName(text);
  Owned<TMap_SK> again(new TMap_SK());
  again->SetName(sheet->GetFullName());
  const std::string settled = again->GetFullName();
  again->SetFullName(settled);
  Check(again->GetFullName() == settled);
  Check(sheet->GetName().size() <= sheet->GetFullName().size());
  (void)sheet->GetMinX_SK(), (void)sheet->GetMaxY_SK();

  // A sheet found is the one its own designation finds, and carries the
  // numbers looked for.
  grid->SetActualMap(nullptr);
  if (TMap_SK* found = grid->FindMapByName(text)) {
    const int32_t section = found->Section;
    grid->SetActualMap(nullptr);
    Check(grid->FindMapByName(found->GetFullName()) == found);
    Check(found->Section == (section > 0 ? section : 0));
  }
  return 0;
}
