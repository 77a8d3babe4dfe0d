#include "app/qt/program.h"

#include <string>

#include "app/maintool/hooks.h"
#include "app/maintool/maintool.h"
#include "core/elements/messagecodes.h"
#include "core/tools/world.h"
#include "app/maintool/project.h"
#include "app/qt/mainform.h"
#include "core/elements/owned.h"
#include "core/qt/progressmonitor.h"
#include "forestdata/inventory/qt/sourcesearchform.h"
#include "forestdata/inventory/qt/transferdialogs.h"
#include "forestui/qt/forestuiqt.h"
#include "geometry/printer.h"
#include "geometry/qt/qtcanvas.h"
#include "geometry/qt/qtprintspooler.h"
#include "platform/process.h"
#include "platform/qt/qtservices.h"
#include "platform/qt/qtserialdevice.h"
#include "platform/qt/qtworkprogress.h"
#include "render/layout/desktopinterprets.h"
#include "render/models/layerimport.h"
#include "render/layout/printdialog.h"
#include "render/qt/layimpform.h"
#include "render/qt/prndlg.h"
#include "render/qt/qtpicture.h"
#include "script/editor/qt/zofeditorwindow.h"
#include "shell/confirmdialog.h"
#include "shell/projectdialog.h"
#include "shell/qt/shellqt.h"
#include "ui/qt/qtdesktop.h"
#include "ui/qt/qtwidgets.h"
#include "ui/qt/stdimageform.h"

namespace sulka {
namespace {

// The shell's dialogs in place of the main tool's plain questions.
MainToolHooks ShellDialogs() {
  MainToolHooks hooks;
  hooks.confirm = [](const std::string& caption, const std::string& text) {
    return FenraConfirmEx(caption, text) == kResultYes;
  };
  hooks.newProject = [](const std::string&, const std::string& folder) {
    // The dialog names itself "Nový projekt" when it makes a new project.
    NewProjectAnswer answer;
    Owned<TLHCProjectDialog> dialog(new TLHCProjectDialog());
    dialog->ProjectDirectory = folder;
    dialog->DoIt();
    answer.Result = dialog->Result;
    Owned<TElement> made(dialog->GetOutput());
    dialog->SetOutput(nullptr);
    if (answer.Result == kResultOK) {
      if (auto* project = dynamic_cast<TFENRALHCProject*>(made.get())) {
        made.release();
        answer.Project = project;
        answer.ProjectDirectory = dialog->ProjectDirectory;
      }
    }
    return answer;
  };
  hooks.projectIntro = [](const std::string& last, bool dontView, bool autoLast) {
    ProjectIntroAnswer answer{0, dontView, autoLast};
    Owned<TProjectIntroDialog> dialog(new TProjectIntroDialog());
    dialog->SetLastProject(last);
    dialog->DoIt();
    answer.Result = dialog->Result;
    answer.DontViewDialog = dialog->GetDontViewDialog();
    answer.AutoLastProject = dialog->GetAutoLastProject();
    return answer;
  };
  hooks.loadCursor = [](int number, const std::string& path) { return LoadScreenCursor(number, path); };
  // Tools' progress shows in the progress monitor: made on a process's start
  // as a child tool of the main tool, it closes with its last process and
  // its owner frees it, so a later start makes a new one.
  hooks.progress = [](TFenraMessage* msg) {
    static ElementRef<TProgressMonitor> monitor;
    TProgressMonitor* m = monitor.get();
    if (m && m->IsBeingFreed()) m = nullptr;
    if (!m) {
      if (msg->Message != CodeOf(MessageCode::ProgressStart)) return;
      TWorld* world = World();
      TElement* mainTool = world ? world->GetMainTool() : nullptr;
      auto* owner = mainTool ? mainTool->As<TTechnology>() : nullptr;
      if (!owner) return;
      m = new TProgressMonitor();
      owner->AddTool(m);
      monitor = m;
    }
    bool handled = false;
    TFenraMessage* var = msg;
    m->HandleMessage(var, handled);
  };
  // "Zobrazení → Editor jazyka ZOF" and the explorer's "Zof": a new editor
  // on the element (the world when none); the other windows are not ours.
  hooks.openWindow = [](int32_t code, TElement* data) {
    if (code != CodeOf(MessageCode::ScriptDialog)) return;
    TWorld* world = World();
    TElement* mainTool = world ? world->GetMainTool() : nullptr;
    auto* main = mainTool ? mainTool->As<TOldMainTool>() : nullptr;
    OpenZofEditor(data, main ? main->GetOptionsFileName() : TOldMainTool::OptionsFileName());
  };
  return hooks;
}

}  // namespace

ServiceSet QtServices() {
  return ServiceSet()
      .With(QtBitmapServices())
      .With(QtPrinterServices())
      .With(QtShellServices())
      .With(QtForestUiServices())
      .With(QtForestInventoryServices())
      .With(QtTransferDialogServices())
      .With(QtPrintDialogServices())
      .With(QtImageWindowServices())
      .With(QtDesktopServices())
      .With(QtPictureServices())
      .With(QtLayerImportServices())
      .With<ProgramLauncherService>(QtProgramLauncherInstance())
      .With<WorkProgressService>(QtWorkProgressInstance())
      .With(QtSerialServices())
      .With<MainHooksService>(ShellDialogs())
      .With(QtMainWindowServices());
}

void ResetProgramServices() {
  FreePrinter();
  ReleaseDesktopSounds();
  Services().Reset();
}

}  // namespace sulka
