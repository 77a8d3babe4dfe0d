/*
 * Checks which elements the selectors collect from a small tree and in which order. Select sets
 * the condition and input, runs the selector, copies the names out of the resulting container and
 * then dismantles that container without harming the tree. The last test runs selectors directly,
 * because it needs the thrown syntax errors and reuses a selector after a failure.
 */
#include <gtest/gtest.h>

#include "core/base/exceptions.h"
#include "core/walk/walker.h"
#include "platform/ui.h"
#include "support/platform/headlessservices.h"

namespace sulka {
namespace {

// root(x(y(x2), z), plain, x3)  — names starting with "x" match "NAME < 'y'".
class SelectorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = Entity("root");
    x = Entity("x");
    y = Entity("y");
    root->SetNextElement(x);
    x->SetNextElement(y);
    y->SetNextElement(Entity("x2"));
    x->SetNextElement(Entity("z"));
    auto* plain = new TNameElement();  // keeps no owner list
    plain->SetName("plain");
    root->SetNextElement(plain);
    root->SetNextElement(Entity("x3"));
  }
  void TearDown() override { root->Free(); }
  static TOwnerEntity* Entity(const char* name) {
    auto* e = new TOwnerEntity();
    e->SetName(name);
    return e;
  }
  // Given no selector, it creates one and frees it on return; a selector passed in stays the
  // caller's and can be run again.
  template <class S> std::vector<std::string> Select(const char* condition, S* s = nullptr) {
    // Elements are released through Free, hence the custom deleter.
    std::unique_ptr<S, void (*)(S*)> own(nullptr, [](S* p) { p->Free(); });
    if (!s) {
      s = new S();
      own.reset(s);
    }
    s->Condition = condition;
    s->SetInput(root);
    s->DoIt();
    std::vector<std::string> names;
    TEntity* out = s->GetOutput()->AsEntity();
    EXPECT_EQ(out->GetName(), "Selected elements");
    for (TElement* e : out->Children()) names.push_back(e->GetName());
    // The caller owns the selection; it lets go of the elements before
    // freeing it, since some (the input) have no other owner.
    while (out->GetCount() > 0) out->DeleteElement(0);
    out->Free();
    // The container has just been freed, so the selector must not keep pointing at it into its
    // next run or its own release.
    s->SetOutput(nullptr);
    return names;
  }
  ScopedHeadlessServices services;
  TOwnerEntity *root = nullptr, *x = nullptr, *y = nullptr;
};

// Matches come in walk order, parents before children. The element named plain is absent from both
// results even though it meets both conditions.
TEST_F(SelectorTest, AllSelectorTakesEveryMatchKeepingOwners) {
  EXPECT_EQ(Select<TAllSelector>("1 = 1"), (std::vector<std::string>{"root", "x", "y", "x2", "z", "x3"}));
  EXPECT_EQ(Select<TAllSelector>("NAME < 'y'"), (std::vector<std::string>{"root", "x", "x2", "x3"}));
  EXPECT_EQ(x->GetOwnersCount(), 1);  // the selection let go of it
}

// The match at x closes its branch, so x2 is not taken, while x3 in another branch still is.
// TAbsFirstSelector ends at the first match of the whole tree.
TEST_F(SelectorTest, FirstSelectorsStopBelowAMatch) {
  EXPECT_EQ(Select<TFirstSelector>("NAME < 'y' AND NAME <> 'root'"), (std::vector<std::string>{"x", "x3"}));
  EXPECT_EQ(Select<TAbsFirstSelector>("NAME < 'y' AND NAME <> 'root'"), (std::vector<std::string>{"x"}));
}

// Levels count from root as 1. With OnlyLevel and a limit of 2 the result is x and x3; without it
// and with a limit of 3, y and z come in and x2, one level deeper, does not. Root is not selected
// although it meets the condition.
TEST_F(SelectorTest, LevelSelector) {
  auto* s = new TLevelSelector();
  s->Maxlevel = 2;
  s->OnlyLevel = true;
  EXPECT_EQ(Select<TLevelSelector>("1 = 1", s), (std::vector<std::string>{"x", "x3"}));
  s->OnlyLevel = false;
  s->Maxlevel = 3;
  EXPECT_EQ(Select<TLevelSelector>("NAME <> 'x'", s), (std::vector<std::string>{"y", "z", "x3"}));
  s->Free();
}

// An empty text and a blank one must give the same message and position. The exception is caught
// by hand because its Position is compared as well.
TEST_F(SelectorTest, ConditionsAreCheckedBeforeTheWalk) {
  for (const char* bad : {"", "   "}) {
    TAllSelector s;
    s.Condition = bad;
    s.SetInput(root);
    try {
      s.DoIt();
      ADD_FAILURE() << "no error for '" << bad << "'";
    } catch (const SyntaxExcept& e) {
      EXPECT_STREQ(e.what(), "Ocekavam indentifikator");
      EXPECT_EQ(e.Position, 1);
    }
    // A run that threw may still have left an output container, which would otherwise have no
    // owner.
    if (TElement* out = s.GetOutput()) out->Free();
  }
  TAllSelector s;
  s.Condition = "NAME = ";
  s.SetInput(root);
  EXPECT_THROW(s.DoIt(), SyntaxExcept);
  if (TElement* out = s.GetOutput()) out->Free();
  // The same selector compiles again for its next run.
  s.Condition = "NAME = 'z'";
  // Drops the pointer to the container freed above before the selector runs again.
  s.SetOutput(nullptr);
  s.DoIt();
  ASSERT_EQ(s.GetOutput()->AsEntity()->GetCount(), 1);
  s.GetOutput()->Free();
}

}  // namespace
}  // namespace sulka
