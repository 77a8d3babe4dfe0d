// The overlay of two area layers against a plain GEOS loop, both in this
// one process over the same shapes, in turns round by round after a
// warm-up round that is not counted.
//
// The layers are stand-like: the first ("stands") a lattice of cells of
// 100 m whose corners are moved at random by up to 15 m and whose shared
// borders are wavy lines of six vertices, as stand maps arrive once
// digitised; the second ("parcels") the same kind of lattice with cells of
// 62 m, turned by 20 degrees and shifted, kept where its cells meet the
// stands' extent. Every border is one line shared by the cells on both
// sides, as the builders leave a map; made the same for every run (a hash
// of the corner, not a random generator).
//
//   overlay      the overlay tool over the two layers (areas and their
//                border lines), as a script runs it: its pieces, each
//                naming the stand and the parcel at its label point
//   parcel list  the parcel list's overlay of the same shapes held as a
//                forest model's stand groups and a cadastral model's
//                parcels: the lines merged and indexed, then every
//                parcel's pieces in stand groups and their area
//   GEOS         (the peer of both rows) the stands' polygons against an
//                STRtree of the parcels' polygons: for every stand the
//                parcels whose envelopes meet its envelope, the
//                intersection of each pair, the non-empty results kept
//
// Before the rounds both sides' results of every size are compared: the
// pieces that lie in a stand and a parcel (the overlay's full pieces)
// against the polygons of GEOS's intersections, pair by pair (stand,
// parcel): the pairs found, the pieces of each pair and their area. The
// overlay also makes the pieces that lie in one layer only (parcels over
// the stands' edge); they are counted beside, not compared: the GEOS loop
// makes no such pieces. The parcel list's pieces and their area are
// compared parcel by parcel with GEOS's polygons of the same parcel. A
// difference in the pairs or their areas ends the run; pieces counted
// differently are printed.
//
// Prints for every size the medians of CPU and wall milliseconds, the
// growth of the heap's peak in use (counted at malloc and free), the
// one-minute load over the rounds and the ratios Sulka / GEOS; at the end
// the process's peak resident size.
//
//   sulka_overlay_compare [--rounds N] [--sizes 25,50,100,200] [--only <row>]
//
// bench/run-overlay.sh runs it; built only where GEOS's C++ headers are
// installed, never needed by the tests.

#include <geos/geom/Coordinate.h>
#include <geos/geom/CoordinateArraySequence.h>
#include <geos/geom/Envelope.h>
#include <geos/geom/Geometry.h>
#include <geos/geom/GeometryFactory.h>
#include <geos/geom/LinearRing.h>
#include <geos/geom/Polygon.h>
#include <geos/index/strtree/TemplateSTRtree.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <tuple>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "checks/layers/overlay.h"
#include "checks/reports/soupisparcel.h"
#include "core/base/heap.h"
#include "exchange/block/blockelements.h"
#include "forestmodel/forestunits.h"
#include "forestmodel/parcels.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "harness.h"
#include "peakmemory.h"
#include "toolworld_fixture.h"

namespace {

using namespace sulka;
using namespace compare;
using geos::geom::Geometry;
using geos::geom::Polygon;
using PolygonPtr = std::unique_ptr<Polygon>;

struct Pt {
  double x, y;
};

// A number in [0, 1) of the layer, the corner or edge and the slot.
double Unit(uint64_t seed, int64_t i, int64_t j, int slot) {
  uint64_t z = seed ^ (static_cast<uint64_t>(i) * 0x9E3779B97F4A7C15ull) ^
               (static_cast<uint64_t>(j) * 0xC2B2AE3D27D4EB4Full) ^ (static_cast<uint64_t>(slot) << 56);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  return static_cast<double>(z >> 11) / 9007199254740992.0;
}

// A lattice of stand-like cells: corner (i, j) at (i, j) cells from the
// origin in the turned frame, moved by up to 15 % of a cell.
struct Lattice {
  double x0, y0, cell, angle;
  uint64_t seed;

