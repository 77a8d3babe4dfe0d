// Drawing the markers of a check run over the map: 10,000 error markers
// (lines of four vertices, squares and points, half of them located) drawn
// into a 1600 x 1200 picture by the map window's drawing, the universal
// interpret with the standard script, which hands each marker to its own
// interpret. Aim: 150 ms.

#include <benchmark/benchmark.h>

#include <random>

#include "app/registerall.h"
#include "bench/offscreenapp.h"
#include "checks/framework/checktool.h"
#include "core/elements/owned.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "geometry/qt/qtcanvas.h"
#include "render/drawing/bitmapdevice.h"
#include "render/drawing/interpretscript.h"
#include "render/drawing/standardscript.h"
#include "render/drawing/universal.h"
#include "support/platform/headlessservices.h"

namespace sulka {
namespace {

constexpr int kMarkers = 10'000;
constexpr double kMinX = -750000, kMinY = -1050000, kSide = 10000;

// The features and their markers, which share the features' geometry.
struct MarkerScene {
  TOwnerEntity* root = nullptr;
  TErrorElementCollection* markers = nullptr;
};

// The static local is built by the first call and reused after that, so when the library calls the
// benchmark again with more iterations the 10,000 features are not made anew. The application, the
// classes and the bitmap services are set up before the first element is created.
MarkerScene& Scene() {
  static MarkerScene scene = [] {
    EnsureOffscreenApplication();
    RegisterAllClasses();
    Services().Install(QtBitmapServices());
    MarkerScene s;
    s.root = new TOwnerEntity();
    auto* layer = new TGeometryElementCollection();
    s.root->SetNextElement(layer);
    s.markers = new TErrorElementCollection();
    s.root->SetNextElement(s.markers);
    // A fixed seed: repeated runs of one build draw the same coordinates, so their figures
    // compare.
    std::mt19937 random(71);
    std::uniform_real_distribution<double> along(0, kSide), step(-40, 40);
    for (int i = 0; i < kMarkers; ++i) {
      const double x = kMinX + along(random), y = kMinY + along(random);
      TGeometry* g = nullptr;
      // The kinds take turns: 3,334 lines, 3,333 squares and 3,333 points.
      if (i % 3 == 0) {
        auto* line = new TPolyLineElement();
        double px = x, py = y;
        // The step comes after the vertex is added, so the line starts at (x, y) and its last
        // vertex lies at most 3 x 40 = 120 m away on each axis.
        for (int v = 0; v < 4; ++v) {
          line->AddXY(px, py);
          px += step(random);
          py += step(random);
        }
        // Needed before the marker is placed below, which reads the geometry's minimum.
        line->RecalculateBoundsFromCoords();
        g = line;
      } else if (i % 3 == 1) {
        auto* area = new TAreaElement();
        area->AddXY(x, y);
        area->AddXY(x + 30, y);
        area->AddXY(x + 30, y + 30);
        area->AddXY(x, y + 30);
        area->RecalculateBoundsFromCoords();
        g = area;
      } else {
        auto* point = new TPointElement();
        point->SetMinX(x);
        point->SetMinY(y);
        g = point;
      }
      auto* feature = new TGeometryElement();
      feature->SetGeometry(g);
      layer->SetNextElement(feature);
      auto* marker = new TErrorGeometryElement();
      marker->ErrorCode = 5000;
      marker->SetName("chyba");
      // Parity runs across the three kinds, so each has located and unlocated markers: 0 is a
      // located line, 1 an unlocated square, 2 a located point, 3 an unlocated line.
      if (i % 2 == 0) {
        // The corner of the bounds, not a vertex: for a line it may lie off the line itself.
        marker->ErrX = g->GetMinX();
        marker->ErrY = g->GetMinY();
      }
      marker->SetGeometry(g);
      s.markers->AddElement(marker);
    }
    return s;
  }();
  return scene;
}

void BM_DrawErrorMarkers(benchmark::State& state) {
  MarkerScene& s = Scene();
  ScopedHeadlessServices services;
  auto* device = new TBitmapDevice();
  device->SetOwnsBitmap(true);
  // release() gives up the bitmap here; the device, told above that it owns its bitmap, takes it
  // over.
  device->SetBitmap(CreateBitmap(1600, 1200).release());
  device->GetPage()->SetColor(0xFFFFFF);
  // Only the features' starting points are held to this rectangle; lines and squares near its edge
  // can reach past it.
  device->GetProjection()->FitRectToPage({kMinX, kMinY, kMinX + kSide, kMinY + kSide}, device->GetPage());
  // Declared before the interpret, so it is destroyed after it. DoIt has to run before GetOutput
  // is asked for the script.
  Owned<TUniversalMavelScriptCreator> creator(new TUniversalMavelScriptCreator());
  creator->DoIt();
  Owned<TUniversalInterpret> drawing(new TUniversalInterpret());
  drawing->SetScript(dynamic_cast<TInterpretScript*>(creator->GetOutput()));
  drawing->SetDevice(device);
  drawing->SetInput(s.markers);
  for (auto _ : state) {
    drawing->DoIt();
    // Makes the compiler treat the drawn memory as read, so the writes are not optimized away.
    benchmark::ClobberMemory();
  }
  state.counters["markers"] = kMarkers;
}
// At the aim of 150 ms a drawing, one second takes about seven iterations.
BENCHMARK(BM_DrawErrorMarkers)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace
}  // namespace sulka
