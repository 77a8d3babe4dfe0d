// A block of 100,000 lines of 20 vertices each with an attribute row per
// line: writing it (block files and attribute table) and reading it back
// into a line layer with one attribute asked of every line. MB/s counts the
// bytes of the block's files, features/s the lines.
//
// The same lines are also written as a CSV with WKT geometry into the
// benchmark folder, from which bench/run-block-bench.sh makes a shapefile
// for the comparison with ogrinfo.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include <fmt/format.h>

#include "core/registration.h"
#include "exchange/block/blockelements.h"
#include "exchange/block/blockreader.h"
#include "exchange/block/blockwriter.h"
#include "tables/dbase/dbffile.h"
#include "exchange/registration.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "geometry/registration.h"
#include "platform/ui.h"
#include "support/platform/headlessservices.h"

namespace sulka {
namespace {

constexpr int kLines = 100'000;
constexpr int kVertices = 20;

std::string BenchFolder() {
  const char* env = std::getenv("SULKA_BENCH_DIR");
  return env ? env : "/tmp/sulka-block-bench";
}

// Line k: a zigzag of 20 vertices in S-JTSK magnitudes (model values).
void Vertices(int k, std::vector<std::pair<double, double>>& out) {
  out.clear();
  const double x0 = -740000 + (k % 400) * 25.0, y0 = -1060000 + (k / 400) * 25.0;
  for (int i = 0; i < kVertices; ++i) out.emplace_back(x0 + i * 1.2, y0 + ((i % 2) ? 3.5 : 0.0) + std::sin(k + i));
}

struct Lines {
  std::vector<TMavelLineElement*> items;
  Lines() {
    RegisterCoreClasses();
    RegisterGeometryClasses();
    RegisterExchangeClasses();
    std::vector<std::pair<double, double>> v;
    items.reserve(kLines);
    for (int k = 0; k < kLines; ++k) {
      auto* e = new TMavelLineElement();
      auto* g = new TPolyLineElement();
      Vertices(k, v);
      for (auto [x, y] : v) g->AddXY(x, y);
      g->RecalculateBoundsFromCoords();
      g->UpdateLabelPoint();
      e->SetGeometry(g);
      e->Cislo = k + 1;
      e->ID = k + 1;
      e->Druh = 1;
      e->Barva = static_cast<int16_t>(k % 16);
      e->LeftArea = -1;
      e->RightArea = -1;
      items.push_back(e);
    }
  }
  ~Lines() {
    for (TElement* e : items) e->Free();
  }
};

// Made and freed inside each benchmark: a static set would be freed at exit,
// after the world and the core's thread-local state are gone, and freeing an
// element then writes into released memory.

uint64_t FolderBytes(const std::string& dir) {
  uint64_t n = 0;
  for (auto& e : std::filesystem::directory_iterator(dir))
    if (e.is_regular_file() && e.path().extension() != ".IND") n += e.file_size();
  return n;
}

void WriteBlock(const Lines& lines, const std::string& dir) {
  BlockWriter w(dir, true);
  for (TMavelLineElement* e : lines.items) w.WriteLine(e);
  w.Commit();
  DbfTable t;
  t.SetFields({{"CISLO", 'N', 6, 0}, {"NAZEV", 'C', 20, 0}, {"DELKA", 'N', 10, 2}});
  for (TMavelLineElement* e : lines.items) {
    const int rec = t.AppendRecord();
    t.SetText(rec, 0, std::to_string(e->Cislo));
    t.SetText(rec, 1, fmt::format("linie {}", e->Cislo));
    t.SetText(rec, 2, fmt::format("{:.2f}", e->GetDelka()));
  }
  t.Save(dir + "/L0001.DBF");
}

void WriteCsv(const Lines& lines, const std::string& path) {
  std::ofstream out(path);
  out << "WKT,CISLO,NAZEV,DELKA\n";
  std::vector<std::pair<double, double>> v;
  for (TMavelLineElement* e : lines.items) {
    Vertices(e->Cislo - 1, v);
    out << "\"LINESTRING (";
    for (size_t i = 0; i < v.size(); ++i) out << (i ? "," : "") << fmt::format("{} {}", v[i].first, v[i].second);
    out << fmt::format(")\",{},linie {},{:.2f}\n", e->Cislo, e->Cislo, e->GetDelka());
  }
}

void BM_BlockWrite(benchmark::State& state) {
  ScopedHeadlessServices services;
  const std::string dir = BenchFolder() + "/LINIE.BLK";
  std::filesystem::create_directories(dir);
  Lines lines;
  for (auto _ : state) WriteBlock(lines, dir);
  WriteCsv(lines, BenchFolder() + "/linie.csv");
  const auto bytes = FolderBytes(dir);
  state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
  state.SetItemsProcessed(int64_t{kLines} * state.iterations());
  state.counters["features/s"] = benchmark::Counter(double(kLines) * state.iterations(), benchmark::Counter::kIsRate);
  state.counters["block_bytes"] = double(bytes);
}
BENCHMARK(BM_BlockWrite)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->UseRealTime();

void BM_BlockRead(benchmark::State& state) {
  ScopedHeadlessServices services;
  RegisterCoreClasses();
  RegisterGeometryClasses();
  RegisterExchangeClasses();
  const std::string dir = BenchFolder() + "/LINIE.BLK";
  if (!std::filesystem::exists(dir + "/TN.LIN")) {
    std::filesystem::create_directories(dir);
    WriteBlock(Lines(), dir);
  }
  int64_t named = 0;
  for (auto _ : state) {
    auto* reader = new TMaveLBlokReader();
    reader->SetBlockName(dir);
    TPolyLineCollection* layer = reader->ReadLines();
    for (TElement* e : layer->Children()) named += e->GetPropertyText("NAZEV").empty() ? 0 : 1;
    layer->Free();
    reader->Free();
  }
  if (named != int64_t{kLines} * state.iterations()) state.SkipWithError("attributes missing");
  const auto bytes = FolderBytes(dir);
  state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
  state.SetItemsProcessed(int64_t{kLines} * state.iterations());
  state.counters["features/s"] = benchmark::Counter(double(kLines) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BlockRead)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->UseRealTime();

}  // namespace
}  // namespace sulka
