#include "checks/layers/tinnetwork.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>
#include <queue>
#include <span>
#include <unordered_set>

#include "geometry/geomath.h"

namespace sulka {

bool TinBetweenHeights(const TinVertex& a, const TinVertex& b, double length, double edgeTolerance) {
  if (a.z != b.z) return true;
  return a.end && b.end && 2 * edgeTolerance > length;
}

namespace {

constexpr double kPi = std::numbers::pi;
// The rasterised cells of a segment reach this far beyond it: the segment
// test counts crossings up to 1e-4 outside the segments' boxes.
constexpr double kCellMargin = 1e-3;
// Wedges this close to a straight or a zero angle never close a star: the
// crossing of their rim would rest on rounding.
constexpr double kWedgeSlack = 1e-6;
constexpr int64_t kProgressStep = 4096;

uint64_t PairKey(int32_t a, int32_t b) {
  if (a > b) std::swap(a, b);
  return (static_cast<uint64_t>(static_cast<uint32_t>(a)) << 32) | static_cast<uint32_t>(b);
}

double Angle(const TinVertex& from, const TinVertex& to) {
  double a = std::atan2(to.y - from.y, to.x - from.x);
  return a < 0 ? a + 2 * kPi : a;
}

// A regular grid over the vertices' box: the vertices by cell, and the
// accepted edges in every cell their segment passes.
class Grid {
 public:
  Grid(const std::vector<TinVertex>& v) {
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    for (const TinVertex& p : v) {
      minX = std::min(minX, p.x);
      minY = std::min(minY, p.y);
      maxX = std::max(maxX, p.x);
      maxY = std::max(maxY, p.y);
    }
    if (v.empty()) minX = minY = maxX = maxY = 0;
    x0_ = minX;
    y0_ = minY;
    const double w = maxX - minX, h = maxY - minY;
    const double n = static_cast<double>(std::max<size_t>(v.size(), 1));
    // About two vertices a cell on an even spread; never so fine that the
    // grid outgrows the vertices.
    double c = std::sqrt(std::max(w * h, 1e-18) / n) * 1.5;
    c = std::max({c, std::max(w, h) / 4096.0, 1e-9});
    cell_ = c;
    nx_ = static_cast<int>(std::floor(w / c)) + 1;
    ny_ = static_cast<int>(std::floor(h / c)) + 1;
    while (static_cast<double>(nx_) * ny_ > 4 * n + 16) {
      cell_ *= 1.5;
      nx_ = static_cast<int>(std::floor(w / cell_)) + 1;
      ny_ = static_cast<int>(std::floor(h / cell_)) + 1;
    }
    start_.assign(static_cast<size_t>(nx_) * ny_ + 1, 0);
    cellOf_.resize(v.size());
    for (size_t i = 0; i < v.size(); ++i) {
      cellOf_[i] = Cell(Col(v[i].x), Row(v[i].y));
      ++start_[static_cast<size_t>(cellOf_[i]) + 1];
    }
    for (size_t i = 1; i < start_.size(); ++i) start_[i] += start_[i - 1];
    items_.resize(v.size());
    std::vector<int32_t> fill(start_.begin(), start_.end() - 1);
    for (size_t i = 0; i < v.size(); ++i) items_[static_cast<size_t>(fill[static_cast<size_t>(cellOf_[i])]++)] = static_cast<int32_t>(i);
    edgeCells_.resize(static_cast<size_t>(nx_) * ny_);
  }

  double CellSize() const { return cell_; }
  int Nx() const { return nx_; }
  int Ny() const { return ny_; }
  int Col(double x) const { return std::clamp(static_cast<int>(std::floor((x - x0_) / cell_)), 0, nx_ - 1); }
  int Row(double y) const { return std::clamp(static_cast<int>(std::floor((y - y0_) / cell_)), 0, ny_ - 1); }
  int32_t Cell(int col, int row) const { return row * nx_ + col; }
  int32_t CellOfVertex(int32_t i) const { return cellOf_[static_cast<size_t>(i)]; }
  std::span<const int32_t> VerticesIn(int col, int row) const {
    const size_t c = static_cast<size_t>(Cell(col, row));
    return {items_.data() + start_[c], static_cast<size_t>(start_[c + 1] - start_[c])};
  }

