// Sulka's entry point: registers the classes of every module, makes the main
// tool (which creates the world) and runs its start-up, then lets messages
// run until the main tool quits. With a display the main window opens.
//
// Batch use: with --batch, or where there is no display, every question
// takes its default answer and messages go to standard error; a command
// script given as an argument runs at start-up, and when it ends with
// CLOSE() the program ends. The exit status is 0 only when that script ran
// without an error. Without arguments a batch run lists the class catalogue.
// With "--map <block folder>" the program opens the main window on that
// block's map (without a display it writes the map to a PNG file).

#include <QApplication>

#include <cstdio>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/maintool/hooks.h"
#include "app/maintool/maintool.h"
#include "app/qt/blockmap.h"
#include "app/qt/mainform.h"
#include "app/registerall.h"
#include "render/qt/layimpform.h"
#include "ui/qt/qtwidgets.h"
#include "ui/qt/stdimageform.h"
#include "render/qt/prndlg.h"
#include "render/qt/qtpicture.h"
#include "core/commands/threadtools.h"
#include "core/elements/catalogue.h"
#include "core/tools/world.h"
#include "core/walk/scriptcompilers.h"
#include "core/elements/owned.h"
#include "geometry/qt/qtcanvas.h"
#include "platform/qt/qtservices.h"
#include "platform/ui.h"
#include "shell/confirmdialog.h"
#include "shell/qt/shellqt.h"
#include "ui/widgets.h"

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

int RunBatch() {
  sulka::HeadlessUi ui(/*echo=*/true);
  sulka::HeadlessMessagePump pump;
  sulka::SetUi(&ui);
  sulka::SetMessagePump(&pump);
  sulka::SetBatchMode(true);
  auto* tool = new sulka::TMainTool();
  int status = 1;
  if (sulka::World() && sulka::World()->GetMainTool() == tool) {
    tool->DoIt();
    // Without windows nothing else can post: the run ends when the queue
    // is empty or the main tool quits.
    while (!tool->Terminated() && pump.Pending() > 0) pump.ProcessMessages();
    sulka::WaitForBackgroundThreads();
    if (!tool->Terminated()) pump.ProcessMessages();
    for (const std::string& r : tool->StartScriptResults()) fmt::print("{}\n", r);
    status = BatchStatus(tool);
  }
  if (sulka::TWorld* world = sulka::World()) world->Free();
  pump.Discard();
  sulka::SetMessagePump(nullptr);
  sulka::SetUi(nullptr);
  return status;
}

// The shell's dialogs in place of the main tool's plain questions.
void InstallShellDialogs() {
  sulka::MainToolHooks& hooks = sulka::MainHooks();
  hooks.confirm = [](const std::string& caption, const std::string& text) {
    return sulka::FenraConfirmEx(caption, text) == sulka::kResultYes;
  };
  hooks.projectIntro = [](const std::string& last, bool dontView, bool autoLast) {
    sulka::ProjectIntroAnswer answer{0, dontView, autoLast};
    sulka::Owned<sulka::TProjectIntroDialog> dialog(new sulka::TProjectIntroDialog());
    dialog->SetLastProject(last);
    dialog->DoIt();
    answer.Result = dialog->Result;
    answer.DontViewDialog = dialog->GetDontViewDialog();
    answer.AutoLastProject = dialog->GetAutoLastProject();
    return answer;
  };
  hooks.loadCursor = [](int number, const std::string& path) { return sulka::LoadScreenCursor(number, path); };
}

int RunWithWindows(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("SULKA");
  sulka::InstallQtBitmaps();
  int status = 0;
  {
    sulka::ScopedQtServices services;
    sulka::InstallQtShell();
    sulka::InstallQtPrintDialogs();
    sulka::InstallQtImageWindow();
    sulka::InstallQtPictureReader();
    sulka::InstallQtLayerImportForm();
    InstallShellDialogs();
    sulka::InstallQtMainWindow();
    auto* tool = new sulka::TMainTool();
    if (sulka::World() && sulka::World()->GetMainTool() == tool) {
      tool->DoIt();
      // A start script may have quit already.
      if (!tool->Terminated()) status = QApplication::exec();
      sulka::WaitForBackgroundThreads();
    }
    if (sulka::TWorld* world = sulka::World()) world->Free();
    sulka::InstallMainWindowFactory(nullptr);
    sulka::MainHooks() = sulka::MainToolHooks{};
    sulka::SetWidgetFactory(nullptr);
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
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
  return RunBatch();
}
