#pragma once
// What the editors of a line network share (the node editor, the border
// zipper): the lines of layers gathered and noded, nodes and lines indexed,
// a node or an inner vertex picked under the mouse, and what follows a
// change of lines: their boxes, label points and index cells, the label
// points of the areas they bound, the region announced to the window and
// the project told that it changed.

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/elements/element.h"
#include "geometry/geometryclasses.h"

namespace sulka {

class TEntity;
class TFindRectEntityInQTreeByXY;
class TNode;
class TNodeBranch;
class TRectEntityQTree;
class TTool;

// The line of a line or of a feature holding one; nil for anything else.
TPolyLineElement* NetworkLineOf(TElement* e);
// The node at the point: its box plus and minus 1 about it, its reference
// point on it.
void PlaceNode(TNode* node, double x, double y);
// The end vertex of the branch's line at its node.
int32_t EndIndex(const TNodeBranch* b);
// Grows the box by the rectangle; the first rectangle sets it.
void ExtendBox(TRectRec& box, bool& set, double minX, double minY, double maxX, double maxY);
// The inner vertex of the line nearest the point within the tolerance
// (first and last vertices are reached through their nodes); -1 for none.
// A tie keeps the lower index; the scan ends at the first vertex out of
// reach once one within it was found.
int32_t NearestInnerVertex(const TPolyLineElement* line, double x, double y, double tolerance);
// The first element of the tree's leaf cell at the point that the point
// hits within the tolerance; nil for none, for no tree or no tolerance.
TElement* PickInTree(TFindRectEntityInQTreeByXY* finder, TRectEntityQTree* tree, double x, double y, double tolerance);
// Posts the region of the box (message 35) to each owner of the sender.
void AnnounceRegion(TElement* sender, const TRectRec& box);
// The first entity up the owner chains of the start that the container
// of projects holds; nil without a container.
TEntity* ProjectOf(TEntity* projects, TElement* start);

// The nodes of the lines of one or more layers and the two indexes over
// them, held as children of an editor.
class TLineNetwork {
 public:
  // Adds the lines of the layer the script line names: a layer of lines
  // (or of features holding lines) as it is, any other by the lines found
  // in its subtree. False when the line names nothing.
  static bool AddLayerLines(std::string_view line, TEntity* into);

  // Nodes the lines and indexes nodes and lines in trees named so, held by
  // the owner, under the progress text. False when no node was found
  // (nothing is held then) or the owner went meanwhile.
  bool Build(TTool* owner, TEntity* lines, const char* nodeTreeName, const char* lineTreeName,
             std::string_view progress);
  void Free(TEntity* owner);

  TRectEntityQTree* NodeTree() const { return nodeTree_.get(); }
  TRectEntityQTree* LineTree() const { return lineTree_.get(); }
  TEntity* Nodes() const { return nodes_.get(); }

  TNode* PickNode(TFindRectEntityInQTreeByXY* finder, double x, double y, double tolerance) const;
  TPolyLineElement* PickLine(TFindRectEntityInQTreeByXY* finder, double x, double y, double tolerance) const;
  // The element of the line index standing for the line (it or its feature).
  TElement* IndexedOf(TPolyLineElement* line) const;
  // The node at its new place, out of the index cells of the old one.
  void MoveNode(TNode* node, double x, double y);
  // After the line's vertices changed: its box and label point, its
  // feature's box, and the cells of the line index it now meets. Answers
  // whether the line is this network's.
  bool LineChanged(TPolyLineElement* line);

 private:
  ElementRef<TEntity> nodes_;
  ElementRef<TRectEntityQTree> nodeTree_;
  ElementRef<TRectEntityQTree> lineTree_;
  // The feature of each line held as a feature in the line index, by the
  // line's handle.
  std::unordered_map<int32_t, ElementRef<TElement>> featureOf_;
};

// Gives each area bounding one of the lines (or their features in one of
// the networks) its box from its children and a label point inside it.
void PlaceAreaLabels(const std::vector<TPolyLineElement*>& lines, const std::vector<const TLineNetwork*>& networks);

}  // namespace sulka
