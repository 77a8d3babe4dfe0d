// The plain export of a forest unit into a block: 50,000 stand-group areas
// with their 150,000 boundary lines (bench/support/genunit.h) and a point in
// every cell, with an attribute row for every feature. The whole export (as
// the exporters run it) and its steps one by one, each step's seconds a
// counter, so that its share of the whole can be read off.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/base/fileio.h"
#include "core/elements/owned.h"
#include "core/registration.h"
#include "exchange/block/blockelements.h"
#include "exchange/export/mavelexport.h"
#include "exchange/registration.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "geometry/registration.h"
#include "geometry/spatial/breaklines.h"
#include "support/genunit.h"
#include "support/platform/headlessservices.h"

namespace sulka {
namespace {

std::string BenchFolder() {
  const char* env = std::getenv("SULKA_BENCH_DIR");
  return std::string(env ? env : "/tmp/sulka-blockexport-bench") + "/plain";
}

// The unit, its node network and a point in every cell.
struct Unit {
  TRectEntity* holder = new TRectEntity();
  bench::ForestUnit unit;
  TPointCollection* points = new TPointCollection();
  Owned<TElement> nodes;
  std::string control;

  Unit() {
    RegisterCoreClasses();
    RegisterGeometryClasses();
    RegisterExchangeClasses();
    unit = bench::GenerateForestUnit(holder);
    holder->SetNextElement(points);
    for (TMavelAreaElement* cell : unit.cells) {
      auto* p = new TMavelPointElement();
      auto* g = new TPointElement();
      const TGeometry* a = cell->GetGeometry();
      g->SetBounds({a->GetX(), a->GetY(), a->GetX(), a->GetY()});
      p->SetGeometry(g);
      p->Druh = 1;
      points->SetNextElement(p);
    }
    Owned<TFindBreakLineConnections> find(new TFindBreakLineConnections());
    find->AllNodes = true;
    find->SetInput(unit.lines);
    find->DoIt();
    nodes.reset(find->GetOutput());
    // Templates of the attribute tables.
    control = BenchFolder() + "-ridici";
    std::filesystem::create_directories(control);
    for (int kind = 1; kind <= 4; ++kind)
      ReplaceFileContents(control + "/P000" + std::to_string(kind) + ".CRT", "PSK C 12\nZAKM N 6 0\nVYMERA C 12\n");
    for (int kind = 1; kind <= 3; ++kind) ReplaceFileContents(control + "/L000" + std::to_string(kind) + ".CRT", "TYP N 4 0\n");
    ReplaceFileContents(control + "/B0001.CRT", "X N 12 2\nY N 12 2\n");
  }
  ~Unit() {
    nodes.reset();
    holder->Free();
  }
};

template <class T> void Settle(T* exporter, const std::string& block, const std::string& control) {
  exporter->SetBlockName(block);
  exporter->ControlDir = control;
  exporter->ExportDBF = true;
}

double Since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// The line-and-area export and the point export as scripts run them.
void BM_BlockExportPlain(benchmark::State& state) {
  ScopedHeadlessServices services;
  Unit u;
  const std::string block = BenchFolder() + "/UNIT.BLK";
  for (auto _ : state) {
    Owned<TExportAreasToMavel> areas(new TExportAreasToMavel());
    Settle(areas.get(), block, u.control);
    areas->SetInput(u.unit.areas);
    areas->SetLines(u.unit.lines);
    areas->DBFLinii = true;
    areas->DoIt();
    Owned<TExportPointsToMavel> points(new TExportPointsToMavel());
    Settle(points.get(), block, u.control);
    points->SetInput(u.points);
    points->DoIt();
    if (!areas->Succeeded() || !points->Succeeded()) state.SkipWithError("export failed");
  }
  state.counters["areas"] = u.unit.areaCount;
  state.counters["lines"] = u.unit.lineCount;
  state.counters["points"] = double(u.points->GetCount());
  state.counters["reports"] = double(services.ui.shown.Total());
}
BENCHMARK(BM_BlockExportPlain)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseRealTime();

// The same, step by step: the node network (made by the forest-unit export
// before), area numbering, line numbering and links, lines with their rows,
// areas with their rows, the tables put in place, the points.
void BM_BlockExportPlainSteps(benchmark::State& state) {
  ScopedHeadlessServices services;
  Unit u;
  const std::string block = BenchFolder() + "/STEPS.BLK";
  double nodes = 0, numbering = 0, links = 0, lines = 0, areas = 0, tables = 0, points = 0;
  for (auto _ : state) {
    auto t = std::chrono::steady_clock::now();
    {
      Owned<TFindBreakLineConnections> find(new TFindBreakLineConnections());
      find->AllNodes = true;
      find->SetInput(u.unit.lines);
      find->DoIt();
      u.nodes.reset(find->GetOutput());
    }
    nodes += Since(t);
    Owned<TExportAreasToMavel> exporter(new TExportAreasToMavel());
    Settle(exporter.get(), block, u.control);
    exporter->SetInput(u.unit.areas);
    exporter->SetLines(u.unit.lines);
    exporter->DBFLinii = true;
    exporter->BeginExportRun();
    t = std::chrono::steady_clock::now();
    {
      Owned<TPrepareExportAreasToMavel> prepare(new TPrepareExportAreasToMavel());
      prepare->SetInput(u.unit.areas);
      prepare->SetLines(u.unit.lines);
      prepare->DoIt();
    }
    numbering += Since(t);
    t = std::chrono::steady_clock::now();
    {
      Owned<TPrepareExportLinesToMavel> prepare(new TPrepareExportLinesToMavel());
      prepare->SetInput(u.unit.lines);
      prepare->DoIt();
    }
    links += Since(t);
    t = std::chrono::steady_clock::now();
    exporter->ExportLines();
    lines += Since(t);
    t = std::chrono::steady_clock::now();
    exporter->ExportAreas();
    areas += Since(t);
    t = std::chrono::steady_clock::now();
    if (!exporter->EndExportRun()) state.SkipWithError("tables not written");
    tables += Since(t);
    t = std::chrono::steady_clock::now();
    Owned<TExportPointsToMavel> pointExport(new TExportPointsToMavel());
    Settle(pointExport.get(), block, u.control);
    pointExport->SetInput(u.points);
    pointExport->DoIt();
    points += Since(t);
  }
  const double n = double(state.iterations());
  state.counters["s_nodes"] = nodes / n;
  state.counters["s_area_numbers"] = numbering / n;
  state.counters["s_line_links"] = links / n;
  state.counters["s_lines_rows"] = lines / n;
  state.counters["s_areas_rows"] = areas / n;
  state.counters["s_tables"] = tables / n;
  state.counters["s_points_rows"] = points / n;
}
BENCHMARK(BM_BlockExportPlainSteps)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseRealTime();

}  // namespace
}  // namespace sulka
