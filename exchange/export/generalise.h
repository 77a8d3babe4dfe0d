#pragma once
// Thinning out the vertices of a line from its last vertex back to its
// first: a vertex stays only where the chord from the last kept vertex to
// the vertex after it would leave the tolerance. The first and the last
// vertex always stay.
//
// The walk asks at every step whether the chord from the anchor to the next
// candidate holds every vertex between them, and on a straight run each
// answer goes over the whole run again. GeneraliseWalk keeps, for the
// anchor, the directions in which a chord surely holds the vertices seen so
// far (with a margin well beyond the rounding of the distance test), so
// most answers cost one angle; when it cannot vouch for a chord it asks the
// plain test. Its answers, and so the vertices kept, are those of the plain
// walk.

#include <span>
#include <vector>

#include "geometry/coordinate.h"

namespace sulka {

// False when b is negative or a - b is below 2; otherwise whether every
// vertex from a - 1 down to b + 1 lies at most the tolerance from the
// straight line through vertices a and b (from vertex a itself when the two
// coincide).
bool ChordHoldsVertices(std::span<const TPointRec> points, int a, int b, double tolerance);

// Which vertices the walk keeps (1) and drops (0), one entry per vertex.
std::vector<char> GeneraliseWalk(std::span<const TPointRec> points, double tolerance);
// The same into a mask the caller keeps for many lines.
void GeneraliseWalk(std::span<const TPointRec> points, double tolerance, std::vector<char>& keep);
// The same walk asking the plain test at every step.
std::vector<char> GeneraliseWalkPlain(std::span<const TPointRec> points, double tolerance);

}  // namespace sulka
