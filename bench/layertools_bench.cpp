// The layer tools over large layers:
//  - invalid lines cleaned from 1,000,000 line features (one in a hundred of
//    no length);
//  - 100,000 line features copied sharing their geometry, and copied with
//    lines of their own;
//  - island outlines of 50,000 stand groups lying in blocks of 2 x 2 cells
//    with an empty row and column between the blocks (12,500 islands). With
//    SULKA_BENCH_DIR set, the outline lines (those beside exactly one stand
//    group) are written there as "islands-outline.wkt", one LINESTRING a
//    line, for the peer (run-islands-bench.sh);
//  - the hatching layer of the first age class over the same 50,000 stand
//    groups, two in three of them of the first age class and half of those
//    of the second too.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>

#include "checks/layers/firstageclass.h"
#include "checks/layers/linecopies.h"
#include "checks/layers/novalidlines.h"
#include "exchange/block/blockelements.h"
#include "forestmodel/forestunits.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "script/interprettable.h"
#include "support/foresttools/detailgrid.h"
#include "toolworld_fixture.h"

namespace sulka {
namespace {

// The benchmarks report the tool's own time, set by hand: the processor
// time of this thread while the tool runs. The machines they run on are
// shared, and making and freeing the large layers around each run would
// otherwise swamp the figure.
double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}
template <class Run>
void Timed(benchmark::State& state, Run run) {
  const double t0 = ThreadSeconds();
  run();
  state.SetIterationTime(ThreadSeconds() - t0);
}

TMavelLineElement* LineFeature(double x0, double y0, double x1, double y1) {
  auto* f = new TMavelLineElement();
  auto* l = new TPolyLineElement();
  l->AddXY(x0, y0);
  l->AddXY(x1, y1);
  l->RecalculateBoundsFromCoords();
  f->SetGeometry(l);
  f->Barva = 3;
  return f;
}

// n line features 10 m long in rows of 1000; with `invalid`, every
// hundredth has no length.
TPolyLineCollection* Lines(TEntity* holder, int n, bool invalid) {
  auto* layer = new TPolyLineCollection();
  holder->SetNextElement(layer);
  for (int i = 0; i < n; ++i) {
    const double x = (i % 1000) * 20.0, y = (i / 1000) * 20.0;
    layer->SetNextElement(LineFeature(x, y, invalid && i % 100 == 0 ? x : x + 10, y));
  }
  layer->ExtendByChildren();
  return layer;
}

void BM_ClearNoValidLines(benchmark::State& state) {
  ToolWorld w;
  const int n = static_cast<int>(state.range(0));
  auto* tool = new TClearNoValidLines();
  tool->WithoutPrompt = true;
  for (auto _ : state) {
    state.PauseTiming();
    TPolyLineCollection* layer = Lines(w.holder, n, true);
    tool->SetInput(layer);
    state.ResumeTiming();
    Timed(state, [&] { tool->DoIt(); });
    state.PauseTiming();
    if (tool->Removed != n / 100) {
      state.SkipWithError(("removed " + std::to_string(tool->Removed)).c_str());
      break;
    }
    w.holder->FreeElement(layer);
    w.services.pump.ProcessMessages();
    state.ResumeTiming();
  }
  state.counters["lines"] = n;
  tool->Free();
}
BENCHMARK(BM_ClearNoValidLines)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

template <class Tool>
void CopyLines(benchmark::State& state) {
  ToolWorld w;
  const int n = static_cast<int>(state.range(0));
  TPolyLineCollection* source = Lines(w.holder, n, false);
  auto* tool = new Tool();
  tool->SetInput(source);
  for (auto _ : state) {
    state.PauseTiming();
    auto* target = new TPolyLineCollection();
    w.holder->SetNextElement(target);
    tool->SetOutput(target);
    state.ResumeTiming();
    Timed(state, [&] { tool->DoIt(); });
    state.PauseTiming();
    if (target->GetCount() != n) {
      state.SkipWithError(("copied " + std::to_string(target->GetCount())).c_str());
      break;
    }
    w.holder->FreeElement(target);
    w.services.pump.ProcessMessages();
    state.ResumeTiming();
  }
  state.counters["lines"] = n;
  tool->Free();
}
void BM_CopyLinesShared(benchmark::State& state) { CopyLines<TCopyLinesFromTo>(state); }
void BM_CopyLinesHard(benchmark::State& state) { CopyLines<THardCopyLinesFromTo>(state); }
BENCHMARK(BM_CopyLinesShared)->Arg(100000)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_CopyLinesHard)->Arg(100000)->Unit(benchmark::kMillisecond)->UseManualTime();

