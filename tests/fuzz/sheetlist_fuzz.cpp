// A sheet list (MAPLSMO.TXT).
#include <cstdint>
#include <string>

#include "core/base/exceptions.h"
#include "core/elements/owned.h"
#include "core/registration.h"
#include "fuzz_support.h"
#include "geometry/mapsheets.h"
#include "geometry/registration.h"
#include "platform/ui.h"
#include "support/platform/headlessservices.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace sulka;
  static const bool registered = [] {
    RegisterCoreClasses();
    RegisterGeometryClasses();
    return true;
  }();
  (void)registered;
  ScopedHeadlessServices services;
  const std::string folder = fuzz::FreshFolder();
  const std::string path =
      fuzz::WriteFile(folder, "MAPLSMO.TXT", std::string_view(reinterpret_cast<const char*>(data), size));
  Owned<TSMO> smo(new TSMO());
  try {
    smo->LoadSheetList(path);
    smo->FindSheetByAbbrev("2852");
    smo->TextsAt(-720300, -1050100);
  } catch (const Exception&) {
    // A bad index field raises; that is the reader's answer to it.
  }
  return 0;
}
