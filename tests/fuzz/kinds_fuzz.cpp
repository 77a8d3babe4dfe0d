// The kind table znacky.dbf loaded into an object-kind list, then every
// kind searched for by code and by name. A damaged table must end in one
// message and the kinds loaded before, never in a crash or a hang.
#include <cstdint>
#include <string>

#include "core/elements/owned.h"
#include "exchange/block/mavelkinds.h"
#include "fuzz_support.h"
#include "support/platform/headlessservices.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace sulka;
  ScopedHeadlessServices services;
  const std::string folder = fuzz::FreshFolder();
  fuzz::WriteFile(folder, "znacky.dbf", std::string_view(reinterpret_cast<const char*>(data), size));
  Owned<TMavelDruhy> kinds(new TMavelDruhy());
  kinds->SetDBFPath(folder);
  for (TMavelDruhCollection* list : {kinds->GetB(), kinds->GetL(), kinds->GetP()})
    for (TElement* kind : list->Children()) {
      auto* k = static_cast<TMavelDruh*>(kind);
      list->SetFindDruhKod(k->KOD);
      list->SetFindDruhName(k->GetName());
    }
  // Loading again replaces the kinds whole.
  kinds->SetDBFPath(folder);
  return 0;
}
