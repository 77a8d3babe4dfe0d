// The parcel dialog opened from the map window: the window's script builds
// the "Výběr parcel" tool and the "Atributy parcel" button; a click selects
// the parcel group under the mouse, the button's script runs the dialog in
// group mode with the group's values, OK changes the model and the map is
// drawn anew.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

#include <filesystem>
#include <string>

#include "core/commands/commandline.h"
#include "core/tools/tool.h"
#include "forestui/qt/forestuiqt.h"
#include "geometry/projection.h"
#include "geometry/qt/qtcanvas.h"
#include "katastrp_fixture.h"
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

const std::string kParcelData = std::string(SULKA_SOURCE_DIR) + "/data/";

class KatastrPMapTest : public KatastrPTest {
 protected:
  void SetUp() override {
    KatastrPTest::SetUp();
    RegisterStandardScriptModule();
    RegisterSheetAndForestInterpretModule();
    world->SetMainTool(new TTechnology());
    Services().Install(ServiceSet().With(QtShellServices()).With(QtBitmapServices()).With(QtForestUiServices()));
    for (Tgis_SkupinaParcel* g : {skp12, skp13}) {
      g->Barva = -0x3E0;
      g->Znacka = 1;
    }
    // The window shows the data's box: the model's box holds its territories.
    parcels->ExtendByChildren();
    data->ExtendByChildren();
  }
  void TearDown() override {
    DeliverAll();
    KatastrPTest::TearDown();
    QApplication::processEvents();
  }
  void DeliverAll() { DeliverAllMessages(services); }
  bool RunScript(const std::string& file) { return RunScriptFile(services, kParcelData + file); }
  QImage Picture(TGraphicForm* w, const char* name) { return GrabPicture(w, name); }
};

TEST_F(KatastrPMapTest, TheSelectedParcelGroupIsEditedFromTheMap) {
  ASSERT_TRUE(RunScript("OknoMapy.zof"));
  TElement* found = world->FindElementByName("MAPA");
  TGraphicForm* w = found ? found->As<TGraphicForm>() : nullptr;
  ASSERT_NE(w, nullptr);
  w->SetPropertyText("ActiveToolName", "VyberParcel");
  DeliverAll();
  auto* vyber = w->GetActiveTool() ? w->GetActiveTool()->As<TFrameSelectionTool>() : nullptr;
  ASSERT_NE(vyber, nullptr);
  const QImage before = Picture(w, "sulka_katastrp_map_before.png");

  // A click in the middle of group 13.
  ClickAt(vyber, w, 150, 50);
  ASSERT_EQ(vyber->Selected(), skp13);

  std::string shown;
  DialogDriver::Instance()
      .Queue()
      .Do([&](IForm& f) {
        shown = f.Caption() + ": " + f.FindControl("ed_KU")->Caption() + " " + f.FindControl("ed_SkParc")->Caption();
      })
      .SetText("ed_Kategorie", "32")
      .SetText("ed_SkParc", "12")
      .Click("b_OK");
  ASSERT_TRUE(RunScript("Mapa_AtributyParcel.zof"));
  EXPECT_EQ(shown, "Skupina parcel: 600 13");
  // Renumbered to 12, the group merged into group 12.
  EXPECT_EQ(AreaCount(skp13), 0);
  EXPECT_EQ(AreaCount(skp12), 2);
  EXPECT_EQ(skp12->KATPAR_KOD, 32);
  EXPECT_NE(Picture(w, "sulka_katastrp_map_after.png"), before);
}

}  // namespace
}  // namespace sulka::testing
