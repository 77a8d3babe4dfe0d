/*
 * Checks the editor behind the layer import dialog and the dialog itself. The editor tests work on
 * rows of the form name=value and compare whole rows after each command. The dialog tests put a
 * callable into THeadlessLayerImportForm::Work(), which plays the user during DoIt: true means OK,
 * false means cancel, and an exception means the form failed. That callable is shared between
 * tests, so a test sets it before running a dialog. One test goes further and feeds the dialog's
 * output to the model script creator.
 */
#include "render/models/layerimport.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/elements/owned.h"
#include "core/elements/valueelements.h"
#include "platform/ui.h"
#include "render/models/modelscript.h"
#include "support/platform/headlessservices.h"

namespace sulka {
namespace {

struct CommandRow {
  const char* command;
  const char* before;
  const char* after;
};

TEST(LayerImportEditor, LineCommandsChangeTheCurrentRow) {
  // A row is split at its first "=", so "=Druh=3" has an empty name and the value "Druh=3". "+"
  // switches a plus sign in front of the value, and "*" replaces the value but keeps its
  // extension, if it has one. "!" turns a leading "!" into "-" and back, leaves "@COLOR=5" alone
  // and starts an empty row as "!=". "@USECOLOR" flips TRUE and FALSE, reading them in either
  // case, and "Expert" is a known command that changes no row.
  const CommandRow rows[] = {
      {"Zkrátit cestu", "ARE=+/data/lesy/*.shp", "ARE=+*.shp"},
      {"Zkrátit cestu", R"(LIN=C:\Proj\VRANOV.BLK)", "LIN=VRANOV.BLK"},
      {"+", "ARE=data/*.shp", "ARE=+data/*.shp"},
      {"+", "ARE=+data/*.shp", "ARE=data/*.shp"},
      {"*", "ARE=+data/lesy.shp", "ARE=*.shp"},
      {"*", "FILE=readme", "FILE=*"},
      {"!", "", "!="},
      {"!", "!DRUH=1 2", "-DRUH=1 2"},
      {"!", "-DRUH=1 2", "!DRUH=1 2"},
      {"!", "@COLOR=5", "@COLOR=5"},
      {"-", "", "-="},
      {"-", "!DRUH=3", "-DRUH=3"},
      {"@", "ARE=x", "@=x"},
      {"@DRUH=", "=1 5", "!DRUH=1 5"},
      {"@USECOLOR", "", "@USECOLOR=TRUE"},
      {"@USECOLOR", "@USECOLOR=true", "@USECOLOR=FALSE"},
      {"@USESYMBOL", "@USESYMBOL=FALSE", "@USESYMBOL=TRUE"},
      {"@SYMBOL", "@X=7", "@SYMBOL=0"},
      {"@CONDITION", "=Druh=3", "@CONDITION=Druh=3"},
      {"Expert", "ARE=x", "ARE=x"},
  };
  for (const CommandRow& row : rows) {
    SCOPED_TRACE(std::string(row.command) + " on \"" + row.before + "\"");
    TLayerImportEditor editor;
    // The filled rows on both sides show that a command changes the current row only.
    editor.SetRows({"PNT=a", row.before, "TXT=b"});
    editor.SetCurrentRow(1);
    EXPECT_TRUE(editor.Command(row.command));
    EXPECT_EQ(editor.Rows()[1], row.after);
    EXPECT_EQ(editor.Rows()[0], "PNT=a");
    EXPECT_EQ(editor.Rows()[2], "TXT=b");
  }
  TLayerImportEditor editor;
  // An unknown command is refused by the return value. The untouched editor also shows the
  // starting number of rows.
  EXPECT_FALSE(editor.Command("Neznámý"));
  EXPECT_EQ(editor.RowCount(), kLayerImportRows);
}

TEST(LayerImportEditor, RowsAreInsertedRemovedAndMoved) {
  TLayerImportEditor editor;
  editor.SetRows({"A=1", "B=2", "C=3"});
  editor.SetCurrentRow(1);
  // The empty row goes in at the current position and pushes "B=2" down. The count becomes
  // kLayerImportRows + 1, not 4, because SetRows fills up three given rows to the full number.
  editor.Command("Vložit řádek");
  EXPECT_EQ(std::vector<std::string>(editor.Rows().begin(), editor.Rows().begin() + 4),
            (std::vector<std::string>{"A=1", "", "B=2", "C=3"}));
  EXPECT_EQ(editor.RowCount(), kLayerImportRows + 1);
  editor.Command("Smazat řádek");
  EXPECT_EQ(editor.Rows()[1], "B=2");
  // The current row moves with its text, so repeated moves carry the same line along: "B=2" goes
  // from 1 to 0, then by two steps down to 2.
  editor.Command("Nahoru");
  EXPECT_EQ(editor.Rows()[0], "B=2");
  EXPECT_EQ(editor.CurrentRow(), 0);
  editor.Command("Nahoru");  // already at the top
  EXPECT_EQ(editor.CurrentRow(), 0);
  editor.Command("Dolů");
  editor.Command("Dolů");
  EXPECT_EQ(std::vector<std::string>(editor.Rows().begin(), editor.Rows().begin() + 3),
            (std::vector<std::string>{"A=1", "C=3", "B=2"}));
  EXPECT_EQ(editor.CurrentRow(), 2);

  // A single row is emptied, not removed.
  editor.SetRows({});
  while (editor.RowCount() > 1) editor.Command("Smazat řádek");
  editor.SetRow(0, "X=1");
  // The loop above leaves exactly one row, so this is the case where deleting must clear the text
  // and keep the row.
  editor.Command("Smazat řádek");
  EXPECT_EQ(editor.RowCount(), 1);
  EXPECT_EQ(editor.Rows()[0], "");
}

TEST(LayerImportEditor, PickedFilesFillTheNextEmptyRow) {
  struct Row {
    const char* name;
    std::vector<std::string> rows;
    int current;
    const char* file;
    int filledRow;
    const char* line;
  };
  // A file inside a .BLK folder is written as the path of the block, and the member's extension
  // gives the kind: TN.ARE gives ARE, tn.ttx gives TXT. Outside a block, .shp gives ARE, .tif RAS,
  // .dbf TAB, and an extension not known here gives FILE. A filled current row is kept and the
  // line goes into the next empty one.
  const Row rows[] = {
      {"block member into the empty current row", {"", ""}, 0, "/data/VRANOV.BLK/TN.ARE", 0, "ARE=/data/VRANOV.BLK"},
      {"text member stands for its block too", {"", ""}, 0, "/data/VRANOV.BLK/tn.ttx", 0, "TXT=/data/VRANOV.BLK"},
      {"shapefile below a filled row", {"ARE=x", ""}, 0, "/data/lesy.shp", 1, "ARE=/data/lesy.shp"},
      {"raster", {"", ""}, 1, "/data/mapa.tif", 1, "RAS=/data/mapa.tif"},
      {"table", {"", ""}, 0, "/data/porosty.dbf", 0, "TAB=/data/porosty.dbf"},
      {"any other file", {"", ""}, 0, "/data/poznamky.txt", 0, "FILE=/data/poznamky.txt"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TLayerImportEditor editor;
    editor.SetRows(row.rows);
    editor.SetCurrentRow(row.current);
    editor.AddFile(row.file);
    EXPECT_EQ(editor.Rows()[static_cast<size_t>(row.filledRow)], row.line);
  }
  // Every row filled: a new last row.
  TLayerImportEditor full;
  // No row is empty, so the file must not overwrite row 3 or any other; the editor grows by one
  // row at the end.
  full.SetRows(std::vector<std::string>(kLayerImportRows, "PNT=x"));
  full.SetCurrentRow(3);
  full.AddFile("/data/a.shp");
  ASSERT_EQ(full.RowCount(), kLayerImportRows + 1);
  EXPECT_EQ(full.Rows().back(), "ARE=/data/a.shp");
}

TEST(LayerImportEditor, ColourComesFromTheChooser) {
  struct Row {
    const char* name;
    const char* before;
    // An empty optional stands for a chooser closed without a choice.
    std::optional<TColor> answer;
    TColor offered;
    const char* after;
  };
  // The colour is written as a decimal number: 0x00FF00 becomes 65280. A cancelled choice writes 0
  // and does not keep the old 255. The value "x" is no number, so 0 is offered.
  const Row rows[] = {
      {"chosen", "@COLOR=255", TColor(0x00FF00), 255, "@COLOR=65280"},
      {"cancelled", "@COLOR=255", std::nullopt, 255, "@COLOR=0"},
      {"not a number offers black", "ARE=x", TColor(12), 0, "@COLOR=12"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TLayerImportEditor editor;
    editor.SetRows({row.before});
    // A value no row expects, so a chooser that was never called shows up as a mismatch.
    TColor offered = 0xABCDEF;
    editor.ChooseColor = [&](TColor c) {
      offered = c;
      return row.answer;
    };
    editor.Command("@COLOR");
    EXPECT_EQ(offered, row.offered);
    EXPECT_EQ(editor.Rows()[0], row.after);
  }
}

class LayerImportDialogTest : public ::testing::Test {
 protected:
  // As a member of the fixture it exists before a test body starts and lasts until the body has
  // ended.
  ScopedHeadlessServices services;
};

TEST_F(LayerImportDialogTest, OkGivesEveryRowTakenApartForTheModelScript) {
  std::vector<std::string> shown;
  std::string initial;
  // The callable refers to locals of this test, so a later test has to put in its own before it
  // runs a dialog, as those below do.
  THeadlessLayerImportForm::Work() = [&](TLayerImportEditor& editor) {
    shown.assign(editor.Rows().begin(), editor.Rows().begin() + 3);
    initial = editor.InitialDir;
    editor.SetCurrentRow(2);
    // The two input lines take rows 0 and 1, so row 2 is the first empty one and becomes
    // "LIN=/data/VRANOV.BLK".
    editor.AddFile("/data/VRANOV.BLK/TN.LIN");
    editor.SetCurrentRow(3);
    editor.Command("!");
    editor.SetRow(3, "!DRUH=31 41");
    return true;
  };
  Owned<TLayerImportDialog> dialog(new TLayerImportDialog());
  dialog->InitialDir = "/data";
  // Lines as the model script gives them back: kind and pattern apart.
  auto* input = new TStringListElement();
  // One line has its name and value apart, the other is a whole text in the value. The form must
  // see both in the same name=value shape.
  input->AddValue("ARE", "VRANOV.BLK");
  input->SetNextValue("@COLOR=4");
  dialog->SetInput(input);
  dialog->DoIt();
  EXPECT_EQ(shown, (std::vector<std::string>{"ARE=VRANOV.BLK", "@COLOR=4", ""}));
  EXPECT_EQ(initial, "/data");
  // On OK the output is a new list that the test has to free. The dialog no longer holds its
  // input, and the raw pointer input is not used after DoIt.
  Owned<TElement> output(dialog->GetOutput());
  auto* lines = output ? output->As<TStringListElement>() : nullptr;
  ASSERT_NE(lines, nullptr);
  EXPECT_EQ(dialog->GetInput(), nullptr) << "the input was replaced";
  // Empty rows are handed on too, so positions in the output match rows in the editor.
  EXPECT_EQ(lines->GetCount(), kLayerImportRows);
  EXPECT_EQ(lines->GetItemName(0), "ARE");
  EXPECT_EQ(lines->GetValue(2), "/data/VRANOV.BLK");
  EXPECT_EQ(lines->GetItemName(3), "!DRUH");
  EXPECT_EQ(lines->GetValue(4), "");

  // The lines make a model script, as the layer import of the main tool
  // runs them.
  Owned<TModelScriptCreator> creator(new TModelScriptCreator());
  creator->SetInput(lines);
  creator->DoIt();
  Owned<TElement> made(creator->GetOutput());
  auto* script = made ? made->As<TModelScript>() : nullptr;
  ASSERT_NE(script, nullptr);
  // Five rows shrink to two layers: a row with a kind such as ARE or LIN starts a layer, and the
  // "@" and "!" rows after it become options of that layer. So "!DRUH" from row 3 belongs to the
  // LIN layer.
  ASSERT_NE(script->Layer(1), nullptr);
  EXPECT_EQ(script->Layer(0)->GetKind(), "ARE");
  EXPECT_EQ(script->Layer(1)->GetKind(), "LIN");
  ASSERT_NE(script->Layer(1)->GetOptions(), nullptr);
  EXPECT_EQ(script->Layer(1)->GetOptions()->GetValueByName("!DRUH"), "31 41");
}

TEST_F(LayerImportDialogTest, CancelSplitsTheInputLines) {
  struct Row {
    const char* name;
    bool withInput;
  };
  const Row rows[] = {{"cancelled", true}, {"no input", false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    THeadlessLayerImportForm::Work() = [](TLayerImportEditor&) { return false; };
    Owned<TLayerImportDialog> dialog(new TLayerImportDialog());
    Owned<TStringListElement> input(row.withInput ? new TStringListElement() : nullptr);
    if (input) {
      input->SetNextValue("PNT=VRANOV.BLK");
      // Without an "=" there is nothing to split, and the whole text has to stay as the value.
      input->SetNextValue("bez rovnítka");
      dialog->SetInput(input.get());
    }
    ReportScope scope;
    dialog->DoIt();
    EXPECT_TRUE(scope.Reports().empty()) << "a cancel is silent";
    // After a cancel the output is the input object itself, or null when there was none. Since
    // input already owns it, the output gets no owner of its own here.
    EXPECT_EQ(dialog->GetOutput(), input.get());
    if (!input) continue;
    EXPECT_EQ(input->GetItemName(0), "PNT");
    EXPECT_EQ(input->GetValue(0), "VRANOV.BLK");
    EXPECT_EQ(input->GetValue(1), "bez rovnítka");
  }
  // Without a form told what to do, a batch run cancels.
  THeadlessLayerImportForm::Work() = nullptr;
  Owned<TLayerImportDialog> dialog(new TLayerImportDialog());
  dialog->DoIt();
  EXPECT_EQ(dialog->GetOutput(), nullptr);
}

// The form lets messages run, and one of them may free the input: the
// dialog hands on what the form gave and touches nothing freed.
TEST_F(LayerImportDialogTest, AnInputFreedWhileTheFormIsOpenIsNotTouched) {
  struct Row {
    const char* name;
    bool ok;
  };
  for (const Row& row : {Row{"ok", true}, Row{"cancel", false}}) {
    SCOPED_TRACE(row.name);
    Owned<TLayerImportDialog> dialog(new TLayerImportDialog());
    auto* input = new TStringListElement();
    input->SetNextValue("PNT=VRANOV.BLK");
    dialog->SetInput(input);
    // The input is freed in the middle of DoIt, while the dialog still has it set, so the dialog
    // has to notice this before it uses the input again.
    THeadlessLayerImportForm::Work() = [&](TLayerImportEditor&) {
      input->Free();
      return row.ok;
    };
    dialog->DoIt();
    Owned<TElement> output(dialog->GetOutput());
    // With OK the new list is built from the editor's rows and does not need the input. With
    // cancel the input would have been the output, and as it is gone, null is left.
    if (row.ok) {
      auto* lines = output ? output->As<TStringListElement>() : nullptr;
      ASSERT_NE(lines, nullptr);
      EXPECT_EQ(lines->GetCount(), kLayerImportRows);
    } else {
      EXPECT_EQ(output.get(), nullptr);
    }
  }
  // The last callable refers to variables of the finished loop, so it is taken out here.
  THeadlessLayerImportForm::Work() = nullptr;
}

// A form that fails has not been cancelled: the user is told why nothing
// comes, and nothing is handed on as if chosen.
TEST_F(LayerImportDialogTest, AFailingFormIsReportedNotTakenForACancel) {
  THeadlessLayerImportForm::Work() = [](TLayerImportEditor&) -> bool { throw std::runtime_error("okno nelze otevřít"); };
  Owned<TLayerImportDialog> dialog(new TLayerImportDialog());
  Owned<TStringListElement> input(new TStringListElement());
  input->SetNextValue("PNT=VRANOV.BLK");
  dialog->SetInput(input.get());
  ReportScope scope;
  // DoIt has to catch the exception itself and turn its text into the end of the reported message;
  // if it escaped, the checks below would not be reached.
  dialog->DoIt();
  ASSERT_EQ(scope.Reports().size(), 1u);
  EXPECT_EQ(scope.Reports()[0].text, "Okno importu vrstev selhalo: okno nelze otevřít");
  EXPECT_EQ(scope.Reports()[0].kind, MsgKind::Error);
  // Unlike after a cancel, the input is not passed on as output and its line is not split into
  // name and value.
  EXPECT_EQ(dialog->GetOutput(), nullptr);
  EXPECT_EQ(dialog->GetInput(), input.get());
  EXPECT_EQ(input->GetValue(0), "PNT=VRANOV.BLK") << "the input is left as it was given";
}

}  // namespace
}  // namespace sulka
