#pragma once
// The comparison of two polylines for approaching lines: vertices near
// vertices, vertices near segments and crossing segments, within a
// tolerance. The plain comparison looks at every vertex and segment pair;
// the indexed one asks a packed segment tree of each line for the pairs
// that can meet and applies the very same tests to them, so both find the
// same faults in the same order. Pure geometry: no elements, no state.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "geometry/coordinate.h"

namespace sulka::approach {

enum class FaultKind : uint8_t { BB, BL, LB, LL, ERR };

struct Fault {
  // Order of the plain comparison: vertex pairs first (phase 0), then the
  // vertex-segment and segment pairs (phase 1: BL, LB, then LL or ERR for
  // each pair of vertex indexes).
  uint8_t phase = 0;
  int32_t i = 0;
  int32_t j = 0;
  FaultKind kind = FaultKind::BB;
  double x = 0;
  double y = 0;
  double distance = 0;
};

bool operator<(const Fault& a, const Fault& b);

// "BB " / "BL " / "LB " + the distance, "LL", "ERR".
std::string FaultText(const Fault& f);

struct Settings {
  double tolerance = 0;
  // Two ends meeting exactly are a fault too.
  bool ends = false;
  // Skips the exclusion of the vertices around shared ends.
  bool endsNeighborhood = false;
};

// A static tree of the boxes of a line's segments, packed by position.
class SegmentIndex {
 public:
  SegmentIndex() = default;
  explicit SegmentIndex(std::span<const TPointRec> line) { Build(line); }
  void Build(std::span<const TPointRec> line);
  bool Empty() const { return nodes_.empty(); }
  // Calls found(j) for every segment j (from vertex j to j + 1) whose box
  // meets the box; each segment at most once, in no particular order.
  template <typename F>
  void Query(const TRectRec& box, F&& found) const;

 private:
  struct Node {
    TRectRec box;
    // A leaf's segments are order_[first, first + count); an inner node's
    // children nodes_[first, first + count).
    int32_t first = 0;
    int32_t count = 0;
    bool leaf = false;
  };
  std::vector<Node> nodes_;
  std::vector<int32_t> order_;
  std::vector<TRectRec> boxes_;
  int32_t root_ = -1;
  mutable std::vector<int32_t> stack_;
};

// A line worth a segment tree: below this many vertices a scan of the
// part near the partner is quicker.
inline constexpr int32_t kIndexedVertices = 64;

// Every fault of line A against line B, ascending (the plain order);
// with firstOnly only the first. Lines of fewer than two vertices give
// nothing. Replaces what the list held.
void ComparePlain(std::span<const TPointRec> a, std::span<const TPointRec> b, const Settings& s,
                  bool firstOnly, std::vector<Fault>& out);
// The same faults: only the vertices and segments near the common part of
// the two boxes are looked at, and a line with a tree (a non-empty index)
// is asked through it instead of pair by pair.
void CompareIndexed(std::span<const TPointRec> a, const SegmentIndex& ia, std::span<const TPointRec> b,
                    const SegmentIndex& ib, const Settings& s, bool firstOnly, std::vector<Fault>& out);

// ---------------------------------------------------------------------------

template <typename F>
void SegmentIndex::Query(const TRectRec& box, F&& found) const {
  if (root_ < 0) return;
  stack_.clear();
  stack_.push_back(root_);
  while (!stack_.empty()) {
    const Node& n = nodes_[static_cast<size_t>(stack_.back())];
    stack_.pop_back();
    if (n.box.MaxX < box.MinX || n.box.MinX > box.MaxX || n.box.MaxY < box.MinY || n.box.MinY > box.MaxY)
      continue;
    if (n.leaf) {
      for (int32_t k = n.first; k < n.first + n.count; ++k) {
        const int32_t seg = order_[static_cast<size_t>(k)];
        const TRectRec& b = boxes_[static_cast<size_t>(seg)];
        if (b.MaxX < box.MinX || b.MinX > box.MaxX || b.MaxY < box.MinY || b.MinY > box.MaxY) continue;
        found(seg);
      }
    } else {
      for (int32_t k = n.first; k < n.first + n.count; ++k) stack_.push_back(k);
    }
  }
}

}  // namespace sulka::approach
