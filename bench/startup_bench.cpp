// Start-up of the program: from the main tool's construction (which creates
// the world) to "Inicializace O.K.", over the shipped data folder, with
// headless services in place of the windows.

#include <benchmark/benchmark.h>

#include <string>

#include "app/maintool/hooks.h"
#include "app/maintool/maintool.h"
#include "app/qt/mapview.h"
#include "app/registerall.h"
#include "core/elements/element.h"
#include "geometry/qt/qtcanvas.h"
#include "render/drawing/colorpalette.h"
#include "core/base/paths.h"
#include "core/tools/world.h"
#include "platform/ui.h"
#include "support/platform/headlessservices.h"

namespace {

void BM_StartUpToInitialisationOk(benchmark::State& state) {
  sulka::RegisterAllClasses();
  sulka::ScopedHeadlessServices services;
  sulka::SetDataFolder(std::string(SULKA_SOURCE_DIR) + "/data");
  sulka::SetProgramArguments({});
  for (auto _ : state) {
    auto* tool = new sulka::TMainTool();
    tool->DoIt();
    const bool ok = tool->MainWindow() && tool->MainWindow()->StatusText() == "Inicializace O.K.";
    if (!ok || !services.ui.shown.empty()) state.SkipWithError("start-up did not finish cleanly");
    state.PauseTiming();
    if (sulka::TWorld* w = sulka::World()) w->Free();
    services.pump.Discard();
    state.ResumeTiming();
  }
  sulka::SetDataFolder("");
}
BENCHMARK(BM_StartUpToInitialisationOk)->Unit(benchmark::kMillisecond);

// Opening the sample project: the object model rebuilt, maps, symbol kinds
// and the project's data read.
void BM_OpenSampleProject(benchmark::State& state) {
  sulka::RegisterAllClasses();
  sulka::ScopedHeadlessServices services;
  const std::string data = std::string(SULKA_SOURCE_DIR) + "/data";
  sulka::SetDataFolder(data);
  sulka::SetProgramArguments({});
  for (auto _ : state) {
    state.PauseTiming();
    auto* tool = new sulka::TMainTool();
    tool->DoIt();
    state.ResumeTiming();
    tool->OpenProjectFile(data + "/samples/VRANOV.FPR");
    if (!tool->GetProject() || !services.ui.shown.empty()) state.SkipWithError("the sample did not open");
    state.PauseTiming();
    if (sulka::TWorld* w = sulka::World()) w->Free();
    services.pump.Discard();
    state.ResumeTiming();
  }
  sulka::SetDataFolder("");
}
BENCHMARK(BM_OpenSampleProject)->Unit(benchmark::kMillisecond);

// From the main tool's construction to the sample project's first full
// drawing: start-up, the shipped start script opening the project named
// first on the command line, and the project's map drawn through the
// standard interpret script into a picture of the main window's size.
void BM_StartUpToFirstDrawing(benchmark::State& state) {
  sulka::RegisterAllClasses();
  sulka::Services().Install(sulka::QtBitmapServices());
  sulka::ScopedHeadlessServices services;
  const std::string data = std::string(SULKA_SOURCE_DIR) + "/data";
  sulka::SetDataFolder(data);
  sulka::SetProgramArguments({data + "/samples/VRANOV.FPR", data + "/Start.Zof"});
  for (auto _ : state) {
    auto* tool = new sulka::TMainTool();
    tool->DoIt();
    services.pump.ProcessMessages();
    sulka::TElement* map = sulka::World()->GetObjectModel()->FindElementByName("DATA");
    const QImage picture = map ? sulka::DrawMapPicture(map, 840, 680) : QImage();
    if (!tool->GetProject() || picture.isNull()) state.SkipWithError("the sample project was not drawn");
    state.PauseTiming();
    if (sulka::TWorld* w = sulka::World()) w->Free();
    services.pump.Discard();
    state.ResumeTiming();
  }
  sulka::SetProgramArguments({});
  sulka::SetDataFolder("");
  if (sulka::GlobalPalette()) sulka::GlobalPalette()->Free();
}
BENCHMARK(BM_StartUpToFirstDrawing)->Unit(benchmark::kMillisecond);

}  // namespace
