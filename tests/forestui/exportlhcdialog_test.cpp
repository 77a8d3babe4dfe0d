// The dialog before a forest-unit export, answered by the dialog driver on
// the headless widgets and on Qt's (offscreen): what OK and Storno leave in
// BlockName, the folder put in front of the block, the disabled backup
// controls, and the "..." buttons through the folder selection.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>

#include "core/elements/owned.h"
#include "forestui/exportlhcdialog.h"
#include "forestui/qt/forestuiqt.h"
#include "shell/qt/shellqt.h"
#include "support/platform/headlessservices.h"
#include "ui/widgets.h"

namespace sulka::testing {
namespace {

namespace fs = std::filesystem;

// Drives the export dialog through queued answers, once on the headless widgets and once on Qt's.
// SetUp picks the widgets, makes a temporary folder tree of its own for the test and only then
// creates the dialog, which the rows of a test share. DoIt carries out the queued steps, and the
// tests compare what the form showed with what the dialog holds afterwards.
class ExportLHCDialogTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (GetParam()) Services().Install(ServiceSet().With(QtShellServices()).With(QtForestUiServices()));
    // One level: a parameterised test's name holds a slash, which made a
    // folder the removal afterwards left behind.
    std::string name = "sulka_exportlhc_" + std::to_string(::getpid()) + "_" + std::to_string(GetParam()) + "_" +
                       ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', '_');
    root = fs::temp_directory_path() / name;
    // Clears what an interrupted run under the same process id may have left.
    fs::remove_all(root);
    // The block is itself a folder, not a file.
    fs::create_directories(root / "Bloky" / "VRANOV.BLK");
    fs::create_directories(root / "Ridici");
    dialog = MakeOwned<TExportLHCDialog>();
  }
  void TearDown() override {
    dialog.reset();
    std::error_code ec;
    // With the error code a failed removal does not throw out of TearDown.
    fs::remove_all(root, ec);
  }
  ScopedHeadlessServices headless;
  ScopedDialogDriver driver;
  fs::path root;
  Owned<TExportLHCDialog> dialog;
};

