#pragma once
// The sample project opened in the program's own main window on a copy of
// data/, for tests that press the sample map window's buttons: each button
// runs its script file from the copy, and pictures are grabbed from the
// window (kept in SULKA_SAVE_IMAGES when set). The project's data holder,
// its models and the window's tools are found by name.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <QApplication>
#include <QImage>

#include "app/maintool/maintool.h"
#include "app/maintool/mainwindow.h"
#include "app/qt/mainform.h"
#include "core/base/appsettings.h"
#include "core/base/paths.h"
#include "core/commands/commandline.h"
#include "core/elements/owned.h"
#include "core/tools/world.h"
#include "forestmodel/forestunits.h"
#include "forestmodel/parcels.h"
#include "geometry/geometryclasses.h"
#include "render/drawing/colorpalette.h"
#include "shell/actions.h"
#include "shell/graphicform.h"
#include "shell/toolgroup.h"
#include "shell/qt/shellqt.h"
#include "support/platform/headlessservices.h"

namespace sulka::testing {

class SampleMapWindowTest : public ::testing::Test {
 protected:
  // Folder names a test's copy of data/ in the temporary folder.
  explicit SampleMapWindowTest(std::string folder) : folder_(std::move(folder)) {}

  void SetUp() override {
    savedData = DataFolder();
    savedService = ServiceDirectory();
    base = std::filesystem::temp_directory_path() / (folder_ + "-" + std::to_string(::getpid()));
    const std::filesystem::path data = std::filesystem::path(SULKA_SOURCE_DIR) / "data";
    std::filesystem::remove_all(base);
    std::filesystem::copy(data, base, std::filesystem::copy_options::recursive);
    for (const auto& font : std::filesystem::directory_iterator(data / "fonts"))
      if (font.is_regular_file()) std::filesystem::copy_file(font.path(), base / font.path().filename());
    SetDataFolder(base.string());
    // The user's remembered bars stay in the test's folder.
    SetWindowsDir((base / "nastaveni").string());
    SetProgramArguments({(base / "samples/VRANOV.FPR").string(), (base / "Start.Zof").string()});
    Services().Install(ServiceSet().With(QtMainWindowServices()).With(QtShellServices()));
    tool = new TMainTool();
    tool->DoIt();
    Deliver();
  }
  void TearDown() override {
    if (TWorld* w = World()) w->Free();
    services.pump.ProcessMessages();
    SetProgramArguments({});
    SetDataFolder(savedData);
    SetWindowsDir("");
    SetServiceDirectory(savedService);
    if (GlobalPalette()) GlobalPalette()->Free();
    std::filesystem::remove_all(base);
  }
  void Deliver() {
    for (int i = 0; i < 20; ++i) {
      services.pump.ProcessMessages();
      QApplication::processEvents();
    }
  }
  void RunButton(const std::string& file) {
    Owned<TCommandLine> line(new TCommandLine());
    line->SetActualDirectory(base.string());
    line->SetFileName(file);
    line->DoIt();
    EXPECT_EQ(line->Error, 0) << file;
    Deliver();
  }
  // The window's own button for the script file pressed: the action runs
  // the script as a click does, from the program's folder. False when no
  // bar of the window has such a button.
  bool PressAction(const std::string& file) {
    TTechnology* w = Window();
    for (int i = 0; w && i < w->ToolCount(); ++i) {
      auto* group = w->GetTool(i) ? w->GetTool(i)->As<TExtendedToolGroup>() : nullptr;
      TActionList* actions = group ? group->GetActionList() : nullptr;
      for (int a = 0; actions && a < actions->Count(); ++a)
        if (ScriptOfAction(actions->Get(a)) == file) {
          actions->Get(a)->Execute();
          Deliver();
          return true;
        }
    }
    return false;
  }
  // Presses a button: runs its script and gives the last message shown
  // meanwhile, empty when none was.
  std::string Press(const std::string& file) {
    services.ui.Clear();
    RunButton(file);
    return services.ui.Texts().empty() ? std::string() : services.ui.Texts().back();
  }
  TGraphicForm* Window() { return dynamic_cast<TGraphicForm*>(World()->FindElementByName("MAPA")); }
  QImage Picture(const std::string& name) {
    const std::string dir = std::getenv("SULKA_SAVE_IMAGES") ? std::getenv("SULKA_SAVE_IMAGES") : "";
    const std::string png = (dir.empty() ? std::filesystem::temp_directory_path().string() : dir) + "/" + name;
    EXPECT_TRUE(Window()->GetForm()->GrabToFile(png));
    return QImage(QString::fromStdString(png));
  }

  TEntity* Data() { return World()->GetObjectModel()->FindElementByName("DATA")->AsEntity(); }
  TEntity* DataLayer(const std::string& name) {
    TElement* e = Data()->FindElementByName(name);
    return e ? e->AsEntity() : nullptr;
  }
  Tgis_ForestModel* Forest() {
    TElement* e = Data()->FindElementByName("LESY");
    return e ? e->As<Tgis_ForestModel>() : nullptr;
  }
  Tgis_ParcelModel* Parcels() {
    TElement* e = Data()->FindElementByName("KATASTR");
    return e ? e->As<Tgis_ParcelModel>() : nullptr;
  }
  // The fixed area (ha) of a sample stand group, 412/1/compartment/
  // sub-compartment/1/name.
  double GroupFixedArea(int odd, const char* dilec, const char* name) {
    Tgis_PorostniSkupina* g = Forest()->FindOrCreateSkupinaByPath(412, 1, odd, dilec, "1", name);
    return g->GetGeometry()->As<TAreaElement>()->GetFixedArea();
  }
  // The map window's tools of the class, and of the name.
  template <class T>
  std::vector<T*> ToolsOfWindow() {
    std::vector<T*> out;
    TTechnology* w = Window();
    for (int i = 0; i < w->ToolCount(); ++i)
      if (auto* t = w->GetTool(i) ? w->GetTool(i)->As<T>() : nullptr) out.push_back(t);
    return out;
  }
  std::vector<TTool*> ToolsNamed(const std::string& name) {
    std::vector<TTool*> out;
    TTechnology* w = Window();
    for (int i = 0; i < w->ToolCount(); ++i)
      if (w->GetTool(i) && w->GetTool(i)->GetName() == name) out.push_back(w->GetTool(i));
    return out;
  }

  ScopedHeadlessServices services;
  std::string savedData, savedService;
  std::filesystem::path base;
  TMainTool* tool = nullptr;

 private:
  std::string folder_;
};

}  // namespace sulka::testing
