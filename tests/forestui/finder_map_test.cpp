// The finder in the map window the window's script builds, over the Qt
// widgets on the offscreen platform: its button in the tool bar, the unit
// under the mouse as the window's moves go by, "Najdi" zooming to the
// chosen unit and highlighting it, "Zvýrazni" highlighting without moving
// the view, an area without its own geometry highlighted through its
// parcels; both pages grabbed to PNG files.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QWidget>

#include <cmath>
#include <filesystem>
#include <string>

#include "core/commands/commandline.h"
#include "core/elements/owned.h"
#include "finder_fixture.h"
#include "map_support.h"
#include "forestui/qt/forestuiqt.h"
#include "geometry/projection.h"
#include "geometry/qt/qtcanvas.h"
#include "render/drawing/device.h"
#include "render/drawing/featureinterprets.h"
#include "render/drawing/standardscript.h"
#include "shell/graphicform.h"
#include "shell/qt/shellqt.h"
#include "ui/inputevents.h"
#include "ui/qt/qtwidgets.h"

namespace sulka::testing {
namespace {

const std::string kData = std::string(SULKA_SOURCE_DIR) + "/data/";

class FinderMapTest : public FinderTest {
 protected:
  void SetUp() override {
    FinderTest::SetUp();
    // The fixture's own finder is not needed: the window's script makes one.
    finder->Free();
    finder = nullptr;
    RegisterStandardScriptModule();
    RegisterSheetAndForestInterpretModule();
    world->SetMainTool(new TTechnology());
    Services().Install(ServiceSet().With(QtShellServices()).With(QtBitmapServices()).With(QtForestUiServices()));
    for (Tgis_PorostniSkupina* g : {g1a, g2b, g3, g4}) {
      g->Barva = -0x3E0;
      g->Znacka = 1;
    }
    // The window fits its view to the data's box.
    forest->SetUpdateAll(true);
    parcels->SetUpdateAll(true);
    parcels->ExtendByChildren();
    data->ExtendByChildren();
    ASSERT_TRUE(RunScript("OknoMapy.zof"));
    TElement* e = world->FindElementByName("MAPA");
    window = e ? e->As<TGraphicForm>() : nullptr;
    ASSERT_NE(window, nullptr);
    TTool* tool = window->GetMonitors() ? window->GetMonitors()->FindTool("Hledani") : nullptr;
    finder = tool ? tool->As<TLHCFinderFrame>() : nullptr;
    ASSERT_NE(finder, nullptr);
  }
  void TearDown() override {
    DeliverAll();
    FinderTest::TearDown();
    QApplication::processEvents();
  }
  void DeliverAll() { DeliverAllMessages(services); }
  bool RunScript(const std::string& file) { return RunScriptFile(services, kData + file); }
  static std::string Png(const std::string& name) {
    return (std::filesystem::temp_directory_path() / ("sulka_" + name + ".png")).string();
  }
  QImage Picture(const char* name) {
    DeliverAll();
    const std::string png = Png(name);
    EXPECT_TRUE(window->GetForm()->GrabToFile(png));
    return QImage(QString::fromStdString(png));
  }
  // The mouse over the map at the model point, as the window's image posts it.
  void MoveTo(double x, double y) {
    const TPagePoint at = window->GetDevice()->GetProjection()->ModelToPagePoint(x, y);
    auto* m = new TFenraMouseEvent(CodeOf(MessageCode::MouseMove), nullptr, window, nullptr);
    m->X = at.X;
    m->Y = at.Y;
    m->Post();
    DeliverAll();
  }
  TPageProjection* View() { return window->GetDevice()->GetProjection(); }

