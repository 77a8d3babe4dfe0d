#pragma once
// Nodes and branches of a line network. A node stands where line ends meet;
// it holds one branch per line end, sorted by direction angle, and the lines
// themselves (it is one of their owners, which is how a branch finds the node
// at its line's other end). Walking from branch to branch with the sharpest
// right turn traces the faces of the network.
//
// Branches refer to their line, their right-hand area and the node at the
// other end by handle: any of them may be freed by others (areas that found
// no home, nodes freed with their bucket tree), and a branch then reads nil
// instead of a dead element.
//
// A network of areas built from a large layer makes nodes by the hundred
// thousand and four branches each, all held until the areas are done:
// both take blocks of their exact size from pools, a branch keeps its
// line by handle alone, and a node holds its position itself instead of
// in an element of its own.

#include <cstdint>

#include "geometry/geometryclasses.h"

namespace sulka {

class TNode;

class TNodeBranch : public TElement {
  SULKA_CLASS(TNodeBranch, TElement)
 public:
  TNodeBranch() = default;
  static void* operator new(size_t size);
  static void operator delete(void* p, size_t size);

  TPolyLineElement* GetLine() const { return static_cast<TPolyLineElement*>(ElementByHandle(line_)); }
  void SetLine(TPolyLineElement* line) { line_ = HandleOf(line); }
  // Whether the branch's line is the live line of that handle. A handle is
  // never given again, so the numbers tell lines apart without looking the
  // line up.
  bool IsOfLineHandle(int32_t handle) const { return line_ != 0 && line_ == handle; }
  // True: the line's first vertex lies at the node; false: its last.
  bool LineBegin = false;
  TAreaElement* GetRightArea() const { return rightArea_.get(); }
  void SetRightArea(TAreaElement* area) { rightArea_ = area; }
  // Mark of face tracing; it stays on the branches of a face that could not
  // be built.
  bool NotRegularArea = false;
  // The node at the other end of the line; set when nodes are connected.
  TNode* GetOtherNode() const { return otherNode_.get(); }
  void SetOtherNode(TNode* node) { otherNode_ = node; }

  // Direction leaving the node, in (0, 2*pi]; +X is 2*pi. 0 without a line.
  double GetAngle() const;
  // The second vertex counted from the node end; 0 without a line.
  double GetX2() const;
  double GetY2() const;
  // The right area of the branch at the line's other end.
  TAreaElement* GetLeftArea() const;

  // The node and branch at the other end of the line (nil, nil when none).
  void GiveLineSecondNodeBranch(TNode*& node, TNodeBranch*& other) const;
  // The next branch of the face to the right of this one, and its node.
  TNodeBranch* NextFaceBranch(TNode*& node) const;
  // The signed area of the line walked away from the node, without a
  // closing term: summed around a face it is the face's trapezoid area.
  double PartialArea() const;

 private:
  // The line's handle.
  int32_t line_ = 0;
  ElementRef<TAreaElement> rightArea_;
  ElementRef<TNode> otherNode_;
};

// Walks the face to the right of the start branch. Area is the sum of the
// partial areas (positive for a bounded face traced clockwise), Count the
// branches walked. With Mark every walked branch gets NotRegularArea. OK is
// false when a step finds no next branch or the walk runs into a branch
// already marked (or, unmarked, into a loop that misses the start). There
// is no cap on the length of a face. Never raises.
void TraceFace(TNodeBranch* start, double& area, bool& ok, bool mark, int32_t& count);

class TNode : public TRectEntity {
  SULKA_CLASS(TNode, TRectEntity)
 public:
  TNode() = default;
  static void* operator new(size_t size);
  static void operator delete(void* p, size_t size);

  // The position; 0 and writes ignored until the first line end gives it.
  double GetNodeX() const;
  double GetNodeY() const;
  void SetNodeX(double x);
  void SetNodeY(double y);
  bool HasPosition() const { return placed_; }
  int32_t GetBranchCount() const;

  // The branch of that line end, created and inserted in angle order when
  // missing; nil (after a message box) on failure.
  TNodeBranch* AddLine(TPolyLineElement* line, bool atBegin);
  TNodeBranch* FindBranch(const TPolyLineElement* line, bool atBegin) const;
  // The first branch in angle order whose line is the line, either end.
  TNodeBranch* FindBranchByLine(const TPolyLineElement* line) const;
  // Neighbours in angle order, wrapping around; nil when the branch is not
  // one of this node's.
  TNodeBranch* NextBranch(const TNodeBranch* branch) const;
  TNodeBranch* PrevBranch(const TNodeBranch* branch) const;
  // The first owner of the line that is a node with a branch for that end.
  static void FindNodeOfLineEnd(const TPolyLineElement* line, bool atBegin, TNode*& node, TNodeBranch*& branch);

  bool IsHitCoord(const TCoordinate* c, double tolerance) override;
  // Strictly within |tolerance| of the position.
  bool IsHit(double x, double y, double tolerance) override;

 private:
  double x_ = 0;
  double y_ = 0;
  bool placed_ = false;
};

void RegisterNodeClasses();

}  // namespace sulka
