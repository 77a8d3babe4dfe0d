// Line-network and overlay check figures: approaching lines at a tolerance
// of 0.5 m over the boundary network of 100,800 lines of 20 vertices and
// over long contours, and overlapping areas over the 50,000 stand groups
// of the finder's forest with 100 of them stacked twice.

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

// The boundary network of a forest map of 224 x 224 square stand groups of
// 20 m: 100,800 lines of 20 vertices, each edge of a cell one line wavering
// up to 0.2 m off the straight edge, meeting the others end to end at the
// corners; every 50th horizontal line overshoots its end corner by 0.3 m.
constexpr int kCells = 224;
constexpr double kSide = 20;

void AddLine(TEntity* layer, TPolyLineElement* g) {
  g->RecalculateBoundsFromCoords();
  auto* f = new TGeometryElement();
  f->SetGeometry(g);
  layer->SetNextElement(f);
}

Owned<TPolyLineCollection> BoundaryNetwork(int& vertices) {
  Owned<TPolyLineCollection> layer(new TPolyLineCollection());
  std::mt19937 rng(100800);
  std::uniform_real_distribution<double> u(-0.2, 0.2);
  vertices = 0;
  int count = 0;
  const auto edge = [&](double x0, double y0, double dx, double dy) {
    auto* g = new TPolyLineElement();
    for (int v = 0; v < 20; ++v) {
      const double t = v / 19.0, off = v == 0 || v == 19 ? 0 : u(rng);
      g->AddXY(x0 + dx * t * kSide - dy * off, y0 + dy * t * kSide + dx * off);
    }
    if (dx != 0 && ++count % 50 == 0) g->SetCoordX(19, g->GetCoordX(19) + 0.3);
    vertices += 20;
    AddLine(layer.get(), g);
  };
  for (int r = 0; r <= kCells; ++r)
    for (int c = 0; c < kCells; ++c) edge(c * kSide, r * kSide, 1, 0);
  for (int c = 0; c <= kCells; ++c)
    for (int r = 0; r < kCells; ++r) edge(c * kSide, r * kSide, 0, 1);
  return layer;
}

// 100 contours of 10,000 vertices, 1 m apart, each bulging 0.7 m towards
// a neighbour over 25 m in every 1,250 m, where the two cross: pairs of
// 10^8 vertex pairs each, faults along every bulge.
Owned<TPolyLineCollection> Contours(int& vertices) {
  Owned<TPolyLineCollection> layer(new TPolyLineCollection());
  std::mt19937 rng(10000);
  std::uniform_real_distribution<double> u(-0.05, 0.05);
  vertices = 0;
  for (int k = 0; k < 100; ++k) {
    auto* g = new TPolyLineElement();
    for (int v = 0; v < 10000; ++v) {
      const bool bulge = v % 2500 >= 1250 && v % 2500 < 1300;
      g->AddXY(v * 0.5, k * 1.0 + u(rng) + (bulge ? (k % 2 ? 0.7 : -0.7) : 0));
    }
    vertices += 10000;
    AddLine(layer.get(), g);
  }
  return layer;
}

void RunApproaching(benchmark::State& state, TPolyLineCollection* layer, int vertices) {
  int32_t markers = 0;
  for (auto _ : state) {
    auto check = MakeOwned<TCheck_LIN_Approaching>();
    check->SetNoProgress(true);
    check->CreateErrorElements = true;
    check->FullCheck = true;
    check->Tolerance = 0.5;
    check->SetLines(layer);
    check->DoIt();
    markers = check->ErrorsIfAny() ? check->ErrorsIfAny()->GetCount() : 0;
    state.PauseTiming();
    check.reset();
    state.ResumeTiming();
  }
  state.counters["lines"] = layer->GetCount();
  state.counters["vertices"] = vertices;
  state.counters["markers"] = markers;
}

void BM_ApproachingLinesOverAHundredThousandLines(benchmark::State& state) {
  RegisterAllClasses();
  ScopedHeadlessServices services;
  int vertices = 0;
  Owned<TPolyLineCollection> layer = BoundaryNetwork(vertices);
  RunApproaching(state, layer.get(), vertices);
}
BENCHMARK(BM_ApproachingLinesOverAHundredThousandLines)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ApproachingContoursOfTenThousandVertices(benchmark::State& state) {
  RegisterAllClasses();
  ScopedHeadlessServices services;
  int vertices = 0;
  Owned<TPolyLineCollection> layer = Contours(vertices);
  RunApproaching(state, layer.get(), vertices);
}
BENCHMARK(BM_ApproachingContoursOfTenThousandVertices)->Unit(benchmark::kMillisecond)->Iterations(1);

TAreaElement* Square(double x, double y) {
  auto* a = new TAreaElement();
  // Set while the box is empty, the fractions stay as the box is made:
  // the label point in the middle.
  a->SetRefPosition(5);
  constexpr int kPerEdge = 8;
  const double s = standgrid::kSide;
  for (int i = 0; i < kPerEdge; ++i) a->AddXY(x, y + s * i / kPerEdge);
  for (int i = 0; i < kPerEdge; ++i) a->AddXY(x + s * i / kPerEdge, y + s);
  for (int i = 0; i < kPerEdge; ++i) a->AddXY(x + s, y + s - s * i / kPerEdge);
  for (int i = 0; i < kPerEdge; ++i) a->AddXY(x + s - s * i / kPerEdge, y);
  a->RecalculateBoundsFromCoords();
  return a;
}

void BM_OverlappingAreasOverFiftyThousandStandGroups(benchmark::State& state) {
  RegisterAllClasses();
  ScopedHeadlessServices services;
  Owned<TAreaCollection> layer(new TAreaCollection());
  const auto add = [&](int i) {
    double x = 0, y = 0;
    standgrid::Corner(i, x, y);
    auto* f = new TGeometryElement();
    f->SetGeometry(Square(x, y));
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
