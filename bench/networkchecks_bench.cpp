// Line-network and overlay check figures: approaching lines over 100,000
// wandering lines of 20 vertices (one per 25 m cell, some reaching into the
// next cell, 1 in 50 a contour of 2,000 vertices across the cells of its
// row instead) at a tolerance of 0.5 m, and overlapping areas over the
// 50,000 stand groups of the finder's forest with 100 of them stacked twice.

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

#include "app/registerall.h"
#include "checks/framework/networkchecks.h"
#include "core/elements/owned.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "standgrid_fixture.h"
#include "support/platform/headlessservices.h"

namespace sulka {
namespace {

constexpr int kCellsPerRow = 316;
constexpr double kCell = 25;

void AddLine(TEntity* layer, TPolyLineElement* g) {
  g->RecalculateBoundsFromCoords();
  auto* f = new TGeometryElement();
  f->SetGeometry(g);
  layer->SetNextElement(f);
}

Owned<TPolyLineCollection> WanderingLines(int count, int& vertices) {
  Owned<TPolyLineCollection> layer(new TPolyLineCollection());
  std::mt19937 rng(100000);
  std::uniform_real_distribution<double> u(0, 1);
  vertices = 0;
  for (int i = 0; i < count; ++i) {
    auto* g = new TPolyLineElement();
    const double x0 = (i % kCellsPerRow) * kCell, y0 = (i / kCellsPerRow) * kCell;
    if (i % 50 == 0) {
      // A contour: long, close to the short lines of its row.
      double y = y0 + u(rng) * kCell;
      for (int v = 0; v < 2000; ++v) {
        y += (u(rng) - 0.5) * 0.6;
        g->AddXY(x0 + v * 0.6, y);
      }
      vertices += 2000;
    } else {
      double x = x0 + u(rng) * kCell * 0.5, y = y0 + u(rng) * kCell * 0.5, dir = u(rng) * 6.283;
      for (int v = 0; v < 20; ++v) {
        g->AddXY(x, y);
        dir += (u(rng) - 0.5) * 1.2;
        x += std::cos(dir) * 1.2;
        y += std::sin(dir) * 1.2;
      }
      vertices += 20;
    }
    AddLine(layer.get(), g);
  }
  return layer;
}

void BM_ApproachingLinesOverAHundredThousandLines(benchmark::State& state) {
  RegisterAllClasses();
  ScopedHeadlessServices services;
  int vertices = 0;
  Owned<TPolyLineCollection> layer = WanderingLines(100000, vertices);
  int32_t markers = 0;
  for (auto _ : state) {
    auto check = MakeOwned<TCheck_LIN_Approaching>();
    check->SetNoProgress(true);
    check->CreateErrorElements = true;
    check->FullCheck = true;
    check->Tolerance = 0.5;
    check->SetLines(layer.get());
    check->DoIt();
    markers = check->ErrorsIfAny() ? check->ErrorsIfAny()->GetCount() : 0;
    state.PauseTiming();
    check.reset();
    state.ResumeTiming();
  }
  state.counters["lines"] = 100000;
  state.counters["vertices"] = vertices;
  state.counters["markers"] = markers;
}
BENCHMARK(BM_ApproachingLinesOverAHundredThousandLines)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_OverlappingAreasOverFiftyThousandStandGroups(benchmark::State& state) {
  RegisterAllClasses();
  ScopedHeadlessServices services;
  Owned<TAreaCollection> layer(new TAreaCollection());
  const auto add = [&](int i) {
    double x = 0, y = 0;
    standgrid::Corner(i, x, y);
    TAreaElement* ring = standgrid::Ring(x, y);
    ring->SetRefPosition(5);
    auto* f = new TGeometryElement();
    f->SetGeometry(ring);
    layer->SetNextElement(f);
  };
  for (int i = 0; i < standgrid::kAll; ++i) add(i);
  for (int i = 0; i < standgrid::kAll; i += standgrid::kAll / 100) add(i);
  int32_t markers = 0;
  for (auto _ : state) {
    auto check = MakeOwned<TCheck_ARE_Overlay>();
    check->SetNoProgress(true);
    check->CreateErrorElements = true;
    check->FullCheck = true;
    check->SetAreas(layer.get());
    check->DoIt();
    markers = check->ErrorsIfAny() ? check->ErrorsIfAny()->GetCount() : 0;
    state.PauseTiming();
    check.reset();
    state.ResumeTiming();
  }
  state.counters["areas"] = layer->GetCount();
  state.counters["markers"] = markers;
}
BENCHMARK(BM_OverlappingAreasOverFiftyThousandStandGroups)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace sulka
