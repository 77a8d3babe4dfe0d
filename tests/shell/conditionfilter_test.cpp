// The condition filter: the condition text of a grid, complete rows only,
// a quote and a name that is no property name refused, the state file
// (another column list ignored, a damaged file reported, cancelling keeps
// it), a new row on Enter in the last row, and the filtered layer built from
// a shapefile and placed at DataIndex.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/base/paths.h"
#include "core/elements/owned.h"
#include "core/elements/valueelements.h"
#include "script/registration.h"
#include "shell/conditionfilter.h"
#include "shell_fixture.h"
#include "ui/inputevents.h"

namespace sulka::testing {
namespace {

namespace fs = std::filesystem;

// Runs the condition filter dialog through a scripted driver and checks the condition text, the
// state file and the layer that come out. RunWith queues an answer that fills the grid SG and then
// calls DoIt, because an answer has to be waiting before the form opens. The temporary state file
// carries rows from one dialog run to the next inside a test, and the fixture creates and removes
// that link. The building of the condition text and the check of property names are also tested
// directly, without a form.
class ConditionFilterTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    // The readers compile the condition.
    RegisterScriptClasses();
    // The process id keeps test processes that run side by side off each other's file. A leftover
    // is deleted so that the first run of a test starts with no stored rows.
    state = fs::temp_directory_path() / ("sulka_condfilter_" + std::to_string(::getpid()) + ".fnr");
    fs::remove(state);
    // The path is set on the class and not on one dialog, so a second dialog made inside a test
    // reads the same file.
    TConditionFilterDialog::SetStateFileForTests(state.string());
    dialog = MakeOwned<TConditionFilterDialog>();
    dialog->FilterProperties = "N_KOD, NAZEV";
  }
  void TearDown() override {
    TConditionFilterDialog::SetStateFileForTests("");
    fs::remove(state);
    ShellTest::TearDown();
  }
  // Runs the dialog with the grid's rows set (the header first) and OK.
  void RunWith(std::vector<std::string> rows, int32_t result = 1) {
    // The default result 1 is OK. Tests that cancel queue an answer with result 2 themselves.
    driver->Queue().Expect("ConditionFilterForm").Do([rows](IForm& f) {
      IControl* grid = f.FindControl("SG");
      std::vector<std::string> items = grid->Items();
      // Keeps item 0, the header the dialog wrote, and drops the rest. Rows loaded from the state
      // file are therefore replaced by the given ones, not added to.
      items.resize(1);
      items.insert(items.end(), rows.begin(), rows.end());
      grid->SetItems(items);
    }).Result(result);
    dialog->DoIt();
  }

  fs::path state;
  Owned<TConditionFilterDialog> dialog;
};

// A cell of digits with an optional minus is written bare, as in A=-5, while 1.5 and 1,5 count as
// text and get quotes. Cells of a row join with AND and rows with OR, and a row of one cell keeps
// both pairs of parentheses: 12 gives ((A=12)).
TEST(ConditionFilterText, CellsAndRows) {
  struct Case {
    std::vector<std::string> columns;
    std::vector<std::vector<std::string>> rows;
    const char* condition;
  } cases[] = {
      {{"A", "B"}, {{"1", "x"}, {"2", "y"}}, "@CONDITION=((A=1)AND(B='x'))OR((A=2)AND(B='y'))"},
      {{"A"}, {{"-5"}}, "@CONDITION=((A=-5))"},
      {{"A"}, {{"1.5"}}, "@CONDITION=((A='1.5'))"},
      {{"A"}, {{"abc"}}, "@CONDITION=((A='abc'))"},
      {{"A"}, {{"12"}, {"1,5"}}, "@CONDITION=((A=12))OR((A='1,5'))"},
      {{"A", "B"}, {}, "@CONDITION="},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.condition);
    EXPECT_EQ(BuildFilterCondition(c.columns, c.rows), c.condition);
  }
  for (const char* name : {"N_KOD", "Nazev2", "_x"}) EXPECT_TRUE(IsPropertyName(name)) << name;
  // A column name goes into the condition without quotes, so a name such as x)OR(y would change
  // the condition's structure.
  for (const char* name : {"", "2x", "A=1", "A'", "a b", "x)OR(y"}) EXPECT_FALSE(IsPropertyName(name)) << name;
}

