#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/services.h"
#include "platform/ui.h"
#include "support/platform/headlessservices.h"

namespace sulka {
namespace {

TEST(HeadlessUi, AnswersFromQueueThenFirstButton) {
  ScopedHeadlessServices s;
  s.ui.QueueAnswer(MsgResult::No);
  EXPECT_EQ(Ui().Ask("Opravdu ukončit aplikaci ?"), MsgResult::No);
  // The queue is empty from here on, so a box answers with its first button: Yes here, Retry in
  // the next call. The third argument adds Cancel, which the check of the buttons below confirms.
  EXPECT_EQ(Ui().Ask("Znovu?", "?", true), MsgResult::Yes);
  EXPECT_EQ(Ui().MessageBox("x", "", MsgKind::Error, MsgButtons::RetryCancel), MsgResult::Retry);
  ASSERT_EQ(s.ui.shown.size(), 3u);
  EXPECT_EQ(s.ui.shown[0].text, "Opravdu ukončit aplikaci ?");
  EXPECT_EQ(s.ui.shown[1].buttons, MsgButtons::YesNoCancel);
}

TEST(HeadlessUi, KeepsTheFirstAndLastBoxesAndCountsAll) {
  constexpr size_t F = ShownBoxes::kFirst, L = ShownBoxes::kLast;
  // The counts sit on both sides of each limit: below and at F, one past it, exactly full at F +
  // L, the first count that loses a box, and one that loses 2 * (F + L) + 7.
  for (size_t count : {size_t{3}, F, F + 1, F + L, F + L + 1, 3 * (F + L) + 7}) {
    SCOPED_TRACE(count);
    ScopedHeadlessServices s;
    for (size_t i = 0; i < count; ++i) Ui().ShowMessage("zpráva " + std::to_string(i));
    std::vector<std::string> expected;
    // Box i stays if it is among the first F or the last L. With F + L + 1 boxes only i = F goes,
    // since F + L is less than the count; with F + L or fewer none does.
    for (size_t i = 0; i < count; ++i)
      if (i < F || i + L >= std::max(count, F + L)) expected.push_back("zpráva " + std::to_string(i));
    EXPECT_EQ(s.ui.Texts(), expected);
    EXPECT_EQ(s.ui.shown.size(), expected.size());
    EXPECT_EQ(s.ui.shown.Total(), count);
    EXPECT_EQ(s.ui.shown.Dropped(), count - expected.size());
    EXPECT_EQ(s.ui.shown.back().text, expected.back());
    std::vector<std::string> walked;
    for (const auto& box : s.ui.shown) walked.push_back(box.text);
    EXPECT_EQ(walked, expected);
    s.ui.Clear();
    EXPECT_TRUE(s.ui.shown.empty());
    EXPECT_EQ(s.ui.shown.Total(), 0u);
  }
}

TEST(HeadlessUi, CursorStatusBeepAndPump) {
  ScopedHeadlessServices s;
  {
    // Each guard adds one to the depth and takes it back when destroyed, so two of them read 2 and
    // the end of the block brings 0.
    WaitCursor outer;
    WaitCursor inner;
    EXPECT_EQ(s.ui.waitDepth, 2);
  }
  EXPECT_EQ(s.ui.waitDepth, 0);
  Ui().SetStatusText("Inicializace O.K.");
  Ui().Beep();
  EXPECT_EQ(s.ui.status, "Inicializace O.K.");
  EXPECT_EQ(s.ui.beeps, 1);

  int ran = 0;
  s.pump.Queue([&] {
    ++ran;
    s.pump.Queue([&] { ++ran; });  // waits for the next round
  });
  MessagePump().ProcessMessages();
  EXPECT_EQ(ran, 1);
  MessagePump().ProcessMessages();
  EXPECT_EQ(ran, 2);
}

TEST(HeadlessUi, ScopedServicesRestorePrevious) {
  IUserInterface* before = &Ui();
  {
    ScopedHeadlessServices s;
    EXPECT_EQ(&Ui(), &s.ui);
  }
  EXPECT_EQ(&Ui(), before);
}

TEST(Reports, OutsideAScopeEachIsShownAtOnce) {
  ScopedHeadlessServices s;
  Report("první");
  Report("druhé", MsgKind::Warning);
  ASSERT_EQ(s.ui.shown.size(), 2u);
  EXPECT_EQ(s.ui.shown[0].text, "první");
  EXPECT_EQ(s.ui.shown[0].kind, MsgKind::Error);
  EXPECT_EQ(s.ui.shown[1].kind, MsgKind::Warning);
}

// The beep and the wait cursor of engine code reach the installed service;
// a report of an information is the plain information box.
TEST(Reports, TheChannelReachesTheInstalledService) {
  ScopedHeadlessServices services;
  ReportBeep();
  // The calls are counted, not switched: two on and one off leave a depth of 1.
  ShowWaitCursor(true);
  ShowWaitCursor(true);
  ShowWaitCursor(false);
  Report("Dosud se tiskne", MsgKind::Information);
  EXPECT_EQ(services.ui.beeps, 1);
  EXPECT_EQ(services.ui.waitDepth, 1);
  ASSERT_EQ(services.ui.shown.size(), 1u);
  EXPECT_EQ(services.ui.shown[0].text, "Dosud se tiskne");
  EXPECT_EQ(services.ui.shown[0].kind, MsgKind::Information);
  EXPECT_EQ(services.ui.shown[0].buttons, MsgButtons::Ok);
}

TEST(Reports, AScopeShowsThemOnceWhenItEnds) {
  ScopedHeadlessServices s;
  {
    // The inner scope hands "b" to the outer one when it ends, after "a" and before "c", so the
    // joined text keeps the order of reporting. "b" has the default kind, Error, which outranks
    // the Warning and the Information and becomes the kind of the whole box.
    ReportScope outer;
    Report("a", MsgKind::Warning);
    {
      ReportScope inner;
      Report("b");
      EXPECT_EQ(inner.Reports().size(), 1u);
    }
    EXPECT_TRUE(s.ui.shown.empty());  // the inner scope handed them on
    EXPECT_EQ(outer.Reports().size(), 2u);
    Report("c", MsgKind::Information);
  }
  ASSERT_EQ(s.ui.shown.size(), 1u);
  EXPECT_EQ(s.ui.shown[0].text, "a\nb\nc");
  EXPECT_EQ(s.ui.shown[0].kind, MsgKind::Error);  // the worst of them
  { ReportScope empty; }
  EXPECT_EQ(s.ui.shown.size(), 1u);  // nothing reported, nothing shown
}

TEST(Reports, ReportsTakenFromAScopeAreNotShown) {
  ScopedHeadlessServices s;
  std::vector<ReportItem> taken;
  {
    ReportScope outer;
    {
      ReportScope inner;
      Report("a");
      Report("b", MsgKind::Warning);
      // Taking moves the duty to show the reports to the caller: the scope is left empty and goes
      // on collecting, so only "c" is handed to the outer scope.
      taken = inner.Take();
      EXPECT_TRUE(inner.Reports().empty());
      Report("c");
    }
    EXPECT_EQ(outer.Reports().size(), 1u);  // only what came after the taking
  }
  ASSERT_EQ(taken.size(), 2u);
  EXPECT_EQ(taken[0].text, "a");
  EXPECT_EQ(taken[1].kind, MsgKind::Warning);
  ASSERT_EQ(s.ui.shown.size(), 1u);
  EXPECT_EQ(s.ui.shown[0].text, "c");
}

TEST(Reports, BatchRunWritesEveryReportToStandardError) {
  HeadlessUi batch(/*echo=*/true);
  std::string err;
  {
    ScopedServices services(ServiceSet().With<UiService>(&batch));
    ::testing::internal::CaptureStderr();
    {
      // This scope must end before the captured text is fetched, because its single box appears
      // only then.
      ReportScope scope;
      for (int i = 0; i < 40; ++i) Report("řádek " + std::to_string(i));
    }
    err = ::testing::internal::GetCapturedStderr();
  }
  EXPECT_EQ(batch.shown.size(), 1u);
  EXPECT_NE(err.find("řádek 0\n"), std::string::npos);
  EXPECT_NE(err.find("řádek 39\n"), std::string::npos);  // none left out
}

// A window box lists the first lines of a long list and counts the rest.
class BoxRecorder : public IUserInterface {
 public:
  MsgResult MessageBox(std::string_view text, std::string_view, MsgKind kind, MsgButtons) override {
    // Copied into a string, since the view is only good for the duration of the call.
    boxes.emplace_back(text);
    kinds.push_back(kind);
    return MsgResult::Ok;
  }
  void Beep() override {}
  void SetWaitCursor(bool) override {}
  void SetStatusText(std::string_view) override {}
  std::vector<std::string> boxes;
  std::vector<MsgKind> kinds;
};

TEST(Reports, LongListsAreCutInTheBox) {
  BoxRecorder ui;
  {
    // The order of these two matters: the scope is destroyed first and shows its box while ui is
    // still the installed service.
    ScopedServices services(ServiceSet().With<UiService>(&ui));
    ReportScope scope;
    for (size_t i = 0; i < IUserInterface::kMaxReportLines + 5; ++i) Report("x", MsgKind::Warning);
  }
  ASSERT_EQ(ui.boxes.size(), 1u);
  std::string expected;
  // Only the first line goes without a line break before it. The five reports past the limit
  // appear just as the number in the closing line.
  for (size_t i = 0; i < IUserInterface::kMaxReportLines; ++i) expected += i ? "\nx" : "x";
  EXPECT_EQ(ui.boxes[0], expected + "\n… a další hlášení: 5");
  EXPECT_EQ(ui.kinds[0], MsgKind::Warning);
}

class LambdaTask : public PumpTask {
 public:
  explicit LambdaTask(std::function<void()> f) : f_(std::move(f)) {}
  void Run() override { f_(); }

