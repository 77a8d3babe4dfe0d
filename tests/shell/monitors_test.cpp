// The coordinate and scale monitors: what they show for the pointer and
// the projection, their display switches, the typed scales, that they
// leave the window its messages, and how a tool group makes them with
// the window's device; the classes of the viewer tools and monitors by
// name.

#include <gtest/gtest.h>

#include <functional>

#include "core/base/strutil.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/model.h"
#include "core/elements/owned.h"
#include "geometry/page.h"
#include "geometry/projection.h"
#include "render/drawing/device.h"
#include "shell/graphicform.h"
#include "shell/monitors.h"
#include "shell/toolgroup.h"
#include "shell/viewertools.h"
#include "shell_fixture.h"
#include "ui/inputevents.h"

namespace sulka::testing {
namespace {

// Runs a coordinate and a scale monitor against a canvas device with a known projection. The
// fixture hangs a recorder and a device in the world; the tests add monitors to the recorder, hand
// them messages, click their controls and read the captions back. What a monitor posts arrives in
// the recorder's list after Deliver(), so the tests call that before they look there. The last two
// tests leave the recorder aside: one lets a real window's tool group make the monitors, the other
// looks the classes up by name.
constexpr int32_t kMonitorPageWidth = 200;
constexpr int32_t kMonitorPageHeight = 100;

// Keeps the program's decimal separator for the test's length.
class ScopedSeparator {
 public:
  // The old separator is read in the initializer list, before the body replaces it. Restoring it
  // in the destructor also covers a test that an ASSERT leaves early.
  explicit ScopedSeparator(char c) : previous_(DecimalSeparator()) { SetDecimalSeparator(c); }
  ~ScopedSeparator() { SetDecimalSeparator(previous_); }

 private:
  char previous_;
};

class MonitorsTest : public ShellTest {
 protected:
  // The page gets its rectangle and resolution before Recalculate, which is handed that page. The
  // tests' expected -700000 and -1100000 rest on the point and the scale given here.
  void SetUp() override {
    ShellTest::SetUp();
    owner = new TShellRecorder();
    world->SetNextElement(owner);
    device = new TCanvasDevice();
    device->GetPage()->PageRect = {0, 0, kMonitorPageWidth, kMonitorPageHeight};
    device->GetPage()->SetResolution(10000, 10000);
    // The page's middle pixel (100, 50) shows this model point.
    device->GetProjection()->Recalculate({-700000, -1100000}, device->GetPage(), 1000);
    world->SetNextElement(device);
  }
  // The tool joins the owner before it gets its device, and no test frees the pointer returned.
  // With withDevice false the monitor stays without a device, as the test of the idle monitors
  // needs.
  template <class Tool>
  Tool* Make(bool withDevice = true) {
    auto* t = new Tool();
    owner->AddTool(t);
    if (withDevice) t->SetDevice(device);
    return t;
  }
  // HandleMessage gets the message pointer and the flag as variables it can change, so the message
  // is freed here only if the pointer is still set afterwards. The result is the flag: true would
  // mean that the tool took the message.
  bool Send(TTool* tool, int32_t code, int32_t x = 0, int32_t y = 0) {
    auto* m = new TFenraMouseEvent(code, nullptr, nullptr, nullptr);
    m->X = x;
    m->Y = y;
    TFenraMessage* msg = m;
    bool handled = false;
    tool->HandleMessage(msg, handled);
    if (msg) msg->Free();
    return handled;
  }
  // A missing frame or control gives "?", which keeps it apart from a control whose caption is
  // empty.
  static std::string Text(TFenraFrame* tool, const char* name) {
    IControl* c = tool->GetFrame() ? tool->GetFrame()->FindControl(name) : nullptr;
    return c ? c->Caption() : "?";
  }
  // The tool must already have its frame. A name that is not found clicks nothing, so a misspelt
  // one shows up only in the expectations that follow.
  static void Click(TFenraFrame* tool, const char* name) {
    if (IControl* c = tool->GetFrame()->FindControl(name)) c->Click();
  }

