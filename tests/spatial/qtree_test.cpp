#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/elements/catalogue.h"
#include "core/elements/message.h"
#include "geometry/features.h"
#include "geometry/spatial/qtree.h"
#include "geometry/spatial/walkers.h"
#include "spatial_fixture.h"
#include "support/platform/headlessservices.h"

namespace sulka {
namespace {

using testing::Box;
using testing::Make;

// Every element a window walk answers, each once.
std::set<TElement*> WalkSet(TQTree* tree, double x1, double y1, double x2, double y2, double margin = 0) {
  std::set<TElement*> found;
  TQTreeWalker w;
  for (TElement* e = w.First(tree, x1, y1, x2, y2, margin); e; e = w.Next()) found.insert(e);
  return found;
}

int WalkCount(TQTree* tree, TElement* which, double x1, double y1, double x2, double y2) {
  int n = 0;
  TQTreeWalker w;
  for (TElement* e = w.First(tree, x1, y1, x2, y2, 0); e; e = w.Next()) n += e == which;
  return n;
}

// A root of side 8 at the origin, divided once into four leaves.
TRectEntityQTree* DividedRoot8() {
  auto* t = new TRectEntityQTree();
  t->SetQWidth(8);
  t->Split();
  return t;
}

TEST(QTreeTest, RootCoversTheFirstBox) {
  struct Row {
    double x1, y1, x2, y2;
    double qx, qy;
    int side;
  };
  const Row rows[] = {
      // A start rounded up past the low end would leave [3.5, 4) outside.
      {3.5, 3.5, 5, 5, 0, 0, 8},
      {3, 3, 5, 5, 0, 0, 8},
      {-3.5, -3.5, -2, -2, -8, -8, 8},
      {10, 10, 10, 10, 10, 10, 1},
      {0, 0, 100, 50, -128, -64, 256},
      {-1000.25, 20.5, -999.75, 21, -1002, 20, 4},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.x1 << "," << r.y1 << " - " << r.x2 << "," << r.y2);
    Owned<TRectEntityQTree> t(new TRectEntityQTree());
    t->SetRootForBox(r.x1, r.y1, r.x2, r.y2);
    EXPECT_EQ(t->GetQXMin(), r.qx);
    EXPECT_EQ(t->GetQYMin(), r.qy);
    EXPECT_EQ(t->GetQWidth(), r.side);
    EXPECT_TRUE(t->CellContainsRect(r.x1, r.y1, r.x2, r.y2));
    EXPECT_EQ(t->GetMaxX(), r.qx + r.side);
  }
}

TEST(QTreeTest, WindowBelowTheFirstBoxesGridCellFindsIt) {
  Owned<TRectEntityQTree> t(new TRectEntityQTree());
  Owned<TRectEntity> b(Box(3.5, 3.5, 5, 5));
  t->AddElement(b.get());
  EXPECT_EQ(WalkSet(t.get(), 3.6, 3.6, 3.9, 3.9).count(b.get()), 1u);
  EXPECT_TRUE(t->AnyElementInRect(3.6, 3.6, 3.9, 3.9));
}

TEST(QTreeTest, FullLeafDividesOnceEvenWhenEveryBoxLandsEverywhere) {
  auto* t = new TRectEntityQTree();
  t->SetQWidth(8);
  Owned<TEntity> layer(new TOwnerEntity());
  std::vector<TRectEntity*> boxes;
  for (int i = 0; i < 65; ++i) {
    boxes.push_back(Box(0, 0, 8, 8));
    layer->SetNextElement(boxes.back());
    t->InsertIntoLeaves(boxes.back());
  }
  EXPECT_FALSE(t->GetIsLeaf());
  EXPECT_EQ(t->GetLeavesCount(), 4);
  EXPECT_EQ(t->GetElementsCount(), 4 * 65);
  const double corners[4][2] = {{0, 0}, {4, 0}, {0, 4}, {4, 4}};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    TQTree* q = t->Quarter(i);
    EXPECT_TRUE(q->Is<TRectEntityQTree>());
    EXPECT_TRUE(q->GetIsLeaf());
    EXPECT_EQ(q->GetQWidth(), 4);
    EXPECT_EQ(q->Level, 1);
    EXPECT_EQ(q->GetQXMin(), corners[i][0]);
    EXPECT_EQ(q->GetQYMin(), corners[i][1]);
    EXPECT_EQ(q->GetCount(), 65);
  }
  // The leaves only hold the boxes: the layer keeps them once the tree is gone.
  EXPECT_EQ(boxes[0]->GetOwnersCount(), 5);
  t->Free();
  for (TRectEntity* b : boxes) EXPECT_EQ(b->GetOwnersCount(), 1);
}

// The cells a division makes: of the dividing cell's class, half its side,
// one level deeper, its capacity, at the corners of the child order, and
// no one's children until the cell takes them.
TEST(QTreeTest, CreateChildrenMakesTheFourQuartersInChildOrder) {
  Owned<TRectEntityQTree> cell(new TRectEntityQTree());
  cell->SetQXMin(-8);
  cell->SetQYMin(16);
  cell->SetQWidth(16);
  cell->Level = 2;
  cell->MaxLeafCount = 7;
  const std::array<TQTree*, 4> q = cell->CreateChildren();
  const double corners[4][2] = {{-8, 16}, {0, 16}, {-8, 24}, {0, 24}};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    Owned<TQTree> quarter(q[static_cast<size_t>(i)]);
    EXPECT_EQ(&quarter->ClassType(), &TRectEntityQTree::StaticClass());
    EXPECT_EQ(quarter->GetQXMin(), corners[i][0]);
    EXPECT_EQ(quarter->GetQYMin(), corners[i][1]);
    EXPECT_EQ(quarter->GetQWidth(), 8);
    EXPECT_EQ(quarter->GetMaxX(), corners[i][0] + 8);
    EXPECT_EQ(quarter->Level, 3);
    EXPECT_EQ(quarter->MaxLeafCount, 7);
    EXPECT_TRUE(quarter->GetIsLeaf());
    EXPECT_EQ(quarter->GetOwnersCount(), 0);
  }
  EXPECT_TRUE(cell->GetIsLeaf());
  EXPECT_EQ(cell->GetCount(), 0);
}

// Freeing a tree lets each element go as emptying its cells one by one
// would: one its layer holds stays with the layer alone, one held by the
// tree alone goes with it, wherever among the leaves it lies (the first
// child the freeing meets, one in the middle, one in all four leaves),
// and so in a tree whose divided cell was given a child past the tree.
TEST(QTreeTest, FreeingTheTreeFreesOnlyWhatNothingElseHolds) {
  struct Row {
    const char* name;
    std::vector<int> loose;
    bool extraChild;
  };
  const Row rows[] = {
      {"all in the layer", {}, false},
      {"the first met alone", {5}, false},
      {"one in the middle alone", {2}, false},
      {"one in every leaf alone", {4}, false},
      {"all alone", {0, 1, 2, 3, 4, 5}, false},
      {"a divided cell with one more child", {2}, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto* t = DividedRoot8();
    Owned<TEntity> layer(new TOwnerEntity());
    // By quarter: lower left, lower right, upper left, upper right; one in
    // all four; the last in the upper right, the quarter emptied first.
    const double at[6][4] = {{1, 1, 2, 2}, {5, 1, 6, 2}, {1, 5, 2, 6}, {5, 5, 6, 6}, {3, 3, 5, 5}, {6, 6, 7, 7}};
    std::vector<TRectEntity*> boxes;
    std::vector<int32_t> handles;
    for (int i = 0; i < 6; ++i) {
      boxes.push_back(Box(at[i][0], at[i][1], at[i][2], at[i][3]));
      handles.push_back(HandleOf(boxes.back()));
      if (std::find(row.loose.begin(), row.loose.end(), i) == row.loose.end()) layer->SetNextElement(boxes.back());
      t->InsertIntoLeaves(boxes.back());
    }
    EXPECT_EQ(t->GetElementsCount(), 9);
    TRectEntity* extra = Box(1, 1, 2, 2);
    layer->SetNextElement(extra);
    if (row.extraChild) t->SetNextElement(extra);
    t->Free();
    EXPECT_EQ(extra->GetOwnersCount(), 1);
    for (int i = 0; i < 6; ++i) {
      SCOPED_TRACE(i);
      const bool loose = std::find(row.loose.begin(), row.loose.end(), i) != row.loose.end();
      if (loose) {
        EXPECT_EQ(ElementByHandle(handles[static_cast<size_t>(i)]), nullptr);
      } else {
        ASSERT_EQ(ElementByHandle(handles[static_cast<size_t>(i)]), boxes[static_cast<size_t>(i)]);
        EXPECT_EQ(boxes[static_cast<size_t>(i)]->GetOwnersCount(), 1);
        EXPECT_TRUE(boxes[static_cast<size_t>(i)]->IsOwnedBy(layer.get()));
      }
    }
    EXPECT_EQ(layer->GetCount(), 7 - static_cast<int>(row.loose.size()));
  }
}

TEST(QTreeTest, SideOneLeafNeverDivides) {
  Owned<TRectEntityQTree> t(new TRectEntityQTree());
  t->SetQWidth(1);
  Owned<TEntity> layer(new TOwnerEntity());
  for (int i = 0; i < 200; ++i) {
    TRectEntity* b = Box(0.5, 0.5, 0.6, 0.6);
    layer->SetNextElement(b);
    t->InsertIntoLeaves(b);
  }
  EXPECT_TRUE(t->GetIsLeaf());
  EXPECT_EQ(t->GetCount(), 200);
}

TEST(QTreeTest, BoxOnACellBorderIsFoundFromBothSides) {
  Owned<TRectEntityQTree> t(DividedRoot8());
  Owned<TRectEntity> c(Box(4, 1, 4, 2));
  t->InsertIntoLeaves(c.get());
  EXPECT_EQ(t->Quarter(0)->IndexOf(c.get()), 0);
  EXPECT_EQ(t->Quarter(1)->IndexOf(c.get()), 0);
  EXPECT_EQ(t->Quarter(2)->GetCount(), 0);
  EXPECT_EQ(WalkCount(t.get(), c.get(), 3.5, 1, 4, 2), 2);
  EXPECT_EQ(WalkCount(t.get(), c.get(), 4, 1.5, 4.5, 1.5), 2);
  EXPECT_EQ(WalkCount(t.get(), c.get(), 4.1, 1, 5, 2), 0);
}

TEST(QTreeTest, MarginWidensTheWindow) {
  Owned<TRectEntityQTree> t(DividedRoot8());
  Owned<TRectEntity> c(Box(1, 1, 2, 2));
  t->InsertIntoLeaves(c.get());
  EXPECT_TRUE(WalkSet(t.get(), 2.5, 2.5, 3, 3).empty());
  EXPECT_EQ(WalkSet(t.get(), 2.5, 2.5, 3, 3, 0.5).size(), 1u);
  TQTreeWalker w;
  EXPECT_EQ(w.First(t.get(), 20, 20, 30, 30, 0), nullptr);
  EXPECT_EQ(w.Next(), nullptr);
}

TEST(QTreeTest, GrowingADividedRootKeepsItsSubtree) {
  Owned<TRectEntityQTree> t(new TRectEntityQTree());
  TRectEntityQTree* root = t.get();
  root->SetQWidth(4);
  root->Split();
  TQTree* oldQuarters[4];
  for (int i = 0; i < 4; ++i) oldQuarters[i] = root->Quarter(i);
  Owned<TRectEntity> far(Box(8, 1, 9, 2));
  root->AddElement(far.get());
  EXPECT_EQ(root->GetQXMin(), 0);
  EXPECT_EQ(root->GetQYMin(), 0);
  EXPECT_EQ(root->GetQWidth(), 16);
  TQTree* c0 = root->Quarter(0);
  ASSERT_TRUE(c0->IsDivided());
  TQTree* c00 = c0->Quarter(0);
  EXPECT_EQ(c00->GetQWidth(), 4);
  ASSERT_TRUE(c00->IsDivided());
  for (int i = 0; i < 4; ++i) EXPECT_EQ(c00->Quarter(i), oldQuarters[i]) << i;
  EXPECT_EQ(WalkSet(root, 8.5, 1.5, 8.5, 1.5).count(far.get()), 1u);
}

TEST(QTreeTest, GrowingTowardsNegativeCoordinatesCoversTheBox) {
  Owned<TRectEntityQTree> t(new TRectEntityQTree());
  t->MaxLeafCount = 2;
  Owned<TRectEntity> a(Box(1, 1, 2, 2)), b(Box(5, 5, 6, 6)), c(Box(3, 3, 4, 4)), d(Box(-37.5, -20, -36, -19));
  for (TRectEntity* e : {a.get(), b.get(), c.get(), d.get()}) t->AddElement(e);
  EXPECT_TRUE(t->CellContainsRect(-37.5, -20, 6, 6));
  for (TRectEntity* e : {a.get(), b.get(), c.get(), d.get()}) {
    SCOPED_TRACE(e->GetMinX());
    EXPECT_EQ(WalkSet(t.get(), e->GetMinX(), e->GetMinY(), e->GetMinX(), e->GetMinY()).count(e), 1u);
  }
}

TEST(QTreeTest, ElementWithoutABoxIsNotIndexed) {
  Owned<TRectEntityQTree> t(new TRectEntityQTree());
  Owned<TRectEntity> empty(new TRectEntity());
  Owned<TElement> plain(new TOwnerElement());
  t->AddElement(empty.get());
  t->AddElement(plain.get());
  t->SetNextRectEntity(nullptr);
  t->SetNextRectEntity(plain.get());
  EXPECT_EQ(t->GetQWidth(), 0);
  EXPECT_EQ(t->GetElementsCount(), 0);
  Owned<TRectEntity> box(testing::Box(1, 1, 2, 2));
  t->SetPropertyText("NextRectEntity", std::to_string(box->Handle()));
  EXPECT_EQ(t->GetElementsCount(), 1);
}

TEST(QTreeTest, PickFindsWhatItTouches) {
  Owned<TRectEntityQTree> t(DividedRoot8());
  Owned<TRectEntity> corner(Box(0, 0, 1, 1));
  Owned<TPolyLineElement> line(Make<TPolyLineElement>({{3.8, 5}, {3.8, 6}}));
  t->InsertIntoLeaves(corner.get());
  t->InsertIntoLeaves(line.get());
  ASSERT_EQ(t->Quarter(3)->IndexOf(line.get()), -1);
  struct Row {
    const char* what;
    double x, y, tol;
    TElement* expected;
  };
  const Row rows[] = {
      {"on the root's left edge", 0, 0.5, 0, corner.get()},
      {"on the root's lower edge", 0.5, 0, 0, corner.get()},
      {"at the root's lower-left corner", 0, 0, 0, corner.get()},
      {"on an inner cell's low edge", 4, 5.5, 0.5, line.get()},
      {"within the tolerance in the neighbouring leaf", 4.1, 5.5, 0.5, line.get()},
      {"beyond the tolerance", 4.1, 5.5, 0.2, nullptr},
      {"outside the root", 9, 9, 0, nullptr},
      {"inside a leaf", 0.5, 0.5, 0, corner.get()},
  };
  Owned<TFindRectEntityInQTreeByXY> pick(new TFindRectEntityInQTreeByXY());
  pick->SetInput(t.get());
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    pick->X = r.x;
    pick->Y = r.y;
    pick->Tolerance = r.tol;
    pick->DoIt();
    EXPECT_EQ(pick->GetOutput(), r.expected);
    EXPECT_FALSE(pick->GetBusy());
  }
  Owned<TEntity> notATree(new TOwnerEntity());
  pick->SetInput(notATree.get());
  pick->X = 0.5;
  pick->Y = 0.5;
  pick->DoIt();
  EXPECT_EQ(pick->GetOutput(), nullptr);
}

