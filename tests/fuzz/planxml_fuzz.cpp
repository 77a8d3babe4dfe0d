// The forest-plan XML reader into a forest model, a parcel model and
// layers: any input ends in features, models and at most one report, never
// in a crash, a hang or unbounded memory.
#include <cstdint>
#include <string>

#include "core/elements/owned.h"
#include "core/registration.h"
#include "forestdata/inventory/xml/planxmlreader.h"
#include "forestmodel/forestunits.h"
#include "forestmodel/parcels.h"
#include "fuzz_support.h"
#include "support/platform/headlessservices.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace sulka;
  static const bool registered = [] {
    RegisterCoreClasses();
    return true;
  }();
  (void)registered;
  ScopedHeadlessServices services;
  const std::string path =
      fuzz::WriteFile(fuzz::FreshFolder(), "plan.xml", {reinterpret_cast<const char*>(data), size});
  auto model = MakeOwned<Tgis_ForestModel>();
  auto parcels = MakeOwned<Tgis_ParcelModel>();
  auto layers = MakeOwned<TOwnerEntity>();
  auto tool = MakeOwned<TLHC_XMLLoader>();
  tool->FileName = path;
  tool->SetLHCModel(model.get());
  tool->SetParcelModel(parcels.get());
  tool->SetLayers(layers.get());
  tool->DoIt();
  return 0;
}
