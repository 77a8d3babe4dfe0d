// Parcel synchronisation figures: a dBASE table of 100,000 rows, one per
// parcel part, against a parcel model of 100,000 parts, writing and
// comparing. Two shapes of model: 10 cadastral areas of 5,000 parcels of 2
// parts, and 100 parcels of 1,000 parts (the shape where a scan of a
// parcel's parts per row would grow with the square of the parts).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>
#include <string>

#include "app/registerall.h"
#include "forestmodel/parcels.h"
#include "forestmodel/tools/tablesync.h"
#include "platform/ui.h"
#include "support/platform/headlessservices.h"
#include "tables/table.h"

namespace sulka {
namespace {

struct Shape {
  int areas, parcelsPerArea, partsPerParcel;
};

// A dBASE III file of numeric columns (the last one with two decimals).
void WriteDbf(const std::filesystem::path& path, const std::vector<std::array<int, 8>>& rows) {
  static const char* const kNames[8] = {"KU_KOD", "PARCIS", "PARPOD", "PKCIS", "PKPOD", "LV", "KATPAR", "VYMERA"};
  constexpr int kWidth = 10;
  const uint16_t headerSize = 32 + 32 * 8 + 1, recordSize = 1 + 8 * kWidth;
  std::string out(32, '\0');
  out[0] = 0x03;
  out[1] = 126;
  out[2] = 12;
  out[3] = 13;
  const uint32_t count = static_cast<uint32_t>(rows.size());
  std::memcpy(&out[4], &count, 4);
  std::memcpy(&out[8], &headerSize, 2);
  std::memcpy(&out[10], &recordSize, 2);
  for (int i = 0; i < 8; ++i) {
    std::string field(32, '\0');
    std::memcpy(&field[0], kNames[i], std::strlen(kNames[i]));
    field[11] = 'N';
    field[16] = kWidth;
    field[17] = i == 7 ? 2 : 0;
    out += field;
  }
  out += '\r';
  char cell[32];
  for (const auto& r : rows) {
    out += ' ';
    for (int i = 0; i < 8; ++i) {
      if (i == 7) std::snprintf(cell, sizeof cell, "%*.2f", kWidth, 0.25 + r[i]);
      else std::snprintf(cell, sizeof cell, "%*d", kWidth, r[i]);
      out.append(cell, kWidth);
    }
  }
  out += '\x1a';
  std::ofstream(path, std::ios::binary).write(out.data(), static_cast<std::streamsize>(out.size()));
}

struct Fixture {
  Tgis_ParcelModel* model = nullptr;
  std::filesystem::path folder;
  Table table;

  explicit Fixture(const Shape& s) {
    folder = std::filesystem::temp_directory_path() / ("sulka_tablesync_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    model = new Tgis_ParcelModel();
    // The table file is written whole here: posting 100,000 rows one by
    // one would flush the file at each row, and only the run is measured.
    std::vector<std::array<int, 8>> rows;
    for (int a = 0; a < s.areas; ++a) {
      Tgis_Katastr* area = model->FindOrCreateKatastr(600001 + a);
      for (int p = 1; p <= s.parcelsPerArea; ++p) {
        Tgis_Parcela* parcel = area->FindOrCreateParcela(p, 0, -1, nullptr);
        for (int c = 1; c <= s.partsPerParcel; ++c) {
          Tgis_ParcelaCast* part = parcel->NewParCast();
          part->PKCIS = c;
          part->PKPOD = 0;
          rows.push_back({600001 + a, p, 0, c, 0, p % 700, c % 3, c % 7});
        }
      }
    }
    WriteDbf(folder / "parcely.dbf", rows);
    table.SetDatabaseName(folder.string());
    table.SetTableName("parcely.dbf");
    table.Open();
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
