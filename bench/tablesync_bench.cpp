// Parcel synchronisation figures: a dBASE table of 100,000 rows, one per
// parcel part, against a parcel model of 100,000 parts, writing and
// comparing. Two shapes of model: 10 cadastral areas of 5,000 parcels of 2
// parts, and 100 parcels of 1,000 parts (the shape where a scan of a
// parcel's parts per row would grow with the square of the parts).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "app/registerall.h"
#include "forestmodel/parcels.h"
#include "forestmodel/tools/tablesync.h"
#include "platform/ui.h"
#include "support/platform/headlessservices.h"
#include "tables/field.h"
#include "tables/table.h"

namespace sulka {
namespace {

struct Shape {
  int areas, parcelsPerArea, partsPerParcel;
};

struct Fixture {
  Tgis_ParcelModel* model = nullptr;
  std::filesystem::path folder;
  Table table;

  explicit Fixture(const Shape& s) {
    folder = std::filesystem::temp_directory_path() / ("sulka_tablesync_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    model = new Tgis_ParcelModel();
    table.SetDatabaseName(folder.string());
    table.SetTableName("parcely.dbf");
    table.CreateTable({{"KU_KOD", FieldType::Integer},
                       {"PARCIS", FieldType::Integer},
                       {"PARPOD", FieldType::Integer},
                       {"PKCIS", FieldType::Integer},
                       {"PKPOD", FieldType::Integer},
                       {"LV", FieldType::Integer},
                       {"KATPAR", FieldType::Integer},
                       {"VYMERA", FieldType::Float, 12, 4}});
    table.Open();
    for (int a = 0; a < s.areas; ++a) {
      Tgis_Katastr* area = model->FindOrCreateKatastr(600001 + a);
      for (int p = 1; p <= s.parcelsPerArea; ++p) {
        Tgis_Parcela* parcel = area->FindOrCreateParcela(p, 0, -1, nullptr);
        for (int c = 1; c <= s.partsPerParcel; ++c) {
          Tgis_ParcelaCast* part = parcel->NewParCast();
          part->PKCIS = c;
          part->PKPOD = 0;
          table.Append();
          table.FieldAt(0).SetAsInteger(600001 + a);
          table.FieldAt(1).SetAsInteger(p);
          table.FieldAt(2).SetAsInteger(0);
          table.FieldAt(3).SetAsInteger(c);
          table.FieldAt(4).SetAsInteger(0);
          table.FieldAt(5).SetAsInteger(p % 700);
          table.FieldAt(6).SetAsInteger(c % 3);
          table.FieldAt(7).SetAsFloat(0.25 + c % 7);
          table.Post();
        }
      }
    }
  }
  ~Fixture() {
    table.Close();
    model->Free();
    std::filesystem::remove_all(folder);
  }
};

void Run(benchmark::State& state, const Shape& shape, bool testOnly) {
  RegisterAllClasses();
  ScopedHeadlessServices services;
  Fixture f(shape);
  ParcelSyncOptions o;
  o.Katastr = "KU_KOD";
  o.PARCIS = "PARCIS";
  o.PARPOD = "PARPOD";
  o.PKCIS = "PKCIS";
  o.PKPOD = "PKPOD";
  o.LV = "LV";
  o.KatparKod = "KATPAR";
  o.Vymera = "VYMERA";
  o.TestOnly = testOnly;
  o.Protocol = testOnly;
  int32_t rows = 0;
  for (auto _ : state) {
    auto* tool = new TSynchronize_Table_ParcelModel();
    rows = SynchronizeParcels(tool, f.table, f.model, nullptr, o).Rows;
    state.PauseTiming();
    tool->Free();
    services.pump.ProcessMessages();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * rows);
}

void BM_SyncHundredThousandPartsSpread(benchmark::State& state) { Run(state, {10, 5000, 2}, false); }
BENCHMARK(BM_SyncHundredThousandPartsSpread)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_SyncHundredThousandPartsDense(benchmark::State& state) { Run(state, {1, 100, 1000}, false); }
BENCHMARK(BM_SyncHundredThousandPartsDense)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_CompareHundredThousandPartsSpread(benchmark::State& state) { Run(state, {10, 5000, 2}, true); }
BENCHMARK(BM_CompareHundredThousandPartsSpread)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
}  // namespace sulka
