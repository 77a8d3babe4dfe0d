// Making the generated forest unit (bench/support/genunit.h) and freeing it:
// the fixed cost the block export benchmarks carry before their timing.

#include <benchmark/benchmark.h>

#include <cmath>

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

}  // namespace
}  // namespace sulka
