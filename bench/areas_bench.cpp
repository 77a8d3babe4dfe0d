// Areas from lines over synthetic stand boundaries: a grid of stands whose
// shared boundaries are wavy lines of six vertices, meeting exactly at the
// corners, the way stand maps arrive once digitised. The four sizes hold
// about 10,000, 100,000, 400,000 and 1,000,000 lines, for the growth with
// the size as well as the time.
//
// The same lines also go through a line shapefile: read whole into a line
// layer, and read through the model builder (a model script naming the
// file) with the areas built from the layer it gives, end to end.
//
// With SULKA_AREAS_WKT set to a folder, the lines of each size are also
// written there as "lines-<count>.wkt" (one LINESTRING a line) and the
// shapefiles as "lines-<count>.shp", so that bench/run-areas-bench.sh can
// time GEOS and GDAL on exactly the same lines.

#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/elements/owned.h"
#include "core/registration.h"
#include "core/tools/tool.h"
#include "core/tools/world.h"
#include "exchange/registration.h"
#include "exchange/shape/shapefile.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "geometry/registration.h"
#include "geometry/spatial/areasfromlines.h"
#include "geometry/spatial/joinlines.h"
#include "platform/ui.h"
#include "support/platform/headlessservices.h"
#include "render/models/modelbuilder.h"
#include "render/models/modelscript.h"
#include "render/registration.h"
#include "standlines_fixture.h"

