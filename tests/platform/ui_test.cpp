#include <gtest/gtest.h>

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
