// The cadastral exchange file (VFK) and the DXF drawing import.
//
// The files are those of cadastre_files.h.
//   BM_VfkRead: the file into the working containers (points, sequences,
//     parcels, title deeds, owners, texts), the boundary lines built and the
//     registry linked: the tool's LoadFile.
//   BM_VfkImport: the whole import, areas from the lines and the texts
//     matched to them; counters: parts with an area, peak memory.
//   BM_DxfImport: the drawing into a line container.
// bench/run-cadastre-compare.sh sets the same files beside GDAL's drivers
// in one process (bench/compare/cadastre_compare.cpp).

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <fmt/format.h>

#include "cadastre_files.h"
#include "core/elements/owned.h"
#include "core/registration.h"
#include "core/tools/world.h"
#include "exchange/block/blockelements.h"
#include "exchange/dxf/dxfimport.h"
#include "exchange/registration.h"
#include "forestmodel/cadastre/isknparcels.h"
#include "forestmodel/owners.h"
#include "forestmodel/parcels.h"
#include "forestmodel/registration.h"
#include "geometry/geometryclasses.h"
#include "geometry/registration.h"
#include "geometry/spatial/registration.h"
#include "peakmemory.h"
#include "support/platform/headlessservices.h"

namespace sulka {
namespace {

std::string BenchFile(const char* name) {
  const char* env = std::getenv("SULKA_BENCH_DIR");
  const std::string dir = env ? env : "/tmp/sulka-cadastre-bench";
  std::filesystem::create_directories(dir);
  return dir + "/" + name;
}


// Written once a process (or taken from SULKA_BENCH_DIR when there).
const std::string& VfkFile() {
  static const std::string path = [] {
    const std::string p = BenchFile("katastr.vfk");
    if (std::filesystem::exists(p)) return p;
    cadastrefiles::WriteVfk(p);
    return p;
  }();
  return path;
}

struct VfkRun {
  VfkRun() {
    world = new TWorld();
    model.reset(new Tgis_ParcelModel());
    lin.reset(new TRectEntity());
    slu.reset(new TRectEntity());
    are.reset(new TRectEntity());
    owners.reset(new Tgis_Majitele());
    tool.reset(new TCreateParcelModelFromISKN());
    tool->SetParcelModel(model.get());
    tool->SetLIN_PAR(lin.get());
    tool->SetLIN_PARSLU(slu.get());
    tool->SetARE_PAR(are.get());
    tool->SetMajitele(owners.get());
    tool->FileName = VfkFile();
  }
  ~VfkRun() {
    tool.reset();
    owners.reset();
    are.reset();
    slu.reset();
    lin.reset();
    model.reset();
    world->Free();
  }
  TWorld* world;
  Owned<Tgis_ParcelModel> model;
  Owned<TRectEntity> lin, slu, are;
  Owned<Tgis_Majitele> owners;
  Owned<TCreateParcelModelFromISKN> tool;
};

void BM_VfkRead(benchmark::State& state) {
  ScopedHeadlessServices services;
  cadastrefiles::Register();
  VfkFile();
  int64_t lines = 0, parcels = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto run = std::make_unique<VfkRun>();
    state.ResumeTiming();
    run->tool->LoadFile();
    state.PauseTiming();
    if (run->tool->Error > 0) state.SkipWithError("read failed");
    lines = run->lin->GetCount();
    parcels = run->tool->Container("PARs") ? run->tool->Container("PARs")->GetCount() : 0;
    run.reset();
    state.ResumeTiming();
  }
  state.counters["file_MB"] = double(std::filesystem::file_size(VfkFile())) / 1e6;
  state.counters["lines"] = double(lines);
  state.counters["parcels"] = double(parcels);
}
BENCHMARK(BM_VfkRead)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseRealTime();

void BM_VfkImport(benchmark::State& state) {
  ScopedHeadlessServices services;
  cadastrefiles::Register();
  VfkFile();
  int64_t parts = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto run = std::make_unique<VfkRun>();
    state.ResumeTiming();
    run->tool->DoIt();
    state.PauseTiming();
    if (run->tool->Error > 0) state.SkipWithError("import failed");
    parts = run->are->GetCount();
    run.reset();
    state.ResumeTiming();
  }
  state.counters["parts"] = double(parts);
  state.counters["peak_MB"] = double(PeakRssKb()) / 1024;
}
BENCHMARK(BM_VfkImport)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(1)->UseRealTime();

const std::string& DxfFile() {
  static const std::string path = [] {
    const std::string p = BenchFile("vykres.dxf");
    if (std::filesystem::exists(p)) return p;
    cadastrefiles::WriteDxf(p);
    return p;
  }();
  return path;
}

void BM_DxfImport(benchmark::State& state) {
  ScopedHeadlessServices services;
  cadastrefiles::Register();
  const std::string& file = DxfFile();
  int64_t features = 0;
  for (auto _ : state) {
    Owned<TRectEntity> lines(new TRectEntity());
    Owned<TDxfImport> reader(new TDxfImport());
    reader->FileName = file;
    reader->SetLines(lines.get());
    reader->DoIt();
    features = lines->GetCount();
    state.PauseTiming();
    reader.reset();
    lines.reset();
    state.ResumeTiming();
  }
  state.counters["file_MB"] = double(std::filesystem::file_size(file)) / 1e6;
  state.counters["features"] = double(features);
}
BENCHMARK(BM_DxfImport)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->UseRealTime();

}  // namespace
}  // namespace sulka

