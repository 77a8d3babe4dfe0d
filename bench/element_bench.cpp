// Element model figures: building, counting and freeing a tree of one
// million elements in containers, and looking classes up by name over
// the whole catalogue.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <random>
#include <string>
#include <vector>

#include "app/registerall.h"
#include "core/elements/catalogue.h"
#include "core/registration.h"
#include "platform/ui.h"
#include "support/platform/headlessservices.h"

namespace sulka {
namespace {

// 1,000 containers of 1,000 named elements each.
TOwnerEntity* BuildTree(int containers, int perContainer) {
  auto* root = new TOwnerEntity();
  for (int c = 0; c < containers; ++c) {
    auto* layer = new TOwnerEntity();
    root->SetNextElement(layer);
    for (int i = 0; i < perContainer; ++i) {
      auto* e = new TOwnerElement();
      layer->SetNextElement(e);
    }
  }
  return root;
}

void BM_BuildAndFreeMillion(benchmark::State& state) {
  ScopedHeadlessServices services;
  for (auto _ : state) {
    TOwnerEntity* root = BuildTree(1000, 1000);
    root->Free();
  }
  state.SetItemsProcessed(state.iterations() * 1'001'001);
}
BENCHMARK(BM_BuildAndFreeMillion)->Unit(benchmark::kMillisecond);

void BM_WholeCountMillion(benchmark::State& state) {
  ScopedHeadlessServices services;
  TOwnerEntity* root = BuildTree(1000, 1000);
  for (auto _ : state) benchmark::DoNotOptimize(root->GetWholeCount());
  state.SetItemsProcessed(state.iterations() * 1'001'001);
  root->Free();
}
BENCHMARK(BM_WholeCountMillion)->Unit(benchmark::kMillisecond);

// Every class of the program's catalogue looked up by name, as written
// and in lower case, and a name that is none, in a fixed shuffled order:
// a script asks for many classes, not the same few.
void BM_FindClassByName(benchmark::State& state) {
  RegisterAllClasses();
  std::vector<std::string> names;
  for (TElement* e : ElementClasses()->Children()) {
    const std::string name = e->GetName();
    names.push_back(name);
    std::string lower = name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    names.push_back(lower);
  }
  names.push_back("TNeni");
  std::shuffle(names.begin(), names.end(), std::mt19937(7));
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(FindElementClass(names[i]));
    if (++i == names.size()) i = 0;
  }
  state.counters["names"] = static_cast<double>(names.size());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FindClassByName);

void BM_CreateElementByName(benchmark::State& state) {
  RegisterCoreClasses();
  for (auto _ : state) {
    Owned<TElement> e = CreateElementByName("OwnerEntity");
    benchmark::DoNotOptimize(e.get());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CreateElementByName);

}  // namespace
}  // namespace sulka
