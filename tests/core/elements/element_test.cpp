#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "core/elements/element.h"
#include "core/elements/classbuilder.h"
#include "core/base/exceptions.h"
#include "platform/ui.h"
#include "support/platform/headlessservices.h"
#include "test_classes.h"

namespace sulka {
namespace {

using testing::TGenerousEntity;
using testing::TProbe;

// Looks itself up while it is being freed and tries to free itself once
// more, as a message handler run during its destruction could.
class TSelfFreeing : public TOwnerEntity {
  SULKA_CLASS(TSelfFreeing, TOwnerEntity)
 public:
  TSelfFreeing() = default;
  static inline TElement* seen = nullptr;
  static inline int32_t seenHandle = 0;

 protected:
  void Destroying() override {
    seenHandle = Handle();
    seen = ElementByHandle(seenHandle);
    Free();
    TOwnerEntity::Destroying();
  }
};
SULKA_DEFINE_CLASS(TSelfFreeing, "T_Tests") {}

class ElementTest : public ::testing::Test {
 protected:
  void SetUp() override { liveAtStart = TProbe::live; }
  void TearDown() override { EXPECT_EQ(TProbe::live, liveAtStart) << "probes leaked or lost"; }

  static TProbe* Probe(const char* name) {
    auto* p = new TProbe();
    p->SetName(name);
    return p;
  }
  bool Alive(int32_t handle) const { return ElementByHandle(handle) != nullptr; }

