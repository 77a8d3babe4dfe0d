// The GEOS side of bench/run-qtree-bench.sh: the same boxes, windows and
// ring as bench/qtree_bench.cpp, timed with GEOS's STR trees and its
// point-in-ring test. Not part of the CMake build: the script compiles it
// against the GEOS it installs. Prints "name median" lines, medians of five
// rounds, in milliseconds (build, scaling) or microseconds (one query, one
// point test), of the process's CPU time: on a machine shared with other
// work it counts what the code does rather than how long it waited.
//
// Two trees: TemplateSTRtree, GEOS's own index since 3.10, and the older
// STRtree, which some callers still use.

#include <geos/algorithm/PointLocation.h>
#include <geos/geom/Coordinate.h>
#include <geos/geom/CoordinateArraySequence.h>
#include <geos/geom/Envelope.h>
#include <geos/geom/Location.h>
#include <geos/index/strtree/STRtree.h>
#include <geos/index/strtree/TemplateSTRtree.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <cstdio>
#include <memory>
#include <vector>

#include "../qtree_fixture.h"

namespace {

using namespace qtree_fixture;
using geos::geom::Envelope;
// The process's CPU time, as a steady clock.
struct Clock {
  using duration = std::chrono::nanoseconds;
  using time_point = std::chrono::time_point<Clock, duration>;
  static time_point now() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return time_point(duration(static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec));
  }
};
constexpr int kRounds = 5;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

std::vector<Envelope> Envelopes(const std::vector<Box>& boxes) {
  std::vector<Envelope> out;
  out.reserve(boxes.size());
  for (const Box& b : boxes) out.emplace_back(b.minX, b.maxX, b.minY, b.maxY);
  return out;
}

using Template = geos::index::strtree::TemplateSTRtree<const Envelope*>;
using Classic = geos::index::strtree::STRtree;

std::unique_ptr<Template> BuildTemplate(const std::vector<Envelope>& envs) {
  auto t = std::make_unique<Template>();
  for (const Envelope& e : envs) t->insert(e, &e);
  t->build();
  return t;
}

std::unique_ptr<Classic> BuildClassic(const std::vector<Envelope>& envs) {
  auto t = std::make_unique<Classic>();
  for (const Envelope& e : envs) t->insert(&e, const_cast<Envelope*>(&e));
  t->build();
  return t;
}

size_t Query(Template& t, const Envelope& w) {
  size_t n = 0;
  t.query(w, [&n](const Envelope*) { ++n; });
  return n;
}

size_t Query(Classic& t, const Envelope& w) {
  std::vector<void*> found;
  t.query(&w, found);
  return found.size();
}

// Median milliseconds of building the tree over the boxes (freeing it not
// counted).
template <class Build>
double BuildRow(const std::vector<Envelope>& envs, Build build) {
  std::vector<double> ms;
  for (int r = 0; r < kRounds; ++r) {
    const auto t0 = Clock::now();
    auto tree = build(envs);
    ms.push_back(Ms(Clock::now() - t0));
  }
  return Median(ms);
}

// Median microseconds of one window query; answers are distinct elements.
template <class Tree>
double QueryRow(Tree& tree, const std::vector<Envelope>& windows, double& answers) {
  std::vector<double> us;
  size_t total = 0;
  for (int r = 0; r < kRounds; ++r) {
    total = 0;
    const auto t0 = Clock::now();
    for (const Envelope& w : windows) total += Query(tree, w);
    us.push_back(Ms(Clock::now() - t0) * 1000 / static_cast<double>(windows.size()));
  }
  answers = static_cast<double>(total) / static_cast<double>(windows.size());
  return Median(us);
}

template <class Tree, class Build>
void Rows(const char* name, Build build) {
  const std::vector<Box> boxes = Boxes(kFullCount);
  const std::vector<Envelope> envs = Envelopes(boxes);
  std::printf("%s_build_ms %.3f\n", name, BuildRow(envs, build));
  auto tree = build(envs);
  for (double side : {100.0, 2000.0}) {
    const std::vector<Envelope> windows = Envelopes(Windows(side < 1000 ? 10000 : 500, side, kFullCount));
    double answers = 0;
    const double us = QueryRow(*tree, windows, answers);
    std::printf("%s_query%.0f_us %.3f\n%s_query%.0f_answers %.2f\n", name, side, us, name, side, answers);
  }
  for (int n : kScalingSizes) {
    const std::vector<Envelope> e = Envelopes(Boxes(n));
    const std::vector<Envelope> windows = Envelopes(Windows(ScalingQueries(n), kScalingWindow, n));
    std::vector<double> ms;
    for (int r = 0; r < kRounds; ++r) {
      const auto t0 = Clock::now();
      auto t = build(e);
      size_t total = 0;
      for (const Envelope& w : windows) total += Query(*t, w);
      ms.push_back(Ms(Clock::now() - t0));
      if (total == 0) std::printf("# no answers\n");
    }
    std::printf("%s_scaling_%d_ms %.3f\n", name, n, Median(ms));
  }
}

void RingRow() {
  using geos::geom::Coordinate;
  std::vector<Coordinate> pts;
  for (const Point& p : Ring()) pts.emplace_back(p.x, p.y);
  pts.push_back(pts.front());  // GEOS rings are closed
  geos::geom::CoordinateArraySequence ring(std::move(pts), 2);
  const std::vector<Point> probes = RingProbes();
  constexpr int kTests = 300;
  std::vector<double> us;
  int inside = 0;
  for (int r = 0; r < kRounds; ++r) {
    inside = 0;
    const auto t0 = Clock::now();
    for (int i = 0; i < kTests; ++i) {
      const Point& p = probes[static_cast<size_t>(i) % probes.size()];
      inside += geos::algorithm::PointLocation::locateInRing(Coordinate(p.x, p.y), ring) ==
                geos::geom::Location::INTERIOR;
    }
    us.push_back(Ms(Clock::now() - t0) * 1000 / kTests);
  }
  std::printf("geos_ring_us %.3f\ngeos_ring_inside %d\n", Median(us), inside);
}

}  // namespace

int main() {
  Rows<Template>("geos", BuildTemplate);
  Rows<Classic>("geos_classic", BuildClassic);
  RingRow();
  return 0;
}
