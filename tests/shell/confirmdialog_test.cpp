// The confirmation dialog with its one-call questions, and the project
// intro dialog: through the driver, and under Qt as the user sees them.

#include <algorithm>
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QWidget>
#include <QTimer>

#include <filesystem>

#include "core/elements/owned.h"
#include "shell/confirmdialog.h"
#include "shell_fixture.h"
#include "ui/qt/qtwidgets.h"

namespace sulka::testing {
namespace {

using ConfirmDialogTest = ShellTest;

// Asks the confirmation questions and opens the project intro dialog with answers queued in
// advance, then checks the result codes, captions and check boxes. An answer is a list of steps
// that run in order while the form is open, so it is queued before the call that opens the dialog.
// The later tests install Qt's widgets and measure the picture size and the label geometry. One of
// them queues nothing and lets a timer click the button during a real modal run.
TEST_F(ConfirmDialogTest, AnswersOfTheOneCallQuestions) {
  struct Row {
    const char* name;
    DialogAnswer answer;
    bool confirm;
    int32_t confirmEx;
  };
  std::vector<Row> rows;
  // The extended question gives 1 for yes, 2 for Storno and 3 for no, and the plain one is true
  // for yes alone. Closing the window counts as Storno.
  rows.push_back({"Ano", DialogAnswer().Click("b_OK"), true, 1});
  rows.push_back({"Ne", DialogAnswer().Click("b_No"), false, 3});
  rows.push_back({"Storno", DialogAnswer().Click("b_Storno"), false, 2});
  rows.push_back({"window closed", DialogAnswer().Result(2), false, 2});
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    driver->Reset();
    std::string caption, text;
    auto look = [&](IForm& f) {
      caption = f.Caption();
      text = f.FindControl("l_Message")->Caption();
    };
    DialogAnswer first = row.answer;
    // The look step goes in front of the row's own steps, because the caption and text have to be
    // read before the click that ends the run.
    first.steps.insert(first.steps.begin(), DialogAnswer().Do(look).steps.front());
    driver->Queue(first);
    EXPECT_EQ(FenraConfirm("Uložit změny?"), row.confirm);
    EXPECT_EQ(caption, "?");
    EXPECT_EQ(text, "Uložit změny?");
    // A fresh copy of the row's answer: the second question opens a form of its own and needs its
    // own queued answer.
    DialogAnswer second = row.answer;
    second.steps.insert(second.steps.begin(), DialogAnswer().Do(look).steps.front());
    driver->Queue(second);
    EXPECT_EQ(FenraConfirmEx("Editor", "Zahodit?"), row.confirmEx);
    EXPECT_EQ(caption, "Editor");
    EXPECT_EQ(text, "Zahodit?");
  }
}

// With no answer queued the questions still return, with the same values as for a closed window,
// so a batch run does not hang or agree to a deletion.
TEST_F(ConfirmDialogTest, UnansweredBatchQuestionIsNo) {
  EXPECT_FALSE(FenraConfirm("Smazat?"));
  EXPECT_EQ(FenraConfirmEx("?", "Smazat?"), 2);
}

TEST_F(ConfirmDialogTest, TextIsTheLabel) {
  Owned<TFenraConfirmDialog> dialog = MakeOwned<TFenraConfirmDialog>();
  dialog->SetPropertyText("Text", "Opravdu?");
  EXPECT_EQ(dialog->GetText(), "Opravdu?");
  EXPECT_EQ(dialog->GetOKText(), "&Ano");
  // The controls can be looked up before the dialog has run; no DoIt is needed here.
  IControl* no = dialog->FindFormControl("b_No");
  ASSERT_NE(no, nullptr);
  EXPECT_EQ(no->Caption(), "&Ne");
  EXPECT_EQ(no->Parent(), dialog->FindFormControl("Panel1"));
  EXPECT_EQ(dialog->FindFormControl("b_Storno")->Left(), 184);
}

using ProjectIntroTest = ShellTest;

// The result tells the choice: 4 for a new project, 5 for opening one, 6 for the last one and 2
// for Storno. A new project is chosen from the start, so OK alone gives 4.
TEST_F(ProjectIntroTest, ChoiceBecomesTheResult) {
  struct Row {
    const char* name;
    std::string lastProject;
    DialogAnswer answer;
    int32_t result;
    bool lastEnabled;
  };
  std::vector<Row> rows;
  rows.push_back({"new by default", "", DialogAnswer().Click("b_OK"), 4, false});
  rows.push_back({"open", "", DialogAnswer().Click("r_OpenProject").Click("b_OK"), 5, false});
  rows.push_back({"open, then new again", "", DialogAnswer().Click("r_OpenProject").Click("r_NewProject").Click("b_OK"),
                  4, false});
  rows.push_back({"the last one", "/data/Lhc.FPR", DialogAnswer().Click("r_OpenLastProject").Click("b_OK"), 6, true});
  // The choice made before Storno is dropped: the result is 2 and not 5.
  rows.push_back({"Storno", "/data/Lhc.FPR", DialogAnswer().Click("r_OpenProject").Click("b_Storno"), 2, true});
  // A disabled choice cannot be clicked: OK then gives what stayed chosen.
  rows.push_back({"disabled last one", "", DialogAnswer().Click("r_OpenLastProject").Click("b_OK"), 4, false});
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Owned<TProjectIntroDialog> dialog = MakeOwned<TProjectIntroDialog>();
    dialog->SetLastProject(row.lastProject);
    driver->Queue(row.answer);
    dialog->DoIt();
    EXPECT_EQ(dialog->Result, row.result);
    // The form's controls outlive the run, so they can be read after DoIt. The last project's
    // choice is enabled when a path was set, and the label shows that path as it is.
    EXPECT_EQ(dialog->FindFormControl("r_OpenLastProject")->Enabled(), row.lastEnabled);
    EXPECT_EQ(dialog->FindFormControl("l_LastProject")->Caption(), row.lastProject);
  }
}

