#pragma once
// What the maps made in code share: named layers under the holder, plain
// rectangles, and square cells whose edges are block line features, each
// edge made once and shared by the cells on both sides, as the builders
// leave a map.

#include <map>
#include <utility>

namespace sulka {
class TElement;
class TAreaElement;
class TEntity;
class TPolyLineCollection;
class TPolyLineElement;
class TPolyLineAreaElement;
}  // namespace sulka

namespace sulka::testing {

// A new element of the class (a layer, a model), named, the holder's next element.
void AddNamed(TEntity* holder, TElement* element, const char* name);
template <class Layer>
Layer* NewNamed(TEntity* holder, const char* name) {
  auto* layer = new Layer();
  AddNamed(holder, layer, name);
  return layer;
}

// An axis-parallel rectangle area with its reference point in the middle.
TAreaElement* Rect(double x, double y, double w, double h);

// The key of a point in the grids' maps of lines by their middles: the
// point in half units, so a middle found again by arithmetic still matches.
std::pair<long, long> HalfUnitKey(double x, double y);

class GridLines {
 public:
  explicit GridLines(TPolyLineCollection* layer = nullptr) : layer_(layer) {}

  // The ring of the cell's four edges, with the lower-left corner at (x, y)
  // and the reference point in its middle.
  TPolyLineAreaElement* Cell(double x, double y, double side);
  // The line whose middle lies at (x, y); nil when there is none.
  TPolyLineElement* At(double x, double y) const;

 private:
  TPolyLineElement* Edge(double x1, double y1, double x2, double y2);

  TPolyLineCollection* layer_;
  std::map<std::pair<long, long>, TPolyLineElement*> lines_;  // by middle, in half units
};

}  // namespace sulka::testing
