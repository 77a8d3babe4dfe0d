/*
 * Builds the nodes of a line network and walks the faces between its lines. A node's children hold
 * a branch for each line end added to it, in order of angle, and the lines themselves; the node is
 * thus an owner of its lines, and the node at a line's other end can be found through them. A face
 * step crosses the line to its opposite branch and takes the branch that follows it there.
 * TraceFace repeats that step until it is back at its start, adding up signed areas. The walk
 * relies on the angular order that AddLine keeps.
 */
#include "geometry/spatial/nodes.h"
#include "core/elements/classbuilder.h"

#include <cmath>
#include <unordered_set>

#include "core/base/blockpool.h"
#include "core/elements/catalogue.h"
#include "geometry/geomath.h"
#include "geometry/geometryclasses.h"
#include "geometry/spatial/pump.h"
#include "platform/ui.h"

namespace sulka {

namespace {
const char* const kUnit = "S_Nodes";

// A node's children mix branches with lines, so loops over them pass each child through here and
// skip what gives null.
TNodeBranch* AsBranch(TElement* e) { return e ? e->As<TNodeBranch>() : nullptr; }
}  // namespace

SULKA_DEFINE_CLASS(TNodeBranch, kUnit) {
  using C = TNodeBranch;
  b.Object<TPolyLineElement, &C::GetLine, &C::SetLine>("Line");
  b.Boolean<&C::LineBegin, &C::LineBegin>("LineBegin");
  b.Object<TAreaElement, &C::GetRightArea, &C::SetRightArea>("RightArea");
  b.Boolean<&C::NotRegularArea, &C::NotRegularArea>("NotRegularArea");
  // Angle, X2, Y2 and LeftArea have no setter: they are worked out from the line and the opposite
  // branch at each read.
  b.Float<&C::GetAngle>("Angle").Never();
  b.Float<&C::GetX2>("X2").Never();
  b.Float<&C::GetY2>("Y2").Never();
  b.Object<TAreaElement, &C::GetLeftArea>("LeftArea").Never();
}

SULKA_DEFINE_CLASS(TNode, kUnit) {
  using C = TNode;
  b.Float<&C::GetNodeX, &C::SetNodeX>("X");
  b.Float<&C::GetNodeY, &C::SetNodeY>("Y");
  b.Integer<&C::GetBranchCount>("BranchCount").Never();
}

void RegisterNodeClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TNode::StaticClass());
  RegisterElementClass(TNodeBranch::StaticClass());
}

// ---------------------------------------------------------------------------
// TNodeBranch

// A kind derived later, larger, takes its block from the heap.
void* TNodeBranch::operator new(size_t size) { return TakeBlock(PoolOf<TNodeBranch>(), size); }
void TNodeBranch::operator delete(void* p, size_t size) { GiveBlock(PoolOf<TNodeBranch>(), p, size); }

// The direction in which the line leaves the node, taken from its first segment only. LineBegin
// picks the end to count from, so vertex 0 is the one at the node and vertex 1 its neighbour.
double TNodeBranch::GetAngle() const {
  const TPolyLineElement* line = GetLine();
  if (!line) return 0;
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  line->GetXYDirected(0, LineBegin, x0, y0);
  line->GetXYDirected(1, LineBegin, x1, y1);
  return GeoMath::VectorAngle(x1 - x0, y1 - y0);
}

double TNodeBranch::GetX2() const {
  const TPolyLineElement* line = GetLine();
  double x = 0, y = 0;
  if (line) line->GetXYDirected(1, LineBegin, x, y);
  return x;
}

double TNodeBranch::GetY2() const {
  const TPolyLineElement* line = GetLine();
  double x = 0, y = 0;
  if (line) line->GetXYDirected(1, LineBegin, x, y);
  return y;
}

// The opposite branch runs along the same line the other way, so its right side is this branch's
// left.
TAreaElement* TNodeBranch::GetLeftArea() const {
  TNode* node = nullptr;
  TNodeBranch* other = nullptr;
  GiveLineSecondNodeBranch(node, other);
  return other ? other->GetRightArea() : nullptr;
}