  Pt Corner(int i, int j) const {
    const double u = (i + 0.3 * (Unit(seed, i, j, 0) - 0.5)) * cell;
    const double v = (j + 0.3 * (Unit(seed, i, j, 1) - 0.5)) * cell;
    const double c = std::cos(angle), s = std::sin(angle);
    return {x0 + u * c - v * s, y0 + u * s + v * c};
  }
  // The border from corner (i, j) to the next one in the direction
  // (horizontal or not): four inner vertices off the straight line by up
  // to 5 % of a cell.
  std::vector<Pt> Border(int i, int j, bool horizontal) const {
    const Pt a = Corner(i, j), b = horizontal ? Corner(i + 1, j) : Corner(i, j + 1);
    const double dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
    const double nx = -dy / len, ny = dx / len;
    const int slot = horizontal ? 2 : 5;
    const double p1 = 6.2831853 * Unit(seed, i, j, slot), p2 = 6.2831853 * Unit(seed, i, j, slot + 1);
    const double amp = cell * (0.02 + 0.015 * Unit(seed, i, j, slot + 2));
    std::vector<Pt> v{a};
    for (int k = 1; k <= 4; ++k) {
      const double t = k / 5.0;
      const double off = amp * std::sin(6.2831853 * t + p1) + 0.4 * amp * std::sin(12.566371 * t + p2);
      v.push_back({a.x + dx * t + nx * off, a.y + dy * t + ny * off});
    }
    v.push_back(b);
    return v;
  }
  // The lattice cell holding the point (its frame's indices, rounded down).
  std::pair<double, double> Frame(double x, double y) const {
    const double c = std::cos(angle), s = std::sin(angle);
    const double dx = x - x0, dy = y - y0;
    return {(dx * c + dy * s) / cell, (-dx * s + dy * c) / cell};
  }
};

// A layer as both sides get it: its borders (each once) and its cells,
// each a ring of four borders walked forwards or backwards.
struct Shapes {
  std::vector<std::vector<Pt>> borders;
  struct Cell {
    std::array<int, 4> border;
    std::array<bool, 4> forward;
  };
  std::vector<Cell> cells;
};

// The cells (i, j) of the lattice for which keep(i, j) holds.
template <class Keep>
Shapes MakeShapes(const Lattice& l, int i0, int i1, int j0, int j1, Keep&& keep) {
  Shapes s;
  std::map<std::tuple<int, int, bool>, int> index;
  const auto border = [&](int i, int j, bool horizontal) {
    auto [it, fresh] = index.try_emplace({i, j, horizontal}, static_cast<int>(s.borders.size()));
    if (fresh) s.borders.push_back(l.Border(i, j, horizontal));
    return it->second;
  };
  for (int j = j0; j < j1; ++j)
    for (int i = i0; i < i1; ++i) {
      if (!keep(i, j)) continue;
      // Counter-clockwise: bottom, right, top backwards, left backwards.
      s.cells.push_back({{border(i, j, true), border(i + 1, j, false), border(i, j + 1, true), border(i, j, false)},
                         {true, true, false, false}});
    }
  return s;
}

std::vector<Pt> Ring(const Shapes& s, const Shapes::Cell& c) {
  std::vector<Pt> ring;
  for (int k = 0; k < 4; ++k) {
    std::vector<Pt> b = s.borders[c.border[k]];
    if (!c.forward[k]) std::reverse(b.begin(), b.end());
    ring.insert(ring.end(), b.begin() + (ring.empty() ? 0 : 1), b.end());
  }
  return ring;
}

// One layer on Sulka's side: an area layer of features whose areas are
// rings of the line layer's lines.
struct SulkaLayer {
  TAreaCollection* areas = nullptr;
  TPolyLineCollection* lines = nullptr;
  std::unordered_map<const TElement*, uint32_t> idOf;
};

// The layer's borders as line features of the collection (named, under
// the holder), and the cells' areas, each the ring of its borders.
std::vector<TPolyLineAreaElement*> MakeRings(TEntity* holder, const std::string& name, const Shapes& s,
                                             TPolyLineCollection*& collection) {
  collection = new TPolyLineCollection();
  collection->SetName(name.c_str());
  holder->SetNextElement(collection);
  std::vector<TPolyLineElement*> lines;
  for (const std::vector<Pt>& b : s.borders) {
    auto* l = new TPolyLineElement();
    for (const Pt& p : b) l->AddXY(p.x, p.y);
    l->RecalculateBoundsFromCoords();
    auto* f = new TMavelLineElement();
    f->SetGeometry(l);
    collection->SetNextElement(f);
    lines.push_back(l);
  }
  collection->ExtendByChildren();
  std::vector<TPolyLineAreaElement*> rings;
  for (const Shapes::Cell& c : s.cells) {
    auto* area = new TPolyLineAreaElement();
    for (int k = 0; k < 4; ++k) area->AddLine(lines[c.border[k]], c.forward[k]);
    area->RecalculateBoundsFromCoords();
    double x = 0, y = 0;
    for (int k = 0; k < 4; ++k) {
      const Pt& p = s.borders[c.border[k]][c.forward[k] ? 0 : 5];
      x += p.x / 4;
      y += p.y / 4;
    }
    area->SetAbsRefX(x);
    area->SetAbsRefY(y);
    rings.push_back(area);
  }
  return rings;
}

SulkaLayer MakeSulkaLayer(TEntity* holder, const std::string& name, const Shapes& s) {
  SulkaLayer g;
  g.areas = new TAreaCollection();
  g.areas->SetName(name.c_str());
  holder->SetNextElement(g.areas);
  for (TPolyLineAreaElement* area : MakeRings(holder, name + "_LIN", s, g.lines)) {
    auto* f = new TPropertyGeometryElement();
    f->SetGeometry(area);
    g.areas->SetNextElement(f);
    g.idOf[f] = static_cast<uint32_t>(g.idOf.size());
  }
  g.areas->ExtendByChildren();
  return g;
}

// The same two layers as a parcel list sees them: the stands as stand
// groups of a forest model over their lines "LIN_DET", the parcels as
// parcels of one part each in cadastral areas of 1,000 parcels over their
// lines "LIN_PAR"; each map under a holder of its own.
struct ListLayers {
  Tgis_ForestModel* forest = nullptr;
  Tgis_ParcelModel* cadastre = nullptr;
  TPolyLineCollection* linDet = nullptr;
  TPolyLineCollection* linPar = nullptr;
  std::unordered_map<const TElement*, uint32_t> parcelId;
};

ListLayers MakeListLayers(TEntity* holder, int n, const Shapes& stands, const Shapes& parcels) {
  ListLayers l;
  auto* map = new TOwnerEntity();
  map->SetName(("SOUPIS" + std::to_string(n)).c_str());
  holder->SetNextElement(map);
  l.forest = new Tgis_ForestModel();
  l.forest->SetName("LESY");
  map->SetNextElement(l.forest);
  const std::vector<TPolyLineAreaElement*> standRings = MakeRings(map, "LIN_DET", stands, l.linDet);
  for (size_t k = 0; k < standRings.size(); ++k) {
    // Compartments of ten columns, sub-compartments by column, stands of
    // ten rows: every cell a group of its own.
    const int i = static_cast<int>(k) % n, j = static_cast<int>(k) / n;
    Tgis_PorostniSkupina* group =
        l.forest->FindOrCreateSkupinaByPath(1, 1, 1 + i / 10, std::string(1, static_cast<char>('a' + i % 10)),
                                            std::to_string(1 + j / 10), std::to_string(1 + i / 10) + "a" + std::to_string(j));
    group->SetNextGeometry(standRings[k]);
  }
  l.forest->SetUpdateAll(true);
  l.cadastre = new Tgis_ParcelModel();
  l.cadastre->SetName("KATASTR");
  map->SetNextElement(l.cadastre);
  const std::vector<TPolyLineAreaElement*> parcelRings = MakeRings(map, "LIN_PAR", parcels, l.linPar);
  for (size_t k = 0; k < parcelRings.size(); ++k) {
    Tgis_Katastr* area = l.cadastre->FindOrCreateKatastr(600001 + static_cast<int32_t>(k / 1000));
    Tgis_Parcela* parcel =
        area->FindOrCreateParcela(static_cast<int32_t>(k + 1), 0, -1, area->FindOrCreateSkupinaParcel(1));
    Tgis_ParcelaCast* part = parcel->NewParCast();
    part->SetGeometry(parcelRings[k]);
    part->ParZar = true;
    l.parcelId[parcel] = static_cast<uint32_t>(k);
  }
  l.cadastre->SetUpdateAll(true);
  return l;
}

std::vector<PolygonPtr> MakeGeosLayer(const geos::geom::GeometryFactory& factory, const Shapes& s) {
  std::vector<PolygonPtr> out;
  for (const Shapes::Cell& c : s.cells) {
    std::vector<geos::geom::Coordinate> coords;
    for (const Pt& p : Ring(s, c)) coords.emplace_back(p.x, p.y);
    auto seq = std::make_unique<geos::geom::CoordinateArraySequence>(std::move(coords), 2);
    out.push_back(factory.createPolygon(factory.createLinearRing(std::move(seq))));
    out.back()->getEnvelopeInternal();
  }
  return out;
}

// Two layers of one size: n x n stands and the parcels over them.
struct Case {
  int n = 0;
  Shapes stands, parcels;
  SulkaLayer sulkaStands, sulkaParcels;
  ListLayers list;
  std::vector<PolygonPtr> geosStands, geosParcels;
  size_t vertices = 0;
};

void MakeCase(Case& c, int n, TEntity* holder, const geos::geom::GeometryFactory& factory) {
  c.n = n;
  const Lattice stands{-750000, -1050000, 100, 0, 0x5EED0001ull + static_cast<uint64_t>(n)};
  const Lattice parcels{-750000 + 7.3, -1050000 - 11.9, 62, 0.349, 0x5EED1001ull + static_cast<uint64_t>(n)};
  c.stands = MakeShapes(stands, 0, n, 0, n, [](int, int) { return true; });
  // The stands' extent (their corners move by up to 15 m, their borders
  // swing by up to 5 m more), and the parcels whose corners' box meets it.
  const double lo = -20, hi = n * 100.0 + 20;
  const auto meets = [&](int i, int j) {
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    for (auto [di, dj] : {std::pair{0, 0}, {1, 0}, {0, 1}, {1, 1}}) {
      const Pt p = parcels.Corner(i + di, j + dj);
      minX = std::min(minX, p.x), minY = std::min(minY, p.y), maxX = std::max(maxX, p.x), maxY = std::max(maxY, p.y);
    }
    return maxX >= stands.x0 + lo && minX <= stands.x0 + hi && maxY >= stands.y0 + lo && minY <= stands.y0 + hi;
  };
  double fi0 = 1e300, fi1 = -1e300, fj0 = 1e300, fj1 = -1e300;
  for (double x : {lo, hi})
    for (double y : {lo, hi}) {
      const auto [u, v] = parcels.Frame(stands.x0 + x, stands.y0 + y);
      fi0 = std::min(fi0, u), fi1 = std::max(fi1, u), fj0 = std::min(fj0, v), fj1 = std::max(fj1, v);
    }
  c.parcels = MakeShapes(parcels, static_cast<int>(std::floor(fi0)) - 2, static_cast<int>(std::ceil(fi1)) + 2,
                         static_cast<int>(std::floor(fj0)) - 2, static_cast<int>(std::ceil(fj1)) + 2, meets);
  for (const Shapes* s : {&c.stands, &c.parcels})
    for (const auto& b : s->borders) c.vertices += b.size();
  c.sulkaStands = MakeSulkaLayer(holder, "POROSTY" + std::to_string(n), c.stands);
  c.sulkaParcels = MakeSulkaLayer(holder, "PARCELY" + std::to_string(n), c.parcels);
  c.list = MakeListLayers(holder, n, c.stands, c.parcels);
  c.geosStands = MakeGeosLayer(factory, c.stands);
  c.geosParcels = MakeGeosLayer(factory, c.parcels);
}

// Both sides hold the same shapes: every polygon valid, every area the
// same on both sides.
bool CheckShapes(const Case& c) {
  bool good = true;
  const auto check = [&](const SulkaLayer& s, const std::vector<PolygonPtr>& g, const char* name) {
    size_t k = 0;
    for (TElement* e : s.areas->Children()) {
      auto* a = e->As<TGeometryElement>()->GetGeometry()->As<TAreaElement>();
      const Polygon& p = *g[k++];
      if (!p.isValid() || std::fabs(std::fabs(a->GetArea()) - p.getArea()) > 1e-6 * p.getArea()) {
        std::fprintf(stderr, "%s %zu: valid %d, area %.6f against %.6f\n", name, k - 1, p.isValid() ? 1 : 0,
                     a->GetArea(), p.getArea());
        good = false;
      }
    }
  };
  check(c.sulkaStands, c.geosStands, "stand");
  check(c.sulkaParcels, c.geosParcels, "parcel");
  return good;
}

// --- Sulka's side ---

TCreateOverlayAreas* SulkaOverlay(TEntity* holder, Case& c) {
  auto* tool = new TCreateOverlayAreas();
  holder->SetNextElement(tool);
  tool->SetA1_Areas(c.sulkaStands.areas);
  tool->SetA1_Lines(c.sulkaStands.lines);
  tool->SetA2_Areas(c.sulkaParcels.areas);
  tool->SetA2_Lines(c.sulkaParcels.lines);
  tool->DoIt();
  return tool;
}

// The parcel list's overlay: the lines merged and indexed once, then for
// every parcel of every cadastral area the areas built from the lines
// meeting its box, each attributed to the stand group at its point.
struct ListRun {
  TSoupisParcel* tool = nullptr;
  std::vector<std::pair<Tgis_Parcela*, TParcelOverlay>> parcels;
};

ListRun SulkaList(TEntity* holder, Case& c) {
  ListRun r;
  r.tool = new TSoupisParcel();
  holder->SetNextElement(r.tool);
  r.tool->ByPAR = true;
  r.tool->SetParcelModel(c.list.cadastre);
  r.tool->SetForestModel(c.list.forest);
  r.tool->SetPARLines(c.list.linPar);
  r.tool->SetDETLines(c.list.linDet);
  r.tool->Tolerance = 0.0001;
  r.tool->PrepareLines();
  for (TElement* e : c.list.cadastre->Children())
    if (auto* area = e->As<Tgis_Katastr>())
      for (Tgis_Parcela* parcel : TSoupisParcel::SortedParcels(area->GetParcely()))
        r.parcels.emplace_back(parcel, r.tool->OverlayParcel(parcel));
  return r;
}

// --- GEOS's side ---

using GeosTree = geos::index::strtree::TemplateSTRtree<uint32_t>;

struct GeosPiece {
  uint32_t stand, parcel;
  std::unique_ptr<Geometry> shape;
};

std::vector<GeosPiece> GeosOverlay(const Case& c) {
  GeosTree tree;
  for (uint32_t k = 0; k < c.geosParcels.size(); ++k) tree.insert(*c.geosParcels[k]->getEnvelopeInternal(), k);
  tree.build();
  std::vector<GeosPiece> out;
  for (uint32_t a = 0; a < c.geosStands.size(); ++a) {
    const Polygon* stand = c.geosStands[a].get();
    tree.query(*stand->getEnvelopeInternal(), [&](uint32_t b) {
      std::unique_ptr<Geometry> g = stand->intersection(c.geosParcels[b].get());
      if (!g->isEmpty()) out.push_back({a, b, std::move(g)});
    });
  }
  return out;
}

// The pairs whose envelopes meet: the candidates GEOS intersects.
size_t GeosCandidates(const Case& c) {
  GeosTree tree;
  for (uint32_t k = 0; k < c.geosParcels.size(); ++k) tree.insert(*c.geosParcels[k]->getEnvelopeInternal(), k);
  tree.build();
  size_t n = 0;
  for (const PolygonPtr& stand : c.geosStands) tree.query(*stand->getEnvelopeInternal(), [&](uint32_t) { ++n; });
  return n;
}

// The polygons of a result (a touch at a point or along a border gives
// points and lines beside them).
void Polygons(const Geometry& g, std::vector<const Geometry*>& out) {
  if (g.getGeometryTypeId() == geos::geom::GEOS_POLYGON) {
    out.push_back(&g);
    return;
  }
  if (g.getGeometryTypeId() == geos::geom::GEOS_MULTIPOLYGON ||
      g.getGeometryTypeId() == geos::geom::GEOS_GEOMETRYCOLLECTION)
    for (size_t i = 0; i < g.getNumGeometries(); ++i) Polygons(*g.getGeometryN(i), out);
}

// --- the comparison ---

// The noding before the overlay's areas joins vertices closer than 1 cm:
// a crossing that falls that near a vertex moves to it, so a border moves
// by up to 1 cm, a piece's area by up to 1 cm times its perimeter, and a
// piece thinner than that (area at most 1 cm times its perimeter) may be
// closed up; a piece with a neck narrower than 1 cm may be cut in two
// there, and two pieces less than 1 cm apart may become one. GEOS computes
// every crossing exactly. What is compared is therefore, pair by pair, the
// pieces GEOS finds that are not that thin (the overlay may keep a thin
// one too), allowing for those necks and gaps, and the area within 1 cm
// times the perimeter of GEOS's pieces.
constexpr double kSnap = 0.01;

struct Pair {
  int pieces = 0, thin = 0;
  double area = 0, length = 0, thinArea = 0;
  std::vector<const Geometry*> shapes;  // GEOS's
};

// The pieces GEOS's pieces of a pair (those not thinner than 1 cm) make
// when the snap joins two that come nearer than 1 cm: the groups of
// pieces linked by such gaps.
int GroupsAcrossGaps(const Pair& p) {
  std::vector<const Geometry*> wide;
  for (const Geometry* g : p.shapes)
    if (g->getArea() > kSnap * g->getLength()) wide.push_back(g);
  std::vector<size_t> group(wide.size());
  for (size_t i = 0; i < wide.size(); ++i) group[i] = i;
  const auto root = [&](size_t i) {
    while (group[i] != i) i = group[i] = group[group[i]];
    return i;
  };
  for (size_t i = 0; i < wide.size(); ++i)
    for (size_t j = i + 1; j < wide.size(); ++j)
      if (wide[i]->isWithinDistance(wide[j], kSnap)) group[root(i)] = root(j);
  int groups = 0;
  for (size_t i = 0; i < wide.size(); ++i) groups += root(i) == i;
  return groups;
}

// The pieces the snap may make of GEOS's pieces beyond their own count: a
// piece with a neck narrower than 1 cm may be cut there (its parts once
// shrunk by half of 1 cm).
int CutAtNecks(const Pair& p) {
  int more = 0;
  for (const Geometry* g : p.shapes) {
    std::vector<const Geometry*> parts;
    const std::unique_ptr<Geometry> shrunk = g->buffer(-kSnap / 2);
    Polygons(*shrunk, parts);
    more += std::max(0, static_cast<int>(parts.size()) - 1);
  }
  return more;
}

void AddGeosPiece(Pair& p, const Geometry& g) {
  std::vector<const Geometry*> polygons;
  Polygons(g, polygons);
  for (const Geometry* q : polygons) {
    p.shapes.push_back(q);
    const double area = q->getArea(), length = q->getLength();
    p.area += area;
    p.length += length;
    if (area <= kSnap * length) {
      ++p.thin;
      p.thinArea += area;
    } else {
      ++p.pieces;
    }
  }
}

// Sulka's pieces and area of a pair (or a parcel) against GEOS's: true
// when they agree as said above; the difference over its bound is kept.
struct Agreement {
  int missing = 0, extra = 0, countDiffers = 0, areaDiffers = 0, thin = 0, thinLeftOut = 0, necks = 0, gaps = 0;
  double thinArea = 0, worst = 0;
  void Add(const char* what, const Pair* ours, const Pair& theirs) {
    thin += theirs.thin;
    thinArea += theirs.thinArea;
    if (!ours) {
      if (theirs.pieces > 0 && ++missing <= 5)
        std::fprintf(stderr, "  %s: GEOS %d pieces of %.6f m², Sulka none\n", what, theirs.pieces, theirs.area);
      thinLeftOut += theirs.thin;
      return;
    }
    int cut = 0;
    if (ours->pieces > theirs.pieces + theirs.thin) {
      cut = std::min(CutAtNecks(theirs), ours->pieces - theirs.pieces - theirs.thin);
      necks += cut;
    }
    int joined = 0;
    if (ours->pieces < theirs.pieces) {
      joined = std::min(theirs.pieces - GroupsAcrossGaps(theirs), theirs.pieces - ours->pieces);
      gaps += joined;
    }
    if (ours->pieces < theirs.pieces - joined || ours->pieces > theirs.pieces + theirs.thin + cut) {
      if (++countDiffers <= 5) {
        std::fprintf(stderr, "  %s: %d pieces against GEOS's %d (%d thin)\n", what, ours->pieces, theirs.pieces,
                     theirs.thin);
        for (const Geometry* g : theirs.shapes) std::fprintf(stderr, "    GEOS: %s\n", g->toString().c_str());
      }
    } else {
      thinLeftOut += theirs.pieces - joined + theirs.thin + cut - ours->pieces;
    }
    const double bound = kSnap * theirs.length + 1e-9;
    const double d = std::fabs(ours->area - theirs.area);
    worst = std::max(worst, d / bound);
    if (d > bound && ++areaDiffers <= 5)
      std::fprintf(stderr, "  %s: area %.6f against GEOS's %.6f (bound %.6f)\n", what, ours->area, theirs.area,
                   bound);
  }
  // A count that differs beyond the allowances is printed with GEOS's
  // shapes but does not end the run when the areas agree: the pair's area
  // is then the same within the snap, and the piece went to a neighbour
  // or was closed up.
  bool Same() const { return missing == 0 && extra == 0 && areaDiffers == 0; }
  void Print() const {
    std::printf("    GEOS's pieces thinner than 1 cm: %d (%.6f m²), %d of them not made by Sulka; pieces cut at a neck "
                "under 1 cm: %d; joined across a gap under 1 cm: %d; missing %d, extra %d, pieces differ %d, area "
                "differs %d; largest area difference %.3f of its bound\n",
                thin, thinArea, thinLeftOut, necks, gaps, missing, extra, countDiffers, areaDiffers, worst);
  }
};

bool CompareOutputs(TEntity* holder, Case& c) {
  std::map<std::pair<uint32_t, uint32_t>, Pair> ours, theirs;
  int standOnly = 0, parcelOnly = 0, slivers = 0, pieces = 0;
  double oursArea = 0, theirsArea = 0, oneLayerArea = 0;
  {
    TCreateOverlayAreas* tool = SulkaOverlay(holder, c);
    pieces = tool->Pieces;
    slivers = tool->Slivers;
    for (TElement* e : tool->GetOverlay()->Children()) {
      auto* o = e->As<TOverlayGeometryElement>();
      const double area = std::fabs(o->GetGeometry()->As<TAreaElement>()->GetArea());
      if (!o->GetIsFull()) {
        (o->GetA1() ? standOnly : parcelOnly)++;
        oneLayerArea += area;
        continue;
      }
      Pair& p = ours[{c.sulkaStands.idOf.at(o->GetA1()), c.sulkaParcels.idOf.at(o->GetA2())}];
      ++p.pieces;
      p.area += area;
      oursArea += area;
    }
    tool->Free();
  }
  int lowerDimension = 0;
  const std::vector<GeosPiece> peer = GeosOverlay(c);  // the pairs' shapes point into it
  for (const GeosPiece& g : peer) {
    Pair& p = theirs[{g.stand, g.parcel}];
    const int before = p.pieces + p.thin;
    AddGeosPiece(p, *g.shape);
    lowerDimension += p.pieces + p.thin == before;
  }
  size_t oursPieces = 0, theirsPieces = 0, thinPieces = 0;
  for (const auto& [k, p] : ours) oursPieces += p.pieces;
  for (const auto& [k, p] : theirs) {
    theirsPieces += p.pieces;
    thinPieces += p.thin;
    theirsArea += p.area;
  }
  Agreement agree;
  for (const auto& [k, p] : theirs) {
    const auto it = ours.find(k);
    const std::string what = "stand " + std::to_string(k.first) + ", parcel " + std::to_string(k.second);
    agree.Add(what.c_str(), it == ours.end() ? nullptr : &it->second, p);
  }
  for (const auto& [k, p] : ours) agree.extra += !theirs.count(k);
  std::printf("%d x %d stands (%zu), %zu parcels, %zu vertices:\n", c.n, c.n, c.stands.cells.size(),
              c.parcels.cells.size(), c.vertices);
  std::printf("  overlay: %d pieces built, %d slivers left out; %zu pieces in a stand and a parcel (%zu pairs), "
              "%.3f m²; %d in a stand only, %d in a parcel only (%.3f m²)\n",
              pieces, slivers, oursPieces, ours.size(), oursArea, standOnly, parcelOnly, oneLayerArea);
  std::printf("  GEOS:    %zu polygons and %zu thinner than 1 cm (%zu pairs), %.3f m²; %d results of lines or points "
              "only; %zu pairs of meeting envelopes intersected\n",
              theirsPieces, thinPieces, theirs.size(), theirsArea, lowerDimension, GeosCandidates(c));
  agree.Print();
  return agree.Same();
}

// The parcel list against the same GEOS loop, parcel by parcel: the pieces
// in stand groups and their area.
bool CompareList(TEntity* holder, Case& c) {
  std::vector<Pair> ours(c.parcels.cells.size()), theirs(c.parcels.cells.size());
  size_t listed = 0;
  {
    ListRun r = SulkaList(holder, c);
    listed = r.parcels.size();
    for (const auto& [parcel, o] : r.parcels) {
      Pair& p = ours[c.list.parcelId.at(parcel)];
      p.pieces += o.pieces;
      p.area += o.unitsArea;
    }
    r.tool->Free();
  }
  const std::vector<GeosPiece> peer = GeosOverlay(c);  // the parcels' shapes point into it
  for (const GeosPiece& g : peer) AddGeosPiece(theirs[g.parcel], *g.shape);
  Agreement agree;
  size_t oursPieces = 0, theirsPieces = 0;
  double oursArea = 0, theirsArea = 0;
  for (size_t k = 0; k < ours.size(); ++k) {
    oursPieces += ours[k].pieces;
    theirsPieces += theirs[k].pieces;
    oursArea += ours[k].area;
    theirsArea += theirs[k].area;
    agree.Add(("parcel " + std::to_string(k)).c_str(), &ours[k], theirs[k]);
  }
  std::printf("  parcel list: %zu parcels listed, %zu pieces in stand groups, %.3f m²; GEOS %zu polygons, %.3f m²\n",
              listed, oursPieces, oursArea, theirsPieces, theirsArea);
  agree.Print();
  return listed == ours.size() && agree.Same();
}

}  // namespace

