// Parcel-group figures: 10 cadastral areas of 1,000 parcel groups each
// (10,000 groups), every group of 5 parcels of one part (50,000 parts) and
// linked to 5 stand groups (50,000), levelled onto the stand groups, onto
// the stand groups as an area layer (through the quadtree), and checked for
// consistency with the 50,000 parts as the parcel-part layer. Every seventh
// group misses a stand group (a partial cover) and every thirteenth part
// is outside the plan, so that the layers of findings fill too.

#include <benchmark/benchmark.h>

#include <string>

#include "support/platform/headlessservices.h"
#include "app/registerall.h"
#include "forestmodel/forestunits.h"
#include "forestmodel/parcels.h"
#include "forestmodel/tools/skpcheck.h"
#include "forestmodel/tools/skplevelling.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "support/foresttools/gridmap.h"
#include "platform/ui.h"

namespace sulka {
namespace {

constexpr int kAreas = 10, kGroupsPerArea = 1000, kParcels = 5;

using testing::Rect;

struct Fixture {
  Tgis_ParcelModel* parcels = nullptr;
  Tgis_ForestModel* forest = nullptr;
  TAreaCollection* standGroups = nullptr;
  TAreaCollection* parts = nullptr;

  Fixture() {
    parcels = new Tgis_ParcelModel();
    forest = new Tgis_ForestModel();
    standGroups = new TAreaCollection();
    parts = new TAreaCollection();
    int serial = 0;
    for (int a = 0; a < kAreas; ++a) {
      Tgis_Katastr* area = parcels->FindOrCreateKatastr(600001 + a);
      for (int g = 1; g <= kGroupsPerArea; ++g, ++serial) {
        const double x = 110.0 * (serial % 100), y = 110.0 * (serial / 100);
        Tgis_SkupinaParcel* group = area->FindOrCreateSkupinaParcel(g);
        group->SetGeometry(Rect(x, y, 100, 100));
        group->SetVymera(1.0 + 0.0007 * (serial % 50));
        group->KVAL_P = 1;
        for (int p = 0; p < kParcels; ++p) {
          Tgis_Parcela* parcel = area->FindOrCreateParcela(g * 10 + p, 0, -1, group);
          parcel->SetVymera(0.2);
          Tgis_ParcelaCast* part = parcel->NewParCast();
          part->SetVymera(0.2);
          part->ParZar = (serial * kParcels + p) % 13 != 0;
          part->SetGeometry(Rect(x + 20 * p, y, 20, 100));
          parts->SetNextElement(part);
          if (p == kParcels - 1 && serial % 7 == 0) continue;
          Tgis_PorostniSkupina* sg = forest->FindOrCreateSkupinaByPath(
              1, 1, serial / 20 + 1, std::string(1, static_cast<char>('a' + serial % 20)), "1", std::to_string(p + 1));
          sg->SetGeometry(Rect(x + 20 * p, y, 20, 100));
          group->SetNextSkupina(sg);
          standGroups->SetNextElement(sg);
        }
      }
    }
  }
  ~Fixture() {
    standGroups->Free();
    parts->Free();
    parcels->Free();
    forest->Free();
  }
};

template <class Tool, class Configure>
void Run(benchmark::State& state, Configure configure) {
  RegisterAllClasses();
  ScopedHeadlessServices services;
  Fixture f;
  int32_t findings = 0;
  for (auto _ : state) {
    auto* tool = new Tool();
    tool->SetInput(f.parcels);
    configure(*tool, f);
    tool->DoIt();
    findings = tool->FindingCount();
    state.PauseTiming();
    tool->Free();
    services.pump.ProcessMessages();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kAreas * kGroupsPerArea);
  state.counters["findings"] = findings;
}

void BM_LevelTenThousandGroupsOntoStandGroups(benchmark::State& state) {
  Run<TVyrovnani_SKP_DET>(state, [](TVyrovnani_SKP_DET&, Fixture&) {});
}
BENCHMARK(BM_LevelTenThousandGroupsOntoStandGroups)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_LevelTenThousandGroupsOntoAreas(benchmark::State& state) {
  Run<TVyrovnani_SKP_ARES>(state, [](TVyrovnani_SKP_ARES& t, Fixture& f) { t.SetAres(f.standGroups); });
}
BENCHMARK(BM_LevelTenThousandGroupsOntoAreas)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_CheckTenThousandGroups(benchmark::State& state) {
  Run<TKontrola_SKP>(state, [](TKontrola_SKP& t, Fixture& f) { t.SetARE_PAR(f.parts); });
}
BENCHMARK(BM_CheckTenThousandGroups)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace
}  // namespace sulka
