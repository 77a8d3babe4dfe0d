#pragma once
// Breaks and joins in line networks, found through the nodes of the
// node-and-line structure: free line ends, nodes of a given number of
// branches, the features whose lines meet there, and the merging of lines
// that meet end to end where exactly two of them meet.

#include <cstdint>
#include <functional>
#include <string>

#include "core/tools/tool.h"
#include "geometry/spatial/faces.h"

namespace sulka {

class TProjection;
class TGeometryElementCollection;

// Nodes of a line network by their number of branches. Input: a rectangle
// entity of lines (or of features); output: an entity of the nodes found (a
// new owner entity when none is set), which keep their branches and lines.
// Branches lead only to nodes of the output: a link to a node that went
// with the line-end tree is cleared.
class TFindBreakLineConnections : public TTool {
  SULKA_CLASS(TFindBreakLineConnections, TTool)
 public:
  TFindBreakLineConnections() = default;

  // 1 free ends, 2 nodes where two lines meet, n nodes of n branches.
  int32_t ConnectionsNumber = 0;
  // Every node, whatever its branches.
  bool AllNodes = false;
  // Only lines meeting the projection's page, and only nodes strictly
  // inside it.
  bool ByProjection = false;
  TProjection* GetProjection() const;
  void SetProjection(TProjection* p);

  void DoIt() override;

 private:
  ElementRef<TProjection> projection_;
};

// The leaf walk of the line-end tree that appends the nodes of the wanted
// branch count (0: any) to its output.
class TFindSingleNodesInQTree : public TProchazecListuQTreeGauge {
  SULKA_CLASS(TFindSingleNodesInQTree, TProchazecListuQTreeGauge)
 public:
  TFindSingleNodesInQTree() = default;
  int32_t Wanted = 0;

 protected:
  void ProcessLeaf(TSpaceLineBegEndCell* leaf) override;
};

// The features of LinesEntity whose lines meet at the input's nodes, each
// once, in a new owner entity.
class TFindLinesInNodesForEntity : public TTool {
  SULKA_CLASS(TFindLinesInNodesForEntity, TTool)
 public:
  TFindLinesInNodesForEntity() = default;
  TEntity* GetLinesEntity() const { return linesEntity_.get(); }
  void SetLinesEntity(TEntity* e) { linesEntity_ = e; }
  void DoIt() override;

 private:
  ElementRef<TEntity> linesEntity_;
};

// Merges, in place, the lines of the input that meet end to end where
// exactly two lines meet; a chain through several such nodes becomes one
// line.
class TJoinSimpleLines : public TTool {
  SULKA_CLASS(TJoinSimpleLines, TTool)
 public:
  TJoinSimpleLines() = default;
  void DoIt() override;
};

// The same for a layer of line features of the block format: features of
// equal kind (Druh) and, unless IgnorePresnost, accuracy (Presnost), of
// which at most one carries a symbol; the one with a symbol is kept. Lines
// of RefLines take part only with JoinRefLines.
class TJoinMavelLines : public TTool {
  SULKA_CLASS(TJoinMavelLines, TTool)
 public:
  TJoinMavelLines() = default;

  TEntity* GetRefLines() const { return refLines_.get(); }
  void SetRefLines(TEntity* e) { refLines_ = e; }
  bool JoinRefLines = false;
  bool IgnorePresnost = false;
  // Only lines that run on in the same direction at the node.
  bool SameDirection = false;
  // "D..." sets SameDirection, "P..." IgnorePresnost.
  void SetNextSwitch(const std::string& text);
  std::string GetArgumentName(int) override { return "NextSwitch"; }

  // The working layer, made as a child on first use.
  TGeometryElementCollection* GetWorkLayer();
  void DoIt() override;

 private:
  ElementRef<TEntity> refLines_;
  ElementRef<TGeometryElementCollection> work_;
};

// The node-and-line structure of the lines: their ends read into a new
// line-end tree, the nodes made and their branches connected (no
// pseudo-nodes dissolved, different lines not joined, 200 vertices a
// line). Stage is told the name of each of the three stages before it
// runs. Nil when the lines give no tree; the tree is the caller's.
TSpaceLineBegEndCell* ReadLineNodes(TEntity* lines, const std::function<void(const char*)>& stage = {});

// The pieces of the joining for joiners with rules of their own: the
// nodes where exactly two lines meet (a new entity, nil when the search
// failed), the first two branches of a node, the merging of the second
// line into the first through the node (the first keeps its reference
// point only when the caller puts it back), and the handing over of the
// second line's far node to the first.
TEntity* FindTwoBranchNodes(TEntity* lines);
void FirstTwoNodeBranches(TNode* node, TNodeBranch*& b1, TNodeBranch*& b2);
void MergeLineThroughNode(TPolyLineElement* l1, bool l1Begin, TPolyLineElement* l2, bool l2Begin);
void HandOverFarLineEnd(TPolyLineElement* l1, bool l1Begin, TPolyLineElement* l2, bool l2Begin);

void RegisterBreakLinesModule();

}  // namespace sulka
