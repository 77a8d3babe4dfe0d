// The forest-unit export into a block: thinning out one long straight line
// (the walk from the last vertex, which asked naively goes over the whole
// straight run at every step), thinning out every line of the generated
// unit (set beside geosop simplifyDP by bench/run-blockexport-bench.sh),
// and the whole export with copy, join, thinning and rebuilt areas, each
// step's share given as a counter.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/registration.h"
#include "core/tools/world.h"
#include "exchange/block/blockelements.h"
#include "exchange/export/generalise.h"
#include "exchange/export/lhcexport.h"
#include "exchange/export/registration.h"
#include "exchange/registration.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "geometry/registration.h"
#include "geometry/spatial/registration.h"
#include "support/genunit.h"
#include "support/platform/headlessservices.h"

namespace sulka {
namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

void Register() {
  RegisterCoreClasses();
  RegisterGeometryClasses();
  RegisterSpatialClasses();
  RegisterExchangeClasses();
  RegisterExportClasses();
}

std::string BenchDir() {
  const char* env = std::getenv("SULKA_BENCH_DIR");
  return env ? env : "/tmp/sulka-blockexport-bench";
}

// A block line of n vertices on one straight slanted run at map
// coordinates, every vertex a little off the exact line (as digitised).
TPolyLineCollection* StraightLine(int n) {
  auto* layer = new TPolyLineCollection();
  auto* e = new TMavelLineElement();
  auto* g = new TPolyLineElement();
  for (int i = 0; i < n; ++i) g->AddXY(-740000 + i * 0.7, -1060000 + i * 0.3 + ((i * 7919) % 13) * 1e-5);
  g->RecalculateBoundsFromCoords();
  e->SetGeometry(g);
  layer->AddElement(e);
  return layer;
}

void BM_GeneraliseStraightLine(benchmark::State& state) {
  ScopedHeadlessServices services;
  Register();
  const int n = static_cast<int>(state.range(0));
  int kept = 0;
  for (auto _ : state) {
    state.PauseTiming();
    TPolyLineCollection* layer = StraightLine(n);
    auto* tool = new TExportLHCLines();
    tool->SetLinesEntity(layer);
    state.ResumeTiming();
    tool->GeneraliseLines();
    state.PauseTiming();
    kept = layer->GetElement(0)->As<TGeometryElement>()->GetGeometry()->As<TPolyLineElement>()->GetCoordsCount();
    tool->Free();
    layer->Free();
    state.ResumeTiming();
  }
  state.counters["vertices"] = n;
  state.counters["kept"] = kept;
}
BENCHMARK(BM_GeneraliseStraightLine)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)
    ->UseRealTime();

// The walk asking the plain test at every step, for scale (it grows with
// the square of the straight run).
void BM_GeneraliseStraightLinePlainWalk(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<TPointRec> points;
  for (int i = 0; i < n; ++i) points.push_back({-740000 + i * 0.7, -1060000 + i * 0.3});
  for (auto _ : state) benchmark::DoNotOptimize(GeneraliseWalkPlain(points, 0.001));
  state.counters["vertices"] = n;
}
BENCHMARK(BM_GeneraliseStraightLinePlainWalk)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1)
    ->UseRealTime();

// Every line of the generated unit thinned out at the tolerance given in
// thousandths of a metre (the unit's lines wave by up to 0.4 m).
void BM_GeneraliseUnitLines(benchmark::State& state) {
  ScopedHeadlessServices services;
  Register();
  const double tolerance = state.range(0) / 1000.0;
  int64_t before = 0, after = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto* holder = new TRectEntity();
    const bench::ForestUnit unit = bench::GenerateForestUnit(holder);
    auto* tool = new TExportLHCLines();
    tool->SetLinesEntity(unit.lines);
    tool->GenerTolerance = tolerance;
    before = unit.vertexCount;
    state.ResumeTiming();
    tool->GeneraliseLines();
    state.PauseTiming();
    after = 0;
    for (TElement* c : unit.lines->Children())
      if (auto* g = c->As<TGeometryElement>()->GetGeometry()) after += g->As<TPolyLineElement>()->GetCoordsCount();
    tool->Free();
    holder->Free();
    state.ResumeTiming();
  }
  state.counters["vertices_before"] = double(before);
  state.counters["vertices_after"] = double(after);
}
BENCHMARK(BM_GeneraliseUnitLines)->Arg(500)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)
    ->UseRealTime();

