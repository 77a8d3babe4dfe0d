/*
 * Finds where two polylines come within a tolerance of each other or cross, and returns the places
 * as an ordered list of faults. Both comparisons flag the vertices around shared ends, then run
 * vertex pairs as phase 0 and vertex-segment and segment pairs as phase 1, through the same small
 * tests, which fill the Fault only when they return true. The plain one meets the pairs in fault
 * order. The indexed one first cuts both lines to the common part of their boxes, gathers faults
 * kind by kind and sorts them at the end. An index must have been built from the very line it is
 * passed with, because the segment numbers it yields are used directly as subscripts into that
 * line's points.
 */
#include "checks/framework/lineapproach.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "core/base/strutil.h"
#include "geometry/geomath.h"

namespace sulka::approach {

namespace GM = GeoMath;

// The kind comes last and relies on the enum order BB, BL, LB, LL, ERR, which is the order
// ComparePlain tests one pair in. Reordering the enumerators would make the two comparisons return
// different lists. Position and distance are left out: a pair yields at most one fault of a kind,
// so the key already tells all faults of a result apart.
bool operator<(const Fault& a, const Fault& b) {
  return std::tie(a.phase, a.i, a.j, a.kind) < std::tie(b.phase, b.i, b.j, b.kind);
}

std::string FaultText(const Fault& f) {
  switch (f.kind) {
    case FaultKind::BB: return "BB " + FloatToStr(f.distance);
    case FaultKind::BL: return "BL " + FloatToStr(f.distance);
    case FaultKind::LB: return "LB " + FloatToStr(f.distance);
    case FaultKind::LL: return "LL";
    case FaultKind::ERR: return "ERR";
  }
  return {};
}

// ---------------------------------------------------------------------------
// The tests of one pair, shared by both comparisons so that they cannot
// differ in anything but the pairs they look at.

namespace {

// Exact equality with no tolerance: ends a hair apart do not count as shared.
bool Equal(const TPointRec& p, const TPointRec& q) { return p.X == q.X && p.Y == q.Y; }

// The vertices next to the shared ends that step 2 leaves out.
void Excluded(std::span<const TPointRec> a, std::span<const TPointRec> b, const Settings& s,
              std::vector<char>& exA, std::vector<char>& exB) {
  // The flags are sized before the early return, so callers can subscript them by vertex even when
  // nothing is excluded.
  exA.assign(a.size(), 0);
  exB.assign(b.size(), 0);
  if (s.endsNeighborhood) return;
  // Walks inward from a shared end and flags vertices until the first one farther than the
  // tolerance. With tolerance 1 and vertices 0, 0.4, 0.9 and 3 from the end, the second and third
  // are flagged and the walk stops at the fourth, so a line that later returns to the end is still
  // tested there. The end itself stays unflagged.
  const auto exclude = [&](std::span<const TPointRec> line, size_t end, std::vector<char>& ex) {
    const TPointRec& e = line[end];
    const long step = end == 0 ? 1 : -1;
    // The counter is signed because the walk from the last vertex may step down to -1, which ends
    // the loop.
    for (long k = static_cast<long>(end) + step; k >= 0 && k < static_cast<long>(line.size()); k += step) {
      const TPointRec& p = line[static_cast<size_t>(k)];
      if (GM::Distance(p.X, p.Y, e.X, e.Y) > s.tolerance) break;
      ex[static_cast<size_t>(k)] = 1;
    }
  };
  // Needs non-empty lines; both comparisons return earlier for fewer than two vertices.
  const size_t endsA[2] = {0, a.size() - 1};
  const size_t endsB[2] = {0, b.size() - 1};
  // All four pairings of ends are tried, since the lines may run in opposite directions or share
  // both ends. A flagged vertex is then skipped against every vertex of the other line, but only
  // in phase 0; the segment tests still see it.
  for (size_t ea : endsA)
    for (size_t eb : endsB)
      if (Equal(a[ea], b[eb])) {
        exclude(a, ea, exA);
        exclude(b, eb, exB);
      }
}

// Step 2 for one vertex pair.
bool VertexVertex(std::span<const TPointRec> a, size_t i, std::span<const TPointRec> b, size_t j,
                  const Settings& s, Fault& f) {
  const TPointRec& p = a[i];
  const TPointRec& q = b[j];
  if (!GM::PointsNear(p.X, p.Y, q.X, q.Y, s.tolerance)) return false;
  const double d = GM::Distance(p.X, p.Y, q.X, q.Y);
  const bool endA = i == 0 || i + 1 == a.size();
  const bool endB = j == 0 || j + 1 == b.size();
  // Only an exact meeting of two line ends is let through. Ends separated by a small gap within
  // the tolerance are still reported, as is an end lying exactly on an inner vertex.
  if (!s.ends && endA && endB && d == 0) return false;
  f = {0, static_cast<int32_t>(i), static_cast<int32_t>(j), FaultKind::BB, p.X, p.Y, d};
  return true;
}

// A vertex against a segment; the foot and distance when it is near.
bool VertexSegment(const TPointRec& p, const TPointRec& s1, const TPointRec& s2, double tol, double& fx,
                   double& fy, double& d) {
  // A vertex equal to an end of the segment is a vertex pair, which phase 0 deals with.
  if (Equal(p, s1) || Equal(p, s2)) return false;
  if (!GM::SegmentBoxesTouch(p.X - 1, p.Y - 1, p.X + 1, p.Y + 1, s1.X, s1.Y, s2.X, s2.Y, tol)) return false;
  bool in = false;
  GM::PointSegmentDistance(p.X, p.Y, s1.X, s1.Y, s2.X, s2.Y, in, fx, fy, d);
  return in && d <= tol;
}

// Segment against segment: 0 nothing, 1 a crossing at (x, y), 2 no single
// crossing can be computed (the segments lie on one another).
int SegmentSegment(const TPointRec& a1, const TPointRec& a2, const TPointRec& b1, const TPointRec& b2,
                   double& x, double& y) {
  // Segments joined at an exactly equal vertex give 0 before any crossing is computed, so lines
  // that merely meet at a vertex produce no LL.
  if (Equal(a1, b1) || Equal(a1, b2) || Equal(a2, b1) || Equal(a2, b2)) return 0;
  bool parallel = false, inA = false, inB = false;
  GM::SegmentsIntersection(a1.X, a1.Y, a2.X, a2.Y, b1.X, b1.Y, b2.X, b2.Y, x, y, parallel, inA, inB);
  // All four ends are tested because one segment may lie within the other: for A from (0,0) to
  // (10,0) and B from (4,0) to (6,0), neither end of A is on B, yet they overlap.
  if (parallel) {
    // Parallel segments overlapping along a stretch have no one crossing.
    const bool overlap = GM::PointOnSegment(b1.X, b1.Y, a1.X, a1.Y, a2.X, a2.Y) ||
                         GM::PointOnSegment(b2.X, b2.Y, a1.X, a1.Y, a2.X, a2.Y) ||
                         GM::PointOnSegment(a1.X, a1.Y, b1.X, b1.Y, b2.X, b2.Y) ||
                         GM::PointOnSegment(a2.X, a2.Y, b1.X, b1.Y, b2.X, b2.Y);
    return overlap ? 2 : 0;
  }
  // Not flagged as parallel, but without a usable crossing point: touching boxes decide between 2
  // and 0.
  if (!std::isfinite(x) || !std::isfinite(y))
    return GM::SegmentBoxesTouch(a1.X, a1.Y, a2.X, a2.Y, b1.X, b1.Y, b2.X, b2.Y, 1e-4) ? 2 : 0;
  // The crossing lies on both segments, their boxes (with the usual slack)
  // included: a nearly flat segment is not taken to reach far beyond its
  // ends.
  if (!inA || !inB) return 0;
  if (!GM::PointInSegmentBox(x, y, a1.X, a1.Y, a2.X, a2.Y) || !GM::PointInSegmentBox(x, y, b1.X, b1.Y, b2.X, b2.Y))
    return 0;
  return 1;
}

// Reads b[j + 1], so j must not be B's last vertex. The fault is placed at A's vertex.
bool BL(std::span<const TPointRec> a, size_t i, std::span<const TPointRec> b, size_t j, double tol, Fault& f) {
  double fx = 0, fy = 0, d = 0;
  if (!VertexSegment(a[i], b[j], b[j + 1], tol, fx, fy, d)) return false;
  f = {1, static_cast<int32_t>(i), static_cast<int32_t>(j), FaultKind::BL, a[i].X, a[i].Y, d};
  return true;
}

// The mirror of BL, reading a[i + 1], so i must not be A's last vertex. The indexes keep their
// meaning, i for A and j for B, and the fault is placed at the foot on A's segment rather than at
// B's vertex.
bool LB(std::span<const TPointRec> a, size_t i, std::span<const TPointRec> b, size_t j, double tol, Fault& f) {
  double fx = 0, fy = 0, d = 0;
  if (!VertexSegment(b[j], a[i], a[i + 1], tol, fx, fy, d)) return false;
  f = {1, static_cast<int32_t>(i), static_cast<int32_t>(j), FaultKind::LB, fx, fy, d};
  return true;
}

// Needs a following vertex on both lines. An overlap has no single crossing, so ERR is placed at
// the start of A's segment.
bool LL(std::span<const TPointRec> a, size_t i, std::span<const TPointRec> b, size_t j, Fault& f) {
  double x = 0, y = 0;
  const int r = SegmentSegment(a[i], a[i + 1], b[j], b[j + 1], x, y);
  if (r == 0) return false;
  if (r == 1)
    f = {1, static_cast<int32_t>(i), static_cast<int32_t>(j), FaultKind::LL, x, y, 0};
  else
    f = {1, static_cast<int32_t>(i), static_cast<int32_t>(j), FaultKind::ERR, a[i].X, a[i].Y, 0};
  return true;
}

TRectRec BoxOf(std::span<const TPointRec> line) {
  TRectRec r{line[0].X, line[0].Y, line[0].X, line[0].Y};
  for (const TPointRec& p : line) {
    r.MinX = std::min(r.MinX, p.X);
    r.MinY = std::min(r.MinY, p.Y);
    r.MaxX = std::max(r.MaxX, p.X);
    r.MaxY = std::max(r.MaxY, p.Y);
  }
  return r;
}

TRectRec SegBox(const TPointRec& p, const TPointRec& q) {
  return {std::min(p.X, q.X), std::min(p.Y, q.Y), std::max(p.X, q.X), std::max(p.Y, q.Y)};
}

TRectRec Widened(const TRectRec& r, double m) { return {r.MinX - m, r.MinY - m, r.MaxX + m, r.MaxY + m}; }

// Touching edges count as meeting. This matters because the box of a horizontal or vertical
// segment has no height or width.
bool Meets(const TRectRec& a, const TRectRec& b) {
  return a.MaxX >= b.MinX && a.MinX <= b.MaxX && a.MaxY >= b.MinY && a.MinY <= b.MaxY;
}

bool Inside(const TPointRec& p, const TRectRec& r) {
  return p.X >= r.MinX && p.X <= r.MaxX && p.Y >= r.MinY && p.Y <= r.MaxY;
}

// What every fault lies within, beyond the tolerance: the 1e-4 slack of a
// foot or a crossing in a segment's box, and room for rounding.
double Margin(double tol) { return tol * (1 + 1e-9) + 1e-3; }

}  // namespace

// ---------------------------------------------------------------------------

void SegmentIndex::Build(std::span<const TPointRec> line) {
  // A rebuild drops the previous tree first. A line of fewer than two vertices leaves the index
  // empty with root_ at -1, so Query finds nothing and CompareIndexed scans instead.
  nodes_.clear();
  order_.clear();
  boxes_.clear();
  root_ = -1;
  if (line.size() < 2) return;
  const size_t count = line.size() - 1;
  boxes_.resize(count);
  order_.resize(count);
  for (size_t k = 0; k < count; ++k) {
    boxes_[k] = SegBox(line[k], line[k + 1]);
    order_[k] = static_cast<int32_t>(k);
  }
  // Sort-tile-recursive packing: slices by X, runs by Y inside each slice.
  constexpr size_t kLeaf = 8;
  // The sum of both edges is twice the centre, which sorts the same as the centre itself.
  const auto cx = [&](int32_t k) { return boxes_[static_cast<size_t>(k)].MinX + boxes_[static_cast<size_t>(k)].MaxX; };
  const auto cy = [&](int32_t k) { return boxes_[static_cast<size_t>(k)].MinY + boxes_[static_cast<size_t>(k)].MaxY; };
  // For 100 segments there are 13 leaves, 4 slices and 32 segments to a slice, giving slices of
  // 32, 32, 32 and 4. A slice is a multiple of the leaf size, so no leaf straddles two slices.
  const size_t leaves = (count + kLeaf - 1) / kLeaf;
  const size_t slices = static_cast<size_t>(std::ceil(std::sqrt(static_cast<double>(leaves))));
  const size_t perSlice = slices * kLeaf;
  std::sort(order_.begin(), order_.end(), [&](int32_t p, int32_t q) { return cx(p) < cx(q); });
  for (size_t s = 0; s < count; s += perSlice) {
    const auto first = order_.begin() + static_cast<long>(s);
    const auto last = order_.begin() + static_cast<long>(std::min(count, s + perSlice));
    std::sort(first, last, [&](int32_t p, int32_t q) { return cy(p) < cy(q); });
  }
  // Leaves, then levels of nodes over runs of the level below.
  std::vector<int32_t> level;
  for (size_t s = 0; s < count; s += kLeaf) {
    Node n;
    n.leaf = true;
    n.first = static_cast<int32_t>(s);
    n.count = static_cast<int32_t>(std::min(kLeaf, count - s));
    n.box = boxes_[static_cast<size_t>(order_[s])];
    for (int32_t k = n.first; k < n.first + n.count; ++k) {
      const TRectRec& b = boxes_[static_cast<size_t>(order_[static_cast<size_t>(k)])];
      n.box = {std::min(n.box.MinX, b.MinX), std::min(n.box.MinY, b.MinY), std::max(n.box.MaxX, b.MaxX),
               std::max(n.box.MaxY, b.MaxY)};
    }
    level.push_back(static_cast<int32_t>(nodes_.size()));
    nodes_.push_back(n);
  }
  // Nodes of one level are appended one after another, so the children of a parent are adjacent in
  // nodes_ and first with count describes them. The 13 leaves above get 2 parents (of 8 and 5) and
  // then one root, 16 nodes in all.
  while (level.size() > 1) {
    std::vector<int32_t> up;
    for (size_t s = 0; s < level.size(); s += kLeaf) {
      Node n;
      n.first = level[s];
      n.count = static_cast<int32_t>(std::min(kLeaf, level.size() - s));
      n.box = nodes_[static_cast<size_t>(n.first)].box;
      for (int32_t k = n.first; k < n.first + n.count; ++k) {
        const TRectRec& b = nodes_[static_cast<size_t>(k)].box;
        n.box = {std::min(n.box.MinX, b.MinX), std::min(n.box.MinY, b.MinY), std::max(n.box.MaxX, b.MaxX),
                 std::max(n.box.MaxY, b.MaxY)};
      }
      up.push_back(static_cast<int32_t>(nodes_.size()));
      nodes_.push_back(n);
    }
    level = std::move(up);
  }
  root_ = level.front();
}

// ---------------------------------------------------------------------------

void ComparePlain(std::span<const TPointRec> a, std::span<const TPointRec> b, const Settings& s,
                  bool firstOnly, std::vector<Fault>& out) {
  out.clear();
  if (a.size() < 2 || b.size() < 2) return;
  std::vector<char> exA, exB;
  Excluded(a, b, s, exA, exB);
  Fault f;
  for (size_t i = 0; i < a.size(); ++i)
    for (size_t j = 0; j < b.size(); ++j) {
      if (exA[i] || exB[j]) continue;
      if (VertexVertex(a, i, b, j, s, f)) {
        out.push_back(f);
        // Stopping at once is right here because the loops run in the order of operator<, so the
        // first fault found is the smallest.
        if (firstOnly) return;
      }
    }
  for (size_t i = 0; i < a.size(); ++i)
    for (size_t j = 0; j < b.size(); ++j) {
      // The last vertex starts no segment, yet must still be tested against the other line's
      // segments, so the loops cover it and the flags drop the tests that need a following vertex.
      // With 3 vertices in A and 2 in B, pair (2,0) runs only BL, (0,1) only LB and (2,1) none.
      const bool lastA = i + 1 == a.size();
      const bool lastB = j + 1 == b.size();
      if (!lastB && BL(a, i, b, j, s.tolerance, f)) {
        out.push_back(f);
        if (firstOnly) return;
      }
      if (!lastA && LB(a, i, b, j, s.tolerance, f)) {
        out.push_back(f);
        if (firstOnly) return;
      }
      if (!lastA && !lastB && LL(a, i, b, j, f)) {
        out.push_back(f);
        if (firstOnly) return;
      }
    }
}

void CompareIndexed(std::span<const TPointRec> a, const SegmentIndex& ia, std::span<const TPointRec> b,
                    const SegmentIndex& ib, const Settings& s, bool firstOnly, std::vector<Fault>& out) {
  out.clear();
  if (a.size() < 2 || b.size() < 2) return;
  const double m = Margin(s.tolerance);
  // Every fault lies near both lines: in the common part of their boxes.
  const TRectRec ra = Widened(BoxOf(a), m);
  // Both boxes are widened, so the common part holds both partners of a near pair. With tolerance
  // 1, A ending at X 10 and B starting at X 11, it spans about 9.999 to 11.001.
  const TRectRec rb = Widened(BoxOf(b), m);
  if (!Meets(ra, rb)) return;
  const TRectRec common{std::max(ra.MinX, rb.MinX), std::max(ra.MinY, rb.MinY), std::min(ra.MaxX, rb.MaxX),
                        std::min(ra.MaxY, rb.MaxY)};
  // The vertices and segments of a line within the common part, ascending.
  std::vector<int32_t> segsA, segsB, vertsA, vertsB;
  const auto near = [&](std::span<const TPointRec> line, const SegmentIndex& idx, std::vector<int32_t>& segs,
                        std::vector<int32_t>& verts) {
    if (!idx.Empty()) {
      idx.Query(common, [&](int32_t k) { segs.push_back(k); });
      // The vertex pass below needs ascending segments, which Query does not promise. Segments 4
      // and 5 offer vertices 4, 5, 5, 6 and the comparison with the last one kept drops the
      // repeat; in the order 5, 4 it would lose vertex 4.
      std::sort(segs.begin(), segs.end());
    } else {
      for (size_t k = 0; k + 1 < line.size(); ++k)
        if (Meets(SegBox(line[k], line[k + 1]), common)) segs.push_back(static_cast<int32_t>(k));
    }
    // A vertex inside lies on a segment meeting the common part.
    for (int32_t k : segs)
      for (int32_t v : {k, k + 1})
        if ((verts.empty() || verts.back() < v) && Inside(line[static_cast<size_t>(v)], common)) verts.push_back(v);
  };
  near(a, ia, segsA, vertsA);
  near(b, ib, segsB, vertsB);
  if (segsA.empty() || segsB.empty()) return;

  std::vector<char> exA, exB;
  Excluded(a, b, s, exA, exB);
  Fault f;
  // Pairs of a short list with a long one go through the long one's tree.
  const auto big = [](size_t p, size_t q) { return p * q > 256; };
  // Widened by the margin rather than the bare tolerance, so that the tree does not drop a pair
  // the exact test would accept.
  const auto pointBox = [&](const TPointRec& p) { return TRectRec{p.X - m, p.Y - m, p.X + m, p.Y + m}; };

  // Vertex against vertex, through the segments either side of B's vertex.
  if (!ib.Empty() && big(vertsA.size(), vertsB.size())) {
    std::vector<int32_t> cand;
    for (int32_t i : vertsA) {
      if (exA[static_cast<size_t>(i)]) continue;
      cand.clear();
      ib.Query(pointBox(a[static_cast<size_t>(i)]), [&](int32_t k) {
        cand.push_back(k);
        cand.push_back(k + 1);
      });
      // Neighbouring segments both offer the vertex between them, so without removing repeats the
      // same fault would be listed twice.
      std::sort(cand.begin(), cand.end());
      cand.erase(std::unique(cand.begin(), cand.end()), cand.end());
      for (int32_t j : cand)
        if (!exB[static_cast<size_t>(j)] &&
            VertexVertex(a, static_cast<size_t>(i), b, static_cast<size_t>(j), s, f))
          out.push_back(f);
    }
  } else {
    for (int32_t i : vertsA)
      for (int32_t j : vertsB)
        if (!exA[static_cast<size_t>(i)] && !exB[static_cast<size_t>(j)] &&
            VertexVertex(a, static_cast<size_t>(i), b, static_cast<size_t>(j), s, f))
          out.push_back(f);
  }
  // A's vertices against B's segments.
  if (!ib.Empty() && big(vertsA.size(), segsB.size())) {
    // The callback runs while Query is still using the index's shared stack_, so it must not query
    // the same index again. Each segment comes at most once, so no repeats need removing.
    for (int32_t i : vertsA)
      ib.Query(pointBox(a[static_cast<size_t>(i)]), [&](int32_t j) {
        if (BL(a, static_cast<size_t>(i), b, static_cast<size_t>(j), s.tolerance, f)) out.push_back(f);
      });
  } else {
    for (int32_t i : vertsA)
      for (int32_t j : segsB)
        if (BL(a, static_cast<size_t>(i), b, static_cast<size_t>(j), s.tolerance, f)) out.push_back(f);
  }
  // B's vertices against A's segments.
  if (!ia.Empty() && big(vertsB.size(), segsA.size())) {
    for (int32_t j : vertsB)
      ia.Query(pointBox(b[static_cast<size_t>(j)]), [&](int32_t i) {
        if (LB(a, static_cast<size_t>(i), b, static_cast<size_t>(j), s.tolerance, f)) out.push_back(f);
      });
  } else {
    for (int32_t j : vertsB)
      for (int32_t i : segsA)
        if (LB(a, static_cast<size_t>(i), b, static_cast<size_t>(j), s.tolerance, f)) out.push_back(f);
  }
  // Segment against segment.
  if (!ib.Empty() && big(segsA.size(), segsB.size())) {
    // Crossings do not depend on the tolerance, so this box needs only a small slack instead of
    // the full margin.
    for (int32_t i : segsA)
      ib.Query(Widened(SegBox(a[static_cast<size_t>(i)], a[static_cast<size_t>(i) + 1]), 1e-3), [&](int32_t j) {
        if (LL(a, static_cast<size_t>(i), b, static_cast<size_t>(j), f)) out.push_back(f);
      });
  } else {
    for (int32_t i : segsA)
      for (int32_t j : segsB)
        if (LL(a, static_cast<size_t>(i), b, static_cast<size_t>(j), f)) out.push_back(f);
  }
  // Faults were gathered kind by kind, whereas the plain order goes pair by pair. A BL at (5,2) is
  // found before an LB at (1,3) that must precede it, which is also why firstOnly can cut the list
  // only after sorting.
  std::sort(out.begin(), out.end());
  if (firstOnly && out.size() > 1) out.resize(1);
}

}  // namespace sulka::approach
