/*
 * Tests the graph of nodes, branches and lines, and the face traces that walk it. Network.Add puts
 * a line into the layer and registers both its ends with the nodes at those positions. Connect has
 * to follow before any trace, because it records in each branch the node at the line's far end,
 * and TraceFace fails without it. Later tests free lines, nodes and branches to check that
 * references to them read null and that traces report failure.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "core/elements/catalogue.h"
#include "geometry/geomath.h"
#include "geometry/spatial/nodes.h"
#include "spatial_fixture.h"

namespace sulka {
namespace {

using testing::MakeFrom;
using testing::XY;
constexpr double kPi = GeoMath::kPi;

// Lines in a layer and the nodes at their ends, linked as node building
// links them.
class Network {
 public:
  // Needs at least one point. A closed line registers both ends with the same node and so gets two
  // branches there.
  TPolyLineElement* Add(const std::vector<XY>& pts) {
    auto* line = MakeFrom<TPolyLineElement>(pts);
    layer->SetNextElement(line);
    NodeAt(pts.front())->AddLine(line, true);
    NodeAt(pts.back())->AddLine(line, false);
    return line;
  }
  // Matches positions by exact coordinates, so ends that should meet must be given identical
  // values. An unknown position gets a new node: the map entry starts as null and is filled
  // through the reference.
  TNode* NodeAt(XY p) {
    TNode*& n = byPos[{p.x, p.y}];
    if (!n) {
      n = new TNode();
      nodes->SetNextElement(n);
    }
    return n;
  }
  // A node's children include its lines as well, so the cast picks out the branches. Running it
  // again restores links that a test has cleared.
  void Connect() {
    for (TElement* e : nodes->Children())
      for (TElement* c : e->AsEntity()->Children())
        if (auto* b = c->As<TNodeBranch>()) {
          TNode* other = nullptr;
          TNodeBranch* ob = nullptr;
          b->GiveLineSecondNodeBranch(other, ob);
          b->SetOtherNode(other);
        }
  }
  // Gives null when no node holds this end of the line.
  TNodeBranch* Branch(const TPolyLineElement* line, bool atBegin) {
    TNode* n = nullptr;
    TNodeBranch* b = nullptr;
    TNode::FindNodeOfLineEnd(line, atBegin, n, b);
    return b;
  }

  // Declared before nodes and therefore destroyed after it, so the branches go while the layer
  // still holds their lines.
  Owned<TEntity> layer{new TOwnerEntity()};
  Owned<TEntity> nodes{new TOwnerEntity()};

 private:
  // Plain pointers that are not cleared when a node is freed, so do not ask NodeAt for that
  // position afterwards.
  std::map<std::pair<double, double>, TNode*> byPos;
};

std::vector<TNodeBranch*> BranchesOf(const TNode* n) {
  std::vector<TNodeBranch*> out;
  for (TElement* e : n->Children())
    if (auto* b = e->As<TNodeBranch>()) out.push_back(b);
  return out;
}

// Angles run counterclockwise from +X, but +X itself counts as a full turn instead of 0. That puts
// the two diagonals first, then +Y, -X, -Y and +X, which are the indices 2, 5, 1, 3, 4, 0 of the
// added rows.
TEST(NodeTest, BranchesSortByDirectionWithPlusXLast) {
  Network net;
  struct Row {
    const char* what;
    XY to;
    double angle;
  };
  // Added in this order; expected in angle order below.
  const Row added[] = {{"+X", {1, 0}, 2 * kPi},         {"+Y", {0, 1}, kPi / 2},     {"diagonal", {1, 1}, kPi / 4},
                       {"-X", {-1, 0}, kPi},            {"-Y", {0, -1}, 3 * kPi / 2}, {"same as diagonal", {2, 2}, kPi / 4}};
  std::vector<TPolyLineElement*> lines;
  for (const Row& r : added) lines.push_back(net.Add({{0, 0}, r.to}));
  TNode* n = net.NodeAt({0, 0});
  const int order[] = {2, 5, 1, 3, 4, 0};  // equal angles keep their order of arrival
  const std::vector<TNodeBranch*> got = BranchesOf(n);
  ASSERT_EQ(got.size(), 6u);
  EXPECT_EQ(n->GetBranchCount(), 6);
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(added[order[i]].what);
    EXPECT_EQ(got[static_cast<size_t>(i)]->GetLine(), lines[static_cast<size_t>(order[i])]);
    EXPECT_NEAR(got[static_cast<size_t>(i)]->GetAngle(), added[order[i]].angle, 1e-12);
    EXPECT_EQ(n->GetElement(i), got[static_cast<size_t>(i)]);  // branches lead the children
  }
  // The lines follow the branches; the node extends its box by them.
  EXPECT_EQ(n->GetCount(), 12);
  EXPECT_EQ(n->GetNodeX(), 0);
  // The reach to 2 comes from the line to (2, 2), while the node's own position stays at 0.
  EXPECT_EQ(n->GetMaxX(), 2);
  // Neighbours wrap around.
  EXPECT_EQ(n->NextBranch(got[5]), got[0]);
  EXPECT_EQ(n->PrevBranch(got[0]), got[5]);
  EXPECT_EQ(n->NextBranch(got[1]), got[2]);
  // A branch that does not belong to the node has no neighbours there.
  Owned<TNodeBranch> stranger(new TNodeBranch());
  EXPECT_EQ(n->NextBranch(stranger.get()), nullptr);
  EXPECT_EQ(n->PrevBranch(stranger.get()), nullptr);
  // Adding the same end again answers the branch it has.
  EXPECT_EQ(n->AddLine(lines[0], true), n->FindBranch(lines[0], true));
  EXPECT_EQ(n->GetBranchCount(), 6);
  EXPECT_EQ(n->FindBranch(lines[0], false), nullptr);
  EXPECT_EQ(n->FindBranchByLine(lines[3]), got[3]);
}

// Setting X has no effect while the node has no line, and such a node is never hit. The first line
// fixes the position at (3, 4); the second starts at 3.001 and does not move it.
TEST(NodeTest, PositionComesFromTheFirstEnd) {
  Owned<TNode> n(new TNode());
  n->SetNodeX(5);
  EXPECT_FALSE(n->HasPosition());
  EXPECT_EQ(n->GetNodeX(), 0);
  EXPECT_FALSE(n->IsHit(0, 0, 10));
  Owned<TPolyLineElement> a(MakeFrom<TPolyLineElement>({{3, 4}, {5, 4}}));
  Owned<TPolyLineElement> b(MakeFrom<TPolyLineElement>({{3.001, 4}, {3, 9}}));
  n->AddLine(a.get(), true);
  n->AddLine(b.get(), true);
  EXPECT_EQ(n->GetNodeX(), 3);
  EXPECT_EQ(n->GetNodeY(), 4);
  EXPECT_EQ(n->GetPropertyText("BranchCount"), "2");
  struct Row {
    double x, y, tol;
    bool hit;
  };
  // A hit needs a distance strictly below the tolerance, whose sign is ignored. The point at 3.05
  // is 0.05 away and hits with -0.1, but with tolerance 0 even the node's own position misses.
  const Row rows[] = {{3, 4, 0.1, true}, {3.1, 4, 0.1, false}, {3.05, 4, -0.1, true}, {3, 4, 0, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.x << " " << r.tol);
    EXPECT_EQ(n->IsHit(r.x, r.y, r.tol), r.hit);
  }
  EXPECT_FALSE(n->IsHitCoord(nullptr, 1));
}

TEST(NodeTest, ClosedLineGivesTwoBranchesThatAreEachOthersOtherEnd) {
  Network net;
  TPolyLineElement* ring = net.Add({{0, 0}, {1, 0}, {1, 1}, {0, 0}});
  TNode* n = net.NodeAt({0, 0});
  ASSERT_EQ(n->GetBranchCount(), 2);
  TNodeBranch* first = n->FindBranch(ring, true);
  TNodeBranch* last = n->FindBranch(ring, false);
  TNode* other = nullptr;
  TNodeBranch* ob = nullptr;
  first->GiveLineSecondNodeBranch(other, ob);
  EXPECT_EQ(other, n);
  EXPECT_EQ(ob, last);
  last->GiveLineSecondNodeBranch(other, ob);
  EXPECT_EQ(ob, first);
  // The two branches take places 0 and 1, and the line follows once although both its ends are
  // here.
  EXPECT_EQ(n->IndexOf(ring), 2);
  EXPECT_EQ(ring->GetOwnersCount(), 2);  // the layer and the node, once
}

// Each node has a single branch, so the walk can only turn back along the same line. The face is
// the way there and back: two branches enclosing no area.
TEST(NodeTest, FreeEndTurnsBackAlongItsLine) {
  Network net;
  TPolyLineElement* a = net.Add({{0, 0}, {2, 0}});
  net.Connect();
  TNodeBranch* b0 = net.Branch(a, true);
  TNodeBranch* b1 = net.Branch(a, false);
  TNode* at = nullptr;
  EXPECT_EQ(b0->NextFaceBranch(at), b1);
  EXPECT_EQ(at, net.NodeAt({2, 0}));
  EXPECT_EQ(b1->NextFaceBranch(at), b0);
  EXPECT_NEAR(b1->GetAngle(), kPi, 1e-12);
  EXPECT_EQ(b1->GetX2(), 0);
  EXPECT_EQ(b0->GetX2(), 2);
  double area = 0;
  bool ok = false;
  int32_t count = 0;
  TraceFace(b0, area, ok, false, count);
  EXPECT_TRUE(ok);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(area, 0);
}

// The unit square drawn clockwise (Y up), one line per side.
struct SquareNetwork {
  Network net;
  TPolyLineElement* l1;
  TPolyLineElement* l2;
  TPolyLineElement* l3;
  TPolyLineElement* l4;
  // Each line begins where the one before it ends, so branches at line beginnings lead clockwise
  // round the square and branches at line ends lead counterclockwise.
  SquareNetwork() {
    l1 = net.Add({{0, 0}, {0, 1}});
    l2 = net.Add({{0, 1}, {1, 1}});
    l3 = net.Add({{1, 1}, {1, 0}});
    l4 = net.Add({{1, 0}, {0, 0}});
    net.Connect();
  }
};

// The sign of the area tells the sides apart: the clockwise walk round the inside gives 1, the
// counterclockwise walk round the outside gives -1. Neither depends on the side the trace starts
// from.
TEST(NodeTest, FaceTracesOfASquare) {
  SquareNetwork sq;
  struct Row {
    const char* what;
    TPolyLineElement* line;
    bool atBegin;
    double area;
  };
  const Row rows[] = {{"inside, from the first side", sq.l1, true, 1},
                      {"inside, from the third side", sq.l3, true, 1},
                      {"outside", sq.l1, false, -1},
                      {"outside, from the second side", sq.l2, false, -1}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    double area = 0;
    bool ok = false;
    int32_t count = 0;
    TraceFace(sq.net.Branch(r.line, r.atBegin), area, ok, false, count);
    EXPECT_TRUE(ok);
    EXPECT_EQ(count, 4);
    EXPECT_DOUBLE_EQ(area, r.area);
  }
}

TEST(NodeTest, MarkedTraceMarksItsBranchesAndLaterTracesStopThere) {
  SquareNetwork sq;
  double area = 0;
  bool ok = false;
  int32_t count = 0;
  TraceFace(sq.net.Branch(sq.l1, true), area, ok, true, count);
  EXPECT_TRUE(ok);
  for (TPolyLineElement* l : {sq.l1, sq.l2, sq.l3, sq.l4}) {
    EXPECT_TRUE(sq.net.Branch(l, true)->NotRegularArea);
    // The branches at the line ends belong to the outside face, which this trace never walked.
    EXPECT_FALSE(sq.net.Branch(l, false)->NotRegularArea);
  }
  // A face that runs into a branch marked before cannot be built.
  sq.net.Branch(sq.l1, true)->NotRegularArea = false;
  // The start branch was cleared just before, so the failure comes from a marked branch met
  // further along the walk.
  TraceFace(sq.net.Branch(sq.l1, true), area, ok, false, count);
  EXPECT_FALSE(ok);
}

TEST(NodeTest, TraceWithoutAWayOnFails) {
  SquareNetwork sq;
  double area = 0;
  // Starts as true, so a trace that fails without writing its result would be noticed.
  bool ok = true;
  int32_t count = 0;
  // No node at the other end recorded yet.
  sq.net.Branch(sq.l1, true)->SetOtherNode(nullptr);
  TraceFace(sq.net.Branch(sq.l1, true), area, ok, false, count);
  EXPECT_FALSE(ok);
  // A branch freed at the far end of a line breaks the walk there.
  sq.net.Connect();
  TNode* corner = sq.net.NodeAt({1, 0});
  // The walk from l1 passes l2 and l3 and arrives at (1, 0), where the branch for the end of l3 is
  // now gone.
  corner->FreeElement(corner->FindBranch(sq.l3, false));
  TraceFace(sq.net.Branch(sq.l1, true), area, ok, false, count);
  EXPECT_FALSE(ok);
  TraceFace(nullptr, area, ok, false, count);
  EXPECT_FALSE(ok);
}

TEST(NodeTest, FacesOfAnySizeAreTraced) {
  Network net;
  const int n = 12000;
  std::vector<XY> ring;
  for (int i = 0; i < n; ++i) {
    const double a = -2 * kPi * i / n;  // clockwise
    // Neighbouring lines take their shared corner from the same ring entry, so NodeAt finds one
    // node for both despite the rounding.
    ring.push_back({std::round(1000 * std::cos(a) * 1e6) / 1e6, std::round(1000 * std::sin(a) * 1e6) / 1e6});
  }
  TPolyLineElement* first = nullptr;
  for (int i = 0; i < n; ++i) {
    TPolyLineElement* l = net.Add({ring[static_cast<size_t>(i)], ring[static_cast<size_t>((i + 1) % n)]});
    if (!first) first = l;
  }
  net.Connect();
  double area = 0;
  bool ok = false;
  int32_t count = 0;
  TraceFace(net.Branch(first, true), area, ok, true, count);
  EXPECT_TRUE(ok);
  EXPECT_EQ(count, n);
  // The polygon falls short of the full circle by about 0.14, well within the tolerance. The area
  // is positive because the ring runs clockwise, like the square.
  EXPECT_NEAR(area, kPi * 1000 * 1000, 1);
}

TEST(NodeTest, BranchReferencesReadNilOnceTheirTargetsAreGone) {
  SquareNetwork sq;
  TNodeBranch* b1 = sq.net.Branch(sq.l1, true);
  TNodeBranch* b1end = sq.net.Branch(sq.l1, false);
  auto* hole = new TAreaElement();
  // Both branches look at the same side of the line from opposite ends, so the right area of one
  // is the left area of the other.
  b1end->SetRightArea(hole);
  EXPECT_EQ(b1->GetLeftArea(), hole);
  hole->Free();
  EXPECT_EQ(b1end->GetRightArea(), nullptr);
  EXPECT_EQ(b1->GetLeftArea(), nullptr);
  EXPECT_EQ(b1end->GetPropertyText("RightArea"), b1end->GetPropertyText("LeftArea"));

  // A node freed (with the container it lives in) frees its branches, not the lines.
  TNode* top = sq.net.NodeAt({0, 1});
  ASSERT_EQ(b1->GetOtherNode(), top);
  // The owners are the layer and the nodes at the line's two ends; freeing one node takes away one
  // owner.
  EXPECT_EQ(sq.l1->GetOwnersCount(), 3);
  sq.net.nodes->FreeElement(top);
  EXPECT_EQ(b1->GetOtherNode(), nullptr);
  EXPECT_EQ(sq.l1->GetOwnersCount(), 2);
  TNode* n = nullptr;
  TNodeBranch* b = nullptr;
  // Only the freed node held this end, so the search finds nothing and leaves both results null.
  TNode::FindNodeOfLineEnd(sq.l1, false, n, b);
  EXPECT_EQ(n, nullptr);
  EXPECT_EQ(b, nullptr);

  // A line freed under its branches: they read nil, and a trace over them fails.
  TNode* right = sq.net.NodeAt({1, 1});
  TNodeBranch* l2end = right->FindBranch(sq.l2, false);
  sq.l2->Free();
  EXPECT_EQ(l2end->GetLine(), nullptr);
  EXPECT_EQ(l2end->GetAngle(), 0);
  // A line made after it (lines come from a pool: most likely in the freed
  // line's block) is not taken for it.
  auto* fresh = new TPolyLineElement();
  fresh->AddXY(1, 1);
  fresh->AddXY(1, 0);
  EXPECT_EQ(right->FindBranch(fresh, false), nullptr);
  EXPECT_EQ(right->FindBranchByLine(fresh), nullptr);
  // The stale branch l2end is still in the node, but the new line must get a branch of its own.
  TNodeBranch* freshEnd = right->AddLine(fresh, true);
  ASSERT_NE(freshEnd, nullptr);
  EXPECT_NE(freshEnd, l2end);
  EXPECT_EQ(right->FindBranch(fresh, true), freshEnd);
  EXPECT_EQ(freshEnd->GetLine(), fresh);
  // Takes the extra branch out again before its line is freed, which leaves l2end as the stale
  // branch to trace from.
  right->FreeElement(freshEnd);
  fresh->Free();
  EXPECT_EQ(sq.net.Branch(sq.l3, true)->GetLine(), sq.l3);
  double area = 0;
  bool ok = true;
  int32_t count = 0;
  TraceFace(l2end, area, ok, false, count);
  EXPECT_FALSE(ok);
}

// Looks the classes up by name, so this fails if their registration is lost.
TEST(NodeTest, ClassesAreRegistered) {
  EXPECT_NE(FindElementClass("TNode"), nullptr);
  EXPECT_NE(FindElementClass("TNodeBranch"), nullptr);
}

}  // namespace
}  // namespace sulka