TEST_F(ProjectIntroTest, CheckBoxesKeepTheirRule) {
  struct Row {
    const char* name;
    DialogAnswer answer;
    bool dontView;
    bool autoLast;
  };
  std::vector<Row> rows;
  // The boxes are read after Storno too: the ticks made in the form hold whatever button ends it.
  rows.push_back({"nothing", DialogAnswer().Click("b_Storno"), false, false});
  rows.push_back({"auto ticks the other", DialogAnswer().SetChecked("c_AutoLastProject", true).Click("b_Storno"),
                  true, true});
  // The first step ticks both boxes. Clearing the second then clears both, so auto cannot stay on
  // while the dialog is still to be shown.
  rows.push_back({"clearing the other clears auto",
                  DialogAnswer().SetChecked("c_AutoLastProject", true).SetChecked("c_DontViewDialog", false),
                  false, false});
  rows.push_back({"don't view alone", DialogAnswer().SetChecked("c_DontViewDialog", true).Click("b_OK"), true, false});
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Owned<TProjectIntroDialog> dialog = MakeOwned<TProjectIntroDialog>();
    driver->Queue(row.answer);
    dialog->DoIt();
    EXPECT_EQ(dialog->GetDontViewDialog(), row.dontView);
    EXPECT_EQ(dialog->GetAutoLastProject(), row.autoLast);
  }
}

TEST_F(ProjectIntroTest, FormStaysOnTop) {
  Owned<TProjectIntroDialog> dialog = MakeOwned<TProjectIntroDialog>();
  EXPECT_EQ(dialog->GetCaption(), "Úvodní dialog projektů");
  EXPECT_TRUE(dialog->GetStayOnTop());
}

// Under Qt, as the user sees them.
class QtShellDialogTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    // Installed after the base SetUp so that Qt's widgets replace those the fixture put in place.
    Services().Install(QtWidgetServices());
  }
  void TearDown() override {
    // A test may have switched real modal waiting on. Left on, it would make a later test's dialog
    // wait for a click that nobody gives.
    ResetQtModalRunsWait();
    ShellTest::TearDown();
  }
  std::string Png(const char* name) {
    return (std::filesystem::temp_directory_path() / name).string();
  }
};

TEST_F(QtShellDialogTest, ConfirmAsTheUserSeesIt) {
  const std::string png = Png("sulka_confirm.png");
  bool grabbed = false;
  // The picture is taken before the click, while the form is still up.
  driver->Queue().Do([&](IForm& f) { grabbed = f.GrabToFile(png); }).Click("b_No");
  EXPECT_EQ(FenraConfirmEx("Uložení", "Projekt byl změněn. Uložit změny před zavřením?"), 3);
  ASSERT_TRUE(grabbed);
  QImage img(QString::fromStdString(png));
  EXPECT_EQ(img.width(), 265);
  EXPECT_EQ(img.height(), 146);
}

