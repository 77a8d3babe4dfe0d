// A band of the frameless line selector over 10,000 five-vertex lines (a
// 100 x 100 grid of 10 m cells, each line a zigzag across its cell), every
// one of them met: the window query on the level quadtree, the spatial test
// of each line against the band, the change of the selection and the
// highlights drawn in exclusive-or on a 1920 x 1080 picture (argument 1;
// argument 0 runs without the interpret, the selection's own work alone).
// The band runs with Shift, so each run takes out what the one before put
// in.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "app/registerall.h"
#include "core/elements/message.h"
#include "core/tools/world.h"
#include "editing/editors/selectors.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "geometry/projection.h"
#include "geometry/qt/qtcanvas.h"
#include "platform/ui.h"
#include "render/drawing/bitmapdevice.h"
#include "shell/selectedgeometry.h"
#include "support/platform/headlessservices.h"

namespace sulka {
namespace {

constexpr int kSide = 100;
constexpr double kCell = 10;

void BM_GraphicSelectorBandOverAllLines(benchmark::State& state) {
  RegisterAllClasses();
  ScopedHeadlessServices services;
  Services().Install(QtBitmapServices());
  auto* world = new TWorld();
  auto* layer = new TPolyLineCollection();
  layer->SetName("LIN");
  for (int row = 0; row < kSide; ++row)
    for (int col = 0; col < kSide; ++col) {
      auto* line = new TPolyLineElement();
      const double x = col * kCell, y = row * kCell;
      for (int k = 0; k < 5; ++k) line->AddXY(x + 2 * k + 1, y + (k % 2 ? 8 : 2));
      line->RecalculateBoundsFromCoords();
      layer->AddElement(line);
    }
  layer->RecalculateBounds();
  world->SetNextElement(layer);
  auto* selection = new TPolyLineCollection();
  selection->SetName("SEL");
  world->SetNextElement(selection);
  auto* device = new TBitmapDevice();
  device->SetOwnsBitmap(true);
  device->SetBitmap(CreateBitmap(1920, 1080).release());
  device->GetProjection()->FitRectToPage({0, 0, kSide * kCell, kSide * kCell}, device->GetPage());
  world->SetNextElement(device);
  auto* tool = new TPolyLineSelectorNoFrame();
  world->SetNextElement(tool);
  tool->SetDevice(device);
  if (state.range(0)) tool->SetInterpret(new TSelectedGeometryInterpret());
  tool->LevelName = "WORLD.LIN";
  tool->SelectLevelName = "WORLD.SEL";
  tool->MultiSelect = true;
  tool->Activate();
  services.pump.ProcessMessages();
  if (tool->Error != 0) state.SkipWithError("the layers were not found");
  const TRectRec band{-1, -1, kSide * kCell + 1, kSide * kCell + 1};
  int64_t changed = 0;
  for (auto _ : state) {
    const int before = selection->GetCount();
    tool->SelectInRect(1, band);
    changed += std::abs(selection->GetCount() - before);
    state.PauseTiming();
    services.pump.ProcessMessages();
    state.ResumeTiming();
  }
  if (changed != int64_t{kSide} * kSide * state.iterations()) state.SkipWithError("the band missed lines");
  state.counters["lines"] = kSide * kSide;
  tool->Deactivate();
  services.pump.ProcessMessages();
  world->Free();
}
BENCHMARK(BM_GraphicSelectorBandOverAllLines)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace sulka