// Two line ends within the tolerance of a point between them, the upper
// right line taken first: however the tree is cut, the pick is the same.
// Hits of one layer go by their places in it; others by their boxes, the
// lowest first. A line in no layer is held by another index only.
TEST(QTreeTest, PickDoesNotDependOnTheTreesCut) {
  struct Row {
    const char* what;
    int upperLayer, lowerLayer;  // 0: in no layer
    bool lowerPicked;
  };
  const Row rows[] = {
      {"in no layer", 0, 0, true},
      {"one in a layer, one in none", 1, 0, true},
      {"in two layers", 2, 1, true},
      {"in one layer, the upper first", 1, 1, false},
  };
  struct Cut {
    const char* what;
    int side, capacity, leaves;
  };
  const Cut cuts[] = {{"one leaf", 8, 64, 1}, {"apart in four leaves", 8, 1, 4}, {"together in one of four", 16, 1, 4}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Owned<TRectEntityQTree> keeper(new TRectEntityQTree());
    keeper->SetQWidth(16);
    Owned<TEntity> layers[2] = {Owned<TEntity>(new TOwnerEntity()), Owned<TEntity>(new TOwnerEntity())};
    TPolyLineElement* upper = Make<TPolyLineElement>({{4.4, 4.5}, {7, 4.5}});
    TPolyLineElement* lower = Make<TPolyLineElement>({{1, 3.5}, {3.6, 3.5}});
    keeper->InsertIntoLeaves(upper);
    keeper->InsertIntoLeaves(lower);
    if (r.upperLayer) layers[r.upperLayer - 1]->SetNextElement(upper);
    if (r.lowerLayer) layers[r.lowerLayer - 1]->SetNextElement(lower);
    for (const Cut& c : cuts) {
      SCOPED_TRACE(c.what);
      Owned<TRectEntityQTree> t(new TRectEntityQTree());
      t->SetQWidth(c.side);
      t->MaxLeafCount = c.capacity;
      t->InsertIntoLeaves(upper);
      t->InsertIntoLeaves(lower);
      ASSERT_EQ(t->GetLeavesCount(), c.leaves);
      EXPECT_EQ(t->PickAt(4, 4, 0.7), r.lowerPicked ? lower : upper);
    }
  }
}

// Random boxes on a coarse grid, so that many lie on cell borders, put in
// one by one with growth: every window finds exactly the boxes it touches
// and every pick hits a box that holds the point.
TEST(QTreeTest, QueriesAgreeWithABruteForceScan) {
  std::mt19937 rng(18);
  std::uniform_int_distribution<int> coord(-120, 120);
  std::uniform_int_distribution<int> size(0, 12);
  Owned<TRectEntityQTree> t(new TRectEntityQTree());
  t->MaxLeafCount = 6;
  Owned<TEntity> layer(new TOwnerEntity());
  std::vector<TRectEntity*> boxes;
  for (int i = 0; i < 1500; ++i) {
    const double x = coord(rng) / 2.0, y = coord(rng) / 2.0;
    TRectEntity* b = Box(x, y, x + size(rng) / 2.0, y + size(rng) / 2.0);
    layer->SetNextElement(b);
    boxes.push_back(b);
    t->AddElement(b);
  }
  int mismatches = 0;
  for (int k = 0; k < 300 && mismatches < 5; ++k) {
    double x1 = coord(rng) / 2.0, y1 = coord(rng) / 2.0;
    const double x2 = x1 + size(rng), y2 = y1 + size(rng);
    std::set<TElement*> expected;
    for (TRectEntity* b : boxes)
      if (b->IntersectsRect(x1, y1, x2, y2)) expected.insert(b);
    const std::set<TElement*> found = WalkSet(t.get(), x1, y1, x2, y2);
    const bool any = t->AnyElementInRect(x1, y1, x2, y2);
    TElement* picked = t->PickAt(x1, y1, 0);
    bool someHolds = false;
    for (TRectEntity* b : boxes) someHolds = someHolds || b->ContainsXY(x1, y1);
    if (found != expected || any != !expected.empty() || (picked != nullptr) != someHolds ||
        (picked && !picked->As<TRectEntity>()->ContainsXY(x1, y1))) {
      ++mismatches;
      ADD_FAILURE() << "window " << x1 << "," << y1 << " - " << x2 << "," << y2 << ": " << found.size()
                    << " found, " << expected.size() << " expected";
    }
  }
}

// The answers a walk must give, in order: depth-first through the cells
// that meet the window, and in a leaf every child whose box meets it.
void ReferenceWalk(TQTree* cell, const TRectRec& w, std::vector<TElement*>& out) {
  if (!cell->CellMeetsRect(w.MinX, w.MinY, w.MaxX, w.MaxY)) return;
  if (cell->IsDivided()) {
    for (int i = 0; i < 4; ++i) ReferenceWalk(cell->Quarter(i), w, out);
    return;
  }
  for (TElement* e : cell->Children())
    if (auto* r = e ? e->As<TRectEntity>() : nullptr; r && r->IntersectsRect(w.MinX, w.MinY, w.MaxX, w.MaxY))
      out.push_back(e);
}

std::vector<TElement*> WalkList(TQTree* tree, const TRectRec& w) {
  std::vector<TElement*> found;
  TQTreeWalker walker;
  for (TElement* e = walker.First(tree, w.MinX, w.MinY, w.MaxX, w.MaxY, 0); e; e = walker.Next()) found.push_back(e);
  return found;
}

// A root of side 16 with leaves of up to four boxes, boxes on a half-unit
// grid so that many lie on cell borders, and lines among them (a line's
// leaves are those its segments meet, not all those its box meets).
class QTreeWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree_.reset(new TRectEntityQTree());
    tree_->MaxLeafCount = 4;
    tree_->SetQWidth(16);
    layer_.reset(new TOwnerEntity());
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> coord(0, 30), size(0, 4);
    for (int i = 0; i < 120; ++i) {
      const double x = coord(rng) / 2.0, y = coord(rng) / 2.0;
      Add(Box(x, y, x + size(rng) / 2.0, y + size(rng) / 2.0));
    }
    Add(Make<TPolyLineElement>({{0.5, 0.5}, {15.5, 0.5}, {15.5, 15.5}}));
    Add(Make<TPolyLineElement>({{2, 14}, {14, 2}}));
  }
  void Add(TRectEntity* e) {
    layer_->SetNextElement(e);
    elements_.push_back(e);
    tree_->InsertIntoLeaves(e);
  }
  // Windows: the whole root and beyond, one whole leaf and more, a leaf's
  // borders, the inside of a leaf, a point, a line, nothing.
  static constexpr TRectRec kWindows[] = {
      {-1, -1, 17, 17}, {0, 0, 16, 16}, {0, 0, 4, 4},   {4, 4, 8, 8},     {3.5, 3.5, 8.5, 12},
      {8, 8, 8, 8},     {1.2, 1.3, 1.4, 1.6}, {0, 8, 16, 8}, {7.9, 0, 8.1, 16}, {20, 20, 30, 30},
  };
  Owned<TRectEntityQTree> tree_;
  Owned<TEntity> layer_;
  std::vector<TRectEntity*> elements_;
};

TEST_F(QTreeWindowTest, WindowsHoldingWholeCellsAnswerAsABoxByBoxScan) {
  ASSERT_GT(tree_->GetLeavesCount(), 16);
  for (const TRectRec& w : kWindows) {
    SCOPED_TRACE(::testing::Message() << w.MinX << "," << w.MinY << " - " << w.MaxX << "," << w.MaxY);
    std::vector<TElement*> expected;
    ReferenceWalk(tree_.get(), w, expected);
    EXPECT_EQ(WalkList(tree_.get(), w), expected);
    // The boxes, each found once at least, are all those the window meets.
    std::set<TElement*> boxesFound, boxesMet;
    for (TElement* e : expected)
      if (!e->Is<TPolyLineElement>()) boxesFound.insert(e);
    for (TRectEntity* e : elements_)
      if (!e->Is<TPolyLineElement>() && e->IntersectsRect(w.MinX, w.MinY, w.MaxX, w.MaxY)) boxesMet.insert(e);
    EXPECT_EQ(boxesFound, boxesMet);
    EXPECT_EQ(tree_->AnyElementInRect(w.MinX, w.MinY, w.MaxX, w.MaxY), !expected.empty());
  }
}

// Children that come or go past the tree's own insertion: a freed element
// leaves every leaf, a box put into a leaf by hand is found by its box
// wherever it lies, and a leaf moved by hand is still answered box by box.
TEST_F(QTreeWindowTest, ChildrenChangedByHandAreAnsweredByTheirOwnBoxes) {
  const TRectRec all{-100, -100, 100, 100};
  TRectEntity* gone = elements_[3];
  ASSERT_GE(WalkSet(tree_.get(), all.MinX, all.MinY, all.MaxX, all.MaxY).count(gone), 1u);
  gone->Free();
  elements_.erase(elements_.begin() + 3);
  EXPECT_EQ(WalkSet(tree_.get(), all.MinX, all.MinY, all.MaxX, all.MaxY).size(), elements_.size());

  TQTree* leaf = tree_.get();
  while (leaf->IsDivided()) leaf = leaf->Quarter(0);
  TRectEntity* stray = Box(40, 40, 41, 41);
  layer_->SetNextElement(stray);
  leaf->SetNextElement(stray);
  const double side = static_cast<double>(leaf->Side());
  const TRectRec aroundLeaf{leaf->GetQXMin(), leaf->GetQYMin(), leaf->GetQXMin() + side, leaf->GetQYMin() + side};
  EXPECT_EQ(WalkSet(tree_.get(), aroundLeaf.MinX, aroundLeaf.MinY, aroundLeaf.MaxX, aroundLeaf.MaxY).count(stray), 0u);
  EXPECT_EQ(WalkSet(tree_.get(), aroundLeaf.MinX, aroundLeaf.MinY, 41, 41).count(stray), 1u);

  Owned<TRectEntityQTree> single(new TRectEntityQTree());
  single->SetQWidth(4);
  Owned<TRectEntity> b(Box(1, 1, 2, 2));
  single->InsertIntoLeaves(b.get());
  single->SetQXMin(10);
  EXPECT_TRUE(WalkSet(single.get(), 9, 0, 20, 20).empty());
  EXPECT_FALSE(single->AnyElementInRect(9, 0, 20, 20));
}

