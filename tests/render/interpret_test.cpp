/*
 * Runs interprets over a small tree and checks the order of what they visit, how they end, and
 * what they pass on to their sub-interprets. The logging interprets write to one shared list, and
 * a router installed in the services collects the posted messages, so both lists are emptied
 * before use. The timer tests replace the clock by a number they set themselves. The last test
 * checks the visible rectangle that a run derives from the device's projection.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/elements/message.h"
#include "platform/ui.h"
#include "recording_canvas.h"
#include "render/drawing/device.h"
#include "render/drawing/interpret.h"
#include "support/platform/headlessservices.h"
#include "test_interprets.h"

namespace sulka {
namespace {

using testing::TLogInterpret;

struct Posted {
  int32_t code;
  TElement* receiver;
};
// A function-local static, because the capturing function is a plain function pointer and has no
// object to keep its state in.
std::vector<Posted>& PostedMessages() {
  static std::vector<Posted> posted;
  return posted;
}
bool CaptureMessage(TFenraMessage* msg) {
  // Copies the code and the receiver's address, so an entry does not depend on the message staying
  // alive.
  PostedMessages().push_back({msg->Message, msg->GetReceiver()});
  return false;
}

// A tree root > a, b, c of named elements, and headless services that
// capture what is posted.
class InterpretTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The log is shared by all logging interprets and would otherwise still hold the entries of an
    // earlier test.
    TLogInterpret::Log().clear();
    PostedMessages().clear();
    Services().Set<MessageRouterService>(&CaptureMessage);
    root = new TOwnerEntity();
    root->SetName("root");
    for (const char* name : {"a", "b", "c"}) {
      auto* e = new TOwnerElement();
      e->SetName(name);
      root->SetNextElement(e);
    }
  }
  void TearDown() override {
    root->Free();
  }
  // The log entries start with this name. The caller frees the interpret unless it hands it to a
  // parent.
  static TLogInterpret* Log(const char* name) {
    auto* i = new TLogInterpret();
    i->SetName(name);
    return i;
  }
  ScopedHeadlessServices services;
  TOwnerEntity* root = nullptr;
};

TEST_F(InterpretTest, ARunWalksTheTreeAndLeavesTheInterpretIdle) {
  TLogInterpret* i = Log("L");
  i->SetInput(root);
  i->SetBusy(true);
  // A busy interpret refuses the run completely: not even the "before" entry is written.
  i->DoIt();
  EXPECT_TRUE(TLogInterpret::Log().empty());
  i->SetBusy(false);
  i->DoIt();
  // The walk goes from parent to children in their order, between one call before and one after.
  EXPECT_EQ(TLogInterpret::Log(), (std::vector<std::string>{"L:before", "L:root", "L:a", "L:b", "L:c", "L:after"}));
  EXPECT_FALSE(i->GetBusy());
  EXPECT_FALSE(i->GetBreakWork());
  // The interpret does not own its input, which the fixture frees later.
  i->Free();
}

// The exception at "b" ends the walk, so "c" is never reached, and it does not leave DoIt. Without
// the restart flag "after" is missing too. With it "after" is logged and one message 34 is posted
// to the interpret itself. The router here just records that message, so no second walk appears in
// the log.
TEST_F(InterpretTest, AFailedRunEndsQuietlyOrStartsAgainOnARestartRequest) {
  struct Row {
    const char* name;
    bool restart;
    std::vector<std::string> log;
    size_t redraws;
  };
  const std::vector<Row> rows = {
      {"no restart", false, {"L:before", "L:root", "L:a", "L:b"}, 0},
      {"restart requested", true, {"L:before", "L:root", "L:a", "L:b", "L:after"}, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TLogInterpret::Log().clear();
    PostedMessages().clear();
    TLogInterpret* i = Log("L");
    i->Throws = "b";
    i->SetInput(root);
    i->SetFlag(TTool::kRestart, row.restart);
    i->DoIt();
    // Lets pending messages reach the router before they are counted.
    services.pump.ProcessMessages();
    EXPECT_EQ(TLogInterpret::Log(), row.log);
    size_t redraws = 0;
    for (const Posted& p : PostedMessages()) redraws += p.code == 34 && p.receiver == i;
    EXPECT_EQ(redraws, row.redraws);
    // The failed run must clear the busy state as well, or the interpret would refuse its next
    // run.
    EXPECT_FALSE(i->GetBusy());
    EXPECT_FALSE(i->GetBreakWork());
    i->Free();
  }
}

// The parent offers each element to its sub-interprets. "boxes" accepts the root and makes one run
// over the whole tree, while "leaves" accepts the three children and makes a separate run for
// each, with its own before and after.
TEST_F(InterpretTest, SubInterpretsSeeOnlyWhatTheyAccept) {
  auto* parent = new TInterpret();
  TLogInterpret* leaves = Log("leaves");
  leaves->Accepts = "TOwnerElement";
  TLogInterpret* boxes = Log("boxes");
  boxes->Accepts = "TOwnerEntity";
  parent->SetNextSubInterpret(leaves);
  parent->SetNextSubInterpret(boxes);
  // A null is ignored and does not count.
  parent->SetNextSubInterpret(nullptr);
  EXPECT_EQ(parent->SubInterpretCount(), 2);
  parent->SetInput(root);
  parent->DoIt();
  // A sub-interpret walks what it is given: the box with its contents.
  const std::vector<std::string> expected = {
      "boxes:before",  "boxes:root", "boxes:a",      "boxes:b",       "boxes:c",  "boxes:after",
      "leaves:before", "leaves:a",   "leaves:after", "leaves:before", "leaves:b", "leaves:after",
      "leaves:before", "leaves:c",   "leaves:after"};
  EXPECT_EQ(TLogInterpret::Log(), expected);

  // A break reaches every sub-interpret; starting clears it again.
  parent->SetBreakWork(false);
  EXPECT_TRUE(leaves->GetBreakWork());
  auto* device = new TCanvasDevice();
  parent->Printing = true;
  // Start hands the device and the Printing setting down to the sub-interprets. The parent holds
  // the device among its elements until Finish.
  parent->Start(device);
  EXPECT_FALSE(leaves->GetBreakWork());
  EXPECT_EQ(leaves->GetDevice(), device);
  EXPECT_TRUE(boxes->Printing);
  EXPECT_GE(parent->IndexOf(device), 0);
  parent->Finish();
  EXPECT_EQ(leaves->GetDevice(), nullptr);
  EXPECT_LT(parent->IndexOf(device), 0);  // given back, not freed
  device->Free();
  // The sub-interprets belong to the parent by now and are not freed separately.
  parent->Free();
}

TEST_F(InterpretTest, MessageThirtyFourRedrawsTheGivenElementOnce) {
  TLogInterpret* i = Log("L");
  i->SetInput(root);
  // Index 1 is the second child, "b". Its siblings and the root must not show up in the log.
  auto* msg = new TFenraMessage(34, nullptr, i, root->GetElement(1));
  bool handled = false;
  i->HandleMessage(reinterpret_cast<TFenraMessage*&>(msg), handled);
  EXPECT_TRUE(handled);
  EXPECT_EQ(TLogInterpret::Log(), (std::vector<std::string>{"L:before", "L:b", "L:after"}));
  // The element replaces the input for this one run and the old input is put back afterwards.
  EXPECT_EQ(i->GetInput(), root);
  i->SetBusy(true);
  TLogInterpret::Log().clear();
  i->HandleMessage(reinterpret_cast<TFenraMessage*&>(msg), handled);  // busy: dropped
  EXPECT_TRUE(TLogInterpret::Log().empty());
  i->SetBusy(false);
  // Handling a message does not free it.
  msg->Free();
  i->Free();
}

TEST(TickElementTest, AlarmsAtMostOncePerIntervalAndNeverWhilePaused) {
  ScopedServices services(ServiceSet().With<TickSourceService>(&testing::FakeTicks));
  // Set before the element is created, because its first interval counts from that moment.
  testing::FakeNow() = 1000;
  auto* tick = new TTickElement();
  tick->Interval = 200;
  struct Row {
    uint64_t now;
    bool pause;
    bool alarm;
  };
  // The alarm needs more than the interval: 1200 is exactly 200 after 1000 and stays silent, 1201
  // fires and counting starts again there, so 1401 is silent and 1402 fires. A pause silences the
  // alarm without restarting the count, which is why 2001 fires at once.
  const std::vector<Row> rows = {{1100, false, false}, {1200, false, false}, {1201, false, true},
                                 {1300, false, false}, {1401, false, false}, {1402, false, true},
                                 {2000, true, false},  {2001, false, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.now);
    testing::FakeNow() = row.now;
    tick->Pause = row.pause;
    EXPECT_EQ(tick->GetAlarm(), row.alarm);
  }
  tick->Pause = true;
  tick->Reset();
  EXPECT_FALSE(tick->Pause);
  tick->Free();
}

// The parts are matched from the right as seconds, minutes and hours, so missing ones on the left
// become 0 and a surplus one on the left is dropped. An hour of 25 makes the whole interval zero.
// In "1:x:3" the hour is kept, while the unreadable part and what follows it become 0.
TEST(TimeElementTest, IntervalTexts) {
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"1:2:3.4", "1:2:3.4"}, {"2:3.4", "0:2:3.4"}, {"3.4", "0:0:3.4"},   {"5.250", "0:0:5.250"},
      {"abc", "0:0:0.0"},     {"25:0:0", "0:0:0.0"}, {"9:1:2:3.4", "1:2:3.4"}, {" 1 : 2 ", "0:1:2.0"},
      {"1:x:3", "1:0:0.0"}};
  auto* t = new TTimeElement();
  for (const auto& [text, read] : rows) {
    SCOPED_TRACE(text);
    t->SetPropertyText("Interval", text);
    EXPECT_EQ(t->GetPropertyText("Interval"), read);
  }
  t->Free();
}

TEST(TimeElementTest, AlarmsCountTheIntervalsThatPassed) {
  ScopedServices services(ServiceSet().With<TickSourceService>(&testing::FakeTicks));
  // The clock has to be set before the start, from which the elapsed time is measured.
  testing::FakeNow() = 10'000;
  auto* t = new TTimeElement();
  t->SetInterval("0:0:1.0");
  t->MultiAlarm = true;
  t->SetStart(true);
  testing::FakeNow() += 500;
  EXPECT_FALSE(t->GetAlarm());
  testing::FakeNow() += 3000;
  EXPECT_TRUE(t->GetAlarm());
  EXPECT_EQ(t->GetAlarmCount(), 2);
  t->SetStop(true);
  // The time covers the whole span since the start, 500 + 3000 ms. The alarm in between did not
  // set it back.
  EXPECT_EQ(t->GetTimeStr(), "0:0:3.500");
  t->Free();
}

// The canvas of 200 x 100 pixels shows 20 x 10 model metres, so the plain view reaches from -10 to
// 10 and from -5 to 5. After the quarter turn the rectangle is not just swapped to 10 x 20 but
// covers 10 metres to every side.
TEST(RectInterpretTest, ATurnedViewWidensTheVisibleRectangle) {
  testing::TRecordingCanvas canvas({0, 0, 200, 100});
  auto* device = new TCanvasDevice();
  device->GetProjection()->Recalculate({0, 0}, device->GetPage(), 1000);
  device->SetCanvas(&canvas);
  auto* i = new TRectInterpret();
  i->Start(device);
  EXPECT_DOUBLE_EQ(i->GetVisibleMinX(), -10);
  EXPECT_DOUBLE_EQ(i->GetVisibleMinY(), -5);
  i->Finish();
  device->GetProjection()->SetAngle(std::acos(0.0));  // 90 degrees about the page centre
  // The rectangle is worked out at Start, so a changed projection takes effect with the next run.
  i->Start(device);
  // Compared with a tolerance because the turn goes through sine and cosine.
  EXPECT_NEAR(i->GetVisibleMinX(), -10, 1e-9);
  EXPECT_NEAR(i->GetVisibleMinY(), -10, 1e-9);
  EXPECT_NEAR(i->GetVisibleMaxX(), 10, 1e-9);
  EXPECT_NEAR(i->GetVisibleMaxY(), 10, 1e-9);
  i->Finish();
  i->Free();
  device->Free();
}

}  // namespace
}  // namespace sulka
