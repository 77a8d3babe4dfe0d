/*
 * Runs the walkers that gather lines and areas from an element tree and checks what reaches their
 * output: how often a shared element appears, how deep the walk goes, and what comes of an
 * unsuitable input or output. Each walker test builds a small tree, hands its root to SetInput,
 * sets the options, calls DoIt and only then reads GetOutput and Count. Tests that look at
 * messages call Deliver before they read the recorder main.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/elements/catalogue.h"
#include "geometry/spatial/qtree.h"
#include "geometry/spatial/walkers.h"
#include "spatial_fixture.h"
#include "support/platform/headlessservices.h"

namespace sulka {
namespace {

using testing::Make;

using WalkerTest = testing::SpatialWorldTest;

// Both ends lie at the given x, so that x can be read back from a bounding box: with Line(0) and
// Line(5) in it, GetMaxX is 5.
TPolyLineElement* Line(double x) { return Make<TPolyLineElement>({{x, 0}, {x, 1}}); }

// The lines stand at x = 0 to n - 1, so three of them reach x = 2. The caller owns the layer.
TRectEntity* LayerOfLines(int n) {
  auto* layer = new TRectEntity();
  for (int i = 0; i < n; ++i) layer->AddElement(Line(i));
  return layer;
}

int CountCode(const testing::TSpatialRecorder* main, int32_t code) {
  return static_cast<int>(std::count_if(main->seen.begin(), main->seen.end(),
                                        [code](const auto& s) { return s.code == code; }));
}

TEST_F(WalkerTest, GaugeShowsProgressOnlyAbove100Lines) {
  struct Row {
    int lines;
    int starts;
  };
  // The rows lie on either side of the limit, so moving it by a single line fails one of them.
  const Row rows[] = {{100, 0}, {101, 1}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.lines);
    // The recorder outlives a row; without this, the count would take in messages of the row
    // before.
    main->seen.clear();
    Owned<TRectEntity> layer(LayerOfLines(r.lines));
    Owned<THledacLinii> walker(new THledacLinii());
    walker->SetName("Sber");
    walker->SetInput(layer.get());
    walker->DoIt();
    Deliver();
    EXPECT_EQ(CountCode(main, 10), r.starts);
    EXPECT_EQ(walker->Count, r.lines);
    EXPECT_EQ(walker->GetOutput()->AsEntity()->GetCount(), r.lines);
    // The wait depth must be back at zero whether or not the gauge was started.
    EXPECT_EQ(services.ui.waitDepth, 0);
  }
}

TEST_F(WalkerTest, LineInTwoContainersIsCollectedOnceByTheCollectorAndTwiceByTheExtractor) {
  Owned<TOwnerEntity> root(new TOwnerEntity());
  auto* a = new TOwnerEntity();
  auto* b = new TOwnerEntity();
  root->SetNextElement(a);
  root->SetNextElement(b);
  // Held by both a and b, so a walk meets it twice. With Line(5) that makes three meetings of two
  // different lines, the 3 and the 2 expected below.
  TPolyLineElement* shared = Line(0);
  a->SetNextElement(shared);
  b->SetNextElement(shared);
  b->SetNextElement(Line(5));
  shared->SetIsDone(true);  // a stale mark from an earlier walk is cleared first

  Owned<THledacLinii> collector(new THledacLinii());
  collector->SetInput(root.get());
  collector->DoIt();
  auto* found = collector->GetOutput()->As<TPolyLineString>();
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->GetCount(), 2);
  EXPECT_EQ(found->GetMaxX(), 5);  // the collection's box takes in the lines
  // The collection is the collector's own first child, so the test does not wrap it in Owned as it
  // does the extractor's output.
  EXPECT_EQ(collector->IndexOf(found), 0);

  struct Row {
    bool noDuplicates;
    int expected;
  };
  // Both rows walk the tree the collector has just walked, so whatever marks that walk left must
  // not hide a line from the extractor.
  for (const Row r : {Row{false, 3}, Row{true, 2}}) {
    SCOPED_TRACE(r.noDuplicates);
    Owned<TLineExtractor> ex(new TLineExtractor());
    ex->NoDuplicates = r.noDuplicates;
    ex->SetInput(root.get());
    ex->DoIt();
    Owned<TElement> out(ex->GetOutput());
    ASSERT_NE(out.get(), nullptr);
    EXPECT_EQ(out->AsEntity()->GetCount(), r.expected);
    EXPECT_EQ(ex->GetCount(), 0);  // the working list is gone
  }
}

// Thousands of lines, each in two containers, are far more than the
// extractor's table of lines met holds at first: every line comes once,
// in the order the walk first meets it, however often the table grows.
TEST_F(WalkerTest, ExtractorPutsOutEachOfManySharedLinesOnceInTheOrderMet) {
  constexpr int kLines = 5000;
  Owned<TOwnerEntity> root(new TOwnerEntity());
  auto* a = new TOwnerEntity();
  auto* b = new TOwnerEntity();
  root->SetNextElement(a);
  root->SetNextElement(b);
  std::vector<TPolyLineElement*> lines;
  for (int i = 0; i < kLines; ++i) {
    lines.push_back(Line(i));
    a->SetNextElement(lines.back());
  }
  for (int i = kLines - 1; i >= 0; --i) b->SetNextElement(lines[static_cast<size_t>(i)]);
  // The one line that a does not hold is met last, so it must come at index 5000, after all the
  // shared ones.
  b->SetNextElement(Line(-1));
  Owned<TLineExtractor> ex(new TLineExtractor());
  ex->NoDuplicates = true;
  ex->SetInput(root.get());
  ex->DoIt();
  Owned<TElement> out(ex->GetOutput());
  ASSERT_NE(out.get(), nullptr);
  const auto& got = out->AsEntity()->Children();
  // Has to be an ASSERT, because the loop below indexes got up to kLines - 1 and back() needs an
  // element.
  ASSERT_EQ(got.size(), static_cast<size_t>(kLines + 1));
  // Compares pointers, so the output must hold the model's own lines and not copies. ASSERT stops
  // at the first mismatch instead of reporting thousands.
  for (int i = 0; i < kLines; ++i) ASSERT_EQ(got[static_cast<size_t>(i)], lines[static_cast<size_t>(i)]) << i;
  EXPECT_FALSE(std::count(lines.begin(), lines.end(), got.back()));
}

// root > a > b > line; root > area with a hole bounded by a member line.
struct Nested {
  Owned<TOwnerEntity> root{new TOwnerEntity()};
  TPolyLineElement* deep = nullptr;
  TPolyLineElement* holeSide = nullptr;
  Nested() {
    auto* a = new TOwnerEntity();
    auto* b = new TOwnerEntity();
    root->SetNextElement(a);
    a->SetNextElement(b);
    deep = Line(1);
    b->SetNextElement(deep);
    auto* area = Make<TAreaElement>({{0, 0}, {0, 10}, {10, 10}, {10, 0}});
    root->SetNextElement(area);
    auto* hole = new TPolyLineAreaElement();
    // The last point repeats the first, so this one line closes the hole's boundary by itself.
    holeSide = Make<TPolyLineElement>({{2, 2}, {2, 3}, {3, 3}, {2, 2}});
    hole->AddLine(holeSide, true);
    area->AddHole(hole);
  }
};

TEST(LineExtractorTest, LevelLimitStopsTheWalkButNotTheHoles) {
  ScopedHeadlessServices services;
  struct Row {
    int maxLevel;
    bool deep;
    bool holeSide;
  };
  // Counting root as level 1, a is 2, b is 3 and the deep line is 4: a limit of 3 misses it and 4
  // finds it. The area is at level 2, so a limit of 1 loses its hole too, while 3 finds the hole's
  // side. A limit of 0 means no limit.
  const Row rows[] = {{0, true, true}, {1, false, false}, {3, false, true}, {4, true, true}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.maxLevel);
    Nested n;
    Owned<TLineExtractor> ex(new TLineExtractor());
    ex->MaxLevel = r.maxLevel;
    ex->SetInput(n.root.get());
    ex->DoIt();
    Owned<TElement> out(ex->GetOutput());
    EXPECT_EQ(out->AsEntity()->IndexOf(n.deep) >= 0, r.deep);
    EXPECT_EQ(out->AsEntity()->IndexOf(n.holeSide) >= 0, r.holeSide);
  }
}

TEST(LineExtractorTest, CopiesShareNothingWithTheModel) {
  ScopedHeadlessServices services;
  Owned<TRectEntity> layer(new TRectEntity());
  TPolyLineElement* l = Make<TPolyLineElement>({{1, 2}, {3, 4}, {5, 7}});
  l->SetName("hranice");
  layer->AddElement(l);
  // Here the test supplies the output entity; the extractor fills it instead of making one.
  Owned<TOwnerEntity> out(new TOwnerEntity());
  Owned<TLineExtractor> ex(new TLineExtractor());
  ex->CopyLines = true;
  ex->SetInput(layer.get());
  ex->SetOutput(out.get());
  ex->DoIt();
  ASSERT_EQ(out->GetCount(), 1);
  auto* copy = out->GetElement(0)->As<TPolyLineElement>();
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, l);
  EXPECT_EQ(copy->GetName(), "hranice");
  ASSERT_EQ(copy->GetCoordsCount(), 3);
  EXPECT_EQ(copy->GetCoordY(2), 7);
  // Moving a point of the copy and finding the original still at 7 shows that the coordinates are
  // not shared.
  copy->SetCoordY(2, 100);
  EXPECT_EQ(l->GetCoordY(2), 7);
  // The layer is still the only owner, so the walk has not tied the original to the output.
  EXPECT_EQ(l->GetOwnersCount(), 1);
}

TEST_F(WalkerTest, ExtractorWantsAnEntityAtItsOutput) {
  Owned<TRectEntity> layer(LayerOfLines(2));
  Owned<TElement> notAnEntity(new TOwnerElement());
  Owned<TLineExtractor> ex(new TLineExtractor());
  ex->SetInput(layer.get());
  ex->SetOutput(notAnEntity.get());
  ex->DoIt();
  Deliver();
  // Calling back() on an empty vector is undefined, so the test must stop here if no message came.
  ASSERT_FALSE(main->seen.empty());
  EXPECT_EQ(main->seen.back().code, 8);
  EXPECT_EQ(main->seen.back().text, "ERROR: LineExtractor expected TEntity at output!");
}

TEST(ReadLinesIntoQTreeTest, EntersBothEndsOfEachLineOnce) {
  ScopedHeadlessServices services;
  Owned<TRectEntity> layer(LayerOfLines(3));
  auto* inner = new TOwnerEntity();
  // The first line is now met twice, in the layer and in inner. Count takes every meeting, 3 + 1 =
  // 4, but the tree takes each line's two ends once, 3 * 2 = 6 entries.
  inner->SetNextElement(layer->GetElement(0));
  layer->SetNextElement(inner);
  Owned<TReadLinesIntoQTree> reader(new TReadLinesIntoQTree());
  reader->SetInput(layer.get());
  reader->DoIt();
  auto* tree = reader->GetOutput() ? reader->GetOutput()->As<TSpaceLineBegEndCell>() : nullptr;
  ASSERT_NE(tree, nullptr);
  // The test takes over the tree and releases it; the reader does not keep it as its own.
  Owned<TSpaceLineBegEndCell> keep(tree);
  EXPECT_EQ(tree->GetName(), "QTREE");
  EXPECT_EQ(tree->GetEntryCount(), 6);
  EXPECT_EQ(reader->Count, 4);
  EXPECT_EQ(tree->GetMaxX(), 2);
  ASSERT_NE(tree->Begins(), nullptr);
  EXPECT_EQ(tree->Begins()->GetCount(), 3);

  // No valid box, no tree.
  Owned<TRectEntity> empty(new TRectEntity());
  Owned<TReadLinesIntoQTree> none(new TReadLinesIntoQTree());
  none->SetInput(empty.get());
  none->DoIt();
  EXPECT_EQ(none->GetOutput(), nullptr);
}

TEST(AreaCollectorTest, HolesOnlyWhenAsked) {
  ScopedHeadlessServices services;
  struct Row {
    bool includeHoles;
    int expected;
  };
  for (const Row r : {Row{false, 1}, Row{true, 2}}) {
    SCOPED_TRACE(r.includeHoles);
    Owned<TRectEntity> layer(new TRectEntity());
    auto* area = Make<TAreaElement>({{0, 0}, {0, 10}, {10, 10}, {10, 0}});
    auto* hole = Make<TAreaElement>({{2, 2}, {3, 2}, {3, 3}});
    hole->SetIsHole(true);
    layer->AddElement(area);
    layer->AddElement(hole);
    // The same area again: it must come out once, yet Count is 3 in both rows because it takes in
    // the repeat and also the hole that is left out.
    layer->AddElement(area);
    Owned<THledacPloch> collector(new THledacPloch());
    collector->IncludeHoles = r.includeHoles;
    collector->SetInput(layer.get());
    collector->DoIt();
    ASSERT_NE(collector->GetOutput(), nullptr);
    EXPECT_TRUE(collector->GetOutput()->Is<TAreaString>());
    EXPECT_EQ(collector->GetOutput()->AsEntity()->GetCount(), r.expected);
    EXPECT_EQ(collector->Count, 3);
  }
  // An input that is no entity gives no output at all, not an empty collection.
  Owned<TElement> plain(new TOwnerElement());
  Owned<THledacPloch> collector(new THledacPloch());
  collector->SetInput(plain.get());
  collector->DoIt();
  EXPECT_EQ(collector->GetOutput(), nullptr);
}

TEST(ModelWalkerTest, ClassesAreRegistered) {
  // Looks the classes up by their registered text, so a changed or dropped name fails here even
  // though the code still compiles.
  for (const char* n : {"TOznacLinie", "THledacPloch", "THledacLinii", "TReadLinesIntoQTree", "TLineExtractor"})
    EXPECT_NE(FindElementClass(n), nullptr) << n;
}

}  // namespace
}  // namespace sulka
