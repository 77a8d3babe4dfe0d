// The terrain network against CGAL's constrained Delaunay triangulation of
// the same vertices and contour segments, both in this one process over the
// hills of bench/terrain_hills.h (100,000 contour vertices and 1,000 spot
// heights unless --hills says fewer), in turns round by round after a
// warm-up round that is not counted:
//
//   network     the greedy network over plain vertex records: contour
//               segments fixed, further edges accepted shortest first when
//               they cross none accepted before, edges between heights
//               before edges along one height (search square 1,000 m, link
//               distance 100 m, the tool's defaults)
//   tool        the terrain network tool over the contour and spot-height
//               layers, as a script runs it: vertices and edges made as
//               elements, the edges' tree built
//
//   rings       the network over one steep cone of 50 concentric contour
//               rings of 2,000 vertices 6 m apart (terrain_hills.h), whose
//               inner rings' vertices lie centimetres apart
//
// CGAL's side in every row is the constrained Delaunay triangulation built
// from the points and the contour segments by index (insert_constraints,
// its spatially sorted path).
//
// The two are different networks: ours is greedy (shortest edges first),
// CGAL's is Delaunay (empty circumcircles), so their triangles differ.
// Before the rounds both outputs are described and checked: vertices,
// edges, triangles (the faces bounded by three edges), their total area
// and the area of the vertices' convex hull, checksums of the edge and
// triangle sets, how many edges and triangles the two share, and that every
// contour segment is an edge of both. The network row and the tool must
// give the same edges. A contour segment missing ends the run.
//
// Prints for every row the medians of CPU and wall milliseconds, the growth
// of the heap's peak in use the step caused, the one-minute load over its
// rounds, the process's peak resident size at the end, and the ratios
// Sulka / CGAL.
//
//   sulka_terrain_compare [--rounds N] [--hills N] [--only <start of a row's name>]
//
// The rings are described and checked like the hills, and only when a row
// of theirs runs.
//
// bench/run-terrain-compare.sh runs it; built only where CGAL's headers
// are installed.

#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Triangulation_vertex_base_with_info_2.h>
#include <CGAL/convex_hull_2.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/registerall.h"
#include "checks/layers/terrain.h"
#include "checks/layers/tinnetwork.h"
#include "core/base/heap.h"
#include "core/elements/attributes.h"
#include "core/elements/owned.h"
#include "geometry/rectentity.h"
#include "harness.h"
#include "peakmemory.h"
#include "support/platform/headlessservices.h"
#include "terrain_hills.h"

