// Forest model figures: a model of 50 compartments x 20 sub-compartments x
// 5 stands x 10 stand groups (50,000 stand groups) built by find-or-create
// by path, a million finds of random paths, and the model written to and
// read from an object file (compare with the object-file figures of the
// core, BM_WriteMillionElements and BM_ReadMillionElements).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "support/platform/headlessservices.h"
#include "app/registerall.h"
#include "core/files/objectfile.h"
#include "core/files/objectloader.h"
#include "forestmodel/forestunits.h"
#include "platform/ui.h"

namespace sulka {
namespace {

constexpr int kCompartments = 50, kSubCompartments = 20, kStands = 5, kGroups = 10;

struct Names {
  std::vector<std::string> dilce, porosty, skupiny;
  Names() {
    // Names run from "a" to "t" for 20 sub-compartments; a count above 26 would run past the
    // letter z.
    for (int i = 0; i < kSubCompartments; ++i) dilce.push_back(std::string(1, static_cast<char>('a' + i)));
    for (int i = 1; i <= kStands; ++i) porosty.push_back(std::to_string(i));
    for (int i = 1; i <= kGroups; ++i) skupiny.push_back(std::to_string(i));
  }
};

// The find benchmark keeps pointers into these strings, so they have to stay in place and
// unchanged; a const static gives that.
const Names& TheNames() {
  static const Names n;
  return n;
}

// The caller owns the model and has to free it. No path comes twice, so each call adds a stand
// group: the first makes the whole chain down to group "1", the second finds the same stand and
// adds only "2".
Tgis_ForestModel* Build() {
  const Names& n = TheNames();
  auto* model = new Tgis_ForestModel();
  for (int o = 1; o <= kCompartments; ++o)
    for (const std::string& d : n.dilce)
      for (const std::string& p : n.porosty)
        for (const std::string& s : n.skupiny) model->FindOrCreateSkupinaByPath(412, 1, o, d, p, s);
  return model;
}

// The process id keeps two benches running at once off each other's file. Within one process the
// write and read benchmarks share the name, and each removes the file at its end.
std::string BenchFile() {
  return (std::filesystem::temp_directory_path() / ("sulka-forest-bench-" + std::to_string(::getpid()) + ".fnr"))
      .string();
}

void BM_BuildFiftyThousandStandGroups(benchmark::State& state) {
  RegisterAllClasses();
  ScopedHeadlessServices services;
  for (auto _ : state) {
    Tgis_ForestModel* model = Build();
    // Freeing the model is kept out of the figure, which covers building alone.
    state.PauseTiming();
    model->Free();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kCompartments * kSubCompartments * kStands * kGroups);
}
BENCHMARK(BM_BuildFiftyThousandStandGroups)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_FindMillionRandomPaths(benchmark::State& state) {
  RegisterAllClasses();
  ScopedHeadlessServices services;
  const Names& n = TheNames();
  Tgis_ForestModel* model = Build();
  // Pointers to the shared names spare a million paths their own string copies.
  struct Path {
    int odd;
    const std::string* dilec;
    const std::string* porost;
    const std::string* skupina;
  };
  std::mt19937 random(412);
  std::vector<Path> paths;
  paths.reserve(1000000);
  // Values in braces are evaluated from left to right, so the seed fixes the paths as well as the
  // numbers drawn.
  for (int i = 0; i < 1000000; ++i)
    paths.push_back({1 + static_cast<int>(random() % kCompartments), &n.dilce[random() % kSubCompartments],
                     &n.porosty[random() % kStands], &n.skupiny[random() % kGroups]});
  int64_t missing = 0;
  for (auto _ : state) {
    for (const Path& p : paths) {
      // The calls go down one level at a time, and no result is passed to the next, so only the
      // model itself can carry the position between them. Keep their order.
      model->FindLHC(412);
      model->FindLS(1);
      model->FindOddeleni(p.odd);
      model->FindDilec(*p.dilec);
      model->FindPorost(*p.porost);
      // The paths are drawn from the same names and ranges that Build uses, so the expected count
      // is 0. It adds up over all iterations.
      if (!model->FindSkupina(*p.skupina)) ++missing;
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(paths.size()));
  state.counters["missing"] = static_cast<double>(missing);
  model->Free();
}
BENCHMARK(BM_FindMillionRandomPaths)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_WriteForestModel(benchmark::State& state) {
  RegisterAllClasses();
  ScopedHeadlessServices services;
  Tgis_ForestModel* model = Build();
  const std::string file = BenchFile();
  for (auto _ : state) {
    // Making and freeing the saver is timed too. The model is handed to a new saver in each
    // iteration, so it has to outlive them all.
    auto* save = new TSave();
    save->FileName = file;
    save->SetInput(model);
    save->DoIt();
    save->Free();
  }
  const auto bytes = static_cast<int64_t>(std::filesystem::file_size(file));
  state.SetBytesProcessed(state.iterations() * bytes);
  state.counters["file_MB"] = static_cast<double>(bytes) / 1e6;
  std::filesystem::remove(file);
  model->Free();
}
BENCHMARK(BM_WriteForestModel)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_ReadForestModel(benchmark::State& state) {
  RegisterAllClasses();
  ScopedHeadlessServices services;
  const std::string file = BenchFile();
  {
    Tgis_ForestModel* model = Build();
    auto* save = new TSave();
    save->FileName = file;
    save->SetInput(model);
    save->DoIt();
    save->Free();
    model->Free();
  }
  const auto bytes = static_cast<int64_t>(std::filesystem::file_size(file));
  for (auto _ : state) {
    auto* load = new TLoad();
    load->FileName = file;
    load->DoIt();
    // The output is fetched while the loader still exists, then freed separately and untimed.
    TElement* out = load->GetOutput();
    load->Free();
    state.PauseTiming();
    if (out) out->Free();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * bytes);
  state.counters["file_MB"] = static_cast<double>(bytes) / 1e6;
  std::filesystem::remove(file);
}
BENCHMARK(BM_ReadForestModel)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
}  // namespace sulka