// A walker of a kind of its own always reads the cells themselves.
class CellByCellWalker : public TQTreeWalker {};

// A tree changed while a walk is under way: the walk goes on as one that
// read the cells all along, and a walk after the change answers as the
// cells now stand.
TEST_F(QTreeWindowTest, ChangesDuringAWalkAnswerAsTheCells) {
  struct Change {
    const char* what;
    std::function<void()> apply;
  };
  const Change changes[] = {
      {"leaves divide",
       [this] {
         for (int i = 0; i < 30; ++i) Add(Box(1 + i % 5, 1 + i / 5, 1.5 + i % 5, 1.5 + i / 5));
       }},
      {"an element is freed",
       [this] {
         elements_[40]->Free();
         elements_.erase(elements_.begin() + 40);
       }},
      {"the root grows",
       [this] {
         TRectEntity* far = Box(40, 40, 41, 41);
         layer_->SetNextElement(far);
         tree_->AddElement(far);
       }},
  };
  const TRectRec w{-1, -1, 17, 17};
  for (const Change& c : changes) {
    SCOPED_TRACE(c.what);
    elements_.clear();
    SetUp();
    TQTreeWalker walker;
    CellByCellWalker cells;
    std::vector<TElement*> got, want;
    TElement* a = walker.First(tree_.get(), w.MinX, w.MinY, w.MaxX, w.MaxY, 0);
    TElement* b = cells.First(tree_.get(), w.MinX, w.MinY, w.MaxX, w.MaxY, 0);
    for (int i = 0; i < 25 && a && b; ++i, a = walker.Next(), b = cells.Next()) {
      got.push_back(a);
      want.push_back(b);
    }
    c.apply();
    for (; a; a = walker.Next()) got.push_back(a);
    for (; b; b = cells.Next()) want.push_back(b);
    EXPECT_GT(want.size(), 25u);
    EXPECT_EQ(got, want);
    std::vector<TElement*> expected;
    ReferenceWalk(tree_.get(), w, expected);
    EXPECT_EQ(WalkList(tree_.get(), w), expected);
  }
}

// A root of side 64 whose corner holds many small boxes, so that small
// windows lie strictly inside cells many levels down, and a unit cell that
// cannot divide holds forty: walks answer as a walk from the root does,
// before and during a change.
TEST(QTreeTest, SmallWindowsDeepDownAnswerAsAWalkFromTheRoot) {
  Owned<TRectEntityQTree> t(new TRectEntityQTree());
  t->MaxLeafCount = 3;
  t->SetQWidth(64);
  Owned<TEntity> layer(new TOwnerEntity());
  auto add = [&](TRectEntity* e) {
    layer->SetNextElement(e);
    t->InsertIntoLeaves(e);
  };
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> coord(0, 24), size(0, 2), unit(1, 8);
  for (int i = 0; i < 200; ++i) {
    const double x = coord(rng) / 4.0, y = coord(rng) / 4.0;
    add(Box(x, y, x + size(rng) / 4.0, y + size(rng) / 4.0));
  }
  for (int i = 0; i < 40; ++i) {
    const double x = unit(rng) / 10.0, y = unit(rng) / 10.0;
    add(Box(x, y, x + 0.05, y + 0.05));
  }
  add(Box(1, 1, 40, 3));
  add(Box(30, 30, 33, 33));
  const TRectRec windows[] = {
      {1.1, 1.1, 1.2, 1.2}, {2.05, 3.05, 2.2, 3.2}, {0.3, 0.3, 0.4, 0.45}, {1, 1, 1.5, 1.5}, {0, 0, 0, 0},
      {3.9, 3.9, 4.1, 4.1}, {5.01, 0.01, 5.99, 0.99}, {31, 31, 32, 32},   {50, 50, 51, 51}, {-1, -1, 0.5, 0.5},
  };
  for (const TRectRec& w : windows) {
    SCOPED_TRACE(::testing::Message() << w.MinX << "," << w.MinY << " - " << w.MaxX << "," << w.MaxY);
    std::vector<TElement*> expected;
    ReferenceWalk(t.get(), w, expected);
    EXPECT_EQ(WalkList(t.get(), w), expected);
  }
  std::uniform_real_distribution<double> at(-0.5, 7), side(0, 1.5);
  for (int i = 0; i < 300; ++i) {
    const double x = at(rng), y = at(rng);
    const TRectRec w{x, y, x + side(rng), y + side(rng)};
    std::vector<TElement*> expected;
    ReferenceWalk(t.get(), w, expected);
    EXPECT_EQ(WalkList(t.get(), w), expected) << x << "," << y;
  }

  const TRectRec w{0.05, 0.05, 0.95, 0.95};
  TQTreeWalker walker;
  CellByCellWalker cells;
  std::vector<TElement*> got, want;
  TElement* a = walker.First(t.get(), w.MinX, w.MinY, w.MaxX, w.MaxY, 0);
  TElement* b = cells.First(t.get(), w.MinX, w.MinY, w.MaxX, w.MaxY, 0);
  for (int i = 0; i < 20 && a && b; ++i, a = walker.Next(), b = cells.Next()) {
    got.push_back(a);
    want.push_back(b);
  }
  for (int i = 0; i < 5; ++i) add(Box(0.5, 0.5, 0.6, 0.6));
  for (; a; a = walker.Next()) got.push_back(a);
  for (; b; b = cells.Next()) want.push_back(b);
  EXPECT_GT(want.size(), 40u);
  EXPECT_EQ(got, want);
}

// A walk started on an inner cell goes on into the cells after it.
TEST_F(QTreeWindowTest, WalkFromAnInnerCellClimbsIntoItsAncestors) {
  const TRectRec all{-1, -1, 17, 17};
  std::vector<TElement*> expected;
  for (int i = 1; i < 4; ++i) ReferenceWalk(tree_->Quarter(i), all, expected);
  EXPECT_EQ(WalkList(tree_->Quarter(1), all), expected);
}

// A leaf that divides lets go of its elements as if the quarters had taken
// them first: the owners that came before the leaf keep their places.
TEST(QTreeTest, SplitKeepsTheOrderOfOtherOwners) {
  Owned<TRectEntityQTree> t(new TRectEntityQTree());
  t->SetQWidth(8);
  t->MaxLeafCount = 2;
  Owned<TEntity> layer(new TOwnerEntity()), other(new TOwnerEntity());
  TRectEntity* first = Box(1, 1, 2, 2);
  layer->SetNextElement(first);
  t->InsertIntoLeaves(first);
  other->SetNextElement(first);
  for (int i = 0; i < 2; ++i) {
    TRectEntity* b = Box(5, 5, 6, 6);
    layer->SetNextElement(b);
    t->InsertIntoLeaves(b);
  }
  ASSERT_TRUE(t->IsDivided());
  ASSERT_EQ(first->GetOwnersCount(), 3);
  EXPECT_EQ(first->GetOwner(0), layer.get());
  EXPECT_EQ(first->GetOwner(1), other.get());
  EXPECT_EQ(first->GetOwner(2), t->Quarter(0));
}

using QTreeMessageTest = testing::SpatialWorldTest;

TEST_F(QTreeMessageTest, SplitPartJoinsOnlyTheLeavesOfTheOldLineItMeets) {
  Owned<TRectEntityQTree> t(DividedRoot8());
  Owned<TPolyLineElement> old(Make<TPolyLineElement>({{1, 1}, {5, 1}}));
  Owned<TPolyLineElement> part(Make<TPolyLineElement>({{1, 1}, {2, 1}}));
  Owned<TPolyLineElement> away(Make<TPolyLineElement>({{5, 5}, {6, 6}}));
  t->InsertIntoLeaves(old.get());
  ASSERT_EQ(old->GetOwnersCount(), 2);
  SendToOwners(old.get(), 64, part.get());
  SendToOwners(old.get(), 64, away.get());
  Deliver();
  EXPECT_GE(t->Quarter(0)->IndexOf(part.get()), 0);
  EXPECT_EQ(t->Quarter(1)->IndexOf(part.get()), -1);
  EXPECT_EQ(t->Quarter(3)->IndexOf(away.get()), -1);
  EXPECT_EQ(t->Quarter(1)->IndexOf(away.get()), -1);
  EXPECT_GE(t->Quarter(0)->IndexOf(old.get()), 0);
  EXPECT_GE(t->Quarter(1)->IndexOf(old.get()), 0);
}

// --- all elements at once, and each answer once ---

// A tree's cells, each leaf's children and each element's owners, written
// out with cells named by their path of quarters from the root and
// elements by their place in the list that was indexed.
void DescribeCell(const TQTree* cell, const std::string& path, const std::vector<TElement*>& elements,
                  std::vector<std::string>& out) {
  std::string line = path + " at " + std::to_string(cell->GetQXMin()) + "," + std::to_string(cell->GetQYMin()) +
                     " side " + std::to_string(cell->Side()) + " level " + std::to_string(cell->Level) +
                     " capacity " + std::to_string(cell->MaxLeafCount);
  if (cell->IsDivided()) {
    out.push_back(line + " divided");
    for (int i = 0; i < 4; ++i) DescribeCell(cell->Quarter(i), path + std::to_string(i), elements, out);
    return;
  }
  line += " holds";
  for (TElement* e : cell->Children()) {
    const auto at = std::find(elements.begin(), elements.end(), e);
    line += " " + (at == elements.end() ? std::string("?") : std::to_string(at - elements.begin()));
  }
  out.push_back(line);
}

std::string PathOf(TElement* owner, const TQTree* root) {
  std::string path;
  for (TElement* c = owner; c && c != root;) {
    TElement* up = c->FindOwnerByClass(TQTree::StaticClass());
    auto* parent = up ? up->As<TQTree>() : nullptr;
    if (!parent) return "elsewhere";
    path.insert(0, std::to_string(parent->IndexOf(c)));
    c = parent;
  }
  return "root" + path;
}

std::vector<std::string> Describe(const TQTree* root, const std::vector<TElement*>& elements) {
  std::vector<std::string> out;
  DescribeCell(root, "root", elements, out);
  for (size_t i = 0; i < elements.size(); ++i) {
    std::string line = "element " + std::to_string(i) + " owners";
    for (int k = 0; k < elements[i]->GetOwnersCount(); ++k) {
      TElement* o = elements[i]->GetOwner(k);
      line += " " + (o && o->Is<TQTree>() ? PathOf(o, root) : o ? o->GetName() : std::string("nil"));
    }
    out.push_back(line);
  }
  return out;
}

// Boxes on a coarse grid over [lo, lo + extent] so that many lie on cell
// borders, some of no extent at all.
std::vector<TElement*> GridBoxes(TEntity* layer, int count, double lo, double extent, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> at(0, static_cast<int>(extent) * 2), size(0, 6);
  std::vector<TElement*> out;
  for (int i = 0; i < count; ++i) {
    const double x = lo + at(rng) / 2.0, y = lo + at(rng) / 2.0;
    TRectEntity* b = Box(x, y, std::min(lo + extent, x + size(rng) / 2.0), std::min(lo + extent, y + size(rng) / 2.0));
    layer->SetNextElement(b);
    out.push_back(b);
  }
  return out;
}

// Short lines of two or three vertices over [0, extent], a box among every
// ten, and first a line whose box meets the root's corner while the line
// passes it by.
std::vector<TElement*> LinesPassingBy(TEntity* layer, int count, double extent, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> at(0, static_cast<int>(extent) * 2), step(-6, 6);
  std::vector<TElement*> v;
  TPolyLineElement* outside = testing::MakeFrom<TPolyLineElement>({{-1, 0.5}, {0.5, -1}});
  layer->SetNextElement(outside);
  v.push_back(outside);
  for (int i = 0; i < count; ++i) {
    const double x = at(rng) / 2.0, y = at(rng) / 2.0;
    std::vector<testing::XY> pts{{x, y}, {x + step(rng) / 2.0, y + step(rng) / 2.0}};
    if (i % 3 == 0) pts.push_back({pts[1].x + step(rng) / 2.0, pts[0].y});
    TPolyLineElement* line = testing::MakeFrom<TPolyLineElement>(pts);
    layer->SetNextElement(line);
    v.push_back(line);
    if (i % 10 == 0) v.push_back(GridBoxes(layer, 1, 0, extent, seed + static_cast<unsigned>(i))[0]);
  }
  return v;
}

