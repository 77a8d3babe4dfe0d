#pragma once
// The node-and-line structure of a network of lines that meet exactly at
// their ends, and its faces. The line ends sit in the leaves of a line-end
// bucket tree; the walkers here run leaf by leaf: nodes for the end points,
// links between the two ends of every line (optionally dissolving nodes
// where only two lines meet), removal of free ends, and the tracing of every
// face into an area or, for the outside of a connected group, a hole.

#include "geometry/spatial/nodes.h"
#include "geometry/spatial/walkers.h"

namespace sulka {

class TSpaceLineBegEndCell;
class TOwnerEntity;
class TRectEntityQTree;
class TAreaPointPlacer;

// The node list of a leaf ("NODES"); nil when the leaf has none.
TOwnerEntity* LeafNodes(TElement* leaf);

// Visits the leaves of a bucket tree.
class TProchazecListuQTree : public TProchazecObjektu {
  SULKA_CLASS(TProchazecListuQTree, TProchazecObjektu)
 public:
  TProchazecListuQTree() = default;
  int32_t LeavesCount = 0;
  bool QGoInside(TElement* e) override;
  bool QProcessBefore(TElement* e) override;
  void Process(TElement* e) override;
  void DoIt() override;

 protected:
  // The work on one leaf.
  virtual void ProcessLeaf(TSpaceLineBegEndCell*) {}
  bool gauge_ = false;
};

// Counts the leaves first and shows progress above 100 of them.
class TProchazecListuQTreeGauge : public TProchazecListuQTree {
  SULKA_CLASS(TProchazecListuQTreeGauge, TProchazecListuQTree)
 public:
  TProchazecListuQTreeGauge() = default;
  void DoIt() override;
};

// Makes or finds the node of every line end stored in one leaf.
class TPutLinesIntoNodes : public TProchazecLinii {
  SULKA_CLASS(TPutLinesIntoNodes, TProchazecLinii)
 public:
  TPutLinesIntoNodes() = default;
  void DoIt() override;
};

class TPutNodesIntoQTree : public TProchazecListuQTreeGauge {
  SULKA_CLASS(TPutNodesIntoQTree, TProchazecListuQTreeGauge)
 public:
  TPutNodesIntoQTree() = default;

 protected:
  void ProcessLeaf(TSpaceLineBegEndCell* leaf) override;
};

// Links the branches of one node with the nodes at their lines' other
// ends, or dissolves a node where exactly two lines meet.
class TNodeConector : public TTool {
  SULKA_CLASS(TNodeConector, TTool)
 public:
  TNodeConector() = default;
  bool JoinDifferentLines = false;
  bool DeletePseudoNode = false;
  int32_t MaxCoordsCount = 0;
  void DoIt() override;
  // Joins the two lines of a two-branch node into the first; false (and
  // nothing changed) when they may not be joined or the join failed.
  bool JoinPseudoNode(TNode* node);
};

class TNodesConector : public TProchazecListuQTreeGauge {
  SULKA_CLASS(TNodesConector, TProchazecListuQTreeGauge)
 public:
  TNodesConector() = default;
  bool JoinDifferentLines = false;
  bool DeletePseudoNodes = false;
  int32_t MaxCoordsCount = 0;

 protected:
  void ProcessLeaf(TSpaceLineBegEndCell* leaf) override;
};

// Removes nodes with a single branch, and that branch's partner at the
// line's other end.
class TRemoveSingleLinesInQTree : public TProchazecListuQTreeGauge {
  SULKA_CLASS(TRemoveSingleLinesInQTree, TProchazecListuQTreeGauge)
 public:
  TRemoveSingleLinesInQTree() = default;

 protected:
  void ProcessLeaf(TSpaceLineBegEndCell* leaf) override;
};

// Drops the leaves' lists of line ends; lines are then reached by nodes only.
class TDeleteDirectRelationsToLinesInQTree : public TProchazecListuQTreeGauge {
  SULKA_CLASS(TDeleteDirectRelationsToLinesInQTree, TProchazecListuQTreeGauge)
 public:
  TDeleteDirectRelationsToLinesInQTree() = default;

 protected:
  void ProcessLeaf(TSpaceLineBegEndCell* leaf) override;
};

// Builds the face to the right of one branch.
class TCreateAreaForBranch : public TTool {
  SULKA_CLASS(TCreateAreaForBranch, TTool)
 public:
  TCreateAreaForBranch() = default;
  double GetAreaValue() const { return areaValue_; }
  void DoIt() override;

 protected:
  void Destroying() override;

 private:
  // Kept between faces for its grid and rings; not a child, so that a tool
  // written to an object file takes nothing of it along.
  TAreaPointPlacer* Placer();
  double areaValue_ = 0;
  TAreaPointPlacer* placer_ = nullptr;
};

// Every face of the tree; the output is a quadtree of the areas and holes.
class TCreateAreasForQTree : public TProchazecListuQTreeGauge {
  SULKA_CLASS(TCreateAreasForQTree, TProchazecListuQTreeGauge)
 public:
  TCreateAreasForQTree() = default;
  int32_t Built = 0;
  void DoIt() override;

 protected:
  void ProcessLeaf(TSpaceLineBegEndCell* leaf) override;

 private:
  TRectEntityQTree* areas_ = nullptr;
  TCreateAreaForBranch* maker_ = nullptr;
};

// The partial trapezoid sum of a line walked away from the branch's node.
double BranchPartialArea(const TNodeBranch* b);

void RegisterFacesModule();

}  // namespace sulka