  // Every cell the segment passes (widened by the margin), row by row from
  // the first end's row towards the second's; stops when the visitor says so.
  template <class Visit>
  bool ForCellsAlong(double ax, double ay, double bx, double by, Visit&& visit) const {
    const double m = kCellMargin;
    const int r0 = Row(ay), r1 = Row(by);
    const int step = r1 >= r0 ? 1 : -1;
    const double dy = by - ay;
    for (int r = r0;; r += step) {
      double lo = y0_ + r * cell_ - m, hi = y0_ + (r + 1) * cell_ + m;
      double xa, xb;
      if (std::fabs(dy) < 1e-12) {
        xa = ax;
        xb = bx;
      } else {
        double t0 = std::clamp((lo - ay) / dy, 0.0, 1.0), t1 = std::clamp((hi - ay) / dy, 0.0, 1.0);
        xa = ax + (bx - ax) * t0;
        xb = ax + (bx - ax) * t1;
      }
      int c0 = Col(std::min(xa, xb) - m), c1 = Col(std::max(xa, xb) + m);
      // From the first end's side, so a crossing near it ends the walk early.
      if (ax <= bx) {
        for (int c = c0; c <= c1; ++c)
          if (!visit(Cell(c, r))) return false;
      } else {
        for (int c = c1; c >= c0; --c)
          if (!visit(Cell(c, r))) return false;
      }
      if (r == r1) break;
    }
    return true;
  }

  std::vector<int32_t>& EdgesIn(int32_t cell) { return edgeCells_[static_cast<size_t>(cell)]; }

 private:
  double x0_ = 0, y0_ = 0, cell_ = 1;
  int nx_ = 1, ny_ = 1;
  std::vector<int32_t> start_;
  std::vector<int32_t> items_;
  std::vector<int32_t> cellOf_;
  std::vector<std::vector<int32_t>> edgeCells_;
};

struct Candidate {
  double d;
  int32_t a;
  int32_t b;
  bool operator>(const Candidate& o) const { return d > o.d; }
};

class Builder {
 public:
  Builder(const std::vector<TinVertex>& v, const TinSettings& s, TinStats& stats, const TinProgress& progress)
      : v_(v), s_(s), stats_(stats), progress_(progress), grid_(v), adj_(v.size()), star_(v.size()) {}

  std::vector<TinEdge> Run(const std::vector<TinEdge>& fixed) {
    for (const TinEdge& e : fixed) {
      if (e.a == e.b) continue;
      Accept(e.a, e.b, Dist(e.a, e.b), false);
    }
    const auto t0 = std::chrono::steady_clock::now();
    Pass(false);
    Pass(true);
    stats_.searchMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    return std::move(result_);
  }

 private:
  double Dist(int32_t a, int32_t b) const {
    return std::hypot(v_[static_cast<size_t>(b)].x - v_[static_cast<size_t>(a)].x,
                      v_[static_cast<size_t>(b)].y - v_[static_cast<size_t>(a)].y);
  }
  const TinVertex& V(int32_t i) const { return v_[static_cast<size_t>(i)]; }

  // The partners of one vertex with a higher index, nearest first: rings of
  // grid cells are read outwards, and a partner is handed out once no
  // unread ring can hold a nearer one.
  struct Stream {
    int ring = -1;
    bool done = false;
    std::vector<Candidate> pending;  // a min-heap by distance
  };

  bool Wanted(int32_t a, int32_t b, double d, bool sameOrigin) const {
    const TinVertex &va = V(a), &vb = V(b);
    if (std::fabs(vb.x - va.x) > s_.tolerance || std::fabs(vb.y - va.y) > s_.tolerance) return false;
    return TinBetweenHeights(va, vb, d, s_.edgeTolerance) != sameOrigin;
  }