int main(int argc, char** argv) {
  PrepareHeap();
  const Options options = ParseOptions(argc, argv, {5, {25, 50, 100, 200}, ""});
  ToolWorld world;
  const auto factory = geos::geom::GeometryFactory::create();
  std::vector<std::unique_ptr<Case>> cases;
  bool same = true;
  for (int n : options.sizes) {
    cases.push_back(std::make_unique<Case>());
    MakeCase(*cases.back(), n, world.holder, *factory);
    if (!CheckShapes(*cases.back())) {
      std::fprintf(stderr, "the two sides' shapes differ\n");
      return 1;
    }
    same = CompareOutputs(world.holder, *cases.back()) && same;
    same = CompareList(world.holder, *cases.back()) && same;
    world.services.pump.ProcessMessages();
  }
  if (!same) {
    std::fprintf(stderr, "the outputs differ\n");
    return 1;
  }
  std::printf("load %.2f\n", Load());

  TCreateOverlayAreas* tool = nullptr;
  ListRun list;
  std::vector<GeosPiece> peer;
  const auto freeTool = [&] {
    if (tool) tool->Free();
    tool = nullptr;
    world.services.pump.ProcessMessages();
  };
  const auto freeList = [&] {
    if (list.tool) list.tool->Free();
    list = {};
    world.services.pump.ProcessMessages();
  };
  std::vector<Row> rows;
  for (auto& c : cases) {
    Case* k = c.get();
    const auto geos = [&, k] { return Measure([&, k] { peer = GeosOverlay(*k); }, [&] { peer.clear(); }); };
    rows.push_back({"overlay " + std::to_string(k->stands.cells.size()) + " stands (ms)",
                    [&, k] { return Measure([&, k] { tool = SulkaOverlay(world.holder, *k); }, freeTool); }, geos});
    rows.push_back({"parcel list " + std::to_string(k->stands.cells.size()) + " stands (ms)",
                    [&, k] { return Measure([&, k] { list = SulkaList(world.holder, *k); }, freeList); }, geos});
  }
  RunInTurns(rows, options.rounds, options.only, "geos");
  std::printf("process peak resident %.0f MB\n", static_cast<double>(PeakRssKb()) / 1024);
  return 0;
}
