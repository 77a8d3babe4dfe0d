// The upgrade of a Kev 98 unit of 50 compartments with 60,000 species rows
// from the oldest layout, generated from the schema: every record table of
// the data folder gets its new layout. Each iteration upgrades a fresh copy
// of the old source (the copying is not timed).

#include <benchmark/benchmark.h>

#include <filesystem>

#include "forestdata/inventory/kev98/upgrade.h"
#include "support/forestinventory/kevunit.h"
#include "support/platform/headlessservices.h"

namespace {

namespace fs = std::filesystem;
using namespace sulka;

const KevSourceFolders& OldSource() {
  static const KevSourceFolders* source = [] {
    auto* s = new KevSourceFolders();
    KevUnitShape shape = LargeKevUnitShape();
    shape.Layout = KevLayoutKind::Oldest;
    WriteKevUnit(s->Data(), s->Phs(), shape);
    return s;
  }();
  return *source;
}

void BM_KevUpgradeFromOldestLayout(benchmark::State& state) {
  ScopedHeadlessServices services;
  const KevSourceFolders& old = OldSource();
  for (auto _ : state) {
    state.PauseTiming();
    KevSourceFolders work;
    fs::copy(old.Data(), work.Data(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    fs::copy(old.Phs(), work.Phs(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    state.ResumeTiming();
    UpgradeKevPhsFolder(work.Phs());
    const KevUpgradeResult r = UpgradeKevDataFolder(work.Data());
    benchmark::DoNotOptimize(r.Rewritten.size());
    state.PauseTiming();
    if (r.Rewritten.size() < 8) state.SkipWithError("the old source was not upgraded");
    state.ResumeTiming();
  }
}
BENCHMARK(BM_KevUpgradeFromOldestLayout)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same source once more: nothing to do, only the layouts are read.
void BM_KevUpgradeOfAnUpToDateSource(benchmark::State& state) {
  ScopedHeadlessServices services;
  static KevSourceFolders current;
  static const bool written = [] {
    WriteKevUnit(current.Data(), current.Phs(), LargeKevUnitShape());
    return true;
  }();
  benchmark::DoNotOptimize(written);
  for (auto _ : state) {
    UpgradeKevPhsFolder(current.Phs());
    const KevUpgradeResult r = UpgradeKevDataFolder(current.Data());
    benchmark::DoNotOptimize(r.Rewritten.size());
  }
}
BENCHMARK(BM_KevUpgradeOfAnUpToDateSource)->Unit(benchmark::kMillisecond);

}  // namespace
