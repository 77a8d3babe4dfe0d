// The coordinate monitor converts S-JTSK to WGS84 on every mouse move: one
// inverse conversion (a search over 88 forward conversions) per call.

#include <benchmark/benchmark.h>

#include "geometry/geodesy.h"

namespace sulka {
namespace {

void BM_SJTSKToWGS84(benchmark::State& state) {
  // A walk across the country so that no two calls see the same target.
  TJTSKPoint grid{740000, 1040000};
  double lat = 0;
  double lon = 0;
  for (auto _ : state) {
    grid.Y += 13.7;
    grid.X += 7.3;
    benchmark::DoNotOptimize(SJTSKToWGS84(grid, lat, lon));
    benchmark::DoNotOptimize(lat);
    benchmark::DoNotOptimize(lon);
  }
}
BENCHMARK(BM_SJTSKToWGS84)->Unit(benchmark::kMicrosecond);

void BM_WGS84ToSJTSK(benchmark::State& state) {
  double lat = 49.5;
  TJTSKPoint grid;
  for (auto _ : state) {
    lat += 1e-7;
    benchmark::DoNotOptimize(WGS84ToSJTSK(grid, lat, 15.3));
    benchmark::DoNotOptimize(grid);
  }
}
BENCHMARK(BM_WGS84ToSJTSK)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace sulka
