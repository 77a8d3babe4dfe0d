/*
 * Walks a small fixed tree with TCustomRecursor and compares the calls its tools receive with
 * expected logs. The fixture's three logging tools write into one shared vector, so calls before
 * an element, after it and at the descent decision appear in a single sequence. Walk clears that
 * vector, sets the three condition texts, runs the recursor and hands back what was logged. The
 * last test works without the fixture: it builds a recursor by script lines and reads the values
 * that its tool left on the elements.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/exceptions.h"
#include "core/commands/commandline.h"
#include "core/elements/classbuilder.h"
#include "core/elements/valueelements.h"
#include "core/tools/world.h"
#include "script/recursor.h"
#include "support/platform/headlessservices.h"

namespace sulka {
namespace {

// Writes "<Mark>:<input's name>" into the shared log; gives an output
// unless the input is named Refuse (as a go-inside tool: do not descend).
class TLogTool : public TTool {
  SULKA_CLASS(TLogTool, TTool)
 public:
  TLogTool() = default;
  std::string Mark;
  std::string Refuse;
  // Borrowed from the fixture and dereferenced without a check, so it must be set before the first
  // DoIt.
  std::vector<std::string>* log = nullptr;
  // Runs this tool's recursor again from inside the walk.
  TCustomRecursor* reenter = nullptr;
  // Logs first, then reenters, then sets the output. The entry therefore stands in the log before
  // anything that a nested walk could add.
  void DoIt() override {
    log->push_back(Mark + ":" + GetInput()->GetName());
    if (reenter) reenter->DoIt();
    // The output is set on each call, so a refusal does not leave the element of the previous call
    // behind. With Refuse "a2", input a yields a and input a2 yields null.
    SetOutput(GetInput()->GetName() == Refuse ? nullptr : GetInput());
  }
};
SULKA_DEFINE_CLASS(TLogTool, "T_Tests") {}

// root( a( a1, a2( a21 ) ), b ): a1, a21 and b are string elements.
class CustomRecursorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = Entity("root");
    TOwnerEntity* a = Entity("a");
    root->SetNextElement(a);
    a->SetNextElement(TStringElement::CreateNamed("a1", ""));
    TOwnerEntity* a2 = Entity("a2");
    a->SetNextElement(a2);
    a2->SetNextElement(TStringElement::CreateNamed("a21", ""));
    root->SetNextElement(TStringElement::CreateNamed("b", ""));
    recursor = new TCustomRecursor();
    for (auto [tool, mark] : {std::pair{&before, "B"}, {&after, "A"}, {&inside, "G"}}) {
      *tool = new TLogTool();
      (*tool)->Mark = mark;
      (*tool)->log = &log;
      recursor->SetNextElement(*tool);  // kept alive by the recursor
    }
    // Only the before and after tools are installed here. The go-inside tool is merely kept in the
    // recursor until a test row passes it to SetQGoInsideTool.
    recursor->SetBeforeTool(before);
    recursor->SetAfterTool(after);
    recursor->SetInput(root);
  }
  void TearDown() override {
    // The recursor goes first, while the root it was given as input still exists.
    recursor->Free();
    root->Free();
  }
  static TOwnerEntity* Entity(const char* name) {
    auto* e = new TOwnerEntity();
    e->SetName(name);
    return e;
  }
  // The condition texts stay on the recursor after the call, so a later direct DoIt uses them
  // again. The returned log is a copy and survives the clear of the next Walk.
  std::vector<std::string> Walk(const char* beforeText, const char* afterText, const char* insideText) {
    log.clear();
    recursor->BeforeCondition = beforeText;
    recursor->AfterCondition = afterText;
    recursor->GoInsideCondition = insideText;
    recursor->DoIt();
    return log;
  }

  ScopedHeadlessServices services;
  TOwnerEntity* root = nullptr;
  TCustomRecursor* recursor = nullptr;
  TLogTool *before = nullptr, *after = nullptr, *inside = nullptr;
  std::vector<std::string> log;
};

using Log = std::vector<std::string>;

// Each row fixes one mix of conditions and the exact call order. The row with "NAME = 'a21'" shows
// a refusal cutting a branch: the tool is asked about root, a and a2, refuses a2, and so a21 is
// not reached and no "B:a21" appears although the condition would match it.
TEST_F(CustomRecursorTest, ConditionsGateTheToolsAndTheDescent) {
  struct Row {
    const char* what;
    const char* before;
    const char* after;
    const char* inside;
    bool insideTool;  // a go-inside tool refusing a2
    Log log;
  };
  const Row rows[] = {
      {"no conditions: no tool runs, not even the go-inside tool", "", "", "", true, {}},
      {"before everywhere; without a go-inside condition the tool is not asked", "1 = 1", "", "", true,
       {"B:root", "B:a", "B:a1", "B:a2", "B:a21", "B:b"}},
      {"after on the string elements", "", "CLASS(TStringElement)", "", false, {"A:a1", "A:a21", "A:b"}},
      {"both, in walk order", "NAME STARTSTEXT 'a'", "NAME = 'a'", "", false,
       {"B:a", "B:a1", "B:a2", "B:a21", "A:a"}},
      {"no descent into a; a itself is still offered", "1 = 1", "1 = 1", "NAME <> 'a'", false,
       {"B:root", "B:a", "A:a", "B:b", "A:b", "A:root"}},
      {"a go-inside condition that holds asks the go-inside tool (of containers)", "NAME = 'a21'", "", "1 = 1",
       true, {"G:root", "G:a", "G:a2"}},
      {"blanks are no condition", "  ", "", "  ", true, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    inside->Refuse = "a2";
    // Null takes the tool of the previous row out again, since all rows share one recursor.
    recursor->SetQGoInsideTool(row.insideTool ? inside : nullptr);
    EXPECT_EQ(Walk(row.before, row.after, row.inside), row.log);
  }
}

// In the first walk only root meets the go-inside condition. Its children a and b are offered, but
// nothing below a is, and b gets both tools.
TEST_F(CustomRecursorTest, AnEmptiedConditionNoLongerHolds) {
  EXPECT_EQ(Walk("NAME = 'b'", "NAME = 'b'", "NAME = 'root'"), (Log{"B:b", "A:b"}));
  // Emptied texts leave no condition of the walk before in use.
  EXPECT_EQ(Walk("", "", "").size(), 0u);
  // One entry means two things at once: the old before condition is gone, and so is the old
  // go-inside condition, as a21 lies below a and a2, which "NAME = 'root'" would have kept closed.
  EXPECT_EQ(Walk("", "NAME = 'a21'", "").size(), 1u);
}

TEST_F(CustomRecursorTest, ASyntaxErrorStopsTheWalkBeforeItBegins) {
  EXPECT_EQ(Walk("NAME = 'b'", "", ""), (Log{"B:b"}));
  log.clear();
  // This condition is valid and matches a. If the walk began before the after condition was
  // compiled, "B:a" would be in the log.
  recursor->BeforeCondition = "NAME = 'a'";
  recursor->AfterCondition = "NAME =";
  EXPECT_THROW(recursor->DoIt(), SyntaxExcept);
  EXPECT_TRUE(log.empty());
  // The conditions of the last walk are still whole.
  recursor->AfterCondition.clear();
  recursor->BeforeCondition = "NAME = 'b'";
  recursor->DoIt();
  EXPECT_EQ(log, (Log{"B:b"}));
}

// The before tool calls DoIt on the running recursor at each of the three string elements. Exactly
// three entries show that the nested calls added none and did not cut the outer walk short.
TEST_F(CustomRecursorTest, AWalkStartedFromInsideTheWalkDoesNothing) {
  before->reenter = recursor;
  EXPECT_EQ(Walk("CLASS(TStringElement)", "", ""), (Log{"B:a1", "B:a21", "B:b"}));
  before->reenter = nullptr;
  // And the recursor walks again afterwards.
  EXPECT_EQ(Walk("NAME = 'a1'", "", ""), (Log{"B:a1"}));
}

TEST(CustomRecursorScript, AScriptSetsTheRecursorUp) {
  ScopedHeadlessServices services;
  auto* world = new TWorld();
  auto* data = new TOwnerEntity();
  data->SetName("DATA");
  world->GetObjectModel()->SetNextElement(data);
  for (const char* n : {"Porost 1", "Porost 2", "Skupina"}) data->SetNextElement(TStringElement::CreateNamed(n, ""));
  Owned<TCommandLine> cl = MakeOwned<TCommandLine>();
  cl->ByDDE = true;
  // The lines run one after another on the same command line, so the variable r declared by the
  // first is still known to the later ones. The before tool is itself a command line created
  // inside r, and its Line is what runs on each matching element.
  for (const char* line : {
           "r : TCustomRecursor",
           "r = WORLD.ObjectModel.DATA.TCreateElement('TCustomRecursor', 'Rekurzor')",
           "r.BeforeCondition = \"NAME STARTSTEXT 'Porost'\"",
           "r.BeforeTool = r.TCreateElement('TCommandLine', 'Krok')",
           "r.BeforeTool.Line = \"Value = 'prošel'\"",
           "r.Input = WORLD.ObjectModel.DATA",
           "r.DOIT()",
       }) {
    cl->Line = line;
    cl->DoIt();
    // The empty check must come before the index. rfind with position 0 tests the prefix only, so
    // a result that merely contains ERROR further on passes.
    ASSERT_TRUE(cl->Results().empty() || cl->Results()[0].rfind("ERROR", 0) != 0) << line << ": "
                                                                                   << cl->Results()[0];
  }
  // The first two names start with Porost and get the value. Skupina does not match and keeps its
  // empty text.
  EXPECT_EQ(data->GetElement(0)->GetPropertyText("Value"), "prošel");
  EXPECT_EQ(data->GetElement(1)->GetPropertyText("Value"), "prošel");
  EXPECT_EQ(data->GetElement(2)->GetPropertyText("Value"), "");
  // The command line is released first, because its variable r refers to an element inside the
  // world.
  cl.reset();
  world->Free();
}

}  // namespace
}  // namespace sulka
