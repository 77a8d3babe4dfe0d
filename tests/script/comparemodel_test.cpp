// Model comparison: the three ways of finding counterparts, the statuses,
// the property differences with their values, unmatched right children,
// stop classes, descending through differences, the progress written only
// as it grows, and a tree that holds itself.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/message.h"
#include "core/elements/owned.h"
#include "core/tools/world.h"
#include "script/comparemodel.h"
#include "support/platform/headlessservices.h"

namespace sulka {

// Both texts are left empty unless a test sets them, so two items built only from names differ in
// no published property.
class TCmpItem : public TOwnerEntity {
  SULKA_CLASS(TCmpItem, TOwnerEntity)
 public:
  TCmpItem() = default;
  std::string Kod;
  std::string Popis;
};

// Adds no property of its own. An item of this class can be told from a TCmpItem only by its
// class, which is what the class matching and stop class tests rely on.
class TCmpOther : public TCmpItem {
  SULKA_CLASS(TCmpOther, TCmpItem)
 public:
  TCmpOther() = default;
};

SULKA_DEFINE_CLASS(TCmpItem, "T_Tests") {
  b.String<&TCmpItem::Kod, &TCmpItem::Kod>("Kod");
  b.String<&TCmpItem::Popis, &TCmpItem::Popis>("Popis");
}
SULKA_DEFINE_CLASS(TCmpOther, "T_Tests") {}

namespace {

// The main tool: remembers the progress it is told.
class TProgressLog : public TTechnology {
  SULKA_CLASS(TProgressLog, TTechnology)
 public:
  TProgressLog() = default;
  std::vector<std::string> texts;
  std::vector<int32_t> positions;
  std::vector<std::string> protocol;
  // Sorts by message number as well as by message type: text messages go to texts under 14 and to
  // protocol under 8, progress messages to positions under 11. Everything else is dropped, but all
  // of it is marked handled.
  void HandleMessage(TFenraMessage*& msg, bool& handled) override {
    if (auto* t = msg->As<TFenraTextMessage>()) {
      if (msg->Message == 14) texts.push_back(t->Text);
      if (msg->Message == 8) protocol.push_back(t->Text);
    }
    if (auto* p = msg->As<TProgressMessage>(); p && msg->Message == 11) positions.push_back(p->Progress);
    handled = true;
  }
};
SULKA_DEFINE_CLASS(TProgressLog, "T_Tests") {}

class CompareModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterCompareModelModule();
    // The static flag outlives the fixture, which gtest builds anew for each test, so the two
    // classes are registered once per process and not once per test.
    static bool once = false;
    if (!once) {
      once = true;
      RegisterElementClass(TCmpItem::StaticClass());
      RegisterElementClass(TCmpOther::StaticClass());
    }
    world = new TWorld();
    log = new TProgressLog();
    // The log has to be the main tool before the comparison runs, as the progress and protocol
    // tests read only what reaches it.
    world->SetMainTool(log);
    compare = new TCompareModel();
    world->SetNextElement(compare);
  }
  void TearDown() override {
    // Messages still queued are run while the world and its elements exist; only then is the world
    // freed. The tests free neither log nor compare here, both having been handed to the world in
    // SetUp.
    services.pump.ProcessMessages();
    world->Free();
  }
  template <class T = TCmpItem>
  T* Item(TEntity* parent, const std::string& name, const std::string& kod = "", const std::string& popis = "") {
    auto* e = new T();
    e->SetName(name);
    e->Kod = kod;
    e->Popis = popis;
    if (parent) parent->SetNextElement(e);
    else world->SetNextElement(e);
    return e;
  }
  // The cast is unchecked and the index must be below the node count, so the tests assert the
  // count first wherever a wrong one is likely.
  TCompareNode* ChildNode(TCompareNode* n, int i) {
    return static_cast<TCompareNode*>(n->GetNodes()->GetElement(i));
  }
  // Setting the models does not give the results at once: the comparison is done while the pump
  // runs its messages. Options such as CompareType must therefore be set before this call, and
  // nodes and statuses read after it.
  void Run(TElement* left, TElement* right) {
    compare->SetModel1(left);
    compare->SetModel2(right);
    services.pump.ProcessMessages();
  }