  bool Next(int32_t a, Stream& st, bool sameOrigin, Candidate& out) {
    const double c = grid_.CellSize();
    const int ringMax = std::min(static_cast<int>(std::ceil(s_.tolerance / c)) + 1, std::max(grid_.Nx(), grid_.Ny()));
    const int32_t home = grid_.CellOfVertex(a);
    const int hc = home % grid_.Nx(), hr = home / grid_.Nx();
    while (!st.done) {
      if (!st.pending.empty() && (st.pending.front().d <= st.ring * c || st.ring >= ringMax)) {
        std::pop_heap(st.pending.begin(), st.pending.end(), std::greater<>());
        out = st.pending.back();
        st.pending.pop_back();
        // A closed star: every longer edge from here crosses its rim.
        if (out.d > StarRadiusIfClosed(a)) {
          st.done = true;
          st.pending = {};
          return false;
        }
        return true;
      }
      if (st.ring >= ringMax) {
        st.done = true;
        st.pending = {};
        return false;
      }
      ++st.ring;
      const int r = st.ring;
      auto scan = [&](int col, int row) {
        if (col < 0 || row < 0 || col >= grid_.Nx() || row >= grid_.Ny()) return;
        for (int32_t b : grid_.VerticesIn(col, row)) {
          if (b <= a) continue;
          const double d = Dist(a, b);
          if (!Wanted(a, b, d, sameOrigin)) continue;
          st.pending.push_back({d, a, b});
          std::push_heap(st.pending.begin(), st.pending.end(), std::greater<>());
        }
      };
      if (r == 0) {
        scan(hc, hr);
      } else {
        for (int col = hc - r; col <= hc + r; ++col) {
          scan(col, hr - r);
          scan(col, hr + r);
        }
        for (int row = hr - r + 1; row <= hr + r - 1; ++row) {
          scan(hc - r, row);
          scan(hc + r, row);
        }
      }
    }
    return false;
  }

  void Pass(bool sameOrigin) {
    std::vector<Stream> streams(v_.size());
    std::priority_queue<Candidate, std::vector<Candidate>, std::greater<>> heap;
    Candidate c{};
    for (size_t a = 0; a < v_.size(); ++a)
      if (Next(static_cast<int32_t>(a), streams[a], sameOrigin, c)) heap.push(c);
    int64_t& count = sameOrigin ? stats_.sameOrigin : stats_.edges;
    while (!heap.empty()) {
      c = heap.top();
      heap.pop();
      if (!Joined(c.a, c.b)) {
        ++count;
        if (count % kProgressStep == 0 && progress_.step)
          progress_.step(sameOrigin ? TinPhase::SameOriginEdges : TinPhase::Edges, count);
        if (!RimCrossed(c.a, c.b) && !RimCrossed(c.b, c.a) && !Crosses(c.a, c.b))
          Accept(c.a, c.b, c.d, sameOrigin);
      }
      Candidate n{};
      if (Next(c.a, streams[static_cast<size_t>(c.a)], sameOrigin, n)) heap.push(n);
    }
  }

  bool Joined(int32_t a, int32_t b) const { return joined_.count(PairKey(a, b)) != 0; }

  bool SegmentCrosses(int32_t a, int32_t b, int32_t p, int32_t q) const {
    if (p == a || p == b || q == a || q == b) return false;
    return GeoMath::SegmentsIntersect(V(a).x, V(a).y, V(b).x, V(b).y, V(p).x, V(p).y, V(q).x, V(q).y);
  }

  // Whether an accepted edge crosses the segment (edges at either end do
  // not count).
  bool Crosses(int32_t a, int32_t b) {
    ++stamp_;
    if (stamp_ == 0) {
      std::fill(seen_.begin(), seen_.end(), 0u);
      stamp_ = 1;
    }
    bool crossing = false;
    grid_.ForCellsAlong(V(a).x, V(a).y, V(b).x, V(b).y, [&](int32_t cell) {
      for (int32_t e : grid_.EdgesIn(cell)) {
        if (seen_[static_cast<size_t>(e)] == stamp_) continue;
        seen_[static_cast<size_t>(e)] = stamp_;
        const TinEdge& x = result_[static_cast<size_t>(e)];
        if (SegmentCrosses(a, b, x.a, x.b)) {
          crossing = true;
          return false;
        }
      }
      return true;
    });
    return crossing;
  }

