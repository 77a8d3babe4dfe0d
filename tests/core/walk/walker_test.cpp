/*
 * Checks the walk over an element tree, the sorters that reorder a container's children, and the
 * groupper that files elements under keys. Each takes its element through SetInput and works in
 * DoIt. The walk asks whether to process an element before or after its children, and plugged-in
 * tools can do that work or free parts of the tree meanwhile. Most walk tests compare a text trace
 * against the small tree that SetUp builds. The groupper files one element per run and keeps its
 * groups in the output between runs.
 */
#include <gtest/gtest.h>

#include "core/elements/valueelements.h"
#include "core/elements/classbuilder.h"
#include "core/walk/walker.h"
#include "platform/ui.h"
#include "support/platform/headlessservices.h"
#include "test_classes.h"

namespace sulka {
namespace {

using testing::TProbe;

// Records the order of the walk's questions and work.
class TTraceRecursor : public TRecursor {
  SULKA_CLASS(TTraceRecursor, TRecursor)
 public:
  TTraceRecursor() = default;
  std::string trace;
  // Fixed answers to the walk's two questions. By default an element is processed once, before its
  // children.
  bool before = true, after = false;
  bool QProcessBefore(TElement*) override { return before; }
  bool QProcessAfter(TElement*) override { return after; }
  // The level follows the name directly: "a13 " is a1 at level 3, and "b22 " is b2 at level 2.
  void Process(TElement* e) override { trace += e->GetName() + std::to_string(Level) + " "; }
};
SULKA_DEFINE_CLASS(TTraceRecursor, "T_Tests") {}

class WalkerTest : public ::testing::Test {
 protected:
  // root(a(a1, a2), b)
  void SetUp() override {
    root = Named<TOwnerEntity>("root");
    a = Named<TOwnerEntity>("a");
    root->SetNextElement(a);
    a->SetNextElement(Named<TProbe>("a1"));
    a->SetNextElement(Named<TProbe>("a2"));
    root->SetNextElement(Named<TProbe>("b"));
  }
  // Freeing the root takes the whole tree along, so tests free only what they create outside it.
  void TearDown() override { root->Free(); }
  template <class T> static T* Named(const char* name) {
    auto* e = new T();
    e->SetName(name);
    return e;
  }
  // As a member it exists before SetUp and outlives TearDown, so the elements are built and freed
  // while the services are there.
  ScopedHeadlessServices services;
  TOwnerEntity* root = nullptr;
  TOwnerEntity* a = nullptr;
};

TEST_F(WalkerTest, WalkOrderAndLevels) {
  // The input itself is at level 1. Processing before gives parents first, processing after gives
  // children first, and NotInside stops the walk at the input.
  struct Case {
    bool before, after, notInside;
    const char* trace;
  } cases[] = {
      {true, false, false, "root1 a2 a13 a23 b2 "},
      {false, true, false, "a13 a23 a2 b2 root1 "},
      {true, false, true, "root1 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("row " + std::to_string(&c - &cases[0]));
    TTraceRecursor r;
    r.before = c.before;
    r.after = c.after;
    r.NotInside = c.notInside;
    r.SetInput(root);
    r.DoIt();
    EXPECT_EQ(r.trace, c.trace);
    // The level is back at its start value, so the same walker can run again.
    EXPECT_EQ(r.Level, 1);
  }
  TTraceRecursor none;
  none.DoIt();  // no input: nothing
  EXPECT_EQ(none.trace, "");
}

TEST_F(WalkerTest, SharedChildIsVisitedAlongEachPath) {
  // a and b2 both hold x: the walk keeps no record of visited elements.
  auto* shared = Named<TProbe>("x");
  a->SetNextElement(shared);
  auto* b2 = Named<TOwnerEntity>("b2");
  root->SetNextElement(b2);
  b2->SetNextElement(shared);
  TTraceRecursor r;
  r.SetInput(root);
  r.DoIt();
  // x appears twice at level 3, once under a and once under b2.
  EXPECT_EQ(r.trace, "root1 a2 a13 a23 x3 b2 b22 x3 ");
}

TEST_F(WalkerTest, ToolsPluggedIntoTheWalk) {
  auto* w = new TRecursorWithTools();
  auto* before = new testing::TStepTool();
  auto* after = new testing::TStepTool();
  w->SetBeforeTool(before);
  w->SetAfterTool(after);
  w->SetInput(root);
  w->DoIt();
  // One run for each of the five elements: root, a, a1, a2 and b.
  EXPECT_EQ(before->Runs, 5);
  EXPECT_EQ(after->Runs, 5);
  EXPECT_EQ(after->SeenInput, root);  // post-order: the input comes last

  // A descent tool without output keeps the walk at the top.
  auto* gate = new testing::TStepTool();
  gate->Produce = nullptr;
  w->SetQGoInsideTool(gate);
  // The first walk left this counter at 5.
  before->Runs = 0;
  auto* empty = new TOwnerEntity();
  gate->SetInput(nullptr);
  w->SetInput(empty);  // the gate hands on its input, so it descends
  w->DoIt();
  EXPECT_EQ(before->Runs, 1);
  empty->Free();
  for (TElement* e : {static_cast<TElement*>(w), static_cast<TElement*>(before),
                      static_cast<TElement*>(after), static_cast<TElement*>(gate)})
    e->Free();
}

TEST_F(WalkerTest, ContainerHoldingItsAncestorIsNotWalkedAgain) {
  a->SetNextElement(root);  // a cycle: root > a > root
  auto* w = new TTraceRecursor();
  w->SetInput(root);
  w->DoIt();
  // The inner root is processed once more, as root3, but its children are not entered again; the
  // walk then goes on to b.
  EXPECT_EQ(w->trace, "root1 a2 a13 a23 root3 b2 ");
  // Takes out the link back to the root, so that TearDown frees a plain tree again.
  a->SetElementToRemove(root);
  w->Free();
}

// Frees the element named by Victim when it runs on the element named When.
class TWalkFreer : public TTool {
  SULKA_CLASS(TWalkFreer, TTool)
 public:
  TWalkFreer() = default;
  std::string When;
  // Looked up anew on each match, so an element that is already gone is not freed twice.
  int32_t Victim = 0;
  std::string seen;
  void DoIt() override {
    TElement* in = GetInput();
    // The name is recorded before the Free below, which may hit the input itself. That is why the
    // visit that frees a still shows in the list.
    seen += in->GetName() + " ";
    if (in->GetName() == When)
      if (TElement* v = ElementByHandle(Victim)) v->Free();
  }
};
SULKA_DEFINE_CLASS(TWalkFreer, "T_Tests") {}

TEST_F(WalkerTest, PluggedToolsMayFreeWhatIsBeingWalked) {
  struct Case {
    const char* when;  // the element whose visit frees container a
    const char* seenBefore;
    const char* seenAfter;
  } cases[] = {
      // With a gone, b moves to a's position, already passed: the walk
      // goes on by position and does not reach it.
      {"a", "root a ", "root "},      // the element being visited
      {"a1", "root a a1 ", "root "},  // the container walked, from a child
  };
  for (const auto& c : cases) {
    auto* w = new TRecursorWithTools();
    auto* before = new TWalkFreer();
    auto* after = new TWalkFreer();
    before->When = c.when;
    before->Victim = a->Handle();
    w->SetBeforeTool(before);
    w->SetAfterTool(after);
    w->SetInput(root);
    w->DoIt();
    EXPECT_EQ(before->seen, c.seenBefore) << c.when;
    // The freed elements are not handed to the after tool; of the whole tree only the root gets
    // there.
    EXPECT_EQ(after->seen, c.seenAfter) << c.when;
    for (TElement* e : {static_cast<TElement*>(w), static_cast<TElement*>(before), static_cast<TElement*>(after)})
      e->Free();
    // The row has destroyed container a. The framework calls these two only once per test, so the
    // tree is rebuilt by hand, which also gives the next row a fresh a to take the handle from.
    TearDown();
    SetUp();
  }
}

// Reads the chosen property of each child in the current order, so one comparison checks both
// content and order.
std::vector<std::string> Names(const TEntity* e, const char* prop = "Name") {
  std::vector<std::string> out;
  for (TElement* c : e->Children()) out.push_back(c->GetPropertyText(prop));
  return out;
}

TEST_F(WalkerTest, SortByStringKeepsEqualKeysInArrivalOrder) {
  auto* list = new TOwnerEntity();
  for (const char* n : {"b", "A", "a", "chata", "hrad", "B"}) list->SetNextElement(Named<TProbe>(n));
  TSortElementsByString sorter;
  sorter.PropertyName = "Name";
  sorter.SetInput(list);
  sorter.DoIt();
  // Case does not count, so "A" and "a" are equal and stay in arrival order, as do "b" and "B".
  // "chata" follows "hrad" because Czech sorts ch as a letter after h.
  EXPECT_EQ(Names(list), (std::vector<std::string>{"A", "a", "b", "B", "hrad", "chata"}));
  EXPECT_EQ(list->GetElement(0)->GetOwnersCount(), 1);  // no owner bookkeeping changed
  list->Free();
}

TEST_F(WalkerTest, SortByIntegersDownReversesExactly) {
  auto* list = new TOwnerEntity();
  // Pairs of main key and second key. The equal main keys 1 and 3 show what happens to ties, and
  // the two extreme values would overflow a comparison done by subtraction.
  const int keys[][2] = {{3, 1}, {1, 5}, {3, 0}, {2, 2}, {1, 4}, {INT32_MIN, 0}, {INT32_MAX, 0}};
  for (const auto& k : keys) {
    auto* p = new TProbe();
    p->Number = k[0];
    p->Big = k[1];
    // The second key is stored as text; the two-key sorter below reads it as a number.
    p->Text = std::to_string(k[1]);
    p->SetName(std::to_string(k[0]) + "/" + std::to_string(k[1]));
    list->SetNextElement(p);
  }
  TSortElementsByInteger byInt;
  byInt.PropertyName = "Number";
  byInt.SetInput(list);
  byInt.DoIt();
  const auto up = Names(list);
  EXPECT_EQ(up, (std::vector<std::string>{"-2147483648/0", "1/5", "1/4", "2/2", "3/1", "3/0", "2147483647/0"}));
  byInt.Down = true;
  byInt.DoIt();  // the ascending order of what is there now, reversed
  // The reversal covers ties too: 1/5 before 1/4 becomes 1/4 before 1/5.
  EXPECT_EQ(Names(list), (std::vector<std::string>{"2147483647/0", "3/0", "3/1", "2/2", "1/4", "1/5", "-2147483648/0"}));

  TSortElementsBy2Integers by2;
  by2.PropertyName = "Number";
  by2.PropertyName1 = "Text";
  by2.SetInput(list);
  by2.DoIt();
  // Number decides first and Text settles ties, both ascending, so 1/4 precedes 1/5 and 3/0
  // precedes 3/1.
  EXPECT_EQ(Names(list), (std::vector<std::string>{"-2147483648/0", "1/4", "1/5", "2/2", "3/0", "3/1", "2147483647/0"}));
  list->Free();
}

TEST_F(WalkerTest, SortByFloatReadsBothSeparators) {
  auto* list = new TOwnerEntity();
  for (const char* v : {"2,5", "10", "-1.5", "2.25", "x"}) {
    auto* p = new TProbe();
    p->Text = v;
    list->SetNextElement(p);
  }
  TSortElementsByFloat sorter;
  sorter.PropertyName = "Text";
  sorter.SetInput(list);
  sorter.DoIt();
  // Comma and point both mark decimals, so 2.25 precedes 2,5. The text "x" is no number and lands
  // where zero would, between -1.5 and 2.25.
  EXPECT_EQ(Names(list, "Text"), (std::vector<std::string>{"-1.5", "x", "2.25", "2,5", "10"}));
  list->Free();
}

TEST_F(WalkerTest, SorterArguments) {
  TSortElementsByString one;
  TSortElementsBy2Integers two;
  EXPECT_EQ(one.GetArgumentName(0), "PropertyName");
  EXPECT_EQ(one.GetArgumentName(1), "Down");
  // The second property name takes place 1 and moves Down to place 2. A place past the last
  // argument has an empty name.
  EXPECT_EQ(two.GetArgumentName(1), "PropertyName1");
  EXPECT_EQ(two.GetArgumentName(2), "Down");
  EXPECT_EQ(two.GetArgumentName(3), "");
}

// Builds one grouping level: the values of the named properties, joined by the delimiter, form the
// key of a group.
TPropertyList* Level(std::initializer_list<const char*> props, const char* delimiter = "") {
  auto* l = new TPropertyList();
  for (const char* p : props) l->SetNextName(p);
  l->Delimiter = delimiter;
  return l;
}

TEST_F(WalkerTest, GroupperFilesElementsUnderTheirKeys) {
  auto* g = new TGroupper();
  auto* criterion = new TOwnerEntity();
  // The levels nest in the order they are added: an element with 1, "x" and 'A' ends up in out >
  // "1" > "x-A".
  criterion->SetNextElement(Level({"Number"}));
  criterion->SetNextElement(Level({"Text", "Letter"}, "-"));
  g->SetCriterion(criterion);
  g->SetNextAssigment("Alias=Text");  // not a property of the groups: skipped
  g->SetNextAssigment("bez rovnítka");
  auto* out = new TOwnerEntity();
  g->SetOutput(out);
  struct Item {
    int number;
    const char* text;
    char letter;
  } items[] = {{1, "x", 'A'}, {1, "x", 'A'}, {1, "y", 'B'}, {2, "x", 'A'}, {0, "", 'Z'}};
  for (const auto& it : items) {
    auto* p = new TProbe();  // the group it is filed under owns it
    p->Number = it.number;
    p->Text = it.text;
    p->Letter = it.letter;
    g->SetInput(p);
    g->DoIt();
  }
  // Groups stand in the order their keys first arrived and are not sorted, so 0 comes last.
  EXPECT_EQ(Names(out), (std::vector<std::string>{"1", "2", "0"}));
  auto* one = out->FindElementByName("1")->AsEntity();
  EXPECT_EQ(Names(one), (std::vector<std::string>{"x-A", "y-B"}));
  EXPECT_EQ(one->FindElementByName("x-A")->AsEntity()->GetCount(), 2);
  EXPECT_EQ(&one->ClassType(), &TNameEntity::StaticClass());  // the default group class
  EXPECT_EQ(g->GetOwnerClass(), "TNameEntity");
  auto* zero = out->FindElementByName("0")->AsEntity();
  // An empty value still takes its place in the key, so the delimiter stays in front: "-Z".
  EXPECT_EQ(Names(zero), (std::vector<std::string>{"-Z"}));
  g->Free();
  out->Free();
}

TEST_F(WalkerTest, GroupperSocketsAndEmptyKeys) {
  auto* g = new TGroupper();
  auto* level = new TPropsAndClass();
  level->SetNextName("Text");
  level->OwnerClassName = "TOwnerEntity";
  // With a socket the group does not hold the elements directly. They go into a child container of
  // this name inside the group.
  level->SocketName = "Prvky";
  level->SocketClassName = "TOwnerEntity";
  g->SetCriterion(level);
  g->SetOwnerClass("TNeexistuje");
  // An unknown class name is not kept: the owner class reads back empty.
  EXPECT_EQ(g->GetOwnerClass(), "");
  for (const char* t : {"", "", "les"}) {
    auto* p = new TProbe();
    p->Text = t;
    g->SetInput(p);
    g->DoIt();
  }
  // No output was set, so the groupper has made its own container. Elements with an empty key
  // share the group "___".
  auto* out = g->GetOutput()->AsEntity();
  EXPECT_EQ(Names(out), (std::vector<std::string>{"___", "les"}));
  auto* socket = out->FindElementByName("___")->AsEntity()->FindElementByName("Prvky")->AsEntity();
  ASSERT_NE(socket, nullptr);
  EXPECT_EQ(socket->GetCount(), 2);

  g->DoItEmpty = true;
  auto* p = new TProbe();
  p->Text = "nový";
  g->SetInput(p);
  g->DoIt();
  EXPECT_NE(out->FindElementByName("nový"), nullptr);
  EXPECT_EQ(p->GetOwnersCount(), 0);  // the group exists, the element is not filed
  p->Free();
  // Read before the groupper is freed, as it can't be asked afterwards. The output is freed
  // separately.
  TElement* o = g->GetOutput();
  g->Free();
  o->Free();
}

}  // namespace
}  // namespace sulka