  ScopedHeadlessServices services;
  TWorld* world = nullptr;
  TProgressLog* log = nullptr;
  TCompareModel* compare = nullptr;
};

TEST_F(CompareModelTest, AnEmptyRightContainerLeavesEveryLeftChildUnmatched) {
  TCmpItem* left = Item(nullptr, "L");
  Item(left, "a");
  Item(left, "b");
  TCmpItem* right = Item(nullptr, "R");
  Run(left, right);
  ASSERT_EQ(compare->GetNodes()->GetCount(), 2);
  // Each left child gets a node of its own even though the right side has nothing to offer.
  for (int i = 0; i < 2; ++i) EXPECT_EQ(ChildNode(compare, i)->Status, csRightNotFound);
  // Status speaks of the root pair alone, which matches. GlobalStatus takes in the nodes below, so
  // the two missing counterparts turn it into a difference.
  EXPECT_EQ(compare->Status, csOK);
  EXPECT_EQ(compare->GlobalStatus, csDifference);
  EXPECT_EQ(compare->GetPropertyText("GlobalStatus"), "csDifference");
  EXPECT_EQ(ChildNode(compare, 1)->GetModel1Name(), "b");
  EXPECT_EQ(ChildNode(compare, 1)->GetModel2Name(), "");
}

TEST_F(CompareModelTest, ByNamesTheFirstOfTwoNamesakesIsTheCounterpart) {
  TCmpItem* left = Item(nullptr, "L");
  TCmpItem* la = Item(left, "Alfa");
  TCmpItem* right = Item(nullptr, "R");
  TCmpItem* r1 = Item(right, "ALFA");
  TCmpItem* r2 = Item(right, "alfa");
  TCmpItem* r3 = Item(right, "Beta");
  Run(left, right);
  // One node comes from the left child and two from the right children left over. The leftovers
  // follow the left nodes in their own order, hence r2 at index 1 and r3 at index 2. Case is
  // ignored, so both ALFA and alfa would fit Alfa, and the earlier one is taken.
  ASSERT_EQ(compare->GetNodes()->GetCount(), 3);
  TCompareNode* n0 = ChildNode(compare, 0);
  EXPECT_EQ(n0->GetModel1(), la);
  EXPECT_EQ(n0->GetModel2(), r1);
  EXPECT_EQ(n0->Status, csOK);
  EXPECT_EQ(ChildNode(compare, 1)->GetModel2(), r2);
  EXPECT_EQ(ChildNode(compare, 1)->Status, csLeftNotFound);
  EXPECT_EQ(ChildNode(compare, 2)->GetModel2(), r3);
  EXPECT_EQ(ChildNode(compare, 2)->Status, csLeftNotFound);
  // Unmatched right children do not make the parent differ.
  EXPECT_EQ(compare->GlobalStatus, csOK);
}

TEST_F(CompareModelTest, NameAndClassNeedTheSameClass) {
  TCmpItem* left = Item(nullptr, "L");
  Item(left, "a");
  TCmpItem* right = Item(nullptr, "R");
  // This child comes first and even has the exact name, so a match by name alone would take it.
  // The expected counterpart is the later one, whose name differs in case but whose class agrees.
  Item<TCmpOther>(right, "a");
  TCmpItem* same = Item(right, "A");
  compare->CompareType = ctCompareNameAndClass;
  Run(left, right);
  EXPECT_EQ(ChildNode(compare, 0)->GetModel2(), same);
}