TEST(QTreeTest, InsertingAllAtOnceBuildsTheTreeOfInsertingOneByOne) {
  struct Row {
    const char* what;
    int capacity;
    int side;
    double corner;
    std::function<std::vector<TElement*>(TEntity* layer, TEntity* other)> elements;
  };
  const Row rows[] = {
      {"boxes on borders, capacity 4", 4, 16, 0,
       [](TEntity* layer, TEntity* other) {
         std::vector<TElement*> v = GridBoxes(layer, 300, 0, 16, 3);
         // Owners that came before the tree keep their places.
         for (size_t i = 0; i < v.size(); i += 7) other->SetNextElement(v[i]);
         return v;
       }},
      {"capacity 1 divides down to side 1", 1, 8, -8, [](TEntity* layer, TEntity*) { return GridBoxes(layer, 60, -8, 8, 4); }},
      {"default capacity, negative corner", 0, 64, -64,
       [](TEntity* layer, TEntity*) { return GridBoxes(layer, 700, -64, 40, 5); }},
      {"every box covers the root", 0, 8, 0,
       [](TEntity* layer, TEntity*) {
         std::vector<TElement*> v;
         for (int i = 0; i < 65; ++i) {
           v.push_back(Box(0, 0, 8, 8));
           layer->SetNextElement(v.back());
         }
         return v;
       }},
      {"a root of side 1", 2, 1, 0, [](TEntity* layer, TEntity*) { return GridBoxes(layer, 20, 0, 1, 6); }},
      {"an unsized root", 2, 0, 0, [](TEntity* layer, TEntity*) { return GridBoxes(layer, 20, -1, 2, 7); }},
      {"boxes outside the root, nil and no box", 3, 8, 0,
       [](TEntity* layer, TEntity*) {
         std::vector<TElement*> v = GridBoxes(layer, 40, -4, 16, 8);
         v.insert(v.begin() + 5, nullptr);
         TElement* plain = new TOwnerElement();
         layer->SetNextElement(plain);
         v.insert(v.begin() + 9, plain);
         return v;
       }},
      {"an element twice", 3, 8, 0,
       [](TEntity* layer, TEntity*) {
         std::vector<TElement*> v = GridBoxes(layer, 40, 0, 8, 9);
         v.push_back(v[3]);
         return v;
       }},
      {"an element twice among elements another tree holds", 3, 8, 0,
       [](TEntity* layer, TEntity* other) {
         std::vector<TElement*> v = GridBoxes(layer, 40, 0, 8, 15);
         auto* held = new TRectEntityQTree();
         held->MaxLeafCount = 2;
         other->SetNextElement(held);
         held->Fill(v);
         v.push_back(v[7]);
         v.insert(v.begin() + 3, v[30]);
         return v;
       }},
      {"a line among the boxes", 3, 8, 0,
       [](TEntity* layer, TEntity*) {
         std::vector<TElement*> v = GridBoxes(layer, 40, 0, 8, 10);
         TPolyLineElement* line = Make<TPolyLineElement>({{0.5, 0.5}, {7.5, 0.5}, {7.5, 7.5}});
         layer->SetNextElement(line);
         v.insert(v.begin() + 20, line);
         return v;
       }},
      // Lines whose boxes meet cells the lines pass by: the leaves refuse
      // them as they arrive and when their parents divide, and a refused
      // arrival divides a leaf it finds full.
      {"lines passing by cells, capacity 2", 2, 16, 0,
       [](TEntity* layer, TEntity*) { return LinesPassingBy(layer, 120, 16, 12); }},
      {"lines passing by cells, capacity 1", 1, 8, 0,
       [](TEntity* layer, TEntity*) { return LinesPassingBy(layer, 60, 8, 13); }},
      // Areas meet cells by their boxes; a line whose stored box is smaller
      // than its points passes cells beyond that box.
      {"areas among lines, a line beyond its box", 2, 16, 0,
       [](TEntity* layer, TEntity*) {
         std::vector<TElement*> v = LinesPassingBy(layer, 80, 16, 14);
         for (int i = 0; i < 30; ++i) {
           const double x = (i * 7) % 15, y = (i * 5) % 15;
           TAreaElement* area = Make<TAreaElement>({{x, y}, {x + 1.5, y}, {x + 0.5, y + 1.5}, {x, y}});
           layer->SetNextElement(area);
           v.insert(v.begin() + 2 * i, area);
         }
         TPolyLineElement* beyond = Make<TPolyLineElement>({{10, 9}, {14.5, 14.5}, {9.5, 14}});
         beyond->SetBounds(TRectRec{0.6, 0.6, 0.9, 0.9});
         layer->SetNextElement(beyond);
         v.insert(v.begin() + 40, beyond);
         return v;
       }},
      // Segments ending on cell edges and just short of them, reaching far
      // past the root, a line of one vertex, one with a vertex that is no
      // number, and one of many vertices: the leaves a line meets are those
      // its segments cross, whatever their coordinates.
      {"lines on and near cell edges, far out, degenerate", 2, 16, -8,
       [](TEntity* layer, TEntity*) {
         const double nan = std::numeric_limits<double>::quiet_NaN();
         const std::vector<std::vector<testing::XY>> lines = {
             {{-8, -8}, {0, 0}, {8, -8}},
             {{-0.000001, 4}, {-4, 7.999999}},
             {{0, -8}, {0, 8}},
             {{-7.5, 0.5}, {1e12, 0.5}, {1e12, -1e12}},
             {{-1e15, 2}, {-7, 2.5}, {-6.5, -1e15}},
             {{3, 3}},
             {{1, 1}, {nan, 2}, {2, 6}, {4, 6}},
             {{-6, 6}, {-2, 2}, {2, 6}, {6, 2}, {7.5, 7.5}, {-7.5, 7.5}, {-7.5, -7.5}, {4, -4}},
         };
         std::vector<TElement*> v = LinesPassingBy(layer, 40, 8, 15);
         for (size_t i = 0; i < lines.size(); ++i) {
           TPolyLineElement* line = testing::MakeFrom<TPolyLineElement>(lines[i]);
           layer->SetNextElement(line);
           v.insert(v.begin() + static_cast<std::ptrdiff_t>(3 * i), line);
         }
         return v;
       }},
      // Lines running from one side of their boxes to the other, across a
      // middle line of the root only where their boxes reach less than a
      // unit past it, into quarters nothing else divides.
      {"lines across a middle line only past the root", 2, 16, 0,
       [](TEntity* layer, TEntity*) {
         std::vector<TElement*> v{Box(1, 1, 2, 2), Box(2, 2, 3, 3), Box(3, 1, 4, 2)};
         v.push_back(Make<TPolyLineElement>({{7.5, 2}, {7.9, -0.2}, {8.6, -0.4}}));
         v.push_back(Make<TPolyLineElement>({{2, 7.5}, {-0.2, 7.9}, {-0.4, 8.6}}));
         v.push_back(Make<TPolyLineElement>({{5, 9}, {7.5, 9.5}, {8.5, 9.2}, {11, 10}}));
         v.push_back(Make<TPolyLineElement>({{7.5, 14}, {7.9, 16.2}, {8.6, 16.4}}));
         v.push_back(Make<TPolyLineElement>({{14, 7.5}, {16.2, 7.9}, {16.4, 8.6}}));
         // Its stored box reaches across the middle line its points stay below.
         TPolyLineElement* taller = Make<TPolyLineElement>({{10, 2}, {11, 3}});
         taller->SetBounds(TRectRec{10, 2, 11, 9});
         v.push_back(taller);
         for (TElement* e : v) layer->SetNextElement(e);
         return v;
       }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Owned<TEntity> layer(new TOwnerEntity()), other(new TOwnerEntity());
    layer->SetName("layer");
    other->SetName("other");
    const std::vector<TElement*> elements = r.elements(layer.get(), other.get());
    std::vector<TElement*> indexed;
    for (TElement* e : elements)
      if (e && std::find(indexed.begin(), indexed.end(), e) == indexed.end()) indexed.push_back(e);
    // The windows' answers, which read what the tree knows of elements
    // passing by its cells; with the walk's answers after them.
    auto windows = [&](TQTree* t, bool walks, std::vector<std::string>& d) {
      auto number = [&](TElement* e) { return std::to_string(std::find(indexed.begin(), indexed.end(), e) - indexed.begin()); };
      for (double x = r.corner - 1; x < r.corner + r.side + 1; x += 1.5)
        for (double y = r.corner - 1; y < r.corner + r.side + 1; y += 2.5) {
          std::vector<TElement*> found;
          t->ElementsInWindow(x, y, x + 2, y + 1, 0, found);
          std::string line = "window";
          for (TElement* e : found) line += " " + number(e);
          if (walks) {
            line += " walk";
            TQTreeWalker w;
            for (TElement* e = w.First(t, x, y, x + 2, y + 1, 0); e; e = w.Next()) line += " " + number(e);
          }
          d.push_back(line);
        }
    };
    auto build = [&](bool atOnce) {
      Owned<TRectEntityQTree> t(new TRectEntityQTree());
      t->MaxLeafCount = r.capacity;
      t->SetQXMin(r.corner);
      t->SetQYMin(r.corner);
      t->SetQWidth(r.side);
      if (atOnce) {
        t->InsertAllIntoLeaves(elements);
      } else {
        for (TElement* e : elements) t->InsertIntoLeaves(e);
      }
      std::vector<std::string> d = Describe(t.get(), indexed);
      windows(t.get(), false, d);
      // The leaves only hold the elements: the layer keeps them.
      t.reset();
      for (TElement* e : indexed) EXPECT_EQ(e->GetOwner(0), layer.get());
      return d;
    };
    const std::vector<std::string> oneByOne = build(false);
    EXPECT_EQ(build(true), oneByOne);
    // Filling an unsized root sizes it for all the valid boxes and places
    // the elements as inserting them one by one into that root would,
    // whatever lies between them (nil, no box, one given twice); with the
    // walks prepared, windows answer from the start as the cells of the
    // tree built one by one and then prepared do.
    enum How { kOneByOne, kFill, kFillPrepared };
    auto fill = [&](How how) {
      Owned<TRectEntityQTree> t(new TRectEntityQTree());
      t->MaxLeafCount = r.capacity;
      if (how != kOneByOne) {
        t->Fill(elements, how == kFillPrepared);
      } else {
        std::vector<TElement*> boxed;
        constexpr double kInf = std::numeric_limits<double>::infinity();
        TRectRec all{kInf, kInf, -kInf, -kInf};
        for (TElement* e : elements) {
          auto* re = e ? e->As<TRectEntity>() : nullptr;
          if (!re || !(re->GetMinX() <= re->GetMaxX() && re->GetMinY() <= re->GetMaxY())) continue;
          all = {std::min(all.MinX, re->GetMinX()), std::min(all.MinY, re->GetMinY()),
                 std::max(all.MaxX, re->GetMaxX()), std::max(all.MaxY, re->GetMaxY())};
          boxed.push_back(e);
        }
        t->SetRootForBox(all.MinX, all.MinY, all.MaxX, all.MaxY);
        for (TElement* e : boxed) t->InsertIntoLeaves(e);
        t->PrepareWalks();
      }
      std::vector<std::string> d = Describe(t.get(), indexed);
      windows(t.get(), true, d);
      return d;
    };
    const std::vector<std::string> oneByOneFilled = fill(kOneByOne);
    EXPECT_EQ(fill(kFill), oneByOneFilled);
    EXPECT_EQ(fill(kFillPrepared), oneByOneFilled);
  }
  // A tree that already holds something takes the rest one by one.
  Owned<TEntity> layer(new TOwnerEntity());
  const std::vector<TElement*> v = GridBoxes(layer.get(), 50, 0, 8, 11);
  auto build = [&](bool atOnce) {
    Owned<TRectEntityQTree> t(new TRectEntityQTree());
    t->MaxLeafCount = 3;
    t->SetQWidth(8);
    t->InsertIntoLeaves(v[0]);
    if (atOnce)
      t->InsertAllIntoLeaves(std::vector<TElement*>(v.begin() + 1, v.end()));
    else
      for (size_t i = 1; i < v.size(); ++i) t->InsertIntoLeaves(v[i]);
    return Describe(t.get(), v);
  };
  const std::vector<std::string> oneByOne = build(false);
  EXPECT_EQ(build(true), oneByOne);
}

// Lines as wide as the plan's short form of their segments holds, and one
// unit wider, across a large root: straight, diagonal ones passing by most
// cells their boxes meet, and one beyond its stored box, among short lines
// and boxes that make the cells divide.
TEST(QTreeTest, WideLinesBuildAtOnceAsOneByOne) {
  Owned<TEntity> layer(new TOwnerEntity());
  layer->SetName("layer");
  std::vector<TElement*> elements = LinesPassingBy(layer.get(), 300, 131000, 21);
  const std::vector<std::vector<testing::XY>> wide = {
      {{0.5, 10.5}, {65534.5, 20.5}},
      {{0.5, 30.5}, {65535.5, 40.5}},
      {{100.25, 0.5}, {110.75, 65534.5}, {120, 200}},
      {{200.25, 0.5}, {210.75, 65535.5}, {220, 200}},
      {{1000.5, 1000.5}, {66534.5, 66000.5}},
      {{1000.5, 2000.5}, {66535.5, 3000.5}, {1500, 67535.5}},
      {{5, 5}, {131000, 131000}},
      {{7, 65000}, {65539.5, 7.5}},
      {{64000.5, 64000.5}, {64001, 64001}},
      // Its last segment starts on the last edge the short form would hold.
      {{0.5, 65520.5}, {65535.5, 65530.5}, {65534.5, 65540.5}},
  };
  for (size_t i = 0; i < wide.size(); ++i) {
    TPolyLineElement* line = testing::MakeFrom<TPolyLineElement>(wide[i]);
    layer->SetNextElement(line);
    elements.insert(elements.begin() + static_cast<std::ptrdiff_t>(20 * i), line);
  }
  // Its stored box is smaller than its points.
  TPolyLineElement* beyond = testing::MakeFrom<TPolyLineElement>({{30000, 30000}, {60000, 61000}});
  beyond->SetBounds(TRectRec{30000, 30000, 30001, 30001});
  layer->SetNextElement(beyond);
  elements.insert(elements.begin() + 77, beyond);
  // Small cells where that segment ends.
  for (TElement* b : GridBoxes(layer.get(), 40, 65520, 24, 23)) elements.push_back(b);

  std::mt19937 rng(22);
  std::uniform_real_distribution<double> at(-10, 131072), side(0, 3000);
  std::vector<TRectRec> windows;
  for (int i = 0; i < 400; ++i) {
    const double x = at(rng), y = at(rng);
    windows.push_back({x, y, x + side(rng), y + side(rng) / 4});
  }
  auto build = [&](bool atOnce) {
    Owned<TRectEntityQTree> t(new TRectEntityQTree());
    t->MaxLeafCount = 2;
    t->SetQWidth(131072);
    if (atOnce) {
      t->InsertAllIntoLeaves(elements);
    } else {
      for (TElement* e : elements) t->InsertIntoLeaves(e);
    }
    std::vector<std::string> d = Describe(t.get(), elements);
    for (const TRectRec& w : windows) {
      std::vector<TElement*> found;
      t->ElementsInWindow(w.MinX, w.MinY, w.MaxX, w.MaxY, 0, found);
      std::string line = "window";
      for (TElement* e : found)
        line += " " + std::to_string(std::find(elements.begin(), elements.end(), e) - elements.begin());
      d.push_back(line);
    }
    return d;
  };
  const std::vector<std::string> oneByOne = build(false);
  EXPECT_EQ(build(true), oneByOne);
}

// The walk's answers that meet the widened window by their own test (a
// line by its segments), each at its first.
// Whether the element meets the closed window, worked out apart from the
// index: a line when one of its segments has an end inside the window or
// crosses one of its four sides (exact on the half-metre grid the layers
// and windows lie on), anything else by its box.
bool MeetsClosedWindow(TElement* e, double minX, double minY, double maxX, double maxY) {
  auto* r = e->As<TRectEntity>();
  auto* line = e->As<TPolyLineElement>();
  if (!line) return r->IntersectsRect(minX, minY, maxX, maxY);
  std::vector<TPointRec> pts;
  line->GetPoints(pts);
  const auto inside = [&](const TPointRec& p) { return p.X >= minX && p.X <= maxX && p.Y >= minY && p.Y <= maxY; };
  // The segment meets the side at u = c (u the x axis when alongX is
  // false), its other coordinate within lo..hi: compared multiplied out.
  const auto crosses = [](const TPointRec& a, const TPointRec& b, bool alongX, double c, double lo, double hi) {
    const double au = alongX ? a.Y : a.X, bu = alongX ? b.Y : b.X;
    const double av = alongX ? a.X : a.Y, bv = alongX ? b.X : b.Y;
    if (au == bu || c < std::min(au, bu) || c > std::max(au, bu)) return false;
    double du = bu - au, num = (c - au) * (bv - av);
    double from = (lo - av) * du, to = (hi - av) * du;
    if (du < 0) std::swap(from, to);
    return num >= from && num <= to;
  };
  for (size_t i = 1; i < pts.size(); ++i) {
    const TPointRec& a = pts[i - 1];
    const TPointRec& b = pts[i];
    if (inside(a) || inside(b) || crosses(a, b, false, minX, minY, maxY) || crosses(a, b, false, maxX, minY, maxY) ||
        crosses(a, b, true, minY, minX, maxX) || crosses(a, b, true, maxY, minX, maxX))
      return true;
  }
  return false;
}

std::vector<TElement*> FirstAnswers(TQTree* tree, const TRectRec& w, double margin) {
  std::vector<TElement*> out;
  TQTreeWalker walker;
  for (TElement* e = walker.First(tree, w.MinX, w.MinY, w.MaxX, w.MaxY, margin); e; e = walker.Next())
    if (std::find(out.begin(), out.end(), e) == out.end() &&
        MeetsClosedWindow(e, w.MinX - margin, w.MinY - margin, w.MaxX + margin, w.MaxY + margin))
      out.push_back(e);
  return out;
}

// Trees whose every element sits in just the leaves its box meets, and
// trees changed so that some do not: each window answers every element the
// walk answers that meets it (a line by its segments), once, where the
// walk answers it first, and, where all boxes lie within the root, just
// the boxes the window meets.
TEST(QTreeTest, EachElementOnceWhereTheWalkFirstAnswersIt) {
  struct Row {
    const char* what;
    // Whether the answers are the boxes the window meets.
    bool byScan;
    std::function<void(TRectEntityQTree* tree, TEntity* layer, std::vector<TRectEntity*>& boxes)> build;
  };
  auto grid = [](TEntity* layer, std::vector<TRectEntity*>& boxes, unsigned seed) {
    for (TElement* e : GridBoxes(layer, 250, 0, 16, seed)) boxes.push_back(e->As<TRectEntity>());
  };
  const Row rows[] = {
      {"all at once", true,
       [&](TRectEntityQTree* t, TEntity* layer, std::vector<TRectEntity*>& boxes) {
         grid(layer, boxes, 21);
         t->InsertAllIntoLeaves(std::vector<TElement*>(boxes.begin(), boxes.end()));
       }},
      // A tree built at once walks its cells until walks have cost what
      // laying them out would; laid out at once, it answers from the layout.
      {"all at once, laid out at once", true,
       [&](TRectEntityQTree* t, TEntity* layer, std::vector<TRectEntity*>& boxes) {
         grid(layer, boxes, 21);
         t->InsertAllIntoLeaves(std::vector<TElement*>(boxes.begin(), boxes.end()));
         t->PrepareWalks();
       }},
      {"one by one", true,
       [&](TRectEntityQTree* t, TEntity* layer, std::vector<TRectEntity*>& boxes) {
         grid(layer, boxes, 22);
         for (TRectEntity* b : boxes) t->InsertIntoLeaves(b);
       }},
      {"an element indexed twice", true,
       [&](TRectEntityQTree* t, TEntity* layer, std::vector<TRectEntity*>& boxes) {
         grid(layer, boxes, 23);
         for (TRectEntity* b : boxes) t->InsertIntoLeaves(b);
         t->InsertIntoLeaves(boxes[10]);
       }},
      {"a box inserted below the root", true,
       [&](TRectEntityQTree* t, TEntity* layer, std::vector<TRectEntity*>& boxes) {
         grid(layer, boxes, 24);
         for (TRectEntity* b : boxes) t->InsertIntoLeaves(b);
         // Only the right half takes it; the walk finds it there alone.
         TRectEntity* b = Box(7, 3, 9, 4);
         layer->SetNextElement(b);
         boxes.push_back(b);
         t->Quarter(1)->InsertBox(b, TRectRec{7, 3, 9, 4});
       }},
      {"an element freed", true,
       [&](TRectEntityQTree* t, TEntity* layer, std::vector<TRectEntity*>& boxes) {
         grid(layer, boxes, 25);
         for (TRectEntity* b : boxes) t->InsertIntoLeaves(b);
         boxes[30]->Free();
         boxes.erase(boxes.begin() + 30);
       }},
      {"grown towards negative coordinates past a box on the old left edge", true,
       [&](TRectEntityQTree* t, TEntity* layer, std::vector<TRectEntity*>& boxes) {
         grid(layer, boxes, 26);
         for (TRectEntity* b : boxes) t->AddElement(b);
         ASSERT_TRUE(t->IsDivided());
         TRectEntity* edge = Box(0, 3, 1, 4);
         TRectEntity* far = Box(-9, -9, -8.5, -8.5);
         for (TRectEntity* b : {edge, far}) {
           layer->SetNextElement(b);
           boxes.push_back(b);
           t->AddElement(b);
         }
       }},
      {"lines among the boxes", false,
       [&](TRectEntityQTree* t, TEntity* layer, std::vector<TRectEntity*>& boxes) {
         grid(layer, boxes, 27);
         for (TRectEntity* b : boxes) t->InsertIntoLeaves(b);
         for (auto* line : {Make<TPolyLineElement>({{0.5, 0.5}, {15.5, 0.5}, {15.5, 15.5}}),
                            Make<TPolyLineElement>({{2, 14}, {14, 2}})}) {
           layer->SetNextElement(line);
           t->InsertIntoLeaves(line);
         }
       }},
  };
  // Windows: the whole root and beyond, cells' borders, a leaf's inside,
  // points, lines of no width, the root's own edges, nothing, and edges a
  // hair beside the boxes' edges, one turned inside out.
  const TRectRec windows[] = {
      {5, 5, 3, 3},
      {1.5 + 1e-9, 2.5 + 1e-9, 5.5 - 1e-9, 6.5 - 1e-9}, {8 + 1e-9, 0.5 - 1e-9, 11.5 - 1e-9, 3 + 1e-9},
      {-20, -20, 20, 20}, {0, 0, 16, 16},   {0, 0, 4, 4},       {4, 4, 8, 8},     {3.5, 3.5, 8.5, 12},
      {8, 8, 8, 8},       {1.2, 1.3, 1.4, 1.6}, {0, 8, 16, 8},  {7.9, 0, 8.1, 16}, {20, 20, 30, 30},
      {0, 0, 0, 0},       {16, 16, 16, 16}, {0, 2, 0, 9},       {-1, 3, 0, 4},    {2, 2, 2.5, 2.5},
      {12, 0, 16, 4},     {4, 12, 4.5, 12.5}, {-0.5, -0.5, 0.5, 0.5},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Owned<TEntity> layer(new TOwnerEntity());
    Owned<TRectEntityQTree> t(new TRectEntityQTree());
    t->MaxLeafCount = 4;
    t->SetQWidth(16);
    std::vector<TRectEntity*> boxes;
    r.build(t.get(), layer.get(), boxes);
    std::vector<TElement*> found;
    // Twice over: the second round reads what the first one made.
    for (int round = 0; round < 2; ++round)
      for (const TRectRec& w : windows)
        for (double margin : {0.0, 0.5}) {
          SCOPED_TRACE(::testing::Message() << w.MinX << "," << w.MinY << " - " << w.MaxX << "," << w.MaxY << " margin "
                                            << margin << " round " << round);
          t->ElementsInWindow(w.MinX, w.MinY, w.MaxX, w.MaxY, margin, found);
          EXPECT_EQ(found, FirstAnswers(t.get(), w, margin));
          // A window turned inside out reaches only cells spanning it.
          if (!r.byScan || w.MinX > w.MaxX) continue;
          std::set<TElement*> met;
          for (TRectEntity* b : boxes)
            if (b->IntersectsRect(w.MinX - margin, w.MinY - margin, w.MaxX + margin, w.MaxY + margin)) met.insert(b);
          EXPECT_EQ(std::set<TElement*>(found.begin(), found.end()), met);
          EXPECT_EQ(found.size(), met.size());
        }
  }
}

TEST(QTreeTest, IndexBuildingTool) {
  ScopedHeadlessServices services;
  Owned<TEntity> layer(new TOwnerEntity());
  for (int i = 0; i < 100; ++i) layer->SetNextElement(Box(i, i % 7, i + 0.5, i % 7 + 0.5));
  layer->SetNextElement(new TOwnerElement());
  Owned<TAddEntityToQTree> tool(new TAddEntityToQTree());
  tool->SetInput(layer.get());
  tool->DoIt();
  auto* tree = tool->GetOutput() ? tool->GetOutput()->As<TRectEntityQTree>() : nullptr;
  ASSERT_NE(tree, nullptr);
  Owned<TRectEntityQTree> keep(tree);
  EXPECT_EQ(tree->GetName(), "REQT");
  EXPECT_EQ(WalkSet(tree, -1000, -1000, 1000, 1000).size(), 100u);

  // An output of another class ends the run; so does an input that is no container.
  Owned<TEntity> other(new TOwnerEntity());
  Owned<TAddEntityToQTree> second(new TAddEntityToQTree());
  second->SetInput(layer.get());
  second->SetOutput(other.get());
  second->DoIt();
  EXPECT_EQ(second->GetOutput(), other.get());
  EXPECT_EQ(other->GetCount(), 0);
  Owned<TElement> plain(new TOwnerElement());
  Owned<TAddEntityToQTree> third(new TAddEntityToQTree());
  third->SetInput(plain.get());
  third->DoIt();
  EXPECT_EQ(third->GetOutput(), nullptr);
}

// A layer of a few hundred elements of every kind a layer holds (boxes,
// lines, areas, a box shrunk to a point, boxes on the grid's cell borders),
// with a hole in its middle, a long line across a corner of the hole, an
// element whose box is not valid and one that is no rectangle entity.
struct FillLayer {
  Owned<TEntity> layer{new TOwnerEntity()};
  TPolyLineElement* across = nullptr;
  TRectEntity* corner = nullptr;
  FillLayer() {
    std::mt19937 rng(113);
    std::uniform_real_distribution<double> at(0, 2000), side(0.5, 60);
    const auto outsideHole = [](double x1, double y1, double x2, double y2) {
      return x2 < 900 || x1 > 1100 || y2 < 900 || y1 > 1100;
    };
    for (int i = 0; i < 700; ++i) {
      double x = at(rng), y = at(rng);
      const double w = side(rng), h = side(rng);
      // Every fourth on whole numbers, so that edges fall on cell borders.
      if (i % 4 == 0) {
        x = std::floor(x / 16) * 16;
        y = std::floor(y / 16) * 16;
      }
      if (!outsideHole(x, y, x + 2 * w, y + 2 * h)) continue;
      switch (i % 3) {
        case 0: layer->SetNextElement(Box(x, y, x + w, y + h)); break;
        case 1: layer->SetNextElement(testing::MakeFrom<TPolyLineElement>({{x, y}, {x + 2 * w, y + h / 2}, {x + w, y + 2 * h}})); break;
        default: layer->SetNextElement(testing::MakeFrom<TAreaElement>({{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}})); break;
      }
    }
    corner = Box(1500, 300, 1500, 300);
    layer->SetNextElement(corner);
    across = testing::MakeFrom<TPolyLineElement>({{1100, 1000}, {1000, 1100}});
    layer->SetNextElement(across);
    auto* invalid = new TRectEntity();
    invalid->SetBounds(TRectRec{5, 5, 4, 4});
    layer->SetNextElement(invalid);
    layer->SetNextElement(new TOwnerElement());
  }
  // The rectangle entities with valid boxes: what an index holds.
  std::vector<TElement*> Indexed() const {
    std::vector<TElement*> out;
    for (TElement* e : layer->Children())
      if (auto* r = e->As<TRectEntity>(); r && r->GetMinX() <= r->GetMaxX() && r->GetMinY() <= r->GetMaxY())
        out.push_back(e);
    return out;
  }
};

struct FillQuery {
  const char* what;
  TRectRec w;
  // -1: whatever the boxes decide.
  int expected;
};

// Windows with nothing in them, touching elements and the extent at an edge
// or a corner, shrunk to a point, the whole extent and beyond it, within a
// line's box beside the line, and a few hundred anywhere.
std::vector<FillQuery> FillQueries(const FillLayer& l) {
  const TRectEntity* all = nullptr;
  TRectRec x{1e300, 1e300, -1e300, -1e300};
  for (TElement* e : l.Indexed()) {
    all = static_cast<TRectEntity*>(e);
    x = {std::min(x.MinX, all->GetMinX()), std::min(x.MinY, all->GetMinY()), std::max(x.MaxX, all->GetMaxX()),
         std::max(x.MaxY, all->GetMaxY())};
  }
  std::vector<FillQuery> q = {
      {"far from the layer", {5000, 5000, 6000, 6000}, 0},
      {"in the hole", {910, 910, 990, 990}, 0},
      {"beside the extent, touching nothing", {x.MaxX + 1, x.MinY, x.MaxX + 50, x.MaxY}, 0},
      {"touching the extent's low corner", {x.MinX - 10, x.MinY - 10, x.MinX, x.MinY}, -1},
      {"touching the extent's right edge", {x.MaxX, x.MinY, x.MaxX + 10, x.MaxY}, -1},
      {"a point on a point-sized box", {1500, 300, 1500, 300}, -1},
      {"touching a point-sized box", {1490, 290, 1500, 300}, -1},
      {"on a cell border", {1024, 0, 1024, 2100}, -1},
      {"along a border of 16", {0, 512, 2100, 512}, -1},
      {"the whole extent", x, -1},
      {"beyond the extent", {x.MinX - 100, x.MinY - 100, x.MaxX + 100, x.MaxY + 100}, -1},
      {"a line's box beside the line", {1080, 1080, 1099, 1099}, -1},
      {"on the line in the hole", {1045, 1045, 1055, 1055}, 1},
  };
  std::mt19937 rng(114);
  std::uniform_real_distribution<double> at(-50, 2050), side(0, 300);
  for (int i = 0; i < 300; ++i) {
    const double wx = at(rng), wy = at(rng);
    q.push_back({"anywhere", {wx, wy, wx + side(rng), wy + side(rng)}, -1});
  }
  return q;
}

// What a tree answers for a window, as places in the layer.
std::vector<int> Answer(TQTree* tree, TEntity* layer, const TRectRec& w) {
  std::vector<TElement*> found;
  tree->ElementsInWindow(w.MinX, w.MinY, w.MaxX, w.MaxY, 0, found);
  std::vector<int> at;
  for (TElement* e : found) at.push_back(layer->IndexOf(e));
  std::sort(at.begin(), at.end());
  return at;
}

// The tree answers every element whose box meets the window and nothing
// else, lines aside; a line it answers when its segments meet the window,
// not when only its box or their boxes do. Whether any element is in the
// window goes by the boxes the leaves hold: true for any answer, false
// where no box meets the window.
void ExpectRightAnswers(TQTree* tree, TEntity* layer, const std::vector<FillQuery>& queries) {
  for (const FillQuery& q : queries) {
    SCOPED_TRACE(q.what);
    const std::vector<int> got = Answer(tree, layer, q.w);
    if (q.expected >= 0) {
      EXPECT_EQ(static_cast<int>(got.size()), q.expected);
    }
    bool anyBox = false;
    for (int i = 0; i < layer->GetCount(); ++i) {
      auto* r = layer->GetElement(i)->As<TRectEntity>();
      if (!r || !(r->GetMinX() <= r->GetMaxX() && r->GetMinY() <= r->GetMaxY())) {
        EXPECT_FALSE(std::binary_search(got.begin(), got.end(), i));
        continue;
      }
      const bool box = r->IntersectsRect(q.w.MinX, q.w.MinY, q.w.MaxX, q.w.MaxY);
      anyBox = anyBox || box;
      const bool answered = std::binary_search(got.begin(), got.end(), i);
      if (!r->Is<TPolyLineElement>()) {
        EXPECT_EQ(answered, box) << "element " << i;
      } else {
        EXPECT_EQ(answered, MeetsClosedWindow(r, q.w.MinX, q.w.MinY, q.w.MaxX, q.w.MaxY)) << "line " << i;
      }
    }
    const bool any = tree->AnyElementInRect(q.w.MinX, q.w.MinY, q.w.MaxX, q.w.MaxY);
    if (!got.empty()) EXPECT_TRUE(any);
    if (!anyBox) EXPECT_FALSE(any);
  }
}

TRectEntityQTree* FillByTool(TEntity* layer) {
  auto* tree = new TRectEntityQTree();
  Owned<TAddEntityToQTree> tool(new TAddEntityToQTree());
  tool->SetInput(layer);
  tool->SetOutput(tree);
  tool->DoIt();
  return tree;
}

TRectEntityQTree* FillOneByOne(TEntity* layer) {
  auto* tree = new TRectEntityQTree();
  for (TElement* e : layer->Children()) tree->SetNextRectEntity(e);
  return tree;
}

TEST(QTreeTest, LayerFilledAtOnceAnswersAsOneFilledElementByElement) {
  ScopedHeadlessServices services;
  FillLayer l;
  const std::vector<FillQuery> queries = FillQueries(l);
  Owned<TRectEntityQTree> filled(FillByTool(l.layer.get()));
  Owned<TRectEntityQTree> oneByOne(FillOneByOne(l.layer.get()));
  ASSERT_GT(filled->GetLeavesCount(), 16);
  for (const FillQuery& q : queries) {
    SCOPED_TRACE(q.what);
    EXPECT_EQ(Answer(filled.get(), l.layer.get(), q.w), Answer(oneByOne.get(), l.layer.get(), q.w));
    // The walk finds the same, each element at least once.
    EXPECT_EQ(WalkSet(filled.get(), q.w.MinX, q.w.MinY, q.w.MaxX, q.w.MaxY),
              WalkSet(oneByOne.get(), q.w.MinX, q.w.MinY, q.w.MaxX, q.w.MaxY));
  }
  ExpectRightAnswers(filled.get(), l.layer.get(), queries);
  // The whole extent finds every element with a valid box, once.
  EXPECT_EQ(Answer(filled.get(), l.layer.get(), queries[9].w).size(), l.Indexed().size());
  EXPECT_EQ(WalkSet(filled.get(), 1045, 1045, 1055, 1055), std::set<TElement*>{l.across});
  // The tool into a tree already holding elements adds them one by one.
  Owned<TEntity> more(new TOwnerEntity());
  TRectEntity* far = Box(9000, 9000, 9010, 9010);
  more->SetNextElement(far);
  Owned<TAddEntityToQTree> tool(new TAddEntityToQTree());
  tool->SetInput(more.get());
  tool->SetOutput(filled.get());
  tool->DoIt();
  EXPECT_EQ(WalkSet(filled.get(), 8990, 8990, 9000, 9000), std::set<TElement*>{far});
  EXPECT_EQ(Answer(filled.get(), l.layer.get(), queries[0].w), std::vector<int>{});
  RemoveFromQTreeCells(far);
}

// A random layer of boxes, points and lines of two segments on whole
// numbers, many of them on the cells' borders. A bent line's segments keep
// to two edges of its box: a window may meet its box beside it.
Owned<TEntity> RandomLayer(std::mt19937& rng) {
  std::uniform_int_distribution<int> at(0, 60), size(0, 6), kind(0, 3), count(80, 260);
  Owned<TEntity> layer(new TOwnerEntity());
  for (int i = 0, n = count(rng); i < n; ++i) {
    const double x = at(rng), y = at(rng), w = size(rng), h = size(rng);
    switch (kind(rng)) {
      case 0: layer->SetNextElement(Box(x, y, x + w, y + h)); break;
      case 1: {
        auto* point = new TPointElement();
        point->SetBounds(TRectRec{x, y, x, y});
        layer->SetNextElement(point);
        break;
      }
      case 2: layer->SetNextElement(testing::MakeFrom<TPolyLineElement>({{x, y}, {x + w, y + h}, {x + w, y}})); break;
      default: layer->SetNextElement(testing::MakeFrom<TPolyLineElement>({{x, y}, {x + w, y}, {x + w, y + h}})); break;
    }
  }
  return layer;
}

// The check on the random layers of seeds 1 to the last, each indexed at
// once by the tool and element by element; the rest of the check draws
// from the layer's generator.
using LayerCheck = std::function<void(std::mt19937& rng, TEntity* layer, TRectEntityQTree* filled,
                                      TRectEntityQTree* oneByOne)>;
void OnRandomLayers(unsigned lastSeed, const LayerCheck& check) {
  for (unsigned seed = 1; seed <= lastSeed && !::testing::Test::HasFatalFailure(); ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    Owned<TEntity> layer = RandomLayer(rng);
    Owned<TRectEntityQTree> filled(FillByTool(layer.get()));
    Owned<TRectEntityQTree> oneByOne(FillOneByOne(layer.get()));
    check(rng, layer.get(), filled.get(), oneByOne.get());
  }
}

// Random layers indexed at once by the tool and element by element: a pick
// with or without a tolerance gives, from either tree, the first element
// of the layer it hits, though the two trees cut their leaves differently.
TEST(QTreeTest, APickIsTheSameWhicheverWayTheLayerWasIndexed) {
  ScopedHeadlessServices services;
  int differentCuts = 0;
  OnRandomLayers(40, [&](std::mt19937& rng, TEntity* layer, TRectEntityQTree* filled, TRectEntityQTree* oneByOne) {
    differentCuts += filled->GetLeavesCount() != oneByOne->GetLeavesCount() ||
                     filled->GetQWidth() != oneByOne->GetQWidth();
    std::uniform_int_distribution<int> place(-4, 132);
    for (int k = 0; k < 150; ++k) {
      const double x = place(rng) / 2.0, y = place(rng) / 2.0;
      for (double tolerance : {0.0, 1.0}) {
        TElement* first = nullptr;
        for (TElement* e : layer->Children())
          if (e->As<TRectEntity>()->IsHit(x, y, tolerance)) {
            first = e;
            break;
          }
        ASSERT_EQ(filled->PickAt(x, y, tolerance), first) << x << ", " << y << " within " << tolerance;
        ASSERT_EQ(oneByOne->PickAt(x, y, tolerance), first) << x << ", " << y << " within " << tolerance;
      }
    }
  });
  EXPECT_GT(differentCuts, 10) << "the two ways must cut the leaves differently";
}

// Random layers indexed at once by the tool and element by element: a
// window gives, from either tree and each once, the elements that meet it
// (a line by its segments themselves, not by their boxes), though the two
// trees cut their leaves differently. Asked for candidates, a tree gives
// each once every element that meets the window and no element whose box
// passes it by.
TEST(QTreeTest, AWindowFindsTheSameWhicheverWayTheLayerWasIndexed) {
  ScopedHeadlessServices services;
  int linesBesideTheirSegments = 0;
  OnRandomLayers(60, [&](std::mt19937& rng, TEntity* layer, TRectEntityQTree* filled, TRectEntityQTree* oneByOne) {
    // Filled at once without being laid out for walks: the first windows
    // go down the cells themselves.
    Owned<TRectEntityQTree> cells(new TRectEntityQTree());
    cells->Fill(layer->Children());
    std::uniform_int_distribution<int> place(-8, 132), size(0, 16);
    for (int k = 0; k < 150; ++k) {
      const double x = place(rng) / 2.0, y = place(rng) / 2.0, w = size(rng) / 2.0, h = size(rng) / 2.0;
      const double margin = k % 3 == 0 ? 0.5 : 0;
      const double minX = x - margin, minY = y - margin, maxX = x + w + margin, maxY = y + h + margin;
      std::vector<TElement*> expected;
      for (TElement* e : layer->Children()) {
        auto* r = e->As<TRectEntity>();
        if (MeetsClosedWindow(e, minX, minY, maxX, maxY))
          expected.push_back(e);
        else if (r->MeetsRect(minX, minY, maxX, maxY))
          ++linesBesideTheirSegments;
      }
      std::sort(expected.begin(), expected.end());
      for (TRectEntityQTree* tree : {filled, oneByOne, cells.get()}) {
        std::vector<TElement*> found;
        tree->ElementsInWindow(x, y, x + w, y + h, margin, found);
        std::sort(found.begin(), found.end());
        ASSERT_EQ(found, expected) << x << ", " << y << " - " << x + w << ", " << y + h << " margin " << margin;
        tree->CandidatesInWindow(x, y, x + w, y + h, margin, found);
        std::sort(found.begin(), found.end());
        ASSERT_EQ(std::adjacent_find(found.begin(), found.end()), found.end()) << "a candidate came twice";
        ASSERT_TRUE(std::includes(found.begin(), found.end(), expected.begin(), expected.end()))
            << x << ", " << y << " - " << x + w << ", " << y + h << " margin " << margin;
        for (TElement* e : found) ASSERT_TRUE(e->As<TRectEntity>()->IntersectsRect(minX, minY, maxX, maxY));
      }
    }
  });
  EXPECT_GT(linesBesideTheirSegments, 100) << "windows must meet segments' boxes beside the segments";
}

// Lines against windows at their very edges and corners: a line meets the
// closed window when a segment touches it anywhere, and does not when only
// a segment's box does; the tree gives the same whether it was filled at
// once or element by element, and for a map feature holding the line.
TEST(QTreeTest, AWindowMeetsALineBySegmentsNotTheirBoxes) {
  ScopedHeadlessServices services;
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    std::vector<std::pair<double, double>> line;
    TRectRec window;
    double margin;
    bool meets;
  };
  const std::vector<Case> cases = {
      {"diagonal whose box only takes the window's corner", {{0, 0}, {10, 10}}, {8, 0, 10, 2}, 0, false},
      {"falling diagonal past the corner", {{0, 10}, {10, 0}}, {0, 0, 3, 3}, 0, false},
      {"diagonal through the window's corner point", {{0, 0}, {10, 10}}, {5, 0, 10, 5}, 0, true},
      {"diagonal ending on the window's edge", {{0, 0}, {4, 4}}, {4, 1, 8, 6}, 0, true},
      {"diagonal crossing the window", {{0, 0}, {10, 10}}, {4, 3, 6, 5}, 0, true},
      {"horizontal along the window's top", {{-5, 5}, {15, 5}}, {0, 0, 10, 5}, 0, true},
      {"vertical just beside the window", {{10.5, -5}, {10.5, 15}}, {0, 0, 10, 10}, 0, false},
      {"vertical beside the window, within the margin", {{10.5, -5}, {10.5, 15}}, {0, 0, 10, 10}, 0.5, true},
      {"second segment passing the corner", {{20, 20}, {12, 20}, {0, 8}}, {0, 10, 2, 12}, 0, true},
      {"both segments' boxes over the window, neither segment", {{0, 0}, {10, 10}, {20, 0}}, {9, 0, 11, 2}, 0,
       false},
      {"diagonal passing the window point", {{0, 0}, {10, 10}}, {7, 3, 7, 3}, 0, false},
      {"diagonal through the window point", {{0, 0}, {10, 10}}, {7, 7, 7, 7}, 0, true},
      {"segments to a vertex that is no number", {{0, 0}, {0, 2}, {kNaN, 5}, {10, 10}}, {4, 4, 6, 6}, 0, false},
      {"segment beside one to a vertex that is no number", {{5, 0}, {5, 10}, {kNaN, 5}}, {4, 4, 6, 6}, 0, true},
  };
  for (const Case& c : cases)
    for (bool asFeature : {false, true}) {
      SCOPED_TRACE(::testing::Message() << c.name << (asFeature ? ", a feature" : ""));
      Owned<TEntity> layer(new TOwnerEntity());
      // A box far off makes the trees' roots reach over several cells.
      layer->SetNextElement(Box(60, 60, 61, 61));
      auto* line = new TPolyLineElement();
      for (const auto& [x, y] : c.line) line->AddXY(x, y);
      line->RecalculateBoundsFromCoords();
      TElement* indexed = line;
      if (asFeature) {
        auto* feature = new TGeometryElement();
        feature->SetGeometry(line);
        indexed = feature;
      }
      layer->SetNextElement(indexed);
      Owned<TRectEntityQTree> filled(FillByTool(layer.get()));
      Owned<TRectEntityQTree> oneByOne(FillOneByOne(layer.get()));
      for (TRectEntityQTree* tree : {filled.get(), oneByOne.get()}) {
        std::vector<TElement*> found;
        tree->ElementsInWindow(c.window.MinX, c.window.MinY, c.window.MaxX, c.window.MaxY, c.margin, found);
        EXPECT_EQ(std::count(found.begin(), found.end(), indexed), c.meets ? 1 : 0);
      }
    }
}

