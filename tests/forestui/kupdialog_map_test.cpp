// The territory dialog opened from the map window: the window's script
// builds the "Výběr KÚ" tool and the "Katastr" button; a click finds the
// territory under the mouse, the button's script runs the dialog with the
// territory's values and OK changes the parcel model.

#include <gtest/gtest.h>

#include <QApplication>

#include <string>

#include "core/base/paths.h"
#include "core/commands/commandline.h"
#include "core/tools/tool.h"
#include "forestmodel/selectors.h"
#include "forestui/qt/forestuiqt.h"
#include "geometry/projection.h"
#include "geometry/qt/qtcanvas.h"
#include "kup_fixture.h"
#include "map_support.h"
#include "render/drawing/device.h"
#include "render/drawing/featureinterprets.h"
#include "render/drawing/standardscript.h"
#include "shell/frameselection.h"
#include "shell/graphicform.h"
#include "shell/qt/shellqt.h"
#include "ui/inputevents.h"

namespace sulka::testing {
namespace {

const std::string kDataFolder = std::string(SULKA_SOURCE_DIR) + "/data/";

class KUPMapTest : public KUPTest {
 protected:
  void SetUp() override {
    KUPTest::SetUp();
    RegisterStandardScriptModule();
    RegisterSheetAndForestInterpretModule();
    world->SetMainTool(new TTechnology());
    Services().Install(ServiceSet().With(QtShellServices()).With(QtBitmapServices()).With(QtForestUiServices()));
    // The boxes the window's first view fits.
    parcels->SetUpdateAll(true);
    parcels->ExtendByChildren();
    data->ExtendByChildren();
    // The window's script calls its parts by plain names from the data folder.
    savedData = DataFolder();
    SetDataFolder(kDataFolder);
  }
  void TearDown() override {
    DeliverAll();
    SetDataFolder(savedData);
    KUPTest::TearDown();
    QApplication::processEvents();
  }
  void DeliverAll() { DeliverAllMessages(services); }
  bool RunScript(const std::string& file) { return RunScriptFile(services, kDataFolder + file); }
  std::string savedData;
};

TEST_F(KUPMapTest, TheTerritoryUnderTheClickIsEditedFromTheMap) {
  ASSERT_TRUE(RunScript("OknoMapy.zof"));
  auto* w = world->FindElementByName("MAPA") ? world->FindElementByName("MAPA")->As<TGraphicForm>() : nullptr;
  ASSERT_NE(w, nullptr);
  w->SetPropertyText("ActiveToolName", "VyberKU");
  DeliverAll();
  auto* vyber = w->GetActiveTool() ? w->GetActiveTool()->As<TFrameSelectionTool>() : nullptr;
  ASSERT_NE(vyber, nullptr);

  // A click in the middle of territory 600.
  ClickAt(vyber, w, 50, 50);

  auto* selector = vyber->GetFrameSelector() ? vyber->GetFrameSelector()->As<TParcelModelSelector>() : nullptr;
  ASSERT_NE(selector, nullptr);
  EXPECT_EQ(selector->GetActualKatastr(), k600);
  std::string shown;
  DialogDriver::Instance()
      .Queue()
      .Do([&](IForm& f) {
        shown = f.Caption() + "|" + f.FindControl("ed_KU")->Caption() + " " + f.FindControl("ed_Nazev")->Caption();
      })
      .SetText("ed_Nazev", "Vranov nad Dyjí")
      .Click("b_OK");
  ASSERT_TRUE(RunScript("Mapa_AtributyKU.zof"));
  EXPECT_EQ(shown, "Katastrální území|600 Vranov");
  EXPECT_EQ(k600->Nazev, "Vranov nad Dyjí");
  EXPECT_EQ(k600->Znacka, 1);
}

}  // namespace
}  // namespace sulka::testing
