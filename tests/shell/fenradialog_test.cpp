// The modal dialog base: results, DontShowForm, the button captions, the
// status script, and the same dialog under Qt.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTimer>
#include <QWidget>

#include <filesystem>

#include "core/elements/classbuilder.h"
#include "core/elements/owned.h"
#include "core/files/objectfile.h"
#include "core/files/objectloader.h"
#include "shell/confirmdialog.h"
#include "shell/fenradialog.h"
#include "shell_fixture.h"
#include "ui/qt/qtwidgets.h"

namespace sulka::testing {

// Runs a modal dialog against answers prepared in advance and checks the Result it is left with: 1
// for OK, 2 for Storno or a closed window. A test queues an answer on the driver, DoIt shows the
// form and plays the answer's steps, and the test then reads Result, so queueing has to come
// before DoIt. Scripts are posted rather than run on the spot, so Deliver must be called before
// ScriptsRun can list them. The Qt fixture runs the same dialog on real widgets, where a timer
// stands for the user.
SULKA_DEFINE_CLASS(TShellRecorder, "ShellTests") {}

namespace {

using FenraDialogTest = ShellTest;

TEST_F(FenraDialogTest, ResultIsHowTheFormClosed) {
  struct Row {
    const char* name;
    DialogAnswer answer;
    int32_t result;
  };
  std::vector<Row> rows;
  rows.push_back({"OK", DialogAnswer().Click("b_OK"), 1});
  rows.push_back({"Storno", DialogAnswer().Click("b_Storno"), 2});
  // The first step already ends the run, so the OK click queued behind it must not turn the 2 into
  // a 1.
  rows.push_back({"closed by its frame", DialogAnswer().Do([](IForm& f) { f.Close(); }).Click("b_OK"), 2});
  rows.push_back({"a result of a derived form", DialogAnswer().Result(3), 3});
  Owned<TFenraDialog> dialog = MakeOwned<TFenraDialog>();
  for (Row& row : rows) {
    SCOPED_TRACE(row.name);
    int32_t resultDuringRun = -1;
    // The probe goes in front of the row's own steps, because a step that closes the form would
    // end the run before a later probe could read Result.
    row.answer.steps.insert(row.answer.steps.begin(), DialogAnswer().Do([&](IForm&) {
      resultDuringRun = dialog->Result;
    }).steps.front());
    // No row expects 9, so a leftover value would show. In the Storno row Result goes from 9 to 0
    // during the run and to 2 after it.
    dialog->Result = 9;
    driver->Queue(row.answer);
    dialog->DoIt();
    EXPECT_EQ(resultDuringRun, 0);  // reset when the run starts
    EXPECT_EQ(dialog->Result, row.result);
    EXPECT_EQ(dialog->GetPropertyInteger("Result"), row.result);
  }
  // The same tool ran every time, its form hidden between runs.
  EXPECT_EQ(driver->Runs().size(), rows.size());
  EXPECT_FALSE(dialog->GetVisible());
}

TEST_F(FenraDialogTest, DontShowFormActsAsOK) {
  Owned<TFenraDialog> dialog = MakeOwned<TFenraDialog>();
  dialog->SetPropertyText("DontShowForm", "True");
  // This answer would give 2 if the form were shown. Result 1 with the answer still pending proves
  // that DoIt never reached the driver.
  driver->Queue().Result(2);
  dialog->DoIt();
  EXPECT_EQ(dialog->Result, 1);
  EXPECT_TRUE(driver->Runs().empty());
  EXPECT_EQ(driver->Pending(), 1u);
}

TEST_F(FenraDialogTest, ButtonCaptionsChangeButNotTheirResults) {
  Owned<TFenraDialog> dialog = MakeOwned<TFenraDialog>();
  EXPECT_EQ(dialog->GetPropertyText("OKText"), "&OK");
  EXPECT_EQ(dialog->GetPropertyText("StornoText"), "&Storno");
  dialog->SetPropertyText("OKText", "&Ano");
  dialog->SetPropertyText("StornoText", "&Zpět");
  EXPECT_EQ(dialog->GetOKText(), "&Ano");
  IControl* ok = dialog->FindFormControl("b_OK");
  ASSERT_NE(ok, nullptr);
  // The modal result belongs to the button and not to its caption, so a translated OK still ends
  // the run with 1.
  EXPECT_EQ(ok->ModalResult(), 1);
  EXPECT_EQ(dialog->FindFormControl("b_Storno")->Caption(), "&Zpět");
  driver->Queue().Click("b_OK");
  dialog->DoIt();
  EXPECT_EQ(dialog->Result, 1);
}

TEST_F(FenraDialogTest, TheBaseFormHasTheButtonPanel) {
  Owned<TFenraDialog> dialog = MakeOwned<TFenraDialog>();
  IForm* f = dialog->GetForm();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->Caption(), "FenraDialog_Form");
  EXPECT_EQ(f->Tool(), dialog.get());
  IControl* panel = f->FindControl("Panel1");
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->Align(), TAlign::alBottom);
  EXPECT_EQ(panel->Height(), 43);
  struct Row {
    const char* name;
    int32_t left;
    int32_t result;
  };
  for (const Row& row : {Row{"b_OK", 6, 1}, Row{"b_Storno", 104, 2}}) {
    SCOPED_TRACE(row.name);
    IControl* b = f->FindControl(row.name);
    ASSERT_NE(b, nullptr);
    // Left is measured within the panel: b_OK covers 6 to 81 and b_Storno 104 to 179.
    EXPECT_EQ(b->Parent(), panel);
    EXPECT_EQ(b->Left(), row.left);
    EXPECT_EQ(b->Width(), 75);
    EXPECT_EQ(b->Height(), 28);
    EXPECT_EQ(b->ModalResult(), row.result);
  }
  // Captions set before the run are the ones shown.
  dialog->SetPropertyText("Caption", "Nastavení");
  // The caption is checked inside a step, while the form is running; Result(1) then ends the run.
  driver->Queue().Do([](IForm& form) { EXPECT_EQ(form.Caption(), "Nastavení"); }).Result(1);
  dialog->DoIt();
}

