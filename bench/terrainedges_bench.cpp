// The terrain network's edges as the map window draws them: about 300,000
// two-vertex lines (50 rings of 2,000 vertices, each vertex joined to its
// neighbour on the ring and to two vertices of the next ring out, as the
// layer "TEREN_HRANY" holds them) in a line collection, beside the network's
// own vertices and edges (which nothing draws, but the drawing walks), drawn
// through the standard interpret script into a 1600 x 1000 picture, whole
// and zoomed in to a tenth of the network's width.

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "bench/samplemap.h"
#include "checks/layers/terrain.h"
#include "geometry/geometryclasses.h"
#include "render/drawing/bitmapdevice.h"
#include "render/drawing/interpretscript.h"
#include "render/drawing/standardscript.h"
#include "render/drawing/universal.h"

namespace sulka {
namespace {

constexpr int kRings = 50;
constexpr int kPerRing = 2000;
constexpr double kCentreX = -720000, kCentreY = -1050000;

struct Network {
  TRectEntity* root = nullptr;
  int edges = 0;
};

void AddEdge(TPolyLineCollection* edges, double x1, double y1, double x2, double y2) {
  auto* line = new TPolyLineElement();
  line->AddXY(x1, y1);
  line->AddXY(x2, y2);
  line->RecalculateBoundsFromCoords();
  edges->SetNextElement(line);
}

Network& SharedNetwork() {
  static Network n = [] {
    InstallSampleMapServices();
    Network made;
    made.root = new TRectEntity();
    auto* edges = new TPolyLineCollection();
    edges->SetName("TEREN_HRANY");
    // The network as its tool keeps it: vertices, and edges owning theirs.
    auto* network = new TOwnerEntity();
    network->SetName("TEREN_SIT");
    auto* vertices = new TRectEntity();
    auto* tinEdges = new TRectEntity();
    network->SetNextElement(vertices);
    network->SetNextElement(tinEdges);
    std::vector<TPoint3DElement*> vertex;
    auto at = [](int ring, int i, double& x, double& y) {
      const double r = 100.0 * (ring + 1);
      const double a = 2 * std::numbers::pi * (i % kPerRing) / kPerRing;
      x = kCentreX + r * std::cos(a);
      y = kCentreY + r * std::sin(a);
    };
    for (int ring = 0; ring < kRings; ++ring)
      for (int i = 0; i < kPerRing; ++i) {
        double x, y;
        at(ring, i, x, y);
        auto* v = new TPoint3DElement();
        v->Place(x, y, 400 + ring);
        vertices->SetNextElement(v);
        vertex.push_back(v);
      }
    auto join = [&](int ring1, int i1, int ring2, int i2) {
      auto* edge = new TEdge3DElement();
      edge->SetNextElement(vertex[ring1 * kPerRing + i1 % kPerRing]);
      edge->SetNextElement(vertex[ring2 * kPerRing + i2 % kPerRing]);
      edge->ExtendByChildren();
      tinEdges->SetNextElement(edge);
    };
    for (int ring = 0; ring < kRings; ++ring)
      for (int i = 0; i < kPerRing; ++i) {
        double x, y, x2, y2;
        join(ring, i, ring, i + 1);
        if (ring + 1 < kRings) {
          join(ring, i, ring + 1, i);
          join(ring, i, ring + 1, i + 1);
        }
        at(ring, i, x, y);
        at(ring, i + 1, x2, y2);
        AddEdge(edges, x, y, x2, y2);
        if (ring + 1 == kRings) continue;
        at(ring + 1, i, x2, y2);
        AddEdge(edges, x, y, x2, y2);
        at(ring + 1, i + 1, x2, y2);
        AddEdge(edges, x, y, x2, y2);
      }
    edges->ExtendByChildren();
    made.root->AddElement(network);
    made.root->AddElement(edges);
    made.root->ExtendByChildren();
    made.edges = edges->GetCount();
    return made;
  }();
  return n;
}

// range(0): the part of the network's width the picture shows, in percent.
void BM_TerrainEdgesRepaint(benchmark::State& state) {
  Network& n = SharedNetwork();
  auto* device = new TBitmapDevice();
  device->SetOwnsBitmap(true);
  device->SetBitmap(CreateBitmap(1600, 1000).release());
  device->GetPage()->SetColor(0xFFFFFF);
  const double half = (n.root->GetMaxX() - n.root->GetMinX()) / 2 * static_cast<double>(state.range(0)) / 100;
  const double cx = (n.root->GetMinX() + n.root->GetMaxX()) / 2 + (state.range(0) < 100 ? half : 0);
  const double cy = (n.root->GetMinY() + n.root->GetMaxY()) / 2;
  device->GetProjection()->FitRectToPage({cx - half, cy - half * 0.625, cx + half, cy + half * 0.625},
                                         device->GetPage());
  Owned<TUniversalMavelScriptCreator> creator(new TUniversalMavelScriptCreator());
  creator->DoIt();
  auto* u = new TUniversalInterpret();
  u->SetScript(static_cast<TInterpretScript*>(creator->GetOutput()));
  u->SetDevice(device);
  u->SetInput(n.root);
  for (auto _ : state) {
    device->BeginDrawing();
    u->DoIt();
    device->EndDrawing();
    MessagePump().ProcessMessages();
  }
  state.counters["edges"] = n.edges;
  u->SetDevice(nullptr);
  u->Free();
  device->Free();
}
BENCHMARK(BM_TerrainEdgesRepaint)->Arg(100)->Arg(10)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace sulka
