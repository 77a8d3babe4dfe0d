// A layer of 100,000 polygons of 12 vertices (one in ten with a hole) and
// two attributes each: written as a shapefile (.shp, .shx, .dbf) and read
// back into an area layer with one attribute asked of every feature. MB/s
// counts the bytes of the three files, features/s the polygons.
//
// bench/run-shape-bench.sh times ogr2ogr copying the same shapefile (a read
// and a write) and prints the ratios.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/elements/valueelements.h"
#include "core/registration.h"
#include "exchange/block/blockelements.h"
#include "exchange/registration.h"
#include "exchange/shape/shapefile.h"
#include "exchange/shape/shapewriter.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "geometry/registration.h"
#include "platform/ui.h"
#include "support/platform/headlessservices.h"

namespace sulka {
namespace {

constexpr int kPolygons = 100'000;
constexpr int kVertices = 12;

std::string ShapeBenchFolder() {
  const char* env = std::getenv("SULKA_BENCH_DIR");
  return std::string(env ? env : "/tmp/sulka-shape-bench");
}

TAreaElement* Polygon(double cx, double cy, double r, int k) {
  auto* a = new TAreaElement();
  for (int i = 0; i < kVertices; ++i) {
    const double t = -2 * M_PI * i / kVertices;
    const double rr = r * (0.8 + 0.2 * std::sin(k + 3 * i));
    a->AddXY(cx + rr * std::cos(t), cy + rr * std::sin(t));
  }
  a->RecalculateBoundsFromCoords();
  return a;
}

struct Polygons {
  TGeometryElementCollection* layer = nullptr;
  Polygons() {
    RegisterCoreClasses();
    RegisterGeometryClasses();
    RegisterExchangeClasses();
    layer = new TAreaCollection();
    for (int k = 0; k < kPolygons; ++k) {
      const double cx = -740000 + (k % 400) * 25.0, cy = -1060000 + (k / 400) * 25.0;
      TAreaElement* a = Polygon(cx, cy, 10, k);
      if (k % 10 == 0) a->AddHole(Polygon(cx, cy, 3, k + 1));
      auto* f = new TMavelAreaElement();
      f->Cislo = k + 1;
      f->Druh = int16_t(k % 7);
      f->SetGeometry(a);
      layer->SetNextElement(f);
    }
  }
  ~Polygons() { layer->Free(); }
};

// Made and freed inside one benchmark: freeing elements from a static
// destructor at exit would run after the core's thread-local state is gone.

uint64_t ShapeBytes(const std::string& base) {
  uint64_t n = 0;
  for (const char* ext : {".shp", ".shx", ".dbf"}) n += std::filesystem::file_size(base + ext);
  return n;
}

void WriteShape(const Polygons& polygons, const std::string& base) {
  auto* w = new TExportSHPFile();
  w->SetLayer(polygons.layer);
  w->FileName = base + ".shp";
  w->ExportDBF = true;
  w->SetNextFieldDef("CISLO,N,8,0");
  w->SetNextFieldDef("DRUH,N,4,0");
  w->GetTransferModel()->AddValue("Cislo", "CISLO");
  w->GetTransferModel()->AddValue("Druh", "DRUH");
  w->DoIt();
  w->Free();
}

void BM_ShapeWrite(benchmark::State& state) {
  ScopedHeadlessServices services;
  std::filesystem::create_directories(ShapeBenchFolder());
  const std::string base = ShapeBenchFolder() + "/plochy";
  Polygons polygons;
  for (auto _ : state) WriteShape(polygons, base);
  const auto bytes = ShapeBytes(base);
  state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
  state.SetItemsProcessed(int64_t{kPolygons} * state.iterations());
  state.counters["features/s"] = benchmark::Counter(double(kPolygons) * state.iterations(), benchmark::Counter::kIsRate);
  state.counters["shape_bytes"] = double(bytes);
}
BENCHMARK(BM_ShapeWrite)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->UseRealTime();

void BM_ShapeRead(benchmark::State& state) {
  ScopedHeadlessServices services;
  RegisterCoreClasses();
  RegisterGeometryClasses();
  RegisterExchangeClasses();
  const std::string base = ShapeBenchFolder() + "/plochy";
  if (!std::filesystem::exists(base + ".shp")) {
    std::filesystem::create_directories(ShapeBenchFolder());
    WriteShape(Polygons(), base);
  }
  int64_t numbered = 0;
  for (auto _ : state) {
    auto* reader = new TShapeFileImport();
    reader->SetFileName(base + ".shp");
    TAreaCollection* layer = reader->ReadAreas();
    for (TElement* e : layer->Children()) numbered += e->GetPropertyText("CISLO").empty() ? 0 : 1;
    layer->Free();
    reader->Free();
  }
  if (numbered != int64_t{kPolygons} * state.iterations()) state.SkipWithError("attributes missing");
  const auto bytes = ShapeBytes(base);
  state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
  state.SetItemsProcessed(int64_t{kPolygons} * state.iterations());
  state.counters["features/s"] = benchmark::Counter(double(kPolygons) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ShapeRead)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->UseRealTime();

}  // namespace
}  // namespace sulka
