#pragma once
// Snapping a point to lines indexed in a quadtree: the nearest vertex or
// point of a line within a distance. The joining of line layers uses it to
// close gaps at line ends, and the editing tools to catch the cursor on a
// line; it knows nothing of what the lines stand for.

#include <span>
#include <vector>

#include "geometry/coordinate.h"

namespace sulka {

class TElement;
class TPolyLineElement;
class TQTree;

struct LineSnapOptions {
  // Distance within which a line catches the point (closed).
  double distance = 0;
  // Catch the lines' vertices.
  bool toVertices = true;
  // Catch any point of the lines' segments (the foot of the perpendicular,
  // or the nearer end of the segment).
  bool toBody = true;
  // The editors' rule instead of the nearest point: a vertex within the
  // distance wins over any point of a segment, however near, and a segment
  // catches only the foot of the perpendicular that falls inside it (within
  // 1e-4 on each axis), never its ends. The window the trees are asked for
  // is widened by 1 on every side.
  bool vertexFirst = false;
};

struct LineSnap {
  bool snapped = false;
  double x = 0;
  double y = 0;
  double distance = 0;
  // The line caught, and the tree's element that held it (the line itself
  // or a feature whose geometry it is).
  TPolyLineElement* line = nullptr;
  TElement* element = nullptr;
  // The point caught is one of the line's vertices, and which one (-1 for
  // a point of a segment).
  bool atVertex = false;
  int vertex = -1;
};

// The trees' elements count when they are lines or features with a line
// geometry; anything else is passed over. The nearest candidate wins; at
// an equal distance a vertex goes before a point of a segment, and then
// the element found first (the first tree's before the second's). The
// trees are read, never changed, and answer by the boxes their elements
// had when they were indexed: a line grown since is caught where its old
// box reaches. A point that is not finite, or a negative distance, catches
// nothing; under the editors' rule an infinite distance does neither.
class TLineSnapper {
 public:
  explicit TLineSnapper(TQTree* tree, TQTree* second = nullptr) : tree_(tree), second_(second) {}
  LineSnapOptions options;
  void SetTrees(TQTree* tree, TQTree* second) {
    tree_ = tree;
    second_ = second;
  }
  // A line never caught: the element as the tree holds it, or its line.
  void SetTabu(const TElement* e) { tabu_ = e; }
  const TElement* GetTabu() const { return tabu_; }
  LineSnap Snap(double x, double y);
  // The lines the last snap weighed, in the order weighed (the tabu one
  // included; a line held twice may come twice).
  const std::vector<TPolyLineElement*>& Candidates() const { return lines_; }

 private:
  struct Candidate {
    TPolyLineElement* line;
    TElement* element;
    // The line's own vertex store, empty for a chain of parts.
    std::span<const TPointRec> points;
  };
  void Collect(double x, double y, double margin);
  LineSnap SnapNearest(double x, double y);
  LineSnap SnapVertexFirst(double x, double y);

  TQTree* tree_ = nullptr;
  TQTree* second_ = nullptr;
  const TElement* tabu_ = nullptr;
  std::vector<TElement*> found_;
  std::vector<Candidate> candidates_;
  std::vector<TPolyLineElement*> lines_;
  std::vector<TPointRec> chain_;
};

}  // namespace sulka
