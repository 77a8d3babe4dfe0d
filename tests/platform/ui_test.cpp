#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/ui.h"

namespace sulka {
namespace {

TEST(HeadlessUi, AnswersFromQueueThenFirstButton) {
  ScopedHeadlessServices s;
  s.ui.QueueAnswer(MsgResult::No);
  EXPECT_EQ(Ui().Ask("Opravdu ukončit aplikaci ?"), MsgResult::No);
  EXPECT_EQ(Ui().Ask("Znovu?", "?", true), MsgResult::Yes);
  EXPECT_EQ(Ui().MessageBox("x", "", MsgKind::Error, MsgButtons::RetryCancel), MsgResult::Retry);
  ASSERT_EQ(s.ui.shown.size(), 3u);
  EXPECT_EQ(s.ui.shown[0].text, "Opravdu ukončit aplikaci ?");
  EXPECT_EQ(s.ui.shown[1].buttons, MsgButtons::YesNoCancel);
}

TEST(HeadlessUi, KeepsTheFirstAndLastBoxesAndCountsAll) {
  constexpr size_t F = ShownBoxes::kFirst, L = ShownBoxes::kLast;
  for (size_t count : {size_t{3}, F, F + 1, F + L, F + L + 1, 3 * (F + L) + 7}) {
    SCOPED_TRACE(count);
    ScopedHeadlessServices s;
    for (size_t i = 0; i < count; ++i) Ui().ShowMessage("zpráva " + std::to_string(i));
    std::vector<std::string> expected;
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

}  // namespace
}  // namespace sulka