namespace sulka {
namespace {

// Not timings: with SULKA_CADASTRE_DUMP_IN and SULKA_CADASTRE_DUMP_OUT set,
// write what the readers make of a file, one item a line, for
// bench/run-cadastre-compare.sh to set beside ogrinfo's reading.
//   VFK: "SOBR n", "SBP n" (rows with a point), "SEQ n" (sequences),
//   "HP <id> x y x y ..." (the
//   boundary lines by sequence), "PAR <number> <m2>".
//   DXF: "<Druh> x0 y0 x1 y1 cx cy r" for every feature: its ends, and the
//   centre and radius of the circle through its first, middle and last
//   vertex (0 0 0 when they lie on a line).
const char* DumpIn() { return std::getenv("SULKA_CADASTRE_DUMP_IN"); }
const char* DumpOut() { return std::getenv("SULKA_CADASTRE_DUMP_OUT"); }

void BM_VfkDump(benchmark::State& state) {
  for (auto _ : state) {
  }
  if (!DumpIn() || !DumpOut()) return state.SkipWithError("SULKA_CADASTRE_DUMP_IN and _OUT not set");
  ScopedHeadlessServices services;
  cadastrefiles::Register();
  TWorld* world = new TWorld();
  {
    Owned<Tgis_ParcelModel> model(new Tgis_ParcelModel());
    Owned<TRectEntity> lin(new TRectEntity()), are(new TRectEntity());
    Owned<TCreateParcelModelFromISKN> tool(new TCreateParcelModelFromISKN());
    tool->SetParcelModel(model.get());
    tool->SetLIN_PAR(lin.get());
    tool->SetARE_PAR(are.get());
    tool->FileName = DumpIn();
    tool->DoIt();
    std::FILE* out = std::fopen(DumpOut(), "w");
    fmt::print(out, "SOBR {}\n", tool->Container("IDs")->GetCount());
    int rows = 0;
    for (TElement* s : tool->Container("HPs")->Children()) {
      rows += s->AsEntity()->GetCount();
      std::string line = fmt::format("HP {}", s->GetName());
      TEntity* seq = s->AsEntity();
      for (TElement* entry : seq->Children())
        if (auto* p = entry->AsEntity()->GetElement(0)->As<TPointElement>())
          line += fmt::format(" {:.2f} {:.2f}", p->GetX(), p->GetY());
      fmt::print(out, "{}\n", line);
    }
    fmt::print(out, "SBP {}\nSEQ {}\n", rows, tool->Container("HPs")->GetCount());
    for (TElement* k : model->Children())
      if (auto* ku = k->As<Tgis_Katastr>(); ku && ku->GetParcely())
        for (TElement* p : ku->GetParcely()->Children())
          if (auto* parcel = p->As<Tgis_Parcela>())
            fmt::print(out, "PAR {} {:.0f}\n", parcel->GetName(), parcel->GetVymera() * 10000);
    std::fclose(out);
  }
  world->Free();
}
BENCHMARK(BM_VfkDump)->Iterations(1);

void BM_DxfDump(benchmark::State& state) {
  for (auto _ : state) {
  }
  if (!DumpIn() || !DumpOut()) return state.SkipWithError("SULKA_CADASTRE_DUMP_IN and _OUT not set");
  ScopedHeadlessServices services;
  cadastrefiles::Register();
  Owned<TRectEntity> lines(new TRectEntity());
  Owned<TDxfImport> reader(new TDxfImport());
  reader->FileName = DumpIn();
  reader->SetLines(lines.get());
  reader->DoIt();
  std::FILE* out = std::fopen(DumpOut(), "w");
  for (TElement* e : lines->Children()) {
    auto* f = e->As<TMavelLineElement>();
    auto* g = f && f->GetGeometry() ? f->GetGeometry()->As<TPolyElement>() : nullptr;
    if (!g || g->GetCoordsCount() < 2) continue;
    const int n = g->GetCoordsCount();
    const TPointRec a{g->GetCoordX(0), g->GetCoordY(0)}, z{g->GetCoordX(n - 1), g->GetCoordY(n - 1)};
    const TPointRec m{g->GetCoordX(n / 3), g->GetCoordY(n / 3)}, q{g->GetCoordX(2 * n / 3), g->GetCoordY(2 * n / 3)};
    // The circle through three of the vertices.
    double cx = 0, cy = 0, r = 0;
    const double d = 2 * (a.X * (m.Y - q.Y) + m.X * (q.Y - a.Y) + q.X * (a.Y - m.Y));
    if (n > 3 && std::fabs(d) > 1e-9) {
      const double sa = a.X * a.X + a.Y * a.Y, sm = m.X * m.X + m.Y * m.Y, sq = q.X * q.X + q.Y * q.Y;
      cx = (sa * (m.Y - q.Y) + sm * (q.Y - a.Y) + sq * (a.Y - m.Y)) / d;
      cy = (sa * (q.X - m.X) + sm * (a.X - q.X) + sq * (m.X - a.X)) / d;
      r = std::hypot(a.X - cx, a.Y - cy);
    }
    fmt::print(out, "{} {:.6f} {:.6f} {:.6f} {:.6f} {:.6f} {:.6f} {:.6f}\n", f->Druh, a.X, a.Y, z.X, z.Y, cx, cy, r);
  }
  std::fclose(out);
}
BENCHMARK(BM_DxfDump)->Iterations(1);

}  // namespace
}  // namespace sulka
