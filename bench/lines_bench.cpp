// Line-tool figures: the boundary lines of a forest map of 224 x 224
// square stand groups (100,800 lines; 64 compartments of 16
// sub-compartments each) derived into an empty boundary layer, and the
// line join of two units of 50,244 lines each, every line drawn 0.03 m
// short at both ends and the second unit 0.05 m off the first one's edge,
// so that every line end is extended.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "app/registerall.h"
#include "core/elements/owned.h"
#include "exchange/block/blockelements.h"
#include "forestmodel/tools/hrk.h"
#include "forestmodel/tools/lhclinejoin.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "platform/ui.h"
#include "support/foresttools/linegrid.h"
#include "support/platform/headlessservices.h"

namespace sulka {
namespace {

constexpr int kCells = 224;
constexpr int kCompartmentCells = 28;
constexpr int kSubCells = 7;

std::vector<std::string> ForestRows() {
  std::vector<std::string> rows;
  for (int r = 0; r < kCells; ++r) {
    std::string row;
    for (int c = 0; c < kCells; ++c) {
      const int compartment = (r / kCompartmentCells) * (kCells / kCompartmentCells) + c / kCompartmentCells + 1;
      const int sub = ((r % kCompartmentCells) / kSubCells) * (kCompartmentCells / kSubCells) +
                      (c % kCompartmentCells) / kSubCells;
      row += static_cast<char>('0' + compartment);
      row += static_cast<char>('a' + sub);
    }
    rows.push_back(row);
  }
  return rows;
}

void BM_DeriveBoundariesOfAHundredThousandLines(benchmark::State& state) {
  RegisterAllClasses();
  ScopedHeadlessServices services;
  const std::vector<std::string> rows = ForestRows();
  int32_t added = 0, lines = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Owned<TOwnerEntity> data(new TOwnerEntity());
    testing::LineGrid g = testing::MakeLineGrid(data.get(), rows);
    auto* hrk = new TPolyLineCollection();
    data->SetNextElement(hrk);
    auto* tool = new TCreateHRK();
    tool->SetLines_Source(g.lin);
    tool->SetLines_HRK(hrk);
    tool->SetReferenceClassName("Tgis_PorostniSkupina");
    tool->Tolerance = 0.01;
    lines = g.lin->GetCount();
    state.ResumeTiming();
    tool->DoIt();
    state.PauseTiming();
    added = tool->LastCounts().added;
    tool->Free();
    data.reset();
    services.pump.ProcessMessages();
    state.ResumeTiming();
  }
  state.counters["lines"] = lines;
  state.counters["added"] = added;
}
BENCHMARK(BM_DeriveBoundariesOfAHundredThousandLines)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The edges of a grid of n x n cells of 10 m from (x0, 0), each 0.03 m
// short at both ends.
void ShortGrid(TPolyLineCollection* layer, int n, double x0) {
  constexpr double side = 10, gap = 0.03;
  auto add = [&](double x1, double y1, double x2, double y2) {
    auto* f = new TMavelLineElement();
    auto* l = new TPolyLineElement();
    l->AddXY(x1, y1);
    l->AddXY(x2, y2);
    l->RecalculateBoundsFromCoords();
    f->SetGeometry(l);
    layer->AddElement(f);
  };
  for (int i = 0; i <= n; ++i)
    for (int j = 0; j < n; ++j) {
      const double a = i * side, b = j * side;
      add(x0 + b + gap, a, x0 + b + side - gap, a);
      add(x0 + a, b + gap, x0 + a, b + side - gap);
    }
}

void BM_JoinTwoUnitsOfFiftyThousandLines(benchmark::State& state) {
  RegisterAllClasses();
  ScopedHeadlessServices services;
  constexpr int n = 158;
  int32_t masterEnds = 0, slaveEnds = 0, lines = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Owned<TPolyLineCollection> master(new TPolyLineCollection());
    Owned<TPolyLineCollection> slave(new TPolyLineCollection());
    ShortGrid(master.get(), n, 0);
    ShortGrid(slave.get(), n, n * 10 + 0.05);
    lines = master->GetCount() + slave->GetCount();
    auto* tool = new TJoinLHCLines();
    tool->SetMasterLines(master.get());
    tool->SetSlaveLines(slave.get());
    tool->MasterSnapDistance = 0.1;
    tool->SlaveSnapDistance = 0.1;
    state.ResumeTiming();
    tool->DoIt();
    state.PauseTiming();
    masterEnds = tool->LastCounts().masterEnds;
    slaveEnds = tool->LastCounts().slaveEnds;
    tool->Free();
    master.reset();
    slave.reset();
    services.pump.ProcessMessages();
    state.ResumeTiming();
  }
  state.counters["lines"] = lines;
  state.counters["masterEnds"] = masterEnds;
  state.counters["slaveEnds"] = slaveEnds;
}
BENCHMARK(BM_JoinTwoUnitsOfFiftyThousandLines)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
}  // namespace sulka
