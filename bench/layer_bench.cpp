// A layer of one million vertices: the bytes each vertex costs, and the
// time to compute the box, length and area of every feature of the layer.
// For comparison, the memory of the same vertices kept as one coordinate
// element each (the element model's plain way of holding children).

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cmath>

#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "geometry/geomath.h"
#include "platform/ui.h"
#include "support/platform/headlessservices.h"

namespace sulka {
namespace {

constexpr int kFeatures = 10'000;
constexpr int kVerticesPerFeature = 100;  // closed rings, 1,000,000 vertices in all
constexpr double kOriginX = -750000, kOriginY = -1050000;

// uordblks counts the bytes in allocated chunks, malloc's own overhead included, so the difference
// of two readings shows what objects cost the heap rather than their sizeof.
double HeapInUse() { return static_cast<double>(mallinfo2().uordblks); }

// Ring k of the layer: a wavy circle of about 40 m, in S-JTSK magnitudes.
template <class Fn>
void ForEachVertex(int k, Fn&& fn) {
  // Rings stand 100 to a row with centres 100 m apart: k = 250 falls in column 50 of row 2, with
  // its centre at (-745000, -1049800).
  const double cx = kOriginX + (k % 100) * 100.0, cy = kOriginY + (k / 100) * 100.0;
  for (int i = 0; i < kVerticesPerFeature; ++i) {
    // The last angle is 99/100 of a full turn, so the first vertex is not repeated at the end.
    const double t = GeoMath::kTwoPi * i / kVerticesPerFeature;
    // Seven waves per ring keep the radius between 37 and 43 m, so neighbouring rings stay at
    // least 14 m apart.
    const double r = 40 + 3 * std::sin(7 * t);
    fn(cx + r * std::cos(t), cy - r * std::sin(t));
  }
}

// The caller owns the returned layer and must release it with Free. Its children are all
// TGeometryElement holding a TAreaElement, which the unchecked static_casts in the benchmarks rely
// on.
TAreaCollection* BuildLayer() {
  auto* layer = new TAreaCollection();
  for (int k = 0; k < kFeatures; ++k) {
    auto* area = new TAreaElement();
    ForEachVertex(k, [&](double x, double y) { area->AddXY(x, y); });
    area->RecalculateBoundsFromCoords();
    auto* feature = new TGeometryElement();
    feature->SetGeometry(area);
    layer->AddElement(feature);
  }
  return layer;
}

void BM_LayerBytesPerVertex(benchmark::State& state) {
  ScopedHeadlessServices services;
  double perVertex = 0, storePerVertex = 0;
  for (auto _ : state) {
    // Read after the services are set up, so that their memory stays out of the difference.
    const double before = HeapInUse();
    TAreaCollection* layer = BuildLayer();
    const double after = HeapInUse();
    size_t store = 0;
    for (TElement* f : layer->Children())
      store += static_cast<TGeometryElement*>(f)->GetGeometry()->As<TPolyElement>()->VertexStoreBytes();
    // The second reading was taken while the layer was still alive; a growth of 20,000,000 bytes,
    // for instance, would give 20 bytes per vertex.
    perVertex = (after - before) / (kFeatures * kVerticesPerFeature);
    storePerVertex = static_cast<double>(store) / (kFeatures * kVerticesPerFeature);
    layer->Free();
  }
  // The whole layer (features, boxes and all) and the vertex stores alone.
  state.counters["layer_bytes_per_vertex"] = perVertex;
  state.counters["store_bytes_per_vertex"] = storePerVertex;
}
BENCHMARK(BM_LayerBytesPerVertex)->Unit(benchmark::kMillisecond)->Iterations(1);

// Takes the vertices from the same ForEachVertex, but each becomes a heap object of its own under
// its ring. The counter has the same name as in BM_LayerBytesPerVertex, so the two figures can be
// set side by side.
void BM_ElementVerticesBytesPerVertex(benchmark::State& state) {
  ScopedHeadlessServices services;
  double perVertex = 0;
  for (auto _ : state) {
    const double before = HeapInUse();
    auto* layer = new TEntity();
    for (int k = 0; k < kFeatures; ++k) {
      auto* ring = new TRectEntity();
      ForEachVertex(k, [&](double x, double y) { ring->AddElement(new T2DCoordinate(x, y)); });
      layer->SetNextElement(ring);
    }
    // The heap must be read before Free, while the coordinates still exist.
    perVertex = (HeapInUse() - before) / (kFeatures * kVerticesPerFeature);
    layer->Free();
  }
  state.counters["layer_bytes_per_vertex"] = perVertex;
}
BENCHMARK(BM_ElementVerticesBytesPerVertex)->Unit(benchmark::kMillisecond)->Iterations(1);

// The layer is built once outside the loop, so only the box passes are timed: first over the
// vertices of each ring, then over the layer.
void BM_LayerBox(benchmark::State& state) {
  ScopedHeadlessServices services;
  TAreaCollection* layer = BuildLayer();
  for (auto _ : state) {
    for (TElement* f : layer->Children())
      static_cast<TGeometryElement*>(f)->GetGeometry()->As<TPolyElement>()->RecalculateBoundsFromCoords();
    layer->RecalculateBounds();
    benchmark::DoNotOptimize(layer->GetMaxX());
  }
  // Items are vertices, so the reported rate is vertices per second; 10 iterations count as
  // 10,000,000 items.
  state.SetItemsProcessed(state.iterations() * kFeatures * kVerticesPerFeature);
  layer->Free();
}
BENCHMARK(BM_LayerBox)->Unit(benchmark::kMillisecond);

void BM_LayerLength(benchmark::State& state) {
  ScopedHeadlessServices services;
  TAreaCollection* layer = BuildLayer();
  for (auto _ : state) {
    // The sum starts afresh in each iteration, and DoNotOptimize keeps the compiler from dropping
    // the otherwise unused lengths.
    double sum = 0;
    for (TElement* f : layer->Children())
      sum += static_cast<TGeometryElement*>(f)->GetGeometry()->As<TPolyElement>()->GetLength();
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kFeatures * kVerticesPerFeature);
  layer->Free();
}
BENCHMARK(BM_LayerLength)->Unit(benchmark::kMillisecond);

// Works like BM_LayerLength, with one area call per ring, so the two rates can be compared over
// identical vertices.
void BM_LayerArea(benchmark::State& state) {
  ScopedHeadlessServices services;
  TAreaCollection* layer = BuildLayer();
  for (auto _ : state) {
    double sum = 0;
    for (TElement* f : layer->Children())
      sum += static_cast<TGeometryElement*>(f)->GetGeometry()->As<TPolyElement>()->GetArea();
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kFeatures * kVerticesPerFeature);
  layer->Free();
}
BENCHMARK(BM_LayerArea)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace sulka