TEST_F(CompareModelTest, CompareAllByKeysAndProperties) {
  auto* script = compare->GetCompareScript();
  // Naming the class makes its settings the actual ones, and the key and the compared property set
  // below then belong to TCmpItem.
  script->SetNewClassName("TCmpItem");
  auto* cm = script->GetActualClassModel();
  ASSERT_NE(cm, nullptr);
  cm->SetNextKeyProperty("Kod");
  cm->SetNextProperty("Popis");
  compare->CompareType = ctCompareAll;
  // Both roots carry the key 0 and an empty Popis. They must agree, because a root that differs
  // would keep the walk from its children.
  TCmpItem* left = Item(nullptr, "L", "0");
  struct Case {
    const char* kod;
    const char* left;
    const char* right;  // nullptr: no right child with the key
    int32_t status;
    const char* difference;
  } cases[] = {
      {"1", "smrk", "SMRK", csOK, nullptr},
      {"2", "smrk", "smrky", csDifference, "-1"},
      {"3", "buk", "dub", csDifference, "-2"},
      {"4", "jedle", nullptr, csRightNotFound, nullptr},
  };
  TCmpItem* right = Item(nullptr, "R", "0");
  for (const Case& c : cases) {
    // The names are made different on purpose, l1 against r1, so that only the key Kod can bring a
    // pair together.
    Item(left, std::string("l") + c.kod, c.kod, c.left);
    if (c.right) Item(right, std::string("r") + c.kod, c.kod, c.right);
  }
  Run(left, right);
  ASSERT_EQ(compare->GetNodes()->GetCount(), 4);
  for (int i = 0; i < 4; ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.kod);
    TCompareNode* n = ChildNode(compare, i);
    // Row 1 shows that Popis is compared without regard to case: smrk and SMRK count as equal and
    // leave no entry among the differences.
    EXPECT_EQ(n->Status, c.status);
    if (c.difference) {
      TStringListElement* diffs = n->GetErrProps();
      ASSERT_EQ(diffs->GetCount(), 1);
      EXPECT_EQ(diffs->GetItemName(0), "Popis");
      EXPECT_EQ(diffs->GetValue(0), c.difference);
    }
  }
  // Rows 2 and 3 are counted. Row 4, which has no counterpart, is not a counted difference, though
  // its node has the status csRightNotFound.
  EXPECT_EQ(compare->Differences, 2);
  EXPECT_EQ(compare->GlobalStatus, csDifference);
}

TEST_F(CompareModelTest, CompareAllWithoutSettingsForTheClass) {
  compare->CompareType = ctCompareAll;
  TCmpItem* left = Item(nullptr, "L");
  Item(left, "a");
  TCmpItem* right = Item(nullptr, "R");
  Item(right, "a");
  Run(left, right);
  // The root has no settings either: it differs, and nothing below is compared.
  EXPECT_EQ(compare->Status, csClassNotFound);
  EXPECT_EQ(compare->Differences, 1);
  EXPECT_EQ(compare->GetNodes()->GetCount(), 0);
}

TEST_F(CompareModelTest, ThroughDifferenceDescendsBelowADifferingPair) {
  auto* script = compare->GetCompareScript();
  script->SetNewClassName("TCmpItem");
  script->GetActualClassModel()->SetNextProperty("Popis");
  compare->CompareType = ctCompareAll;
  for (bool through : {false, true}) {
    SCOPED_TRACE(through);
    // The same comparison serves both passes, so the nodes of the first must go before the second
    // is counted.
    compare->GetNodes()->FreeAll();
    // The roots differ in Popis, x against y, while their children agree. Whether the child pair
    // gets a node thus depends only on the switch.
    TCmpItem* left = Item(nullptr, "L", "", "x");
    Item(left, "a", "", "1");
    TCmpItem* right = Item(nullptr, "R", "", "y");
    Item(right, "a", "", "1");
    compare->CompareThruDifference = through;
    Run(left, right);
    EXPECT_EQ(compare->Status, csDifference);
    // Without the switch the walk stops at the root and counts it. With it the root still has the
    // status csDifference, but the count stays 0 and the child pair is compared.
    EXPECT_EQ(compare->Differences, through ? 0 : 1);
    EXPECT_EQ(compare->GetNodes()->GetCount(), through ? 1 : 0);
  }
}

