// Level lines: the user folder enters a line as a literal wherever "$USR"
// stands (every occurrence, any letter case), never as code of the line;
// a line naming nothing or no entity gives nil without a box; the report of
// a missing layer comes once until the caller clears its flag.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/base/numtext.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/valueelements.h"
#include "editing/editors/levelscript.h"
#include "editor_fixture.h"

namespace sulka::testing {

// Answers the handle of the object model's child named by its two
// arguments put together.
class TLevelByName : public TResultTool {
  SULKA_CLASS(TLevelByName, TResultTool)
 public:
  TLevelByName() = default;
  std::string GetArgumentName(int index) override { return index == 0 ? "Name" : "Suffix"; }
  void DoIt() override {
    TElement* e = World()->GetObjectModel()->FindElementByName(Name + Suffix);
    Result = e ? IntToStr(HandleOf(e)) : "0";
  }
  std::string Name;
  std::string Suffix;
};
SULKA_DEFINE_CLASS(TLevelByName, "EditingTests") {
  b.String<&TLevelByName::Name, &TLevelByName::Name>("Name");
  b.String<&TLevelByName::Suffix, &TLevelByName::Suffix>("Suffix");
}

namespace {

class LevelScriptTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    RegisterElementClass(TLevelByName::StaticClass());
    saved_ = UserFolderText();
  }
  void TearDown() override {
    UserFolderText() = saved_;
    EditorTest::TearDown();
  }

 private:
  std::string saved_;
};

TEST_F(LevelScriptTest, Literals) {
  struct Row {
    std::string text;
    std::optional<std::string> literal;
  };
  const std::vector<Row> rows = {
      {"jan", "\"jan\""},
      {"", "\"\""},
      {"C:\\Uzivatele\\jan novak", "\"C:\\Uzivatele\\jan novak\""},
      {"a\"b", "'a\"b'"},
      // An apostrophe literal is trimmed: blanks at its ends would be lost.
      {" a\"b", std::nullopt},
      {"a\"b'c", std::nullopt},
      {"a=b", std::nullopt},
      {"a,b", std::nullopt},
      {"f(x)", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(ScriptLiteral(row.text), row.literal);
  }
}

TEST_F(LevelScriptTest, TheUserFolderIsAValueOfTheLine) {
  for (const char* name : {"jan", "janjan", "a\"b", "ja", "n"}) Layer(name);
  world->GetObjectModel()->SetNextElement(TIntegerElement::CreateNamed("CISLO", 3));
  struct Row {
    const char* name;
    std::string user;
    std::string line;
    std::string layer;  // "" nil
  };
  const std::vector<Row> rows = {
      {"once", "jan", "TLevelByName($USR)", "jan"},
      {"every occurrence in any case", "jan", "TLevelByName($usr, $Usr)", "janjan"},
      {"a line without the mark", "x", "WORLD.ObjectModel.jan", "jan"},
      {"a double quote in the folder", "a\"b", "TLevelByName($USR)", "a\"b"},
      {"both quotes in the folder", "a\"b'c", "TLevelByName($USR)", ""},
      // Unquoted, the comma would split the argument in two.
      {"a comma does not split the argument", "ja,n", "TLevelByName($USR)", ""},
      // Unquoted, the line would become an assignment.
      {"an equals sign makes no assignment", "x = WORLD.ObjectModel.jan", "TLevelByName($USR)", ""},
      {"a line naming nothing", "jan", "WORLD.ObjectModel.NIC", ""},
      {"a line naming no entity", "jan", "WORLD.ObjectModel.CISLO", ""},
      {"a failing line", "jan", "TNeznamyNastroj($USR)", ""},
      {"an empty line", "jan", "", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    UserFolderText() = row.user;
    TEntity* found = RunLevelScript(row.line);
    EXPECT_EQ(found ? found->GetName() : std::string(), row.layer);
  }
  DeliverAll();
  EXPECT_TRUE(services.ui.Texts().empty()) << "a line that fails shows no box of its own";
}

TEST_F(LevelScriptTest, AnElementLineReadsFromItsInputAsItStands) {
  TOwnerEntity* layer = Layer("DATA");
  Feature(layer, "LIN");
  Feature(layer, "$USR");
  UserFolderText() = "LIN";
  struct Row {
    std::string line;
    std::string found;
  };
  const std::vector<Row> rows = {{"LIN", "LIN"}, {"$USR", "$USR"}, {"NIC", ""}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    TEntity* e = RunElementScript(layer, row.line);
    EXPECT_EQ(e ? e->GetName() : std::string(), row.found);
  }
}

TEST_F(LevelScriptTest, AMissingLayerIsReportedOncePerActivation) {
  Layer("LIN");
  auto* tool = new TTool();
  world->SetNextElement(tool);
  bool reported = false;
  struct Row {
    const char* name;
    std::string line;
    bool clearFlag;  // the caller was activated again
    bool found;
    int reports;  // reports so far
  };
  const std::vector<Row> rows = {
      {"found", "WORLD.ObjectModel.LIN", false, true, 0},
      {"missing", "WORLD.ObjectModel.NIC", false, false, 1},
      {"missing again", "WORLD.ObjectModel.NIC", false, false, 1},
      {"missing after an activation", "WORLD.ObjectModel.NIC", true, false, 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.clearFlag) reported = false;
    tool->Error = 0;
    EXPECT_EQ(FindLevel(tool, row.line, reported) != nullptr, row.found);
    EXPECT_EQ(tool->Error, row.found ? 0 : 1);
    EXPECT_EQ(static_cast<int>(services.ui.Texts().size()), row.reports);
  }
  EXPECT_EQ(services.ui.Texts().back(), "Vrstva nenalezena: WORLD.ObjectModel.NIC");
}

}  // namespace
}  // namespace sulka::testing
