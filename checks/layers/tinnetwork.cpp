#include "checks/layers/tinnetwork.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>
#include <span>
#include <stdexcept>
#include <array>
#include <bit>
#include <memory>

#include "geometry/geomath.h"

namespace sulka {

bool TinBetweenHeights(const TinVertex& a, const TinVertex& b, double length, double edgeTolerance) {
  if (a.z != b.z) return true;
  return a.end && b.end && 2 * edgeTolerance > length;
}

namespace {

// The sign of the sum of the numbers, exactly: each is added into an
// expansion of non-overlapping parts, smallest first, whose largest part
// that is not zero has the sign of the whole.
int ExactSumSign(std::span<const double> terms) {
  std::array<double, 16> e{};
  size_t n = 0;
  for (double t : terms) {
    double q = t;
    size_t m = 0;
    for (size_t i = 0; i < n; ++i) {
      const double sum = q + e[i];
      const double bv = sum - q;
      const double err = (q - (sum - bv)) + (e[i] - bv);
      if (err != 0) e[m++] = err;
      q = sum;
    }
    e[m++] = q;
    n = m;
  }
  for (size_t i = n; i-- > 0;)
    if (e[i] != 0) return e[i] > 0 ? 1 : -1;
  return 0;
}

// The side of the line from a to b that p lies on (0: on it), exactly. The
// rounded determinant decides wherever it lies beyond its rounding bound;
// else its six products, each exactly a rounded value and its error, are
// summed exactly.
int Orientation(const TinVertex& a, const TinVertex& b, const TinVertex& p) {
  const double left = (a.x - p.x) * (b.y - p.y), right = (a.y - p.y) * (b.x - p.x);
  const double det = left - right;
  constexpr double kEps = 0x1p-53;
  const double bound = (3 + 16 * kEps) * kEps * (std::fabs(left) + std::fabs(right));
  if (det > bound) return 1;
  if (-det > bound) return -1;
  std::array<double, 12> terms{};
  size_t n = 0;
  auto product = [&](double u, double v, double sign) {
    const double r = u * v;
    terms[n++] = sign * r;
    terms[n++] = sign * std::fma(u, v, -r);
  };
  product(a.x, b.y, 1);
  product(a.x, p.y, -1);
  product(b.x, p.y, 1);
  product(b.x, a.y, -1);
  product(p.x, a.y, 1);
  product(p.x, b.y, -1);
  return ExactSumSign(terms);
}

constexpr double kPi = std::numbers::pi;

// A distance (never negative) as a float not below it.
float FloatAbove(double d) {
  const float f = static_cast<float>(d);
  return static_cast<double>(f) < d ? std::bit_cast<float>(std::bit_cast<uint32_t>(f) + 1) : f;
}
// The rasterised cells of a segment reach this far beyond it: the segment
// test counts crossings up to 1e-4 outside the segments' boxes.
constexpr double kCellMargin = 1e-3;
// Wedges this close to a straight or a zero angle never close a star: the
// crossing of their rim would rest on rounding.
constexpr double kWedgeSlack = 1e-6;
constexpr int64_t kProgressStep = 4096;
// Rings of cells a vertex reads before it files the edges it sees: most
// vertices close their triangles within them, and for those the edges of
// the nearest cells cost more to file than the candidates they would hide,
// which the star's rim and the crossing test turn down all the same.
constexpr int kBlindRings = 2;

// The direction from one vertex to another as a monotone stand-in for its
// angle: 0 .. 2 pi counter-clockwise from +X, exact at the axes, a half
// turn apart for opposite directions, and without a trigonometric call
// (the walks ask for millions of them).
double Angle(const TinVertex& from, const TinVertex& to) {
  const double dx = to.x - from.x, dy = to.y - from.y;
  if (dx == 0 && dy == 0) return 0;
  double p;
  if (dy >= 0)
    p = dx >= 0 ? dy / (dx + dy) : 1 + (-dx) / (-dx + dy);
  else
    p = dx < 0 ? 2 + (-dy) / (-dx - dy) : 3 + dx / (dx - dy);
  return p * (kPi / 2);
}

// The unit direction of such an angle.
void Direction(double angle, double& ux, double& uy) {
  const double p = angle / (kPi / 2);
  const int q = std::clamp(static_cast<int>(p), 0, 3);
  const double f = p - q;
  const double x[4] = {1 - f, -f, -(1 - f), f}, y[4] = {f, 1 - f, -f, -(1 - f)};
  const double n = std::sqrt(x[q] * x[q] + y[q] * y[q]);
  ux = x[q] / n;
  uy = y[q] / n;
}

// An accepted edge as a cell lists it: its ends by number, the lower
// first. Its places are read from the vertices: the lists of all cells
// together are the largest store of the run, and the vertices' places, a
// fraction of their size, stay in the cache while the walks read them.
struct CellEdge {
  int32_t p, q;
};

// A cell's edges are kept in chunks of one size, newest chunk first, cut
// from slabs that never move: no list is copied as it grows and none
// stands half empty, and the grid frees its slabs at once.
struct EdgeChunk {
  static constexpr int kSize = 7;
  int32_t next;
  int32_t count;
  CellEdge edge[kSize];
};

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
    // About one vertex a cell on an even spread (contour vertices lie
    // along lines, so most cells that hold any hold many); never so fine
    // that the grid outgrows the vertices.
    double c = std::sqrt(std::max(w * h, 1e-18) / n);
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
    // Each cell's vertices by height, so that a walk finds those of one
    // height, or skips them, without measuring each.
    for (size_t c = 0; c + 1 < start_.size(); ++c)
      std::sort(items_.begin() + start_[c], items_.begin() + start_[c + 1], [&](int32_t i, int32_t j) {
        const double zi = v[static_cast<size_t>(i)].z, zj = v[static_cast<size_t>(j)].z;
        if (HeightBefore(zi, zj)) return true;
        return !HeightBefore(zj, zi) && i < j;
      });
    heights_.resize(v.size());
    for (size_t i = 0; i < v.size(); ++i) heights_[i] = v[static_cast<size_t>(items_[i])].z;
    edgeHead_.assign(static_cast<size_t>(nx_) * ny_, -1);
  }

