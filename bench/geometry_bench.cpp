// Plane geometry figures on a ring of 100,000 vertices: the point-in-area
// test, the crossings used by label placement, and segment intersection
// against every edge.

#include <benchmark/benchmark.h>

#include <cmath>

#include "geometry/clipmath.h"
#include "geometry/coordinate.h"
#include "geometry/geomath.h"
#include "platform/ui.h"
#include "support/platform/headlessservices.h"

namespace sulka {
namespace {

constexpr int kVertices = 100'000;

// A wavy ring around the origin, about 1,000 model units across, in
// S-JTSK-sized coordinates so that the arithmetic sees real magnitudes.
constexpr double kOriginX = -750000, kOriginY = -1050000;

TEntity* BuildRing() {
  auto* ring = new TEntity();
  for (int i = 0; i < kVertices; ++i) {
    const double t = GeoMath::kTwoPi * i / kVertices;
    const double r = 500 + 40 * std::sin(37 * t);
    ring->SetNextElement(new T2DCoordinate(kOriginX + r * std::cos(t), kOriginY + r * std::sin(t)));
  }
  return ring;
}

void BM_PointInRing(benchmark::State& state) {
  ScopedHeadlessServices services;
  TEntity* ring = BuildRing();
  // Inside, outside to the left (every edge met) and on a vertex's line.
  const T2DCoordinate points[] = {{kOriginX + 10.5, kOriginY + 3.25},
                                  {kOriginX - 2000, kOriginY + 100.125},
                                  {kOriginX + 100, kOriginY}};
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ClipMath::PointInRing(*ring, points[i]));
    i = (i + 1) % 3;
  }
  state.SetItemsProcessed(state.iterations() * kVertices);
  ring->Free();
}
BENCHMARK(BM_PointInRing)->Unit(benchmark::kMicrosecond);

void BM_HorizontalCrossingsEx(benchmark::State& state) {
  ScopedHeadlessServices services;
  TEntity* ring = BuildRing();
  for (auto _ : state) {
    double nearest = 0, second = 0;
    int32_t count = 0;
    ClipMath::HorizontalCrossingsEx(*ring, nearest, second, count, kOriginX - 1000, kOriginY + 7.5);
    benchmark::DoNotOptimize(count);
  }
  state.SetItemsProcessed(state.iterations() * kVertices);
  ring->Free();
}
BENCHMARK(BM_HorizontalCrossingsEx)->Unit(benchmark::kMicrosecond);

// One segment against every edge of the ring, as noding does for a line
// crossing an area: each edge read through its vertices' accessors.
void BM_SegmentAgainstRing(benchmark::State& state) {
  ScopedHeadlessServices services;
  TEntity* ring = BuildRing();
  const auto& kids = ring->Children();
  const double x1 = kOriginX - 700, y1 = kOriginY - 300, x2 = kOriginX + 700, y2 = kOriginY + 250;
  for (auto _ : state) {
    int hits = 0;
    const auto* a = static_cast<const TCoordinate*>(kids.back());
    for (const TElement* e : kids) {
      const auto* b = static_cast<const TCoordinate*>(e);
      if (GeoMath::SegmentsIntersect(x1, y1, x2, y2, a->GetX(), a->GetY(), b->GetX(), b->GetY())) ++hits;
      a = b;
    }
    benchmark::DoNotOptimize(hits);
  }
  state.SetItemsProcessed(state.iterations() * kVertices);
  ring->Free();
}
BENCHMARK(BM_SegmentAgainstRing)->Unit(benchmark::kMicrosecond);

// The same with the box test first, as callers do before intersecting.
void BM_SegmentAgainstRingBoxFirst(benchmark::State& state) {
  ScopedHeadlessServices services;
  TEntity* ring = BuildRing();
  const auto& kids = ring->Children();
  const double x1 = kOriginX - 700, y1 = kOriginY - 300, x2 = kOriginX + 700, y2 = kOriginY + 250;
  for (auto _ : state) {
    int hits = 0;
    const auto* a = static_cast<const TCoordinate*>(kids.back());
    for (const TElement* e : kids) {
      const auto* b = static_cast<const TCoordinate*>(e);
      const double ax = a->GetX(), ay = a->GetY(), bx = b->GetX(), by = b->GetY();
      if (GeoMath::SegmentBoxesTouch(x1, y1, x2, y2, ax, ay, bx, by, 0) &&
          GeoMath::SegmentsIntersect(x1, y1, x2, y2, ax, ay, bx, by))
        ++hits;
      a = b;
    }
    benchmark::DoNotOptimize(hits);
  }
  state.SetItemsProcessed(state.iterations() * kVertices);
  ring->Free();
}
BENCHMARK(BM_SegmentAgainstRingBoxFirst)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace sulka