namespace {

using namespace sulka;
using namespace compare;

using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using Vb = CGAL::Triangulation_vertex_base_with_info_2<int32_t, K>;
using Fb = CGAL::Constrained_triangulation_face_base_2<K>;
using Tds = CGAL::Triangulation_data_structure_2<Vb, Fb>;
using CDT = CGAL::Constrained_Delaunay_triangulation_2<K, Tds, CGAL::Exact_predicates_tag>;

constexpr double kTolerance = 1000;
constexpr double kEdgeTolerance = 100;

// The same vertices and segments for both sides, in the order the tool
// takes them: every ring's vertices (the closing vertex not repeated), then
// the spot heights. Heights as the layers hold them in text.
struct World {
  terrain_hills::Terrain terrain;
  std::vector<TinVertex> vertices;
  std::vector<TinEdge> segments;
  std::vector<K::Point_2> points;
  std::vector<std::pair<size_t, size_t>> constraints;
  std::vector<std::string> ringHeights, spotHeights;
  Owned<TRectEntity> lines, points3;
};

TPropertyGeometryElement* HeightFeature(const char* property, const std::string& height) {
  auto* f = new TPropertyGeometryElement();
  auto* record = new TDynamicProperties();
  record->SetPropertyText(property, height);
  f->SetProperties(record);
  return f;
}

void Make(World& w, terrain_hills::Terrain terrain) {
  w.terrain = std::move(terrain);
  const auto& t = w.terrain;
  w.lines.reset(new TRectEntity());
  w.points3.reset(new TRectEntity());
  for (size_t r = 0; r < t.rings.size(); ++r) {
    const std::string h = std::to_string(static_cast<int>(t.heights[r]));
    const double z = std::stod(h);
    const auto& ring = t.rings[r];
    const int32_t first = static_cast<int32_t>(w.vertices.size());
    for (size_t i = 0; i + 1 < ring.size(); ++i) {
      w.vertices.push_back({ring[i].first, ring[i].second, z, i == 0});
      if (i > 0) w.segments.push_back({static_cast<int32_t>(w.vertices.size() - 2),
                                       static_cast<int32_t>(w.vertices.size() - 1), 0, false});
    }
    // The closing vertex is the first again: an end of the line too.
    w.segments.push_back({static_cast<int32_t>(w.vertices.size() - 1), first, 0, false});
    auto* f = HeightFeature("VYSKA", h);
    auto* line = new TPolyLineElement();
    for (auto [x, y] : ring) line->AddXY(x, y);
    line->RecalculateBoundsFromCoords();
    f->SetGeometry(line);
    w.lines->AddElement(f);
  }
  for (const auto& s : t.spots) {
    const std::string h = std::to_string(s[2]);
    w.vertices.push_back({s[0], s[1], std::stod(h), false});
    auto* f = HeightFeature("KOTA", h);
    auto* p = new TPointElement();
    p->SetMinX(s[0]);
    p->SetMinY(s[1]);
    f->SetGeometry(p);
    w.points3->AddElement(f);
  }
  for (TinEdge& e : w.segments) {
    const TinVertex &a = w.vertices[static_cast<size_t>(e.a)], &b = w.vertices[static_cast<size_t>(e.b)];
    e.length = std::hypot(b.x - a.x, b.y - a.y);
    w.constraints.push_back({static_cast<size_t>(e.a), static_cast<size_t>(e.b)});
  }
  for (const TinVertex& v : w.vertices) w.points.emplace_back(v.x, v.y);
}

// --- the two sides ---

std::vector<TinEdge> Network(const World& w) {
  TinStats stats;
  return BuildTinNetwork(w.vertices, w.segments, {kTolerance, kEdgeTolerance}, stats);
}

TCreate_TIN* Tool(World& w) {
  auto* tin = new TCreate_TIN();
  tin->SetLines(w.lines.get());
  tin->SetPoints(w.points3.get());
  tin->Z_LIN = "VYSKA";
  tin->Z_PNT = "KOTA";
  tin->Tolerance = kTolerance;
  tin->EdgeTolerance = kEdgeTolerance;
  tin->DoIt();
  return tin;
}

void Triangulate(const World& w, CDT& cdt) {
  cdt.insert_constraints(w.points.begin(), w.points.end(), w.constraints.begin(), w.constraints.end());
}

// --- the outputs described ---

using Pair = std::pair<int32_t, int32_t>;
using Triple = std::array<int32_t, 3>;

Pair Key(int32_t a, int32_t b) { return {std::min(a, b), std::max(a, b)}; }

uint64_t Mix(uint64_t v) {
  uint64_t z = v + 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

struct Output {
  std::set<Pair> edges;
  std::set<Triple> triangles;
  double area = 0;
};

double TriangleArea(const World& w, const Triple& t) {
  const TinVertex &a = w.vertices[static_cast<size_t>(t[0])], &b = w.vertices[static_cast<size_t>(t[1])],
                  &c = w.vertices[static_cast<size_t>(t[2])];
  return std::fabs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) / 2;
}

Triple Sorted(int32_t a, int32_t b, int32_t c) {
  Triple t{a, b, c};
  std::sort(t.begin(), t.end());
  return t;
}

// The faces of the plane graph the edges draw that three edges bound, the
// face to the left of each directed edge traced by turning to the next
// neighbour clockwise; a face of three edges turning counter-clockwise is a
// triangle (the outer face turns the other way).
Output Describe(const World& w, const std::vector<TinEdge>& network) {
  Output o;
  const size_t n = w.vertices.size();
  std::vector<std::vector<std::pair<double, int32_t>>> around(n);
  for (const TinEdge& e : network) {
    if (!o.edges.insert(Key(e.a, e.b)).second) continue;
    const TinVertex &a = w.vertices[static_cast<size_t>(e.a)], &b = w.vertices[static_cast<size_t>(e.b)];
    around[static_cast<size_t>(e.a)].push_back({std::atan2(b.y - a.y, b.x - a.x), e.b});
    around[static_cast<size_t>(e.b)].push_back({std::atan2(a.y - b.y, a.x - b.x), e.a});
  }
  for (auto& list : around) std::sort(list.begin(), list.end());
  // The neighbour before u around v (clockwise from u).
  auto next = [&](int32_t u, int32_t v) {
    const auto& list = around[static_cast<size_t>(v)];
    size_t i = 0;
    while (list[i].second != u) ++i;
    return list[(i + list.size() - 1) % list.size()].second;
  };
  for (size_t a = 0; a < n; ++a)
    for (const auto& [angle, b] : around[a]) {
      const int32_t u = static_cast<int32_t>(a);
      const int32_t c = next(u, b);
      if (c == u || next(b, c) != u) continue;
      const TinVertex &va = w.vertices[a], &vb = w.vertices[static_cast<size_t>(b)],
                      &vc = w.vertices[static_cast<size_t>(c)];
      if ((vb.x - va.x) * (vc.y - va.y) - (vb.y - va.y) * (vc.x - va.x) <= 0) continue;
      o.triangles.insert(Sorted(u, b, c));
    }
  for (const Triple& t : o.triangles) o.area += TriangleArea(w, t);
  return o;
}

Output Describe(const World& w, CDT& cdt) {
  std::map<std::pair<double, double>, int32_t> index;
  for (size_t i = 0; i < w.vertices.size(); ++i) index[{w.vertices[i].x, w.vertices[i].y}] = static_cast<int32_t>(i);
  for (auto v = cdt.finite_vertices_begin(); v != cdt.finite_vertices_end(); ++v)
    v->info() = index.at({v->point().x(), v->point().y()});
  Output o;
  for (auto e = cdt.finite_edges_begin(); e != cdt.finite_edges_end(); ++e) {
    const auto f = e->first;
    const int i = e->second;
    o.edges.insert(Key(f->vertex(CDT::cw(i))->info(), f->vertex(CDT::ccw(i))->info()));
  }
  for (auto f = cdt.finite_faces_begin(); f != cdt.finite_faces_end(); ++f)
    o.triangles.insert(Sorted(f->vertex(0)->info(), f->vertex(1)->info(), f->vertex(2)->info()));
  for (const Triple& t : o.triangles) o.area += TriangleArea(w, t);
  return o;
}

uint64_t Checksum(const std::set<Pair>& s) {
  uint64_t sum = 0;
  for (const Pair& p : s) sum += Mix((static_cast<uint64_t>(p.first) << 32) | static_cast<uint32_t>(p.second));
  return sum;
}

uint64_t Checksum(const std::set<Triple>& s) {
  uint64_t sum = 0;
  for (const Triple& t : s) sum += Mix(Mix(Mix(static_cast<uint64_t>(t[0])) + static_cast<uint64_t>(t[1])) + static_cast<uint64_t>(t[2]));
  return sum;
}

template <class T>
size_t Shared(const std::set<T>& a, const std::set<T>& b) {
  size_t n = 0;
  for (const T& x : a) n += b.count(x);
  return n;
}

// The tool's edges as vertex indices, its vertices found by position.
std::vector<TinEdge> ToolEdges(const World& w, TCreate_TIN* tin) {
  std::map<std::pair<double, double>, int32_t> index;
  for (size_t i = 0; i < w.vertices.size(); ++i) index[{w.vertices[i].x, w.vertices[i].y}] = static_cast<int32_t>(i);
  std::vector<TinEdge> edges;
  for (TElement* e : tin->GetRealEdges()->Children()) {
    auto* edge = e->As<TEdge3DElement>();
    TPoint3DElement *a = edge->Vertex(0), *b = edge->Vertex(1);
    edges.push_back({index.at({a->GetX(), a->GetY()}), index.at({b->GetX(), b->GetY()}), edge->Length, edge->SO});
  }
  return edges;
}

bool CompareOutputs(World& w, const char* what) {
  const Output ours = Describe(w, Network(w));
  Owned<TCreate_TIN> tin(Tool(w));
  const Output tool = Describe(w, ToolEdges(w, tin.get()));
  tin.reset();
  CDT cdt;
  Triangulate(w, cdt);
  const Output theirs = Describe(w, cdt);

  std::vector<K::Point_2> hull;
  CGAL::convex_hull_2(w.points.begin(), w.points.end(), std::back_inserter(hull));
  double hullArea = 0;
  for (size_t i = 0; i < hull.size(); ++i) {
    const auto &p = hull[i], &q = hull[(i + 1) % hull.size()];
    hullArea += p.x() * q.y() - q.x() * p.y();
  }
  hullArea /= 2;

  std::printf("outputs on the %s (a greedy network against a Delaunay one: their triangles differ by design)\n", what);
  std::printf("  %-7s %9s %9s %10s %16s %16s %16s\n", "side", "vertices", "edges", "triangles", "area m2",
              "edge checksum", "tri. checksum");
  const auto row = [&](const char* name, const Output& o, size_t vertices) {
    std::printf("  %-7s %9zu %9zu %10zu %16.1f %016llx %016llx\n", name, vertices, o.edges.size(), o.triangles.size(),
                o.area, static_cast<unsigned long long>(Checksum(o.edges)),
                static_cast<unsigned long long>(Checksum(o.triangles)));
  };
  row("network", ours, w.vertices.size());
  row("tool", tool, w.vertices.size());
  row("CGAL", theirs, cdt.number_of_vertices());
  std::printf("  convex hull of the vertices: %zu corners, %.1f m2\n", hull.size(), hullArea);
  std::printf("  shared by network and CGAL: %zu edges, %zu triangles\n", Shared(ours.edges, theirs.edges),
              Shared(ours.triangles, theirs.triangles));
  bool ok = true;
  if (ours.edges != tool.edges) {
    std::fprintf(stderr, "the tool's edges differ from the network's\n");
    ok = false;
  }
  for (const TinEdge& s : w.segments)
    if (!ours.edges.count(Key(s.a, s.b)) || !theirs.edges.count(Key(s.a, s.b))) {
      std::fprintf(stderr, "contour segment %d-%d missing from %s\n", s.a, s.b,
                   ours.edges.count(Key(s.a, s.b)) ? "CGAL's triangulation" : "the network");
      ok = false;
      break;
    }
  if (cdt.number_of_vertices() != w.vertices.size()) {
    std::fprintf(stderr, "CGAL holds %zu vertices of %zu\n", cdt.number_of_vertices(), w.vertices.size());
    ok = false;
  }
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  // The heap readied as the program readies it.
  PrepareHeap();
  int rounds = 5, hills = terrain_hills::kHills;
  std::string only;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--rounds")
      rounds = std::max(1, std::atoi(argv[i + 1]));
    else if (a == "--hills")
      hills = std::clamp(std::atoi(argv[i + 1]), 1, terrain_hills::kHills);
    else if (a == "--only")
      only = argv[i + 1];
  }
  ScopedHeadlessServices services;
  RegisterAllClasses();