namespace sulka {
namespace {

using namespace standlines;

std::string ShapeFolder() {
  const char* dir = std::getenv("SULKA_AREAS_WKT");
  return dir && *dir ? std::string(dir) : std::string("/tmp/sulka-areas-bench");
}

std::string WriteShapefile(int n) { return WriteLineShapefile(n, ShapeFolder()); }

void RegisterAll() {
  RegisterCoreClasses();
  RegisterGeometryClasses();
  RegisterExchangeClasses();
  RegisterRenderClasses();
}

// A fingerprint of the areas built, whatever their order: each area's size,
// label point and vertex count, so that runs of two builds can be compared.
double FacesFingerprint(TElement* out) {
  uint64_t sum = 0;
  auto bits = [](double d) {
    uint64_t b;
    std::memcpy(&b, &d, 8);
    return b;
  };
  auto mix = [](uint64_t x) {
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    return x;
  };
  if (TEntity* areas = out ? out->AsEntity() : nullptr)
    for (TElement* e : areas->Children())
      if (auto* a = e ? e->As<TAreaElement>() : nullptr)
        sum += mix(bits(a->GetArea()) ^ mix(bits(a->GetAbsRefX()) ^ mix(bits(a->GetAbsRefY()))) ^
                   uint64_t(a->GetCoordsCount()));
  return double(sum % 999983);  // small enough to be printed whole
}

void BM_AreasFromLines(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const int lines = 2 * n * (n + 1);
  WriteWkt(n, lines);
  ScopedHeadlessServices services;
  auto* world = new TWorld();
  size_t areas = 0;
  double fingerprint = 0;
  for (auto _ : state) {
    state.PauseTiming();
    TPolyLineString* layer = BuildLines(n);
    auto* tool = new TCreateAreasFromLinesTool();
    state.ResumeTiming();
    tool->SetInput(layer);
    tool->DoIt();
    services.pump.ProcessMessages();
    state.PauseTiming();
    TElement* out = tool->GetOutput();
    areas = out && out->AsEntity() ? static_cast<size_t>(out->AsEntity()->GetCount()) : 0;
    fingerprint = FacesFingerprint(out);
    if (out) out->Free();
    tool->Free();
    layer->Free();
    state.ResumeTiming();
  }
  world->Free();
  state.counters["lines"] = lines;
  state.counters["areas"] = static_cast<double>(areas);
  // A label, not a counter: the other benchmarks of the areas script have
  // no such counter, and its table of every run wants the same columns.
  state.SetLabel(fmt::format("faces fingerprint {}", fingerprint));
  if (areas != static_cast<size_t>(n) * n) state.SkipWithError("wrong number of areas");
}
// 70 x 70 stands: 9,940 lines; 224: 100,800; 447: 400,512; 707: 1,001,112.
BENCHMARK(BM_AreasFromLines)->Arg(70)->Arg(224)->Arg(447)->Arg(707)->Unit(benchmark::kMillisecond)->Iterations(1);

// One read of the line shapefile into a line layer, with the line number
// asked of every feature when numbered is given; the reader is freed and
// the posted work done.
TPolyLineCollection* ReadLineLayer(const std::string& shp, ScopedHeadlessServices& services, int64_t* numbered) {
  auto* reader = new TShapeFileImport();
  reader->SetFileName(shp);
  TPolyLineCollection* layer = reader->ReadLines();
  if (layer && numbered)
    for (TElement* e : layer->Children()) *numbered += e->GetPropertyText("CISLO").empty() ? 0 : 1;
  reader->Free();
  services.pump.ProcessMessages();
  return layer;
}

// The whole line shapefile read into a line layer, with the line number
// asked of every feature, so that the attribute table is read too.
void BM_LineShapefileRead(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const int lines = 2 * n * (n + 1);
  ScopedHeadlessServices services;
  RegisterAll();
  const std::string shp = WriteShapefile(n);
  auto* world = new TWorld();
  int64_t numbered = 0, features = 0;
  for (auto _ : state) {
    TPolyLineCollection* layer = ReadLineLayer(shp, services, &numbered);
    features = layer ? layer->GetCount() : 0;
    if (layer) layer->Free();
    services.pump.ProcessMessages();
  }
  world->Free();
  state.counters["lines"] = double(features);
  state.SetItemsProcessed(features * state.iterations());
  if (features != lines || numbered != int64_t{lines} * state.iterations()) state.SkipWithError("lines missing");
}
BENCHMARK(BM_LineShapefileRead)->Arg(447)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// Two reads of the same line shapefile in one session (one world), the
// first layer kept while the second is read, as a batch script reading two
// large files does: the second read should cost what the first does. Run
// it alone (--benchmark_filter): after another benchmark freed its layer
// the first read takes that memory again while the second faults new
// memory in, which on a loaded virtual machine costs seconds. One process
// gives one ratio, and it varies from process to process: the figure to
// quote is the median and range over processes of their own, which
// bench/run-areas-bench.sh takes with sulka_shape_compare --again.
void BM_LineShapefileReadAgain(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const int lines = 2 * n * (n + 1);
  ScopedHeadlessServices services;
  RegisterAll();
  const std::string shp = WriteShapefile(n);
  auto* world = new TWorld();
  double first = 0, second = 0;
  int64_t features = 0;
  auto read = [&] {
    const auto start = std::chrono::steady_clock::now();
    TPolyLineCollection* layer = ReadLineLayer(shp, services, nullptr);
    features += layer ? layer->GetCount() : 0;
    return std::pair(layer, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  };
  for (auto _ : state) {
    auto [a, t1] = read();
    auto [b, t2] = read();
    first += t1;
    second += t2;
    state.PauseTiming();
    if (a) a->Free();
    if (b) b->Free();
    services.pump.ProcessMessages();
    state.ResumeTiming();
  }
  world->Free();
  const double runs = static_cast<double>(state.iterations());
  state.counters["first_s"] = first / runs;
  state.counters["second_s"] = second / runs;
  state.counters["second_over_first"] = second / first;
  if (features != int64_t{2} * lines * state.iterations()) state.SkipWithError("lines missing");
}
BENCHMARK(BM_LineShapefileReadAgain)->Arg(447)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The route a user takes: a model script naming the shapefile, the model
// builder reading it into a layer, and the areas built from that layer.
void BM_AreasFromShapefileModel(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const int lines = 2 * n * (n + 1);
  ScopedHeadlessServices services;
  RegisterAll();
  const std::string shp = WriteShapefile(n);
  auto* world = new TWorld();
  size_t areas = 0;
  for (auto _ : state) {
    Owned<TModelScriptCreator> script(new TModelScriptCreator());
    script->SetNextLayer("LIN=" + shp);
    script->DoIt();
    Owned<TModelByScriptCreator> builder(new TModelByScriptCreator());
    builder->SetInput(script->GetOutput());
    builder->DoIt();
    Owned<TElement> model(builder->GetOutput());
    Owned<TElement> scriptOut(script->GetOutput());
    auto* tool = new TCreateAreasFromLinesTool();
    tool->SetInput(model.get());
    tool->DoIt();
    services.pump.ProcessMessages();
    TElement* out = tool->GetOutput();
    areas = out && out->AsEntity() ? static_cast<size_t>(out->AsEntity()->GetCount()) : 0;
    if (out) out->Free();
    tool->Free();
  }
  world->Free();
  state.counters["lines"] = lines;
  state.counters["areas"] = static_cast<double>(areas);
  if (areas != static_cast<size_t>(n) * n) state.SkipWithError("wrong number of areas");
}
BENCHMARK(BM_AreasFromShapefileModel)->Arg(224)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// Joining a layer in which most lines are replaced: N pairs of crossing
// lines, each pair far from the next, so that every line is divided in two
// and leaves the layer. Freeing the replaced lines one by one would cost the
// layer's length each.
void BM_JoinLinesReplacingMany(benchmark::State& state) {
  const int pairs = static_cast<int>(state.range(0));
  ScopedHeadlessServices services;
  auto* world = new TWorld();
  int lines = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto* layer = new TPolyLineString();
    for (int i = 0; i < pairs; ++i) {
      const double x = kOriginX + (i % 500) * 10.0, y = kOriginY + (i / 500) * 10.0;
      auto* a = new TPolyLineElement();
      a->AddXY(x, y);
      a->AddXY(x + 4, y + 4);
      a->RecalculateBoundsFromCoords();
      auto* b = new TPolyLineElement();
      b->AddXY(x, y + 4);
      b->AddXY(x + 4, y);
      b->RecalculateBoundsFromCoords();
      layer->AddElement(a);
      layer->AddElement(b);
    }
    TJoinLines join;
    join.SnapDistance = 0.01;
    join.SetInput(layer);
    state.ResumeTiming();
    join.DoIt();
    services.pump.ProcessMessages();
    state.PauseTiming();
    lines = layer->GetCount();
    if (TElement* tree = join.GetOutput()) tree->Free();
    layer->Free();
    state.ResumeTiming();
  }
  world->Free();
  state.counters["pairs"] = pairs;
  state.counters["lines_after"] = lines;
  if (lines != 4 * pairs) state.SkipWithError("wrong number of lines");
}
BENCHMARK(BM_JoinLinesReplacingMany)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond)->Iterations(1);

// One long line (standlines::CircleWithDiameter), which touches itself
// where the diameter ends. The line is compared with its own later
// segments (the default of the cleaning), which must not cost each segment
// a pass over all the others.
void BM_AreasFromOneLongLine(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  ScopedHeadlessServices services;
  auto* world = new TWorld();
  size_t areas = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto* layer = new TPolyLineString();
    auto* line = new TPolyLineElement();
    CircleWithDiameter(n, [&](double x, double y) { line->AddXY(x, y); });
    line->RecalculateBoundsFromCoords();
    layer->AddElement(line);
    auto* tool = new TCreateAreasFromLinesTool();
    state.ResumeTiming();
    tool->SetInput(layer);
    tool->DoIt();
    services.pump.ProcessMessages();
    state.PauseTiming();
    TElement* out = tool->GetOutput();
    areas = out && out->AsEntity() ? static_cast<size_t>(out->AsEntity()->GetCount()) : 0;
    if (out) out->Free();
    tool->Free();
    layer->Free();
    state.ResumeTiming();
  }
  world->Free();
  state.counters["vertices"] = n + 2;
  state.counters["areas"] = static_cast<double>(areas);
  if (areas != 2) state.SkipWithError("wrong number of areas");
}
BENCHMARK(BM_AreasFromOneLongLine)
    ->Arg(8000)
    ->Arg(16000)
    ->Arg(32000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
}  // namespace sulka
