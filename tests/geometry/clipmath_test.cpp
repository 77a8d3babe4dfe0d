#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "geometry/clipmath.h"
#include "geometry/coordinate.h"
#include "platform/ui.h"
#include "support/platform/headlessservices.h"

namespace sulka {
namespace {

using namespace ClipMath;
using Points = std::vector<TPointRec>;

constexpr double kNone = 1e20;

// A ring element built from points, starting at vertex `first`.
class Ring {
 public:
  explicit Ring(const Points& pts, size_t first = 0) : e_(new TEntity()) {
    for (size_t i = 0; i < pts.size(); ++i) {
      const TPointRec& p = pts[(first + i) % pts.size()];
      e_->SetNextElement(new T2DCoordinate(p.X, p.Y));
    }
  }
  ~Ring() { e_->Free(); }
  Ring(const Ring&) = delete;
  Ring& operator=(const Ring&) = delete;
  const TEntity& operator*() const { return *e_; }
  TEntity* get() { return e_; }

 private:
  TEntity* e_;
};

// The answer for a ring of coordinate elements, which a ring of plain
// point records (the form a geometry's vertex store hands out) must share.
bool Inside(const Points& pts, double x, double y, size_t first = 0) {
  Ring ring(pts, first);
  T2DCoordinate p(x, y);
  const bool inside = PointInRing(*ring, p);
  Points records;
  for (size_t i = 0; i < pts.size(); ++i) records.push_back(pts[(first + i) % pts.size()]);
  EXPECT_EQ(PointInRing(std::span<const TPointRec>(records), x, y), inside) << "point records";
  return inside;
}

// --- Clipping --------------------------------------------------------------------

const TIntRect kRect{0, 0, 100, 50};  // Left, Top, Right, Bottom

TEST(GeoClipMath, OutcodeBits) {
  struct Case {
    int32_t x, y, code;
  };
  const std::vector<Case> cases = {
      {50, 25, 0}, {0, 0, 0},   {100, 50, 0},  // the border is inside
      {-1, 25, 1}, {101, 25, 2}, {50, 51, 4}, {50, -1, 8},
      {-1, 51, 5}, {101, -1, 10}, {-5, -5, 9}, {200, 99, 6},
  };
  for (const Case& c : cases) {
    int32_t code = -1;
    Outcode(kRect, c.x, c.y, code);
    EXPECT_EQ(code, c.code) << c.x << "," << c.y;
  }
}

TEST(GeoClipMath, ClassifySegment) {
  struct Case {
    int32_t x1, y1, x2, y2;
    bool inside, partial;
  };
  const std::vector<Case> cases = {
      {10, 10, 90, 40, true, false},
      {-10, 10, -5, 40, false, false},   // wholly left
      {10, 60, 90, 70, false, false},    // wholly below
      {-10, 10, 50, 40, false, true},    // crosses the left border
      {-10, -10, 110, 60, false, true},  // through the whole rectangle
      {-10, 20, 20, -10, false, true},   // past a corner: not ruled out by the codes
  };
  for (const Case& c : cases) {
    bool inside = !c.inside, partial = !c.partial;
    ClassifySegmentInRect(kRect, c.x1, c.y1, c.x2, c.y2, inside, partial);
    EXPECT_EQ(inside, c.inside) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
    EXPECT_EQ(partial, c.partial) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
  }
}

TEST(GeoClipMath, ClipSegmentAgainstRectangle) {
  struct Case {
    const char* name;
    int32_t x1, y1, x2, y2;
    bool visible;
    int32_t cx1, cy1, cx2, cy2;  // checked when visible
  };
  const std::vector<Case> cases = {
      {"inside", 10, 10, 90, 40, true, 10, 10, 90, 40},
      {"wholly left", -20, 10, -5, 40, false, 0, 0, 0, 0},
      {"wholly above", 10, -20, 90, -5, false, 0, 0, 0, 0},
      {"enters from the left", -50, 20, 50, 20, true, 0, 20, 50, 20},
      // an inside first end is swapped behind the outer one
      {"leaves to the right", 50, 20, 150, 20, true, 100, 20, 50, 20},
      {"through left and right", -50, 10, 150, 10, true, 100, 10, 0, 10},
      {"vertical through", 30, -10, 30, 80, true, 30, 50, 30, 0},
      {"diagonal through corners", -10, -5, 110, 55, true, 100, 50, 0, 0},
      {"past a corner", -10, 20, 20, -10, true, 10, 0, 0, 10},
      {"misses a corner", -10, 5, 5, -10, false, 0, 0, 0, 0},
      {"rounded ends", -3, 0, 4, 2, true, 0, 1, 4, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int32_t cx1 = 0, cy1 = 0, cx2 = 0, cy2 = 0;
    bool visible = !c.visible;
    ClipSegment(kRect, c.x1, c.y1, c.x2, c.y2, cx1, cy1, cx2, cy2, visible);
    EXPECT_EQ(visible, c.visible);
    if (c.visible) {
      EXPECT_EQ(cx1, c.cx1);
      EXPECT_EQ(cy1, c.cy1);
      EXPECT_EQ(cx2, c.cx2);
      EXPECT_EQ(cy2, c.cy2);
    }
  }
}

// --- Rings ---------------------------------------------------------------------------

const Points kSquare = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};

TEST(GeoClipMath, PointInRingCases) {
  ScopedHeadlessServices services;
  struct Case {
    const char* name;
    Points ring;
    double x, y;
    bool inside;
  };
  const std::vector<Case> cases = {
      {"square centre", kSquare, 5, 5, true},
      {"right of square", kSquare, 15, 5, false},
      {"left of square", kSquare, -5, 5, false},
      {"above square", kSquare, 5, 11, false},
      {"on an edge", kSquare, 5, 0, false},
      {"on the left edge", kSquare, 0, 5, false},
      {"on a vertex", kSquare, 10, 10, false},
      {"on the first vertex", kSquare, 0, 0, false},
      {"within 1e-9 of an edge", kSquare, 5, 10 - 1e-12, false},
      {"just inside", kSquare, 5, 9.99, true},
      {"clockwise square", {{0, 0}, {0, 10}, {10, 10}, {10, 0}}, 5, 5, true},
      {"far coordinates",
       {{-750000, -1050000}, {-749000, -1050000}, {-749000, -1049000}, {-750000, -1049000}},
       -749500.5,
       -1049500.25,
       true},
      // the ray passes a vertex where the ring crosses its line
      {"ray through crossing vertex", {{0, 0}, {10, 0}, {10, 5}, {10, 10}, {0, 10}}, 5, 5, true},
      // ... and where the ring only touches it, from above and from below
      {"touching vertex from above", {{0, 0}, {30, 0}, {30, 10}, {20, 5}, {10, 10}, {0, 10}}, 5, 5, true},
      {"touching vertex from below", {{0, 0}, {10, 0}, {20, 5}, {30, 0}, {40, 0}, {40, 10}, {0, 10}}, 5, 5,
       true},
      {"touching apex outside", {{0, 0}, {20, 0}, {10, 5}}, 5, 5, false},
      // a run of the ring on the ray's line
      {"run that crosses", {{0, 0}, {20, 0}, {20, 5}, {30, 5}, {30, 10}, {0, 10}}, 5, 5, true},
      {"run that turns back",
       {{0, 0}, {40, 0}, {40, 10}, {30, 10}, {30, 5}, {20, 5}, {20, 10}, {0, 10}},
       5,
       5,
       true},
      // runs and vertices on the line left of the point play no part
      {"run left of the point", {{6, 10}, {2, 5}, {1, 5}, {0, 0}, {10, 8}}, 5, 5, true},
      {"first vertex on the line below zero", {{10, -5}, {10, 0}, {0, 0}, {0, -10}, {10, -10}}, 5, -5, true},
      {"first vertex touching", {{10, -5}, {0, -10}, {20, -10}}, 5, -5, false},
      // an edge whose box lies within the boundary tolerance of the point
      // is looked at whole, however far above or below the ray it runs
      {"beyond an edge's end within the tolerance",
       {{0, 0}, {10, 0}, {10, 5}, {5, 5}, {5, 10}, {0, 10}},
       5,
       4.99995,
       false},
      {"beyond an edge's end past the tolerance", {{0, 0}, {10, 0}, {10, 5}, {5, 5}, {5, 10}, {0, 10}}, 5, 4.999,
       true},
      {"two vertices", {{0, 0}, {10, 10}}, 5, 5, false},
      {"no vertices", {}, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The answer must not depend on where the ring starts.
    const size_t starts = c.ring.empty() ? 1 : c.ring.size();
    for (size_t first = 0; first < starts; ++first)
      EXPECT_EQ(Inside(c.ring, c.x, c.y, first), c.inside) << "starting at vertex " << first;
  }
}

TEST(GeoClipMath, PointInRingIgnoresChildrenThatAreNoVertices) {
  Ring ring(kSquare);
  ring.get()->InsertElement(2, new TEntity());
  ring.get()->SetNextElement(new TEntity());
  T2DCoordinate in(5, 5), out(15, 5);
  EXPECT_TRUE(PointInRing(*ring, in));
  EXPECT_FALSE(PointInRing(*ring, out));
}

// Reference even-odd test with the half-open rule, exact on whole numbers,
// and the exact boundary test that goes with it.
bool ReferenceInside(const Points& pts, double x, double y, bool& onBoundary) {
  bool in = false;
  onBoundary = false;
  for (size_t i = 0; i < pts.size(); ++i) {
    const TPointRec& a = pts[i];
    const TPointRec& b = pts[(i + 1) % pts.size()];
    const double cross = (b.X - a.X) * (y - a.Y) - (b.Y - a.Y) * (x - a.X);
    if (cross == 0 && std::min(a.X, b.X) <= x && x <= std::max(a.X, b.X) && std::min(a.Y, b.Y) <= y &&
        y <= std::max(a.Y, b.Y))
      onBoundary = true;
    if ((a.Y > y) != (b.Y > y)) {
      const double cx = a.X + (y - a.Y) * (b.X - a.X) / (b.Y - a.Y);
      if (cx > x) in = !in;
    }
  }
  return in;
}

TEST(GeoClipMath, PointInRingAgreesWithHalfOpenRuleOnAGrid) {
  // Whole-number rings and points put vertices and whole edges on the ray
  // all the time, which is where crossing counts go wrong.
  std::mt19937 rng(20240611);
  std::uniform_int_distribution<int> coord(0, 6), size(3, 8);
  int compared = 0;
  for (int round = 0; round < 300; ++round) {
    Points pts(static_cast<size_t>(size(rng)));
    for (TPointRec& p : pts) p = {double(coord(rng)), double(coord(rng))};
    for (size_t first = 0; first < pts.size(); ++first) {
      Ring ring(pts, first);
      for (int y = -1; y <= 7; ++y)
        for (int x = -1; x <= 7; ++x) {
          bool boundary = false;
          const bool expected = ReferenceInside(pts, x, y, boundary);
          T2DCoordinate p(x, y);
          const bool got = PointInRing(*ring, p);
          if (boundary) {
            ASSERT_FALSE(got) << "round " << round << " point " << x << "," << y;
            continue;
          }
          ASSERT_EQ(got, expected) << "round " << round << " start " << first << " point " << x << "," << y;
          double nearest = 0, second = 0;
          int32_t count = 0;
          HorizontalCrossingsEx(*ring, nearest, second, count, x, y);
          ASSERT_EQ(count % 2 == 1, expected) << "round " << round << " point " << x << "," << y;
          ++compared;
        }
    }
  }
  EXPECT_GT(compared, 10000);
}

TEST(GeoClipMath, HorizontalCrossingsBothWays) {
  struct Case {
    const char* name;
    Points ring;
    double x, y;
    int32_t count;
    double leftX, rightX;
  };
  const std::vector<Case> cases = {
      {"square centre", kSquare, 5, 5, 2, 0, 10},
      {"left of square", kSquare, -5, 5, 2, kNone, 0},
      {"right of square", kSquare, 15, 5, 2, 10, kNone},
      {"missing the square", kSquare, 5, 20, 0, kNone, kNone},
      {"crossing exactly at the point", kSquare, 10, 5, 2, 0, 10},
      // no vertex rule: a vertex on the line is met by both its edges
      {"diamond through vertices", {{5, 0}, {10, 5}, {5, 10}, {0, 5}}, 5, 5, 4, 0, 10},
      {"edge on the line", kSquare, 5, 0, 2, 0, 10},
      {"two vertices", {{0, 0}, {10, 10}}, 5, 5, 0, kNone, kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Ring ring(c.ring);
    double left = 0, right = 0;
    int32_t count = -1;
    HorizontalCrossings(*ring, left, right, count, c.x, c.y);
    EXPECT_EQ(count, c.count);
    EXPECT_DOUBLE_EQ(left, c.leftX);
    EXPECT_DOUBLE_EQ(right, c.rightX);
  }
}

TEST(GeoClipMath, HorizontalCrossingsExNearestTwo) {
  const Points notch = {{0, 0}, {40, 0}, {40, 10}, {30, 10}, {30, 5}, {20, 5}, {20, 10}, {0, 10}};
  const Points zigzag = {{0, 0}, {50, 0}, {50, 10}, {40, 10}, {40, 2}, {30, 2}, {30, 10}, {0, 10}};
  struct Case {
    const char* name;
    Points ring;
    size_t first;
    double x, y;
    int32_t count;
    double nearest, second;
  };
  const std::vector<Case> cases = {
      {"square from inside", kSquare, 0, 5, 5, 1, 10, kNone},
      {"square from the left", kSquare, 0, -1, 5, 2, 0, 10},
      {"square from the right", kSquare, 0, 11, 5, 0, kNone, kNone},
      {"nearest two of four", zigzag, 0, -1, 5, 4, 0, 30},
      {"from inside the notch", zigzag, 0, 35, 5, 2, 40, 50},
      {"run that turns back", notch, 0, -1, 5, 2, 0, 40},
      // the first vertex on the ray: its crossing is added at the end, at its X
      {"first vertex crossing", {{10, 5}, {10, 10}, {0, 10}, {0, 0}, {10, 0}}, 0, -1, 5, 2, 0, 10},
      {"first vertex touching", {{10, 5}, {0, 0}, {20, 0}}, 0, -1, 5, 0, kNone, kNone},
      // the first vertex below the point is an ordinary vertex
      {"first vertex below the point", {{5, 0}, {10, 10}, {0, 10}}, 0, 5, 5, 1, 7.5, kNone},
      {"two vertices", {{0, 0}, {10, 10}}, 0, -1, 5, 0, kNone, kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Ring ring(c.ring, c.first);
    double nearest = 0, second = 0;
    int32_t count = -1;
    HorizontalCrossingsEx(*ring, nearest, second, count, c.x, c.y);
    EXPECT_EQ(count, c.count);
    EXPECT_DOUBLE_EQ(nearest, c.nearest);
    EXPECT_DOUBLE_EQ(second, c.second);
  }
}

// --- Quadtree grid ----------------------------------------------------------------

TEST(GeoClipMath, WholeNumberHelpers) {
  struct Round {
    double x;
    int64_t floorDown, ceilUp;
  };
  const std::vector<Round> rounds = {
      {2.0, 2, 3},   // a whole positive number goes one higher
      {-2.0, -3, -2},  // a whole negative number one lower
      {2.5, 2, 3},   {-2.5, -3, -2}, {0, 0, 0}, {0.1, 0, 1}, {-0.1, -1, 0},
      {std::nan(""), 0, 0},
  };
  for (const Round& r : rounds) {
    EXPECT_EQ(FloorDown(r.x), r.floorDown) << r.x;
    EXPECT_EQ(CeilUp(r.x), r.ceilUp) << r.x;
  }

  struct Power {
    int64_t n, next;
  };
  const std::vector<Power> powers = {{8, 16}, {0, 1}, {-5, 1}, {1, 2}, {7, 8}, {1000, 1024}};
  for (const Power& p : powers) EXPECT_EQ(NextPowerOfTwo(p.n), p.next) << p.n;
  EXPECT_EQ(PowerOfTwoAbove(3.0), 8);  // CeilUp(3) = 4
  EXPECT_EQ(PowerOfTwoAbove(2.5), 4);
  EXPECT_EQ(PowerOfTwoAbove(0), 1);
  EXPECT_EQ(NextPowerOfTwo(INT64_MAX), int64_t{1} << 52);  // held, not overflowed
  EXPECT_EQ(CeilUp(1e300), int64_t{1} << 52);

  struct Align {
    int64_t step;
    double x;
    int64_t result;
  };
  const std::vector<Align> aligns = {
      {4, 3.5, 4}, {4, -3.5, -8}, {4, 0, -4}, {4, 8, 8}, {4, 9.5, 8}, {0, 2.5, 2}, {0, 3.5, 4}, {-1, -2.5, -2},
  };
  for (const Align& a : aligns) EXPECT_EQ(AlignToStep(a.step, a.x), a.result) << a.step << " " << a.x;
}

TEST(GeoClipMath, RootCellForARange) {
  struct Case {
    double min, max;
    int64_t origin, width;
  };
  const std::vector<Case> cases = {
      {0.5, 3, 0, 4},
      {3, 6, 0, 8},
      {-3, 3, -8, 16},  // doubled once: the first width does not reach Max
      {-10.5, -2, -16, 16},
  };
  for (const Case& c : cases) {
    int64_t origin = 0, width = 0;
    AxisCellForRange(origin, width, c.min, c.max);
    EXPECT_EQ(origin, c.origin) << c.min << ".." << c.max;
    EXPECT_EQ(width, c.width) << c.min << ".." << c.max;
  }
  int64_t x = 0, y = 0, w = 0;
  QuadRootForBox(x, y, w, 3, 6, 0.5, -3);  // pairs in either order
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, -16);
  EXPECT_EQ(w, 32);
}

TEST(GeoClipMath, GrowAxisCell) {
  struct Case {
    const char* name;
    int64_t origin, width;
    double min, max;
    int64_t newOrigin, newWidth;
  };
  const std::vector<Case> cases = {
      {"fits", 0, 8, 1, 7, 0, 8},
      {"fits exactly", 0, 8, 0, 8, 0, 8},
      {"grows left", 0, 8, -3, 5, -8, 32},
      {"grows right", 0, 8, 1, 20, 0, 32},
      {"grows both ways", 16, 16, 3, 70, 0, 128},
      {"no cell yet", 0, 0, 2.5, 7.2, 2, 20},
      // no cell yet and a range of no length: side 1 stands in for the zero width
      {"no cell, one point", 0, 0, 2.5, 2.5, 2, 4},
      {"no cell, one point at 0", 0, 0, 0, 0, 0, 4},
      {"no cell, one negative point", 0, 0, -7, -7, -8, 4},
      {"degenerate cell", 5, 0, 5, 5, 5, 1},
      {"degenerate cell, point outside", 5, 0, 9, 9, 5, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int64_t newOrigin = -99, newWidth = -99;
    GrowAxisCell(c.origin, c.width, newOrigin, c.min, c.max, newWidth);
    EXPECT_EQ(newOrigin, c.newOrigin);
    EXPECT_EQ(newWidth, c.newWidth);
    // The new cell holds the range and, when a cell existed, stays on its grid.
    EXPECT_LE(static_cast<double>(newOrigin), c.min);
    EXPECT_GE(static_cast<double>(newOrigin + newWidth), c.max);
    if (c.width > 0) {
      EXPECT_EQ((newOrigin - c.origin) % c.width, 0);
      const int64_t factor = newWidth / c.width;
      EXPECT_EQ(newWidth % c.width, 0);
      EXPECT_EQ(factor & (factor - 1), 0) << "not a power of two: " << factor;
    }
  }
}

// --- Quadrilaterals -----------------------------------------------------------------

TEST(GeoClipMath, SideOfLineAndPointInQuad) {
  EXPECT_TRUE(SideOfLine(0, 0, 10, 0, 5, 1));
  EXPECT_FALSE(SideOfLine(0, 0, 10, 0, 5, -1));
  EXPECT_FALSE(SideOfLine(0, 0, 10, 0, 5, 0));  // on the line: not strictly left

  // Row order: top left, top right, bottom left, bottom right.
  const TPointRec square[4] = {{0, 10}, {10, 10}, {0, 0}, {10, 0}};
  const TPointRec skewed[4] = {{2, 10}, {12, 12}, {0, 0}, {10, 1}};
  struct Case {
    const TPointRec (*quad)[4];
    double x, y;
    bool inside;
  };
  const std::vector<Case> cases = {
      {&square, 5, 5, true},   {&square, 0, 5, true},   {&square, 10, 10, true},  // edges count as inside
      {&square, 11, 5, false}, {&square, 5, -1, false}, {&square, -0.1, 5, false},
      {&skewed, 6, 6, true},   {&skewed, 1, 9, false},  {&skewed, 11, 11, true},  {&skewed, 11, 13, false},
  };
  for (const Case& c : cases) EXPECT_EQ(PointInQuad(*c.quad, c.x, c.y), c.inside) << c.x << "," << c.y;
}

}  // namespace
}  // namespace sulka
