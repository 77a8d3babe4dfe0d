/*
 * Checks how the yes/no questions turn the button chosen in a message box into booleans. The tests
 * install headless services, queue a button, ask, and then compare both the answer and the box
 * that was recorded. The button has to be queued before the question, because the answer is
 * settled within the call.
 */
#include "platform/questions.h"

#include <gtest/gtest.h>

#include "platform/ui.h"
#include "support/platform/headlessservices.h"

namespace sulka {
namespace {

TEST(QuestionsTest, AskYesNoAnswersTheChosenButton) {
  ScopedHeadlessServices services;
  services.ui.QueueAnswer(MsgResult::No);
  EXPECT_FALSE(AskYesNo("Obsah souboru byl změněn ... uložit?"));
  services.ui.QueueAnswer(MsgResult::Yes);
  EXPECT_TRUE(AskYesNo("x"));
  ASSERT_EQ(services.ui.Texts().size(), 2u);
  EXPECT_EQ(services.ui.Texts()[0], "Obsah souboru byl změněn ... uložit?");
  // The title is Czech, as every window's.
  EXPECT_EQ(services.ui.shown[0].caption, "Dotaz");
}

TEST(QuestionsTest, RepeatedQuestionAnswers) {
  struct Row {
    const char* name;
    bool forAllShown;
    MsgResult button;
    bool answer, forAll;
  } rows[] = {
      {"Ano", false, MsgResult::Yes, true, false},
      {"Ne", false, MsgResult::No, false, false},
      {"Ano všem", true, MsgResult::YesToAll, true, true},
      {"Ne všem", true, MsgResult::NoToAll, false, true},
      {"Ne with the for-all buttons shown", true, MsgResult::No, false, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // Fresh services for each row, so exactly one box is recorded and no queued answer carries
    // over.
    ScopedHeadlessServices services;
    TdotazF1 q;
    q.Line1 = "Porost 13c";
    q.Line2 = "nemá zásobu";
    q.Line3 = "Pokračovat?";
    q.ShowForAll = r.forAllShown;
    // Starting from true gives the rows that expect false their force: for "Ne", flags left
    // untouched would still read true.
    q.Answer = q.ForAll = true;  // showing resets both
    services.ui.QueueAnswer(r.button);
    q.ShowModal();
    EXPECT_EQ(q.Answer, r.answer);
    EXPECT_EQ(q.ForAll, r.forAll);
    ASSERT_EQ(services.ui.shown.size(), 1u);
    const ShownBox& box = *services.ui.shown.begin();
    EXPECT_EQ(box.text, "Porost 13c\nnemá zásobu\nPokračovat?");
    EXPECT_EQ(box.buttons, r.forAllShown ? MsgButtons::YesNoForAll : MsgButtons::YesNo);
  }
}

}  // namespace
}  // namespace sulka
