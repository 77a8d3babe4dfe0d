// Data-entry cursor rules: the rule tree under "PohybKurzoru", the jump
// search in its two passes, the actions run by class, and the focus moved
// to a target control by component name.

#include <gtest/gtest.h>

#include <memory>

#include <string>
#include <vector>

#include "core/elements/classbuilder.h"
#include "core/elements/catalogue.h"
#include "core/tools/world.h"
#include "forestdata/records/model/records.h"
#include "forestdata/records/rules/cursorrules.h"
#include "support/core/scriptworld.h"
#include "tables/table.h"
#include "unitfixture.h"

namespace sulka::testing {

// The forest unit as the rules find it: a child "TLesniCelek" of the
// object model publishing the open unit record as LHC.
class TRulesTestUnit : public TOwnerEntity {
  SULKA_CLASS(TRulesTestUnit, TOwnerEntity)
 public:
  TRulesTestUnit() = default;
  // A plain pointer that this class does not free; OpenUnit sets it to the fixture's record, so
  // the entity must not outlive that record's use.
  TLHC* lhc = nullptr;
};

SULKA_DEFINE_CLASS(TRulesTestUnit, "RulesTest") {
  b.Object<TLHC, &TRulesTestUnit::lhc, &TRulesTestUnit::lhc>("LHC");
}

namespace {

// AddKey turns the kinds into rule classes: Jump makes a TPodminkaSkoku, Enter a TAkcePoEntru,
// EnterNow a TAkcePoEntruIhned and Exit a TAkcePoExitu.
enum class Kind { Jump, Enter, EnterNow, Exit };

struct Item {
  Kind kind;
  std::string podminka;
  std::string name;  // the target of a jump rule ("" for none), the action's name
};

// These conditions depend on SetUp giving the group TER_TYP "14": kTrue then holds and kFalse does
// not. kBad has two equals signs and no value, so evaluating it fails and does not merely yield
// false.
constexpr const char* kTrue = "TER_TYP = '14'";
constexpr const char* kFalse = "TER_TYP = '99'";
constexpr const char* kBad = "TER_TYP = = ";

// Builds a rule tree in a script world's object model next to a real unit. A test calls OpenUnit
// when its conditions read records, then AddKey for each rule list, and then the rule functions,
// which take just the key. Shown() collects the user messages on which many of the checks rest.
class CursorRulesTest : public UnitTest {
 protected:
  // The base set-up comes first because the group is added to its stand. The storey is made here
  // so that the actions have a place to put afforestation rows.
  void SetUp() override {
    UnitTest::SetUp();
    RegisterCursorRuleClasses();
    group = AddGroup(por, "1", 2.0);
    group->TER_TYP = "14";
    group->GetEtazMN()->SetNovyPrvek("1");
    storey = group->GetEtaz();
    storey->SetETAZ("1");
    script = std::make_unique<ScriptWorld>();
  }
  // The script world goes before the base fixture is torn down, since the unit entity in its
  // object model still points at lhc.
  void TearDown() override {
    script.reset();
    UnitTest::TearDown();
  }

  TObjectModel* Model() { return script->world->GetObjectModel(); }

  // Kept out of SetUp so that a test can also see what happens with no unit open, as
  // ConditionsTrueAndFalse does.
  void OpenUnit() {
    auto* unit = new TRulesTestUnit();
    unit->SetName("TLesniCelek");
    unit->lhc = lhc;
    Model()->SetNextElement(unit);
  }

  // Finds the root or makes it on first use, so repeated AddKey calls hang their keys under one
  // root, and a test that has not yet called AddKey has no root at all.
  TEntity* Root() {
    if (TElement* e = Model()->FindElementByName("PohybKurzoru")) return e->AsEntity();
    auto* root = new TPohybKurzoru();
    root->SetName("PohybKurzoru");
    Model()->SetNextElement(root);
    return root;
  }