// 50,000 stand groups in blocks of 2 x 2 cells, a cell left empty between
// blocks: 250 x 200 groups on a grid of 375 x 300 cells. Stand p of a
// sub-compartment holds ten groups; their designations are those of the
// first age class ("1a"), of the first and second ("1b/2a") and of the
// third ("3c") in turn.
constexpr int kColumns = 375, kRows = 300, kGroups = 50000, kIslands = kGroups / 4;

struct StandWorld : ToolWorld {
  StandWorld() {
    int next = 0;
    grid = testing::MakeDetailGrid(holder, kColumns, kRows, 10, [&next](int c, int r) {
      testing::CellPath p;
      if (c % 3 == 2 || r % 3 == 2) return p;
      const int i = next++;
      const int stand = i / 10;
      p.oddeleni = stand / 100 + 1;
      p.dilec = std::string(1, static_cast<char>('A' + stand / 5 % 20));
      p.porost = std::string(1, static_cast<char>('a' + stand % 5));
      const char letter = static_cast<char>('a' + i % 10);
      switch (i % 3) {
        case 0: p.skupina = std::string("1") + letter; break;
        case 1: p.skupina = std::string("1") + letter + "/2a"; break;
        default: p.skupina = std::string("3") + letter; break;
      }
      return p;
    });
  }
  testing::DetailGrid grid;
};

void WriteOutline(const testing::DetailGrid& g) {
  const char* dir = std::getenv("SULKA_BENCH_DIR");
  if (!dir || !*dir) return;
  std::ofstream out(std::string(dir) + "/islands-outline.wkt");
  for (TElement* e : g.linDet->Children()) {
    auto* f = e->As<TGeometryElement>();
    auto* line = f && f->GetGeometry() ? f->GetGeometry()->As<TPolyLineElement>() : nullptr;
    if (!line) continue;
    int areas = 0;
    for (int k = 0; k < line->GetOwnersCount(); ++k)
      if (line->GetOwner(k) && line->GetOwner(k)->Is<TPolyLineAreaElement>()) ++areas;
    if (areas != 1) continue;
    out << "LINESTRING (";
    for (int k = 0; k < line->GetCoordsCount(); ++k)
      out << (k ? ", " : "") << line->GetCoordX(k) << " " << line->GetCoordY(k);
    out << ")\n";
  }
}

void BM_IslandAreas(benchmark::State& state) {
  StandWorld w;
  WriteOutline(w.grid);
  auto* tool = new TCreateIslandAreas();
  tool->RefAreaClassName = "Tgis_PorostniSkupina";
  tool->SetInput(w.grid.areDet);
  for (auto _ : state) {
    Timed(state, [&] { tool->DoIt(); });
    state.PauseTiming();
    TElement* out = tool->GetOutput();
    const int islands = out && out->AsEntity() ? out->AsEntity()->GetCount() : 0;
    if (islands != kIslands) {
      state.SkipWithError(("islands " + std::to_string(islands)).c_str());
      break;
    }
    w.services.pump.ProcessMessages();
    state.ResumeTiming();
  }
  state.counters["groups"] = kGroups;
  state.counters["islands"] = kIslands;
  tool->Free();
}
BENCHMARK(BM_IslandAreas)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

TInterpretTable* Table(const char* value) {
  auto* t = new TInterpretTable();
  t->ElseValue = value;
  return t;
}

void BM_FirstAgeClassLayer(benchmark::State& state) {
  StandWorld w;
  auto* tool = new TCreate1VSLayer();
  tool->SetDETLayer(w.grid.areDet);
  tool->SetTab1(Table("5"));
  tool->SetTab2(Table("6"));
  // Two in three groups are of the first age class.
  const int expected = kGroups - kGroups / 3;
  for (auto _ : state) {
    state.PauseTiming();
    auto* layer = new TAreaCollection();
    w.holder->SetNextElement(layer);
    tool->SetLayer(layer);
    state.ResumeTiming();
    Timed(state, [&] { tool->DoIt(); });
    state.PauseTiming();
    if (tool->NewUnits != expected) {
      state.SkipWithError(("units " + std::to_string(tool->NewUnits)).c_str());
      break;
    }
    w.holder->FreeElement(layer);
    w.services.pump.ProcessMessages();
    state.ResumeTiming();
  }
  state.counters["groups"] = kGroups;
  state.counters["units"] = expected;
  tool->Free();
}
BENCHMARK(BM_FirstAgeClassLayer)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace
}  // namespace sulka