TEST_F(CompareModelTest, StopClassesCutTheWalk) {
  compare->GetStopClasses()->SetNewClassName("TCmpOther");
  TCmpItem* left = Item(nullptr, "L");
  auto* stop = Item<TCmpOther>(left, "s");
  // This element has no counterpart on the right and would show up as an unmatched left child if
  // the walk went below s.
  Item(stop, "inside");
  TCmpItem* right = Item(nullptr, "R");
  Item<TCmpOther>(right, "s");
  Run(left, right);
  // The stop class still gets a node for its own pair; only what lies under it is left out.
  ASSERT_EQ(compare->GetNodes()->GetCount(), 1);
  EXPECT_EQ(ChildNode(compare, 0)->GetNodes()->GetCount(), 0);
}

TEST_F(CompareModelTest, ProgressIsWrittenOnlyWhenItGrows) {
  TCmpItem* left = Item(nullptr, "L");
  TCmpItem* right = Item(nullptr, "R");
  for (int i = 0; i < 10; ++i) {
    TCmpItem* l = Item(left, std::to_string(i));
    TCmpItem* r = Item(right, std::to_string(i));
    for (int j = 0; j < 10; ++j) {
      // Each side has 10 children, 100 grandchildren and 100 elements named x, so 210 elements lie
      // below each root, more than the 100 steps of progress.
      Item(Item(l, std::to_string(j)), "x");
      Item(Item(r, std::to_string(j)), "x");
    }
  }
  Run(left, right);
  ASSERT_EQ(log->positions.size(), 100U);
  // Every position from 1 to 100 comes exactly once and in order, so elements that do not move the
  // percentage on write nothing.
  for (size_t i = 0; i < log->positions.size(); ++i) EXPECT_EQ(log->positions[i], static_cast<int32_t>(i) + 1);
  ASSERT_EQ(log->texts.size(), 100U);
  EXPECT_EQ(log->texts.front(), "Difs:  0");
  EXPECT_EQ(compare->Comment, "Comparing elements: ");
  EXPECT_EQ(compare->GlobalStatus, csOK);
}

