// The older plan data read into the forest-plan records through the forest
// unit: a national-standard folder of 200,000 PP.FST rows (50 compartments)
// with 5,000-row BZL.FST and JP.FST (the compartment index alone, then
// every compartment), and LHP 160 records of 200,000 lines in four version
// files with their descriptions (every compartment).

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "core/elements/owned.h"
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

}  // namespace