TEST_F(FenraDialogTest, StatusScriptIsPostedOnlyWhenNamed) {
  auto* dialog = new TFenraDialog();
  main->AddTool(dialog);
  dialog->RunStatusScript();
  Deliver();
  EXPECT_TRUE(ScriptsRun().empty());
  dialog->SetPropertyText("StatusScript", "Stav.zof");
  dialog->RunStatusScript();
  // The script is only posted by RunStatusScript, so the list stays empty until Deliver.
  EXPECT_TRUE(ScriptsRun().empty());  // only after the caller returns
  Deliver();
  EXPECT_EQ(ScriptsRun(), std::vector<std::string>{"Stav.zof"});
}

TEST_F(FenraDialogTest, ShowScriptRunsForTheBaseDialogOnly) {
  struct Row {
    const char* name;
    TFenraDialog* dialog;
    std::vector<std::string> scripts;
  };
  const Row rows[] = {
      {"base", new TFenraDialog(), {"Ukaz.zof"}},
      {"derived", new TFenraConfirmDialog(), {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The base row leaves Ukaz.zof behind, which would spoil the derived row's expectation of no
    // scripts.
    main->seen.clear();
    main->AddTool(row.dialog);
    row.dialog->OnShowScript = "Ukaz.zof";
    // Close and resize scripts never run for a dialog.
    row.dialog->OnCloseScript = "Zavri.zof";
    row.dialog->OnResizeScript = "Velikost.zof";
    // Really closing the form gives the close script its chance to run, so its absence from the
    // list means something.
    driver->Queue().Do([](IForm& f) { f.Close(); }).Result(2);
    row.dialog->DoIt();
    Deliver();
    EXPECT_EQ(ScriptsRun(), row.scripts);
  }
}

TEST_F(FenraDialogTest, SettingsSurviveAnObjectFile) {
  auto* dialog = new TFenraDialog();
  struct Row {
    const char* property;
    const char* value;
  };
  const Row rows[] = {
      {"Caption", "Vlastnosti"}, {"Left", "120"},         {"Top", "80"},           {"DontShowForm", "True"},
      {"Modified", "True"},      {"Result", "3"},         {"StatusScript", "Stav.zof"}, {"OnShowScript", "Ukaz.zof"},
      {"StayOnTop", "True"},
  };
  for (const Row& row : rows) dialog->SetPropertyText(row.property, row.value);
  dialog->SetOKText("&Ano");  // the button captions belong to the form, not the file

  const auto path = std::filesystem::temp_directory_path() / "sulka_fenradialog.fnr";
  Owned<TSave> save = MakeOwned<TSave>();
  save->SetPropertyText("FileName", path.string());
  save->SetInput(dialog);
  save->DoIt();
  // The original is freed only after the save has read it, and before the load, so what comes back
  // can only stem from the file.
  dialog->Free();
  Owned<TLoad> load = MakeOwned<TLoad>();
  load->SetPropertyText("FileName", path.string());
  load->DoIt();
  // Owned frees the loaded element at the end of the test; back below merely points into it.
  Owned<TElement> loaded(load->GetOutput());
  // Removed ahead of the assertions, so a failing one leaves no file behind.
  std::filesystem::remove(path);
  ASSERT_NE(loaded, nullptr);
  auto* back = loaded->As<TFenraDialog>();
  ASSERT_NE(back, nullptr);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.property);
    EXPECT_EQ(back->GetPropertyText(row.property), row.value);
  }
  EXPECT_EQ(back->GetOKText(), "&OK");
  // The loaded dialog runs like a made one.
  back->DoIt();
  // The file held Result 3 and DontShowForm True. No answer is queued, so the 1 comes from the run
  // skipping its form and replacing the loaded 3.
  EXPECT_EQ(back->Result, 1);
}

