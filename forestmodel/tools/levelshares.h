#pragma once
// The arithmetic both levellings share: an official area is shared out among
// area geometries in proportion to their drawn areas, each share rounded, and
// what the rounding leaves over goes to the six largest of them, the rest of
// that to the largest, so that the shares add up to the official area.

#include <cstddef>
#include <cstdint>
#include <unordered_set>
#include <vector>

namespace sulka {

class TAreaElement;
class TGeometry;

// The six largest areas offered, largest first; among equal areas the one
// offered first stays in front.
class SixLargest {
 public:
  static constexpr size_t kPlaces = 6;
  void Clear() { n_ = 0; }
  void Offer(TAreaElement* area, double drawn);
  size_t Size() const { return n_; }
  TAreaElement* At(size_t i) const { return areas_[i]; }
  double DrawnAt(size_t i) const { return drawn_[i]; }

 private:
  TAreaElement* areas_[kPlaces] = {};
  double drawn_[kPlaces] = {};
  size_t n_ = 0;
};

// The areas an official area is being shared among.
class LevelShares {
 public:
  void Clear();
  // Appends the area unless listed already.
  bool List(TAreaElement* area);
  bool Listed(const TAreaElement* area) const { return listed_.count(area) != 0; }
  bool Empty() const { return areas_.empty(); }
  const std::vector<TAreaElement*>& Areas() const { return areas_; }
  double DrawnAt(size_t i) const { return drawn_[i]; }
  // Fixed areas from the drawn ones (fill) or 0, and the index code;
  // answers the sum of the drawn areas in square metres.
  double Prepare(bool fill, int32_t digit, uint8_t index);
  // Shares v out over the areas by their drawn areas (summing to sum, which
  // must be positive); the rest of the rounding goes to the six largest,
  // what is left of it to the largest.
  void Distribute(double v, double sum, int32_t digit, bool roundRemainder);

 private:
  std::vector<TAreaElement*> areas_;
  std::vector<double> drawn_;
  std::unordered_set<const TAreaElement*> listed_;
  SixLargest largest_;
};

// The areas of a geometry: the parts of a multi-area, else the geometry
// itself when it is an area. A multi-area nested in another holds no fixed
// area of its own (it answers its parts' sum), so it takes no share.
void AreasOf(TGeometry* g, std::vector<TAreaElement*>& out);

// The drawn area in square metres; an area whose computation failed counts
// as none, so that nothing undefined reaches a share.
double DrawnArea(const TAreaElement* a);

}  // namespace sulka