  double CellSize() const { return cell_; }
  int Nx() const { return nx_; }
  int Ny() const { return ny_; }
  int Col(double x) const { return Index((x - x0_) / cell_, nx_); }
  int Row(double y) const { return Index((y - y0_) / cell_, ny_); }
  int32_t Cell(int col, int row) const { return row * nx_ + col; }
  int32_t CellOfVertex(int32_t i) const { return cellOf_[static_cast<size_t>(i)]; }
  std::span<const int32_t> VerticesIn(int col, int row) const {
    const size_t c = static_cast<size_t>(Cell(col, row));
    return {items_.data() + start_[c], static_cast<size_t>(start_[c + 1] - start_[c])};
  }
  // Where the cell's vertices of the height begin and end within its list;
  // none for a height that equals nothing, not even itself.
  std::pair<size_t, size_t> HeightRange(int col, int row, double z) const {
    if (std::isnan(z)) return {0, 0};
    const size_t c = static_cast<size_t>(Cell(col, row));
    const double* first = heights_.data() + start_[c];
    const double* last = heights_.data() + start_[c + 1];
    const auto [lo, hi] = std::equal_range(first, last, z, HeightBefore);
    return {static_cast<size_t>(lo - first), static_cast<size_t>(hi - first)};
  }
  // Heights in order, a height that is not a number after all others.
  static bool HeightBefore(double x, double y) { return !std::isnan(x) && (std::isnan(y) || x < y); }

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

  // The column or row of a position in cells, clamped to the grid; the
  // truncation is the floor for what is not clamped.
  static int Index(double f, int n) {
    if (!(f > 0)) return 0;
    return f >= n ? n - 1 : static_cast<int>(f);
  }

  bool HasEdges(int32_t cell) const { return edgeHead_[static_cast<size_t>(cell)] >= 0; }
  // Every edge the cell lists until the visitor says stop (false then).
  template <class Visit>
  bool ForEdgesIn(int32_t cell, Visit&& visit) const {
    for (int32_t c = edgeHead_[static_cast<size_t>(cell)]; c >= 0;) {
      const EdgeChunk& chunk = Chunk(c);
      for (int32_t i = 0; i < chunk.count; ++i)
        if (!visit(chunk.edge[i])) return false;
      c = chunk.next;
    }
    return true;
  }
  void AddEdge(int32_t cell, CellEdge e) {
    int32_t& head = edgeHead_[static_cast<size_t>(cell)];
    if (head < 0 || Chunk(head).count == EdgeChunk::kSize) {
      if (chunks_ % kSlabChunks == 0) slabs_.push_back(std::make_unique<EdgeChunk[]>(kSlabChunks));
      const int32_t c = chunks_++;
      Chunk(c).next = head;
      Chunk(c).count = 0;
      head = c;
    }
    EdgeChunk& chunk = Chunk(head);
    chunk.edge[chunk.count++] = e;
  }
  // The cell's rectangle.
  void Bounds(int col, int row, double& x0, double& y0, double& x1, double& y1) const {
    x0 = x0_ + col * cell_;
    y0 = y0_ + row * cell_;
    x1 = x0 + cell_;
    y1 = y0 + cell_;
  }

 private:
  double x0_ = 0, y0_ = 0, cell_ = 1;
  int nx_ = 1, ny_ = 1;
  std::vector<int32_t> start_;
  std::vector<int32_t> items_;
  std::vector<double> heights_;  // of the items, in their order
  std::vector<int32_t> cellOf_;
  static constexpr int32_t kSlabChunks = 256;
  EdgeChunk& Chunk(int32_t c) { return slabs_[static_cast<size_t>(c / kSlabChunks)][c % kSlabChunks]; }
  const EdgeChunk& Chunk(int32_t c) const { return slabs_[static_cast<size_t>(c / kSlabChunks)][c % kSlabChunks]; }
  std::vector<int32_t> edgeHead_;  // per cell, its newest chunk (-1: none)
  std::vector<std::unique_ptr<EdgeChunk[]>> slabs_;
  int32_t chunks_ = 0;
};

// A vertex's accepted edges with what its star needs: the neighbours by
// angle (ties by number) and the farthest neighbour's distance, kept as
// edges arrive, and whether every wedge is closed, recomputed when an edge
// at the vertex or on its rim arrives. The first few neighbours sit in the record itself, so that
// whether two vertices are joined (asked for nearly every candidate and
// every wedge of a star) is answered from the two records alone, and a star
// is read where it lies instead of from a list elsewhere.
class Node {
 public:
  int32_t n = 0;
  uint32_t version = 0;
  uint32_t built = UINT32_MAX;
  bool closed = false;
  bool twin = false;  // joined to a vertex at the same place
  // Of the first 16 wedges (a vertex has six on average), which rims have
  // been looked up since the star last changed, and which of those are
  // accepted edges: a wedge's rim is asked for again and again, and the
  // answer lies with its two far ends.
  uint16_t rimKnown = 0, rimJoined = 0;
  // The farthest neighbour's distance, rounded up: a record a vertex, so
  // a float; a star taken as reaching a little farther holds no less.
  float radius = 0;

  size_t size() const { return static_cast<size_t>(n); }
  const int32_t* Ids() const { return more_ ? more_->id.data() : id_; }
  const double* Angles() const { return more_ ? more_->angle.data() : angle_; }
  bool Contains(int32_t x) const {
    const int32_t* ids = Ids();
    for (int32_t i = 0; i < n; ++i)
      if (ids[i] == x) return true;
    return false;
  }
  void Insert(double angle, int32_t x) {
    if (!more_ && n == kInline) {
      more_ = std::make_unique<More>();
      more_->id.assign(id_, id_ + kInline);
      more_->angle.assign(angle_, angle_ + kInline);
    }
    int32_t* ids = more_ ? (more_->id.push_back(0), more_->id.data()) : id_;
    double* angles = more_ ? (more_->angle.push_back(0), more_->angle.data()) : angle_;
    int32_t i = n;
    while (i > 0 && (angles[i - 1] > angle || (angles[i - 1] == angle && ids[i - 1] > x))) {
      angles[i] = angles[i - 1];
      ids[i] = ids[i - 1];
      --i;
    }
    angles[i] = angle;
    ids[i] = x;
    ++n;
  }

 private:
  static constexpr int32_t kInline = 8;
  struct More {
    std::vector<int32_t> id;
    std::vector<double> angle;
  };
  int32_t id_[kInline];
  double angle_[kInline];
  std::unique_ptr<More> more_;
};

