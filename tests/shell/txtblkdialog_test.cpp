// The text-block lines dialog: through the driver, from a collar file, and
// under Qt as the user sees it.

#include "shell/txtblkdialog.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QImage>

#include <filesystem>
#include <fstream>

#include "core/elements/owned.h"
#include "core/elements/valueelements.h"
#include "render/layout/desktop.h"
#include "render/layout/desktopinterprets.h"
#include "render/layout/mapsheettemplate.h"
#include "shell_fixture.h"
#include "ui/qt/qtwidgets.h"

namespace sulka::testing {
namespace {

// Gives each test a sorted text block named "Legenda" whose lines were entered out of order. The
// tests queue the user's answers, run the tool on the block and read the block's lines afterwards.
class TxtBlkDialogTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    block.reset(new TTextBlock());
    block->SetName("Legenda");
    for (const char* line : {"smrk", "buk", "dub"}) block->GetLines()->SetNextValue(line);
    // With sorting on, the lines read buk, dub, smrk, though they were added as smrk, buk, dub.
    block->SetSorted(true);
  }
  void TearDown() override {
    // Released before the base is torn down, the reverse of the order in SetUp.
    block.reset();
    ShellTest::TearDown();
  }
  Owned<TTextBlock> block;
};

TEST_F(TxtBlkDialogTest, LinesTakenBackOnlyOnOK) {
  struct Row {
    const char* name;
    DialogAnswer answer;
    std::vector<std::string> lines;
    bool sorted;
  };
  std::vector<Row> rows;
  // The new lines are out of alphabetical order on purpose: they must keep the order of the
  // dialog, and the block's sorting goes off.
  rows.push_back({"OK", DialogAnswer().SetItems("ListBox", {"zeta", "alfa"}).Click("b_OK"), {"zeta", "alfa"}, false});
  rows.push_back({"Storno", DialogAnswer().SetItems("ListBox", {"x"}).Click("b_Storno"), {"buk", "dub", "smrk"}, true});
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Clears the earlier runs, so that the run counted and read below belongs to this row.
    driver->Reset();
    // The OK row replaces the lines and turns sorting off, so the block is rebuilt for each row.
    block->GetLines()->FreeAll();
    for (const char* line : {"smrk", "buk", "dub"}) block->GetLines()->SetNextValue(line);
    block->SetSorted(true);
    std::vector<std::string> shown;
    std::string caption;
    DialogAnswer answer = row.answer;
    // Puts a reading step ahead of the row's own steps; placed later it would see the lines
    // already replaced by SetItems.
    answer.steps.insert(answer.steps.begin(), DialogAnswer()
                                                  .Do([&](IForm& f) {
                                                    shown = f.FindControl("ListBox")->Items();
                                                    caption = f.Caption();
                                                  })
                                                  .steps.front());
    driver->Queue(answer);
    Owned<TD_TxtBlkTool> tool(new TD_TxtBlkTool());
    tool->SetInput(block.get());
    tool->DoIt();
    ASSERT_EQ(driver->Runs().size(), 1u);
    EXPECT_EQ(driver->Runs()[0].form, "D_txtblkForm");
    EXPECT_EQ(caption, "Legenda");
    EXPECT_EQ(shown, (std::vector<std::string>{"buk", "dub", "smrk"}));
    EXPECT_EQ(block->LineTexts(), row.lines);
    EXPECT_EQ(block->GetSorted(), row.sorted);
  }
}

TEST_F(TxtBlkDialogTest, OnlyATextBlockOpensIt) {
  Owned<TText> text(new TText());
  Owned<TD_TxtBlkTool> tool(new TD_TxtBlkTool());
  tool->SetInput(text.get());
  tool->DoIt();
  tool->SetInput(nullptr);
  tool->DoIt();
  // A text that is no text block and a null input both end without opening a form.
  EXPECT_TRUE(driver->Runs().empty());
}

TEST_F(TxtBlkDialogTest, CollarFileOpensItOnItsBlock) {
  namespace fs = std::filesystem;
  // The process number in the name keeps test runs going on at the same time from sharing one
  // file.
  const fs::path file = fs::temp_directory_path() / ("sulka_txtblk_" + std::to_string(::getpid()) + ".m3c");
  // The stream is a temporary, so the file is written and closed at the end of this statement,
  // before the interpreter reads it.
  std::ofstream(file) << "TD_TxtBlkTool = FINDELEMENTBYNAME(Legenda)\n";
  Owned<TDesktop> desktop(new TDesktop());
  // The desktop must hold the block, as the collar line looks it up there by its name.
  desktop->SetNextElement(block.get());
  // Queued before the collar runs, because the dialog opens and is answered within DoIt.
  driver->Queue().SetItems("ListBox", {"jedle"}).Click("b_OK");
  Owned<TMSCInterpret> collar(new TMSCInterpret());
  collar->SetName(file.string());
  collar->SetInput(desktop.get());
  collar->DoIt();
  fs::remove(file);
  EXPECT_EQ(block->LineTexts(), std::vector<std::string>{"jedle"});
  // Takes the block out again before the desktop is destroyed, since the fixture owns it and
  // releases it in TearDown.
  desktop->SetElementToRemove(block.get());
}

TEST_F(TxtBlkDialogTest, AsTheUserSeesIt) {
  // Must come before the tool runs, so that its form is made of real widgets that can be drawn to
  // an image.
  Services().Install(QtWidgetServices());
  const std::string png = (std::filesystem::temp_directory_path() / "sulka_txtblk.png").string();
  bool grabbed = false;
  driver->Queue().Do([&](IForm& f) { grabbed = f.GrabToFile(png); }).Click("b_OK");
  Owned<TD_TxtBlkTool> tool(new TD_TxtBlkTool());
  tool->SetInput(block.get());
  tool->DoIt();
  ASSERT_TRUE(grabbed);
  QImage img(QString::fromStdString(png));
  EXPECT_EQ(img.width(), 320);
  // Confirming without an edit leaves the lines as they were.
  EXPECT_EQ(block->LineTexts(), (std::vector<std::string>{"buk", "dub", "smrk"}));
}

}  // namespace
}  // namespace sulka::testing
