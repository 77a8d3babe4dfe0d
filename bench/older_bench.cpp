// The older plan data read into the forest-plan records through the forest
// unit: a national-standard folder of 200,000 PP.FST rows (50 compartments)
// with 5,000-row BZL.FST and JP.FST (the compartment index alone, every
// compartment, and one compartment chosen after the index with the bytes
// that read), LHP 160 records of 200,000 lines in four version files with
// their descriptions (every compartment), and the dBASE form: one pass over
// D1 ... D65 of a 200,000-row table (bench/run-older-compare.sh sets it
// beside ogr2ogr -f CSV on the same file).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/elements/owned.h"
#include "forestdata/inventory/older/lhp160.h"
#include "forestdata/inventory/registration.h"
#include "forestdata/inventory/unit/lesnicelek.h"
#include "forestdata/inventory/unit/programfolder.h"
#include "forestdata/records/model/records.h"
#include "support/forestinventory/lhp160unit.h"
#include "support/forestinventory/standardunit.h"
#include "support/platform/headlessservices.h"

namespace {

using namespace sulka;
namespace fs = std::filesystem;

const std::string& Folder(const char* name) {
  static const std::string root = (fs::temp_directory_path() / "sulka-older-bench").string();
  static std::string made[2];
  std::string& f = made[std::string(name) == "ishul" ? 0 : 1];
  if (f.empty()) {
    f = root + "/" + name;
    fs::remove_all(f);
    if (f.find("ishul") != std::string::npos)
      WriteLargeStandard(f, 200000);
    else
      WriteLargeLhp160(f, 200000);
    SetInventoryProgramFolder(root + "/");
  }
  return f;
}

// Opens the folder and walks every compartment; the seconds of the whole
// walk and, apart, of the list (the compartment index).
void Walk(benchmark::State& state, const char* name) {
  ScopedHeadlessServices services;
  RegisterForestInventoryClasses();
  const std::string& folder = Folder(name);
  int64_t compartments = 0;
  double listSeconds = 0;
  for (auto _ : state) {
    Owned<TLesniCelek> unit = MakeOwned<TLesniCelek>();
    unit->DetectDataKind(false, folder, false);
    const auto start = std::chrono::steady_clock::now();
    unit->RebuildSeznamOddeleni();
    listSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!unit->Reload()) state.SkipWithError("no compartment");
    compartments = 1;
    while (unit->LoadOddeleni(false)) ++compartments;
  }
  state.counters["compartments"] = double(compartments);
  state.counters["list_s"] = listSeconds;
}

void BM_StandardFolderEveryCompartment(benchmark::State& state) { Walk(state, "ishul"); }
void BM_Lhp160EveryCompartment(benchmark::State& state) { Walk(state, "lhp160"); }

BENCHMARK(BM_StandardFolderEveryCompartment)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Lhp160EveryCompartment)->Unit(benchmark::kMillisecond)->Iterations(1);

// The compartment index alone: the three streams read once up to ODD.
void BM_StandardIndex(benchmark::State& state) {
  ScopedHeadlessServices services;
  RegisterForestInventoryClasses();
  const std::string& folder = Folder("ishul");
  size_t compartments = 0;
  for (auto _ : state) {
    Owned<TLesniCelek> unit = MakeOwned<TLesniCelek>();
    unit->DetectDataKind(false, folder, false);
    unit->RebuildSeznamOddeleni();
    compartments = unit->GetSeznamOddeleni()->size();
  }
  state.counters["compartments"] = double(compartments);
}
BENCHMARK(BM_StandardIndex)->Unit(benchmark::kMillisecond)->Iterations(3);

// Bytes this process has read from files so far ("rchar" of /proc/self/io).
double BytesRead() {
  std::ifstream io("/proc/self/io");
  std::string key;
  double value = 0;
  while (io >> key >> value)
    if (key == "rchar:") return value;
  return 0;
}

// One compartment chosen after the index (the loaded unit stands on the
// first): the bytes it reads beside the bytes of its rows in the three
// files (each file holds 50 compartments of equal size).
void BM_StandardOneCompartmentAfterIndex(benchmark::State& state) {
  ScopedHeadlessServices services;
  RegisterForestInventoryClasses();
  const std::string& folder = Folder("ishul");
  double read = 0;
  int32_t loaded = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Owned<TLesniCelek> unit = MakeOwned<TLesniCelek>();
    unit->DetectDataKind(false, folder, false);
    if (!unit->Reload()) state.SkipWithError("no compartment");
    const double before = BytesRead();
    state.ResumeTiming();
    if (!LoadOddeleniByName(*unit, "37")) state.SkipWithError("compartment 37 not loaded");
    state.PauseTiming();
    read = BytesRead() - before;
    loaded = unit->GetLHC()->GetOddeleni()->GetODD();
    unit.reset();
    state.ResumeTiming();
  }
  double own = 0;
  for (const char* f : {"PP.FST", "BZL.FST", "JP.FST"}) own += double(fs::file_size(folder + "/" + f)) / 50.0;
  state.counters["compartment"] = loaded;
  state.counters["read_MB"] = read / 1e6;
  state.counters["own_rows_MB"] = own / 1e6;
  state.counters["read_per_own"] = own > 0 ? read / own : 0;
}
BENCHMARK(BM_StandardOneCompartmentAfterIndex)->Unit(benchmark::kMillisecond)->Iterations(3);

// The dBASE form of LHP 160 records: 200,000 rows with fields D1 ... D65,
// written once into SULKA_BENCH_DIR (or the temporary folder) as
// older/LHP160.DBF, where the comparison script finds it.
const std::string& DbfFile() {
  static const std::string path = [] {
    const char* dir = std::getenv("SULKA_BENCH_DIR");
    const fs::path folder = fs::path(dir && *dir ? dir : fs::temp_directory_path().string()) / "older";
    fs::create_directories(folder);
    const std::string p = (folder / "LHP160.DBF").string();
    if (!fs::exists(p)) {
      std::vector<Lhp160Line> lines;
      lines.reserve(200000);
      for (int i = 0; i < 200000; ++i) {
        Lhp160Species s;
        s.Odd = i / 4000 + 1;
        s.Dil = std::string(1, char('a' + (i / 200) % 10));
        s.Group = std::to_string((i / 4) % 50 + 1) + " ";
        Lhp160Line l = Lhp160SpeciesLine(s);
        l[1] = "Žďár";
        lines.push_back(std::move(l));
      }
      WriteLhp160Dbf(p, lines);
    }
    return p;
  }();
  return path;
}

// The table engine's pass: every row, every one of the 65 columns as text,
// through the reader's table mode.
void BM_Lhp160DbfPass(benchmark::State& state) {
  ScopedHeadlessServices services;
  RegisterForestInventoryClasses();
  const std::string& file = DbfFile();
  int64_t rows = 0;
  size_t bytes = 0;
  for (auto _ : state) {
    Owned<TUnivStareLHP> reader = MakeOwned<TUnivStareLHP>();
    reader->FileName = file;
    reader->Open();
    rows = 0;
    bytes = 0;
    for (; !reader->Eof(); reader->Next()) {
      for (int i = 1; i <= 65; ++i) bytes += reader->D(i).size();
      ++rows;
    }
  }
  state.counters["rows"] = double(rows);
  state.counters["text_MB"] = double(bytes) / 1e6;
  state.counters["file_MB"] = double(fs::file_size(file)) / 1e6;
}
BENCHMARK(BM_Lhp160DbfPass)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
