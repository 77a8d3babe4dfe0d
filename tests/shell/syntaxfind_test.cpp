// The script editor's find dialog through the dialog driver: its
// components, the enabling rules, the list of earlier texts, the choices
// it hands the editor; and under Qt as the user sees it.

#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include <filesystem>

#include "shell/fenradialog.h"
#include "shell/syntaxfind.h"
#include "shell_fixture.h"
#include "ui/qt/qtwidgets.h"

namespace sulka::testing {
namespace {

using SyntaxFindTest = ShellTest;

TEST_F(SyntaxFindTest, ComponentsCaptionsAndFirstChoices) {
  TSyntaxFindDialog d;
  IForm* f = d.Form();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->Caption(), "Find or replace text");
  EXPECT_EQ(f->Height(), 400);
  EXPECT_GE(f->Width(), 360);
  struct Named {
    const char* name;
    const char* caption;
    bool checked;
  };
  // An ampersand marks the letter that works as the keyboard shortcut and is part of the caption
  // text compared. Of each pair of radio buttons exactly one is checked at the start: forward,
  // global, from home and search only.
  const Named named[] = {
      {"FindTextLabel", "Text to find:", false},
      {"NewTextLabel", "Text to insert:", false},
      {"CaseCheckBox", "&Case sensitive", false},
      {"WholeWordCheckBox", "&Whole words only", false},
      {"NonSpacingCheckBox", "&Ignore non-spacing characters", false},
      {"CompressCheckBox", "Space c&ompression", false},
      {"PromptCheckBox", "&Prompt on replace", false},
      {"RECheckBox", "&Regular expression", false},
      {"ForwardRadioButton", "Forwar&d", true},
      {"BackwardRadioButton", "&Backward", false},
      {"GlobalRadioButton", "&Global", true},
      {"SelectedRadioButton", "&Selected text", false},
      {"CursorRadioButton", "&From cursor", false},
      {"HomeRadioButton", "From &home position", true},
      {"SearchRadioButton", "Search only", true},
      {"ReplaceRadioButton", "Search and replace", false},
      {"OKButton", "OK", false},
      {"AllButton", "Replace &all", false},
      {"CancelButton", "Cancel", false},
  };
  for (const Named& n : named) {
    IControl* c = d.Control(n.name);
    ASSERT_NE(c, nullptr) << n.name;
    EXPECT_EQ(c->Caption(), n.caption) << n.name;
    EXPECT_EQ(c->Checked(), n.checked) << n.name;
  }
  ASSERT_NE(d.Control("FindTextComboBox"), nullptr);
  ASSERT_NE(d.Control("NewTextComboBox"), nullptr);
  EXPECT_EQ(d.Control("CompressCheckBox")->Hint(), "Treat continous space characters as one space");
  // These are the codes that Execute returns when the button closes the dialog; the later tests
  // compare with the same values.
  EXPECT_EQ(d.Control("OKButton")->ModalResult(), 1);
  EXPECT_EQ(d.Control("AllButton")->ModalResult(), kFindResultAll);
  EXPECT_EQ(d.Control("CancelButton")->ModalResult(), 2);
  // Narrower than 360 pixels it will not go.
  int32_t minW = 0, minH = 0, maxW = 0, maxH = 0;
  ASSERT_TRUE(f->OnConstrainedResize);
  // The handler is called directly with all limits at zero, so the 360 can only have come from the
  // handler itself.
  f->OnConstrainedResize(minW, minH, maxW, maxH);
  EXPECT_EQ(minW, 360);
}

// What is enabled once the dialog shows, for the mode and text the editor
// set, and after the user typed.
TEST_F(SyntaxFindTest, EnablingRules) {
  struct Row {
    const char* what;
    bool replace;
    const char* preset;
    const char* typed;  // nullptr: nothing typed
    bool ok, all, newText;
  };
  // OK needs some text to find, Replace all needs text and replace mode, and the field for the new
  // text needs replace mode only. One character is enough, and deleting the text disables both
  // buttons again.
  const Row rows[] = {
      {"search, empty", false, "", nullptr, false, false, false},
      {"replace, empty", true, "", nullptr, false, false, true},
      {"search, a word", false, "Plocha", nullptr, true, false, false},
      {"replace, a word", true, "Plocha", nullptr, true, true, true},
      {"search, one character typed", false, "", "x", true, false, false},
      {"replace, one character typed", true, "", "x", true, true, true},
      {"replace, text deleted", true, "Plocha", "", false, false, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    driver->Reset();
    TSyntaxFindDialog d;
    d.SetReplaceMode(row.replace);
    d.SetFindText(row.preset);
    bool ok = false, all = false, newText = false, label = false, prompt = false;
    DialogAnswer& a = driver->Queue();
    // An empty string is not the same as null here: it is queued and wipes the preset text, while
    // null leaves the preset alone.
    if (row.typed) a.SetText("FindTextComboBox", row.typed);
    a.Do([&](IForm& f) {
       ok = f.FindControl("OKButton")->Enabled();
       all = f.FindControl("AllButton")->Enabled();
       newText = f.FindControl("NewTextComboBox")->Enabled();
       label = f.FindControl("NewTextLabel")->Enabled();
       prompt = f.FindControl("PromptCheckBox")->Enabled();
     }).Result(2);
    EXPECT_EQ(d.Execute(), 2);
    EXPECT_EQ(ok, row.ok);
    EXPECT_EQ(all, row.all);
    EXPECT_EQ(newText, row.newText);
    // The label and the prompt box have no columns of their own because they follow the field for
    // the new text.
    EXPECT_EQ(label, row.newText);
    EXPECT_EQ(prompt, row.newText);
  }
}

TEST_F(SyntaxFindTest, SwitchingTheOperationInsideTheDialog) {
  TSyntaxFindDialog d;
  d.SetFindText("x");
  // The starting values are the opposite of what is expected, so a step that never ran makes the
  // test fail.
  bool allBefore = true, allAfter = false, allBack = true;
  driver->Queue()
      .Do([&](IForm& f) { allBefore = f.FindControl("AllButton")->Enabled(); })
      .Click("ReplaceRadioButton")
      .Do([&](IForm& f) { allAfter = f.FindControl("AllButton")->Enabled(); })
      .Click("SearchRadioButton")
      .Do([&](IForm& f) { allBack = f.FindControl("AllButton")->Enabled(); })
      .Result(2);
  d.Execute();
  EXPECT_FALSE(allBefore);
  EXPECT_TRUE(allAfter);
  EXPECT_FALSE(allBack);
}

TEST_F(SyntaxFindTest, RegularExpressionsDisableWhatTheyCannotHonour) {
  TSyntaxFindDialog d;
  const char* ruled[] = {"CompressCheckBox", "WholeWordCheckBox", "ForwardRadioButton", "BackwardRadioButton"};
  struct Step {
    const char* click;
    bool enabled;
  };
  // Either box applies the rule; only "Regular expression" decides it.
  const Step steps[] = {{"RECheckBox", false}, {"NonSpacingCheckBox", false}, {"RECheckBox", true},
                        {"NonSpacingCheckBox", true}};
  std::vector<std::vector<bool>> seen;
  DialogAnswer& a = driver->Queue();
  for (const Step& s : steps) {
    // The states are stored while the dialog runs and compared after Execute. The lambda refers to
    // seen and ruled, which both outlive that call.
    a.Click(s.click).Do([&](IForm& f) {
      std::vector<bool> row;
      for (const char* name : ruled) row.push_back(f.FindControl(name)->Enabled());
      seen.push_back(row);
    });
  }
  a.Result(2);
  d.Execute();
  // The loop below uses the same index for steps, so the sizes must agree first; a step that was
  // not played shows up here.
  ASSERT_EQ(seen.size(), std::size(steps));
  for (size_t i = 0; i < seen.size(); ++i)
    for (bool enabled : seen[i]) EXPECT_EQ(enabled, steps[i].enabled) << "after click " << i;
  // The other controls stay as they were.
  EXPECT_TRUE(d.Control("CaseCheckBox")->Enabled());
}

TEST_F(SyntaxFindTest, TheFoundTextGoesToTheTopOfItsListOnce) {
  TSyntaxFindDialog d;
  struct Run {
    const char* text;
    const char* button;  // nullptr: cancelled
    std::vector<std::string> list;
  };
  // All runs use one dialog, so each list builds on the one before. Repeating Plocha adds no
  // second entry, using it again after Vymera moves it to the top, and a cancelled Kod is not
  // listed. Letter case counts: plocha and Plocha are two entries.
  const Run runs[] = {
      {"Plocha", "OKButton", {"Plocha"}},
      {"Plocha", "OKButton", {"Plocha"}},
      {"Vymera", "OKButton", {"Vymera", "Plocha"}},
      {"Kod", nullptr, {"Vymera", "Plocha"}},
      {"Plocha", "AllButton", {"Plocha", "Vymera"}},
      {"plocha", "OKButton", {"plocha", "Plocha", "Vymera"}},
  };
  for (const Run& r : runs) {
    SCOPED_TRACE(r.text);
    // Replace mode is needed in each run, since the field for the new text and the Replace all
    // button are disabled without it.
    d.SetReplaceMode(true);
    DialogAnswer& a = driver->Queue().SetText("FindTextComboBox", r.text).SetText("NewTextComboBox", "Nove");
    if (r.button) a.Click(r.button);
    else a.Click("CancelButton");
    const int32_t result = d.Execute();
    EXPECT_EQ(result, !r.button ? 2 : std::string(r.button) == "AllButton" ? kFindResultAll : 1);
    EXPECT_EQ(d.FindTexts(), r.list);
    if (r.button) {
      EXPECT_EQ(d.Control("FindTextComboBox")->ItemIndex(), 0);
    }
    // Holds for the cancelled run as well: the typed text stays in the field although it did not
    // enter the list.
    EXPECT_EQ(d.FindText(), r.text);
    // The replacement's list is not kept.
    EXPECT_TRUE(d.Control("NewTextComboBox")->Items().empty());
    EXPECT_EQ(d.NewText(), "Nove");
  }
  // Goes through the records of all six runs, so a problem the driver noted in an early one is not
  // missed.
  for (const DialogRun& run : driver->Runs()) EXPECT_TRUE(run.problems.empty());
}

TEST_F(SyntaxFindTest, TheChoicesTheEditorSearchesWith) {
  TSyntaxFindDialog d;
  d.SetFindText("Porost");
  d.SetSelectedScope(true);
  driver->Queue().Click("OKButton");
  EXPECT_EQ(d.Execute(), 1);
  // Options gets the code that Execute returned, because the checked controls alone do not tell
  // which button closed the dialog.
  SyntaxSearchOptions o = d.Options(1);
  EXPECT_FALSE(o.MatchCase);
  EXPECT_FALSE(o.Backwards);
  EXPECT_TRUE(o.FromStart);
  EXPECT_TRUE(o.SelectedOnly);
  EXPECT_FALSE(o.Replace);
  EXPECT_FALSE(o.ReplaceAll);

  d.SetReplaceMode(true);
  d.SetSelectedScope(false);
  // The second run goes on with the same dialog and keeps the text Porost, which Replace all needs
  // to be enabled. "Regular expression" is left alone, because checking it would disable the
  // whole-word and compression boxes and the direction buttons used here.
  driver->Queue()
      .SetChecked("CaseCheckBox", true)
      .SetChecked("WholeWordCheckBox", true)
      .Click("BackwardRadioButton")
      .Click("CursorRadioButton")
      .SetChecked("NonSpacingCheckBox", true)
      .SetChecked("CompressCheckBox", true)
      .SetChecked("PromptCheckBox", true)
      .Click("AllButton");
  EXPECT_EQ(d.Execute(), kFindResultAll);
  o = d.Options(kFindResultAll);
  EXPECT_TRUE(o.MatchCase);
  EXPECT_TRUE(o.WholeWords);
  EXPECT_TRUE(o.Backwards);
  EXPECT_FALSE(o.FromStart);
  EXPECT_FALSE(o.SelectedOnly);
  EXPECT_TRUE(o.IgnoreNonSpacing);
  EXPECT_TRUE(o.CompressSpace);
  EXPECT_FALSE(o.RegularExpression);
  EXPECT_TRUE(o.Prompt);
  EXPECT_TRUE(o.Replace);
  EXPECT_TRUE(o.ReplaceAll);
  // The choices stay for the next search of the same window.
  EXPECT_TRUE(d.Control("CaseCheckBox")->Checked());
  // The same choices with code 1 still replace, but not everywhere: Replace comes from the mode,
  // ReplaceAll from the code.
  EXPECT_TRUE(d.Options(1).Replace);
  EXPECT_FALSE(d.Options(1).ReplaceAll);
}

TEST_F(SyntaxFindTest, AsTheUserSeesItUnderQt) {
  // Has to come before the dialog is made, since the dialog creates its form and controls from the
  // services installed at that moment.
  Services().Install(QtWidgetServices());
  TSyntaxFindDialog d;
  d.SetReplaceMode(true);
  d.SetFindText("Plocha");
  const std::string png = (std::filesystem::temp_directory_path() / "sulka_syntaxfind.png").string();
  bool grabbed = false;
  int width = 0, height = 0, least = 0;
  driver->Queue()
      .SetText("NewTextComboBox", "Vymera")
      .Do([&](IForm& f) {
        grabbed = f.GrabToFile(png);
        // The sizes are copied while the window is shown, since the checks run only after Execute
        // has closed it.
        QWidget* w = WidgetOf(&f);
        width = w->width();
        height = w->height();
        least = w->minimumWidth();
      })
      .Click("OKButton");
  EXPECT_EQ(d.Execute(), 1);
  // Stops the test here if nothing was grabbed; the last check reads the image file.
  ASSERT_TRUE(grabbed);
  EXPECT_EQ(height, 400);
  EXPECT_GE(width, 360);
  // The limit from the resize handler must reach the real widget as its minimum width, so that the
  // user cannot drag the window any narrower.
  EXPECT_EQ(least, 360);
  EXPECT_EQ(d.FindTexts(), std::vector<std::string>{"Plocha"});
  EXPECT_EQ(QImage(QString::fromStdString(png)).height(), 400);
}

}  // namespace
}  // namespace sulka::testing