// A hundred parallel lines of one segment, 150 m long at 45 degrees: a
// hatch 1 m apart, lines a centimetre apart and one line a hundred times.
// Each line's box covers nearly all the others; a line sits only in the
// leaves its segment crosses, so the tree stays small whichever way it was
// built (lines lying together divide the cells they cross, and only
// those, down to the smallest), and windows still find exactly the lines
// that cross them.
TEST(QTreeTest, LongLinesAlongOneAnotherKeepTheTreeSmall) {
  ScopedHeadlessServices services;
  const double along = 150 / std::sqrt(2.0);
  const struct {
    double apart;
    int entriesPerLine;
    int leaves;
  } rows[] = {{1.0, 20, 100}, {0.01, 500, 1500}, {0.0, 500, 1500}};
  for (const auto& [apart, entriesPerLine, leaves] : rows) {
    SCOPED_TRACE(apart);
    Owned<TEntity> layer(new TOwnerEntity());
    for (int i = 0; i < 100; ++i) {
      const double x = i * apart * std::sqrt(2.0);
      layer->SetNextElement(testing::MakeFrom<TPolyLineElement>({{x, 0}, {x + along, along}}));
    }
    Owned<TRectEntityQTree> filled(FillByTool(layer.get()));
    Owned<TRectEntityQTree> oneByOne(FillOneByOne(layer.get()));
    for (TRectEntityQTree* tree : {filled.get(), oneByOne.get()}) {
      // Some ten leaves a line of the hatch, a few hundred a line lying
      // with others: by their boxes, thousands.
      EXPECT_LE(tree->GetElementsCount(), 100 * entriesPerLine);
      EXPECT_LE(tree->GetLeavesCount(), leaves);
      for (double x = -4; x < 250; x += 7.5)
        for (double y = -4; y < 110; y += 5.5) {
          std::vector<TElement*> expected, found;
          for (TElement* e : layer->Children())
            if (MeetsClosedWindow(e, x, y, x + 3, y + 2)) expected.push_back(e);
          tree->ElementsInWindow(x, y, x + 3, y + 2, 0, found);
          std::sort(expected.begin(), expected.end());
          std::sort(found.begin(), found.end());
          ASSERT_EQ(found, expected) << x << ", " << y;
        }
    }
  }
}

