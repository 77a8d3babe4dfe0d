// The tablet manager on the headless widgets, with the scripted serial
// line: button actions, delays, the light, capture of identical points by
// mouse and puck, the table file, digitising into message 80, and the
// settings dialog's test.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/base/paths.h"
#include "core/elements/classbuilder.h"
#include "core/elements/message.h"
#include "core/elements/owned.h"
#include "core/tools/world.h"
#include "digitising/tabletforms.h"
#include "digitising/tabletmanager.h"
#include "exchange/serial/tablet.h"
#include "geometry/projection.h"
#include "geometry/transformation.h"
#include "platform/serialdevice.h"
#include "render/drawing/device.h"
#include "shell/transformationdialog.h"
#include "support/platform/headlessservices.h"
#include "ui/inputevents.h"
#include "ui/widgets.h"

namespace sulka {

// Keeps what the manager posts to its owners.
class TTabletOwnerRecorder : public TTechnology {
  SULKA_CLASS(TTabletOwnerRecorder, TTechnology)
 public:
  TTabletOwnerRecorder() = default;
  struct Seen {
    int32_t code;
    std::string text;
    int32_t data;
    std::array<int32_t, 5> values;
  };
  std::vector<Seen> seen;
  // Copies out what the tests need, since the message may be gone when they look. The data element
  // is kept as a handle, 0 when there is none, and Values stays all zero for a message that is no
  // device event.
  void HandleMessage(TFenraMessage*& msg, bool& handled) override {
    Seen s{msg->Message, "", msg->GetData() ? HandleOf(msg->GetData()) : 0, {}};
    if (auto* t = msg->As<TFenraTextMessage>()) s.text = t->Text;
    if (auto* e = msg->As<TFenraExternalDeviceEvent>()) s.values = e->Values;
    seen.push_back(s);
    handled = true;
  }
  // Picks from everything seen since the start of the test, so a second call returns the earlier
  // messages again and the counts grow.
  std::vector<Seen> Of(MessageCode code) const {
    std::vector<Seen> out;
    for (const Seen& s : seen)
      if (s.code == CodeOf(code)) out.push_back(s);
    return out;
  }
};
SULKA_DEFINE_CLASS(TTabletOwnerRecorder, "T_Tests") {}

namespace {

namespace fs = std::filesystem;
using Script = ScriptedSerialDevice::Script;

// Builds a chain of world, owner and manager, with a drawing device beside it. The tool's messages
// reach the owner, whose record the tests read after Deliver. Clicks and tablet reports go
// straight into the tool, so their effect on its mode, step and table shows without delivery.
class TabletManager : public ::testing::Test {
 protected:
  void SetUp() override {
    // The factory shares the script with the fixture, so a test can change it later, as with
    // failOpen, and devices made afterwards get the changed script.
    Services().Set<SerialDeviceService>([s = script] { return std::make_unique<ScriptedSerialDevice>(s); });
    // The process id and the test's name keep runs side by side out of each other's files.
    dir = fs::temp_directory_path() / ("sulka-tabletmanager-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir / "settings");
    // The transformation table is saved under this directory, so it is pointed at the test's own
    // folder and put back in TearDown.
    savedWindows = GetWindowsDir();
    SetWindowsDir((dir / "settings").string());
    config = (dir / "tablet.tot").string();
    // Binary mode keeps the written line ends as they are on every platform.
    std::ofstream(config, std::ios::binary)
        << "'COM1'\r\n9600\r\n'N'\r\n8\r\n1\r\n''\r\n'XXXXX,YYYYY,B'\r\n''\r\n";
    world = new TWorld();
    owner = new TTabletOwnerRecorder();
    world->SetNextElement(owner);
    tool = new TTabletManagerFrame();
    owner->SetNextElement(tool);
    tool->ConfigFile = config;
    // A page of 400 x 200 pixels about (1000, 500) at 1:1000.
    device = new TDevice();
    device->GetPage()->PageRect = {0, 0, 400, 200};
    device->GetPage()->SetResolution(10000, 10000);
    device->GetProjection()->Recalculate({1000, 500}, device->GetPage(), 1000);
    world->SetNextElement(device);
    tool->SetDevice(device);
  }
  // Pumps before the world is freed, while the receivers live, and again after, for what freeing
  // has posted. The error code keeps a failed removal of the folder from throwing.
  void TearDown() override {
    services.pump.ProcessMessages();
    world->Free();
    services.pump.ProcessMessages();
    SetWindowsDir(savedWindows);
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  void Deliver() { services.pump.ProcessMessages(); }
  // Calls the handler directly, so the effect is there on return. The message is freed here unless
  // the tool has taken it by clearing the pointer. Button 0 takes a point and 1 is the right
  // click.
  void Click(int32_t x, int32_t y, uint8_t button) {
    auto* m = new TFenraMouseEvent(CodeOf(MessageCode::MouseDown), nullptr, tool, nullptr);
    m->X = x;
    m->Y = y;
    m->Button = button;
    TFenraMessage* msg = m;
    bool handled = false;
    tool->HandleMessage(msg, handled);
    if (msg) msg->Free();
  }
  TPointRec ModelOf(int32_t x, int32_t y) {
    TPointRec p;
    device->GetProjection()->PageToModelPoint(x, y, p.X, p.Y);
    return p;
  }
  // Three identical points: pixels and the tablet's coordinates, a scale
  // of 2 and a shift.
  void CaptureThree() {
    // The dialog runs inside the action, so its answer must be queued before the call. The same
    // holds wherever a result is queued in these tests.
    driver->Queue().Result(TTransformationTableDialog_Form::kNova);
    tool->SetPropertyText("Action_Transform", "True");
    ASSERT_EQ(tool->Mode(), TTabletManagerFrame::kCapture);
    // Every point has two halves: the click gives the target, then the puck gives the source. The
    // puck's button 1 must have action 1, so callers set the button actions first. A failed ASSERT
    // leaves only this helper, hence their ASSERT_NO_FATAL_FAILURE.
    for (const auto& px : kPixels) {
      Click(px[0], px[1], 0);
      ASSERT_EQ(tool->Step(), TTabletManagerFrame::kSourceStep);
      const TPointRec m = ModelOf(px[0], px[1]);
      // The inverse of x' = 2x + 100 and y' = 2y + 50: a model point (1000, 500) is reported by
      // the tablet as (450, 225).
      tool->TabletReport(1, true, (m.X - 100) / 2, (m.Y - 50) / 2);
      tool->TabletReport(0, true, 0, 0);
      ASSERT_EQ(tool->Step(), TTabletManagerFrame::kTargetStep);
    }
  }
  // The three pixels do not lie on one line, so they fix the transformation in both directions.
  static constexpr int32_t kPixels[3][2] = {{50, 40}, {300, 60}, {120, 170}};

  // Declared first, so the services are up before the dialog driver is made and are destroyed
  // after it.
  ScopedHeadlessServices services;
  ScopedDialogDriver driver;
  std::shared_ptr<Script> script = std::make_shared<Script>();
  fs::path dir;
  std::string savedWindows, config;
  TWorld* world = nullptr;
  TTabletOwnerRecorder* owner = nullptr;
  TTabletManagerFrame* tool = nullptr;
  TDevice* device = nullptr;
};

TEST_F(TabletManager, ButtonActionsAsFourDigits) {
  EXPECT_EQ(tool->GetBActionsString(), "0000") << "a fresh tool takes no button";
  struct Case {
    const char* text;
    const char* read;
    int32_t first;
  };
  // Missing digits are filled with their own position: "12" reads "1234" though "4321" was set
  // before, so nothing is kept from the old value. Characters that are no digits become 0, a 9
  // stays, and a fifth digit is cut off.
  for (const Case& c : {Case{"4321", "4321", 4}, Case{"12", "1234", 1}, Case{"a9x1", "0901", 0},
                        Case{"12345", "1234", 1}}) {
    tool->SetPropertyText("BActionsString", c.text);
    EXPECT_EQ(tool->GetPropertyText("BActionsString"), c.read) << c.text;
    EXPECT_EQ(tool->ButtonAction(1), c.first) << c.text;
  }
  // Only four buttons have an action; a number beyond them gives 0.
  EXPECT_EQ(tool->ButtonAction(5), 0);
}

TEST_F(TabletManager, DelaysBelow20Become50AndTheLightFollowsTheTablet) {
  // Both values lie below the limit, 19 just under it. They are raised when the tablet is switched
  // on, in the tool itself as well as in the tablet it sets up.
  tool->CharDelayTime = 0;
  tool->ExtraDelayTime = 19;
  tool->GetFrame();
  TTabletManager_Frame* frame = tool->ManagerFrame();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->Ctl("TabletPanel")->Color(), TTabletManager_Frame::kRed);
  EXPECT_FALSE(frame->Ctl("mi_Transform")->Enabled());
  tool->SetPropertyText("Action_Run", "True");
  EXPECT_EQ(tool->CharDelayTime, 50u);
  EXPECT_EQ(tool->ExtraDelayTime, 50u);
  ASSERT_TRUE(tool->Tablet()->GetActive());
  EXPECT_EQ(tool->Tablet()->GetRTOCharDelayTime(), 50u);
  EXPECT_EQ(tool->Tablet()->GetRTOExtraDelayTime(), 50u);
  EXPECT_EQ(frame->Ctl("TabletPanel")->Color(), TTabletManager_Frame::kGreen);
  EXPECT_TRUE(frame->Ctl("mi_Transform")->Enabled());
  EXPECT_TRUE(frame->Ctl("mi_Run")->Checked());
  // The button's own click switches it off again.
  frame->Ctl("TabletButton")->Click();
  EXPECT_FALSE(tool->Tablet()->GetActive());
  EXPECT_EQ(frame->Ctl("TabletPanel")->Color(), TTabletManager_Frame::kRed);
  EXPECT_FALSE(frame->Ctl("mi_ShowTrafo")->Enabled());
}

TEST_F(TabletManager, WithoutATableFileReportsAreIgnored) {
  // The buttons do have actions here, so the missing table is the only thing that can hold the
  // report back.
  tool->SetBActionsString("1234");
  tool->SetPropertyText("Action_Run", "True");
  EXPECT_EQ(tool->Table(), nullptr);
  tool->TabletReport(1, true, 10, 20);
  Deliver();
  EXPECT_TRUE(owner->Of(MessageCode::TabletPoint).empty());
  EXPECT_FALSE(tool->CrossShown());
}

TEST_F(TabletManager, CaptureByMouseAndPuckThenDigitise) {
  tool->SetBActionsString("1234");
  ASSERT_NO_FATAL_FAILURE(CaptureThree());
  Deliver();
  // Capture made the tool the window's active tool and told its steps.
  const auto activations = owner->Of(MessageCode::ActivateImageTool);
  ASSERT_FALSE(activations.empty());
  // The message names the tool to activate by its data element, so the recorded handle must be the
  // manager's.
  EXPECT_EQ(activations[0].data, HandleOf(tool));
  bool told = false;
  for (const auto& s : owner->Of(MessageCode::StatusText)) told = told || s.text == "Sejměte zdrojový bod tabletem ...";
  EXPECT_TRUE(told);
  TTransformationTable* table = tool->Table();
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->GetCount(), 3);
  // Row 0 must hold the model point under the first pixel in its c fields and the tablet's own
  // coordinates in its z fields. The expected values come from the same formula that CaptureThree
  // used for its report.
  const TPointRec first = ModelOf(kPixels[0][0], kPixels[0][1]);
  EXPECT_EQ(table->GetIDBod(0)->Cislo, 1);
  EXPECT_DOUBLE_EQ(static_cast<double>(table->GetIDBod(0)->cX), first.X);
  EXPECT_DOUBLE_EQ(static_cast<double>(table->GetIDBod(0)->zX), (first.X - 100) / 2);

