// The text dialog (wording, style by kind number, the editor's answers)
// and the colour dialog.

#include <gtest/gtest.h>

#include <optional>

#include "core/elements/owned.h"
#include "render/drawing/strokefont.h"
#include "shell/textdialog.h"
#include "shell_fixture.h"
#include "ui/colourchooser.h"

namespace sulka::testing {
namespace {

// Runs the text dialog and the colour dialog without a user. The answers are queued first, on the
// fixture's driver for the text dialog or on a fake chooser for the colour one; DoIt then uses
// them, and the test reads Result and the properties. The style tests share the list built by
// Styles() and look at the ed_Styl box, where a style is found by its kind number and not by its
// position.
class TextDialogTest : public ShellTest {
 protected:
  // Styles of kinds 5, 7 and 5 again (the first of a kind wins).
  Owned<TTextStyles> Styles() {
    Owned<TTextStyles> s = MakeOwned<TTextStyles>();
    // The positions are 0 for kind 5, 1 for kind 7 and 2 for the repeated 5; the indexes expected
    // in the tests below rest on this order.
    for (auto [kind, name] : {std::pair{5, "Popis"}, std::pair{7, "Číslo"}, std::pair{5, "Popis2"}}) {
      auto* style = new TBGITextStyle();
      style->Druh = kind;
      style->SetName(name);
      s->SetNextElement(style);
    }
    return s;
  }
  static IControl* Box(TSimpleTextDialog& d) { return d.FindFormControl("ed_Styl"); }
};

TEST_F(TextDialogTest, EveryButtonGivesItsResult) {
  struct Row {
    const char* button;
    bool isNew;
    int32_t result;
  };
  // The new-text rows hold only b_OK and b_Storno, because the other buttons are disabled then and
  // a click on them gives no result.
  const Row rows[] = {
      {"b_OK", false, 1},    {"b_Storno", false, 2}, {"b_Anchor", false, 3}, {"b_Copy", false, 5},
      {"b_Remove", false, 6}, {"b_OK", true, 1},      {"b_Storno", true, 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.button) + (row.isNew ? " new" : ""));
    Owned<TSimpleTextDialog> dialog = MakeOwned<TSimpleTextDialog>();
    dialog->SetPropertyText("New", row.isNew ? "True" : "False");
    dialog->SetPropertyText("Text", "Stará");
    driver->Queue().SetText("Edit", "Nová").Click(row.button);
    dialog->DoIt();
    EXPECT_EQ(dialog->Result, row.result);
    // The edited text stays in the dialog even after b_Storno, so a caller has to look at Result
    // before using Text.
    EXPECT_EQ(dialog->GetPropertyText("Text"), "Nová");
  }
}

TEST_F(TextDialogTest, NewTextOffersOnlyOKAndStorno) {
  Owned<TSimpleTextDialog> dialog = MakeOwned<TSimpleTextDialog>();
  struct Row {
    const char* button;
    bool enabledOld;
    bool enabledNew;
  };
  const Row rows[] = {{"b_OK", true, true},        {"b_Storno", true, true}, {"b_JoinNext", false, false},
                      {"b_Anchor", true, false},   {"b_Remove", true, false}, {"b_Copy", true, false}};
  // One dialog is switched from old to new, so SetNew must update the buttons of a form that
  // already exists.
  for (bool isNew : {false, true}) {
    dialog->SetNew(isNew);
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(row.button) + (isNew ? " new" : " old"));
      EXPECT_EQ(dialog->FindFormControl(row.button)->Enabled(), isNew ? row.enabledNew : row.enabledOld);
    }
  }
  // Clicking a disabled button does nothing; closing the window gives 2.
  driver->Queue().Click("b_Remove").Do([](IForm& f) { f.Close(); });
  // The loop left the dialog in its new state, which is why b_Remove is disabled here; had the
  // click counted, Result would be 6.
  dialog->DoIt();
  EXPECT_EQ(dialog->Result, 2);
}