// What an editor does to a layer's index after the layer was filled: an
// element added inside the extent and far outside it (the root grows), a
// box and a line moved (taken out of the cells and indexed again at the new
// place), an element taken out, an element freed. Every window answers as
// the boxes say after each edit, and as a tree filled element by element
// and edited alike.
// The building tool reads its input's children while the tree it fills
// takes them: a cell of that very tree as the input still gives every
// element it held to the tree, which keeps finding them all.
TEST(QTreeTest, ACellOfTheFilledTreeAsTheToolsInput) {
  ScopedHeadlessServices services;
  Owned<TEntity> layer(new TOwnerEntity());
  const std::vector<TElement*> v = GridBoxes(layer.get(), 120, 0, 16, 31);
  Owned<TRectEntityQTree> tree(new TRectEntityQTree());
  tree->MaxLeafCount = 4;
  tree->Fill(v);
  ASSERT_TRUE(tree->IsDivided());
  TQTree* leaf = tree.get();
  while (leaf->IsDivided()) {
    TQTree* fullest = leaf->Quarter(0);
    for (int i = 1; i < 4; ++i)
      if (leaf->Quarter(i)->GetElementsCount() > fullest->GetElementsCount()) fullest = leaf->Quarter(i);
    leaf = fullest;
  }
  const std::vector<TElement*> held = leaf->Children();
  ASSERT_GE(held.size(), 3u);
  Owned<TAddEntityToQTree> tool(new TAddEntityToQTree());
  tool->SetInput(leaf);
  tool->SetOutput(tree.get());
  tool->DoIt();
  tool->SetOutput(nullptr);
  for (TElement* e : held) {
    const auto* r = e->As<TRectEntity>();
    std::vector<TElement*> found;
    tree->ElementsInWindow(r->GetMinX(), r->GetMinY(), r->GetMaxX(), r->GetMaxY(), 0, found);
    EXPECT_NE(std::find(found.begin(), found.end(), e), found.end());
  }
}