// A long question grows the form downwards until every line shows; a short
// one keeps the designed size.
TEST_F(QtShellDialogTest, EveryLineOfTheQuestionShows) {
  struct Case {
    const char* what;
    std::string text;
    bool grows;
  };
  const Case cases[] = {
      {"short", "Pokračovat?", false},
      {"the restore question",
       "Při načítání dat Projektu došlo k Chybě, přejete si obnovu ze záložní souboru?(ANO) "
       "Osobně bych doporučoval ukončit aplikaci a zkusit načtení znovu (NE,STORNO)",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // -1 means not measured. If the label or the panel is not found, the step returns early and
    // the ASSERT on needed stops the test.
    int needed = -1, shown = -1, messageBottom = -1, panelTop = -1, formHeight = -1;
    driver->Queue()
        .Do([&](IForm& f) {
          auto* label = qobject_cast<QLabel*>(WidgetOf(f.FindControl("l_Message")));
          IControl* panel = f.FindControl("Panel1");
          if (!label || !panel) return;
          // The height the wrapped text takes at the label's present width, to be compared with
          // the height the label really has.
          needed = label->heightForWidth(label->width());
          shown = label->height();
          messageBottom = label->geometry().bottom();
          panelTop = panel->Top();
          formHeight = f.Height();
        })
        .Click("b_No");
    EXPECT_EQ(FenraConfirmEx("Chyba při načítání projektu", c.text), 3);
    ASSERT_GT(needed, 0);
    EXPECT_LE(needed, shown);
    // Qt's bottom() is the last pixel row inside the label, hence the strict comparison: a label
    // at top 10 with height 81 ends at row 90, and the panel may start at 91.
    EXPECT_LT(messageBottom, panelTop);
    // The form grows by what the text needs beyond the label's 81 pixels;
    // how many lines the long question takes depends on the font found.
    EXPECT_EQ(formHeight > 146, needed > 81) << formHeight << " " << needed;
    if (!c.grows) EXPECT_EQ(formHeight, 146);
  }
}

TEST_F(QtShellDialogTest, ConfirmClickedByTheUser) {
  // A real modal run: the user's click on "&Ne" ends it.
  SetQtModalRunsWait(true);
  // The timer is set before the question because FenraConfirmEx returns only when the form has
  // closed. The click is handled by the event loop of the modal run.
  QTimer::singleShot(0, [] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      // Other top-level windows may exist without being shown, and their buttons must not be
      // clicked.
      if (!w->isVisible()) continue;
      for (auto* button : w->findChildren<QAbstractButton*>())
        if (button->text() == "&Ne") button->click();
    }
  });
  EXPECT_EQ(FenraConfirmEx("?", "Pokračovat?"), 3);
}

TEST_F(QtShellDialogTest, ProjectIntroAsTheUserSeesIt) {
  Owned<TProjectIntroDialog> dialog = MakeOwned<TProjectIntroDialog>();
  dialog->SetLastProject("/home/lesnik/projekty/Lhc_Krivoklat.FPR");
  const std::string png = Png("sulka_projectintro.png");
  bool grabbed = false;
  // Ticking the automatic choice ticks the other box as well, which is why both read true after
  // the run.
  driver->Queue()
      .SetChecked("c_AutoLastProject", true)
      .Click("r_OpenLastProject")
      .Do([&](IForm& f) { grabbed = f.GrabToFile(png); })
      .Click("b_OK");
  dialog->DoIt();
  EXPECT_EQ(dialog->Result, 6);
  EXPECT_TRUE(dialog->GetDontViewDialog());
  EXPECT_TRUE(dialog->GetAutoLastProject());
  ASSERT_TRUE(grabbed);
  QImage img(QString::fromStdString(png));
  // As designed, widened only as far as its title needs.
  EXPECT_EQ(img.width(), std::max(261, WidthForTitle(QString::fromUtf8("Úvodní dialog projektů"))));
  EXPECT_EQ(img.height(), 261);
}

}  // namespace
}  // namespace sulka::testing