struct Candidate {
  double d;
  int32_t a;
  int32_t b;
  // Equal lengths go by their ends, so that the network does not depend
  // on how a queue orders ties.
  bool operator>(const Candidate& o) const {
    if (d != o.d) return d > o.d;
    return a != o.a ? a > o.a : b > o.b;
  }
};

// A partner waiting in a vertex's stream, the vertex being the stream's
// own: a stream holds a few dozen of them while the queue is still short
// of their distance, and a hundred thousand streams hold them at once, the
// largest store of the run at its start. So it keeps its distance rounded
// down to a float, which orders partners as their distances do wherever
// it tells them apart; the stream measures anew those it cannot tell apart.
struct Partner {
  float below;
  int32_t b;
  bool operator>(const Partner& o) const { return below != o.below ? below > o.below : b > o.b; }
  static float Below(double d) {
    const float f = static_cast<float>(d);
    // The next float towards zero, for a distance (never negative).
    return static_cast<double>(f) > d ? std::bit_cast<float>(std::bit_cast<uint32_t>(f) - 1) : f;
  }
};

// The shortest candidate of every vertex's stream. Four children a node
// halve the depth of a binary heap, and the stream that gave the shortest
// usually offers the next at once, which takes one sift instead of a pop
// and a push.
class CandidateQueue {
 public:
  bool empty() const { return h_.empty(); }
  const Candidate& top() const { return h_.front(); }
  void push(const Candidate& c) {
    size_t i = h_.size();
    h_.push_back(c);
    while (i > 0) {
      const size_t p = (i - 1) / 4;
      if (!(h_[p] > c)) break;
      h_[i] = h_[p];
      i = p;
    }
    h_[i] = c;
  }
  void pop() {
    const Candidate last = h_.back();
    h_.pop_back();
    if (!h_.empty()) SiftDown(last);
  }
  void replaceTop(const Candidate& c) { SiftDown(c); }

 private:
  void SiftDown(const Candidate& c) {
    const size_t n = h_.size();
    size_t i = 0;
    for (;;) {
      const size_t first = 4 * i + 1;
      if (first >= n) break;
      size_t m = first;
      const size_t end = std::min(first + 4, n);
      for (size_t k = first + 1; k < end; ++k)
        if (h_[m] > h_[k]) m = k;
      if (!(c > h_[m])) break;
      h_[i] = h_[m];
      i = m;
    }
    h_[i] = c;
  }
  std::vector<Candidate> h_;
};

class Builder {
 public:
  Builder(const std::vector<TinVertex>& v, const TinSettings& s, TinStats& stats, const TinProgress& progress)
      : v_(v), s_(s), stats_(stats), progress_(progress), grid_(v), node_(v.size()) {}

  std::vector<TinEdge> Run(const std::vector<TinEdge>& fixed) {
    // A network whose edges never cross has fewer than three edges a
    // vertex: reserved once, the list is never copied as it grows.
    result_.reserve(3 * v_.size());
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
    const double dx = v_[static_cast<size_t>(b)].x - v_[static_cast<size_t>(a)].x;
    const double dy = v_[static_cast<size_t>(b)].y - v_[static_cast<size_t>(a)].y;
    return std::sqrt(dx * dx + dy * dy);
  }
  const TinVertex& V(int32_t i) const { return v_[static_cast<size_t>(i)]; }

  // The partners of one vertex with a higher index, nearest first: rings of
  // grid cells are read outwards, and a partner is handed out once no
  // unread ring can hold a nearer one.
  struct Occlusion;
  struct Stream {
    int ring = -1;
    bool scanned = false;  // nothing more to read
    bool done = false;
    bool viewing = false;  // edges are filed in the view (past the blind rings)
    bool deferred = false;  // the next ring waits for the queue to reach it
    // The versions of both ends' stars when the candidate handed out last
    // passed their rims: unchanged, the rims still pass it.
    uint32_t rimA = 0, rimB = 0;
    std::vector<Partner> pending;  // a min-heap by distance
    std::unique_ptr<Occlusion> occ;
  };

  // What a vertex sees, by direction: the directions around it fall into
  // bins, and a bin is closed within a distance once accepted edges met so
  // far (edges at the vertex itself excepted) stand across all of it
  // nearer than that. A partner behind a closed bin can never be joined;
  // once every bin is closed nothing farther needs to be read. Partners in
  // open bins are judged in full when their turn comes.
  // Ten thousand vertices may hold a view at once: a bin keeps one
  // distance, for both partial covers while it is open (the farther, which
  // claims no more than the two would) and the one it is closed within
  // once they meet, and their reaches in steps of 1/65535 of the bin.
  static constexpr int kBins = 128;
  static constexpr uint16_t kReachSteps = 65535;
  // The distance keeps the upper half of a float's bits, rounded up (a
  // bin taken as closed a little farther out hides no less than it
  // should): a view is then three quarters of its size.
  struct Bin {
    uint16_t dist = 0;
    uint16_t leftReach = 0;  // a cover from the bin's start reaches this far into it
    uint16_t rightFrom = kReachSteps;  // a cover from this far into the bin to its end
    bool Closed() const { return leftReach >= rightFrom; }
    float Dist() const { return std::bit_cast<float>(static_cast<uint32_t>(dist) << 16); }
    void SetDist(double d) {
      uint32_t u = std::bit_cast<uint32_t>(FloatAbove(d));
      if (u & 0xFFFFu) u += 0x10000u;
      dist = static_cast<uint16_t>(u >> 16);
    }
    float ClosedWithin() const { return Closed() ? Dist() : 3e38f; }
  };
  struct Occlusion {
    std::array<Bin, kBins> bins;
    int closedBins = 0;
  };

  // Into 0 .. 2 pi without a division: the angles wrapped here are less
  // than a turn outside that range.
  static double Wrap(double t) {
    if (t < 0) t += 2 * kPi;
    return t >= 2 * kPi ? t - 2 * kPi : t;
  }

  // Distance from a along the unit direction to the line through p and q.
  static double RayToLine(const TinVertex& a, const TinVertex& p, const TinVertex& q, double ux, double uy) {
    const double dx = q.x - p.x, dy = q.y - p.y;
    const double den = ux * dy - uy * dx;
    if (den == 0) return 1e300;
    return ((p.x - a.x) * dy - (p.y - a.y) * dx) / den;
  }