// The walk alone over the vertices of the unit's lines, taken out of the
// features beforehand: what the thinning costs without finding the lines
// and writing their vertices back.
void BM_GeneraliseUnitWalkOnly(benchmark::State& state) {
  ScopedHeadlessServices services;
  Register();
  const double tolerance = state.range(0) / 1000.0;
  auto* holder = new TRectEntity();
  const bench::ForestUnit unit = bench::GenerateForestUnit(holder);
  std::vector<std::vector<TPointRec>> lines;
  for (TElement* c : unit.lines->Children()) {
    lines.emplace_back();
    c->As<TGeometryElement>()->GetGeometry()->As<TPolyLineElement>()->GetPoints(lines.back());
  }
  holder->Free();
  std::vector<char> keep;
  int64_t kept = 0;
  for (auto _ : state) {
    kept = 0;
    for (const auto& points : lines) {
      GeneraliseWalk(points, tolerance, keep);
      for (char k : keep) kept += k;
    }
  }
  state.counters["vertices_after"] = double(kept);
}
BENCHMARK(BM_GeneraliseUnitWalkOnly)->Arg(500)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(1)
    ->Repetitions(3)->UseRealTime();

// The whole export of the generated unit: a copy of its lines joined at
// the nodes of two lines, thinned out at 0.5 m, the areas rebuilt from them
// with the values of the unit's areas under them, and lines and areas with
// their attribute rows written into a new block. The steps are timed on a
// second unit of their own: the counters are seconds per step, "export" the
// rest of the whole run.
void BM_LHCExportWhole(benchmark::State& state) {
  ScopedHeadlessServices services;
  Register();
  auto* world = new TWorld();
  const std::string dir = BenchDir();
  // A fresh unit under the object model and the tool set up for it.
  TRectEntity* holder = nullptr;
  auto prepare = [&]() {
    holder = new TRectEntity();
    world->GetObjectModel()->SetNextElement(holder);
    const bench::ForestUnit unit = bench::GenerateForestUnit(holder);
    auto* t = new TExportLHCLinesAndAreas();
    world->GetObjectModel()->SetNextElement(t);
    t->SetLinesEntity(unit.lines);
    t->SetAreasEntity(unit.areas);
    t->CreateMavelogy = true;
    t->CreateLinesCopy = true;
    t->JoinLines = true;
    t->GeneralizeLines = true;
    t->GenerTolerance = 0.5;
    t->AreaGroup = 110;
    t->AreaColorPropertyName = "Barva";
    t->AreaSymbolPropertyName = "Znacka";
    t->HolesGroup = 999;
    t->AreaInHa = true;
    t->RoundArea = -2;
    return t;
  };
  double steps[5] = {};
  double whole = 0;
  int areas = 0;
  for (auto _ : state) {
    state.PauseTiming();
    {
      TExportLHCLinesAndAreas* tool = prepare();
      Clock::time_point t = Clock::now();
      tool->CopyLines();
      steps[0] = Seconds(t);
      t = Clock::now();
      tool->JoinLinesAtNodes();
      steps[1] = Seconds(t);
      t = Clock::now();
      tool->GeneraliseLines();
      steps[2] = Seconds(t);
      t = Clock::now();
      tool->BuildAreasFromLines();
      steps[3] = Seconds(t);
      t = Clock::now();
      tool->PrepareAreasForExport();
      steps[4] = Seconds(t);
      areas = tool->GetPreparedAreas() ? tool->GetPreparedAreas()->GetCount() : 0;
      tool->Free();
      holder->Free();
    }
    TExportLHCLinesAndAreas* tool = prepare();
    std::filesystem::remove_all(dir + "/LHC.BLK");
    tool->BlockName = dir + "/LHC.BLK";
    state.ResumeTiming();
    const Clock::time_point t = Clock::now();
    tool->DoIt();
    whole = Seconds(t);
    state.PauseTiming();
    tool->Free();
    holder->Free();
    state.ResumeTiming();
  }
  world->Free();
  state.counters["copy_s"] = steps[0];
  state.counters["join_s"] = steps[1];
  state.counters["generalise_s"] = steps[2];
  state.counters["rebuild_s"] = steps[3];
  state.counters["prepare_s"] = steps[4];
  state.counters["export_s"] = whole - (steps[0] + steps[1] + steps[2] + steps[3] + steps[4]);
  state.counters["areas"] = areas;
}
BENCHMARK(BM_LHCExportWhole)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
}  // namespace sulka
