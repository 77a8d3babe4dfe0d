// The tablet through the real map window, its line two pseudo-terminals
// that socat joins, the test at the tablet's end: "Nastavení" → "Test"
// shows what the tablet sends; "Zapnout" turns the light green;
// "Transformace" → "Nová", three clicks at known map points each with a
// puck record, a right click and "Použít" keep three identical points with
// their residuals in "TrTable.ott"; then a record moves the cross and a
// puck button posts the model point to the window's active tool.
#include <gtest/gtest.h>

#include "journey_fixture.h"

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QTest>

#include "core/base/paths.h"
#include "core/elements/classbuilder.h"
#include "core/elements/owned.h"
#include "core/files/objectloader.h"
#include "core/tools/world.h"
#include "digitising/tabletforms.h"
#include "digitising/tabletmanager.h"
#include "exchange/serial/tablet.h"
#include "geometry/transformation.h"
#include "shell/graphicform.h"
#include "shell/toolgroup.h"
#include "shell/transformationdialog.h"
#include "support/platform/socatpair.h"
#include "ui/inputevents.h"
#include "ui/interfacetool.h"
#include "ui/qt/qtwidgets.h"
#include "ui/widgets.h"

namespace sulka {

// A tool that keeps the tablet points it is given.
class TTabletPointRecorder : public TInterfaceTool {
  SULKA_CLASS(TTabletPointRecorder, TInterfaceTool)
 public:
  TTabletPointRecorder() = default;
  struct Point {
    int32_t action;
    double x, y;
  };
  std::vector<Point> points;
  void OnExternalDeviceEvent(TFenraMessage*& msg, bool& handled) override {
    auto* e = msg ? msg->As<TFenraExternalDeviceEvent>() : nullptr;
    if (!e) return;
    points.push_back({e->Action(), e->X(), e->Y()});
    handled = true;
  }
};
SULKA_DEFINE_CLASS(TTabletPointRecorder, "T_Tests") {}

namespace {

namespace fs = std::filesystem;
using testing::MapJourney;
using testing::RunUntil;

class TabletJourney : public MapJourney {
 protected:
  TabletJourney() : MapJourney("tabletjourney") {}
  void SetUp() override {
    MapJourney::SetUp();
    savedWindows_ = GetWindowsDir();
    fs::create_directories(base_ / "settings");
    SetWindowsDir((base_ / "settings").string());
  }
  void TearDown() override {
    MapJourney::TearDown();
    SetWindowsDir(savedWindows_);
  }
  static TTabletManagerFrame* Manager() {
    TTool* bar = Map() ? Map()->FindTool("Digitalizace") : nullptr;
    auto* group = bar ? bar->As<TExtendedToolGroup>() : nullptr;
    TTool* tool = group ? group->FindTool("Tablet") : nullptr;
    return tool ? tool->As<TTabletManagerFrame>() : nullptr;
  }
  static void Press(IControl* c) {
    auto* b = qobject_cast<QAbstractButton*>(WidgetOf(c));
    ASSERT_NE(b, nullptr);
    QTest::mouseClick(b, Qt::LeftButton);
  }
  // A record of the text tablet: X, Y and the button.
  static std::string Record(int x, int y, int button) {
    char line[32];
    std::snprintf(line, sizeof line, "%05d,%05d,%d\r\n", x, y, button);
    return line;
  }

