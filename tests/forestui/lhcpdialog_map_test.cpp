// The stand dialog opened from the map window: the window's script builds
// the "Výběr" tool and the "Atributy" button; a click selects the stand
// group under the mouse, the button's script runs the dialog with the
// group's values, OK changes the model and the map is drawn anew.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

#include <filesystem>
#include <string>

#include "core/commands/commandline.h"
#include "core/tools/tool.h"
#include "forestui/qt/forestuiqt.h"
#include "geometry/projection.h"
#include "render/drawing/device.h"
#include "geometry/qt/qtcanvas.h"
#include "lhcp_fixture.h"
#include "map_support.h"
#include "render/drawing/featureinterprets.h"
#include "render/drawing/standardscript.h"
#include "shell/frameselection.h"
#include "shell/graphicform.h"
#include "shell/qt/shellqt.h"
#include "ui/inputevents.h"

namespace sulka::testing {
namespace {

const std::string kLhcpData = std::string(SULKA_SOURCE_DIR) + "/data/";

class LHCPMapTest : public LHCPTest {
 protected:
  void SetUp() override {
    LHCPTest::SetUp();
    // The program registers these after the script library.
    RegisterStandardScriptModule();
    RegisterSheetAndForestInterpretModule();
    world->SetMainTool(new TTechnology());
    Services().Install(ServiceSet().With(QtShellServices()).With(QtBitmapServices()).With(QtForestUiServices()));
    forest->SetUpdateAll(true);
    // The groups in colours of their own, so that a change shows.
    for (Tgis_PorostniSkupina* g : {g1a, g2b, g3}) {
      g->Barva = -0x3E0;
      g->Znacka = 1;
    }
    data->ExtendByChildren();
  }
  void TearDown() override {
    DeliverAll();
    LHCPTest::TearDown();
    QApplication::processEvents();
  }
  void DeliverAll() { DeliverAllMessages(services); }
  bool RunScript(const std::string& file) { return RunScriptFile(services, kLhcpData + file); }
  TGraphicForm* Window() {
    TElement* e = world->FindElementByName("MAPA");
    return e ? e->As<TGraphicForm>() : nullptr;
  }
  QImage Picture(TGraphicForm* w, const char* name) { return GrabPicture(w, name); }
};

TEST_F(LHCPMapTest, TheSelectedGroupsAttributesAreEditedFromTheMap) {
  ASSERT_TRUE(RunScript("OknoMapy.zof"));
  TGraphicForm* w = Window();
  ASSERT_NE(w, nullptr);
  w->SetPropertyText("ActiveToolName", "Vyber");
  DeliverAll();
  auto* vyber = w->GetActiveTool() ? w->GetActiveTool()->As<TFrameSelectionTool>() : nullptr;
  ASSERT_NE(vyber, nullptr);
  const QImage before = Picture(w, "sulka_lhcp_map_before.png");

  // A click in the middle of group 2b.
  ClickAt(vyber, w, 150, 50);
  ASSERT_EQ(vyber->Selected(), g2b);

  std::string shown;
  DialogDriver::Instance()
      .Queue()
      .Do([&](IForm& f) { shown = f.FindControl("ed_Skupina")->Caption() + " " + f.FindControl("ed_Porost")->Caption(); })
      .SetText("ed_Skupina", "7")
      .Click("b_OK");
  ASSERT_TRUE(RunScript("Mapa_Atributy.zof"));
  EXPECT_EQ(shown, "2b a");
  EXPECT_EQ(g2b->GetName(), "7");
  EXPECT_EQ(PathOf(g2b), "1/2/3/A/a/7");
  // The window drew its picture anew, the group in its new colour.
  EXPECT_NE(Picture(w, "sulka_lhcp_map_after.png"), before);
}

}  // namespace
}  // namespace sulka::testing
