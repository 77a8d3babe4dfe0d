// The GEOS side of bench/run-snap-bench.sh: the same lines and points as
// bench/snap_bench.cpp (bench/snap_fixture.h), held as GEOS line strings in
// a TemplateSTRtree, and the same snapping rule on each query: the window
// of the square within the distance widened by the margin, the nearest
// vertex within the distance first, and failing that the nearest foot of a
// perpendicular inside a segment, segments passed over by their boxes and
// vertices by their coordinate differences. Not part of the CMake build:
// the script compiles it against the GEOS it installs. Prints "name value"
// lines: p50 and p99 of single snaps in microseconds (wall time, as the
// Sulka side measures them), the building of the tree and the first snap
// after it in milliseconds (medians of the rounds the first argument asks
// for, five without one).

#include <geos/geom/Coordinate.h>
#include <geos/geom/CoordinateArraySequence.h>
#include <geos/geom/Envelope.h>
#include <geos/geom/GeometryFactory.h>
#include <geos/geom/LineString.h>
#include <geos/index/strtree/TemplateSTRtree.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "../snap_fixture.h"

namespace {

using namespace snap_fixture;
using geos::geom::Coordinate;
using geos::geom::CoordinateSequence;
using geos::geom::Envelope;
using geos::geom::LineString;
using Tree = geos::index::strtree::TemplateSTRtree<const LineString*>;
using Clock = std::chrono::steady_clock;

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

std::vector<std::unique_ptr<LineString>> MakeLines(const geos::geom::GeometryFactory& factory) {
  std::vector<std::unique_ptr<LineString>> out;
  for (const std::vector<Point>& pts : Lines()) {
    std::vector<Coordinate> cs;
    for (const Point& p : pts) cs.emplace_back(p.x, p.y);
    out.push_back(factory.createLineString(std::make_unique<geos::geom::CoordinateArraySequence>(std::move(cs), 2)));
  }
  return out;
}

std::unique_ptr<Tree> Build(const std::vector<std::unique_ptr<LineString>>& lines) {
  auto tree = std::make_unique<Tree>();
  for (const auto& l : lines) tree->insert(*l->getEnvelopeInternal(), l.get());
  tree->build();
  return tree;
}

struct Snap {
  bool snapped = false;
  double x = 0, y = 0;
};

Snap SnapAt(Tree& tree, std::vector<const LineString*>& found, double x, double y, double d) {
  found.clear();
  const double w = d + kMargin;
  tree.query(Envelope(x - w, x + w, y - w, y + w), [&found](const LineString* l) { found.push_back(l); });
  Snap vertex, segment;
  double vertexBest = 2 * d, segmentBest = 2 * d;
  for (const LineString* l : found) {
    const CoordinateSequence* cs = l->getCoordinatesRO();
    const size_t n = cs->size();
    for (size_t i = 0; i < n; ++i) {
      const Coordinate& c = cs->getAt(i);
      const double dx = c.x - x, dy = c.y - y;
      if (std::fabs(dx) > d || std::fabs(dy) > d) continue;
      const double dist = std::sqrt(dx * dx + dy * dy);
      if (dist > d || !(dist < vertexBest)) continue;
      vertexBest = dist;
      vertex = {true, c.x, c.y};
    }
    if (vertex.snapped) continue;
    for (size_t i = 1; i < n; ++i) {
      const Coordinate& a = cs->getAt(i - 1);
      const Coordinate& b = cs->getAt(i);
      const double minX = std::min(a.x, b.x), maxX = std::max(a.x, b.x);
      const double minY = std::min(a.y, b.y), maxY = std::max(a.y, b.y);
      if (maxX < x - d || minX > x + d || maxY < y - d || minY > y + d) continue;
      const double sx = b.x - a.x, sy = b.y - a.y, len2 = sx * sx + sy * sy;
      if (!(len2 > 0)) continue;
      const double t = ((x - a.x) * sx + (y - a.y) * sy) / len2;
      const double fx = a.x + t * sx, fy = a.y + t * sy;
      if (fx < minX - kFootSlack || fx > maxX + kFootSlack || fy < minY - kFootSlack || fy > maxY + kFootSlack)
        continue;
      const double dist = std::sqrt((fx - x) * (fx - x) + (fy - y) * (fy - y));
      if (dist > d || !(dist < segmentBest)) continue;
      segmentBest = dist;
      segment = {true, fx, fy};
    }
  }
  return vertex.snapped ? vertex : segment;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  auto factory = geos::geom::GeometryFactory::create();
  const auto lines = MakeLines(*factory);
  const std::vector<Point> points = Queries();
  std::vector<const LineString*> found;

  std::vector<double> buildMs, firstMs;
  const Point at = Corner(kCells / 2, kCells / 2);
  for (int r = 0; r < rounds; ++r) {
    const auto t0 = Clock::now();
    auto tree = Build(lines);
    const auto t1 = Clock::now();
    const Snap s = SnapAt(*tree, found, at.x + 0.5, at.y + 0.5, 2);
    const auto t2 = Clock::now();
    if (!s.snapped) std::printf("# the first snap caught nothing\n");
    buildMs.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    firstMs.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
  }
  std::printf("geos_build_ms %.3f\n", Median(buildMs));
  std::printf("geos_first_query_ms %.4f\n", Median(firstMs));

  auto tree = Build(lines);
  for (double d : {2.0, 20.0}) {
    std::vector<double> times(points.size()), p50, p99;
    int snapped = 0;
    for (const Point& p : points) snapped += SnapAt(*tree, found, p.x, p.y, d).snapped;
    for (int r = 0; r < rounds; ++r) {
      snapped = 0;
      for (size_t i = 0; i < points.size(); ++i) {
        const auto t0 = Clock::now();
        snapped += SnapAt(*tree, found, points[i].x, points[i].y, d).snapped;
        times[i] = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
      }
      p50.push_back(Percentile(times, 0.50));
      p99.push_back(Percentile(times, 0.99));
    }
    std::printf("geos_p50_%.0f_us %.3f\ngeos_p99_%.0f_us %.3f\ngeos_snapped_%.0f %.4f\n", d, Median(p50), d,
                Median(p99), d, static_cast<double>(snapped) / static_cast<double>(points.size()));
  }
  return 0;
}