TEST_P(ExportLHCDialogTest, OKGivesTheEditedBlockAndStornoNone) {
  struct Row {
    const char* name;
    std::string directory;
    std::string blockName;
    // The directory and the block name joined. The separator follows the directory's style, so
    // "C:\LHC" gets a backslash and "/data/bloky" a slash, while "/data/" gets none.
    std::string shown;    // the block edit when the dialog shows
    const char* typed;    // nullptr: left as shown
    const char* button;
    std::string result;
  } rows[] = {
      {"proposed block confirmed", "", "VRANOV.BLK", "VRANOV.BLK", nullptr, "b_OK", "VRANOV.BLK"},
      {"folder put in front", "/data/bloky", "VRANOV.BLK", "/data/bloky/VRANOV.BLK", nullptr, "b_OK",
       "/data/bloky/VRANOV.BLK"},
      {"the Windows way", "C:\\LHC", "VRANOV.BLK", "C:\\LHC\\VRANOV.BLK", nullptr, "b_OK", "C:\\LHC\\VRANOV.BLK"},
      {"a trailing separator stays single", "/data/", "X.BLK", "/data/X.BLK", nullptr, "b_OK", "/data/X.BLK"},
      {"edited", "/data", "VRANOV.BLK", "/data/VRANOV.BLK", "/jinam/LESY.BLK", "b_OK", "/jinam/LESY.BLK"},
      {"cancelled", "/data", "VRANOV.BLK", "/data/VRANOV.BLK", "/jinam/LESY.BLK", "b_Storno", ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // Both are set anew for each row, because the dialog is shared and the run before has changed
    // BlockName.
    dialog->Directory = r.directory;
    dialog->BlockName = r.blockName;
    std::string shown;
    DialogAnswer& a = driver->Queue().Expect("TExportLHCDialog_Form");
    // Steps run in the order they are queued, so this reads the proposed text before SetText
    // replaces it.
    a.Do([&](IForm& f) { shown = f.FindControl("ed_Block")->Caption(); });
    if (r.typed) a.SetText("ed_Block", r.typed);
    a.Click(r.button);
    dialog->DoIt();
    EXPECT_EQ(shown, r.shown);
    // On OK this is the text of the edit, on Storno an empty string even though "/jinam/LESY.BLK"
    // was typed.
    EXPECT_EQ(dialog->BlockName, r.result);
    EXPECT_EQ(dialog->Result, std::string(r.button) == "b_OK" ? kResultOK : kResultStorno);
  }
}

TEST_P(ExportLHCDialogTest, TheFormHoldsItsControlsInOrder) {
  dialog->SetControlDirectory("START\\BLOK");
  dialog->SetBackupName("BAK");
  struct Seen {
    std::string caption;
    bool enabled = false;
  };
  std::map<std::string, Seen> seen;
  driver->Queue()
      .Do([&](IForm& f) {
        for (const char* name : {"l_Block", "ed_Block", "b_Block", "cb_Backup", "l_BackupName", "ed_BackupName",
                                 "l_ControlDir", "ed_ControlDir", "b_ControlDir", "b_OK", "b_Storno"}) {
          IControl* c = f.FindControl(name);
          // A failure here leaves only the lambda; the queued text and click still run, so the
          // dialog closes and the test goes on to the checks below.
          ASSERT_NE(c, nullptr) << name;
          seen[name] = {c->Caption(), c->Enabled()};
        }
        // Top to bottom: the block, the backup, the control folder, the buttons.
        EXPECT_LT(f.FindControl("ed_Block")->Top(), f.FindControl("cb_Backup")->Top());
        EXPECT_LT(f.FindControl("cb_Backup")->Top(), f.FindControl("ed_ControlDir")->Top());
      })
      .SetText("ed_ControlDir", "D:\\RIDICI")
      .Click("b_OK");
  dialog->DoIt();
  EXPECT_EQ(seen["l_Block"].caption, "Blok :");
  EXPECT_EQ(seen["b_Block"].caption, "...");
  EXPECT_EQ(seen["cb_Backup"].caption, "Zálohovat původní bloky");
  EXPECT_EQ(seen["l_BackupName"].caption, "Koncovka:");
  EXPECT_EQ(seen["ed_BackupName"].caption, "BAK");
  EXPECT_EQ(seen["l_ControlDir"].caption, "Složka řídících souborů :");
  EXPECT_EQ(seen["ed_ControlDir"].caption, "START\\BLOK");
  EXPECT_EQ(seen["b_ControlDir"].caption, "...");
  // A control missing from the map would also read as disabled; the caption checks above are what
  // catch that for these three names.
  for (const char* off : {"cb_Backup", "l_BackupName", "ed_BackupName"}) EXPECT_FALSE(seen[off].enabled) << off;
  for (const char* on : {"ed_Block", "b_Block", "ed_ControlDir", "b_ControlDir"}) EXPECT_TRUE(seen[on].enabled) << on;
  // The folder typed into the edit comes back after OK, while the backup name set before the run
  // stays as it was.
  EXPECT_EQ(dialog->GetControlDirectory(), "D:\\RIDICI");
  EXPECT_FALSE(dialog->GetBackup());
  EXPECT_EQ(dialog->GetBackupName(), "BAK");
}

TEST_P(ExportLHCDialogTest, DotsButtonsChooseAFolderStartingAtTheEdits) {
  const std::string blocks = (root / "Bloky").string();
  const std::string control = (root / "Ridici").string();
  const std::string current = fs::current_path().string();
  struct Row {
    const char* name;
    const char* button;
    const char* edit;
    std::string before;
    const char* pickerButton;
    // An edit naming an existing folder opens the selection there. "Nic" is never created, so that
    // row starts at the current folder, and confirming puts this folder into the edit.
    std::string startsAt;  // where the folder selection shows first
    std::string after;
  } rows[] = {
      {"block folder chosen", "b_Block", "ed_Block", blocks, "b_OK", blocks, blocks},
      {"control folder chosen", "b_ControlDir", "ed_ControlDir", control, "b_OK", control, control},
      {"selection cancelled", "b_ControlDir", "ed_ControlDir", control, "b_Cancel", control, control},
      {"an edit naming no folder", "b_Block", "ed_Block", (root / "Nic").string(), "b_OK", current, current},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    dialog->Directory.clear();
    dialog->BlockName.clear();
    std::string startsAt, after;
    // This answer is for the export dialog and the next one for the folder selection that its
    // button opens. Both must be queued before DoIt, as the second form is shown during the first
    // one's Click. The step after that click therefore reads the edit once the selection has
    // closed.
    driver->Queue()
        .Expect("TExportLHCDialog_Form")
        .SetText(r.edit, r.before)
        .Click(r.button)
        .Do([&](IForm& f) { after = f.FindControl(r.edit)->Caption(); })
        .Click("b_Storno");
    driver->Queue()
        .Expect("f_SelectDir")
        .Do([&](IForm& f) { startsAt = f.FindControl("StatusBar")->Caption(); })
        .Click(r.pickerButton);
    dialog->DoIt();
    EXPECT_EQ(startsAt, r.startsAt);
    // For the cancelled selection this is the text typed before, so b_Cancel must leave the edit
    // alone.
    EXPECT_EQ(after, r.after);
  }
}

INSTANTIATE_TEST_SUITE_P(Widgets, ExportLHCDialogTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Qt" : "Headless"; });

}  // namespace
}  // namespace sulka::testing
