// The cadastral drawing of dgn_drawing.h as a DGN design file.
//   BM_DgnRead: the file read into block features (lines and texts by level).
//   BM_DgnReadTmpText: the same with the texts as temporary texts.
//   BM_DgnParcelModel: the whole parcel model from the file (read, lines
//     collected, areas built, texts matched); counters: the areas-from-lines
//     share of the time and the peak resident memory.
// bench/run-dgn-compare.sh sets the same file beside GDAL's DGN driver in
// one process (bench/compare/dgn_compare.cpp).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <fmt/format.h>

#include "core/elements/owned.h"
#include "dgn_drawing.h"
#include "core/registration.h"
#include "exchange/block/blockelements.h"
#include "exchange/dgn/dgnimport.h"
#include "exchange/registration.h"
#include "geometry/geometryclasses.h"
#include "forestmodel/cadastre/dgnparcels.h"
#include "forestmodel/parcels.h"
#include "forestmodel/registration.h"
#include "geometry/registration.h"
#include "geometry/spatial/registration.h"
#include "peakmemory.h"
#include "support/platform/headlessservices.h"

namespace sulka {
namespace {

using dgndrawing::kColumns;
using dgndrawing::kRows;

std::string DgnBenchFile() {
  const char* env = std::getenv("SULKA_BENCH_DIR");
  const std::string dir = env ? env : "/tmp/sulka-dgn-bench";
  std::filesystem::create_directories(dir);
  return dir + "/katastr.dgn";
}

void Register() {
  RegisterCoreClasses();
  RegisterGeometryClasses();
  RegisterSpatialClasses();
  RegisterExchangeClasses();
  RegisterForestModelClasses();
  RegisterDgnModule();
  RegisterCadastreDgnModule();
}

// Written once a process (or taken from SULKA_BENCH_DIR when there).
const std::string& Drawing() {
  static const std::string path = [] {
    const std::string p = DgnBenchFile();
    if (std::filesystem::exists(p)) return p;
    return dgndrawing::Write(p);
  }();
  return path;
}

void ReadBench(benchmark::State& state, bool tmp) {
  ScopedHeadlessServices services;
  Register();
  const std::string& file = Drawing();
  int64_t elements = 0;
  for (auto _ : state) {
    Owned<TDGNImport> reader(new TDGNImport());
    reader->FileName = file;
    reader->AsTMPText = tmp;
    reader->DoIt();
    elements = reader->ElementsRead();
    if (reader->ElementsFailed() > 0) state.SkipWithError("elements failed");
    state.PauseTiming();
    if (TElement* out = reader->GetOutput()) out->Free();
    state.ResumeTiming();
  }
  const auto bytes = std::filesystem::file_size(file);
  state.SetBytesProcessed(int64_t(bytes) * state.iterations());
  state.counters["elements"] = double(elements);
  state.counters["file_MB"] = double(bytes) / 1e6;
}

void BM_DgnRead(benchmark::State& state) { ReadBench(state, false); }
BENCHMARK(BM_DgnRead)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->UseRealTime();

void BM_DgnReadTmpText(benchmark::State& state) { ReadBench(state, true); }
BENCHMARK(BM_DgnReadTmpText)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseRealTime();

// Times the area building apart.
class TTimedParcelModelFromDGN : public TCreateParcelModelFromDGN {
 public:
  double areaSeconds = 0;
  void CreateAreas() override {
    const auto t0 = std::chrono::steady_clock::now();
    TCreateParcelModelFromDGN::CreateAreas();
    areaSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
};

void BM_DgnParcelModel(benchmark::State& state) {
  ScopedHeadlessServices services;
  Register();
  const std::string& file = Drawing();
  double areaSeconds = 0, total = 0;
  int64_t parts = 0, txErr = 0;
  { std::ofstream("/proc/self/clear_refs") << "5"; }
  for (auto _ : state) {
    Owned<Tgis_ParcelModel> model(new Tgis_ParcelModel());
    Owned<TRectEntity> lin(new TRectEntity()), are(new TRectEntity());
    const auto t0 = std::chrono::steady_clock::now();
    {
      Owned<TTimedParcelModelFromDGN> tool(new TTimedParcelModelFromDGN());
      tool->SetParcelModel(model.get());
      tool->SetLIN_PAR(lin.get());
      tool->SetARE_PAR(are.get());
      tool->FileName = file;
      tool->ParcelyLevels = "10";
      tool->TextParcelyLevel = "20";
      tool->DoIt();
      areaSeconds = tool->areaSeconds;
      txErr = tool->TXErr;
    }
    total = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    parts = are->GetCount();
    state.PauseTiming();
    are.reset();
    lin.reset();
    model.reset();
    state.ResumeTiming();
  }
  if (parts != int64_t{kColumns} * kRows) state.SkipWithError("parts missing");
  state.counters["parts"] = double(parts);
  state.counters["TXErr"] = double(txErr);
  state.counters["areas_share"] = total > 0 ? areaSeconds / total : 0;
  state.counters["peak_MB"] = double(PeakRssKb()) / 1024;
}
BENCHMARK(BM_DgnParcelModel)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(1)->UseRealTime();

}  // namespace
}  // namespace sulka

namespace sulka {
namespace {

// Not a timing: with SULKA_DGN_DUMP_IN and SULKA_DGN_DUMP_OUT set, writes
// every line and text the reader makes of the file, one a line, for
// bench/run-dgn-compare.sh to set beside ogrinfo's reading:
//   L <level> <colour code> x y x y ...   /   T <level> <colour code> x y text
void BM_DgnDump(benchmark::State& state) {
  const char* in = std::getenv("SULKA_DGN_DUMP_IN");
  const char* outName = std::getenv("SULKA_DGN_DUMP_OUT");
  if (!in || !outName) {
    for (auto _ : state) {
    }
    state.SkipWithError("SULKA_DGN_DUMP_IN and SULKA_DGN_DUMP_OUT not set");
    return;
  }
  ScopedHeadlessServices services;
  Register();
  for (auto _ : state) {
    Owned<TDGNImport> reader(new TDGNImport());
    reader->FileName = in;
    reader->DoIt();
    Owned<TElement> levels(reader->GetOutput());
    std::ofstream out(outName);
    if (!levels || !levels->AsEntity()) continue;
    for (TElement* level : levels->AsEntity()->Children()) {
      const std::string n = level->GetName().substr(6);
      for (TElement* e : level->AsEntity()->Children()) {
        if (auto* l = e->As<TMavelLineElement>()) {
          auto* g = l->GetGeometry() ? l->GetGeometry()->As<TPolyLineElement>() : nullptr;
          if (!g) continue;
          out << "L " << n << " " << l->Barva;
          for (int i = 0; i < g->GetCoordsCount(); ++i) out << fmt::format(" {:.6f} {:.6f}", g->GetCoordX(i), g->GetCoordY(i));
          out << "\n";
        } else if (auto* t = e->As<TMavelTextElement>()) {
          out << "T " << n << " " << t->Barva
              << fmt::format(" {:.6f} {:.6f} ", t->GetStartPoint()->GetX(), t->GetStartPoint()->GetY()) << t->GetText()
              << "\n";
        }
      }
    }
  }
}
BENCHMARK(BM_DgnDump)->Iterations(1);

}  // namespace
}  // namespace sulka