 private:
  std::function<void()> f_;
};

// A pump that keeps what is posted until its loop takes it, as a window
// system's queue does; its ProcessMessages is a nested run.
class QueuePump : public IMessagePump {
 public:
  void Post(std::unique_ptr<PumpTask> task) override { tasks.push_back(std::move(task)); }
  void ProcessMessages() override {
    // The guard outlives TakeAll, so a task posted as the run ends stays in the list for a later
    // round.
    NestedMessageRun nested;
    TakeAll();
  }
  void TakeAll() {
    // The list is moved out before anything runs: a task that posts another one then fills the
    // emptied list, not the one being walked, and the new task waits for the next call.
    auto now = std::move(tasks);
    tasks.clear();
    for (auto& t : now) t->Run();
  }
  std::vector<std::unique_ptr<PumpTask>> tasks;
};

TEST(NestedMessageRuns, WhatTheyFreeIsReturnedWhenTheOutermostLoopTakesTheNextMessage) {
  ScopedHeadlessServices s;
  QueuePump pump;
  Services().Set<MessagePumpService>(&pump);
  // Static, so that release can count without a capture; it is set back to 0 because the value
  // would survive a repeated run of the test.
  static int released = 0;
  released = 0;
  auto release = [](void*) { ++released; };
  int object = 0;
  EXPECT_FALSE(InNestedMessageRun());
  pump.Post(std::make_unique<LambdaTask>([&] {
    EXPECT_TRUE(InNestedMessageRun());
    ReleaseAfterMessageRuns(release, &object);
  }));
  {
    // The outer run is still running: nothing is returned when the inner
    // one ends, and nothing is posted for it yet.
    NestedMessageRun outer;
    // Takes the task above, which asks for the release two runs deep. The end of this inner run
    // posts nothing; the end of outer posts the one task found below.
    pump.ProcessMessages();
    EXPECT_TRUE(pump.tasks.empty());
  }
  EXPECT_EQ(released, 0);
  EXPECT_EQ(DeferredObjectCount(), 1u);
  ASSERT_EQ(pump.tasks.size(), 1u);
  // A nested run that takes the posted task leaves the work to the one its
  // own end posts.
  pump.ProcessMessages();
  EXPECT_EQ(released, 0);
  ASSERT_EQ(pump.tasks.size(), 1u);
  // Called directly, with no nested run around it, this plays the outermost loop, and only here
  // does the posted task carry out the release.
  pump.TakeAll();
  EXPECT_EQ(released, 1);
  EXPECT_EQ(DeferredObjectCount(), 0u);
  // Nothing waiting, nothing posted.
  pump.ProcessMessages();
  EXPECT_TRUE(pump.tasks.empty());
}

}  // namespace
}  // namespace sulka