// A message handler that frees the comparison, one of its models or an
// element not walked yet while the walk lets messages run: the walk ends
// (and says so when the comparison stays) or goes on without the element.
TEST_F(CompareModelTest, AWalkSurvivesAMessageThatFreesWhatItHolds) {
  enum class Gone { Compare, LeftRoot, RightRoot, LeftLater, RightLater };
  struct Case {
    const char* name;
    Gone gone;
    int run;
    bool said;  // the walk ended with a message
  };
  // Message run 1 is the start of the progress, runs 2 to 101 follow the
  // walk's progress.
  const Case cases[] = {
      {"the comparison, at the start", Gone::Compare, 1, false},
      {"the comparison, in the walk", Gone::Compare, 2, false},
      {"the comparison, at the walk's end", Gone::Compare, 101, false},
      {"the left model", Gone::LeftRoot, 37, true},
      {"the right model", Gone::RightRoot, 2, true},
      {"a left child not walked yet", Gone::LeftLater, 2, false},
      {"a right child not taken yet", Gone::RightLater, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    services.ui.Clear();
    // Each round needs a fresh comparison. The pointer is null here only after a round in which
    // the handler freed it.
    if (compare) compare->Free();
    compare = new TCompareModel();
    world->SetNextElement(compare);
    TCmpItem* left = Item(nullptr, "L");
    TCmpItem* right = Item(nullptr, "R");
    std::vector<TCmpItem*> lefts, rights;
    for (int i = 0; i < 10; ++i) {
      lefts.push_back(Item(left, std::to_string(i)));
      rights.push_back(Item(right, std::to_string(i)));
      for (int j = 0; j < 10; ++j) {
        Item(Item(lefts.back(), std::to_string(j)), "x");
        Item(Item(rights.back(), std::to_string(j)), "x");
      }
    }
    // The handles are taken while all three elements live. After the pump has run, the pointers
    // may point to freed elements, and only a look-up by handle can tell.
    const int32_t compareHandle = compare->Handle(), leftHandle = left->Handle(), rightHandle = right->Handle();
    // The handler captures by reference, so it must fire before this round ends; the pump is run
    // below while all its variables are still in scope.
    AtMessageRun(services.pump, c.run, [&] {
      switch (c.gone) {
        case Gone::Compare: compare->Free(); break;
        case Gone::LeftRoot: left->Free(); break;
        case Gone::RightRoot: right->Free(); break;
        case Gone::LeftLater: lefts.back()->Free(); break;
        case Gone::RightLater: rights.back()->Free(); break;
      }
    });
    compare->SetModel1(left);
    compare->SetModel2(right);
    services.pump.ProcessMessages();
    if (c.gone == Gone::Compare) {
      EXPECT_EQ(ElementByHandle(compareHandle), nullptr);
      // Keeps the next round, and the rest of the test, from using or freeing the comparison a
      // second time.
      compare = nullptr;
    } else if (c.said) {
      EXPECT_EQ(services.ui.Texts(), std::vector<std::string>{"Porovnání modelů přerušeno: porovnávané prvky mezitím zanikly."});
    } else {
      EXPECT_TRUE(services.ui.Texts().empty());
      EXPECT_EQ(compare->GetNodes()->GetCount(), 10);
      // Ten nodes remain either way. With left child 9 gone there are nine pairs, and right child
      // 9 follows as a leftover. With right child 9 gone, left child 9 keeps its node but finds no
      // counterpart.
      EXPECT_EQ(ChildNode(compare, 9)->Status, c.gone == Gone::LeftLater ? csLeftNotFound : csRightNotFound);
    }
    // A root freed by the handler is no longer found by its handle, so only those still living are
    // freed.
    for (int32_t h : {leftHandle, rightHandle})
      if (TElement* e = ElementByHandle(h)) e->Free();
  }
}

TEST_F(CompareModelTest, ATreeHoldingItselfIsNotEnteredAgain) {
  TCmpItem* left = Item(nullptr, "L");
  TCmpItem* inner = Item(left, "vnitrek");
  inner->SetNextElement(left);  // shared ownership: the tree holds itself
  // This root is also named L, because it turns up again as a child of its own vnitrek and must
  // there be found by name as the counterpart of the left root.
  TCmpItem* right = Item(nullptr, "L");
  TCmpItem* rin = Item(right, "vnitrek");
  rin->SetNextElement(right);
  Run(left, right);
  ASSERT_EQ(log->protocol.size(), 1U);
  EXPECT_NE(log->protocol[0].find("obsahuje sám sebe"), std::string::npos);
  // The path is L, vnitrek, L again. The second L gets its node, but nothing is entered below it,
  // and the protocol receives one message.
  TCompareNode* n = ChildNode(ChildNode(compare, 0), 0);
  EXPECT_EQ(n->GetModel1(), left);
  EXPECT_EQ(n->GetNodes()->GetCount(), 0);
  // The rings are opened again before TearDown, so that the world frees plain trees.
  inner->SetElementToRemove(left);
  rin->SetElementToRemove(right);
}

TEST_F(CompareModelTest, LargeTreesCompareThroughAnIndex) {
  auto* script = compare->GetCompareScript();
  script->SetNewClassName("TCmpItem");
  script->GetActualClassModel()->SetNextKeyProperty("Kod");
  compare->CompareType = ctCompareAll;
  TCmpItem* left = Item(nullptr, "L");
  TCmpItem* right = Item(nullptr, "R");
  constexpr int kCount = 5000;
  for (int i = 0; i < kCount; ++i) {
    Item(left, "l", std::to_string(i));
    // The right keys run backwards: left child i has its counterpart at place 4999 - i. Searching
    // from the front for each one would take about 12.5 million key comparisons.
    Item(right, "r", std::to_string(kCount - 1 - i));
  }
  Run(left, right);
  ASSERT_EQ(compare->GetNodes()->GetCount(), kCount);
  // The first, an inner and the last child are looked at. The names are all alike on each side, so
  // the right Kod proves that the key made the pair.
  for (int i : {0, 1234, kCount - 1}) {
    TCompareNode* n = ChildNode(compare, i);
    EXPECT_EQ(n->Status, csOK);
    ASSERT_NE(n->GetModel2(), nullptr);
    EXPECT_EQ(n->GetModel2()->GetPropertyText("Kod"), std::to_string(i));
  }
}

}  // namespace
}  // namespace sulka