  TGraphicForm* window = nullptr;
};

TEST_F(FinderMapTest, TheWindowsButtonOpensTheFinderThatFollowsTheMouse) {
  IControl* frame = finder->GetFrame();
  ASSERT_NE(frame, nullptr);
  // The button stands in the window's tool bar; the finder watches the
  // window's messages among its monitors, through the window's device.
  EXPECT_NE(frame->Parent(), nullptr);
  EXPECT_EQ(finder->GetDevice(), window->GetDevice());
  ASSERT_NE(window->GetMonitors(), nullptr);
  EXPECT_NE(window->GetMonitors()->FindTool("Hledani"), nullptr);

  frame->FindControl("But")->Click();
  DeliverAll();
  ASSERT_TRUE(finder->GetActive());
  EXPECT_TRUE(frame->FindControl("But")->Checked());
  MoveTo(150, 50);
  EXPECT_EQ(ForestLabels(), "1||3|A|a|2b");
  EXPECT_TRUE(Form().Form()->GrabToFile(Png("finder-lhc")));
  MoveTo(950, 950);
  EXPECT_EQ(ForestLabels(), "?|?|?|?|?|?");

  Form().Ctl("tab_Parcely")->Click();
  MoveTo(50, 50);
  EXPECT_EQ(ParcelLabels(), "600|12|1");
  Choose("ed_KU", "600");
  Choose("ed_SkParc", "13");
  EXPECT_TRUE(Form().Form()->GrabToFile(Png("finder-parcely")));

  // Closed by its close box: the button is released.
  Form().Form()->Close();
  DeliverAll();
  EXPECT_FALSE(finder->GetActive());
  EXPECT_FALSE(frame->FindControl("But")->Checked());
}

TEST_F(FinderMapTest, NajdiZoomsToTheUnitAndHighlightsItZvyrazniOnlyHighlights) {
  finder->SetActive(true);
  DeliverAll();
  const double scaleBefore = window->GetScale();
  Choose("ed_LS", "2");
  Choose("ed_Oddeleni", "3");
  Choose("ed_Dilec", "A");
  Choose("ed_Porost", "b");
  Choose("ed_Skupina", "3");
  Form().Ctl("BitBtn1")->Click();
  const QImage found = Picture("finder-najdi");
  // The view shows the group in its middle, larger than the whole map.
  EXPECT_NEAR(View()->GetCenter_X(), 250, 1);
  EXPECT_NEAR(View()->GetCenter_Y(), 50, 1);
  EXPECT_LT(window->GetScale(), scaleBefore);
  const double cx = View()->GetCenter_X(), cy = View()->GetCenter_Y(), scale = window->GetScale();

  // "Zvýrazni" draws the same highlight in exclusive-or: drawn twice, it is
  // gone; the view stays.
  Form().Ctl("BitBtn3")->Click();
  const QImage plain = Picture("finder-plain");
  EXPECT_NE(plain, found);
  Form().Ctl("BitBtn3")->Click();
  EXPECT_EQ(Picture("finder-zvyrazni"), found);
  EXPECT_EQ(View()->GetCenter_X(), cx);
  EXPECT_EQ(View()->GetCenter_Y(), cy);
  EXPECT_EQ(window->GetScale(), scale);
}

TEST_F(FinderMapTest, AnAreaWithoutItsOwnGeometryIsHighlightedThroughItsParcels) {
  finder->SetActive(true);
  DeliverAll();
  Form().Ctl("tab_Parcely")->Click();
  Choose("ed_KU", "700");
  Form().Ctl("BitBtn2")->Click();
  const QImage found = Picture("finder-area");
  EXPECT_NEAR(View()->GetCenter_X(), 250, 1);
  EXPECT_NEAR(View()->GetCenter_Y(), 50, 1);
  // The parcel's part carries the highlight: the pixels over it change.
  Form().Ctl("BitBtn4")->Click();
  const QImage plain = Picture("finder-area-plain");
  ASSERT_EQ(found.size(), plain.size());
  // Where the map's picture stands in the window.
  const QPoint image = WidgetOf(window->Image())->mapTo(WidgetOf(window->GetForm()), QPoint(0, 0));
  const TPagePoint corner = View()->ModelToPagePoint(200, 0);
  const TPagePoint opposite = View()->ModelToPagePoint(300, 100);
  int inside = 0, outside = 0;
  for (int y = 0; y < found.height(); ++y)
    for (int x = 0; x < found.width(); ++x) {
      if (found.pixel(x, y) == plain.pixel(x, y)) continue;
      const int px = x - image.x(), py = y - image.y();
      const bool over = px >= std::min(corner.X, opposite.X) - 3 && px <= std::max(corner.X, opposite.X) + 3 &&
                        py >= std::min(corner.Y, opposite.Y) - 3 && py <= std::max(corner.Y, opposite.Y) + 3;
      ++(over ? inside : outside);
    }
  EXPECT_GT(inside, 0);
  EXPECT_EQ(outside, 0);
}

}  // namespace
}  // namespace sulka::testing
