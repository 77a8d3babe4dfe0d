#pragma once
// The edge network of a terrain model over plain records: contour segments
// are fixed edges, and further edges are accepted shortest first when they
// cross no edge accepted before, edges between different heights (and short
// links between line ends of one height) before edges along one height.
//
// Offering every pair of vertices within the search square as a candidate
// would hold millions to billions of edges on the contours of a real forest
// unit. Candidates are drawn lazily instead: each vertex yields its partners
// in ascending distance from a grid, the shortest pending candidate of all
// vertices is examined next, and a vertex stops offering once every longer
// edge from it would cross the rim of the triangles already around it.
// A vertex reads its next ring of cells only when the examination reaches
// the distance where that ring begins, so that shorter edges elsewhere have
// had their chance to close its triangles first. Within its first rings,
// and once its triangles close, a vertex turns partners down by that rim
// alone; only a vertex that reads farther out files the edges it sees by
// direction, to stop reading behind them.
// The accepted network is the one the plain greedy order gives, equal
// lengths taken by their ends' numbers; how many candidates are examined
// on the way depends on how the search reads, not on the network.

#include <cstdint>
#include <functional>
#include <vector>

namespace sulka {

struct TinVertex {
  double x = 0;
  double y = 0;
  double z = 0;
  bool end = false;  // first or last vertex of its line
};

// An edge between two vertices by index; a contour segment or a result edge.
struct TinEdge {
  int32_t a = 0;
  int32_t b = 0;
  double length = 0;
  bool sameOrigin = false;
};

struct TinSettings {
  // Half-size of the square in which a vertex looks for partners.
  double tolerance = 1000;
  // Line ends of one height nearer than twice this are linked before the
  // edges along one height.
  double edgeTolerance = 100;
};

struct TinStats {
  int64_t edges = 0;        // candidates between heights examined
  int64_t sameOrigin = 0;   // candidates along one height examined
  double searchMs = 0;      // time spent drawing and testing candidates
};

// Phases the builder reports, for progress texts.
enum class TinPhase { Edges, SameOriginEdges };

struct TinProgress {
  // Called now and then with the phase and the number of candidates
  // examined in it so far.
  std::function<void(TinPhase, int64_t)> step;
};

// The fixed edges first (in the given order), then the accepted edges in the
// order of acceptance. An edge joining a vertex to itself is left out.
// Every vertex must lie at finite X and Y (std::invalid_argument otherwise).
std::vector<TinEdge> BuildTinNetwork(const std::vector<TinVertex>& vertices,
                                     const std::vector<TinEdge>& fixed, const TinSettings& settings,
                                     TinStats& stats, const TinProgress& progress = {});

// Whether the candidate from a to b is filed with the edges between heights
// (false: along one height).
bool TinBetweenHeights(const TinVertex& a, const TinVertex& b, double length, double edgeTolerance);

// Whether p lies exactly on the segment from a to b and is neither of its
// ends: an edge passing through it would overlap the edges there.
bool TinPassesThrough(const TinVertex& a, const TinVertex& b, const TinVertex& p);

// Whether the segment from a to b passes through an end of the one from p to
// q, or crosses it where neither ends, decided exactly: the rounded segment
// test may miss a crossing that close to an end.
bool TinCrossesSurely(const TinVertex& a, const TinVertex& b, const TinVertex& p, const TinVertex& q);

}  // namespace sulka
