// The parcel list's overlay: the parcel lines and the forest detail lines
// merged and indexed once, then for every parcel the areas built from the
// lines meeting its box, each attributed by the stand group and parcel part
// at its point, and the sums of every cadastral area compared with the
// parcels' own areas. Parcels are squares of 10 m; the stand groups are
// squares a little over 20 m (or 14 m), so their lines cross the parcels
// everywhere but along the map's lower and left edges. The lists
// themselves (the workbook) are not written here.
//
// Large: 200,000 parcels (500 x 400) in 200 cadastral areas of 50 x 20
// parcels over 50,000 stand groups (250 x 200). Small: 10,000 parcels
// (100 x 100) over 5,041 stand groups (71 x 71). The comparison with GEOS
// over stand-like layers is bench/compare/overlay_compare.cpp.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <string>

#include "checks/reports/soupisparcel.h"
#include "forestmodel/forestunits.h"
#include "forestmodel/parcels.h"
#include "support/foresttools/detailgrid.h"
#include "support/foresttools/parcelgrid.h"
#include "toolworld_fixture.h"

namespace sulka {
namespace {

struct Map : ToolWorld {
  Map(int columns, int rows, int blockColumns, int blockRows, int standColumns, int standRows, double standSide) {
    parcels = testing::MakeParcelGrid(holder, columns, rows, 10, [&](int c, int r) {
      const int area = (r / blockRows) * (columns / blockColumns) + c / blockColumns;
      return testing::ParcelCell{600001 + area, 1 + (c % blockColumns) / 10};
    });
    forest = testing::MakeDetailGrid(holder, standColumns, standRows, standSide, [](int c, int r) {
      return testing::CellPath{1 + c / 10, std::string(1, static_cast<char>('a' + c % 10)),
                               std::to_string(1 + r / 10), std::to_string(1 + c / 10) + "a" + std::to_string(r)};
    });
    area = 10.0 * 10.0 * columns * rows;
  }
  testing::ParcelGrid parcels;
  testing::DetailGrid forest;
  double area = 0;
};

void Overlay(benchmark::State& state, Map& m) {
  for (auto _ : state) {
    auto* tool = new TSoupisParcel();
    m.holder->SetNextElement(tool);
    tool->ByPAR = true;
    tool->SetParcelModel(m.parcels.model);
    tool->SetForestModel(m.forest.model);
    tool->SetPARLines(m.parcels.linPar);
    tool->SetDETLines(m.forest.linDet);
    tool->Tolerance = 0.0001;
    const auto start = std::chrono::steady_clock::now();
    tool->PrepareLines();
    const auto prepared = std::chrono::steady_clock::now();
    double parts = 0, units = 0;
    int64_t pieces = 0, mismatches = 0, listed = 0;
    for (TElement* e : m.parcels.model->Children()) {
      auto* area = e->As<Tgis_Katastr>();
      double areaParts = 0, areaUnits = 0;
      for (Tgis_Parcela* parcel : TSoupisParcel::SortedParcels(area->GetParcely())) {
        const TParcelOverlay o = tool->OverlayParcel(parcel);
        areaParts += o.partsArea;
        areaUnits += o.unitsArea;
        pieces += o.pieces;
        mismatches += o.mismatch ? 1 : 0;
        ++listed;
      }
      parts += areaParts;
      units += areaUnits;
    }
    const auto done = std::chrono::steady_clock::now();
    state.PauseTiming();
    state.counters["prepare_s"] = std::chrono::duration<double>(prepared - start).count();
    state.counters["overlay_s"] = std::chrono::duration<double>(done - prepared).count();
    state.counters["parcels"] = static_cast<double>(listed);
    state.counters["pieces"] = static_cast<double>(pieces);
    state.counters["mismatches"] = static_cast<double>(mismatches);
    if (std::fabs(parts - m.area) > 1e-3 * m.area || std::fabs(units - parts) > 1e-6 * parts || mismatches != 0)
      state.SkipWithError(("sums " + std::to_string(parts) + " / " + std::to_string(units) + " of " +
                           std::to_string(m.area) + ", " + std::to_string(mismatches) + " mismatches")
                              .c_str());
    tool->Free();
    state.ResumeTiming();
  }
}

void BM_SoupisOverlay200000Parcels(benchmark::State& state) {
  Map m(500, 400, 50, 20, 250, 200, 20.02);
  Overlay(state, m);
}
BENCHMARK(BM_SoupisOverlay200000Parcels)->Unit(benchmark::kSecond)->Iterations(1);

void BM_SoupisOverlay10000Parcels(benchmark::State& state) {
  Map m(100, 100, 100, 100, 71, 71, 14.1);
  Overlay(state, m);
}
BENCHMARK(BM_SoupisOverlay10000Parcels)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace sulka
