// The terrain network judged with exact predicates: no two accepted edges
// cross, every contour segment is in the network, and with a search square
// covering every vertex the network is a whole triangulation.

#include <gtest/gtest.h>

#include <CGAL/Exact_predicates_exact_constructions_kernel.h>
#include <CGAL/convex_hull_2.h>

#include <vector>

#include "checks/layers/tinnetwork.h"
#include "terrain_fixture.h"

namespace sulka {
namespace {

using K = CGAL::Exact_predicates_exact_constructions_kernel;
using testing_terrain::ContourSet;
using testing_terrain::RandomRings;

// Doubles convert to the exact kernel without rounding, so the predicates judge the very
// coordinates the network was built from.
K::Point_2 P(const TinVertex& v) { return {v.x, v.y}; }

TEST(TinNetworkExact, NoCrossingsContoursKeptAndAWholeTriangulation) {
  struct Case {
    unsigned seed;
    int rings, perRing, spots;
    bool closed;
  };
  const Case cases[] = {{11, 4, 20, 12, true}, {12, 6, 16, 0, true}, {13, 3, 28, 20, false}, {14, 5, 10, 40, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seed);
    const ContourSet s = RandomRings(c.seed, c.rings, c.perRing, c.spots, c.closed);
    TinStats stats;
    // The rings reach a radius of at most 128, so 1e6 easily covers every vertex.
    const auto edges = BuildTinNetwork(s.vertices, s.segments, {1e6, 5}, stats);
    std::vector<K::Segment_2> seg;
    for (const TinEdge& e : edges)
      seg.emplace_back(P(s.vertices[static_cast<size_t>(e.a)]), P(s.vertices[static_cast<size_t>(e.b)]));
    for (size_t i = 0; i < edges.size(); ++i)
      for (size_t j = i + 1; j < edges.size(); ++j) {
        const TinEdge &a = edges[i], &b = edges[j];
        // Edges with a common vertex always touch there, and do_intersect would report that as a
        // crossing.
        if (a.a == b.a || a.a == b.b || a.b == b.a || a.b == b.b) continue;
        ASSERT_FALSE(CGAL::do_intersect(seg[i], seg[j])) << "edges " << i << " and " << j << " cross";
      }
    // The contour segments must come first in the result, in input order and with their direction
    // kept.
    for (size_t i = 0; i < s.segments.size(); ++i) {
      EXPECT_EQ(edges[i].a, s.segments[i].a);
      EXPECT_EQ(edges[i].b, s.segments[i].b);
    }
    std::vector<K::Point_2> pts, hull;
    for (const TinVertex& v : s.vertices) pts.push_back(P(v));
    CGAL::convex_hull_2(pts.begin(), pts.end(), std::back_inserter(hull));
    const size_t n = pts.size(), h = hull.size();
    // A triangulation of n points with h on the hull has 3n - 3 - h edges: a square with its
    // centre has 15 - 3 - 4 = 8. A missing edge anywhere lowers the count.
    EXPECT_EQ(edges.size(), 3 * n - 3 - h);
  }
}

}  // namespace
}  // namespace sulka