  // Adds one key with its rules in the order of the items, which is the order the search and the
  // actions follow. An action carries its name itself, while a jump rule names its target through
  // a child button.
  void AddKey(const std::string& key, const std::vector<Item>& items) {
    auto* entry = new TPohybKurzoru();
    entry->SetName(key);
    Root()->SetNextElement(entry);
    for (const Item& it : items) {
      TPodminkaSkoku* rule = nullptr;
      switch (it.kind) {
        case Kind::Jump: rule = new TPodminkaSkoku(); break;
        case Kind::Enter: rule = new TAkcePoEntru(); break;
        case Kind::EnterNow: rule = new TAkcePoEntruIhned(); break;
        case Kind::Exit: rule = new TAkcePoExitu(); break;
      }
      rule->Podminka = it.podminka;
      if (it.kind != Kind::Jump) rule->SetName(it.name);
      entry->SetNextElement(rule);
      // A jump with an empty name gets no button. That is how the table below builds a rule that
      // holds but has nowhere to go.
      if (it.kind == Kind::Jump && !it.name.empty()) {
        auto* button = new TOkynkoTlacitko();
        button->SetName(it.name);
        rule->SetNextElement(button);
      }
    }
  }

  // GetKursorTarget changes its third argument in place. Taking it by value starts each call from
  // "in", so a result of "in" means the search left the target alone and "" means it cleared it.
  std::string Target(const std::string& key, int pass, std::string in = "in") {
    GetKursorTarget(key, pass, in);
    return in;
  }

  // Counts the storey's afforestation rows. PridejZalesneni adds one and ZrusZalesneni removes it,
  // so the count tells which actions really ran.
  int Afforestations() { return storey->GetZalesneniMN()->GetCount(); }

