// The variable-text dialog: through the driver, as the collar files' question
// step, and under Qt as the user sees it.

#include "shell/vartextdialog.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QImage>

#include <filesystem>
#include <fstream>

#include "core/elements/owned.h"
#include "geometry/rectentity.h"
#include "render/layout/desktop.h"
#include "render/layout/mapsheettemplate.h"
#include "shell_fixture.h"
#include "ui/qt/qtwidgets.h"

namespace sulka::testing {
namespace {

// Holds two named texts in a container, which the dialog offers as rows of a name, a tab and the
// text. A test queues the answers, asks through AskVariableTexts or a collar file and then reads
// the texts. Only a confirmed dialog may change them.
class VarTextDialogTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    texts.reset(new TOwnerEntity());
    // The first entry spells out the pair type; the second is a bare braced list and takes its
    // type from the first.
    for (auto [name, text] : {std::pair{"Nazev", "Polesí Vranov"}, {"Zpracoval", "Lesní správa"}}) {
      auto* t = new TText();
      t->SetName(name);
      t->Text = text;
      texts->SetNextElement(t);
    }
  }
  void TearDown() override {
    // The texts go before the base is torn down, the reverse of SetUp.
    texts.reset();
    ShellTest::TearDown();
  }
  // The name must be one of those in the container, as the result of the search is used without a
  // check.
  std::string TextOf(const char* name) { return texts->FindElementByName(name)->As<TText>()->Text; }
  Owned<TOwnerEntity> texts;
};

TEST_F(VarTextDialogTest, AnswersTakenOnlyOnConfirmation) {
  struct Row {
    const char* name;
    DialogAnswer answer;
    const char* nazev;
    const char* zpracoval;
  };
  std::vector<Row> rows;
  rows.push_back({"confirmed",
                  DialogAnswer().SetItems("Grid", {"Nazev\tPolesí Hradiště", "Zpracoval\tIng. Novák"}).Click("b_OK"),
                  "Polesí Hradiště", "Ing. Novák"});
  // A row with no tab has no second cell, and confirming it makes the text empty instead of
  // keeping the old one.
  rows.push_back({"emptied cell", DialogAnswer().SetItems("Grid", {"Nazev", "Zpracoval\tx"}).Click("b_OK"), "", "x"});
  rows.push_back({"Storno", DialogAnswer().SetItems("Grid", {"Nazev\ta", "Zpracoval\tb"}).Click("b_Storno"),
                  "Polesí Vranov", "Lesní správa"});
  // Ends the dialog with a result and no button click; the edits are dropped just as with Storno.
  rows.push_back({"window closed", DialogAnswer().SetItems("Grid", {"Nazev\ta", "Zpracoval\tb"}).Result(2),
                  "Polesí Vranov", "Lesní správa"});
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Both texts are set back first, since the confirmed rows change them for the rows that
    // follow.
    texts->FindElementByName("Nazev")->As<TText>()->Text = "Polesí Vranov";
    texts->FindElementByName("Zpracoval")->As<TText>()->Text = "Lesní správa";
    driver->Reset();
    std::vector<std::string> shown;
    std::string caption, ok;
    DialogAnswer answer = row.answer;
    // The reading step goes in front, so it sees the grid as offered and not as filled by the
    // row's answer.
    answer.steps.insert(answer.steps.begin(), DialogAnswer()
                                                  .Do([&](IForm& f) {
                                                    shown = f.FindControl("Grid")->Items();
                                                    caption = f.Caption();
                                                    ok = f.FindControl("b_OK")->Caption();
                                                  })
                                                  .steps.front());
    driver->Queue(answer);
    AskVariableTexts(texts.get());
    ASSERT_EQ(driver->Runs().size(), 1u);
    EXPECT_EQ(driver->Runs()[0].form, "f_AskForText");
    EXPECT_EQ(caption, "Nastavení proměnných textů");
    EXPECT_EQ(ok, "Potvrzení");
    // At least nine rows, the texts first.
    ASSERT_EQ(shown.size(), 9u);
    EXPECT_EQ(shown[0], "Nazev\tPolesí Vranov");
    EXPECT_EQ(shown[1], "Zpracoval\tLesní správa");
    EXPECT_EQ(TextOf("Nazev"), row.nazev);
    EXPECT_EQ(TextOf("Zpracoval"), row.zpracoval);
  }
}

