// An editor's overlay on the map window's picture: a line of 2,000 vertices
// meandering across a 1920 x 1080 Qt bitmap (segments of about seven
// pixels), drawn and erased again with the XOR pen through the window's
// image device, as a line editor does around every change; alone (the
// width-3 line of the polygon editors, the one-pixel line of the line
// editor) and with the square marker of every vertex.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "app/registerall.h"
#include "core/elements/owned.h"
#include "core/tools/tool.h"
#include "editing/editors/overlay.h"
#include "geometry/geometryclasses.h"
#include "geometry/projection.h"
#include "geometry/qt/qtcanvas.h"
#include "render/drawing/bitmapdevice.h"
#include "support/platform/headlessservices.h"
#include "ui/devicetool.h"

namespace sulka {
namespace {

constexpr int32_t kWidth = 1920;
constexpr int32_t kHeight = 1080;
constexpr int kVertices = 2000;

struct Fixture {
  Fixture() {
    RegisterAllClasses();
    Services().Install(QtBitmapServices());
    auto* device = new TImageCanvasDevice();
    device->SetBitmap(CreateBitmap(kWidth, kHeight).release());
    device->SetOwnsBitmap(true);
    tool.reset(new TDeviceTool());
    tool->SetDevice(device);
    TPageProjection* p = device->GetProjection();
    p->Recalculate({0, 0}, device->GetPage(), 1000);
    // Eight waves across the picture in pixels, taken to the model.
    line.reset(new TPolyLineElement());
    for (int i = 0; i < kVertices; ++i) {
      const double t = static_cast<double>(i) / (kVertices - 1);
      const double px = 60 + 1800 * t;
      const double py = 540 + 400 * std::sin(t * 2 * 3.14159265358979323846 * 8);
      line->AddXY(p->PageXToModel(px), p->PageYToModel(py));
    }
  }
  void Draw(int32_t width, bool markers) {
    TOverlayDrawing drawing(tool.get(), 0x0000FF, width);
    TDevice* d = drawing.Device();
    d->Polyline(line.get());
    if (!markers) return;
    drawing.SetPen(0x0000FF, 1);
    for (const TPointRec& v : line->Points()) drawing.Square(v.X, v.Y, 3);
  }
  ScopedHeadlessServices services;
  Owned<TDeviceTool> tool;
  Owned<TPolyLineElement> line;
};

void DrawnAndErased(benchmark::State& state, int32_t width, bool markers) {
  Fixture f;
  for (auto _ : state) {
    f.Draw(width, markers);
    f.Draw(width, markers);
    // The two pictures the window is told to show.
    f.services.pump.ProcessMessages();
  }
}

void BM_OverlayLineDrawnAndErased(benchmark::State& state) { DrawnAndErased(state, 1, false); }
void BM_OverlayWideLineDrawnAndErased(benchmark::State& state) { DrawnAndErased(state, 3, false); }
void BM_OverlayLineWithMarkersDrawnAndErased(benchmark::State& state) { DrawnAndErased(state, 1, true); }

BENCHMARK(BM_OverlayLineDrawnAndErased)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OverlayWideLineDrawnAndErased)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OverlayLineWithMarkersDrawnAndErased)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace sulka
