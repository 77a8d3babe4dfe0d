// A shapefile: the .shp, then (after "\n==\n") its .dbf and its .cpg.
#include <cstdint>
#include <string>

#include "core/registration.h"
#include "exchange/registration.h"
#include "exchange/shape/shapefile.h"
#include "fuzz_support.h"
#include "geometry/registration.h"
#include "platform/ui.h"
#include "script/registration.h"
#include "support/platform/headlessservices.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace sulka;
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
  const char* files[] = {"vrstva.shp", "vrstva.dbf", "vrstva.cpg"};
  const auto pieces = fuzz::Pieces(data, size, std::size(files));
  for (size_t i = 0; i < pieces.size(); ++i) fuzz::WriteFile(folder, files[i], pieces[i]);
  for (int kind = 0; kind < 3; ++kind) {
    auto* r = new TShapeFileImport();
    r->SetFileName(folder + "/vrstva.shp");
    TElement* layer = kind == 0   ? static_cast<TElement*>(r->ReadAreas())
                      : kind == 1 ? static_cast<TElement*>(r->ReadLines())
                                  : static_cast<TElement*>(r->ReadPoints());
    if (layer) {
      if (auto* entity = layer->AsEntity())
        for (TElement* e : entity->Children()) e->GetPropertyText("NAZEV");
      layer->Free();
    }
    r->Free();
  }
  services.pump.ProcessMessages();
  return 0;
}
