#pragma once
// Snapping a point to lines indexed in a quadtree: the nearest vertex or
// point of a line within a distance. The joining of line layers uses it to
// close gaps at line ends, and the editing tools to catch the cursor on a
// line; it knows nothing of what the lines stand for.

#include <vector>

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
  // The point caught is one of the line's vertices.
  bool atVertex = false;
};

// The tree's elements count when they are lines or features with a line
// geometry; anything else is passed over. The nearest candidate wins; at
// an equal distance a vertex goes before a point of a segment, and then
// the element found first. The tree is read, never changed, and answers by
// the boxes its elements had when they were indexed: a line grown since
// is caught where its old box reaches.
class TLineSnapper {
 public:
  explicit TLineSnapper(TQTree* tree) : tree_(tree) {}
  LineSnapOptions options;
  // A line never caught: the element as the tree holds it, or its line.
  void SetTabu(const TElement* e) { tabu_ = e; }
  const TElement* GetTabu() const { return tabu_; }
  LineSnap Snap(double x, double y);

 private:
  TQTree* tree_ = nullptr;
  const TElement* tabu_ = nullptr;
  std::vector<TElement*> found_;
};

}  // namespace sulka
