// The missing-area check over the synthetic stand boundaries of the area
// benchmarks: the faces of 100,800 lines built and each looked up in the
// stand layer, against building the faces from the same lines alone
// (BM_AreasFromLines/224 of areas_bench.cpp). Every hundredth stand has no
// area, so the check records markers as it goes. bench/run-areas-bench.sh
// prints the two side by side with GEOS noding and polygonizing the lines.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "checks/framework/lineareachecks.h"
#include "core/tools/world.h"
#include "exchange/block/blockelements.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "standlines_fixture.h"
#include "support/platform/headlessservices.h"

namespace sulka {
namespace {

using namespace standlines;

// The stands as area features, their rings running along the same wavy
// boundaries; every hundredth stand left out.
TAreaCollection* BuildStands(int n) {
  auto* layer = new TAreaCollection();
  int k = 0;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      if (k++ % 100 == 0) continue;
      std::vector<std::pair<double, double>> ring;
      auto side = [&](int i1, int j1, int i2, int j2, bool forward) {
        std::vector<std::pair<double, double>> v;
        Boundary(i1, j1, i2, j2, [&](double x, double y) { v.emplace_back(x, y); });
        if (!forward) std::reverse(v.begin(), v.end());
        ring.insert(ring.end(), v.begin(), v.end() - 1);
      };
      side(i, j, i + 1, j, true);
      side(i + 1, j, i + 1, j + 1, true);
      side(i, j + 1, i + 1, j + 1, false);
      side(i, j, i, j + 1, false);
      auto* a = new TAreaElement();
      for (auto [x, y] : ring) a->AddXY(x, y);
      a->RecalculateBoundsFromCoords();
      auto* f = new TMavelAreaElement();
      f->SetGeometry(a);
      layer->AddElement(f);
    }
  return layer;
}

void BM_AreaExistsCheck(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  ScopedHeadlessServices services;
  auto* world = new TWorld();
  int64_t markers = 0;
  TAreaCollection* stands = BuildStands(n);
  for (auto _ : state) {
    state.PauseTiming();
    TPolyLineString* lines = BuildLines(n);
    auto* check = new TCHeckAreaExists();
    check->SetName("AreaExists");
    check->CreateErrorElements = true;
    check->SetLines(lines);
    check->SetAreas(stands);
    state.ResumeTiming();
    check->DoIt();
    services.pump.ProcessMessages();
    state.PauseTiming();
    markers = check->ErrorsIfAny() ? check->ErrorsIfAny()->GetCount() : 0;
    check->Free();
    lines->Free();
    state.ResumeTiming();
  }
  const int32_t standCount = stands->GetCount();
  stands->Free();
  world->Free();
  // The counters of the area benchmarks only, so that they share one CSV.
  state.counters["lines"] = 2.0 * n * (n + 1);
  state.counters["areas"] = static_cast<double>(standCount);
  state.SetLabel("markers " + std::to_string(markers));
  if (markers != (int64_t{n} * n + 99) / 100) state.SkipWithError("wrong number of markers");
}
BENCHMARK(BM_AreaExistsCheck)->Arg(224)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace sulka