// Under Qt: a real modal run ended by the user's click or by closing the
// window, and the picture the user sees.
class QtFenraDialogTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    Services().Install(QtWidgetServices());
  }
  // Waiting is switched off here and not in the test body, so it is reset even when an assertion
  // ends the test early.
  void TearDown() override {
    ResetQtModalRunsWait();
    ShellTest::TearDown();
  }
};

// With nothing queued and waiting off, the run ends by itself with the same 2 as Storno, and the
// driver records it as unanswered.
TEST_F(QtFenraDialogTest, UnansweredRunOnTheOffscreenPlatformTakesTheDefault) {
  Owned<TFenraDialog> dialog = MakeOwned<TFenraDialog>();
  dialog->DoIt();
  EXPECT_EQ(dialog->Result, 2);
  ASSERT_EQ(driver->Runs().size(), 1u);
  EXPECT_FALSE(driver->Runs()[0].answered);
}

TEST_F(QtFenraDialogTest, UserEndsTheRun) {
  // Without waiting, the run would take the default 2 and the OK row could not get its 1.
  SetQtModalRunsWait(true);
  struct Row {
    const char* name;
    std::function<void(IForm&)> act;
    int32_t result;
  };
  const Row rows[] = {
      {"OK clicked", [](IForm& f) { f.FindControl("b_OK")->Click(); }, 1},
      {"Storno clicked", [](IForm& f) { f.FindControl("b_Storno")->Click(); }, 2},
      {"window closed", [](IForm& f) { WidgetOf(&f)->close(); }, 2},
  };
  Owned<TFenraDialog> dialog = MakeOwned<TFenraDialog>();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    IForm* form = dialog->GetForm();
    // Set before DoIt, which does not return until the run ends; the timer fires from within the
    // modal loop. The captured references stay valid because DoIt returns within the same pass of
    // the loop.
    QTimer::singleShot(0, [&] {
      EXPECT_TRUE(form->InModal());
      row.act(*form);
    });
    dialog->DoIt();
    EXPECT_EQ(dialog->Result, row.result);
    EXPECT_FALSE(dialog->GetVisible());
  }
}

TEST_F(QtFenraDialogTest, TheFormLooksLikeADialog) {
  Owned<TFenraDialog> dialog = MakeOwned<TFenraDialog>();
  dialog->SetPropertyText("Caption", "Dialog");
  const std::string png = (std::filesystem::temp_directory_path() / "sulka_fenradialog.png").string();
  bool grabbed = false;
  // The picture is taken in a step because the form is visible only during the run.
  driver->Queue().Do([&](IForm& f) { grabbed = f.GrabToFile(png); }).Result(2);
  dialog->DoIt();
  ASSERT_TRUE(grabbed);
  QImage img(QString::fromStdString(png));
  ASSERT_FALSE(img.isNull());
  EXPECT_EQ(img.width(), 187);
  EXPECT_EQ(img.height(), 204);
  // The button panel sits at the bottom: its buttons are where they belong.
  IControl* ok = dialog->FindFormControl("b_OK");
  IControl* panel = dialog->FindFormControl("Panel1");
  // Aligned to the bottom, the 43 high panel starts at 204 - 43 = 161.
  EXPECT_EQ(panel->Top(), 204 - 43);
  EXPECT_EQ(panel->Width(), 187);
  EXPECT_EQ(ok->Left(), 6);
}

}  // namespace
}  // namespace sulka::testing