TEST_F(ConditionFilterTest, CompleteRowsBecomeTheConditionAndTheState) {
  // The second row has nothing after its tab, so the whole row drops out and not just its empty
  // cell.
  RunWith({"LBC 12\tPod Kozi horou", "RBK 3\t", "-5\tx"});
  EXPECT_EQ(dialog->Condition, "@CONDITION=((N_KOD='LBC 12')AND(NAZEV='Pod Kozi horou'))OR((N_KOD=-5)AND(NAZEV='x'))");
  ASSERT_TRUE(fs::exists(state));
  // The next run starts from the stored rows; the incomplete one is gone.
  std::vector<std::string> shown;
  driver->Queue().Expect("ConditionFilterForm").Do([&](IForm& f) { shown = f.FindControl("SG")->Items(); }).Result(2);
  Owned<TConditionFilterDialog> again = MakeOwned<TConditionFilterDialog>();
  // Lower case on purpose: the stored rows still come back under the upper-case header, so the
  // case of the column list does not matter.
  again->FilterProperties = "n_kod, nazev";
  again->DoIt();
  EXPECT_EQ(shown, (std::vector<std::string>{"N_KOD\tNAZEV", "LBC 12\tPod Kozi horou", "-5\tx"}));
  // Cancelling keeps the condition and the file.
  const auto written = fs::last_write_time(state);
  // The stored rows were shown in this dialog's grid, yet without an OK they do not become its
  // condition.
  EXPECT_TRUE(again->Condition.empty());
  EXPECT_EQ(fs::last_write_time(state), written);
}

TEST_F(ConditionFilterTest, NoCompleteRowGivesTheBareCondition) {
  // The first cell is empty, so the row is incomplete. With no row left only the prefix remains.
  RunWith({"\tjen nazev"});
  EXPECT_EQ(dialog->Condition, "@CONDITION=");
}

TEST_F(ConditionFilterTest, AQuoteIsRefusedAndNothingChanges) {
  // A good run first, so that there is a condition and a written file that the refused run could
  // damage.
  RunWith({"LBC 12\tx"});
  const std::string before = dialog->Condition;
  const auto written = fs::last_write_time(state);
  // Cleared so that the count below covers the refused run alone.
  services.ui.shown.clear();
  RunWith({"LBC 12\tPod Kozi' horou"});
  EXPECT_EQ(dialog->Condition, before);
  EXPECT_EQ(fs::last_write_time(state), written);
  ASSERT_EQ(services.ui.shown.size(), 1U);
  EXPECT_NE(services.ui.shown[0].text.find("apostrof"), std::string::npos);
}

TEST_F(ConditionFilterTest, ANameThatIsNoPropertyIsRefused) {
  dialog->FilterProperties = "N_KOD,A)OR(1=1";
  dialog->DoIt();
  // The column list is checked before the form opens: the driver recorded no run, and the state
  // file was not written.
  EXPECT_TRUE(driver->Runs().empty());
  ASSERT_EQ(services.ui.shown.size(), 1U);
  EXPECT_FALSE(fs::exists(state));
}

TEST_F(ConditionFilterTest, AnotherColumnListOrADamagedFileStartsFresh) {
  RunWith({"1\t2"});
  dialog->FilterProperties = "NAZEV";
  std::vector<std::string> shown;
  driver->Queue().Expect("ConditionFilterForm").Do([&](IForm& f) { shown = f.FindControl("SG")->Items(); }).Result(2);
  dialog->DoIt();
  // The stored row 1, 2 belongs to two columns, so with the single column NAZEV the grid shows its
  // header and one empty row.
  EXPECT_EQ(shown, (std::vector<std::string>{"NAZEV", ""}));
  {
    std::ofstream out(state, std::ios::binary | std::ios::trunc);
    out << "FNR0 poškozeno";
  }
  services.ui.shown.clear();
  driver->Queue().Expect("ConditionFilterForm").Do([&](IForm& f) { shown = f.FindControl("SG")->Items(); }).Result(2);
  dialog->DoIt();
  EXPECT_EQ(shown, (std::vector<std::string>{"NAZEV", ""}));
  // The grid looks the same as after another column list. The one message is what tells a damaged
  // file apart.
  EXPECT_EQ(services.ui.shown.size(), 1U);
}