  // A right click opens the table; "Použít" ends capture and saves it.
  driver->Queue().Result(TTransformationTableDialog_Form::kPouzit);
  Click(10, 10, 1);
  EXPECT_EQ(tool->Mode(), TTabletManagerFrame::kDigitising);
  EXPECT_TRUE(fs::exists(dir / "settings" / "TrTable.ott"));
  ASSERT_TRUE(tool->Transformation()->Valid());

  // Digitising: a button posts the model point with its action.
  tool->SetBActionsString("2143");
  // A report without a button only moves the cross. It posts no point, so the count below is 1
  // after the button report that follows.
  tool->TabletReport(0, false, 400, 300);
  EXPECT_TRUE(tool->CrossShown());
  tool->TabletReport(1, true, 400, 300);
  Deliver();
  auto points = owner->Of(MessageCode::TabletPoint);
  ASSERT_EQ(points.size(), 1u);
  int32_t action = 0;
  double x = 0, y = 0;
  ReadTabletPoint(points[0].values, action, x, y);
  EXPECT_EQ(action, 2);
  // The captured points give back the scale and shift: tablet (400, 300) becomes model (900, 650).
  EXPECT_NEAR(x, 400 * 2 + 100, 1e-6);
  EXPECT_NEAR(y, 300 * 2 + 50, 1e-6);
  // Action 4 takes the cross away first; a button above 4 posts nothing.
  tool->TabletReport(3, true, 400, 300);
  EXPECT_TRUE(tool->CrossShown()) << "drawn again where the point is";
  tool->TabletReport(5, true, 401, 301);
  Deliver();
  points = owner->Of(MessageCode::TabletPoint);
  // One more than before: button 3 has action 4 under "2143" and posts, while button 5 has no
  // action and adds nothing.
  ASSERT_EQ(points.size(), 2u);
  ReadTabletPoint(points[1].values, action, x, y);
  EXPECT_EQ(action, 4);
}

TEST_F(TabletManager, ARightClickDropsTheHalfPointAndOpensTheTable) {
  tool->SetBActionsString("1234");
  driver->Queue().Result(TTransformationTableDialog_Form::kNova);
  tool->TransformAction();
  Click(50, 40, 0);
  // The row exists as soon as the target half is taken, before the puck has given its source.
  ASSERT_EQ(tool->Table()->GetCount(), 1);
  // A puck button whose action is not 1 takes no source point.
  tool->TabletReport(2, true, 5, 5);
  EXPECT_EQ(tool->Step(), TTabletManagerFrame::kSourceStep);
  driver->Queue().Result(TTransformationTableDialog_Form::kDalsiBody);
  Click(60, 40, 1);
  // The right click removes the unfinished row before the dialog's answer counts. "DalsiBody" then
  // goes on capturing, and the next point starts with its target again.
  EXPECT_EQ(tool->Table()->GetCount(), 0);
  EXPECT_EQ(tool->Mode(), TTabletManagerFrame::kCapture);
  EXPECT_EQ(tool->Step(), TTabletManagerFrame::kTargetStep);
  // One run came from the action and one from the right click.
  ASSERT_EQ(driver->Runs().size(), 2u);
}

TEST_F(TabletManager, StornoReloadsTheSavedTable) {
  tool->SetBActionsString("1234");
  ASSERT_NO_FATAL_FAILURE(CaptureThree());
  driver->Queue().Result(TTransformationTableDialog_Form::kPouzit);
  // Run during capture, the action opens the table dialog again, and the queued answer saves the
  // three points.
  tool->TransformAction();
  ASSERT_TRUE(fs::exists(dir / "settings" / "TrTable.ott"));
  driver->Queue().Result(TTransformationTableDialog_Form::kDalsiBody);
  tool->TransformAction();
  // Adds only the target half of a fourth point, so the table in memory now differs from the saved
  // one.
  Click(200, 100, 0);
  ASSERT_EQ(tool->Table()->GetCount(), 4);
  driver->Queue().Result(TTransformationTableDialog_Form::kStorno);
  tool->TransformAction();
  // The count drops from 4 to 3 because the saved table replaces the edited one; the tool then
  // goes back to digitising.
  EXPECT_EQ(tool->Table()->GetCount(), 3);
  EXPECT_EQ(tool->Mode(), TTabletManagerFrame::kDigitising);
  // A new tool reads the saved table at its first run.
  auto* other = new TTabletManagerFrame();
  // Placed under the same owner, so the world frees it with the rest. It shares nothing with the
  // first tool but the settings folder and the config file.
  owner->SetNextElement(other);
  other->ConfigFile = config;
  other->RunAction();
  ASSERT_NE(other->Table(), nullptr);
  EXPECT_EQ(other->Table()->GetCount(), 3);
  EXPECT_TRUE(other->Transformation()->Valid());
}

TEST_F(TabletManager, TheSettingsTestSaysWhetherTheTabletWorks) {
  tool->SetBActionsString("1234");
  std::string status, failed;
  // The queued steps run in order inside the modal dialog. Labels have to be read in Do, since the
  // form is only at hand while the dialog is up.
  driver->Queue()
      .Expect("TabletDialog_Form")
      .Click("b_Test")
      .Do([&](IForm& f) {
        status = f.FindControl("l_Text")->Caption();
        // Fed in by hand while the test is on, so the report must appear in the dialog's labels; a
        // whole number shows without decimals.
        tool->TabletReport(3, true, 12.5, 7);
        EXPECT_EQ(f.FindControl("l_Y")->Caption(), "7");
        EXPECT_EQ(f.FindControl("l_Button")->Caption(), "3");
      })
      .SetText("ed_ConfigFile", "elsewhere.tot")
      .Result(TTabletDialog_Form::kCancel);
  tool->SettingsAction();
  EXPECT_EQ(status, "COM1: Tablet zřejmě funguje");
  EXPECT_FALSE(tool->GetTest());
  EXPECT_EQ(tool->ConfigFile, config) << "Zavřít keeps the settings";
  EXPECT_FALSE(tool->Tablet()->GetActive()) << "back off, as it was";
  EXPECT_TRUE(tool->Table() == nullptr);

  // Changes the shared script, so the next attempt to open the line fails and the dialog must
  // report that the tablet does not work.
  script->failOpen = 13;
  driver->Queue()
      .Click("b_Test")
      .Do([&](IForm& f) { failed = f.FindControl("l_Text")->Caption(); })
      .SetText("ed_CharDelay", "x")
      .SetText("ed_1", "4")
      .Result(TTabletDialog_Form::kOk);
  // This time the dialog ends with OK, so the edits are taken over: the first button's action
  // changes from 1 to 4, while the delay text "x" can't be read as a number and leaves 50.
  tool->SettingsAction();
  EXPECT_EQ(failed, "COM1: Tablet evidentně stávkuje");
  EXPECT_EQ(tool->CharDelayTime, 50u) << "a delay that is no number";
  EXPECT_EQ(tool->ButtonAction(1), 4);
  // Without the dialog Test stays off.
  tool->SetTest(true);
  EXPECT_FALSE(tool->GetTest());
}

}  // namespace
}  // namespace sulka