  const auto runs = [&](const char* row) { return std::string(row).rfind(only, 0) == 0; };
  const bool hillRows = runs("network (ms)") || runs("tool over layers (ms)");
  const bool ringRows = runs("rings network (ms)");
  World w, rings;
  for (auto [world, terrain, what, wanted] :
       {std::tuple{&w, terrain_hills::MakeTerrain(hills), "hills", hillRows},
        std::tuple{&rings, terrain_hills::MakeRings(), "rings", ringRows}}) {
    if (!wanted) continue;
    Make(*world, terrain);
    std::printf("%s: %zu vertices (%zu contour segments, %zu spot heights); load %.2f\n", what,
                world->vertices.size(), world->segments.size(), world->terrain.spots.size(), Load());
    if (!CompareOutputs(*world, what)) {
      std::fprintf(stderr, "the outputs do not hold\n");
      return 1;
    }
  }

  std::vector<TinEdge> network;
  TCreate_TIN* tin = nullptr;
  std::unique_ptr<CDT> cdt;
  size_t sink = 0;
  const auto freeNetwork = [&] {
    sink += network.size();
    network = {};
  };
  const auto freeTool = [&] {
    sink += static_cast<size_t>(tin->NRealEdges);
    tin->Free();
    tin = nullptr;
  };
  const auto freeCdt = [&] {
    sink += cdt->number_of_faces();
    cdt.reset();
  };
  const auto cgal = [&] {
    return Measure(
        [&] {
          cdt = std::make_unique<CDT>();
          Triangulate(w, *cdt);
        },
        freeCdt);
  };
  const auto cgalRings = [&] {
    return Measure(
        [&] {
          cdt = std::make_unique<CDT>();
          Triangulate(rings, *cdt);
        },
        freeCdt);
  };
  std::vector<Row> rows;
  rows.push_back({"network (ms)", [&] { return Measure([&] { network = Network(w); }, freeNetwork); }, cgal});
  rows.push_back({"tool over layers (ms)", [&] { return Measure([&] { tin = Tool(w); }, freeTool); }, cgal});
  rows.push_back({"rings network (ms)", [&] { return Measure([&] { network = Network(rings); }, freeNetwork); },
                  cgalRings});
  RunInTurns(rows, rounds, only, "cgal");
  std::printf("process peak resident %.0f MB\n", static_cast<double>(PeakRssKb()) / 1024);
  std::fprintf(stderr, "%zu\n", sink);
  return 0;
}