TEST_F(VarTextDialogTest, NothingToAskShowsNothing) {
  Owned<TOwnerEntity> none(new TOwnerEntity());
  none->SetNextElement(new TOwnerEntity());  // no text among them
  Owned<TVarTextDialog> dialog(new TVarTextDialog());
  dialog->SetInput(none.get());
  dialog->DoIt();
  // A null input is treated like a container without texts: no form opens.
  dialog->SetInput(nullptr);
  dialog->DoIt();
  EXPECT_TRUE(driver->Runs().empty());
}

TEST_F(VarTextDialogTest, TwelveTextsTwelveRows) {
  // Ten more besides the two of the fixture make twelve, which is over the minimum of nine, so no
  // blank rows are added.
  for (int i = 0; i < 10; ++i) {
    auto* t = new TText();
    t->SetName("T" + std::to_string(i));
    texts->SetNextElement(t);
  }
  size_t rows = 0;
  driver->Queue().Do([&](IForm& f) { rows = f.FindControl("Grid")->Items().size(); }).Result(2);
  AskVariableTexts(texts.get());
  EXPECT_EQ(rows, 12u);
}

// A collar file's question step asks through the dialog the shell installs.
TEST_F(VarTextDialogTest, CollarQuestionsAnsweredThroughTheDialog) {
  namespace fs = std::filesystem;
  const fs::path file = fs::temp_directory_path() / ("sulka_collar_" + std::to_string(::getpid()) + ".m3c");
  // The question mark makes a line a question. The first offers the desktop's name, the second the
  // words after the colon, and the third is a plain value, whose own colon is kept. The last line
  // opens the dialog.
  std::ofstream(file) << "Nazev.Text = ?:!:Name\nZpracoval.Text = ?:Lesni sprava\nCas.Text = 10:30\nQUERYTEXTDLG\n";
  Owned<TDesktop> desktop(new TDesktop());
  // This name is what the first question must offer as its text.
  desktop->SetName("2852 8-5");
  for (const char* name : {"Nazev", "Zpracoval", "Cas"}) {
    auto* t = new TText();
    t->SetName(name);
    desktop->SetNextElement(t);
  }
  std::vector<std::string> offered;
  // The first step keeps what was offered before the second overwrites it, so both the proposals
  // and the answers can be checked.
  driver->Queue()
      .Do([&](IForm& f) { offered = f.FindControl("Grid")->Items(); })
      .SetItems("Grid", {"Nazev\t2852 8-5 (upraveno)", "Zpracoval\tIng. Novák"})
      .Click("b_OK");
  Owned<TMSCInterpret> collar(new TMSCInterpret());
  collar->SetName(file.string());
  collar->SetInput(desktop.get());
  collar->DoIt();
  fs::remove(file);
  // Stops the test here if rows are missing, as the next two checks index into the list.
  ASSERT_GE(offered.size(), 2u);
  EXPECT_EQ(offered[0], "Nazev\t2852 8-5");
  EXPECT_EQ(offered[1], "Zpracoval\tLesni sprava");
  auto text = [&](const char* name) { return desktop->FindElementByName(name)->As<TText>()->Text; };
  EXPECT_EQ(text("Nazev"), "2852 8-5 (upraveno)");
  EXPECT_EQ(text("Zpracoval"), "Ing. Novák");
  // The plain assignment comes through the dialog unchanged, though the confirmed answers have no
  // row for it.
  EXPECT_EQ(text("Cas"), "10:30");
  // The run leaves nothing behind in the desktop besides the three texts put there.
  EXPECT_EQ(desktop->GetCount(), 3);
}

// Uses the same texts but exchanges the services for Qt's after the base has set up, so the dialog
// is made of real widgets.
class QtVarTextDialogTest : public VarTextDialogTest {
 protected:
  void SetUp() override {
    VarTextDialogTest::SetUp();
    Services().Install(QtWidgetServices());
  }
};

TEST_F(QtVarTextDialogTest, AsTheUserSeesIt) {
  const std::string png = (std::filesystem::temp_directory_path() / "sulka_vartext.png").string();
  bool grabbed = false;
  driver->Queue()
      .Do([&](IForm& f) { grabbed = f.GrabToFile(png); })
      .SetItems("Grid", {"Nazev\tPolesí Hradiště", "Zpracoval\tIng. Novák"})
      .Click("b_OK");
  AskVariableTexts(texts.get());
  ASSERT_TRUE(grabbed);
  QImage img(QString::fromStdString(png));
  // As designed, widened only as far as its title needs.
  EXPECT_EQ(img.width(), std::max(270, WidthForTitle(QString::fromUtf8("Nastavení proměnných textů"))));
  EXPECT_EQ(img.height(), 290);
  EXPECT_EQ(TextOf("Nazev"), "Polesí Hradiště");
}

}  // namespace
}  // namespace sulka::testing