TEST(QTreeTest, EditsAfterALayerFillKeepItsAnswers) {
  ScopedHeadlessServices services;
  FillLayer l;
  const std::vector<FillQuery> queries = FillQueries(l);
  Owned<TRectEntityQTree> filled(FillByTool(l.layer.get()));
  Owned<TRectEntityQTree> oneByOne(FillOneByOne(l.layer.get()));
  TEntity* layer = l.layer.get();
  const auto add = [&](TElement* e) {
    layer->SetNextElement(e);
    filled->AddElement(e);
    oneByOne->AddElement(e);
  };
  const auto reindex = [&](TElement* e) {
    RemoveFromQTreeCells(e);
    filled->AddElement(e);
    oneByOne->AddElement(e);
  };
  auto* box = layer->GetElement(0)->As<TRectEntity>();
  auto* line = layer->GetElement(1)->As<TPolyLineElement>();
  ASSERT_NE(box, nullptr);
  ASSERT_NE(line, nullptr);
  struct Edit {
    const char* what;
    std::function<void()> apply;
  };
  const Edit edits[] = {
      {"a box added in the hole", [&] { add(Box(960, 960, 970, 970)); }},
      {"a line added across the extent's corner",
       [&] { add(testing::MakeFrom<TPolyLineElement>({{-30, 10}, {10, -30}})); }},
      {"a box added far outside", [&] { add(Box(20000, -7000, 20050, -6990)); }},
      {"a box moved into the hole",
       [&] {
         RemoveFromQTreeCells(box);
         box->SetBounds(TRectRec{1000, 1000, 1010, 1012});
         filled->AddElement(box);
         oneByOne->AddElement(box);
       }},
      {"a line moved",
       [&] {
         for (int i = 0; i < line->GetCoordsCount(); ++i) {
           line->SetCoordX(i, line->GetCoordX(i) + 333);
           line->SetCoordY(i, line->GetCoordY(i) - 77);
         }
         line->RecalculateBoundsFromCoords();
         reindex(line);
       }},
      {"an element taken out", [&] { RemoveFromQTreeCells(layer->GetElement(5)); }},
      {"an element freed", [&] { layer->FreeElementAt(7); }},
  };
  for (const Edit& e : edits) {
    SCOPED_TRACE(e.what);
    e.apply();
    for (const FillQuery& q : queries) {
      SCOPED_TRACE(q.what);
      EXPECT_EQ(Answer(filled.get(), layer, q.w), Answer(oneByOne.get(), layer, q.w));
    }
  }
  // The element taken out is no longer answered; everything else is.
  TElement* out = layer->GetElement(5);
  std::vector<FillQuery> after = queries;
  for (FillQuery& q : after) q.expected = -1;
  after.push_back({"the moved box", {1000, 1000, 1010, 1012}, -1});
  after.push_back({"far outside", {19990, -7010, 20060, -6980}, 1});
  RemoveFromQTreeCells(out);
  const int at = layer->IndexOf(out);
  layer->DeleteElement(at);
  ExpectRightAnswers(filled.get(), layer, after);
  out->Free();
}