// Both results are set together or stay null. For a line closed on one node, the node given is
// this branch's own and the branch is the line's other one there.
void TNodeBranch::GiveLineSecondNodeBranch(TNode*& node, TNodeBranch*& other) const {
  node = nullptr;
  other = nullptr;
  TPolyLineElement* line = GetLine();
  if (!line) return;
  // A line end has one node, so the node linked at the other end, when it
  // holds that end's branch, is the one the owners would give; asking it
  // spares reading every owner of the line (layers, lists, the nodes),
  // which are far apart in memory once the network is large.
  if (TNode* linked = GetOtherNode()) {
    if (TNodeBranch* b = linked->FindBranch(line, !LineBegin); b && b != this) {
      node = linked;
      other = b;
      return;
    }
  }
  try {
    const int n = line->GetOwnersCount();
    for (int i = 0; i < n; ++i) {
      TElement* o = line->GetOwner(i);
      auto* nd = o ? o->As<TNode>() : nullptr;
      if (!nd) continue;
      TNodeBranch* b = nd->FindBranch(line, !LineBegin);
      if (b && b != this) {
        node = nd;
        other = b;
        return;
      }
    }
  } catch (const std::exception&) {
    Report("TNodeBranch.GiveLineSecondNodeBranch: Chyba");
  }
}

// On success, node is where the returned branch starts, which is the far end of this branch's
// line.
TNodeBranch* TNodeBranch::NextFaceBranch(TNode*& node) const {
  TNodeBranch* other = nullptr;
  GiveLineSecondNodeBranch(node, other);
  if (!other) {
    node = nullptr;
    return nullptr;
  }
  return node->NextBranch(other);
}

double TNodeBranch::PartialArea() const {
  const TPolyLineElement* line = GetLine();
  return line ? line->SignedAreaDirected(LineBegin) : 0;
}

// The area is the face's only when ok comes back true: a walk that breaks off leaves a partial
// sum, or the caller's old value if it failed before the first step.
void TraceFace(TNodeBranch* start, double& area, bool& ok, bool mark, int32_t& count) {
  // Face steps permute the branches of a consistent network, so a walk
  // comes back to its start; a network broken by failed edits need not. A
  // walk that marks its branches stops at the first one met again; an
  // unmarked one remembers what it has walked once it gets long.
  constexpr int32_t kRememberAfter = 1024;
  ok = true;
  count = 1;
  try {
    if (!start) {
      ok = false;
      return;
    }
    // Set before the checks, so a start that cannot be walked is marked too.
    if (mark) start->NotRegularArea = true;
    if (!start->GetLine() || !start->GetOtherNode()) {
      ok = false;
      return;
    }
    TNode* node = nullptr;
    TNodeBranch* s = start->NextFaceBranch(node);
    if (!s) {
      ok = false;
      return;
    }
    area = start->PartialArea();
    // Example: an unmarked walk caught in a cycle of 10 branches without the start begins
    // remembering at count 1024, has stored all ten at 1033 and stops at 1034.
    std::unordered_set<const TNodeBranch*> walked;
    ThrottledPump pump;
    // The start is compared before its mark is looked at, so its own mark does not fail the walk.
    // A closed line alone on its node returns at once, with count 1.
    while (s != start) {
      // The mark may also come from an earlier walk; meeting it fails this one, whether or not it
      // marks.
      if (s->NotRegularArea) {
        ok = false;
        return;
      }
      if (mark) {
        s->NotRegularArea = true;
      } else if (count >= kRememberAfter && !walked.insert(s).second) {
        ok = false;
        return;
      }
      area += s->PartialArea();
      s = s->NextFaceBranch(node);
      if (!s) {
        ok = false;
        return;
      }
      ++count;
      pump.Pump();
    }
  } catch (const std::exception&) {
    ok = false;
  }
}

// ---------------------------------------------------------------------------
// TNode

void* TNode::operator new(size_t size) { return TakeBlock(PoolOf<TNode>(), size); }
void TNode::operator delete(void* p, size_t size) { GiveBlock(PoolOf<TNode>(), p, size); }

// Coordinates read as 0, and setting them does nothing, until the first AddLine places the node.
double TNode::GetNodeX() const { return placed_ ? x_ : 0; }
double TNode::GetNodeY() const { return placed_ ? y_ : 0; }
void TNode::SetNodeX(double x) {
  if (placed_) x_ = x;
}
void TNode::SetNodeY(double y) {
  if (placed_) y_ = y;
}

int32_t TNode::GetBranchCount() const {
  int32_t n = 0;
  for (TElement* e : children_)
    if (AsBranch(e)) ++n;
  return n;
}

// Matches the end as well as the line, since a closed line has two branches on one node. Lines are
// compared by handle, and one being freed matches nothing.
TNodeBranch* TNode::FindBranch(const TPolyLineElement* line, bool atBegin) const {
  if (!line) {
    // Branches whose line is gone.
    for (TElement* e : children_)
      if (TNodeBranch* b = AsBranch(e); b && !b->GetLine() && b->LineBegin == atBegin) return b;
    return nullptr;
  }
  if (line->IsBeingFreed()) return nullptr;
  const int32_t handle = HandleOf(const_cast<TPolyLineElement*>(line));
  for (TElement* e : children_)
    if (TNodeBranch* b = AsBranch(e); b && b->LineBegin == atBegin && b->IsOfLineHandle(handle)) return b;
  return nullptr;
}