  // The unit directions of the bins' bounds.
  struct BinBounds {
    std::array<double, kBins + 1> ux, uy;
    BinBounds() {
      for (int k = 0; k <= kBins; ++k)
        Direction(2 * kPi * (k % kBins) / kBins, ux[static_cast<size_t>(k)], uy[static_cast<size_t>(k)]);
    }
  };
  static const BinBounds& Bounds() {
    static const BinBounds b;
    return b;
  }

  void CloseBin(Occlusion& o, Bin& bin, double within) {
    if (bin.Closed()) {
      if (within >= bin.Dist()) return;
    } else {
      ++o.closedBins;
      bin.leftReach = kReachSteps;
      bin.rightFrom = 0;
    }
    bin.SetDist(within * (1 + 1e-6) + 1e-6);
  }

  // Files the edge as standing in a's view, once: from the cell that holds
  // its point nearest to a (any cell given as -1; filing an edge twice
  // changes nothing).
  void SeeEdge(int32_t a, int32_t cell, const CellEdge& x, Stream& st) {
    const TinVertex &va = V(a), &p = V(x.p), &q = V(x.q);
    if ((p.x == va.x && p.y == va.y) || (q.x == va.x && q.y == va.y)) return;
    const double dx = q.x - p.x, dy = q.y - p.y, len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((va.x - p.x) * dx + (va.y - p.y) * dy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    if (cell >= 0 && grid_.Cell(grid_.Col(p.x + dx * t), grid_.Row(p.y + dy * t)) != cell) return;
    const double cross = (p.x - va.x) * (q.y - va.y) - (p.y - va.y) * (q.x - va.x);
    if (cross == 0) return;
    // The directions it stands across: the shorter turn from end to end.
    const double tp = Angle(va, p), tq = Angle(va, q);
    const double from = cross > 0 ? tp : tq;
    const double width = Wrap(cross > 0 ? tq - tp : tp - tq);
    if (!(width > 0 && width < kPi)) return;
    if (!st.occ) st.occ = TakeView();
    Occlusion& o = *st.occ;
    const double span = 2 * kPi / kBins;
    const int first = static_cast<int>(from / span);
    const int last = static_cast<int>((from + width) / span);
    const double nx = p.x + dx * t - va.x, ny = p.y + dy * t - va.y;
    const double near = std::sqrt(nx * nx + ny * ny);
    // Wholly behind closed bins: it closes nothing more.
    bool behind = true;
    for (int k = first; k <= last && k < first + kBins && behind; ++k)
      behind = o.bins[static_cast<size_t>(k % kBins)].ClosedWithin() < near;
    if (behind) return;
    const double dp = std::sqrt((p.x - va.x) * (p.x - va.x) + (p.y - va.y) * (p.y - va.y));
    const double dq = std::sqrt((q.x - va.x) * (q.x - va.x) + (q.y - va.y) * (q.y - va.y));
    const double dFrom = cross > 0 ? dp : dq;
    const double dTo = cross > 0 ? dq : dp;
    const BinBounds& u = Bounds();
    // The bound two neighbouring bins share is reached once.
    int carried = -1;
    double carry = 0;
    for (int k = first; k <= last && k < first + kBins; ++k) {
      const int kk = k % kBins;
      Bin& bin = o.bins[static_cast<size_t>(kk)];
      const double lo = k * span, hi = lo + span;
      const bool fromIn = from > lo, toIn = from + width < hi;
      const double s0 = fromIn ? from : lo, s1 = toIn ? from + width : hi;
      if (s1 <= s0) continue;
      // Farthest point of the edge within the part of the bin it covers: at
      // one of the part's bounding directions.
      double r0 = dFrom;
      if (!fromIn)
        r0 = carried == k ? carry : RayToLine(va, p, q, u.ux[static_cast<size_t>(kk)], u.uy[static_cast<size_t>(kk)]);
      const double r1 = toIn ? dTo : RayToLine(va, p, q, u.ux[static_cast<size_t>(kk + 1)], u.uy[static_cast<size_t>(kk + 1)]);
      if (!toIn) {
        carried = k + 1;
        carry = r1;
      }
      const double far = std::max(r0, r1);
      if (!fromIn && !toIn) {
        CloseBin(o, bin, far);
        continue;
      }
      if (bin.Closed()) continue;
      // Reaches rounded inwards, so rounding never closes a gap.
      const double partFar = far * (1 + 1e-6) + 1e-6;
      if (!fromIn) {
        const double f = std::floor(std::clamp((s1 - lo) / span, 0.0, 1.0) * kReachSteps);
        if (f > bin.leftReach) {
          bin.leftReach = static_cast<uint16_t>(f);
          bin.SetDist(std::max(static_cast<double>(bin.Dist()), partFar));
        }
      } else if (!toIn) {
        const double f = std::ceil(std::clamp((s0 - lo) / span, 0.0, 1.0) * kReachSteps);
        if (f < bin.rightFrom) {
          bin.rightFrom = static_cast<uint16_t>(f);
          bin.SetDist(std::max(static_cast<double>(bin.Dist()), partFar));
        }
      }
      if (bin.Closed()) {
        ++o.closedBins;
        bin.SetDist(bin.Dist() * (1 + 1e-6) + 1e-6);
      }
    }
  }

  // Whether edges already stand between a and b in every direction b's bin
  // holds.
  bool Hidden(int32_t a, int32_t b, double d, const Stream& st) const {
    if (!st.occ) return false;
    const double t = Angle(V(a), V(b));
    const int k = std::min(static_cast<int>(t / (2 * kPi / kBins)), kBins - 1);
    return d > st.occ->bins[static_cast<size_t>(k)].ClosedWithin();
  }

  // Whether the whole cell lies behind closed bins of a's view (a not in it).
  bool Shadowed(int32_t a, int col, int row, const Stream& st) const { return Shadowed(a, col, row, col, row, st); }

  // Whether the whole block of cells from (c0, r0) to (c1, r1) lies behind
  // closed bins (a not in it).
  bool Shadowed(int32_t a, int c0, int r0, int c1, int r1, const Stream& st) const {
    if (!st.occ) return false;
    const TinVertex& va = V(a);
    double x0, y0, x1, y1, otherX0, otherY0, otherX1, otherY1;
    grid_.Bounds(c0, r0, x0, y0, otherX1, otherY1);
    grid_.Bounds(c1, r1, otherX0, otherY0, x1, y1);
    const double nx = std::clamp(va.x, x0, x1), ny = std::clamp(va.y, y0, y1);
    const double dmin = std::sqrt((nx - va.x) * (nx - va.x) + (ny - va.y) * (ny - va.y));
    if (dmin <= 0) return false;
    // The corners' directions, as turns from the direction of the centre.
    const double tc = Angle(va, TinVertex{(x0 + x1) / 2, (y0 + y1) / 2, 0, false});
    double lo = 0, hi = 0;
    const double cx[4] = {x0, x1, x0, x1}, cy[4] = {y0, y0, y1, y1};
    for (int i = 0; i < 4; ++i) {
      double d = Angle(va, TinVertex{cx[i], cy[i], 0, false}) - tc;
      if (d > kPi) d -= 2 * kPi;
      if (d < -kPi) d += 2 * kPi;
      lo = std::min(lo, d);
      hi = std::max(hi, d);
    }
    const double span = 2 * kPi / kBins;
    const double from = Wrap(tc + lo);
    const int first = static_cast<int>(from / span);
    const int last = static_cast<int>((from + (hi - lo)) / span);
    for (int k = first; k <= last && k < first + kBins; ++k)
      if (!(st.occ->bins[static_cast<size_t>(k % kBins)].ClosedWithin() < dmin)) return false;
    return true;
  }

  // Views are taken from those given back: thousands are made and given
  // back in a pass, each near a kilobyte.
  std::unique_ptr<Occlusion> TakeView() {
    if (spareViews_.empty()) return std::make_unique<Occlusion>();
    std::unique_ptr<Occlusion> o = std::move(spareViews_.back());
    spareViews_.pop_back();
    *o = Occlusion{};
    return o;
  }
  void GiveBackView(Stream& st) {
    if (st.occ) spareViews_.push_back(std::move(st.occ));
  }

  // Every bin closed: the distance within which; infinite otherwise.
  static double AllClosedWithin(const Occlusion& o) {
    if (o.closedBins < kBins) return 1e300;
    double farthest = 0;
    for (const Bin& x : o.bins) farthest = std::max(farthest, static_cast<double>(x.ClosedWithin()));
    return farthest;
  }

  bool Wanted(int32_t a, int32_t b, double d, bool sameOrigin) const {
    const TinVertex &va = V(a), &vb = V(b);
    if (std::fabs(vb.x - va.x) > s_.tolerance || std::fabs(vb.y - va.y) > s_.tolerance) return false;
    return TinBetweenHeights(va, vb, d, s_.edgeTolerance) != sameOrigin;
  }

  // The cells of the grid in ring r around the cell (hc, hr): that cell
  // alone for ring 0.
  template <class Visit>
  void ForRing(int hc, int hr, int r, Visit&& visit) const {
    auto cell = [&](int col, int row) {
      if (col < 0 || row < 0 || col >= grid_.Nx() || row >= grid_.Ny()) return;
      visit(col, row);
    };
    if (r == 0) {
      cell(hc, hr);
      return;
    }
    for (int col = hc - r; col <= hc + r; ++col) {
      cell(col, hr - r);
      cell(col, hr + r);
    }
    for (int row = hr - r + 1; row <= hr + r - 1; ++row) {
      cell(hc - r, row);
      cell(hc + r, row);
    }
  }

  // Takes the stream's nearest partner (equal distances by number) when it
  // lies within reach: of those whose rounded distances tie for the least,
  // each measured in full.
  bool TakeNearest(int32_t a, Stream& st, double reach, Candidate& out) {
    std::vector<Partner>& heap = st.pending;
    std::pop_heap(heap.begin(), heap.end(), std::greater<>());
    const Partner first = heap.back();
    heap.pop_back();
    if (heap.empty() || heap.front().below != first.below) {
      const double d = Dist(a, first.b);
      if (d <= reach) {
        out = {d, a, first.b};
        return true;
      }
      heap.push_back(first);
      std::push_heap(heap.begin(), heap.end(), std::greater<>());
      return false;
    }
    std::vector<Partner>& tied = tied_;
    tied.assign(1, first);
    while (!heap.empty() && heap.front().below == first.below) {
      std::pop_heap(heap.begin(), heap.end(), std::greater<>());
      tied.push_back(heap.back());
      heap.pop_back();
    }
    size_t best = 0;
    double bestD = Dist(a, tied[0].b);
    for (size_t i = 1; i < tied.size(); ++i) {
      const double d = Dist(a, tied[i].b);
      if (d < bestD || (d == bestD && tied[i].b < tied[best].b)) {
        best = i;
        bestD = d;
      }
    }
    const bool taken = bestD <= reach;
    for (size_t i = 0; i < tied.size(); ++i) {
      if (taken && i == best) continue;
      heap.push_back(tied[i]);
      std::push_heap(heap.begin(), heap.end(), std::greater<>());
    }
    if (taken) out = {bestD, a, tied[best].b};
    return taken;
  }

  bool Next(int32_t a, Stream& st, bool sameOrigin, Candidate& out) {
    const double c = grid_.CellSize();
    // A square wider than the data reaches no further than the grid: the
    // ring count is bounded before it becomes an integer.
    const int gridRings = std::max(grid_.Nx(), grid_.Ny());
    const double rings = std::ceil(s_.tolerance / c) + 1;
    const int ringMax = rings < gridRings ? static_cast<int>(rings) : gridRings;
    const int32_t home = grid_.CellOfVertex(a);
    const int hc = home % grid_.Nx(), hr = home / grid_.Nx();
    while (!st.done) {
      if (!st.pending.empty() && (st.scanned || st.pending.front().below <= st.ring * c) &&
          TakeNearest(a, st, st.scanned ? 1e300 : st.ring * c, out)) {
        // A closed star: every longer edge from here crosses its rim.
        if (out.d > StarRadiusIfClosed(a)) break;
        // What crosses a rim now crosses it when its turn comes: accepted
        // edges never go away, and the queue need not carry it till then.
        if (Joined(a, out.b)) continue;
        if (RimCrossed(a, out.b) || RimCrossed(out.b, a)) {
          Examined(sameOrigin);
          continue;
        }
        st.rimA = node_[static_cast<size_t>(a)].version;
        st.rimB = node_[static_cast<size_t>(out.b)].version;
        return true;
      }
      if (st.scanned) break;
      // A closed star within the rings read: every partner still unread
      // lies beyond its rim.
      if (st.ring >= ringMax || (st.ring >= 0 && StarRadiusIfClosed(a) <= st.ring * c)) {
        st.scanned = true;
        // The view serves only the reading.
        GiveBackView(st);
        continue;
      }
      // The next ring is read only when the queue reaches the distance its
      // partners start at: by then shorter edges elsewhere may have closed
      // the star, and the ring need not be read at all.
      if (st.ring >= 0 && !st.deferred) {
        st.deferred = true;
        out = {st.ring * c, a, -1};
        return true;
      }
      st.deferred = false;
      ++st.ring;
      const int r = st.ring;
      auto forRing = [&](auto&& visit) { ForRing(hc, hr, r, visit); };
      // Cells wholly behind what is seen already hold nothing to see.
      std::vector<std::pair<int, int>>& open = openCells_;
      open.clear();
      // Neither a closed star nor the first rings need the view: a partner
      // beyond the rim of the triangles around the vertex crosses it, which
      // the star alone tells.
      const bool byRim = StarRadiusIfClosed(a) < 1e299 || (!st.viewing && r <= kBlindRings);
      if (byRim) {
        // A closed star holds every partner it can still take within the
        // box of its neighbours: cells apart from it offer none.
        const Node& star = StarOf(a);
        int c0 = 0, c1 = grid_.Nx() - 1, r0 = 0, r1 = grid_.Ny() - 1;
        if (star.closed) {
          double x0 = V(a).x, y0 = V(a).y, x1 = x0, y1 = y0;
          const int32_t* ids = star.Ids();
          for (size_t i = 0; i < star.size(); ++i) {
            x0 = std::min(x0, V(ids[i]).x);
            y0 = std::min(y0, V(ids[i]).y);
            x1 = std::max(x1, V(ids[i]).x);
            y1 = std::max(y1, V(ids[i]).y);
          }
          c0 = grid_.Col(x0);
          c1 = grid_.Col(x1);
          r0 = grid_.Row(y0);
          r1 = grid_.Row(y1);
        }
        forRing([&](int col, int row) {
          if (col >= c0 && col <= c1 && row >= r0 && row <= r1 && !grid_.VerticesIn(col, row).empty())
            open.push_back({col, row});
        });
      } else {
        // Past the blind rings: the view starts with the edges of the rings
        // read so far.
        if (!st.viewing) {
          st.viewing = true;
          // The rim of the vertex's own triangles hides most of what lies
          // around it: seen first, it leaves most of the cells read so far
          // in its shadow.
          Node& star = StarOf(a);
          const size_t n = star.size();
          const int32_t* ids = star.Ids();
          for (size_t i = 0; n >= 2 && i < n; ++i) {
            const int32_t p = ids[i], q = ids[(i + 1) % n];
            if (RimJoined(star, i)) SeeEdge(a, -1, CellEdge{p, q}, st);
          }
          for (int k = 0; k < r; ++k)
            ForRing(hc, hr, k, [&](int col, int row) {
              const int32_t cell = grid_.Cell(col, row);
              if (!grid_.HasEdges(cell) || (k > 0 && Shadowed(a, col, row, st))) return;
              grid_.ForEdgesIn(cell, [&](const CellEdge& e) { return SeeEdge(a, cell, e, st), true; });
            });
        }
        auto visit = [&](int col, int row) {
          // An empty cell neither hides nor offers anything (most of the
          // cells between hills): not worth the shadow test.
          const int32_t cell = grid_.Cell(col, row);
          if (!grid_.HasEdges(cell) && grid_.VerticesIn(col, row).empty()) return;
          if (Shadowed(a, col, row, st)) return;
          open.push_back({col, row});
          grid_.ForEdgesIn(cell, [&](const CellEdge& e) { return SeeEdge(a, cell, e, st), true; });
        };
        // A side of the ring is read by halves, and a part wholly in the
        // shadow is passed over at once: far out, most of a ring lies
        // behind what is seen, and a cell at a time that took a test each.
        auto side = [&](auto&& self, int c0, int r0, int c1, int r1) -> void {
          c0 = std::max(c0, 0);
          r0 = std::max(r0, 0);
          c1 = std::min(c1, grid_.Nx() - 1);
          r1 = std::min(r1, grid_.Ny() - 1);
          if (c0 > c1 || r0 > r1) return;
          if (c1 - c0 + r1 - r0 < 3) {
            for (int row = r0; row <= r1; ++row)
              for (int col = c0; col <= c1; ++col) visit(col, row);
            return;
          }
          if (Shadowed(a, c0, r0, c1, r1, st)) return;
          if (c1 > c0) {
            const int m = c0 + (c1 - c0) / 2;
            self(self, c0, r0, m, r1);
            self(self, m + 1, r0, c1, r1);
          } else {
            const int m = r0 + (r1 - r0) / 2;
            self(self, c0, r0, c1, m);
            self(self, c0, m + 1, c1, r1);
          }
        };
        if (hr - r >= 0) side(side, hc - r, hr - r, hc + r, hr - r);
        if (hr + r < grid_.Ny()) side(side, hc - r, hr + r, hc + r, hr + r);
        if (hc - r >= 0) side(side, hc - r, hr - r + 1, hc - r, hr + r - 1);
        if (hc + r < grid_.Nx()) side(side, hc + r, hr - r + 1, hc + r, hr + r - 1);
      }
      // Gathered first and then filed at once: the stream's list grows by
      // exactly what the ring offers, instead of doubling as it fills.
      std::vector<Partner>& offered = offered_;
      offered.clear();
      auto offer = [&](int32_t b) {
        if (b <= a) return;
        const double d = Dist(a, b);
        if (!Wanted(a, b, d, sameOrigin) || Hidden(a, b, d, st) || (byRim && RimCrossed(a, b))) return;
        offered.push_back({Partner::Below(d), b});
      };
      const TinVertex& va = V(a);
      for (auto [col, row] : open) {
        const std::span<const int32_t> all = grid_.VerticesIn(col, row);
        const auto [lo, hi] = grid_.HeightRange(col, row, va.z);
        // Along one height only partners of that height count; between
        // heights, of that height only two line ends.
        if (sameOrigin) {
          for (size_t i = lo; i < hi; ++i) offer(all[i]);
          continue;
        }
        for (size_t i = 0; i < lo; ++i) offer(all[i]);
        if (va.end)
          for (size_t i = lo; i < hi; ++i)
            if (V(all[i]).end) offer(all[i]);
        for (size_t i = hi; i < all.size(); ++i) offer(all[i]);
      }
      if (!offered.empty()) {
        st.pending.reserve(st.pending.size() + offered.size());
        for (const Partner& p : offered) {
          st.pending.push_back(p);
          std::push_heap(st.pending.begin(), st.pending.end(), std::greater<>());
        }
      }
      // Every direction closed within what has been read: the rest lies
      // behind the occluders.
      if (!byRim && st.occ && AllClosedWithin(*st.occ) <= st.ring * c) {
        st.scanned = true;
        GiveBackView(st);
      }
    }
    st.done = true;
    // Assigning an empty list would keep its storage: thousands of streams
    // end while the pass goes on, and each gives its storage back here.
    std::vector<Partner>().swap(st.pending);
    GiveBackView(st);
    return false;
  }

  void Pass(bool sameOrigin) {
    std::vector<Stream> streams(v_.size());
    CandidateQueue heap;
    Candidate c{};
    for (size_t a = 0; a < v_.size(); ++a)
      if (Next(static_cast<int32_t>(a), streams[a], sameOrigin, c)) heap.push(c);
    while (!heap.empty()) {
      c = heap.top();
      Stream& st = streams[static_cast<size_t>(c.a)];
      if (c.b >= 0 && !Joined(c.a, c.b)) {
        Examined(sameOrigin);
        const bool rimsPassed = st.rimA == node_[static_cast<size_t>(c.a)].version &&
                                st.rimB == node_[static_cast<size_t>(c.b)].version;
        if ((rimsPassed || (!RimCrossed(c.a, c.b) && !RimCrossed(c.b, c.a))) && !Crosses(c.a, c.b))
          Accept(c.a, c.b, c.d, sameOrigin);
      }
      Candidate n{};
      if (Next(c.a, st, sameOrigin, n))
        heap.replaceTop(n);
      else
        heap.pop();
    }
  }

  void Examined(bool sameOrigin) {
    int64_t& count = sameOrigin ? stats_.sameOrigin : stats_.edges;
    ++count;
    if (count % kProgressStep == 0 && progress_.step)
      progress_.step(sameOrigin ? TinPhase::SameOriginEdges : TinPhase::Edges, count);
  }

  bool Joined(int32_t a, int32_t b) const {
    const Node& na = node_[static_cast<size_t>(a)];
    const Node& nb = node_[static_cast<size_t>(b)];
    return na.size() <= nb.size() ? na.Contains(b) : nb.Contains(a);
  }

  // The crossing test of the candidate a-b against the accepted edge p-q,
  // every time with the same arguments whichever way it is reached (each
  // segment from its lower-numbered end), so that the rim of a star and
  // the full search answer alike where the segments only touch.
  bool SegmentCrosses(int32_t a, int32_t b, int32_t p, int32_t q) const {
    if (a > b) std::swap(a, b);
    if (p > q) std::swap(p, q);
    const TinVertex &va = V(a), &vb = V(b), &vp = V(p), &vq = V(q);
    if (TinCrossesSurely(va, vb, vp, vq)) return true;
    if (p == a || p == b || q == a || q == b) return false;
    return Intersect(va.x, va.y, vb.x, vb.y, vp.x, vp.y, vq.x, vq.y) && !Meet(va, vb, vp.x, vp.y, vq.x, vq.y);
  }

  // Whether an end of the edge lies where an end of the candidate lies: an
  // edge from the same vertex, or from another at the same place (the end
  // a contour split into two features shares, a spot height on a contour
  // vertex). Such an edge only touches the candidate there.
  static bool Meet(const TinVertex& a, const TinVertex& b, double px, double py, double qx, double qy) {
    return (px == a.x && py == a.y) || (px == b.x && py == b.y) || (qx == a.x && qy == a.y) ||
           (qx == b.x && qy == b.y);
  }

  // The segment test, after the one question it always asks: whether a
  // height lies in both segments' ranges of Y (or, for a level segment, its
  // height in the other's), which cannot be when the ranges lie apart by
  // more than the rounding of moving them to the first end.
  static bool Intersect(double ax, double ay, double bx, double by, double px, double py, double qx, double qy) {
    const double lo1 = std::min(ay, by), hi1 = std::max(ay, by), lo2 = std::min(py, qy), hi2 = std::max(py, qy);
    const double slack = 1e-9 * (std::fabs(ay) + std::fabs(lo2) + std::fabs(hi2) + std::fabs(by) + 1);
    if (lo1 > hi2 + slack || lo2 > hi1 + slack) return false;
    return GeoMath::SegmentsIntersect(ax, ay, bx, by, px, py, qx, qy);
  }

  // Whether an accepted edge crosses the segment (edges at either end do
  // not count). An edge listed in several cells along the way is tested in
  // each: a second test of the places the cell lists costs less than
  // remembering, in a table as large as the network, which were tested.
  bool Crosses(int32_t a, int32_t b) const {
    if (a > b) std::swap(a, b);
    const TinVertex &va = V(a), &vb = V(b);
    bool crossing = false;
    grid_.ForCellsAlong(va.x, va.y, vb.x, vb.y, [&](int32_t cell) {
      return grid_.ForEdgesIn(cell, [&](const CellEdge& x) {
        const TinVertex &p = V(x.p), &q = V(x.q);
        // Passing through an end of the edge overlaps or crosses the edges
        // there, whether or not the edge's other end is one of the
        // candidate's, and a crossing next to an end may escape the rounded
        // test.
        if (TinCrossesSurely(va, vb, p, q)) {
          crossing = true;
          return false;
        }
        if (Meet(va, vb, p.x, p.y, q.x, q.y)) return true;
        if (Intersect(va.x, va.y, vb.x, vb.y, p.x, p.y, q.x, q.y)) {
          crossing = true;
          return false;
        }
        return true;
      });
    });
    return crossing;
  }

  // The triangles around a vertex, for each pair of angular neighbours
  // whether the edge between them closes the wedge.
  Node& StarOf(int32_t a) {
    Node& s = node_[static_cast<size_t>(a)];
    if (s.built == s.version) return s;
    s.built = s.version;
    s.rimKnown = s.rimJoined = 0;
    const size_t n = s.size();
    const double* angles = s.Angles();
    // A neighbour at the vertex's own place has no direction to close a
    // wedge with: such a star is never taken as closed.
    s.closed = n >= 3 && !s.twin;
    for (size_t i = 0; s.closed && i < n; ++i) {
      const size_t j = (i + 1) % n;
      double w = angles[j] - angles[i];
      if (w < 0) w += 2 * kPi;
      if (w <= kWedgeSlack || w >= kPi - kWedgeSlack || !RimJoined(s, i)) s.closed = false;
    }
    return s;
  }

  // Whether the rim of the star's wedge from its i-th neighbour to the next
  // is an accepted edge.
  static constexpr size_t kRimBits = 16;
  bool RimJoined(Node& s, size_t i) const {
    const int32_t* ids = s.Ids();
    const size_t j = (i + 1) % s.size();
    if (i >= kRimBits) return Joined(ids[i], ids[j]);
    const uint16_t bit = static_cast<uint16_t>(1u << i);
    if (!(s.rimKnown & bit)) {
      s.rimKnown |= bit;
      if (Joined(ids[i], ids[j])) s.rimJoined |= bit;
    }
    return (s.rimJoined & bit) != 0;
  }

  double StarRadiusIfClosed(int32_t a) {
    const Node& s = StarOf(a);
    return s.closed ? s.radius : 1e300;
  }

  // Whether the segment crosses the rim edge of the wedge of a's star it
  // leaves through (or of both wedges when it runs along a neighbour): a
  // crossing the full search would also find, found without it.
  bool RimCrossed(int32_t a, int32_t b) {
    Node& s = StarOf(a);
    const size_t n = s.size();
    if (n < 2) return false;
    const double t = Angle(V(a), V(b));
    const double* angles = s.Angles();
    const int32_t* ids = s.Ids();
    const size_t at = static_cast<size_t>(std::lower_bound(angles, angles + n, t) - angles);
    const size_t hi = at == n ? 0 : at;
    const size_t lo = (hi + n - 1) % n;
    auto rim = [&](size_t i) { return RimJoined(s, i) && SegmentCrosses(a, b, ids[i], ids[(i + 1) % n]); };
    if (rim(lo)) return true;
    return angles[hi] == t && rim(hi);
  }

  void Accept(int32_t a, int32_t b, double d, bool sameOrigin) {
    if (Joined(a, b)) return;
    result_.push_back({a, b, d, sameOrigin});
    // Filed from its lower-numbered end, as the crossing test reads it.
    const int32_t lo = std::min(a, b), hi = std::max(a, b);
    grid_.ForCellsAlong(V(lo).x, V(lo).y, V(hi).x, V(hi).y, [&](int32_t cell) {
      grid_.AddEdge(cell, {lo, hi});
      return true;
    });
    // Stars that see the new edge at their centre or on their rim.
    Node& na = node_[static_cast<size_t>(a)];
    Node& nb = node_[static_cast<size_t>(b)];
    ++na.version;
    ++nb.version;
    const int32_t* ids = na.Ids();
    for (size_t i = 0; i < na.size(); ++i)
      if (nb.Contains(ids[i])) ++node_[static_cast<size_t>(ids[i])].version;
    Join(na, a, b, d);
    Join(nb, b, a, d);
  }

  void Join(Node& node, int32_t a, int32_t b, double d) {
    node.Insert(Angle(V(a), V(b)), b);
    if (V(a).x == V(b).x && V(a).y == V(b).y) node.twin = true;
    node.radius = std::max(node.radius, FloatAbove(d));
  }

  const std::vector<TinVertex>& v_;
  const TinSettings& s_;
  TinStats& stats_;
  const TinProgress& progress_;
  Grid grid_;
  std::vector<Node> node_;
  std::vector<TinEdge> result_;
  std::vector<std::pair<int, int>> openCells_;
  std::vector<Partner> offered_;
  std::vector<Partner> tied_;
  std::vector<std::unique_ptr<Occlusion>> spareViews_;
};

}  // namespace

