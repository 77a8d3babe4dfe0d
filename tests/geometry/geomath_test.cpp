/*
 * Pins down the plane geometry helpers with tables of inputs and expected results: angles and
 * their ranges, the side of a line, points at a distance, box contact, crossings of segments and
 * lines, and the foot of a perpendicular. Much of the weight lies on conventions that callers
 * could easily get wrong, such as which end of the range a whole turn belongs to and whether a
 * limit is inclusive. Where a helper exists both for plain numbers and for coordinate elements,
 * the same row is often put through both. Output arguments are frequently given wrong start
 * values, so a helper that fails to write them is caught.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geometry/coordinate.h"
#include "geometry/geomath.h"

namespace sulka {
namespace {

using namespace GeoMath;

constexpr double kEps = 1e-12;
// Results that go through the six-byte real keep about 12 digits.
constexpr double kReal6Eps = 1e-10;

TEST(GeoMathAngles, VectorAngleIsCountedFromPlusXWhichIsTwoPi) {
  struct Case {
    double dx, dy, angle;
  };
  // Angles run counter-clockwise in the half-open range above 0 up to and including 2*pi. The seam
  // therefore lies on +X itself: a direction just above it gives 1e-9, one just below gives 2*pi -
  // 1e-9.
  const std::vector<Case> cases = {
      {1, 0, kTwoPi},          // +X is 2*pi, not 0
      {0, 0, kTwoPi},          // the zero vector too
      {0, 1, kPi / 2},         {-1, 0, kPi},           {0, -1, 3 * kPi / 2},
      {1, 1, kPi / 4},         {-1, 1, 3 * kPi / 4},   {-1, -1, 5 * kPi / 4},
      {1, -1, 7 * kPi / 4},    {0, 5, kPi / 2},        {-3, 0, kPi},
      {1, 1e-9, 1e-9},         // just above the seam: small, not near 2*pi
      {1, -1e-9, kTwoPi - 1e-9},  // just below it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "(" << c.dx << ", " << c.dy << ")");
    const double a = VectorAngle(c.dx, c.dy);
    EXPECT_NEAR(a, c.angle, kEps);
    EXPECT_GT(a, 0);
    EXPECT_LE(a, kTwoPi);
  }
  // Exact equality, since a result merely close to 2*pi could also lie beyond it.
  EXPECT_EQ(VectorAngle(1, 0), kTwoPi);
  EXPECT_EQ(VectorAngle(0, 0), kTwoPi);
}

TEST(GeoMathAngles, NormalizeAngleKeepsTwoPiAndFoldsNegatives) {
  struct Case {
    double in, out;
  };
  // Whole turns are added or taken off until the angle fits: -5*pi + 6*pi = pi, and -7*pi/2 + 4*pi
  // = pi/2. The two ends differ, as 2*pi stays and -2*pi becomes 0.
  const std::vector<Case> cases = {
      {kTwoPi, kTwoPi}, {-kTwoPi, 0},      {-kPi / 2, 3 * kPi / 2}, {0, 0},
      {5 * kPi, kPi},   {-5 * kPi, kPi},   {kPi / 3, kPi / 3},      {-7 * kPi / 2, kPi / 2},
  };
  for (const Case& c : cases) EXPECT_NEAR(NormalizeAngle(c.in), c.out, kEps) << c.in;
  EXPECT_EQ(NormalizeAngle(kTwoPi), kTwoPi);
  EXPECT_EQ(NormalizeAngle(-kTwoPi), 0);
}

TEST(GeoMathAngles, DegreesAndSixByteNormalisationStayBelowTwoPi) {
  struct Case {
    double degrees, radians;
  };
  // Here a whole turn folds to 0, unlike in NormalizeAngle: 765 = 2 * 360 + 45 gives pi/4, and
  // both 360 and -360 give 0.
  const std::vector<Case> cases = {
      {360, 0}, {-90, 3 * kPi / 2}, {90, kPi / 2}, {765, kPi / 4}, {-360, 0}, {180, kPi}, {0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.degrees);
    const double r = DegToRad(c.degrees);
    EXPECT_NEAR(r, c.radians, kReal6Eps) << c.degrees;
    EXPECT_GE(r, 0);
    EXPECT_LT(r, kTwoPi);
  }
  EXPECT_EQ(DegToRad(360), 0);
  EXPECT_EQ(NormalizeAngleReal6(-kTwoPi), 0);
  EXPECT_EQ(NormalizeAngleReal6(kTwoPi), 0);
  // Just below the seam the coarser real rounds up onto a whole turn; the range stays open.
  EXPECT_EQ(NormalizeAngleReal6(kTwoPi - 1e-14), 0);
  EXPECT_EQ(NormalizeAngleReal6(-1e-14), 0);
}

TEST(GeoMathAngles, PolarDiffIsNotNormalised) {
  struct Case {
    TPointRec to;
    double distance, angle;
  };
  // To the right of the origin the angle is the plain arctangent, so the fourth quadrant is
  // negative; to the left pi is added, giving 5*pi/4 for (-1, -1). Straight up and down are pi/2
  // and 3*pi/2. Two equal points give pi/2, where VectorAngle gives 2*pi for the zero vector.
  const std::vector<Case> cases = {
      {{1, -1}, std::sqrt(2.0), -kPi / 4},  // not 7*pi/4
      {{0, -2}, 2, 3 * kPi / 2},
      {{0, 3}, 3, kPi / 2},
      {{0, 0}, 0, kPi / 2},
      {{-1, 0}, 1, kPi},
      {{-1, -1}, std::sqrt(2.0), 5 * kPi / 4},
      {{3, 4}, 5, std::atan(4.0 / 3.0)},
  };
  for (const Case& c : cases) {
    double d = -1, a = -1;
    PolarDiff({0, 0}, c.to, d, a);
    EXPECT_NEAR(d, c.distance, kEps) << c.to.X << "," << c.to.Y;
    EXPECT_NEAR(a, c.angle, kEps) << c.to.X << "," << c.to.Y;
  }
}

TEST(GeoMathAngles, ArcCosAndAngleBetweenLegs) {
  EXPECT_EQ(ArcCos(1), 0);
  // Arguments outside -1 to 1, as rounding can produce from a normalised dot product, are taken as
  // the nearer limit instead of giving NaN.
  EXPECT_EQ(ArcCos(1.5), 0);
  EXPECT_NEAR(ArcCos(-1), kPi, kReal6Eps);
  EXPECT_NEAR(ArcCos(-3), kPi, kReal6Eps);
  EXPECT_NEAR(ArcCos(0), kPi / 2, kReal6Eps);
  EXPECT_NEAR(ArcCos(0.5), kPi / 3, kReal6Eps);

  struct Case {
    TPointRec p1, vertex, p2;
    double angle;
  };
  // The result lies between 0 and pi, and a leg of no length gives 0 instead of a division by
  // zero.
  const std::vector<Case> cases = {
      {{1, 0}, {0, 0}, {0, 1}, kPi / 2},
      {{-1, 0}, {0, 0}, {1, 0}, kPi},
      {{5, 5}, {0, 0}, {10, 10}, 0},         // same direction
      {{0, 1}, {0, 0}, {1, 1}, kPi / 4},     // unsigned: order of legs does not matter
      {{1, 1}, {0, 0}, {0, 1}, kPi / 4},
      {{0, 0}, {0, 0}, {1, 0}, 0},           // a leg of no length
      {{1e-11, -1e-11}, {0, 0}, {1, 0}, 0},  // within the zero-leg tolerance
      {{102, 200}, {100, 200}, {100, 203}, kPi / 2},
  };
  for (const Case& c : cases) {
    // The row number is the distance of c from the first element, which works only while c is a
    // reference into the vector and not a copy.
    SCOPED_TRACE("row " + std::to_string(&c - &cases[0]));
    EXPECT_NEAR(VectorsAngle(c.p1, c.vertex, c.p2), c.angle, kReal6Eps);
  }

  T2DCoordinate a(1, 0), v(0, 0), b(-1, 1);
  // From +X to the direction (-1, 1) is 135 degrees, the same measure through coordinate elements.
  EXPECT_NEAR(CoordsAngle(a, v, b), 3 * kPi / 4, kReal6Eps);
}

TEST(GeoMathSides, RightOfDirectedLine) {
  struct Case {
    TPointRec p1, p2, p;
    bool right;
  };
  // Right is where the cross product of the line and the vector from p1 to p is negative. For
  // (0,0) to (10,0) and P (5,-1) it is 10 * -1 - 0 * 5 = -10, so P is on the right; zero means on
  // the line and answers false.
  const std::vector<Case> cases = {
      {{0, 0}, {10, 0}, {5, -1}, true},
      {{0, 0}, {10, 0}, {5, 1}, false},
      {{0, 0}, {10, 0}, {5, 0}, false},  // on the line: not strictly right
      {{0, 0}, {0, 10}, {1, 5}, true},   // heading north, east is right
      {{0, 0}, {0, 10}, {-1, 5}, false},
      {{10, 0}, {0, 0}, {5, 1}, true},   // reversed direction swaps the sides
      {{0, 0}, {-5, -5}, {-5, 0}, true},
      {{0, 0}, {-5, -5}, {0, -5}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("row " + std::to_string(&c - &cases[0]));
    EXPECT_EQ(IsRightOfLine(c.p1, c.p2, c.p), c.right)
        << c.p1.X << "," << c.p1.Y << " -> " << c.p2.X << "," << c.p2.Y << " P " << c.p.X << "," << c.p.Y;
    // The coordinate element form must give the same answer for the same row.
    T2DCoordinate c1(c.p1.X, c.p1.Y), c2(c.p2.X, c.p2.Y), cp(c.p.X, c.p.Y);
    EXPECT_EQ(IsCoordRightOfLine(c1, c2, cp), c.right);
  }
}

TEST(GeoMathPoints, PolarPointSwapsAndOrder) {
  TPointRec q{-1, -1};
  PolarPoint({3, 4}, q, kPi / 2, 0);
  EXPECT_EQ(q.X, 3);
  EXPECT_EQ(q.Y, 4);
  PolarPoint({3, 4}, q, kPi / 2, -2);  // a negative distance leaves the point
  EXPECT_EQ(q.X, 3);
  EXPECT_EQ(q.Y, 4);
  PolarPoint({3, 4}, q, kPi / 2, 2);
  EXPECT_NEAR(q.X, 3, kEps);
  EXPECT_NEAR(q.Y, 6, kEps);
  // VectorAngle and PolarPoint have to share one angle convention: the direction of (-3, -4)
  // followed for its length 5 leads back to that point.
  PolarPoint({0, 0}, q, VectorAngle(-3, -4), 5);
  EXPECT_NEAR(q.X, -3, kEps);
  EXPECT_NEAR(q.Y, -4, kEps);

  double a = 2, b = 1;
  GeoMath::OrderPair(a, b);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  // A pair already in order stays as it is, so a second call does not swap it back.
  GeoMath::OrderPair(a, b);
  EXPECT_EQ(a, 1);
  SwapDouble(a, b);
  EXPECT_EQ(a, 2);
  int32_t i = 1, j = 7;
  SwapInt(i, j);
  EXPECT_EQ(i, 7);
  EXPECT_EQ(j, 1);
}

TEST(GeoMathPoints, DistancesAndNearness) {
  EXPECT_EQ(Distance(0, 0, 3, 4), 5);
  EXPECT_EQ(Distance(-1, -1, -1, -1), 0);
  struct Case {
    double x2, y2, tolerance;
    bool near;
  };
  // Nearness is measured along the straight line: (1, 1) is 1.414 away, outside 1.2 but inside
  // 1.5. The limit itself counts as near, even at tolerance 0.
  const std::vector<Case> cases = {
      {1, 1, 1.2, false},  // each axis within, the distance is not
      {1, 1, 1.5, true},   {0.5, 0, 0.5, true}, {0.5, 0, 0.49, false}, {0, 0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("row " + std::to_string(&c - &cases[0]));
    EXPECT_EQ(PointsNear(0, 0, c.x2, c.y2, c.tolerance), c.near);
  }
  EXPECT_TRUE(SamePoint(1, 2, 1, 2));
  EXPECT_TRUE(SamePoint(0.0, -0.0, -0.0, 0.0));
  // SamePoint has no tolerance. Doubles just above 2 are about 4.4e-16 apart, so adding 1e-15
  // really does give another number.
  EXPECT_FALSE(SamePoint(1, 2, 1, 2 + 1e-15));
}

TEST(GeoMathPoints, PointTowardAtDistance) {
  struct Case {
    double x1, y1, x2, y2, dist, step, x, y;
  };
  // The point lies dist along the way from the first point to the second, and never past the
  // second. A step of 0 means no rounding; otherwise each axis goes to the nearest multiple, so
  // with step 0.5 the value 1.26 is 2.52 steps, rounds to 3 and gives 1.5.
  const std::vector<Case> cases = {
      {0, 0, 10, 0, 4, 0, 4, 0},
      {0, 0, 3, 4, 2.5, 0, 1.5, 2},
      {0, 0, 3, 4, 7, 0, 3, 4},             // beyond the segment: the second point
      {0, 0, 3, 4, 5, 0, 3, 4},             // exactly its length
      {2, 2, 2, 2, 1, 0, 2, 2},             // no length
      {0, 0, 1.26, 2.74, 10, 0.5, 1.5, 2.5},  // rounded to the step
      {0, 0, 2.5, 3.5, 10, 1, 2, 4},        // halves go to the even multiple
      {0, 0, -2.5, -0.5, 10, 1, -2, 0},
  };
  for (const Case& c : cases) {
    double x = 0, y = 0;
    PointTowardAtDistance(x, y, c.x1, c.y1, c.x2, c.y2, c.dist, c.step);
    EXPECT_NEAR(x, c.x, kEps) << c.x2 << "," << c.y2 << " dist " << c.dist;
    EXPECT_NEAR(y, c.y, kEps) << c.x2 << "," << c.y2 << " dist " << c.dist;
  }
}

TEST(GeoMathSegments, BoxesTouchWithinTolerance) {
  struct Case {
    double x1, y1, x2, y2, x3, y3, x4, y4, tolerance;
    bool touch;
  };
  // The tolerance is the widest gap still counted as contact, limit included: boxes 0.5 apart
  // touch at 0.5 but not at 0.4.
  const std::vector<Case> cases = {
      {0, 0, 10, 10, 5, 5, 20, 20, 0, true},
      {10, 10, 0, 0, 20, 20, 5, 5, 0, true},  // ends in either order
      {0, 0, 10, 10, 10.5, 0, 20, 10, 1, true},
      {0, 0, 10, 10, 10.5, 0, 20, 10, 0.1, false},
      {0, 0, 10, 0, 0, 0.5, 10, 0.5, 0.5, true},
      {0, 0, 10, 0, 0, 0.5, 10, 0.5, 0.4, false},
      {0, 0, 1, 1, 5, 5, 6, 6, 0, false},
      {0, 0, 1, 1, 1, 1, 2, 2, 0, true},  // corners touching
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x3);
    EXPECT_EQ(SegmentBoxesTouch(c.x1, c.y1, c.x2, c.y2, c.x3, c.y3, c.x4, c.y4, c.tolerance), c.touch)
        << c.x3 << "," << c.y3 << " tol " << c.tolerance;
    T2DCoordinate c1(c.x1, c.y1), c2(c.x2, c.y2);
    EXPECT_EQ(CoordSegmentBoxesTouch(c1, c2, {c.x3, c.y3}, {c.x4, c.y4}, c.tolerance), c.touch);
  }
}

TEST(GeoMathSegments, IntersectionOfSegments) {
  struct Case {
    const char* name;
    double x1, y1, x2, y2, x3, y3, x4, y4;
    bool parallel, inFirst, inSecond;
    double x, y;  // checked when not parallel
  };
  // Crossing is computed for the endless lines, and the two flags then tell whether the point lies
  // on each segment. The lines y = x and y = -10 * (x - 5) meet at x = 50/11 = 4.545, outside both
  // segments. Lines on top of each other count as parallel, so even overlapping segments have no
  // crossing.
  const std::vector<Case> cases = {
      {"cross", 0, 0, 10, 10, 0, 10, 10, 0, false, true, true, 5, 5},
      {"touch at ends", 0, 0, 10, 10, 10, 10, 20, 0, false, true, true, 10, 10},
      {"end on interior", 0, 0, 10, 0, 5, 0, 5, 7, false, true, true, 5, 0},
      {"both horizontal", 0, 0, 10, 0, 0, 1, 10, 1, true, false, false, 0, 0},
      {"same horizontal line", 0, 0, 10, 0, 5, 0, 15, 0, true, false, false, 0, 0},
      {"collinear slanted", 0, 0, 1, 1, 2, 2, 3, 3, true, false, false, 0, 0},
      {"parallel slanted", 0, 0, 1, 1, 0, 1, 1, 2, true, false, false, 0, 0},
      {"parallel vertical", 0, 0, 0, 5, 1, 0, 1, 5, true, false, false, 0, 0},
      {"lines cross off the first", 0, 0, 1, 1, 5, 0, 5, 10, false, false, true, 5, 5},
      {"lines cross off both", 0, 0, 1, 1, 5, 0, 6, -10, false, false, false, 4.545454545454545,
       4.545454545454545},
      {"first horizontal", 0, 2, 10, 2, 4, 0, 6, 4, false, true, true, 5, 2},
      {"second horizontal", 4, 0, 6, 4, 0, 2, 10, 2, false, true, true, 5, 2},
      {"horizontal misses", 0, 2, 3, 2, 4, 0, 6, 4, false, false, true, 5, 2},
      {"vertical and slanted", 3, -5, 3, 5, 0, 0, 6, 3, false, true, true, 3, 1.5},
      {"far from the origin", -750000, -1050000, -749990, -1049990, -750000, -1049990, -749990, -1050000,
       false, true, true, -749995, -1049995},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    double x = 0, y = 0;
    // The flags start opposite to what a parallel row expects, so that case must write all three.
    bool parallel = false, inFirst = true, inSecond = true;
    SegmentsIntersection(c.x1, c.y1, c.x2, c.y2, c.x3, c.y3, c.x4, c.y4, x, y, parallel, inFirst, inSecond);
    EXPECT_EQ(parallel, c.parallel);
    EXPECT_EQ(inFirst, c.inFirst);
    EXPECT_EQ(inSecond, c.inSecond);
    if (!c.parallel) {
      // Near 1050000 neighbouring doubles are about 2.3e-10 apart, so for the row far from the
      // origin this bound leaves only a few rounding steps.
      EXPECT_NEAR(x, c.x, 1e-9);
      EXPECT_NEAR(y, c.y, 1e-9);
    }
    EXPECT_EQ(SegmentsIntersect(c.x1, c.y1, c.x2, c.y2, c.x3, c.y3, c.x4, c.y4),
              !c.parallel && c.inFirst && c.inSecond);
  }
}

TEST(GeoMathSegments, LinesCrossingWrittenInY) {
  double x = -1, y = -1;
  bool parallel = false;
  // Each line is given as x = slope * y + offset, which lets a vertical line have slope 0. Here y
  // = -y + 4 gives y = 2 and so x = 2.
  LinesCrossing(x, y, parallel, 1, 0, -1, 4);  // x = y and x = -y + 4
  EXPECT_FALSE(parallel);
  EXPECT_DOUBLE_EQ(x, 2);
  EXPECT_DOUBLE_EQ(y, 2);
  LinesCrossing(x, y, parallel, 2, 1, 2, 3);
  EXPECT_TRUE(parallel);
  LinesCrossing(x, y, parallel, 2, 1, 2, 1);  // one line
  EXPECT_TRUE(parallel);
  LinesCrossing(x, y, parallel, 2e17, 0, 0, 0);  // slopes too far apart
  EXPECT_TRUE(parallel);
  // The first call left 2 and 2 here, so the zeros show that the outputs are written in the
  // parallel case as well.
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  // Solving for y would give -1e6 / 1e-15 = -1e21.
  LinesCrossing(x, y, parallel, 1e-15, 1e6, 0, 0);  // nearly parallel: the crossing is out of reach
  EXPECT_TRUE(parallel);
}

TEST(GeoMathSegments, PointOnSegmentAndItsBox) {
  struct Case {
    double x, y, x1, y1, x2, y2;
    bool inBox, onSegment;
  };
  // Two tolerances are at work. The box accepts a point 0.00005 outside it but not 0.0002, whereas
  // the line itself must be met far more closely: 1e-10 to the side passes, 1e-8 does not. A point
  // must satisfy both to be on the segment.
  const std::vector<Case> cases = {
      {5, 5, 0, 0, 10, 10, true, true},
      {5, 5.00000001, 0, 0, 10, 10, true, false},  // off the line by more than 1e-9
      {5, 5 + 1e-10, 0, 0, 10, 10, true, true},
      {10.00005, 10.00005, 0, 0, 10, 10, true, true},  // beyond the end, within the box tolerance
      {10.0002, 10.0002, 0, 0, 10, 10, false, false},
      {3, 4, 3, 0, 3, 10, true, true},  // vertical
      {3 + 1e-10, 4, 3, 0, 3, 10, true, true},
      {3.00001, 4, 3, 0, 3, 10, true, false},
      {4, 2, 0, 2, 10, 2, true, true},  // horizontal
      {-0.00005, 2, 0, 2, 10, 2, true, true},
      {-0.0002, 2, 0, 2, 10, 2, false, false},
      {5, 3, 10, 0, 0, 0, false, false},  // ends in either order
      {5, 0, 10, 0, 0, 0, true, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PointInSegmentBox(c.x, c.y, c.x1, c.y1, c.x2, c.y2), c.inBox) << c.x << "," << c.y;
    EXPECT_EQ(PointOnSegment(c.x, c.y, c.x1, c.y1, c.x2, c.y2), c.onSegment) << c.x << "," << c.y;
  }
}

TEST(GeoMathSegments, ProjectionOntoLine) {
  struct Case {
    double px, py, x1, y1, x2, y2;
    double footX, footY, distance;
    bool inSegment;
  };
  // The distance goes to the endless line even when the foot misses the segment. From (10, 0) to
  // the segment (0,0)-(1,1) it is 7.07, the distance to the foot (5, 5), not the 9.06 to the
  // nearer end.
  const std::vector<Case> cases = {
      {0, 10, 0, 0, 10, 10, 5, 5, std::sqrt(50.0), true},
      {10, 0, 0, 0, 1, 1, 5, 5, std::sqrt(50.0), false},  // foot beyond: distance to the line
      {7, 3, 2, 0, 2, 10, 2, 3, 5, true},                 // vertical
      {7, 30, 2, 0, 2, 10, 2, 30, 5, false},
      {4, -2, 0, 1, 10, 1, 4, 1, 3, true},                // horizontal
      {3, 4, 0, 0, 6, 8, 3, 4, 0, true},                  // on the segment
      {0, 5, -10, 0, 10, 0, 0, 0, 5, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.px);
    double fx = 0, fy = 0, d = 0;
    // Starting from the wrong answer makes an output that is not written show up as a failure.
    bool in = !c.inSegment;
    PerpendicularFoot(c.px, c.py, c.x1, c.y1, c.x2, c.y2, fx, fy);
    EXPECT_NEAR(fx, c.footX, 1e-9);
    EXPECT_NEAR(fy, c.footY, 1e-9);
    PointSegmentDistance(c.px, c.py, c.x1, c.y1, c.x2, c.y2, in, fx, fy, d);
    EXPECT_EQ(in, c.inSegment) << c.px << "," << c.py;
    EXPECT_NEAR(d, c.distance, 1e-9);
  }
}

}  // namespace
}  // namespace sulka