  std::unique_ptr<ScriptWorld> script;
  TPorostniSkupina* group = nullptr;
  TEtaz* storey = nullptr;
};

// The first lookup has to precede AddKey, which creates the root. The later one finds the root but
// not the key, and both give the same marker text in place of a target. Running actions for a
// missing key reports false.
TEST_F(CursorRulesTest, WithoutRootOrKeyThereAreNoRules) {
  OpenUnit();
  EXPECT_EQ(Target("G#ZAST", 0), "PohybKurzoru=nil");
  AddKey("G#ZAST", {{Kind::Jump, "VZDY::NAPRED", "A"}});
  EXPECT_EQ(Target("G#DR_ZKR", 1), "PohybKurzoru=nil");
  EXPECT_EQ(Target("g#zast", 0), "A");  // keys are found without regard to case
  EXPECT_FALSE(RunAkcePoEntru("G#DR_ZKR"));
  EXPECT_FALSE(RunAkcePoExitu("X"));
}

struct JumpCase {
  const char* what;
  std::vector<Item> items;
  std::string pass0;  // the target after pass 0, entered with "in"
  std::string pass1;
  int messages;       // "Nedokážu vyhodnotit ..." shown over both passes
};

// Each case runs pass 0 and then pass 1 over the same rules. A rule marked NAPRED belongs to pass
// 0 and the others to pass 1. For instance, a lone "VZDY" rule for A gives "" in pass 0, which
// hands over to pass 1, and "A" in pass 1.
TEST_F(CursorRulesTest, TheJumpSearchInBothPasses) {
  OpenUnit();
  const std::vector<JumpCase> cases = {
      {"always, first pass", {{Kind::Jump, "VZDY::NAPRED", "A"}}, "A", "", 0},
      {"first holding rule wins",
       {{Kind::Jump, std::string(kFalse) + "::NAPRED", "A"}, {Kind::Jump, std::string(kTrue) + "::NAPRED", "B"},
        {Kind::Jump, "VZDY::NAPRED", "C"}},
       "B", "", 0},
      // Pass 0 stops at the first second-pass rule; pass 1 stops at once
      // and evaluates nothing (the bad condition would show a message).
      {"two first-pass rules, then two second-pass ones",
       {{Kind::Jump, std::string(kBad) + "::NAPRED", "A"}, {Kind::Jump, std::string(kFalse) + "::NAPRED", "B"},
        {Kind::Jump, "VZDY::ZPET", "C"}, {Kind::Jump, "VZDY", "D"}},
       "in", "", 1},
      {"no pass mark is the second pass", {{Kind::Jump, "VZDY", "A"}}, "", "A", 0},
      {"any other mark is the second pass", {{Kind::Jump, "VZDY::DOZADU", "A"}}, "", "A", 0},
      {"mark without case or blanks", {{Kind::Jump, std::string(kTrue) + ":: n a pred ", "A"}}, "A", "", 0},
      {"condition split at the first ::", {{Kind::Jump, "VZDY::NAPRED::X", "A"}}, "", "A", 0},
      {"nothing holds: the target stays",
       {{Kind::Jump, std::string(kFalse) + "::NAPRED", "A"}, {Kind::Jump, std::string(kFalse) + "::NAPRED", "B"}},
       "in", "", 0},
      {"the second pass alone, nothing holds", {{Kind::Jump, kFalse, "A"}}, "", "in", 0},
      {"actions are skipped",
       {{Kind::Enter, "VZDY", "PridejZalesneni"}, {Kind::Jump, "VZDY::NAPRED", "A"}, {Kind::Exit, "VZDY", "X"},
        {Kind::Jump, "VZDY", "B"}},
       "A", "", 0},
      {"actions are skipped in the second pass",
       {{Kind::Exit, "VZDY", "PridejZalesneni"}, {Kind::Jump, kFalse, "A"}, {Kind::Jump, "VZDY", "B"}}, "", "B", 0},
      {"a condition that fails stops the scan",
       {{Kind::Jump, kBad, "A"}, {Kind::Jump, "VZDY", "B"}}, "", "in", 1},
      {"a holding rule without a target stops the scan",
       {{Kind::Jump, "VZDY::NAPRED", ""}, {Kind::Jump, "VZDY::NAPRED", "B"}}, "in", "", 1},
      {"target with a property", {{Kind::Jump, "vzdy::napred", "Grid2#DR_ZKR"}}, "Grid2#DR_ZKR", "", 0},
  };
  // Numbers the keys G1#ZAST, G2#ZAST and so on. The trees of earlier cases stay in the model, so
  // a repeated key could find the rules of another case.
  int n = 0;
  for (const JumpCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string key = "G" + std::to_string(++n) + "#ZAST";
    AddKey(key, c.items);
    // The messages pile up over the cases, so a case is judged by how many it added.
    const size_t before = Shown().size();
    EXPECT_EQ(Target(key, 0), c.pass0);
    // Pass 1 starts from "in" again and not from the result of pass 0, so the two expectations are
    // independent of each other.
    EXPECT_EQ(Target(key, 1), c.pass1);
    EXPECT_EQ(static_cast<int>(Shown().size() - before), c.messages);
    EXPECT_EQ(Afforestations(), 0);  // the search runs no action
  }
  // The last message comes from the holding rule without a target, as the case after it shows
  // none. It quotes the condition without its "::NAPRED" mark.
  EXPECT_EQ(Shown().back(), "Nedokážu vyhodnotit podminku \"VZDY\".");
}

// The text before "::" is quoted as written, including the blank that ends kBad. The target stays
// "in", so a failed condition does not move the cursor.
TEST_F(CursorRulesTest, TheBadConditionIsNamedInTheMessage) {
  OpenUnit();
  AddKey("G#ZAST", {{Kind::Jump, std::string(kBad) + "::NAPRED", "A"}});
  EXPECT_EQ(Target("G#ZAST", 0), "in");
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_EQ(Shown()[0], "Nedokážu vyhodnotit podminku \"TER_TYP = = \".");
}

TEST_F(CursorRulesTest, ConditionsTrueAndFalse) {
  // "VZDY" is never compiled: it holds without an open unit.
  for (const char* always : {"VZDY", "vzdy", " v Z d Y ", "Vzdy  "}) {
    SCOPED_TRACE(always);
    EXPECT_TRUE(EvaluateJumpCondition(always));
  }
  // Called directly, the evaluation lets the failure out as an exception. Callers other than the
  // jump search have to expect that.
  EXPECT_THROW(EvaluateJumpCondition(kTrue), std::exception);  // no unit open
  OpenUnit();
  const struct {
    const char* text;
    bool holds;
  } cases[] = {
      {kTrue, true},
      {kFalse, false},
      {"TER_TYP = '14' OR TER_TYP = '15'", true},
      {"TER_TYP = '14' AND TER_TYP = '15'", false},
      {"VZDY = 1", false},  // only the whole text "VZDY" is the shortcut
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(EvaluateJumpCondition(c.text), c.holds);
  }
  // Every evaluation sees the records as they are now.
  group->TER_TYP = "99";
  // The same text gave false in the table above. A result remembered by condition text would fail
  // here.
  EXPECT_TRUE(EvaluateJumpCondition(kFalse));
}

// The row count is followed through the three triggers: Enter takes it from 0 to 1, EnterNow back
// to 0 and Exit to 1 again. Percent signs at the end of an action's name are dropped before it is
// looked up, and the jump rule under the same key takes no part.
TEST_F(CursorRulesTest, ActionsRunByClassInStoredOrder) {
  OpenUnit();
  // The second action's condition reads what the first one wrote.
  AddKey("G#ZAST", {{Kind::Enter, "VZDY", "DoplnTerenniSkupinu"},
                    {Kind::Enter, "Terenni_skupina = 'B'", "PridejZalesneni"},
                    {Kind::EnterNow, "VZDY", "ZrusZalesneni%%"},
                    {Kind::Exit, kFalse, "PridejZalesneni"},
                    {Kind::Exit, " vzdy ", "PridejZalesneni%"},
                    {Kind::Jump, "VZDY", "A"}});
  // A count of 1 proves the order: the second action's condition holds only once the first has
  // filled Terenni_skupina. Run the other way round, no row would be added.
  EXPECT_TRUE(RunAkcePoEntru("G#ZAST"));
  EXPECT_EQ(Afforestations(), 1);
  EXPECT_TRUE(RunAkcePoEntruIhned("G#ZAST"));
  EXPECT_EQ(Afforestations(), 0);
  // The first exit action is passed over because its condition is false, and the second still
  // runs. One action that ran is enough for true.
  EXPECT_TRUE(RunAkcePoExitu("G#ZAST"));
  EXPECT_EQ(Afforestations(), 1);
  // Here the key exists, but its one action does not hold on Enter and it has no action for Exit.
  // Both report false, and neither counts as an error worth a message.
  AddKey("H#ZAST", {{Kind::Enter, kFalse, "PridejZalesneni"}});
  EXPECT_FALSE(RunAkcePoEntru("H#ZAST"));
  EXPECT_FALSE(RunAkcePoExitu("H#ZAST"));
  EXPECT_EQ(Afforestations(), 1);
  EXPECT_TRUE(Shown().empty());
}

// An action naming no property of the vocabulary has not run: the grid
// must not take it for one that did, and the user hears of it once, not
// on every Enter.
TEST_F(CursorRulesTest, AnActionNamingNoPropertyDoesNotCountAsRun) {
  OpenUnit();
  AddKey("G#ZAST", {{Kind::Enter, "VZDY", "PridejZalesneniX%"}, {Kind::Exit, "VZDY", "LHC_NAZ"}});
  // Three rounds with two failing actions make six attempts but two messages, one for each name.
  // The message gives the name without its percent sign.
  for (int enter = 0; enter < 3; ++enter) {
    EXPECT_FALSE(RunAkcePoEntru("G#ZAST"));
    EXPECT_FALSE(RunAkcePoExitu("G#ZAST"));  // a text property is no action either
  }
  ASSERT_EQ(Shown().size(), 2u);
  EXPECT_EQ(Shown()[0], "Akce pravidel kurzoru \"PridejZalesneniX\" neexistuje, nespustila se.");
  EXPECT_EQ(Shown()[1], "Akce pravidel kurzoru \"LHC_NAZ\" neexistuje, nespustila se.");
  // Without its percent sign this name is empty, so nothing runs. The next call shows that several
  // trailing signs are dropped as well.
  EXPECT_FALSE(ExecuteKursorAction("%"));
  EXPECT_TRUE(ExecuteKursorAction("PridejZalesneni%%%"));
  EXPECT_EQ(Afforestations(), 1);
}

// Rule trees can be built from script, so the classes must be found by name once
// RegisterCursorRuleClasses has run. The script part also checks that Podminka can be written and
// read back as a property.
TEST_F(CursorRulesTest, TheRuleClassesAreCreatedByName) {
  const std::vector<std::string> names = {"TOkynkoTlacitko", "TPodminkaSkoku",  "TPohybKurzoru",
                                          "TAkcePoExitu",    "TAkcePoEntru",    "TAkcePoEntruIhned"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    ASSERT_NE(FindElementClass(name), nullptr);
  }
  script->One("CREATEELEMENT(TAkcePoEntru, A)");
  script->One("A.Podminka = 'VZDY'");
  EXPECT_EQ(script->One("A.Podminka"), "VZDY");
}

// A form's component as the focus sees it.
struct FakeControl : IKursorFocusable {
  FakeControl(std::string n, bool windowed, bool grid = false) : name(std::move(n)), windowed(windowed), grid(grid) {}
  std::string ComponentName() const override { return name; }
  bool IsWindowed() const override { return windowed; }
  bool IsShown() const override { return shown; }
  void Show() override { shown = true; }
  void MakeActive() override { ++activated; }
  // Returning false tells the caller that this control has no record cells. The cell stays "-"
  // until a grid is asked, which keeps "not asked" apart from an empty property.
  bool FocusRecordCell(std::string_view property) override {
    if (!grid) return false;
    cell = std::string(property);
    return true;
  }
  void DropDown() override { dropped = true; }
  std::string name;
  bool windowed;
  bool grid;
  bool shown = false;
  int activated = 0;
  std::string cell = "-";
  bool dropped = false;
};

// The part before "#" is matched to component names without regard to case, and the part after it
// is the property for the grid. The label stands before the grid under the same name, so the
// search has to report it as not windowed and go on to the grid.
TEST_F(CursorRulesTest, FocusGoesToTheWindowedControlOfTheName) {
  FakeControl label("StringGridDrevin", false);
  FakeControl other("Edit1", true);
  FakeControl grid("StringGridDrevin", true, true);
  FakeControl combo("ComboDruh", true);
  const std::vector<IKursorFocusable*> form = {&other, &label, &grid, &combo};

  EXPECT_EQ(FocusKursorTarget(form, "stringgriddrevin#dr_zkr", true), &grid);
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_EQ(Shown()[0], "Nastavovaná kontrola \"STRINGGRIDDREVIN\" neni typu TWinControl");
  EXPECT_TRUE(grid.shown);
  // One call activates the grid twice, so the count is 2 and not 1. The property arrives as the
  // target spelt it, in small letters.
  EXPECT_EQ(grid.activated, 2);
  EXPECT_EQ(grid.cell, "dr_zkr");
  EXPECT_FALSE(grid.dropped);  // a grid drops nothing down
  EXPECT_EQ(label.activated, 0);

  // The last argument asks for the list to be dropped down. The same combo is focused both times,
  // but it opens only in the second call.
  EXPECT_EQ(FocusKursorTarget(form, "COMBODRUH", false), &combo);
  EXPECT_FALSE(combo.dropped);
  EXPECT_EQ(FocusKursorTarget(form, "ComboDruh", true), &combo);
  EXPECT_TRUE(combo.dropped);

  // An empty target and an unknown name both give nullptr, and no other control receives the focus
  // instead.
  EXPECT_EQ(FocusKursorTarget(form, "", true), nullptr);
  EXPECT_EQ(FocusKursorTarget(form, "Nikdo#ZAST", true), nullptr);
  EXPECT_EQ(other.activated, 0);
}

}  // namespace
}  // namespace sulka::testing
