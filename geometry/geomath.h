#pragma once
// Plane geometry shared by the whole spatial engine: angles, distances,
// side tests, segment intersection and projection.
//
// The frame is the mathematical one (X right, Y up). Angles are radians
// counted counter-clockwise from +X; the direction of +X is 2*pi, not 0.
// The routines keep no state, allocate nothing and raise nothing; results
// come back through out-parameters so that they can run in inner loops.
//
// Fixed tolerances: 1e-20 zero length or slope, 1e-10 zero leg, 1e-9
// vertical or horizontal segment and point on a line, 1e-4 point within a
// segment's box, 1e17 and 1e20 near-parallel lines.

#include <cstdint>

#include "geometry/coordinate.h"

namespace sulka::GeoMath {

inline constexpr double kPi = 3.14159265358979323846;
inline constexpr double kTwoPi = 2 * kPi;

// Into [0, 2*pi]; 2*pi stays 2*pi and -2*pi gives 0.
double NormalizeAngle(double a);
// Angle in (-pi/2, 3*pi/2), not normalised.
void PolarDiff(const TPointRec& p1, const TPointRec& p2, double& distance, double& angle);
// Direction of a vector in (0, 2*pi]; +X and the zero vector give 2*pi.
double VectorAngle(double dx, double dy);
// Into [0, 2*pi), to about 12 significant digits.
double NormalizeAngleReal6(double a);
// Degrees to radians in [0, 2*pi).
double DegToRad(double degrees);
// Whether P lies strictly right of the directed line P1 -> P2.
bool IsRightOfLine(const TPointRec& p1, const TPointRec& p2, const TPointRec& p);
bool IsCoordRightOfLine(const TCoordinate& c1, const TCoordinate& c2, const TCoordinate& c);
// 0 for x >= 1, pi for x <= -1.
double ArcCos(double x);
// The unsigned angle at the vertex between its legs to P1 and P2, in
// [0, pi]; 0 when either leg has no length.
double VectorsAngle(const TPointRec& p1, const TPointRec& vertex, const TPointRec& p2);
double CoordsAngle(const TCoordinate& c1, const TCoordinate& vertex, const TCoordinate& c2);
// The point at the distance in the direction; P itself for a distance
// below 1e-20 (negative ones included).
void PolarPoint(const TPointRec& p, TPointRec& q, double angle, double distance);

void SwapDouble(double& a, double& b);
void SwapInt(int32_t& a, int32_t& b);
// Afterwards a <= b.
void OrderPair(double& a, double& b);

// Whether the boxes of segments 1-2 and 3-4 lie at most the tolerance
// apart on both axes.
bool SegmentBoxesTouch(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                       double y4, double tolerance);
bool CoordSegmentBoxesTouch(const TCoordinate& c1, const TCoordinate& c2, const TPointRec& p3,
                            const TPointRec& p4, double tolerance);

double Distance(double x1, double y1, double x2, double y2);
bool PointsNear(double x1, double y1, double x2, double y2, double tolerance);
// The point at the distance from the first end towards the second (the
// second end when the distance reaches it); rounded to multiples of the
// step when it is not 0.
void PointTowardAtDistance(double& x, double& y, double x1, double y1, double x2, double y2, double dist,
                           double step);

// Crossing of the lines x = k1*y + q1 and x = k2*y + q2 (lines written with
// y as the free variable, so vertical lines need no special case).
void LinesCrossing(double& x, double& y, bool& parallel, double k1, double q1, double k2, double q2);
// Crossing of the lines through segments 1-2 and 3-4, and whether it lies
// on each segment (ends included). X and Y mean nothing when parallel.
void SegmentsIntersection(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                          double y4, double& x, double& y, bool& parallel, bool& inFirst,
                          bool& inSecond);
bool SegmentsIntersect(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                       double y4);
// The closed box of the segment widened by 1e-4.
bool PointInSegmentBox(double x, double y, double x1, double y1, double x2, double y2);
bool PointOnSegment(double x, double y, double x1, double y1, double x2, double y2);
// Foot of the perpendicular from P onto the line through the two points.
void PerpendicularFoot(double px, double py, double x1, double y1, double x2, double y2, double& footX,
                       double& footY);
// The distance is to the line, also when the foot lies off the segment.
void PointSegmentDistance(double px, double py, double x1, double y1, double x2, double y2,
                          bool& inSegment, double& footX, double& footY, double& distance);
// Exact equality.
bool SamePoint(double x1, double y1, double x2, double y2);

}  // namespace sulka::GeoMath
