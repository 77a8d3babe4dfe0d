// The GEOS side of bench/run-qtree-bench.sh: the same boxes, windows and
// ring as bench/qtree_bench.cpp, timed with GEOS's STR trees and its
// point-in-ring test. Not part of the CMake build: the script compiles it
// against the GEOS it installs. Prints "name cpu wall" lines, medians of the
// rounds, in milliseconds (build, scaling) or microseconds (one query, one
// point test): the process's CPU time, which on a machine shared with other
// work counts what the code does rather than how long it waited, and the
// wall time beside it.
//
// Two trees: TemplateSTRtree, GEOS's own index since 3.10, and the older
// STRtree, which some callers still use.

#include <geos/algorithm/PointLocation.h>
#include <geos/geom/Coordinate.h>
#include <geos/geom/CoordinateArraySequence.h>
#include <geos/geom/Envelope.h>
#include <geos/geom/GeometryFactory.h>
#include <geos/geom/LineString.h>
#include <geos/geom/Location.h>
#include <geos/index/strtree/STRtree.h>
#include <geos/index/strtree/TemplateSTRtree.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <memory>
#include <vector>

#include "../qtree_fixture.h"

namespace {

using namespace qtree_fixture;
using geos::geom::Envelope;
double NowMs(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The process's CPU time and the wall time of one measured stretch.
struct Stopwatch {
  double cpu0 = NowMs(CLOCK_PROCESS_CPUTIME_ID), wall0 = NowMs(CLOCK_MONOTONIC);
  double Cpu() const { return NowMs(CLOCK_PROCESS_CPUTIME_ID) - cpu0; }
  double Wall() const { return NowMs(CLOCK_MONOTONIC) - wall0; }
};
// Rounds of each row: the first argument, five unless given (the script
// runs one round at a time, taking turns with the other side).
int rounds = 5;

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// CPU and wall times of the rounds of one row.
struct Times {
  std::vector<double> cpu, wall;
  void Add(const Stopwatch& w, double scale = 1) {
    cpu.push_back(w.Cpu() * scale);
    wall.push_back(w.Wall() * scale);
  }
};

void Print(const char* name, const char* row, const Times& t) {
  std::printf("%s%s %.3f %.3f\n", name, row, Median(t.cpu), Median(t.wall));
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
Times BuildRow(const std::vector<Envelope>& envs, Build build) {
  Times t;
  for (int r = 0; r < rounds; ++r) {
    const Stopwatch w;
    auto tree = build(envs);
    t.Add(w);
  }
  return t;
}

// Median microseconds of one window query; answers are distinct elements.
template <class Tree>
Times QueryRow(Tree& tree, const std::vector<Envelope>& windows, double& answers) {
  Times t;
  size_t total = 0;
  for (int r = 0; r < rounds; ++r) {
    total = 0;
    const Stopwatch w;
    for (const Envelope& e : windows) total += Query(tree, e);
    t.Add(w, 1000 / static_cast<double>(windows.size()));
  }
  answers = static_cast<double>(total) / static_cast<double>(windows.size());
  return t;
}

// The lines of the boxes (qtree_fixture::LineIn) as GEOS geometries, made
// before the clock starts as the map layer is on the other side; the tree
// takes each line's envelope, as a layer index does.
std::vector<std::unique_ptr<geos::geom::LineString>> Lines(const std::vector<Box>& boxes) {
  using geos::geom::Coordinate;
  auto factory = geos::geom::GeometryFactory::create();
  std::vector<std::unique_ptr<geos::geom::LineString>> out;
  out.reserve(boxes.size());
  for (const Box& b : boxes) {
    Point p[3];
    LineIn(b, p);
    auto seq = std::make_unique<geos::geom::CoordinateArraySequence>(
        std::vector<Coordinate>{{p[0].x, p[0].y}, {p[1].x, p[1].y}, {p[2].x, p[2].y}}, 2);
    out.push_back(factory->createLineString(std::move(seq)));
    out.back()->getEnvelopeInternal();
  }
  return out;
}

void LineRows() {
  const auto lines = Lines(Boxes(kFullCount));
  Times modern, classic;
  for (int r = 0; r < rounds; ++r) {
    {
      const Stopwatch w;
      auto t = std::make_unique<geos::index::strtree::TemplateSTRtree<const geos::geom::LineString*>>();
      for (const auto& l : lines) t->insert(*l->getEnvelopeInternal(), l.get());
      t->build();
      modern.Add(w);
    }
    {
      const Stopwatch w;
      auto t = std::make_unique<Classic>();
      for (const auto& l : lines) t->insert(l->getEnvelopeInternal(), l.get());
      t->build();
      classic.Add(w);
    }
  }
  Print("geos", "_lines_build_ms", modern);
  Print("geos_classic", "_lines_build_ms", classic);
}

template <class Tree, class Build>
void Rows(const char* name, Build build) {
  const std::vector<Box> boxes = Boxes(kFullCount);
  const std::vector<Envelope> envs = Envelopes(boxes);
  Print(name, "_build_ms", BuildRow(envs, build));
  {
    // The build with its first window query of 100 m.
    const Envelope first = Envelopes(Windows(1, kScalingWindow, kFullCount)).front();
    Times t;
    size_t answers = 0;
    for (int r = 0; r < rounds; ++r) {
      const Stopwatch w;
      auto tree = build(envs);
      answers = Query(*tree, first);
      t.Add(w);
    }
    Print(name, "_build_first_query_ms", t);
    std::printf("%s_first_query_answers %zu\n", name, answers);
  }
  auto tree = build(envs);
  for (double side : {100.0, 2000.0}) {
    const std::vector<Envelope> windows = Envelopes(Windows(side < 1000 ? 10000 : 500, side, kFullCount));
    double answers = 0;
    const Times us = QueryRow(*tree, windows, answers);
    const std::string row = "_query" + std::to_string(static_cast<int>(side)) + "_us";
    Print(name, row.c_str(), us);
    std::printf("%s_query%.0f_answers %.2f\n", name, side, answers);
  }
  for (int n : kScalingSizes) {
    const std::vector<Envelope> e = Envelopes(Boxes(n));
    const std::vector<Envelope> windows = Envelopes(Windows(ScalingQueries(n), kScalingWindow, n));
    Times t;
    for (int r = 0; r < rounds; ++r) {
      const Stopwatch w;
      auto tree = build(e);
      size_t total = 0;
      for (const Envelope& q : windows) total += Query(*tree, q);
      t.Add(w);
      if (total == 0) std::printf("# no answers\n");
    }
    const std::string row = "_scaling_" + std::to_string(n) + "_ms";
    Print(name, row.c_str(), t);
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
  Times t;
  int inside = 0;
  for (int r = 0; r < rounds; ++r) {
    inside = 0;
    const Stopwatch w;
    for (int i = 0; i < kTests; ++i) {
      const Point& p = probes[static_cast<size_t>(i) % probes.size()];
      inside += geos::algorithm::PointLocation::locateInRing(Coordinate(p.x, p.y), ring) ==
                geos::geom::Location::INTERIOR;
    }
    t.Add(w, 1000.0 / kTests);
  }
  Print("geos", "_ring_us", t);
  std::printf("geos_ring_inside %d\n", inside);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) rounds = std::max(1, std::atoi(argv[1]));
  Rows<Template>("geos", BuildTemplate);
  Rows<Classic>("geos_classic", BuildClassic);
  LineRows();
  RingRow();
  return 0;
}