  // The triangles around a vertex: its neighbours by angle, and for each
  // pair of angular neighbours whether the edge between them closes the
  // wedge. Recomputed when an edge at the vertex or on its rim arrives.
  struct Star {
    uint32_t version = 0;
    uint32_t built = UINT32_MAX;
    std::vector<std::pair<double, int32_t>> around;  // angle, neighbour
    double radius = 0;
    bool closed = false;
  };

  Star& StarOf(int32_t a) {
    Star& s = star_[static_cast<size_t>(a)];
    if (s.built == s.version) return s;
    s.built = s.version;
    s.around.clear();
    s.radius = 0;
    for (int32_t n : adj_[static_cast<size_t>(a)]) {
      s.around.push_back({Angle(V(a), V(n)), n});
      s.radius = std::max(s.radius, Dist(a, n));
    }
    std::sort(s.around.begin(), s.around.end());
    s.closed = s.around.size() >= 3;
    for (size_t i = 0; s.closed && i < s.around.size(); ++i) {
      const auto& p = s.around[i];
      const auto& q = s.around[(i + 1) % s.around.size()];
      double w = q.first - p.first;
      if (w < 0) w += 2 * kPi;
      if (w <= kWedgeSlack || w >= kPi - kWedgeSlack || !Joined(p.second, q.second)) s.closed = false;
    }
    return s;
  }

  double StarRadiusIfClosed(int32_t a) {
    const Star& s = StarOf(a);
    return s.closed ? s.radius : 1e300;
  }

  // Whether the segment crosses the rim edge of the wedge of a's star it
  // leaves through (or of both wedges when it runs along a neighbour): a
  // crossing the full search would also find, found without it.
  bool RimCrossed(int32_t a, int32_t b) {
    const Star& s = StarOf(a);
    if (s.around.size() < 2) return false;
    const double t = Angle(V(a), V(b));
    auto it = std::lower_bound(s.around.begin(), s.around.end(), std::make_pair(t, INT32_MIN));
    const size_t n = s.around.size();
    const size_t hi = it == s.around.end() ? 0 : static_cast<size_t>(it - s.around.begin());
    const size_t lo = (hi + n - 1) % n;
    auto rim = [&](size_t i, size_t j) {
      const int32_t p = s.around[i].second, q = s.around[j].second;
      return Joined(p, q) && SegmentCrosses(a, b, p, q);
    };
    if (rim(lo, hi)) return true;
    return s.around[hi].first == t && rim(hi, (hi + 1) % n);
  }

  void Accept(int32_t a, int32_t b, double d, bool sameOrigin) {
    if (!joined_.insert(PairKey(a, b)).second) return;
    const int32_t id = static_cast<int32_t>(result_.size());
    result_.push_back({a, b, d, sameOrigin});
    seen_.push_back(0);
    grid_.ForCellsAlong(V(a).x, V(a).y, V(b).x, V(b).y, [&](int32_t cell) {
      grid_.EdgesIn(cell).push_back(id);
      return true;
    });
    // Stars that see the new edge at their centre or on their rim.
    ++star_[static_cast<size_t>(a)].version;
    ++star_[static_cast<size_t>(b)].version;
    const auto& na = adj_[static_cast<size_t>(a)];
    const auto& nb = adj_[static_cast<size_t>(b)];
    for (int32_t x : na)
      if (std::find(nb.begin(), nb.end(), x) != nb.end()) ++star_[static_cast<size_t>(x)].version;
    adj_[static_cast<size_t>(a)].push_back(b);
    adj_[static_cast<size_t>(b)].push_back(a);
  }

  const std::vector<TinVertex>& v_;
  const TinSettings& s_;
  TinStats& stats_;
  const TinProgress& progress_;
  Grid grid_;
  std::vector<std::vector<int32_t>> adj_;
  std::vector<Star> star_;
  std::unordered_set<uint64_t> joined_;
  std::vector<TinEdge> result_;
  std::vector<uint32_t> seen_;
  uint32_t stamp_ = 0;
};

}  // namespace

std::vector<TinEdge> BuildTinNetwork(const std::vector<TinVertex>& vertices, const std::vector<TinEdge>& fixed,
                                     const TinSettings& settings, TinStats& stats, const TinProgress& progress) {
  stats = {};
  Builder b(vertices, settings, stats, progress);
  return b.Run(fixed);
}

}  // namespace sulka
