// The folder selection tool: where it starts, what OK and Storno give,
// moving in the folder list, new folders, and the remembered place.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "core/elements/owned.h"
#include "shell/selectdir.h"
#include "ui/filechooser.h"
#include "shell_fixture.h"

namespace sulka::testing {
namespace {

namespace fs = std::filesystem;

// Each test works on a real folder tree, root with Lesy/Brdy and Mapy inside, set up on top of the
// world and headless services of ShellTest. Tests queue the user's steps on the driver first and
// then call DoIt, which plays them.
class SelectDirTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    // Tests run side by side: each has a folder of its own.
    root = fs::temp_directory_path() /
           ("sulka_selectdir_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // The name repeats when a process id comes round again, so whatever an earlier run left is
    // removed first; a leftover "Nová" would upset the new-folder test.
    fs::remove_all(root);
    fs::create_directories(root / "Lesy" / "Brdy");
    fs::create_directories(root / "Mapy");
  }
  void TearDown() override {
    // With an error code the removal does not throw, so the base TearDown still runs and frees the
    // world.
    std::error_code ec;
    fs::remove_all(root, ec);
    ShellTest::TearDown();
  }
  // Chooses the list row whose text ends with the name.
  static DialogAnswer::Step Choose(const std::string& name) {
    // A throwaway DialogAnswer wraps the lambda into a step, which is then copied out to be put in
    // another queue. The name is captured by value because the step runs later, inside DoIt, when
    // the caller's string may be gone.
    return DialogAnswer()
        .Do([name](IForm& f) {
          IControl* list = f.FindControl("Directory");
          const auto items = list->Items();
          // Only the end of the row text is compared, so anything written before the name does not
          // matter. The length test comes first because the unsigned subtraction would wrap on a
          // shorter row and substr would throw. With several matches the last one wins; with none
          // the selection stays as it is.
          for (size_t i = 0; i < items.size(); ++i)
            if (items[i].size() >= name.size() && items[i].substr(items[i].size() - name.size()) == name)
              list->SetItemIndex(static_cast<int32_t>(i));
        })
        .steps.front();
  }
  fs::path root;
};

TEST_F(SelectDirTest, TheHostsFolderEventAnswersInsteadOfTheWindow) {
  struct Row {
    const char* name;
    bool answer;
  };
  for (const Row& row : {Row{"a folder chosen", true}, Row{"none chosen", false}}) {
    SCOPED_TRACE(row.name);
    std::vector<std::string> asked;
    // The handler holds references to asked and row, which live for one pass of the loop, so the
    // service is emptied again below before they go. Its parameter named root hides the fixture's
    // folder.
    Services().Set<SelectDirectoryEventService>(
        [&](const std::string& caption, const std::string& root, std::string& directory) {
          asked.push_back(caption + "|" + root + "|" + directory);
          // The folder is written in both rows, even when the answer is false. The dialog is
          // expected to take it over either way and to tell the two apart only by result.
          directory = "/lesy/vybraná";
          return row.answer;
        });
    Owned<TSelectDirDialog> dialog = MakeOwned<TSelectDirDialog>();
    dialog->Caption = "Výběr složky rastrů...";
    dialog->Directory = (root / "Lesy").string();
    dialog->DoIt();
    Services().Set<SelectDirectoryEventService>({});
    // One entry means the handler was asked once per DoIt. The two bars side by side show that the
    // root handed over is empty, while the third part is the Directory set before.
    EXPECT_EQ(asked, std::vector<std::string>{"Výběr složky rastrů...||" + (root / "Lesy").string()});
    EXPECT_EQ(dialog->Directory, "/lesy/vybraná");
    EXPECT_EQ(dialog->result, row.answer);
    // No window was shown, so none has a place to remember.
    EXPECT_EQ(dialog->Left, 0);
  }
}

TEST_F(SelectDirTest, OKGivesTheFolderTheListStandsOn) {
  struct Row {
    const char* name;
    std::string start;
    std::vector<std::string> moves;
    const char* button;
    std::string directory;
    bool result;
  };
  const std::string current = fs::current_path().string();
  // In the third row the list goes from Lesy/Brdy up to root by root's own name, then down to
  // Mapy. The cancelled row moves into Brdy and still keeps Lesy, so moving in the list alone must
  // not change Directory. The last row needs the backslash read as a separator and LESY matched to
  // Lesy on disk.
  const Row rows[] = {
      {"start folder confirmed", (root / "Lesy").string(), {}, "b_OK", (root / "Lesy").string(), true},
      {"into a sub-folder", (root / "Lesy").string(), {"Brdy"}, "b_OK", (root / "Lesy" / "Brdy").string(), true},
      {"up the path and down", (root / "Lesy" / "Brdy").string(), {root.filename().string(), "Mapy"}, "b_OK",
       (root / "Mapy").string(), true},
      {"cancelled", (root / "Lesy").string(), {"Brdy"}, "b_Cancel", (root / "Lesy").string(), false},
      {"a folder that is gone starts at the current one", (root / "Zmizelo").string(), {}, "b_OK", current, true},
      {"the Windows way of writing it", root.string() + "\\LESY", {}, "b_OK", (root / "Lesy").string(), true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Owned<TSelectDirDialog> dialog = MakeOwned<TSelectDirDialog>();
    dialog->SetPropertyText("Directory", row.start);
    DialogAnswer& a = driver->Queue().Expect("f_SelectDir");
    // The moves must be queued before the button, since the steps run in order and the button
    // closes the dialog.
    for (const std::string& m : row.moves) a.steps.push_back(Choose(m));
    a.Click(row.button);
    dialog->DoIt();
    EXPECT_EQ(dialog->Directory, row.directory);
    EXPECT_EQ(dialog->GetPropertyText("result"), row.result ? "True" : "False");
  }
}

TEST_F(SelectDirTest, WindowShowsCaptionAndPath) {
  Owned<TSelectDirDialog> dialog = MakeOwned<TSelectDirDialog>();
  dialog->Directory = (root / "Lesy").string();
  std::string caption, status;
  std::vector<std::string> items;
  driver->Queue()
      .Do([&](IForm& f) {
        caption = f.Caption();
        status = f.FindControl("StatusBar")->Caption();
        items = f.FindControl("Directory")->Items();
      })
      .Click("b_Cancel");
  dialog->DoIt();
  EXPECT_EQ(caption, "Výběr složky");
  EXPECT_EQ(status, (root / "Lesy").string());
  ASSERT_GE(items.size(), 2u);
  // The list starts with the root of the file system, goes on down the path, and ends with the
  // sub-folders. Lesy has only Brdy in it, so that is the last row.
  EXPECT_EQ(items.front(), "/");
  EXPECT_NE(items.back().find("Brdy"), std::string::npos);
  dialog->Caption = "Složka dat";
  driver->Queue().Do([&](IForm& f) { caption = f.Caption(); }).Click("b_Cancel");
  dialog->DoIt();
  EXPECT_EQ(caption, "Složka dat");
}

TEST_F(SelectDirTest, NewFolderIsMadeInTheCurrentOne) {
  struct Row {
    const char* name;
    const char* typed;
    bool made;
    bool editStaysOpen;
    size_t boxes;
  };
  // There are three outcomes: a folder is made and the edit closes without a message, an empty
  // name leaves the edit open without a message, and a refused name closes the edit with one
  // message.
  const Row rows[] = {
      {"a plain name", "Nová", true, false, 0},
      {"an empty name keeps the edit open", "", false, true, 0},
      {"a name that exists", "Mapy", false, false, 1},
      {"a name that walks out", "../Ven", false, false, 1},
      {"a path", "a/b", false, false, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The services live as long as the test, so the messages are cleared for each row; otherwise
    // the count would include those of the rows before.
    services.ui.shown.clear();
    Owned<TSelectDirDialog> dialog = MakeOwned<TSelectDirDialog>();
    dialog->Directory = root.string();
    bool open = false, listed = false;
    driver->Queue()
        .Click("NewDir")
        .SetText("ed_NewDir", row.typed)
        .Click("b_NDOK")
        .Do([&](IForm& f) {
          open = f.FindControl("ed_NewDir")->Visible() && f.FindControl("b_NDOK")->Visible();
          // Only a row that should make a folder is searched for. An empty name would be found in
          // any item, and "Mapy" is in the list already.
          for (const auto& item : f.FindControl("Directory")->Items())
            if (row.made && item.find(row.typed) != std::string::npos) listed = true;
        })
        .Click("b_Cancel");
    dialog->DoIt();
    EXPECT_EQ(open, row.editStaysOpen);
    EXPECT_EQ(listed, row.made);
    if (row.made) {
      EXPECT_TRUE(fs::is_directory(root / row.typed));
    }
    EXPECT_EQ(services.ui.Texts().size(), row.boxes);
  }
  // From root, "../Ven" would land beside it, outside the tree that TearDown removes.
  EXPECT_FALSE(fs::exists(root.parent_path() / "Ven"));
}

TEST_F(SelectDirTest, NextRunOpensWhereTheLastWasClosed) {
  Owned<TSelectDirDialog> dialog = MakeOwned<TSelectDirDialog>();
  EXPECT_EQ(dialog->Left, 0);
  dialog->SetPropertyText("Left", "120");
  dialog->SetPropertyText("Top", "90");
  int32_t left = 0, top = 0;
  // The position is read before the move, to see that the stored 120 and 90 were used. The dialog
  // is then cancelled, so the new place has to be remembered without OK.
  driver->Queue()
      .Do([&](IForm& f) {
        left = f.Left();
        top = f.Top();
        f.SetBounds(200, 150, f.Width(), f.Height());  // the user moves it
      })
      .Click("b_Cancel");
  dialog->DoIt();
  EXPECT_EQ(left, 120);
  EXPECT_EQ(top, 90);
  EXPECT_EQ(dialog->GetPropertyText("Left"), "200");
  EXPECT_EQ(dialog->GetPropertyText("Top"), "150");
}

}  // namespace
}  // namespace sulka::testing