// Ignores which end is meant: for a closed line, the first of its two branches in child order is
// returned.
TNodeBranch* TNode::FindBranchByLine(const TPolyLineElement* line) const {
  if (!line) {
    for (TElement* e : children_)
      if (TNodeBranch* b = AsBranch(e); b && !b->GetLine()) return b;
    return nullptr;
  }
  if (line->IsBeingFreed()) return nullptr;
  const int32_t handle = HandleOf(const_cast<TPolyLineElement*>(line));
  for (TElement* e : children_)
    if (TNodeBranch* b = AsBranch(e); b && b->IsOfLineHandle(handle)) return b;
  return nullptr;
}

TNodeBranch* TNode::NextBranch(const TNodeBranch* branch) const {
  if (!branch) return nullptr;
  const size_t n = children_.size();
  for (size_t i = 0; i < n; ++i) {
    if (children_[i] != branch) continue;
    // Goes round cyclically past the lines: with children A, B, line, line, the branch after B is
    // A. As k reaches n, a lone branch gets itself back, which turns a face walk round at a dead
    // end.
    for (size_t k = 1; k <= n; ++k)
      if (TNodeBranch* b = AsBranch(children_[(i + k) % n])) return b;
  }
  return nullptr;
}

TNodeBranch* TNode::PrevBranch(const TNodeBranch* branch) const {
  if (!branch) return nullptr;
  const size_t n = children_.size();
  for (size_t i = 0; i < n; ++i) {
    if (children_[i] != branch) continue;
    // Adding n before subtracting k keeps the unsigned index from wrapping below zero.
    for (size_t k = 1; k <= n; ++k)
      if (TNodeBranch* b = AsBranch(children_[(i + n - k) % n])) return b;
  }
  return nullptr;
}

// The first line end fixes the node's position; later ones do not move it. Adding the same end
// again returns the branch it already has.
TNodeBranch* TNode::AddLine(TPolyLineElement* line, bool atBegin) {
  try {
    if (!line) return nullptr;
    double x = 0, y = 0;
    line->GetXYDirected(0, atBegin, x, y);
    if (!placed_) {
      placed_ = true;
      x_ = x;
      y_ = y;
      // Most nodes join three or four lines: a branch and the line for each.
      children_.reserve(8);
    }
    if (TNodeBranch* found = FindBranch(line, atBegin)) return found;
    auto* b = new TNodeBranch();
    b->SetLine(line);
    b->LineBegin = atBegin;
    // The angle is read from the branch's line and LineBegin, so both must be set first.
    const double angle = b->GetAngle();
    size_t at = 0;
    while (at < children_.size()) {
      TNodeBranch* other = AsBranch(children_[at]);
      // Angles 0.5 and 2.0 with a new 1.0 give position 1; an equal angle goes after the existing
      // one. Stopping at the first child that is no branch keeps the new branch ahead of the
      // lines.
      if (!other || other->GetAngle() > angle) break;
      ++at;
    }
    InsertElement(static_cast<int>(at), b);
    // A closed line reaches this point twice, once for each end, but is added as a child once.
    if (!line->IsOwnedBy(this)) TRectEntity::AddElement(line);
    return b;
  } catch (const std::exception&) {
    Report("Error: TNode.AddLine");
    return nullptr;
  }
}

// Gives the first owning node, in owner order, with a branch for that end, or leaves both results
// null.
void TNode::FindNodeOfLineEnd(const TPolyLineElement* line, bool atBegin, TNode*& node, TNodeBranch*& branch) {
  node = nullptr;
  branch = nullptr;
  if (!line) return;
  auto* l = const_cast<TPolyLineElement*>(line);
  const int n = l->GetOwnersCount();
  for (int i = 0; i < n; ++i) {
    TElement* o = l->GetOwner(i);
    auto* nd = o ? o->As<TNode>() : nullptr;
    if (!nd) continue;
    if (TNodeBranch* b = nd->FindBranch(line, atBegin)) {
      node = nd;
      branch = b;
      return;
    }
  }
}

bool TNode::IsHitCoord(const TCoordinate* c, double tolerance) {
  return c && IsHit(c->GetX(), c->GetY(), tolerance);
}

bool TNode::IsHit(double x, double y, double tolerance) {
  if (!placed_) return false;
  // The comparison is strict, so a tolerance of 0 hits nothing, not even the exact point; the sign
  // of the tolerance is ignored.
  return GeoMath::Distance(x_, y_, x, y) < std::fabs(tolerance);
}

}  // namespace sulka
