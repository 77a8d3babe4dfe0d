// Object-file figures: writing and reading a file of one million value
// elements in a container tree four levels deep (10 x 10 x 10 x 10
// containers of 100 values each: integers, floats, ASCII and Czech texts).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "core/files/objectfile.h"
#include "core/files/objectloader.h"
#include "core/registration.h"
#include "core/elements/valueelements.h"
#include "platform/ui.h"
#include "support/platform/headlessservices.h"

namespace sulka {
namespace {

// Recurses down to depth 0, where the values are made. The serial is passed by reference, so it
// runs on through the whole tree: its remainder by 4 picks the kind, which gives each lowest
// container 25 values of each kind.
void Fill(TOwnerEntity* parent, int depth, int& serial) {
  if (depth == 0) {
    for (int i = 0; i < 100; ++i, ++serial) {
      switch (serial % 4) {
        case 0: {
          auto* e = new TIntegerElement();
          e->SetAsInteger(serial);
          parent->SetNextElement(e);
          break;
        }
        case 1: {
          auto* e = new TFloatElement();
          // Serials here are 4k + 1, so the value ends in .25 (serial 5 gives 1.25), a fraction a
          // double holds exactly.
          e->SetAsFloat(serial * 0.25);
          parent->SetNextElement(e);
          break;
        }
        case 2: {
          auto* e = new TStringElement();
          e->SetAsString("porost " + std::to_string(serial));
          parent->SetNextElement(e);
          break;
        }
        default: {
          auto* e = new TStringElement();
          e->SetName("dřevina");
          e->SetAsString("smrk ztepilý " + std::to_string(serial));
          parent->SetNextElement(e);
          break;
        }
      }
    }
    return;
  }
  for (int i = 0; i < 10; ++i) {
    auto* c = new TOwnerEntity();
    // Unique among siblings only: the top level runs from "skupina 4.0" to "skupina 4.9", and the
    // lower names recur in every branch.
    c->SetName("skupina " + std::to_string(depth) + "." + std::to_string(i));
    parent->SetNextElement(c);
    Fill(c, depth - 1, serial);
  }
}

TOwnerEntity* BuildMillion() {
  auto* root = new TOwnerEntity();
  root->SetName("model");
  int serial = 0;
  Fill(root, 4, serial);
  return root;
}

// The process id keeps benchmark processes running at once apart; within one process both
// benchmarks use the same path, so each removes the file when done.
std::string BenchFile() {
  return (std::filesystem::temp_directory_path() / ("sulka-bench-" + std::to_string(::getpid()) + ".fnr")).string();
}

// The root stays with the caller, who saves it again in the next iteration and frees it at the
// end.
void SaveTree(TElement* root, const std::string& file) {
  auto* save = new TSave();
  save->FileName = file;
  save->SetInput(root);
  save->DoIt();
  save->Free();
}

void BM_WriteMillionElements(benchmark::State& state) {
  RegisterCoreClasses();
  ScopedHeadlessServices services;
  TOwnerEntity* root = BuildMillion();
  const std::string file = BenchFile();
  for (auto _ : state) SaveTree(root, file);
  // Every iteration writes the same path, so the size of the last file times the iterations gives
  // the bytes processed.
  const auto bytes = static_cast<int64_t>(std::filesystem::file_size(file));
  state.SetBytesProcessed(state.iterations() * bytes);
  state.counters["file_MB"] = static_cast<double>(bytes) / 1e6;
  std::filesystem::remove(file);
  root->Free();
}
BENCHMARK(BM_WriteMillionElements)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_ReadMillionElements(benchmark::State& state) {
  RegisterCoreClasses();
  ScopedHeadlessServices services;
  const std::string file = BenchFile();
  {
    // The source tree is freed before the timed loop, so it does not sit in memory beside the
    // loaded one.
    TOwnerEntity* root = BuildMillion();
    SaveTree(root, file);
    root->Free();
  }
  const auto bytes = static_cast<int64_t>(std::filesystem::file_size(file));
  for (auto _ : state) {
    auto* load = new TLoad();
    load->FileName = file;
    load->DoIt();
    // The output is fetched while the loader exists and outlives it; the caller frees it, outside
    // the measured time.
    TElement* out = load->GetOutput();
    load->Free();
    state.PauseTiming();
    out->Free();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * bytes);
  state.counters["file_MB"] = static_cast<double>(bytes) / 1e6;
  std::filesystem::remove(file);
}
BENCHMARK(BM_ReadMillionElements)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
}  // namespace sulka
