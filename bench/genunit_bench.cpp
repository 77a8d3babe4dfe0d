// Making the generated forest unit (bench/support/genunit.h) and freeing it:
// the fixed cost the block export benchmarks carry before their timing.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/registration.h"
#include "exchange/block/blockelements.h"
#include "exchange/registration.h"
#include "geometry/features.h"
#include "geometry/registration.h"
#include "support/genunit.h"
#include "support/platform/headlessservices.h"

namespace sulka {
namespace {

void BM_GenerateForestUnit(benchmark::State& state) {
  ScopedHeadlessServices services;
  RegisterCoreClasses();
  RegisterGeometryClasses();
  RegisterExchangeClasses();
  bench::ForestUnit unit;
  for (auto _ : state) {
    auto* holder = new TRectEntity();
    unit = bench::GenerateForestUnit(holder);
    state.PauseTiming();
    // A cell is a hectare give or take the waves; a father loses its island.
    const double cell = std::abs(unit.cells.front()->GetHektars());
    const double father = unit.islands.empty() ? 0.9375 : std::abs(unit.cells[49]->GetHektars());
    if (std::abs(cell - 1) > 0.01 || std::abs(father - 0.9375) > 0.01) {
      state.SkipWithError(("unit malformed: " + std::to_string(cell) + " " + std::to_string(father)).c_str());
      holder->Free();
      break;
    }
    holder->Free();
    state.ResumeTiming();
  }
  state.counters["areas"] = unit.areaCount;
  state.counters["lines"] = unit.lineCount;
  state.counters["vertices"] = double(unit.vertexCount);
}
BENCHMARK(BM_GenerateForestUnit)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseRealTime();

// Not a measurement: writes the unit once for the peer tools of
// bench/run-blockexport-bench.sh into SULKA_BENCH_DIR
// (/tmp/sulka-blockexport-bench without it).
void BM_ForestUnitPeerFiles(benchmark::State& state) {
  ScopedHeadlessServices services;
  RegisterCoreClasses();
  RegisterGeometryClasses();
  RegisterExchangeClasses();
  const char* env = std::getenv("SULKA_BENCH_DIR");
  const std::string dir = env ? env : "/tmp/sulka-blockexport-bench";
  std::filesystem::create_directories(dir);
  auto* holder = new TRectEntity();
  const bench::ForestUnit unit = bench::GenerateForestUnit(holder);
  for (auto _ : state)
    if (!bench::WriteForestUnitPeerFiles(unit, dir)) state.SkipWithError("the peer files cannot be written");
  holder->Free();
}
BENCHMARK(BM_ForestUnitPeerFiles)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace sulka