  TShellRecorder* owner = nullptr;
  TCanvasDevice* device = nullptr;
};

// 99.456 is rounded to 99,46, while 99.5 gets no zero added and 2500.4 loses its decimal
// altogether. The virtual scale stays at 5000 through all rows, so setting the scale must not
// disturb it.
TEST_F(MonitorsTest, TheScaleShowsAtMostTwoDecimals) {
  struct Row {
    double scale;
    char separator;
    const char* shown;
  };
  const Row rows[] = {
      {99.5, ',', "99,5"}, {99.5, '.', "99.5"},   {2500, ',', "2500"},
      {2500.4, ',', "2500"}, {99.456, ',', "99,46"}, {12, '.', "12"},
  };
  auto* monitor = Make<TScaleMonitorFrame>();
  for (const Row& r : rows) {
    SCOPED_TRACE(r.shown);
    // Lives for one row, so the next row starts from the program's own separator again.
    ScopedSeparator separator(r.separator);
    device->GetProjection()->SetScale(r.scale);
    EXPECT_FALSE(Send(monitor, CodeOf(MessageCode::Redraw)));
    EXPECT_EQ(Text(monitor, "ed_Scale"), r.shown);
    EXPECT_EQ(Text(monitor, "ed_VirtualScale"), "5000");
  }
}

// The rows share one monitor and build on each other: a click switches from the state the row
// before left. That is why l_X turns the model values into S-JTSK in the second row but adds
// seconds in the last, where the monitor already shows WGS84. Reordering rows changes what the
// clicks do.
TEST_F(MonitorsTest, TheCoordinatesFollowThePointerAndTheSwitches) {
  struct Row {
    const char* name;
    const char* click;  // the label clicked before the move; nullptr none
    const char* first;  // the captions, at once after the click
    const char* second;
    std::function<void(const std::string& x, const std::string& y)> values;
    // Follows the sign shown in the S-JTSK row, but stays the model's x while degrees are shown.
    double rX;
  };
  const std::vector<Row> rows = {
      {"model coordinates", nullptr, "X:", "Y:",
       [](const std::string& x, const std::string& y) {
         EXPECT_EQ(x, "-700000");
         EXPECT_EQ(y, "-1100000");
       },
       -700000},
      {"S-JTSK, positive", "l_X", "Y:", "X:",
       [](const std::string& x, const std::string& y) {
         // S-JTSK counts Y to the west and X to the south, so the model's x of -700000 appears as
         // 700000 under the label "Y:".
         EXPECT_EQ(x, "700000");
         EXPECT_EQ(y, "1100000");
       },
       700000},
      {"back to the model", "l_Y", "X:", "Y:",
       [](const std::string& x, const std::string&) { EXPECT_EQ(x, "-700000"); }, -700000},
      {"WGS84 in degrees and minutes", "Label1", "N:", "E:",
       [](const std::string& x, const std::string& y) {
         // rfind with start 0 can match only at the beginning, so a result of 0 means that the
         // text starts with these degrees.
         EXPECT_EQ(x.rfind("49° ", 0), 0u) << x;
         EXPECT_EQ(y.rfind("15° ", 0), 0u) << y;
         EXPECT_EQ(x.find("''"), std::string::npos);
       },
       -700000},
      {"WGS84 with seconds", "l_X", "N:", "E:",
       [](const std::string& x, const std::string&) { EXPECT_NE(x.find("''"), std::string::npos) << x; },
       -700000},
  };
  ScopedSeparator separator(',');
  auto* monitor = Make<TCoordMonitorFrame>();
  ASSERT_NE(monitor->GetFrame(), nullptr);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // A pixel away first, so that the values change with the move.
    Send(monitor, CodeOf(MessageCode::MouseMove), 0, 0);
    // Taken after the move to pixel (0, 0), so the check after the click can tell that only the
    // axis labels changed.
    const std::string before = Text(monitor, "l_X");
    if (r.click) Click(monitor, r.click);
    EXPECT_EQ(Text(monitor, "Label1"), r.first);
    EXPECT_EQ(Text(monitor, "Label2"), r.second);
    EXPECT_EQ(Text(monitor, "l_X"), before);  // the values wait for the pointer
    // A drag message this time, where the first move was a plain mouse move: both have to update
    // the values.
    EXPECT_FALSE(Send(monitor, CodeOf(MessageCode::DragOver), 100, 50));
    r.values(Text(monitor, "l_X"), Text(monitor, "l_Y"));
    EXPECT_EQ(monitor->iX, 100);
    EXPECT_EQ(monitor->iY, 50);
    EXPECT_DOUBLE_EQ(monitor->rX, r.rX);
  }
}

// The coordinates keep their initial "0" and the scale box stays empty. The typed 2000 would set a
// projection and post messages if there were a device; here nothing reaches the owner.
TEST_F(MonitorsTest, WithoutADeviceAMonitorShowsAndChangesNothing) {
  auto* coords = Make<TCoordMonitorFrame>(false);
  auto* scale = Make<TScaleMonitorFrame>(false);
  Send(coords, CodeOf(MessageCode::MouseMove), 100, 50);
  EXPECT_EQ(Text(coords, "l_X"), "0");
  EXPECT_EQ(coords->iX, 0);
  Send(scale, CodeOf(MessageCode::Redraw));
  EXPECT_EQ(Text(scale, "ed_Scale"), "");
  scale->GetFrame()->FindControl("ed_Scale")->SetCaption("2000");
  Click(scale, "BitBtn1");
  Deliver();
  EXPECT_TRUE(owner->seen.empty());
}

TEST_F(MonitorsTest, TypedScalesSetTheProjection) {
  struct Row {
    const char* box;
    const char* button;
    const char* typed;
    std::function<double(TPageProjection*)> read;
    double expected;
  };
  const std::vector<Row> rows = {
      {"ed_Scale", "BitBtn1", "2000", [](TPageProjection* p) { return p->GetScale(); }, 2000},
      {"ed_VirtualScale", "BitBtn2", "10000", [](TPageProjection* p) { return p->GetVirtualScale(); }, 10000},
  };
  auto* monitor = Make<TScaleMonitorFrame>();
  for (const Row& r : rows) {
    SCOPED_TRACE(r.box);
    // Drops the previous row's messages, so that the count of two below belongs to this row alone.
    owner->seen.clear();
    monitor->GetFrame()->FindControl(r.box)->SetCaption(r.typed);
    Click(monitor, r.button);
    // The projection has its new scale as soon as the click returns; the messages about it are
    // seen only after Deliver().
    EXPECT_DOUBLE_EQ(r.read(device->GetProjection()), r.expected);
    Deliver();
    // ASSERT rather than EXPECT, because the next lines index into the list.
    ASSERT_EQ(owner->seen.size(), 2u);
    EXPECT_EQ(owner->seen[0].code, 36);
    EXPECT_EQ(owner->seen[1].code, 56);
    EXPECT_EQ(owner->seen[1].data, HandleOf(device->GetProjection()));
  }
}

// Monitors see every message of the window first: they take none of them,
// so the window still zooms by the wheel, closes, and shows its cursor.
TEST_F(MonitorsTest, MonitorsLeaveTheWindowItsMessages) {
  auto* coords = Make<TCoordMonitorFrame>();
  auto* scale = Make<TScaleMonitorFrame>();
  // The element type is spelled out because the two pointers have different classes and meet only
  // in TTool.
  for (TTool* monitor : std::vector<TTool*>{coords, scale}) {
    SCOPED_TRACE(monitor->ClassName());
    for (int32_t code : {1, 2, 3, 9, 34, 36, 50, 66, 67, 69, 70, 71, 73, 75, 78}) {
      SCOPED_TRACE(code);
      EXPECT_FALSE(Send(monitor, code, 10, 10));
    }
    Deliver();
    // The window's close message did not close the monitor.
    EXPECT_TRUE(owner->seen.empty());
    EXPECT_NE(owner->FindTool(monitor->GetName()), nullptr);
  }
}

TEST_F(MonitorsTest, AToolGroupMakesMonitorsOnTheWindowsDevice) {
  auto* window = new TGraphicForm();
  world->SetNextElement(window);
  // Naming a new group makes the window add one, which the next line finds under the same name.
  window->SetNewGroupName("Monitory");
  auto* group = window->FindTool("Monitory")->As<TExtendedToolGroup>();
  ASSERT_NE(group, nullptr);
  for (const char* cls : {"TCoordMonitorFrame", "TScaleMonitorFrame"}) {
    SCOPED_TRACE(cls);
    auto* model = new TToolModel();
    // The tool made from the model carries the model's name; the lookup after SetNewToolByModel
    // relies on it.
    model->SetName(std::string("m_") + cls);
    model->ElementClassName = cls;
    group->SetNewToolByModel(model);
    auto* monitor = group->FindTool(std::string("m_") + cls)->As<TFenraFrame>();
    ASSERT_NE(monitor, nullptr);
    EXPECT_EQ(monitor->GetDevice(), window->GetDevice());
    // The frame stands in the group's bar, after what came before it.
    ASSERT_NE(monitor->GetFrame(), nullptr);
    EXPECT_EQ(monitor->GetFrame()->Parent(), group->GetControl());
    // The first monitor is tool 0 and finds one button in the bar, the second finds two.
    EXPECT_EQ(group->ButtonCount(), monitor == group->GetTool(0) ? 1 : 2);
  }
  EXPECT_GE(group->GetControl()->Height(), TScaleMonitor_Frame::kHeight);
  // The buttons stand side by side without a gap: the second begins where the coordinate frame's
  // width ends.
  EXPECT_EQ(group->Button(1)->Left(), group->Button(0)->Left() + TCoordMonitor_Frame::kWidth);
}

TEST(ViewerClassesTest, RegisteredByName) {
  for (const char* name :
       {"TStandardViewer", "TShiftImage", "TTestControlTool", "TCoordMonitorFrame", "TScaleMonitorFrame"}) {
    SCOPED_TRACE(name);
    const ElementClass* cls = FindElementClass(name);
    ASSERT_NE(cls, nullptr);
    // Created through the catalogue entry alone, without naming the C++ type. Owned frees the
    // object at the end of each round.
    Owned<TElement> e(cls->Create());
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->ClassName(), name);
  }
  // These are reachable by name as published properties; a negative index would mean that the
  // class does not know the name.
  for (const char* property : {"iX", "iY", "rX", "rY"})
    EXPECT_GE(TCoordMonitorFrame::StaticClass().IndexOfProp(property), 0) << property;
}

}  // namespace
}  // namespace sulka::testing