TEST_F(TextDialogTest, StyleIsChosenByKindNumber) {
  Owned<TTextStyles> styles = Styles();
  struct Row {
    const char* name;
    int32_t stylBefore;  // set before the list; 0 none
    int32_t stylAfter;   // set after the list; 0 none
    int32_t index;
    const char* boxText;
    int32_t styl;
  };
  // Kind 7 sits at position 1. Kind 5 gives position 0, not 2. Kind 9 is not in the list, so the
  // index is -1, yet the number is kept and shown in the box.
  const Row rows[] = {
      {"a kind of the list", 0, 7, 1, nullptr, 7},
      {"the first style of a kind", 0, 5, 0, nullptr, 5},
      {"a kind the list lacks", 0, 9, -1, "9", 9},
      {"set before the list", 7, 0, 1, nullptr, 7},
      {"nothing chosen", 0, 0, -1, nullptr, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Owned<TSimpleTextDialog> dialog = MakeOwned<TSimpleTextDialog>();
    if (row.stylBefore) dialog->SetPropertyInteger("Styl", row.stylBefore);
    // A kind set before the list has nothing to match yet, so setting Styly has to look it up: 7
    // must end at index 1 in either order.
    dialog->SetPropertyText("Styly", std::to_string(HandleOf(styles.get())));
    if (row.stylAfter) dialog->SetPropertyInteger("Styl", row.stylAfter);
    EXPECT_EQ(Box(*dialog)->Items(), (std::vector<std::string>{"5 Popis", "7 Číslo", "5 Popis2"}));
    EXPECT_EQ(Box(*dialog)->ItemIndex(), row.index);
    if (row.boxText) {
      EXPECT_EQ(Box(*dialog)->Caption(), row.boxText);
    }
    EXPECT_EQ(dialog->GetPropertyInteger("Styl"), row.styl);
  }
}

TEST_F(TextDialogTest, ChoosingAnItemSetsTheStyleTypingDoesNot) {
  Owned<TTextStyles> styles = Styles();
  Owned<TSimpleTextDialog> dialog = MakeOwned<TSimpleTextDialog>();
  dialog->SetStyly(styles.get());
  dialog->SetStyl(5);
  // Item 1 changes the kind from 5 to 7. The typing comes last, so if typed text counted, the kind
  // would end as 12.
  driver->Queue().SetItemIndex("ed_Styl", 1).SetText("ed_Styl", "12 cokoli").Click("b_OK");
  dialog->DoIt();
  EXPECT_EQ(dialog->GetStyl(), 7);
  // Without a list only the number is kept.
  Owned<TSimpleTextDialog> bare = MakeOwned<TSimpleTextDialog>();
  bare->SetStyl(4);
  EXPECT_EQ(bare->GetStyl(), 4);
  EXPECT_TRUE(Box(*bare)->Items().empty());
  // A value that is no style list is refused.
  Owned<TOwnerEntity> other = MakeOwned<TOwnerEntity>();
  dialog->SetPropertyText("Styly", std::to_string(HandleOf(other.get())));
  // The refused value leaves the former list in place instead of clearing it.
  EXPECT_EQ(dialog->GetStyly(), styles.get());
}

// The window system's colour dialog opens on the colour; only a confirmed
// choice is taken. Without anyone to ask (a batch run) nothing changes.
TEST_F(TextDialogTest, ColourIsTakenOnlyWhenConfirmed) {
  struct Row {
    const char* name;
    bool chooser;
    std::optional<int32_t> answer;
    int32_t color;
    bool result;
  };
  // Black is the number 0, so a confirmed 0 has to stay distinct from no answer; that is why the
  // answer is optional.
  const Row rows[] = {
      {"confirmed", true, 0x1034FF, 0x1034FF, true},
      {"black confirmed", true, 0, 0, true},
      {"cancelled", true, std::nullopt, 0x103456, false},
      {"nobody to ask", false, std::nullopt, 0x103456, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    AnsweringColourChooser colours;
    if (row.answer) colours.answers.push_back(row.answer);
    Services().Set<ColourChooserService>(row.chooser ? &colours : nullptr);
    Owned<TFenra_ColorDialog> dialog = MakeOwned<TFenra_ColorDialog>();
    dialog->SetPropertyInteger("Color", 0x103456);
    // Result starts as true so that the unconfirmed rows prove DoIt sets it to false.
    dialog->Result = true;
    const size_t runs = driver->Runs().size();
    dialog->DoIt();
    // The chooser lives only for this turn of the loop, so the service must let go of it before it
    // is destroyed.
    Services().Set<ColourChooserService>(nullptr);
    EXPECT_EQ(dialog->GetPropertyInteger("Color"), row.color);
    EXPECT_EQ(dialog->Result, row.result);
    // The chooser's dialog, not a form of the program's own.
    EXPECT_EQ(driver->Runs().size(), runs);
    if (row.chooser) {
      EXPECT_EQ(colours.asked, std::vector<int32_t>{0x103456});
    }
  }
}

}  // namespace
}  // namespace sulka::testing
