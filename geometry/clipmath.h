#pragma once
// Clipping against an integer (device) rectangle, horizontal-ray crossings
// and the point-in-area test, the power-of-two grid of the quadtree, and a
// point-in-quadrilateral test.
//
// A ring is an entity whose children are vertices, closed implicitly (the
// last vertex joins the first). Children that are not vertices are passed
// over. A point on a ring's boundary is not inside it.
//
// Like GeoMath, these routines keep no state, allocate nothing and raise
// nothing.

#include <cstdint>
#include <span>

#include "core/elements/element.h"
#include "geometry/coordinate.h"

namespace sulka::ClipMath {

// A device rectangle: Top is the smaller Y.
struct TIntRect {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Right = 0;
  int32_t Bottom = 0;
};

void OrderPair(double& a, double& b);

// 1 left, 2 right, 4 below Bottom, 8 above Top.
void Outcode(const TIntRect& rect, int32_t x, int32_t y, int32_t& code);
// Inside: both ends inside. Partial: the segment may cross the rectangle.
// Neither: it lies wholly on one outer side.
void ClassifySegmentInRect(const TIntRect& rect, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                           bool& inside, bool& partial);
void ClipSegment(const TIntRect& rect, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t& cx1,
                 int32_t& cy1, int32_t& cx2, int32_t& cy2, bool& visible);

// Crossings of the horizontal line through (X, Y) with the ring: the
// nearest one on each side (1e20 when none) and how many there are.
void HorizontalCrossings(const TEntity& ring, double& leftX, double& rightX, int32_t& count, double x,
                         double y);
// Crossings of the rightward ray from (X, Y), counted as the point-in-area
// test counts them (vertices on the ray handled), with the nearest and the
// second nearest (1e20 when missing).
void HorizontalCrossingsEx(const TEntity& ring, double& nearest, double& second, int32_t& count, double x,
                           double y);
// The same over a geometry's stored vertices.
void HorizontalCrossingsEx(std::span<const TPointRec> ring, double& nearest, double& second, int32_t& count,
                           double x, double y);
// Whether the point lies inside the ring; a point on the boundary does not.
bool PointInRing(const TEntity& ring, const TCoordinate& point);
// The same test on a ring of point records.
bool PointInRing(std::span<const TPointRec> ring, double x, double y);

// Whole-number helpers of the quadtree grid. Results are held inside
// +-2^52, NaN counts as 0.
int64_t FloorDown(double x);  // trunc, minus 1 below 0: -2.0 gives -3
int64_t CeilUp(double x);     // trunc, plus 1 above 0: 2.0 gives 3
// The smallest power of two strictly greater than N; 1 for N <= 0.
int64_t NextPowerOfTwo(int64_t n);
int64_t PowerOfTwoAbove(double x);
int64_t AlignToStep(int64_t step, double x);
void AxisCellForRange(int64_t& origin, int64_t& width, double min, double max);
void QuadRootForBox(int64_t& x, int64_t& y, int64_t& width, double x1, double y1, double x2, double y2);
// Grows one axis of a root cell (origin and width 0: no cell yet) until it
// holds Min..Max, keeping the old cell on the grid of its width.
void GrowAxisCell(int64_t origin, int64_t width, int64_t& newOrigin, double min, double max,
                  int64_t& newWidth);

// Whether P lies strictly left of the directed line 1 -> 2.
bool SideOfLine(double x1, double y1, double x2, double y2, double x, double y);
// Corners in row order (two top, then two bottom), clockwise when walked
// 1 -> 2 -> 4 -> 3; points on an edge are inside.
bool PointInQuad(const TPointRec (&corners)[4], double x, double y);

}  // namespace sulka::ClipMath
