// The sheet-grid overlays a map window draws after each redraw, on an
// 800 x 600 picture: the SMO grid at 1:5000 with its overlap band and a
// cadastral grid of 2,000 sheets with their sections. Two views: the whole
// grid (every sheet and section drawn, the SMO lines as dense as the scale
// makes them) and a view of a few sheets, as a user looks at them. The
// figure is what the overlays add to a redraw.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>


#include "app/registerall.h"
#include "bench/offscreenapp.h"
#include "core/base/paths.h"
#include "core/elements/owned.h"
#include "core/files/objectfile.h"
#include "core/tools/world.h"
#include "geometry/cadastralsheets.h"
#include "geometry/projection.h"
#include "geometry/qt/qtcanvas.h"
#include "platform/ui.h"
#include "render/drawing/bitmapdevice.h"
#include "shell/mapspaces.h"

namespace sulka {
namespace {

namespace fs = std::filesystem;

constexpr int kColumns = 50, kRows = 40;  // 2,000 sheets
constexpr double kSide = 7585.936;
constexpr double kWest = -900000, kNorth = -930000;

// The grid file in a folder of its own, read by the tool as the program
// reads it.
struct Sheets {
  fs::path folder;
  TMapSpacesFrame* tool = nullptr;
  TBitmapDevice* device = nullptr;
};

Sheets& Shared() {
  static Sheets s = [] {
    EnsureOffscreenApplication();
    RegisterAllClasses();
    Services().Install(QtBitmapServices());
    static HeadlessUi ui(false);
    static HeadlessMessagePump pump;
    Services().Set<UiService>(&ui);
    Services().Set<MessagePumpService>(&pump);
    Sheets out;
    out.folder = fs::temp_directory_path() / ("sulka-mapsheets-bench-" + std::to_string(::getpid()));
    fs::create_directories(out.folder / "QAR" / "Klady");
    {
      Owned<TMaps_SK> grid(new TMaps_SK());
      grid->Klad_Code = 1;
      for (int c = 1; c <= kColumns; ++c)
        for (int r = 1; r <= kRows; ++r) {
          auto* m = new TMap_SK();
          m->Quadrant = 1;
          m->Column = c;
          m->Row = r;
          // A slight turn, as the real sheets have in the model.
          const double x = kWest + (c - 1) * kSide, y = kNorth - (r - 1) * kSide, t = 0.007 * kSide;
          m->X1 = x;
          m->Y1 = y;
          m->X2 = x + kSide;
          m->Y2 = y - t;
          m->X3 = x + kSide - t;
          m->Y3 = y - kSide - t;
          m->X4 = x - t;
          m->Y4 = y - kSide;
          grid->AddMap(m);
        }
      grid->Sort();
      grid->UpdateAll();
      Owned<TSave> save(new TSave());
      save->FileName = (out.folder / "QAR" / "Klady" / "Gusterberg.fnr").string();
      save->SetInput(grid.get());
      save->DoIt();
    }
    SetDataFolder(out.folder.string());
    auto* world = new TWorld();
    out.device = new TBitmapDevice();
    out.device->SetOwnsBitmap(true);
    out.device->SetBitmap(CreateBitmap(800, 600).release());
    world->SetNextElement(out.device);
    out.tool = new TMapSpacesFrame();
    world->SetNextElement(out.tool);
    out.tool->SetDevice(out.device);
    out.tool->ShowSMO = true;
    out.tool->ShowSMOScale = 5000;
    out.tool->ShowSMOOverlay = true;
    out.tool->ShowSMOOverlayH = 50;
    out.tool->ShowSMOOverlayV = 50;
    out.tool->ShowSMOColor = 0xFF0000;
    out.tool->ShowSMOOverlayColor = 0xFF8080;
    out.tool->ShowGusterberg = true;
    out.tool->SetShowGusterbergSections(true);
    out.tool->ShowGusterbergColor = 0x0000FF;
    out.tool->ShowGusterbergSectionsColor = 0x8080FF;
    return out;
  }();
  return s;
}

void BM_MapSheetOverlays(benchmark::State& state) {
  Sheets& s = Shared();
  if (!s.tool->Grid(CadastralGrid::Gusterberg)) {
    state.SkipWithError(s.tool->GridError(CadastralGrid::Gusterberg).c_str());
    return;
  }
  const bool whole = state.range(0) == 1;
  const double width = whole ? kColumns * kSide : 3 * kSide;
  const double height = whole ? kRows * kSide : 2.25 * kSide;
  const double left = whole ? kWest : kWest + 20 * kSide;
  const double top = whole ? kNorth : kNorth - 15 * kSide;
  s.device->GetProjection()->FitRectToPage({left, top - height, left + width, top}, s.device->GetPage());
  for (auto _ : state) s.tool->DrawOverlays();
  state.counters["scale"] = s.device->GetProjection()->GetScale();
}
BENCHMARK(BM_MapSheetOverlays)->Arg(1)->Arg(0)->ArgNames({"whole"})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace sulka