std::vector<TinEdge> BuildTinNetwork(const std::vector<TinVertex>& vertices, const std::vector<TinEdge>& fixed,
                                     const TinSettings& settings, TinStats& stats, const TinProgress& progress) {
  stats = {};
  // The grid, the angles and the crossing test all assume places that are
  // numbers: a vertex elsewhere lies on every side of every edge.
  for (const TinVertex& v : vertices)
    if (!std::isfinite(v.x) || !std::isfinite(v.y))
      throw std::invalid_argument("terrain network: a vertex whose place is not a finite number");
  Builder b(vertices, settings, stats, progress);
  return b.Run(fixed);
}

bool TinPassesThrough(const TinVertex& a, const TinVertex& b, const TinVertex& p) {
  // On the line, a place strictly between the ends along one axis lies
  // strictly between them along the other too, unless the segment is
  // upright.
  const bool between = a.x != b.x ? std::min(a.x, b.x) < p.x && p.x < std::max(a.x, b.x)
                                  : p.x == a.x && std::min(a.y, b.y) < p.y && p.y < std::max(a.y, b.y);
  return between && Orientation(a, b, p) == 0;
}

bool TinCrossesSurely(const TinVertex& a, const TinVertex& b, const TinVertex& p, const TinVertex& q) {
  if (TinPassesThrough(a, b, p) || TinPassesThrough(a, b, q)) return true;
  if (std::max(a.x, b.x) < std::min(p.x, q.x) || std::max(p.x, q.x) < std::min(a.x, b.x) ||
      std::max(a.y, b.y) < std::min(p.y, q.y) || std::max(p.y, q.y) < std::min(a.y, b.y))
    return false;
  return Orientation(a, b, p) * Orientation(a, b, q) < 0 && Orientation(p, q, a) * Orientation(p, q, b) < 0;
}

}  // namespace sulka
