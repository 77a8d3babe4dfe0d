// The parcel-group levelling and the parcel-model check from the sample's
// map window: its "Katastr" bar runs them on the open project and hatches
// the groups they report.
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
#include "core/elements/message.h"
#include "core/elements/owned.h"
#include "core/tools/world.h"
#include "forestmodel/forestunits.h"
#include "forestmodel/tools/skpcheck.h"
#include "forestmodel/tools/skplevelling.h"
#include "geometry/geometryclasses.h"
#include "platform/ui.h"
#include "render/drawing/colorpalette.h"
#include "render/drawing/strokefont.h"
#include "shell/graphicform.h"
#include "shell/qt/shellqt.h"
#include "support/platform/headlessservices.h"
#include "ui/widgets.h"

namespace sulka {
namespace {

namespace fs = std::filesystem;
const fs::path kData = fs::path(SULKA_SOURCE_DIR) / "data";

class ParcelChecksMapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedData = DataFolder();
    savedService = ServiceDirectory();
    base = fs::temp_directory_path() / ("sulka-parcelchecks-map-" + std::to_string(::getpid()));
    fs::remove_all(base);
    fs::copy(kData, base, fs::copy_options::recursive);
    for (const auto& font : fs::directory_iterator(kData / "fonts"))
      if (font.is_regular_file()) fs::copy_file(font.path(), base / font.path().filename());
    SetDataFolder(base.string());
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
    SetServiceDirectory(savedService);
    if (GlobalPalette()) GlobalPalette()->Free();
    fs::remove_all(base);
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
  TGraphicForm* Window() { return dynamic_cast<TGraphicForm*>(World()->FindElementByName("MAPA")); }
  QImage Picture(const char* name) {
    const std::string dir = std::getenv("SULKA_SAVE_IMAGES") ? std::getenv("SULKA_SAVE_IMAGES") : "";
    const std::string png = (dir.empty() ? fs::temp_directory_path().string() : dir) + "/" + name;
    EXPECT_TRUE(Window()->GetForm()->GrabToFile(png));
    return QImage(QString::fromStdString(png));
  }
  template <class T>
  std::vector<T*> ToolsOfWindow() {
    std::vector<T*> out;
    TTechnology* w = Window();
    for (int i = 0; i < w->ToolCount(); ++i)
      if (auto* t = w->GetTool(i) ? w->GetTool(i)->As<T>() : nullptr) out.push_back(t);
    return out;
  }

  ScopedHeadlessServices services;
  std::string savedData, savedService;
  fs::path base;
  TMainTool* tool = nullptr;
};

TEST_F(ParcelChecksMapTest, TheKatastrBarLevelsAndChecksTheOpenProject) {
  ASSERT_NE(Window(), nullptr);
  ASSERT_NE(Window()->GetForm(), nullptr);
  const QImage before = Picture("parcelchecks_map_before.png");

  RunButton("Mapa_VyrovnaniSKP.zof");
  // The municipal group is covered by its four stand groups of 1.5 ha; the
  // private one by 6.16 ha of stand groups (the clearing 2b3 lies over 2b1),
  // so only that share of it is levelled, and it is hatched.
  TEntity* data = World()->GetObjectModel()->FindElementByName("DATA")->AsEntity();
  auto* forest = data->FindElementByName("LESY")->As<Tgis_ForestModel>();
  ASSERT_NE(forest, nullptr);
  auto fixedOf = [&](int odd, const char* dilec, const char* name) {
    Tgis_PorostniSkupina* g = forest->FindOrCreateSkupinaByPath(412, 1, odd, dilec, "1", name);
    return g->GetGeometry()->As<TAreaElement>()->GetFixedArea();
  };
  EXPECT_NEAR(fixedOf(1, "a", "1a1"), 1.5, 1e-9);
  EXPECT_NEAR(fixedOf(2, "b", "2b3"), 0.16, 1e-9);
  const auto levelling = ToolsOfWindow<TVyrovnani_SKP_DET>();
  ASSERT_EQ(levelling.size(), 1u);
  EXPECT_EQ(levelling[0]->FindingCount(), 1);
  const QImage levelled = Picture("parcelchecks_map_levelled.png");
  EXPECT_NE(levelled, before);

  RunButton("Mapa_KontrolaSKP.zof");
  const auto checks = ToolsOfWindow<TKontrola_SKP>();
  ASSERT_EQ(checks.size(), 1u);
  // The sample's data holds the parcel-part layer, so only the groups whose
  // parts are not in the plan are found.
  EXPECT_EQ(checks[0]->ErrorLayerOf(TKontrola_SKP::kSKPParzar)->GetCount(), 2);
  EXPECT_EQ(checks[0]->GetOutput()->AsEntity()->FindElementByName("ARE_PAR není nastavena!"), nullptr);
  const QImage checked = Picture("parcelchecks_map_checked.png");
  EXPECT_NE(checked, levelled);
  EXPECT_NE(checked, before);
  // A later full redraw paints the map over the hatch; the window's
  // hatching monitor draws it again once the drawing has ended.
  PostMessageTo(nullptr, MessageCode::Redraw, Window(), nullptr);
  Deliver();
  EXPECT_EQ(Picture("parcelchecks_map_redrawn.png"), checked);

  // A second press runs a fresh tool in place of the first one.
  RunButton("Mapa_VyrovnaniSKP.zof");
  EXPECT_EQ(ToolsOfWindow<TVyrovnani_SKP_DET>().size(), 1u);
  EXPECT_EQ(services.ui.Texts(),
            (std::vector<std::string>{"Vyrovnání SKP: počet chyb 1", "Kontrola SKP: počet chyb 2",
                                      "Vyrovnání SKP: počet chyb 1"}));
}

}  // namespace
}  // namespace sulka
