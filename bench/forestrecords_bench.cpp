// Forest-record collection figures: a collection of 100,000 records sorted
// by a text and by an integer property, and searched by property in the
// sorted order (binary search and the range of an integer value).

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "core/registration.h"
#include "forestdata/codelists/base/lesniprvek.h"
#include "forestdata/codelists/registration.h"
#include "support/platform/headlessservices.h"

namespace sulka {
namespace {

// Designations as the record book holds them, many repeated, some accented.
std::vector<std::string> Designations(int n) {
  static const char* const kLetters[] = {"a", "b", "č", "c", "d", "ř", "r", "s", "š", "ž"};
  // Each call starts from the same seed, so a shorter list equals the beginning of a longer one.
  std::mt19937 rng(42);
  std::vector<std::string> out;
  out.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i)
    out.push_back(std::to_string(rng() % 5000) + kLetters[rng() % 10] + std::to_string(rng() % 9));
  return out;
}

// Registration is repeated on every call, ahead of the first element. Callers free only the
// returned collection, not the records put into it.
TLesniMnozina* BuildCollection(int n) {
  RegisterCoreClasses();
  RegisterForestDataClasses();
  auto* m = new TLesniMnozina();
  m->PredponaName = "R";
  const std::vector<std::string> texts = Designations(n);
  std::mt19937 rng(7);
  for (int i = 0; i < n; ++i) {
    auto* e = new TObecnyLesniPrvek();
    e->SetName("R " + std::to_string(i));
    e->Puvodni_oznaceni = texts[static_cast<size_t>(i)];
    // 100,000 records over 20,000 possible values make about five records to a value, which gives
    // the range search runs to find.
    e->RId = static_cast<int32_t>(rng() % 20000);
    m->SetNextElement(e);
  }
  return m;
}

void BM_SortByTextProperty(benchmark::State& state) {
  ScopedHeadlessServices services;
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    // Every iteration needs a fresh collection, since a second sort of the same one would start
    // from sorted input. Building and freeing stay untimed.
    TLesniMnozina* m = BuildCollection(n);
    state.ResumeTiming();
    m->SortByProperty("Puvodni_oznaceni", true);
    state.PauseTiming();
    m->Free();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_SortByTextProperty)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_SortByIntProperty(benchmark::State& state) {
  ScopedHeadlessServices services;
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    TLesniMnozina* m = BuildCollection(n);
    state.ResumeTiming();
    m->SortByIntProperty("RId", true);
    state.PauseTiming();
    m->Free();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_SortByIntProperty)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_FindSortedText(benchmark::State& state) {
  ScopedHeadlessServices services;
  TLesniMnozina* m = BuildCollection(100000);
  // The search relies on this order, so both calls have to name the same property.
  m->SortByProperty("Puvodni_oznaceni", true);
  // These keys equal the first 1,000 texts in the collection, so each search looks for a text that
  // is present.
  const std::vector<std::string> keys = Designations(1000);
  size_t i = 0;
  // The index wraps round, so iteration 1,001 takes the first key again.
  for (auto _ : state) benchmark::DoNotOptimize(m->FindSortedText("Puvodni_oznaceni", keys[i++ % keys.size()]));
  state.SetItemsProcessed(state.iterations());
  m->Free();
}
BENCHMARK(BM_FindSortedText);

void BM_RangeOfInt(benchmark::State& state) {
  ScopedHeadlessServices services;
  TLesniMnozina* m = BuildCollection(100000);
  m->SortByIntProperty("RId", true);
  std::mt19937 rng(3);
  for (auto _ : state) {
    int32_t first = 0, count = 0;
    // Drawn from the same 0 to 19999 as the stored values, though a few of these may belong to no
    // record. The draw itself is timed.
    m->RangeOfInt("RId", static_cast<int32_t>(rng() % 20000), first, count);
    // Adding the two results keeps both in use.
    benchmark::DoNotOptimize(first + count);
  }
  state.SetItemsProcessed(state.iterations());
  m->Free();
}
BENCHMARK(BM_RangeOfInt);

}  // namespace
}  // namespace sulka
