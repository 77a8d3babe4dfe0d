// A block: the input holds its files one after another, cut by "\n==\n".
#include <cstdint>
#include <string>

#include "core/registration.h"
#include "exchange/block/blockreader.h"
#include "exchange/registration.h"
#include "fuzz_support.h"
#include "geometry/features.h"
#include "geometry/registration.h"
#include "platform/ui.h"
#include "script/registration.h"
#include "support/platform/headlessservices.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace sulka;
  // The fuzzer calls this function many times in one process; the static initialiser registers the
  // classes on the first call only.
  static const bool registered = [] {
    RegisterCoreClasses();
    RegisterGeometryClasses();
    RegisterExchangeClasses();
    RegisterScriptClasses();
    return true;
  }();
  (void)registered;
  ScopedHeadlessServices services;
  const std::string folder = fuzz::FreshFolder();
  // The order decides which piece of the input becomes which file; with fewer pieces the last
  // files are not written.
  const char* files[] = {"INFO.TXT", "TN.CRD", "TN.LIN", "TN.ARE", "TN.PNT", "TN.TBX", "TN.TTX", "P0110.DBF"};
  const auto pieces = fuzz::Pieces(data, size, std::size(files));
  for (size_t i = 0; i < pieces.size(); ++i) fuzz::WriteFile(folder, files[i], pieces[i]);
  // The same files are read in both area modes, each time with a new reader.
  for (bool boundary : {false, true}) {
    auto* r = new TMaveLBlokReader();
    r->SetBlockName(folder);
    r->ReadAreaAsBoundary = boundary;
    // The casts give the list one element type; a reader call may return null, hence the test
    // below.
    for (TElement* layer : {static_cast<TElement*>(r->ReadAreas()), static_cast<TElement*>(r->ReadLines()),
                            static_cast<TElement*>(r->ReadLineSymbols()), static_cast<TElement*>(r->ReadPoints()),
                            static_cast<TElement*>(r->ReadTexts())})
      if (layer) {
        // Asking each child for a property also exercises the attribute lookup, not just the
        // reading.
        if (auto* entity = layer->AsEntity())
          for (TElement* e : entity->Children()) e->GetPropertyText("POR");
        layer->Free();
      }
    r->Free();
  }
  services.pump.ProcessMessages();
  return 0;
}