// Two trees over the same square, their walks prepared as the building
// tool prepares them: after a change of either, or a cell of one put in
// place of a quarter of the other by hand and grown there, every walk and
// every distinct answer of both is the cells' own.
TEST(QTreeTest, PreparedWalksFollowTheChangesOfTheirOwnTree) {
  struct Trees {
    Owned<TEntity> layer{new TOwnerEntity()};
    Owned<TRectEntityQTree> a{new TRectEntityQTree()}, b{new TRectEntityQTree()};
    void Fill(TRectEntityQTree* t, int count, unsigned seed, double extent = 32) {
      for (TElement* e : GridBoxes(layer.get(), count, 0, extent, seed)) t->InsertIntoLeaves(e);
    }
  };
  struct Change {
    const char* what;
    std::function<void(Trees&)> apply;
  };
  const Change changes[] = {
      {"the other tree takes boxes", [](Trees& t) { t.Fill(t.b.get(), 150, 21); }},
      {"this tree takes boxes", [](Trees& t) { t.Fill(t.a.get(), 150, 22); }},
      {"a quarter of this tree replaces one of the other's and takes boxes there",
       [](Trees& t) {
         TQTree* moved = t.a->Quarter(0);
         TQTree* replaced = t.b->Quarter(0);
         t.a->DeleteElement(0);
         t.b->DeleteElement(0);
         replaced->Free();
         t.b->InsertElement(0, moved);
         t.b->PrepareWalks();
         ASSERT_FALSE(WalkSet(t.b.get(), 0, 0, 16, 16).empty());
         // Only the moved cell changes.
         t.Fill(t.b.get(), 300, 23, 15);
       }},
  };
  const TRectRec windows[] = {{-1, -1, 33, 33}, {0, 0, 16, 16}, {3.5, 3.5, 9, 12}, {8, 8, 8, 8}, {20, 1, 31, 2}};
  for (const Change& c : changes) {
    SCOPED_TRACE(c.what);
    Trees t;
    for (TRectEntityQTree* tree : {t.a.get(), t.b.get()}) {
      tree->MaxLeafCount = 4;
      tree->SetQWidth(32);
    }
    t.Fill(t.a.get(), 200, 11);
    t.Fill(t.b.get(), 200, 12);
    std::vector<TElement*> found;
    for (TRectEntityQTree* tree : {t.a.get(), t.b.get()}) {
      ASSERT_TRUE(tree->IsDivided());
      tree->PrepareWalks();
      tree->ElementsInWindow(0, 0, 32, 32, 0, found);
    }
    c.apply(t);
    for (TRectEntityQTree* tree : {t.a.get(), t.b.get()})
      for (const TRectRec& w : windows) {
        CellByCellWalker cells;
        std::vector<TElement*> want;
        for (TElement* e = cells.First(tree, w.MinX, w.MinY, w.MaxX, w.MaxY, 0); e; e = cells.Next())
          want.push_back(e);
        EXPECT_EQ(WalkList(tree, w), want);
        tree->ElementsInWindow(w.MinX, w.MinY, w.MaxX, w.MaxY, 0, found);
        EXPECT_EQ(std::set<TElement*>(found.begin(), found.end()), std::set<TElement*>(want.begin(), want.end()));
      }
  }
}

// A tree changed between every two walks for a long spell, then walked
// many times unchanged: each walk answers as the cells do, whether it goes
// through the tree's layout or down its cells.
TEST(QTreeTest, WalksBetweenChangesAndAfterThemAnswerAsTheCells) {
  struct Trees {
    Owned<TEntity> layer{new TOwnerEntity()};
    Owned<TRectEntityQTree> tree{new TRectEntityQTree()}, other{new TRectEntityQTree()};
    std::vector<TElement*> boxes;
  };
  struct Change {
    const char* what;
    std::function<void(Trees&, int)> apply;
  };
  const Change changes[] = {
      {"a box inserted through the tree",
       [](Trees& t, int i) {
         t.tree->InsertIntoLeaves(GridBoxes(t.layer.get(), 1, 0, 32, 1000 + static_cast<unsigned>(i))[0]);
       }},
      {"a box taken out of its leaves", [](Trees& t, int i) { RemoveFromQTreeCells(t.boxes[static_cast<size_t>(i)]); }},
      {"another tree takes a box",
       [](Trees& t, int i) {
         t.other->InsertIntoLeaves(GridBoxes(t.layer.get(), 1, 0, 32, 2000 + static_cast<unsigned>(i))[0]);
       }},
  };
  const TRectRec windows[] = {{-1, -1, 33, 33}, {3.5, 3.5, 9, 12}, {8, 8, 8, 8}, {20, 1, 31, 2}};
  const auto same = [&](TRectEntityQTree* tree, const TRectRec& w) {
    CellByCellWalker cells;
    std::vector<TElement*> want;
    for (TElement* e = cells.First(tree, w.MinX, w.MinY, w.MaxX, w.MaxY, 0); e; e = cells.Next()) want.push_back(e);
    return WalkList(tree, w) == want;
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.what);
    Trees t;
    for (TRectEntityQTree* tree : {t.tree.get(), t.other.get()}) {
      tree->MaxLeafCount = 4;
      tree->SetQWidth(32);
    }
    t.boxes = GridBoxes(t.layer.get(), 300, 0, 32, 31);
    t.tree->Fill(t.boxes);
    ASSERT_TRUE(t.tree->IsDivided());
    int wrong = 0;
    for (int i = 0; i < 250; ++i) {
      c.apply(t, i);
      for (const TRectRec& w : windows) wrong += !same(t.tree.get(), w);
    }
    EXPECT_EQ(wrong, 0) << "while changing";
    for (int i = 0; i < 2000; ++i) wrong += !same(t.tree.get(), windows[static_cast<size_t>(i) % std::size(windows)]);
    EXPECT_EQ(wrong, 0) << "unchanged since";
  }
}

TEST(QTreeTest, ClassesAreRegisteredInOrder) {
  const char* names[] = {"TQTree", "TRectEntityQTree", "TSpaceLineBegEndCell", "TAddEntityToQTree",
                         "TFindRectEntityInQTreeByXY"};
  for (const char* n : names) EXPECT_NE(FindElementClass(n), nullptr) << n;
  Owned<TElement> made = CreateElementByName("TRectEntityQTree");
  EXPECT_TRUE(made->Is<TQTree>());
}

// --- line-end buckets ---

TPolyLineElement* Line(double x1, double y1, double x2, double y2) {
  return Make<TPolyLineElement>({{x1, y1}, {x2, y2}});
}

TSpaceLineBegEndCell* BucketRoot(double x1, double y1, double x2, double y2) {
  auto* c = new TSpaceLineBegEndCell();
  c->SetBounds(TRectRec{x1, y1, x2, y2});
  return c;
}

int MaxDepth(const TSpaceRect* c) {
  if (c->GetLast()) return c->Depth();
  int d = c->Depth();
  for (int i = 0; i < 4; ++i)
    if (c->Quadrant(i)) d = std::max(d, MaxDepth(c->Quadrant(i)));
  return d;
}

TEST(LineEndBucketsTest, FullLeafKeeps256AndDividesAtThe257th) {
  ScopedHeadlessServices services;
  Owned<TSpaceLineBegEndCell> root(BucketRoot(0, 0, 100, 100));
  Owned<TEntity> layer(new TOwnerEntity());
  for (int i = 0; i < 128; ++i) {
    TPolyLineElement* l = Line(1 + i * 0.3, 10, 1 + i * 0.3, 70);
    layer->SetNextElement(l);
    root->AddLine(l, true);
    root->AddLine(l, false);
  }
  EXPECT_TRUE(root->GetLast());
  EXPECT_EQ(root->GetEntryCount(), 256);
  TPolyLineElement* extra = Line(90, 90, 95, 95);
  layer->SetNextElement(extra);
  root->AddLine(extra, true);
  EXPECT_FALSE(root->GetLast());
  EXPECT_EQ(root->GetEntryCount(), 257);
  EXPECT_EQ(root->GetPropertyText("Count"), "257");
  // The container itself holds its four quadrants: a tree walk goes through
  // them and meets every entry.
  Owned<TProchazecLinii> walk(new TProchazecLinii());
  walk->SetInput(root.get());
  walk->DoIt();
  EXPECT_EQ(walk->Count, 257);
  EXPECT_EQ(root->Begins(), nullptr);
  EXPECT_EQ(root->Ends(), nullptr);
  const char* names[] = {"LEVY DOLNI", "LEVY HORNI", "PRAVY DOLNI", "PRAVY HORNI"};
  ASSERT_EQ(root->GetCount(), 4);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_EQ(root->GetElement(i)->GetName(), names[i]);
    EXPECT_TRUE(root->Quadrant(i)->GetLast());
  }
  auto* ld = root->Quadrant(0)->As<TSpaceLineBegEndCell>();
  auto* lh = root->Quadrant(1)->As<TSpaceLineBegEndCell>();
  auto* ph = root->Quadrant(3)->As<TSpaceLineBegEndCell>();
  EXPECT_EQ(ld->GetEntryCount(), 128);  // the first ends, at y = 10
  EXPECT_EQ(lh->GetEntryCount(), 128);  // the last ends, at y = 70
  EXPECT_EQ(ph->GetEntryCount(), 1);
  EXPECT_EQ(ld->GetMaxX(), 50);
  EXPECT_EQ(ld->GetMaxY(), 50);
  EXPECT_EQ(ph->Begins()->GetElement(0), extra);
  // The lists hold the lines without taking them from the layer.
  EXPECT_EQ(extra->GetOwnersCount(), 2);
}

TEST(LineEndBucketsTest, ManyEndsAtOnePointDoNotDivideWithoutEnd) {
  Owned<TSpaceLineBegEndCell> root(BucketRoot(0, 0, 100, 100));
  Owned<TEntity> layer(new TOwnerEntity());
  for (int i = 0; i < 1000; ++i) {
    TPolyLineElement* l = Line(10, 10, 20 + i * 0.01, 30);
    layer->SetNextElement(l);
    root->AddLine(l, true);
  }
  EXPECT_EQ(root->GetEntryCount(), 1000);
  EXPECT_TRUE(root->GetLast());
  // Another point parts them from the crowd; the crowd's leaf keeps growing.
  TPolyLineElement* other = Line(60, 60, 70, 70);
  layer->SetNextElement(other);
  root->AddLine(other, true);
  for (int i = 0; i < 300; ++i) {
    TPolyLineElement* l = Line(10, 10, 20, 30 + i);
    layer->SetNextElement(l);
    root->AddLine(l, true);
  }
  EXPECT_EQ(root->GetEntryCount(), 1301);
  EXPECT_FALSE(root->GetLast());
  EXPECT_LE(MaxDepth(root.get()), TSpaceLineBegEndCell::kMaxDepth);
  // Ends a hair apart are parted, down to a bounded depth at most.
  Owned<TSpaceLineBegEndCell> close(BucketRoot(0, 0, 1e6, 1e6));
  for (int i = 0; i < 600; ++i) {
    TPolyLineElement* l = Line(500000 + i * 1e-9, 500000, 1, 1);
    layer->SetNextElement(l);
    close->AddLine(l, true);
  }
  EXPECT_EQ(close->GetEntryCount(), 600);
  EXPECT_LE(MaxDepth(close.get()), TSpaceLineBegEndCell::kMaxDepth);
}

TEST(LineEndBucketsTest, EndsOutsideTheBoxReachTheBorderQuadrants) {
  Owned<TSpaceLineBegEndCell> root(BucketRoot(0, 0, 10, 10));
  Owned<TEntity> layer(new TOwnerEntity());
  root->Subdivide();
  struct Row {
    double x, y;
    int quadrant;
  };
  const Row rows[] = {{-5, -5, 0}, {-5, 50, 1}, {50, -5, 2}, {50, 50, 3}, {5, 5, 3}, {5, 4.9, 2}, {4.9, 5, 1}};
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.x << "," << r.y);
    TPolyLineElement* l = Line(r.x, r.y, 0, 0);
    layer->SetNextElement(l);
    const int before = root->Quadrant(r.quadrant)->As<TSpaceLineBegEndCell>()->GetEntryCount();
    root->AddLine(l, true);
    EXPECT_EQ(root->Quadrant(r.quadrant)->As<TSpaceLineBegEndCell>()->GetEntryCount(), before + 1);
  }
}

}  // namespace
}  // namespace sulka