  ScopedHeadlessServices services;
  int liveAtStart = 0;
};

TEST_F(ElementTest, SharedChildIsFreedByItsLastOwner) {
  auto* a = new TOwnerEntity();
  auto* b = new TOwnerEntity();
  TProbe* x = Probe("X");
  const int32_t h = x->Handle();
  a->SetNextElement(x);
  b->SetNextElement(x);
  EXPECT_EQ(x->GetOwnersCount(), 2);

  a->FreeElement(x);  // shared: only unlinked
  EXPECT_TRUE(Alive(h));
  EXPECT_EQ(a->GetCount(), 0);
  EXPECT_EQ(x->GetOwnersCount(), 1);
  EXPECT_FALSE(x->IsOwnedBy(a));

  b->FreeElement(x);  // last owner: destroyed
  EXPECT_FALSE(Alive(h));
  EXPECT_EQ(b->GetCount(), 0);
  a->Free();
  b->Free();
}

TEST_F(ElementTest, DestroyingSharedChildUnlinksItEverywhere) {
  auto* a = new TOwnerEntity();
  auto* b = new TEntity();
  TProbe* x = Probe("X");
  TProbe* y = Probe("Y");
  a->SetNextElement(x);
  a->SetNextElement(y);
  b->SetNextElement(x);
  x->Free();
  ASSERT_EQ(a->GetCount(), 1);
  EXPECT_EQ(a->GetElement(0), y);
  EXPECT_EQ(b->GetCount(), 0);
  a->Free();
  b->Free();
}

TEST_F(ElementTest, ContainerFreesOnlyUnsharedChildren) {
  auto* a = new TOwnerEntity();
  auto* b = new TOwnerEntity();
  TProbe* own = Probe("own");
  TProbe* shared = Probe("shared");
  a->SetNextElement(own);
  a->SetNextElement(shared);
  b->SetNextElement(shared);
  const int32_t hOwn = own->Handle(), hShared = shared->Handle();
  a->Free();
  EXPECT_FALSE(Alive(hOwn));
  EXPECT_TRUE(Alive(hShared));
  EXPECT_EQ(shared->GetOwnersCount(), 1);
  b->Free();
  EXPECT_FALSE(Alive(hShared));
}

TEST_F(ElementTest, OwnerThatAllowsFreeingTakesSharedChildWithIt) {
  auto* generous = new TGenerousEntity();
  auto* other = new TGenerousEntity();
  TProbe* x = Probe("X");
  generous->SetNextElement(x);
  generous->SetNextElement(x);  // listed twice in one container
  other->SetNextElement(x);
  const int32_t h = x->Handle();
  generous->Free();
  EXPECT_FALSE(Alive(h));
  EXPECT_EQ(other->GetCount(), 0);
  other->Free();
}

TEST_F(ElementTest, ClearedListLeavesNoOwnerEntryBehind) {
  // x sits in a list that is emptied without freeing (once or twice over, as
  // a list rebuilt on every run) and in a holder that keeps it; the list
  // goes first, then the holder frees x.
  for (int listings : {1, 2}) {
    SCOPED_TRACE(listings);
    auto* holder = new TOwnerEntity();
    auto* list = new TOwnerEntity();
    TProbe* x = Probe("X");
    holder->SetNextElement(x);
    for (int round = 0; round < 2; ++round) {
      for (int i = 0; i < listings; ++i) list->SetNextElement(x);
      list->ClearItems();
    }
    EXPECT_EQ(list->GetCount(), 0);
    EXPECT_FALSE(x->IsOwnedBy(list));
    EXPECT_EQ(x->GetOwnersCount(), 1);
    const int32_t h = x->Handle();
    list->Free();
    holder->Free();
    EXPECT_FALSE(Alive(h));
  }
}

TEST_F(ElementTest, ChildWhoseDestructionUnlinksEarlierSiblings) {
  // outer(x, inner(x)), both letting shared children go: freeing inner frees
  // x, which unlinks itself from outer while outer is being emptied.
  auto* outer = new TGenerousEntity();
  auto* inner = new TGenerousEntity();
  TProbe* x = Probe("x");
  outer->SetNextElement(x);
  outer->SetNextElement(inner);
  inner->SetNextElement(x);
  const int32_t hx = x->Handle(), hInner = inner->Handle();
  outer->FreeAll();
  EXPECT_FALSE(Alive(hx));
  EXPECT_FALSE(Alive(hInner));
  EXPECT_EQ(outer->GetCount(), 0);
  outer->Free();
}

TEST_F(ElementTest, ContainerFreedByItsOwnChildStopsEmptying) {
  // c holds x, and x is c's only owner: freeing x frees c in the middle of
  // c's FreeAll.
  auto* c = new TOwnerEntity();
  auto* x = new TOwnerEntity();
  c->SetNextElement(Probe("first"));
  c->SetNextElement(x);
  x->SetNextElement(c);
  const int32_t hc = c->Handle();
  c->FreeAll();
  EXPECT_FALSE(Alive(hc));
}

TEST_F(ElementTest, FreeReachingTheElementAgainDoesNothing) {
  auto* e = new TSelfFreeing();
  const int32_t h = e->Handle();
  e->Free();
  EXPECT_EQ(TSelfFreeing::seen, nullptr);  // nil from the first step of its destruction
  EXPECT_EQ(TSelfFreeing::seenHandle, h);  // while its number stays what it was
  EXPECT_FALSE(Alive(h));

  // A container without owner bookkeeping that lists itself is freed once.
  auto* loop = new TEntity();
  loop->SetNextElement(loop);
  loop->Free();
}

TEST_F(ElementTest, ContainerCommandProperties) {
  auto* e = new TOwnerEntity();
  TProbe* a = Probe("a");
  TProbe* b = Probe("b");
  TProbe* c = Probe("c");
  e->SetNextElement(nullptr);
  EXPECT_EQ(e->GetCount(), 0);

  // InsertElement into a container that never had children accepts only index 0.
  e->InsertElement(3, a);
  EXPECT_EQ(e->GetCount(), 0);
  EXPECT_EQ(a->GetOwnersCount(), 0);
  e->InsertElement(0, a);
  e->SetNextElement(b);
  e->SetNextElement(c);

  auto* rev = new TOwnerEntity();
  rev->SetAddAllFromRev(e);
  ASSERT_EQ(rev->GetCount(), 3);
  EXPECT_EQ(rev->GetElement(0), c);
  EXPECT_EQ(rev->GetElement(2), a);
  EXPECT_EQ(a->GetOwnersCount(), 2);

  auto* fwd = new TOwnerEntity();
  fwd->SetAddAllFrom(e);
  TNameElement* notContainer = new TNameElement();
  fwd->SetAddAllFrom(notContainer);  // ignored
  notContainer->Free();
  ASSERT_EQ(fwd->GetCount(), 3);
  EXPECT_EQ(fwd->GetElement(0), a);

  // ElementToRemove of a non-child only tells the element.
  TProbe* stranger = Probe("stranger");
  stranger->AddOwner(e);
  e->SetElementToRemove(stranger);
  EXPECT_EQ(stranger->GetOwnersCount(), 0);
  EXPECT_EQ(e->GetCount(), 3);
  stranger->Free();

  e->Exchange(0, 2);
  EXPECT_EQ(e->GetElement(0), c);
  EXPECT_EQ(e->CountOfClass(TProbe::StaticClass()), 3);
  EXPECT_THROW(e->GetElement(3), EListError);
  EXPECT_THROW(e->GetElement(-1), EListError);

  e->DeleteElement(7);  // outside: nothing
  e->FreeElementAt(7);
  EXPECT_EQ(e->GetCount(), 3);
  e->Free();
  rev->Free();
  fwd->Free();
}

TEST_F(ElementTest, ElementToFrontMovesAChildOrInsertsOne) {
  // Through the published name, as a script reaches it. The list starts
  // a, b, c; "x" stands for an element the container does not hold.
  struct Row {
    const char* front;
    const char* expected;
    int ownersOfFront;
  };
  for (const Row& r : {Row{"c", "cab", 1}, Row{"b", "bac", 1}, Row{"a", "abc", 1}, Row{"x", "xabc", 1},
                       Row{"", "abc", 0}}) {
    SCOPED_TRACE(r.front);
    auto* e = new TOwnerEntity();
    TProbe* x = Probe("x");
    for (const char* n : {"a", "b", "c"}) e->SetNextElement(Probe(n));
    TElement* front = *r.front == 'x' ? x : e->FindElementByName(r.front);
    const PropInfo* prop = e->ClassType().FindProp("ElementToFront");
    ASSERT_TRUE(prop && prop->SetObj);
    prop->SetObj(*e, front);
    std::string order;
    for (TElement* c : e->Children()) order += c->GetName();
    EXPECT_EQ(order, r.expected);
    if (front) {
      EXPECT_EQ(front->GetOwnersCount(), r.ownersOfFront);
    }
    if (e->IndexOf(x) < 0) x->Free();
    e->Free();
  }
  // An empty container takes the element as its only child.
  auto* empty = new TOwnerEntity();
  TProbe* only = Probe("only");
  empty->SetElementToFront(only);
  ASSERT_EQ(empty->GetCount(), 1);
  EXPECT_EQ(empty->GetElement(0), only);
  empty->Free();
}

TEST_F(ElementTest, QuickEntityKeepsNoOwnerBookkeeping) {
  auto* q = new TQuickEntity();
  TProbe* alone = Probe("alone");
  TProbe* kept = Probe("kept");
  auto* holder = new TOwnerEntity();
  holder->SetNextElement(kept);
  q->SetNextElement(alone);
  q->SetNextElement(kept);
  EXPECT_EQ(alone->GetOwnersCount(), 0);
  EXPECT_EQ(kept->GetOwnersCount(), 1);
  const int32_t hAlone = alone->Handle(), hKept = kept->Handle();
  q->Free();  // frees children with at most one owner, even ones it never owned
  EXPECT_FALSE(Alive(hAlone));
  EXPECT_FALSE(Alive(hKept));
  EXPECT_EQ(holder->GetCount(), 0);
  holder->Free();

  auto* q2 = new TQuickEntity();
  TProbe* p = Probe("p");
  q2->SetNextElement(p);
  q2->SetClearIt(true);
  EXPECT_EQ(q2->GetCount(), 0);
  q2->Free();
  p->Free();
}

TEST_F(ElementTest, NameLookups) {
  auto* layer = new TOwnerEntity();
  layer->SetName("Vrstva");
  auto* owner = new TOwnerEntity();
  owner->SetName("Oddělení");
  TProbe* child = Probe("ŽLUŤOUČKÝ KŮŇ");
  layer->SetNextElement(child);
  owner->SetNextElement(child);
  EXPECT_EQ(layer->FindElementByName("žluťoučký kůň"), child);
  EXPECT_EQ(layer->FindElementByName("kůň"), nullptr);
  EXPECT_EQ(child->FindOwnerByName("Oddělení"), owner);
  EXPECT_EQ(child->FindOwnerByName("oddělení"), nullptr);  // owners match case
  EXPECT_TRUE(NameEquals(child, "Žluťoučký Kůň"));

  // Unnamed elements answer their class name.
  auto* plain = new TEntity();
  EXPECT_EQ(plain->GetName(), "TEntity");
  plain->SetName("ignored");
  EXPECT_EQ(plain->GetName(), "TEntity");
  EXPECT_FALSE(plain->IsNameStored());
  EXPECT_TRUE(child->IsNameStored());
  plain->Free();
  layer->Free();
  owner->Free();
}

TEST_F(ElementTest, WholeCountCountsListingsButExpandsOnce) {
  auto* a = new TOwnerEntity();
  auto* b = new TOwnerEntity();
  auto* c = new TOwnerEntity();
  TProbe* x = Probe("X");
  a->SetNextElement(b);
  a->SetNextElement(c);
  b->SetNextElement(x);
  c->SetNextElement(x);
  EXPECT_EQ(a->GetWholeCount(), 4);
  const int32_t gen = VisitGeneration();
  EXPECT_EQ(x->ID, gen);
  EXPECT_EQ(a->ID, gen);
  EXPECT_GT(a->GetWholeSize(), 0);
  a->Free();
}

TEST_F(ElementTest, VisitGenerationsAreNegativeFreshAndNeverReserved) {
  int32_t prev = NewVisitGeneration();
  std::set<int32_t> seen{prev};
  for (int i = 0; i < 100000; ++i) {
    int32_t g = NewVisitGeneration();
    ASSERT_LT(g, -2);
    ASSERT_NE(g, prev);
    ASSERT_TRUE(seen.insert(g).second) << "generation repeated";
    prev = g;
  }
}

TEST_F(ElementTest, MarkStampsSubtreeOnce) {
  auto* root = new TOwnerEntity();
  auto* mid = new TOwnerEntity();
  TProbe* leaf = Probe("leaf");
  root->SetNextElement(mid);
  root->SetNextElement(leaf);
  mid->SetNextElement(leaf);
  root->MarkAll();
  const int32_t gen = VisitGeneration();
  for (TElement* e : {static_cast<TElement*>(root), static_cast<TElement*>(mid), static_cast<TElement*>(leaf)})
    EXPECT_EQ(e->ID, gen);
  root->Free();
}

TEST_F(ElementTest, EnvelopeStandsForItsContainer) {
  auto* layer = new TOwnerEntity();
  layer->SetName("Vrstva");
  TProbe* shared = Probe("shared");
  auto* ownerless = new TNameEntity();
  ownerless->SetName("bez vlastníka");
  auto* grandchild = new TNameElement();
  ownerless->SetNextElement(grandchild);
  layer->SetNextElement(shared);
  layer->SetNextElement(ownerless);

  TElement* env = layer->CreateEnvelope();
  ASSERT_NE(env, nullptr);
  EXPECT_EQ(&env->ClassType(), &TOwnerEntity::StaticClass());
  EXPECT_EQ(env->GetName(), "Obálka: Vrstva");
  EXPECT_EQ(env->ID, 0);  // raw construction, not the class's constructor
  TEntity* e = env->AsEntity();
  ASSERT_EQ(e->GetCount(), 2);
  EXPECT_EQ(e->GetElement(0), shared);  // shared child itself
  TElement* inner = e->GetElement(1);   // owner-less child: its own envelope
  EXPECT_NE(inner, ownerless);
  EXPECT_EQ(inner->GetName(), "Obálka: bez vlastníka");
  EXPECT_EQ(inner->AsEntity()->GetCount(), 1);
  EXPECT_NE(inner->AsEntity()->GetElement(0), grandchild);
  env->Free();
  EXPECT_EQ(shared->GetOwnersCount(), 1);
  layer->Free();
}

TEST_F(ElementTest, EnvelopeEntityAnswersForItsTarget) {
  auto* layer = new TOwnerEntity();
  layer->SetName("Vrstva");
  auto* env = new TEnvelopeEntity();
  layer->SetNextElement(env);
  EXPECT_EQ(env->Target(), layer);
  EXPECT_EQ(env->GetOwnersCount(), 0);
  EXPECT_EQ(env->FindUpByClass(TOwnerEntity::StaticClass()), layer);
  EXPECT_EQ(env->FindOwnerByClass(TOwnerEntity::StaticClass()), layer);

  TProbe* x = Probe("X");
  env->SetNextElement(x);
  // An owner that is an envelope is looked through.
  EXPECT_EQ(x->FindOwnerByClass(TOwnerEntity::StaticClass()), layer);
  EXPECT_EQ(x->FindOwnerByName("Vrstva"), layer);

  // Freed directly, the envelope leaves its container without a dead child.
  env->Free();
  EXPECT_EQ(layer->GetCount(), 0);
  layer->Free();
}

TEST_F(ElementTest, FindUpWalksOwnersDepthFirst) {
  auto* top = new TGenerousEntity();
  auto* a = new TOwnerEntity();
  auto* b = new TGenerousEntity();
  TProbe* leaf = Probe("leaf");
  top->SetNextElement(a);
  a->SetNextElement(leaf);
  b->SetNextElement(leaf);

  struct Case {
    TElement* from;
    const ElementClass* cls;
    TElement* expect;
  } cases[] = {
      {leaf, &TProbe::StaticClass(), leaf},
      {leaf, &TGenerousEntity::StaticClass(), top},  // through a, before b
      {leaf, &TFenraClasses::StaticClass(), nullptr},
  };
  for (const auto& c : cases) EXPECT_EQ(c.from->FindUpByClass(*c.cls), c.expect) << c.cls->Name;

  EXPECT_EQ(leaf->FindUpByClassOwnedBy(TProbe::StaticClass(), b), leaf);
  EXPECT_EQ(leaf->FindUpByClassOwnedBy(TOwnerEntity::StaticClass(), top), a);
  // The nearest element of the class ends the path: a is not owned by b.
  EXPECT_EQ(leaf->FindNearestUpByClassOwnedBy(TOwnerEntity::StaticClass(), top), nullptr);
  EXPECT_EQ(leaf->FindNearestUpByClassOwnedBy(TProbe::StaticClass(), a), leaf);

  // Owners that hold each other: the search comes back and ends.
  b->SetNextElement(top);
  top->SetNextElement(b);
  EXPECT_EQ(leaf->FindUpByClass(TFenraClasses::StaticClass()), nullptr);
  EXPECT_EQ(leaf->FindUpByClassOwnedBy(TFenraClasses::StaticClass(), b), nullptr);
  EXPECT_EQ(leaf->FindNearestUpByClassOwnedBy(TFenraClasses::StaticClass(), b), nullptr);
  EXPECT_EQ(leaf->FindUpByClassOwnedBy(TGenerousEntity::StaticClass(), b), top);  // still found past the loop
  b->SetElementToRemove(top);
  top->SetElementToRemove(b);
  top->Free();
  b->Free();
}

TEST_F(ElementTest, AliasesNameElementsOfTheContainer) {
  auto* tool = new TOwnerEntity();
  TProbe* first = Probe("first");
  TProbe* second = Probe("second");
  const int32_t h1 = first->Handle();
  SetAliased(tool, "Input", first);
  EXPECT_EQ(GetAliased(tool, "input"), first);
  SetAliased(tool, "Input", first);  // the same element again keeps it
  EXPECT_TRUE(Alive(h1));
  SetAliased(tool, "Input", second);
  EXPECT_FALSE(Alive(h1));
  EXPECT_EQ(GetAliased(tool, "Input"), second);
  // Without an alias, a child of that name answers.
  EXPECT_EQ(GetAliased(tool, "second"), second);
  EXPECT_EQ(GetAliased(tool, "nothing"), nullptr);

  const int32_t h2 = second->Handle();
  SetAliased(tool, "Input", nullptr);
  EXPECT_FALSE(Alive(h2));
  EXPECT_EQ(GetAliased(tool, "Input"), nullptr);

  // An aliased element freed elsewhere reads nil, not a dead pointer.
  TProbe* third = Probe("third");
  SetAliased(tool, "Other", third);
  tool->FreeElement(third);
  EXPECT_EQ(GetAliased(tool, "Other"), nullptr);

  // An aliased element that moved to another holder is that holder's now.
  TProbe* moved = Probe("moved");
  auto* elsewhere = new TOwnerEntity();
  SetAliased(tool, "Moved", moved);
  tool->SetElementToRemove(moved);
  elsewhere->SetNextElement(moved);
  SetAliased(tool, "Moved", nullptr);
  ASSERT_EQ(elsewhere->GetCount(), 1);
  EXPECT_EQ(elsewhere->GetElement(0), moved);
  elsewhere->Free();
  tool->Free();
}

TEST_F(ElementTest, AssignChildReplacesFieldChild) {
  auto* owner = new TOwnerEntity();
  TProbe* field = nullptr;
  TProbe* a = Probe("a");
  TProbe* b = Probe("b");
  AssignChild(owner, field, a);
  EXPECT_EQ(field, a);
  EXPECT_EQ(owner->GetCount(), 1);
  AssignChild(owner, field, a);  // same element: kept, not duplicated
  EXPECT_EQ(owner->GetCount(), 1);
  const int32_t ha = a->Handle();
  AssignChild(owner, field, b);
  EXPECT_FALSE(Alive(ha));
  EXPECT_EQ(owner->GetCount(), 1);
  EXPECT_EQ(owner->GetElement(0), b);
  owner->Free();
}

TEST_F(ElementTest, FindOrCreateMakesFixedSubContainers) {
  auto* owner = new TOwnerEntity();
  TElement* props = FindOrCreateElement(owner, TOwnerEntity::StaticClass(), "PROPERTIES");
  EXPECT_EQ(FindOrCreateElement(owner, TOwnerEntity::StaticClass(), "properties"), props);
  EXPECT_EQ(owner->GetCount(), 1);
  EXPECT_EQ(owner->NewElement("TProbe", "made")->GetName(), "made");
  EXPECT_EQ(owner->NewElement("TNeexistuje", "x"), nullptr);
  EXPECT_EQ(owner->GetCount(), 2);
  owner->Free();
}

TEST_F(ElementTest, BadOwnerEntriesAreReported) {
  auto* e = new TOwnerEntity();
  e->SetName("E");
  auto* notEntity = new TNameElement();
  e->InsertOwner(0, nullptr);
  e->InsertOwner(0, notEntity);
  EXPECT_EQ(e->GetOwner(0), nullptr);
  EXPECT_EQ(e->GetOwner(1), nullptr);
  EXPECT_EQ(e->GetOwner(5), nullptr);
  EXPECT_FALSE(e->CanBeFreed());
  e->Free();
  std::vector<std::string> expected = {
      "TOwnerEntity(E).GetOwner: Objekt vlastníka je prázdný",
      "TOwnerEntity(E).GetOwner: Objekt vlastníka není TEntity",
      "TOwnerEntity(E).GetOwner: Objekt vlastníka je prázdný",  // asked by CanBeFreed
      "TOwnerEntity.Destroy: Špatný vlastník",
      "TOwnerEntity.Destroy: chybný vlastník objektu E č.0",
  };
  EXPECT_EQ(services.ui.Texts(), expected);
  notEntity->Free();
}

TEST_F(ElementTest, LargeContainerLetsWindowsBreathe) {
  auto* e = new TOwnerEntity();
  for (int i = 0; i < 201; ++i) e->SetNextElement(new TNameElement());
  services.pump.calls = 0;
  e->FreeAll();
  EXPECT_EQ(services.pump.calls, 1);
  EXPECT_EQ(e->GetCount(), 0);
  e->Free();

  // A handler that runs meanwhile may free the container being emptied.
  auto* doomed = new TOwnerEntity();
  for (int i = 0; i < 201; ++i) doomed->SetNextElement(new TNameElement());
  const int32_t h = doomed->Handle();
  services.pump.Queue([doomed] { doomed->Free(); });
  doomed->FreeAll();
  EXPECT_FALSE(Alive(h));
}

TEST_F(ElementTest, SizesFollowTheNameRule) {
  auto* named = new TNameElement();
  auto* entity = new TNameEntity();
  const int32_t base = named->GetSize();
  EXPECT_EQ(base, static_cast<int32_t>(sizeof(TNameElement)) + 1);  // +1 even without a name
  named->SetName("abc");
  EXPECT_EQ(named->GetSize(), base + 3);
  EXPECT_EQ(entity->GetSize(), static_cast<int32_t>(sizeof(TNameEntity)));
  entity->SetName("abc");
  EXPECT_EQ(entity->GetSize(), static_cast<int32_t>(sizeof(TNameEntity)) + 4);
  named->Free();
  entity->Free();
}

// Names short enough to stay in the element and longer ones kept apart read
// back byte for byte, whatever the name was before; an empty one is none.
TEST_F(ElementTest, NamesOfEveryLengthReadBackAsSet) {
  const std::string fifteen(15, 'a'), sixteen(16, 'b'), long_(300, 'c');
  const std::string withNul("a\0b", 3);
  struct Case {
    const char* what;
    std::string before, name;
  };
  const Case cases[] = {
      {"none", "", ""},
      {"one byte", "", "7"},
      {"fifteen bytes, the most kept in place", "", fifteen},
      {"sixteen bytes, the fewest kept apart", "", sixteen},
      {"a long name", "", long_},
      {"a short name over a long one", long_, "Les"},
      {"a long name over a short one", "Les", long_},
      {"a long name over another", sixteen, long_},
      {"emptied after a long name", long_, ""},
      {"emptied after a short name", "Les", ""},
      {"diacritics (UTF-8 bytes)", "", "Lesní úsek č. 12"},
      {"a zero byte inside", "", withNul},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (TElement* e : {static_cast<TElement*>(new TNameElement()), static_cast<TElement*>(new TNameEntity())}) {
      e->SetName(c.before);
      e->SetName(c.name);
      EXPECT_EQ(e->GetName(), c.name.empty() ? e->ClassName() : c.name);
      EXPECT_EQ(e->IsNameStored(), !c.name.empty());
      // Its own name given again stays whole.
      e->SetName(e->GetName());
      EXPECT_EQ(e->GetName(), c.name.empty() ? e->ClassName() : c.name);
      e->Free();
    }
  }
}

TEST_F(ElementTest, HandlesResolveLiveElementsOnly) {
  auto* a = new TNameElement();
  auto* b = new TNameElement();
  const int32_t ha = HandleOf(a), hb = HandleOf(b);
  EXPECT_GT(ha, 0);
  EXPECT_NE(ha, hb);
  EXPECT_EQ(HandleOf(a), ha);  // stable
  EXPECT_EQ(ElementByHandle(ha), a);
  EXPECT_EQ(HandleOf(nullptr), 0);
  EXPECT_EQ(ElementByHandle(0), nullptr);
  EXPECT_EQ(ElementByHandle(-5), nullptr);
  a->Free();
  EXPECT_EQ(ElementByHandle(ha), nullptr);
  auto* c = new TNameElement();
  EXPECT_GT(HandleOf(c), hb);  // never reused
  b->Free();
  c->Free();
}

// The live handles are kept in pages of consecutive numbers, and a page goes
// when its last element does. Survivors among many freed neighbours, a
// retired handle forgotten a second time when its element goes, and numbers
// never given must all still answer as the handles' contract says.
TEST_F(ElementTest, HandlesAnswerTheSameOverManyPages) {
  const size_t liveBefore = LiveHandleCount();
  constexpr int kCount = 3000;  // several pages of the table whatever the first number is
  std::vector<TNameElement*> elements;
  std::vector<int32_t> handles;
  for (int i = 0; i < kCount; ++i) {
    elements.push_back(new TNameElement());
    handles.push_back(HandleOf(elements.back()));
    if (i > 0) {
      ASSERT_EQ(handles[i], handles[i - 1] + 1);  // one thread gives consecutive numbers
    }
  }
  EXPECT_EQ(LiveHandleCount(), liveBefore + kCount);
  // Survivors: the first, one in the middle, the last; a retired one beside
  // the middle one, freed like the others.
  const std::set<int> kept = {0, kCount / 2, kCount - 1};
  const int retired = kCount / 2 + 1;
  RetireHandle(elements[retired]);
  EXPECT_EQ(ElementByHandle(handles[retired]), nullptr);
  for (int i = kCount - 1; i >= 0; --i)
    if (!kept.count(i)) elements[i]->Free();
  for (int i = 0; i < kCount; ++i)
    EXPECT_EQ(ElementByHandle(handles[i]), kept.count(i) ? elements[i] : nullptr) << "element " << i;
  EXPECT_EQ(LiveHandleCount(), liveBefore + kept.size());

  auto* later = new TNameElement();
  const int32_t hLater = HandleOf(later);
  EXPECT_GT(hLater, handles.back());  // never reused
  EXPECT_EQ(ElementByHandle(hLater), later);
  EXPECT_EQ(ElementByHandle(hLater + 1), nullptr);  // not given yet
  EXPECT_EQ(ElementByHandle(INT32_MAX), nullptr);
  for (int i : kept) elements[i]->Free();
  later->Free();
  for (int i : kept) EXPECT_EQ(ElementByHandle(handles[i]), nullptr);
  EXPECT_EQ(ElementByHandle(hLater), nullptr);
  EXPECT_EQ(LiveHandleCount(), liveBefore);
}

// The owner list takes 20 of its 24 bytes: a member a derived class adds
// after it (a register owner's number, a box's free slot) sits in the
// rest, which keeps a register owner and every line a pool block smaller.
TEST(OwnerListLayout, TheNextMemberSitsInTheListsLastBytes) {
  struct NumberedEntity : TOwnerEntity {
    int32_t number = 0;
  };
  struct NumberedElement : TOwnerElement {
    int32_t number = 0;
  };
  EXPECT_EQ(sizeof(NumberedEntity), sizeof(TOwnerEntity));
  EXPECT_EQ(sizeof(NumberedElement), sizeof(TOwnerElement));
}

// The owner list keeps its first two entries in the element itself and moves
// to the heap from the third on: the order, the duplicates and the removal of
// the last equal entry must come out the same on either side of that step.
TEST_F(ElementTest, OwnerListKeepsOrderAcrossItsStorage) {
  enum Kind { Add, Insert, Remove };
  struct Op {
    Kind kind;
    int owner;
    int index = 0;  // Insert only
  };
  struct Row {
    const char* name;
    std::vector<Op> ops;
    std::vector<int> expected;  // owners by number, in order
  };
  const std::vector<Row> rows = {
      {"one", {{Add, 0}}, {0}},
      {"three", {{Add, 0}, {Add, 1}, {Add, 2}}, {0, 1, 2}},
      {"five", {{Add, 0}, {Add, 1}, {Add, 2}, {Add, 3}, {Add, 4}}, {0, 1, 2, 3, 4}},
      {"first of two removed", {{Add, 0}, {Add, 1}, {Remove, 0}}, {1}},
      {"second of two removed", {{Add, 0}, {Add, 1}, {Remove, 1}}, {0}},
      {"first of three removed", {{Add, 0}, {Add, 1}, {Add, 2}, {Remove, 0}}, {1, 2}},
      {"inserted into the middle twice", {{Add, 0}, {Add, 1}, {Insert, 2, 1}, {Insert, 3, 1}}, {0, 3, 2, 1}},
      {"middle removed", {{Add, 0}, {Add, 1}, {Add, 2}, {Remove, 1}}, {0, 2}},
      {"last equal entry removed", {{Add, 0}, {Add, 1}, {Add, 0}, {Remove, 0}}, {0, 1}},
      {"absent owner removed", {{Add, 0}, {Remove, 1}}, {0}},
      {"emptied and filled again", {{Add, 0}, {Remove, 0}, {Add, 1}}, {1}},
      {"back to one from the heap",
       {{Add, 0}, {Add, 1}, {Add, 2}, {Remove, 2}, {Remove, 1}, {Remove, 0}, {Add, 3}},
       {3}},
      {"inserted at the end", {{Add, 0}, {Insert, 1, 1}}, {0, 1}},
      {"inserted in the middle", {{Add, 0}, {Add, 1}, {Insert, 2, 1}}, {0, 2, 1}},
      {"inserted at 0 appends", {{Add, 0}, {Add, 1}, {Insert, 2, 0}}, {0, 1, 2}},
      {"inserted into an empty list", {{Insert, 4, 0}}, {4}},
  };
  std::vector<TElement*> owners;
  for (int i = 0; i < 5; ++i) owners.push_back(new TNameElement());
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto* e = new TOwnerElement();
    for (const Op& op : row.ops) {
      TElement* o = owners[static_cast<size_t>(op.owner)];
      switch (op.kind) {
        case Add: e->AddOwner(o); break;
        case Insert: e->InsertOwner(op.index, o); break;
        case Remove: e->RemoveOwner(o); break;
      }
    }
    EXPECT_EQ(e->GetOwnersCount(), static_cast<int>(row.expected.size()));
    for (size_t i = 0; i < row.expected.size(); ++i) {
      EXPECT_EQ(e->GetOwner(static_cast<int>(i)), owners[static_cast<size_t>(row.expected[i])]) << "at " << i;
      EXPECT_TRUE(e->IsOwnedBy(owners[static_cast<size_t>(row.expected[i])]));
    }
    EXPECT_EQ(e->GetOwner(static_cast<int>(row.expected.size())), nullptr);
    for (int i = 0; i < 5; ++i) {
      if (std::find(row.expected.begin(), row.expected.end(), i) == row.expected.end()) {
        EXPECT_FALSE(e->IsOwnedBy(owners[static_cast<size_t>(i)])) << "owner " << i;
      }
    }
    e->Free();
  }
  // A place beyond the end is refused and leaves the list as it was.
  auto* e = new TOwnerElement();
  e->AddOwner(owners[0]);
  e->AddOwner(owners[1]);
  EXPECT_THROW(e->InsertOwner(3, owners[2]), EListError);
  EXPECT_EQ(e->GetOwnersCount(), 2);
  EXPECT_EQ(e->GetOwner(1), owners[1]);
  e->Free();
  for (TElement* o : owners) o->Free();
}

}  // namespace
}  // namespace sulka
