// The cadastral exchange readers over one input: as a VGI map (and the older
// text format) and as a registry file (VFK), each into its own parcel model
// and containers. A damaged file must end in one report per run, never in a
// crash, a hang or memory beyond the file's size.
#include <cstdint>
#include <exception>
#include <string>

#include "core/elements/owned.h"
#include "core/registration.h"
#include "core/tools/world.h"
#include "exchange/registration.h"
#include "forestmodel/cadastre/isknparcels.h"
#include "forestmodel/owners.h"
#include "forestmodel/parcels.h"
#include "forestmodel/registration.h"
#include "fuzz_support.h"
#include "geometry/registration.h"
#include "geometry/spatial/registration.h"
#include "support/platform/headlessservices.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace sulka;
  static const bool registered = [] {
    RegisterCoreClasses();
    RegisterGeometryClasses();
    RegisterSpatialClasses();
    RegisterExchangeClasses();
    RegisterForestModelClasses();
    RegisterCadastreIsknModule();
    return true;
  }();
  (void)registered;
  ScopedHeadlessServices services;
  TWorld* world = new TWorld();
  const std::string folder = fuzz::FreshFolder();
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (const char* name : {"mapa.vgi", "mapa.txt", "katastr.vfk"}) {
    const std::string path = fuzz::WriteFile(folder, name, bytes);
    Owned<Tgis_ParcelModel> model(new Tgis_ParcelModel());
    Owned<TRectEntity> lin(new TRectEntity()), slu(new TRectEntity()), are(new TRectEntity());
    Owned<Tgis_Majitele> owners(new Tgis_Majitele());
    Owned<TCreateParcelModelFromDKM> tool(std::string(name).ends_with(".vfk") ? new TCreateParcelModelFromISKN()
                                                                             : new TCreateParcelModelFromDKM());
    if (auto* iskn = tool->As<TCreateParcelModelFromISKN>()) iskn->SetMajitele(owners.get());
    tool->SetParcelModel(model.get());
    tool->SetLIN_PAR(lin.get());
    tool->SetLIN_PARSLU(slu.get());
    tool->SetARE_PAR(are.get());
    tool->FileName = path;
    try {
      tool->DoIt();
    } catch (const std::exception&) {
      // The exception is the report.
    }
  }
  services.pump.ProcessMessages();
  world->Free();
  return 0;
}
