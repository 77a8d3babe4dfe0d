// Stand levelling figures: 10,000 stands (50 compartments x 20
// sub-compartments x 10 stands), each drawn as a 100 m square with an
// official area a little off its drawn one and split into 5 stand groups,
// levelled by the official areas and by the geometries' fixed areas. Every
// eleventh stand is off beyond the tolerance, so that "OE" fills too.

#include <benchmark/benchmark.h>

#include <string>

#include "support/platform/headlessservices.h"
#include "app/registerall.h"
#include "forestmodel/forestunits.h"
#include "forestmodel/tools/zaklevelling.h"
#include "geometry/geometryclasses.h"
#include "support/foresttools/gridmap.h"
#include "geometry/rectentity.h"

namespace sulka {
namespace {

constexpr int kCompartments = 50, kSubCompartments = 20, kStands = 10, kGroups = 5;

using testing::Rect;

struct Fixture {
  Tgis_ForestModel* forest = new Tgis_ForestModel();
  Fixture() {
    int serial = 0;
    for (int o = 1; o <= kCompartments; ++o)
      for (int d = 0; d < kSubCompartments; ++d)
        for (int p = 1; p <= kStands; ++p, ++serial) {
          const double x = 110.0 * (serial % 100), y = 110.0 * (serial / 100);
          Tgis_Porost* stand =
              forest->FindOrCreatePorostByPath(412, 1, o, std::string(1, static_cast<char>('a' + d)), std::to_string(p));
          TAreaElement* own = Rect(x, y, 100, 100);
          own->SetFixedArea(serial % 11 == 0 ? 1.2 : 1.0 + 0.0005 * (serial % 50));
          own->SetFixedAreaIndex(1);
          stand->SetGeometry(own);
          for (int g = 0; g < kGroups; ++g) {
            Tgis_PorostniSkupina* sg = forest->FindOrCreateSkupinaByPath(
                412, 1, o, std::string(1, static_cast<char>('a' + d)), std::to_string(p), std::to_string(g + 1));
            sg->SetGeometry(Rect(x + 20 * g, y, 20 - g, 100));
          }
        }
  }
  ~Fixture() { forest->Free(); }
};

void Run(benchmark::State& state, bool byGeometry) {
  RegisterAllClasses();
  ScopedHeadlessServices services;
  Fixture f;
  int32_t found = 0;
  for (auto _ : state) {
    auto* tool = new TVyrovnani_ZAK_DET();
    tool->SetInput(f.forest);
    tool->ByGeometry = byGeometry;
    tool->DoIt();
    found = tool->FoundLayer() ? tool->FoundLayer()->GetCount() : 0;
    state.PauseTiming();
    tool->Free();
    services.pump.ProcessMessages();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kCompartments * kSubCompartments * kStands);
  state.counters["found"] = found;
}

void BM_LevelTenThousandStands(benchmark::State& state) { Run(state, false); }
BENCHMARK(BM_LevelTenThousandStands)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_LevelTenThousandStandsByGeometry(benchmark::State& state) { Run(state, true); }
BENCHMARK(BM_LevelTenThousandStandsByGeometry)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace
}  // namespace sulka