  std::string savedWindows_;
};

TEST_F(TabletJourney, SettingsCaptureAndDigitising) {
  testing::SocatPair pair;
  ASSERT_TRUE(pair.Ready()) << "socat did not join the pseudo-terminals";
  const std::string config = (base_ / "tablet.tot").string();
  std::ofstream(config, std::ios::binary) << "'" << pair.Port()
                                          << "'\r\n9600\r\n'N'\r\n8\r\n1\r\n''\r\n'XXXXX,YYYYY,B'\r\n''\r\n";
  ASSERT_NE(Open(), nullptr) << Boxes();
  TTabletManagerFrame* tablet = Manager();
  ASSERT_NE(tablet, nullptr);
  tablet->ConfigFile = config;
  ShowBar("bar_Digitalizace");
  Settle();
  IControl* frame = tablet->GetFrame();
  ASSERT_NE(frame, nullptr);
  for (const char* part : {"TabletPanel", "TabletButton", "mi_Run", "mi_Settings", "mi_Transform", "mi_ShowTrafo"})
    ASSERT_NE(frame->FindControl(part), nullptr) << part;

  // "Nastavení" → "Test": what the tablet sends shows in the dialog.
  std::string status, x, y, button;
  DialogDriver::Instance()
      .Queue()
      .Expect("TabletDialog_Form")
      .Do([&](IForm& f) {
        Press(f.FindControl("b_Test"));
        status = f.FindControl("l_Text")->Caption();
        pair.WritePeer(Record(1234, 567, 2));
        RunUntil([&] { return f.FindControl("l_X")->Caption() != "-"; }, 10000);
        x = f.FindControl("l_X")->Caption();
        y = f.FindControl("l_Y")->Caption();
        button = f.FindControl("l_Button")->Caption();
        Shot(WidgetOf(&f), "nastaveni");
      })
      .Result(TTabletDialog_Form::kOk);
  frame->FindControl("mi_Settings")->Click();
  Settle();
  EXPECT_EQ(status, pair.Port() + ": Tablet zřejmě funguje");
  EXPECT_EQ(x, "1234");
  EXPECT_EQ(y, "567");
  EXPECT_EQ(button, "2");
  EXPECT_FALSE(tablet->Tablet()->GetActive()) << "off again, as before";

  // "Zapnout": the light turns green.
  Press(frame->FindControl("TabletButton"));
  Settle();
  ASSERT_TRUE(tablet->Tablet()->GetActive()) << Boxes();
  EXPECT_EQ(frame->FindControl("TabletPanel")->Color(), TTabletManager_Frame::kGreen);
  Shot(WidgetOf(Map()->GetForm()), "zapnuto");

  // "Transformace" → "Nová", then three map points, each followed by the
  // same point on the tablet (button 1, then released).
  DialogDriver::Instance().Queue().Result(TTransformationTableDialog_Form::kNova);
  frame->FindControl("mi_Transform")->Click();
  Settle();
  ASSERT_EQ(tablet->Mode(), TTabletManagerFrame::kCapture);
  const std::array<QPoint, 3> pixels = {QPoint(120, 100), QPoint(500, 140), QPoint(260, 380)};
  const std::array<std::array<int, 2>, 3> pucks = {{{1000, 1000}, {5000, 1500}, {2500, 6000}}};
  std::array<TPointRec, 3> targets{};
  for (size_t i = 0; i < 3; ++i) {
    targets[i] = ModelAt(pixels[i]);
    Click(pixels[i]);
    ASSERT_TRUE(RunUntil([&] { return tablet->Step() == TTabletManagerFrame::kSourceStep; })) << i;
    pair.WritePeer(Record(pucks[i][0], pucks[i][1], 1));
    ASSERT_TRUE(RunUntil([&] { return tablet->Step() == TTabletManagerFrame::kTargetStep; }, 10000)) << i;
    pair.WritePeer(Record(pucks[i][0], pucks[i][1], 0));
  }
  Shot("body");
  // A right click opens the table; "Použít" keeps it.
  DialogDriver::Instance().Queue().Result(TTransformationTableDialog_Form::kPouzit);
  Click(QPoint(300, 300), Qt::RightButton);
  Settle();
  EXPECT_EQ(tablet->Mode(), TTabletManagerFrame::kDigitising);
  const fs::path saved = base_ / "settings" / "TrTable.ott";
  ASSERT_TRUE(fs::exists(saved));
  {
    Owned<TLoad> load(new TLoad());
    load->FileName = saved.string();
    load->DoIt();
    Owned<TElement> root(load->GetOutput());
    load->SetOutput(nullptr);
    auto* table = root ? root->As<TTransformationTable>() : nullptr;
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->GetCount(), 3);
    for (int i = 0; i < 3; ++i) {
      TIDBod* p = table->GetIDBod(i);
      EXPECT_EQ(p->Cislo, i + 1);
      EXPECT_NEAR(static_cast<double>(p->cX), targets[static_cast<size_t>(i)].X, 1e-6);
      EXPECT_EQ(static_cast<double>(p->zX), pucks[static_cast<size_t>(i)][0]);
      EXPECT_TRUE(std::isfinite(static_cast<double>(p->OdchX)));
      EXPECT_LT(std::fabs(static_cast<double>(p->OdchX)), 1e-6) << "three points fit exactly";
    }
  }

  // Digitising: a record moves the cross.
  ASSERT_TRUE(tablet->Transformation()->Valid());
  pair.WritePeer(Record(3000, 3000, 0));
  ASSERT_TRUE(RunUntil([&] { return tablet->CrossShown(); }, 10000));
  Settle();
  Shot("kriz");
  // A puck button posts the model point to the window's active tool.
  auto* recorder = new TTabletPointRecorder();
  Map()->FindTool("Digitalizace")->As<TExtendedToolGroup>()->AddTool(recorder);
  PostMessageTo(Map(), MessageCode::ActivateImageTool, Map(), recorder);
  Settle();
  pair.WritePeer(Record(3000, 3000, 1));
  ASSERT_TRUE(RunUntil([&] { return !recorder->points.empty(); }, 10000)) << Boxes();
  long double ex = 0, ey = 0;
  ASSERT_TRUE(tablet->Transformation()->TransformXY(3000, 3000, ex, ey));
  EXPECT_EQ(recorder->points[0].action, 1);
  EXPECT_NEAR(recorder->points[0].x, static_cast<double>(ex), 1e-9);
  EXPECT_NEAR(recorder->points[0].y, static_cast<double>(ey), 1e-9);
  EXPECT_EQ(Boxes(), "");
}

}  // namespace
}  // namespace sulka
