#pragma once
// Contour layers and spot heights made in code for the terrain network.

#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "checks/layers/terrain.h"
#include "checks/layers/tinnetwork.h"
#include "core/elements/owned.h"
#include "core/elements/attributes.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "geometry/rectentity.h"

namespace sulka::testing_terrain {

inline TPropertyGeometryElement* HeightFeature(const std::string& property, const std::string& height) {
  auto* f = new TPropertyGeometryElement();
  auto* record = new TDynamicProperties();
  record->SetPropertyText(property, height);
  f->SetProperties(record);
  return f;
}

inline TPropertyGeometryElement* AddContour(TRectEntity* layer, const std::string& height,
                                           const std::vector<std::pair<double, double>>& pts) {
  auto* f = HeightFeature("VYSKA", height);
  auto* line = new TPolyLineElement();
  for (auto [x, y] : pts) line->AddXY(x, y);
  line->RecalculateBoundsFromCoords();
  f->SetGeometry(line);
  layer->AddElement(f);
  return f;
}

inline TPropertyGeometryElement* AddSpot(TRectEntity* layer, const std::string& height, double x, double y) {
  auto* f = HeightFeature("KOTA", height);
  auto* p = new TPointElement();
  p->SetMinX(x);
  p->SetMinY(y);
  f->SetGeometry(p);
  layer->AddElement(f);
  return f;
}

// Rings around the origin, one per height, none crossing another: ring k
// keeps its radius between 20 k and 20 k + 8, and spot heights lie halfway
// between the rings.
struct ContourSet {
  std::vector<TinVertex> vertices;
  std::vector<TinEdge> segments;
};

inline ContourSet RandomRings(unsigned seed, int rings, int perRing, int spots, bool closed = true) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> wobble(0, 8), turn(0, 2 * std::numbers::pi), jitter(0, 1);
  ContourSet s;
  for (int k = 1; k <= rings; ++k) {
    const double phase = turn(rng);
    const int32_t first = static_cast<int32_t>(s.vertices.size());
    for (int i = 0; i < perRing; ++i) {
      const double a = phase + 2 * std::numbers::pi * (i + 0.3 * jitter(rng)) / perRing;
      const double r = 20.0 * k + wobble(rng);
      s.vertices.push_back({r * std::cos(a), r * std::sin(a), 100.0 + 10 * k, i == 0 || (!closed && i == perRing - 1)});
      const int32_t idx = static_cast<int32_t>(s.vertices.size() - 1);
      if (i > 0) s.segments.push_back({idx - 1, idx, 0, false});
    }
    if (closed) s.segments.push_back({static_cast<int32_t>(s.vertices.size() - 1), first, 0, false});
  }
  for (int i = 0; i < spots; ++i) {
    const int k = 1 + static_cast<int>(jitter(rng) * (rings - 1));
    const double a = turn(rng), r = 20.0 * k + 14;
    s.vertices.push_back({r * std::cos(a), r * std::sin(a), 105.0 + 10 * k + jitter(rng), false});
  }
  for (TinEdge& e : s.segments) {
    const TinVertex &a = s.vertices[static_cast<size_t>(e.a)], &b = s.vertices[static_cast<size_t>(e.b)];
    e.length = std::hypot(b.x - a.x, b.y - a.y);
  }
  return s;
}

// side × side such hills (of rings around their centre, spot heights
// between the rings) whose centres lie spacing apart, each hill's heights
// 5 higher per step right or up, so that outer rings of neighbouring hills
// differ in height and hills on one diagonal share theirs; the data's rim
// and the pockets between the hills are empty.
inline ContourSet RandomHills(unsigned seed, int side, double spacing, int rings, int perRing, int spots,
                              bool closed = true) {
  ContourSet all;
  for (int hx = 0; hx < side; ++hx)
    for (int hy = 0; hy < side; ++hy) {
      const ContourSet one = RandomRings(seed + static_cast<unsigned>(hx * side + hy), rings, perRing, spots, closed);
      const int32_t base = static_cast<int32_t>(all.vertices.size());
      for (TinVertex v : one.vertices) {
        v.x += hx * spacing;
        v.y += hy * spacing;
        v.z += 5 * (hx + hy);
        all.vertices.push_back(v);
      }
      for (TinEdge e : one.segments) {
        e.a += base;
        e.b += base;
        all.segments.push_back(e);
      }
    }
  return all;
}

