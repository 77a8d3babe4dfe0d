/*
 * Checks that element trees can be counted, marked, walked and freed at depths where one call per
 * level would exhaust the stack. Chains of nested probes are built in a loop and handled on a
 * deliberately small stack, so a recursive implementation would fail there. The fixture compares
 * the number of live probes before and after a test, so the body must free whatever it builds. The
 * last test uses a small tree of tracing containers to pin down the order of destruction.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/walk/walker.h"
#include "core/elements/classbuilder.h"
#include "core/tools/world.h"
#include "platform/ui.h"
#include "support/platform/headlessservices.h"
#include "support/platform/smallstack.h"
#include "test_classes.h"

namespace sulka {
namespace {

using testing::RunOnSmallStack;
using testing::TProbe;

// A chain far deeper than the small stack the scenarios run on could follow
// one level per call.
constexpr int kLevels = 10'000;

// Counts what a walk does with every element and how deep it went.
class TCountingRecursor : public TRecursor {
  SULKA_CLASS(TCountingRecursor, TRecursor)
 public:
  TCountingRecursor() = default;
  int before = 0, after = 0, deepest = 0;
  bool QProcessBefore(TElement*) override { return true; }
  bool QProcessAfter(TElement*) override { return true; }
  // Calls are credited in turn, whichever phase they come from: the first raises before, the
  // second after. So 20,000 calls, two per element of the chain, leave 10,000 in each.
  void Process(TElement*) override {
    (before > after ? after : before)++;
    deepest = std::max(deepest, static_cast<int>(Level));
  }
};
SULKA_DEFINE_CLASS(TCountingRecursor, "T_Tests") {}

// Writes down the moments of its destruction.
class TTracedEntity : public TOwnerEntity {
  SULKA_CLASS(TTracedEntity, TOwnerEntity)
 public:
  TTracedEntity() = default;
  static inline std::string trace;
  // The base parts still exist while this body runs, so the name can be read. The bare name
  // follows the "<name" and "name>" left by the two hooks.
  ~TTracedEntity() override { trace += GetName() + " "; }

 protected:
  void Destroying() override {
    trace += "<" + GetName() + " ";
    TOwnerEntity::Destroying();
  }
  void ChildrenFreed() override {
    trace += GetName() + "> ";
    TOwnerEntity::ChildrenFreed();
  }
};
SULKA_DEFINE_CLASS(TTracedEntity, "T_Tests") {}

class DeepTreeTest : public ::testing::Test {
 protected:
  void SetUp() override { liveAtStart = TProbe::live; }
  void TearDown() override { EXPECT_EQ(TProbe::live, liveAtStart) << "probes leaked or lost"; }

  // A chain of the given number of containers, each holding the next.
  static TProbe* Chain(int levels, TProbe** bottom = nullptr) {
    auto* root = new TProbe();
    // Appending at the last link needs no descent from the root. With one level the root is also
    // the bottom.
    TProbe* last = root;
    for (int i = 1; i < levels; ++i) {
      auto* next = new TProbe();
      last->SetNextElement(next);
      last = next;
    }
    if (bottom) *bottom = last;
    return root;
  }

  // As a member it is built before SetUp and destroyed after TearDown, so it outlasts the test
  // body.
  ScopedHeadlessServices services;
  int liveAtStart = 0;
};

TEST_F(DeepTreeTest, DeepChainIsCountedMarkedAndWalked) {
  RunOnSmallStack([] {
    TProbe* bottom = nullptr;
    TProbe* root = Chain(kLevels, &bottom);

    // The root is left out here, giving 9,999, while the whole size below includes it. The stamp
    // on the bottom element shows that the pass reached the end.
    EXPECT_EQ(root->GetWholeCount(), kLevels - 1);
    EXPECT_EQ(bottom->ID, VisitGeneration());
    EXPECT_EQ(root->GetWholeSize(), int64_t{kLevels} * root->GetSize());
    EXPECT_EQ(bottom->ID, VisitGeneration());
    root->MarkAll();
    EXPECT_EQ(bottom->ID, VisitGeneration());

    auto* walk = new TCountingRecursor();
    walk->SetInput(root);
    walk->DoIt();
    EXPECT_EQ(walk->before, kLevels);
    EXPECT_EQ(walk->after, kLevels);
    EXPECT_EQ(walk->deepest, kLevels);
    walk->Free();

    root->Free();
  });
}

TEST_F(DeepTreeTest, DeepChainIsFreedWhicheverWayItGoes) {
  struct Case {
    const char* how;
    void (*free)(TProbe* root);
  } cases[] = {
      {"freed", [](TProbe* root) { root->Free(); }},
      {"emptied, then freed",
       [](TProbe* root) {
         root->FreeAll();
         EXPECT_EQ(root->GetCount(), 0);
         root->Free();
       }},
      {"held by a container that is freed",
       [](TProbe* root) {
         auto* holder = new TOwnerEntity();
         holder->SetNextElement(root);
         holder->Free();
       }},
      {"attached to the model of a world that ends",
       [](TProbe* root) {
         auto* world = new TWorld();
         world->GetObjectModel()->SetNextElement(root);
         world->Free();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    const int before = TProbe::live;
    // Each case takes over the root and must leave no probe alive.
    RunOnSmallStack([&] { c.free(Chain(kLevels)); });
    EXPECT_EQ(TProbe::live, before);
  }
}

TEST_F(DeepTreeTest, EmptyingAnEmptiedChainLeavesItsRoot) {
  TProbe* root = Chain(kLevels);
  const int32_t h = root->Handle();
  RunOnSmallStack([root] { root->FreeAll(); });
  // Of 10,000 probes only the root is left, still found by its handle.
  EXPECT_EQ(TProbe::live, liveAtStart + 1);
  EXPECT_EQ(ElementByHandle(h), root);
  root->Free();
}

TEST_F(DeepTreeTest, ChildrenGoLastFirstAndBeforeTheirContainer) {
  // root(a(a1, a2), b(b1))
  auto named = [](const char* name) {
    auto* e = new TTracedEntity();
    e->SetName(name);
    return e;
  };
  TTracedEntity* root = named("root");
  TTracedEntity* a = named("a");
  TTracedEntity* b = named("b");
  root->SetNextElement(a);
  root->SetNextElement(b);
  a->SetNextElement(named("a1"));
  a->SetNextElement(named("a2"));
  b->SetNextElement(named("b1"));
  TTracedEntity::trace.clear();
  root->Free();
  // b was added last, so it goes first, and its child b1 is fully destroyed before "b>" is
  // written. Then a follows, with a2 before a1.
  EXPECT_EQ(TTracedEntity::trace,
            "<root <b <b1 b1> b1 b> b <a <a2 a2> a2 <a1 a1> a1 a> a root> root ");
}

}  // namespace
}  // namespace sulka