TEST_F(ConditionFilterTest, EnterOnTheLastRowAddsARow) {
  std::vector<std::string> rows;
  driver->Queue().Expect("ConditionFilterForm").Do([&](IForm& f) {
    IControl* grid = f.FindControl("SG");
    InputEvent e;
    e.Code = 66;
    e.Key = vk::Return;
    grid->SetItemIndex(0);  // the header row: nothing
    grid->OnInput(e);
    // Row 1 is the single empty row of a fresh grid, and so also its last.
    grid->SetItemIndex(1);
    e.Key = vk::Down;
    grid->OnInput(e);
    rows = grid->Items();
  }).Result(2);
  dialog->DoIt();
  EXPECT_EQ(rows, (std::vector<std::string>{"N_KOD\tNAZEV", "\t", "\t"}));
}

// The rows' menu opens on a right click and its item leaves the rows; the
// file buttons are there, hidden, with their hints.
TEST_F(ConditionFilterTest, TheRowsMenuAndTheHiddenFileButtons) {
  struct Button {
    const char* name;
    const char* hint;
  };
  const Button buttons[] = {
      {"b_New", "Vytvoření nové kontroly"},
      {"b_Open", "Načtení existující kontroly ze souboru"},
      {"b_Save", "Uložení aktuální kontroly do aktuálního souboru"},
      {"b_SaveAs", "Uložení kontroly pod novým názvem"},
  };
  std::vector<std::string> before, after;
  driver->Queue().Expect("ConditionFilterForm").Do([&](IForm& f) {
    IControl* grid = f.FindControl("SG");
    grid->SetItems({"N_KOD\tNAZEV", "1\tx", "2\ty"});
    grid->SetItemIndex(1);
    before = grid->Items();
    IControl* menu = grid->PopupMenu();
    // An ASSERT here leaves the lambda, not the test; the checks after it in this lambda are then
    // skipped.
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->Name(), "PopupMenu1");
    ASSERT_EQ(menu->ChildCount(), 1);
    EXPECT_EQ(menu->Child(0)->Caption(), "Vyhodit řádek");
    grid->RightClick(5, 30);
    EXPECT_EQ(menu->PopupCount(), 1);
    menu->Child(0)->Click();
    after = grid->Items();
    IControl* bar = f.FindControl("CoolBar1");
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->Visible());
    // Checked before the loop so that Child(i) stays within the bar's children.
    ASSERT_EQ(bar->ChildCount(), static_cast<int32_t>(std::size(buttons)));
    for (size_t i = 0; i < std::size(buttons); ++i) {
      SCOPED_TRACE(buttons[i].name);
      EXPECT_EQ(bar->Child(static_cast<int32_t>(i))->Name(), buttons[i].name);
      EXPECT_EQ(bar->Child(static_cast<int32_t>(i))->Hint(), buttons[i].hint);
    }
  }).Result(2);
  dialog->DoIt();
  EXPECT_EQ(after, before);
}

TEST_F(ConditionFilterTest, TheFilteredLayerGoesToDataIndex) {
  auto* target = new TOwnerEntity();
  for (const char* name : {"prvni", "druhy"}) {
    auto* e = new TOwnerEntity();
    e->SetName(name);
    target->SetNextElement(e);
  }
  world->SetNextElement(target);
  dialog->SetInput(target);
  dialog->DataDirectory = std::string(SULKA_SOURCE_DIR) + "/data/samples/";
  dialog->LayerDescription = "ARE=USES_P.shp";
  // Index 1 lies between the two named children, so the target grows from 2 to 3 and the layer
  // becomes its element 1.
  dialog->DataIndex = 1;
  RunWith({"RBK 3\tZdarsky potok"});
  // A message box here means that loading failed, and its text is reported as the reason.
  for (const auto& b : services.ui.shown) ADD_FAILURE() << b.text;
  ASSERT_NE(dialog->GetData(), nullptr);
  ASSERT_EQ(target->GetCount(), 3);
  EXPECT_EQ(target->GetElement(1), dialog->GetData());
  // One feature of the two passes.
  int features = 0;
  // Walks the layer with its own stack, since the depth at which features sit is not assumed. An
  // element that has NAZEV counts as a feature and is not searched further.
  std::vector<TElement*> todo{dialog->GetData()};
  while (!todo.empty()) {
    TElement* e = todo.back();
    todo.pop_back();
    if (e->HasProperty("NAZEV")) {
      ++features;
      EXPECT_EQ(e->GetPropertyText("NAZEV"), "Zdarsky potok");
      continue;
    }
    if (TEntity* en = e->AsEntity())
      for (TElement* c : en->Children()) todo.push_back(c);
  }
  EXPECT_EQ(features, 1);
}

}  // namespace
}  // namespace sulka::testing