// Contour lines running across a w-wide band, one every spacing, of few
// and long segments, with spot heights between them.
inline ContourSet LongSegmentLines(unsigned seed, int lines, int perLine, double w, double spacing, int spots) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> unit(0, 1);
  ContourSet s;
  for (int k = 0; k < lines; ++k) {
    for (int i = 0; i < perLine; ++i) {
      const double x = w * (i + 0.6 * unit(rng)) / perLine;
      const double y = spacing * (k + 0.4 * unit(rng));
      s.vertices.push_back({x, y, 100.0 + 10 * k, i == 0 || i == perLine - 1});
      const int32_t idx = static_cast<int32_t>(s.vertices.size() - 1);
      if (i > 0) s.segments.push_back({idx - 1, idx, 0, false});
    }
  }
  for (int i = 0; i < spots; ++i) {
    const int k = static_cast<int>(unit(rng) * (lines - 1));
    s.vertices.push_back({w * unit(rng), spacing * (k + 0.45 + 0.5 * unit(rng)), 100.0 + 10 * k + 5, false});
  }
  for (TinEdge& e : s.segments) {
    const TinVertex &a = s.vertices[static_cast<size_t>(e.a)], &b = s.vertices[static_cast<size_t>(e.b)];
    e.length = std::hypot(b.x - a.x, b.y - a.y);
  }
  return s;
}

// The places real data shares that random data never does: contours split
// into two features at a vertex that both keep as their end (two vertices
// at one place), spot heights on contour vertices (of another height or of
// the contour's own) and on the middle of contour segments. The places are
// first rounded to quarters, so that a middle lies exactly on its segment.
inline ContourSet WithSharedPlaces(ContourSet s, unsigned seed, int splits, int onVertices, int onSegments) {
  std::mt19937 rng(seed);
  for (TinVertex& v : s.vertices) {
    v.x = std::round(v.x * 4) / 4;
    v.y = std::round(v.y * 4) / 4;
  }
  if (s.segments.empty()) return s;
  std::uniform_int_distribution<size_t> segment(0, s.segments.size() - 1);
  std::uniform_int_distribution<int> coin(0, 1);
  for (int i = 0; i < splits; ++i) {
    TinEdge& e = s.segments[segment(rng)];
    TinVertex& at = s.vertices[static_cast<size_t>(e.a)];
    at.end = true;
    TinVertex copy = at;
    s.vertices.push_back(copy);
    e.a = static_cast<int32_t>(s.vertices.size() - 1);
  }
  for (int i = 0; i < onVertices; ++i) {
    const TinVertex v = s.vertices[static_cast<size_t>(s.segments[segment(rng)].b)];
    s.vertices.push_back({v.x, v.y, v.z + 5.0 * coin(rng), false});
  }
  for (int i = 0; i < onSegments; ++i) {
    const TinEdge& e = s.segments[segment(rng)];
    const TinVertex &a = s.vertices[static_cast<size_t>(e.a)], &b = s.vertices[static_cast<size_t>(e.b)];
    s.vertices.push_back({(a.x + b.x) / 2, (a.y + b.y) / 2, a.z + 5.0 * coin(rng), false});
  }
  for (TinEdge& e : s.segments) {
    const TinVertex &a = s.vertices[static_cast<size_t>(e.a)], &b = s.vertices[static_cast<size_t>(e.b)];
    e.length = std::hypot(b.x - a.x, b.y - a.y);
  }
  return s;
}

}  // namespace sulka::testing_terrain
