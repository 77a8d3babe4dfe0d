// Sulka's entry point: registers the classes of every module, makes the main
// tool (which creates the world) and runs its start-up, then lets messages
// run until the main tool quits. With a display the main window opens.
//
// Batch use: with --batch, or where there is no display, every question
// takes its default answer and messages go to standard error; a command
// script given as an argument runs at start-up, and when it ends with
// CLOSE() the program ends. The exit status is 0 only when that script ran
// without an error. Without arguments a batch run lists the class catalogue.
// With "--map <block folder or project file>" the program opens the main
// window on that map (without a display it writes the map to a PNG file).

#include <QApplication>
#include <QGuiApplication>

#include <cstdio>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/maintool/maintool.h"
#include "app/qt/blockmap.h"
#include "app/qt/mainform.h"
#include "app/qt/program.h"
#include "app/registerall.h"
#include "core/base/heap.h"
#include "core/commands/threadtools.h"
#include "core/elements/catalogue.h"
#include "core/tools/world.h"
#include "core/walk/scriptcompilers.h"
#include "geometry/printer.h"
#include "geometry/qt/qtcanvas.h"
#include "geometry/qt/qtprintspooler.h"
#include "platform/qt/qtservices.h"
#include "platform/ui.h"

namespace {

int ListClasses() {
  sulka::TFenraClasses* catalogue = sulka::ElementClasses();
  fmt::print("SULKA 4.0 BETA – registrované třídy ({}):\n", catalogue->GetCount());
  for (sulka::TElement* e : catalogue->Children()) {
    auto* c = static_cast<sulka::TFenraClass*>(e);
    fmt::print("  {:3}  {:<28} {:<24} {:>3} vlastností  ({})\n", c->ClassNumber, c->GetName(),
               c->GetAncestorClassName(), c->GetPropCount(), c->GetUnitName());
  }
  return 0;
}

// The exit status of a batch run: whether the start script of the
// arguments ran without an error.
int BatchStatus(sulka::TMainTool* tool) {
  int status = 0;
  const std::string script = sulka::TOldMainTool::FindParamByExt(".ZOF");
  if (!script.empty() && !tool->StartScriptRan()) {
    std::fprintf(stderr, "Skriptový soubor %s nenalezen !\n", script.c_str());
    status = 1;
  }
  if (tool->StartScriptErrors() > 0) status = 1;
  return status;
}

int RunBatch(int argc, char** argv) {
  // Pictures and printing draw through Qt's painters, which need the
  // application object; a batch run never shows a window, so it runs on
  // the platform without a screen whatever display there is.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  QGuiApplication::setApplicationName("SULKA");
  sulka::HeadlessUi ui(/*echo=*/true);
  sulka::HeadlessMessagePump pump;
  sulka::Services().Install(sulka::ServiceSet()
                                .With(sulka::QtBitmapServices())
                                .With(sulka::QtPrinterServices())
                                .With<sulka::UiService>(&ui)
                                .With<sulka::MessagePumpService>(&pump));
  sulka::SetBatchMode(true);
  auto* tool = new sulka::TMainTool();
  int status = 1;
  if (sulka::World() && sulka::World()->GetMainTool() == tool) {
    tool->DoIt();
    // Without windows nothing else can post: the run ends when the queue
    // is empty or the main tool quits.
    while (!tool->Terminated() && pump.Pending() > 0) pump.RunAsOutermostLoop();
    sulka::WaitForBackgroundThreads();
    if (!tool->Terminated()) pump.RunAsOutermostLoop();
    for (const std::string& r : tool->StartScriptResults()) fmt::print("{}\n", r);
    status = BatchStatus(tool);
  }
  if (sulka::TWorld* world = sulka::World()) world->Free();
  pump.Discard();
  sulka::ReleaseDeferredObjects();
  // A job the script left open ends with the printer, before Qt goes.
  sulka::ResetProgramServices();
  return status;
}

int RunWithWindows(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("SULKA");
  if (!sulka::LoadQtCzechTranslations())
    std::fprintf(stderr, "Překlady Qt do češtiny nejsou nainstalovány (qtbase_cs.qm); dialogy Qt budou anglicky.\n");
  int status = 0;
  {
    sulka::ScopedQtServices services;
    sulka::Services().Install(sulka::QtServices());
    auto* tool = new sulka::TMainTool();
    if (sulka::World() && sulka::World()->GetMainTool() == tool) {
      tool->DoIt();
      // A start script may have quit already.
      if (!tool->Terminated()) status = QApplication::exec();
      sulka::WaitForBackgroundThreads();
    }
    if (sulka::TWorld* world = sulka::World()) world->Free();
    sulka::ReleaseDeferredObjects();
    sulka::ResetProgramServices();
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  sulka::PrepareHeap();
  sulka::RegisterAllClasses();
  if (!sulka::HasScriptCompilers()) {
    std::fprintf(stderr, "%s\n", sulka::kNoScriptCompilers);
    return 1;
  }
  if (argc > 1 && std::string(argv[1]) == "--map") return sulka::RunBlockMap(argc, argv);
  bool batch = !sulka::HasDisplay();
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--batch") batch = true;
    else args.push_back(argv[i]);
  }
  sulka::SetProgramArguments(args);
  if (!batch) return RunWithWindows(argc, argv);
  if (args.empty()) return ListClasses();
  return RunBatch(argc, argv);
}
