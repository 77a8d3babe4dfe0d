// The built-in forestry knowledge as the species rows call it while a unit
// is recomputed: the yield-table volumes, the absolute and relative site
// classes and the bark conversion over 1,000,000 species rows of mixed
// species, ages, heights and diameters (codes as stored, a few unknown).

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "forestdata/codelists/tables/skupinydrevin.h"
#include "forestdata/codelists/tables/yieldtables.h"

namespace {

using namespace sulka;

constexpr int kRows = 1000000;

struct SpeciesRow {
  std::string Code;
  int32_t Age = 0;
  int32_t Height = 0;
  double Diameter = 0;
  int32_t BonA = 0;
  int32_t Volume = 0;
};

// The rows are made on the first call and shared by all the benchmarks here. Each binds them
// before its loop, so making them stays out of the timings.
const std::vector<SpeciesRow>& Rows() {
  static const std::vector<SpeciesRow> rows = [] {
    // SM stands three times among the 21 entries, so about one row in seven gets it. The shorter
    // codes carry a trailing blank to fill three characters, like "KOS".
    const char* codes[] = {"SM ", "SM ", "SM ", "BO ", "BO ", "BK ", "BK ", "DB ", "MD ", "JD ", "JS ",
                           "BR ", "OL ", "OS ", "HB ", "AK ", "DG ", "KL ", "LP ", "KOS", "XX "};
    // The fixed seed repeats the same rows in every run. A row takes six draws in the order below,
    // so one more draw would shift all the later rows.
    std::mt19937 random(44);
    std::vector<SpeciesRow> out(kRows);
    for (SpeciesRow& r : out) {
      r.Code = codes[random() % std::size(codes)];
      r.Age = 5 + int32_t(random() % 160);
      r.Height = 2 + int32_t(random() % 38);
      // Tenths from 4.0 to 63.9: a remainder of 123 gives 4 + 12.3 = 16.3. Dividing by 10.0, not
      // 10, keeps the fraction.
      r.Diameter = 4 + (random() % 600) / 10.0;
      // Even values from 10 to 40, drawn independently of the row's age and height.
      r.BonA = 10 + 2 * int32_t(random() % 16);
      r.Volume = int32_t(random() % 900);
    }
    return out;
  }();
  return rows;
}

void Done(benchmark::State& state) { state.SetItemsProcessed(state.iterations() * kRows); }

void BM_TabulkovaZasoba(benchmark::State& state) {
  const auto& rows = Rows();
  for (auto _ : state) {
    double sum = 0;
    for (const SpeciesRow& r : rows) sum += ComputeTabulkovaZasoba(r.Code, r.Height, r.Diameter).V4;
    // The sum is handed over so that the compiler cannot drop the loop as unused work.
    benchmark::DoNotOptimize(sum);
  }
  Done(state);
}
BENCHMARK(BM_TabulkovaZasoba)->Unit(benchmark::kMillisecond);

void BM_TabulkovaZakladna(benchmark::State& state) {
  const auto& rows = Rows();
  for (auto _ : state) {
    double sum = 0;
    for (const SpeciesRow& r : rows) sum += ComputeTabulkovaZakladna(r.Code, r.Height, r.Diameter);
    benchmark::DoNotOptimize(sum);
  }
  Done(state);
}
BENCHMARK(BM_TabulkovaZakladna)->Unit(benchmark::kMillisecond);

void BM_ComputeBonitaA(benchmark::State& state) {
  const auto& rows = Rows();
  for (auto _ : state) {
    int64_t sum = 0;
    double distance = 0;
    for (const SpeciesRow& r : rows) sum += ComputeBonitaA(r.Code, r.Age, r.Height, distance);
    benchmark::DoNotOptimize(sum);
  }
  Done(state);
}
BENCHMARK(BM_ComputeBonitaA)->Unit(benchmark::kMillisecond);

void BM_RelativeSiteClass(benchmark::State& state) {
  const auto& rows = Rows();
  for (auto _ : state) {
    int64_t sum = 0;
    for (const SpeciesRow& r : rows) sum += LookupBonitaR2(r.Code, r.Age, r.BonA);
    benchmark::DoNotOptimize(sum);
  }
  Done(state);
}
BENCHMARK(BM_RelativeSiteClass)->Unit(benchmark::kMillisecond);

void BM_BonitaAToR(benchmark::State& state) {
  const auto& rows = Rows();
  for (auto _ : state) {
    double sum = 0;
    // The group is looked up from the code for each row inside the timing, so the figure covers
    // both calls.
    for (const SpeciesRow& r : rows) sum += BonitaAToR(GetDrevinaSkupina(r.Code), r.BonA);
    benchmark::DoNotOptimize(sum);
  }
  Done(state);
}
BENCHMARK(BM_BonitaAToR)->Unit(benchmark::kMillisecond);

void BM_ZasobaBezKury(benchmark::State& state) {
  const auto& rows = Rows();
  for (auto _ : state) {
    int64_t sum = 0;
    for (const SpeciesRow& r : rows) sum += ZasobaBezKury(r.Volume, r.Code);
    benchmark::DoNotOptimize(sum);
  }
  Done(state);
}
BENCHMARK(BM_ZasobaBezKury)->Unit(benchmark::kMillisecond);

}  // namespace
