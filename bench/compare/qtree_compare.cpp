// The index a map layer builds against GEOS's TemplateSTRtree, both in this
// one process over the same one million lines (bench/qtree_fixture.h: a
// line of three vertices in each box), in turns round by round after a
// warm-up round that is not counted:
//
//   one by one   the layer's lines inserted element after element, the
//                root growing as they come (what an editor adding a line
//                does, and what a layer's index was built by before)
//   layer fill   the building tool every layer read, import or rebuild
//                runs (input the layer, output a new tree), with what it
//                readies for the first query
//   bulk         a root sized for the layer's extent and all lines placed
//                at once
//   first query  the layer fill and its first window of 100 m
//   query 100 m  one window query over the filled tree (microseconds)
//   lines met    the same query, the lines met by their segments: the
//                layer index's answer against GEOS's candidates by
//                envelope, each then tested segment by segment
//   free         freeing a filled tree, as a layer's rebuild or closing
//                does (the elements stay with the layer)
//   hatch        the layer fill of a hatch: a hundred parallel lines of
//                one segment, 150 m long at 45 degrees and 1 m apart,
//                each line's box over nearly all the others (the tree's
//                entries and leaves printed before the rounds)
//
// GEOS takes each line's envelope, as the layer index takes each line's
// box, and builds its tree (build() called, not left to the first query).
//
// Before the rounds both sides answer the same windows (those of the query
// row, fifty of 2 km, the whole extent, one beside it that meets nothing
// and one touching the extent's corner): the lines the windows really meet
// must be the same on both sides, counted and summed as a checksum of the
// lines' places in the layer, and every answer of the layer index must be a
// line whose envelope GEOS finds and that meets the window. A difference
// ends the run.
//
// Prints for every row the medians of CPU and wall milliseconds, the growth
// of the heap's peak in use the step caused (counted at malloc and free,
// so that memory one side freed and the heap kept does not hide what the
// other side takes), the one-minute load over its rounds, the process's
// peak resident size at the end, and the ratios Sulka / GEOS.
//
//   sulka_qtree_compare [--rounds N] [--count N] [--only <start of a row's name>]
//
// bench/run-qtree-bench.sh runs it; built only where GEOS's C++ headers are
// installed, never needed by the tests.

#include <geos/geom/Coordinate.h>
#include <geos/geom/CoordinateArraySequence.h>
#include <geos/geom/Envelope.h>
#include <geos/geom/GeometryFactory.h>
#include <geos/geom/LineString.h>
#include <geos/index/strtree/TemplateSTRtree.h>
#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/base/heap.h"
#include "core/registration.h"
#include "geometry/geometryclasses.h"
#include "geometry/registration.h"
#include "geometry/spatial/qtree.h"
#include "geometry/spatial/registration.h"
#include "harness.h"
#include "peakmemory.h"
#include "qtree_fixture.h"
#include "support/platform/headlessservices.h"

namespace {

using namespace sulka;
using namespace compare;
namespace fx = qtree_fixture;
using geos::geom::Envelope;
using geos::geom::LineString;
using GeosTree = geos::index::strtree::TemplateSTRtree<const LineString*>;

// splitmix64 of a line's place: summed, the checksum of a set of lines.
uint64_t Mix(uint64_t v) {
  uint64_t z = v + 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// Whether the segment meets the closed box (clipped against its slabs).
bool SegmentMeets(const fx::Point& p, const fx::Point& q, const fx::Box& w) {
  double t0 = 0, t1 = 1;
  const double d[2] = {q.x - p.x, q.y - p.y};
  const double lo[2] = {w.minX - p.x, w.minY - p.y}, hi[2] = {w.maxX - p.x, w.maxY - p.y};
  for (int k = 0; k < 2; ++k) {
    if (d[k] == 0) {
      if (lo[k] > 0 || hi[k] < 0) return false;
      continue;
    }
    double a = lo[k] / d[k], b = hi[k] / d[k];
    if (a > b) std::swap(a, b);
    t0 = std::max(t0, a);
    t1 = std::min(t1, b);
    if (t0 > t1) return false;
  }
  return true;
}

struct World {
  std::vector<fx::Box> boxes;
  // The layer and its lines in layer order; a line's place is its id.
  TOwnerEntity* layer = nullptr;
  std::vector<TElement*> lines;
  std::unordered_map<const TElement*, uint32_t> idOf;
  geos::geom::GeometryFactory::Ptr factory;
  std::vector<std::unique_ptr<LineString>> geosLines;
  std::unordered_map<const LineString*, uint32_t> geosIdOf;
  fx::Box first;
  std::vector<fx::Box> windows;

  bool LineMeets(uint32_t id, const fx::Box& w) const {
    fx::Point p[3];
    fx::LineIn(boxes[id], p);
    return SegmentMeets(p[0], p[1], w) || SegmentMeets(p[1], p[2], w);
  }
};

void Make(World& w, int count) {
  w.boxes = fx::Boxes(count);
  w.layer = new TOwnerEntity();
  w.factory = geos::geom::GeometryFactory::create();
  // Each side's lines made together, as a reader makes a layer's: not
  // the two sides' lines taking turns in memory.
  for (uint32_t id = 0; id < w.boxes.size(); ++id) {
    fx::Point p[3];
    fx::LineIn(w.boxes[id], p);
    auto* line = new TPolyLineElement();
    for (const fx::Point& q : p) line->AddXY(q.x, q.y);
    line->RecalculateBoundsFromCoords();
    w.layer->SetNextElement(line);
  }
  for (uint32_t id = 0; id < w.boxes.size(); ++id) {
    fx::Point p[3];
    fx::LineIn(w.boxes[id], p);
    auto seq = std::make_unique<geos::geom::CoordinateArraySequence>(
        std::vector<geos::geom::Coordinate>{{p[0].x, p[0].y}, {p[1].x, p[1].y}, {p[2].x, p[2].y}}, 2);
    w.geosLines.push_back(w.factory->createLineString(std::move(seq)));
    w.geosLines.back()->getEnvelopeInternal();
    w.geosIdOf[w.geosLines.back().get()] = id;
  }
  for (TElement* e : w.layer->Children()) {
    w.idOf[e] = static_cast<uint32_t>(w.lines.size());
    w.lines.push_back(e);
  }
  w.first = fx::Windows(1, fx::kScalingWindow, count).front();
  w.windows = fx::Windows(10000, fx::kScalingWindow, count);
}

// --- Sulka's side ---

TRectEntityQTree* OneByOne(World& w) {
  auto* tree = new TRectEntityQTree();
  for (TElement* e : w.layer->Children()) tree->AddElement(e);
  return tree;
}

TRectEntityQTree* LayerFill(TEntity* layer) {
  auto* tree = new TRectEntityQTree();
  auto* tool = new TAddEntityToQTree();
  tool->SetInput(layer);
  tool->SetOutput(tree);
  tool->DoIt();
  tool->SetOutput(nullptr);
  tool->Free();
  return tree;
}
TRectEntityQTree* LayerFill(World& w) { return LayerFill(w.layer); }

TRectEntityQTree* Bulk(World& w) {
  auto* tree = new TRectEntityQTree();
  double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
  for (TElement* e : w.layer->Children()) {
    auto* r = static_cast<TRectEntity*>(e);
    minX = std::min(minX, r->GetMinX());
    minY = std::min(minY, r->GetMinY());
    maxX = std::max(maxX, r->GetMaxX());
    maxY = std::max(maxY, r->GetMaxY());
  }
  tree->SetRootForBox(minX, minY, maxX, maxY);
  tree->InsertAllIntoLeaves(w.layer->Children());
  return tree;
}

size_t Query(TRectEntityQTree* tree, const fx::Box& b, std::vector<TElement*>& found) {
  tree->ElementsInWindow(b.minX, b.minY, b.maxX, b.maxY, 0, found);
  return found.size();
}

// --- GEOS's side ---

std::unique_ptr<GeosTree> GeosBuild(const std::vector<std::unique_ptr<LineString>>& lines) {
  auto tree = std::make_unique<GeosTree>();
  for (const auto& l : lines) tree->insert(*l->getEnvelopeInternal(), l.get());
  tree->build();
  return tree;
}
std::unique_ptr<GeosTree> GeosBuild(World& w) { return GeosBuild(w.geosLines); }

// --- the hatch, both sides ---

struct Hatch {
  TOwnerEntity* layer = nullptr;
  std::vector<std::unique_ptr<LineString>> geosLines;
};

void MakeHatch(World& w, Hatch& h) {
  h.layer = new TOwnerEntity();
  const double along = 150 / std::sqrt(2.0), apart = std::sqrt(2.0);
  for (int i = 0; i < 100; ++i) {
    const double x = fx::kOriginX + i * apart, y = fx::kOriginY;
    auto* line = new TPolyLineElement();
    line->AddXY(x, y);
    line->AddXY(x + along, y + along);
    line->RecalculateBoundsFromCoords();
    h.layer->SetNextElement(line);
    auto seq = std::make_unique<geos::geom::CoordinateArraySequence>(
        std::vector<geos::geom::Coordinate>{{x, y}, {x + along, y + along}}, 2);
    h.geosLines.push_back(w.factory->createLineString(std::move(seq)));
    h.geosLines.back()->getEnvelopeInternal();
  }
}

size_t Query(GeosTree& tree, const fx::Box& b, std::vector<const LineString*>& found) {
  found.clear();
  tree.query(Envelope(b.minX, b.maxX, b.minY, b.maxY), [&found](const LineString* l) { found.push_back(l); });
  return found.size();
}

// GEOS's candidates by envelope kept when one of their segments meets the
// closed window.
size_t QueryMet(GeosTree& tree, const fx::Box& b, std::vector<const LineString*>& found) {
  found.clear();
  tree.query(Envelope(b.minX, b.maxX, b.minY, b.maxY), [&found, &b](const LineString* l) {
    const geos::geom::CoordinateSequence* c = l->getCoordinatesRO();
    for (size_t i = 1; i < c->size(); ++i) {
      const geos::geom::Coordinate &p = c->getAt(i - 1), &q = c->getAt(i);
      if (SegmentMeets({p.x, p.y}, {q.x, q.y}, b)) {
        found.push_back(l);
        return;
      }
    }
  });
  return found.size();
}

// --- the answers compared ---

struct Answer {
  size_t candidates = 0, hits = 0;
  uint64_t checksum = 0;
};

template <class Ids>
Answer Judge(const World& w, const fx::Box& b, const Ids& ids) {
  Answer a;
  a.candidates = ids.size();
  for (uint32_t id : ids)
    if (w.LineMeets(id, b)) {
      ++a.hits;
      a.checksum += Mix(id);
    }
  return a;
}

bool CompareAnswers(World& w) {
  std::vector<fx::Box> all = w.windows;
  for (const fx::Box& b : fx::Windows(50, 2000, static_cast<int>(w.boxes.size()))) all.push_back(b);
  const fx::Box x = fx::Extent(static_cast<int>(w.boxes.size()));
  all.push_back(x);
  all.push_back({x.maxX + 10, x.minY, x.maxX + 500, x.maxY});
  all.push_back({x.minX - 50, x.minY - 50, x.minX, x.minY});
  all.push_back(w.first);
  struct Side {
    const char* name;
    TRectEntityQTree* tree;
  };
  const Side sides[] = {{"one by one", OneByOne(w)}, {"layer fill", LayerFill(w)}, {"bulk", Bulk(w)}};
  auto geos = GeosBuild(w);
  std::vector<TElement*> found;
  std::vector<const LineString*> peer;
  std::vector<uint32_t> ids, peerIds;
  bool same = true;
  Answer total[4];
  for (const fx::Box& b : all) {
    Query(*geos, b, peer);
    peerIds.clear();
    for (const LineString* l : peer) peerIds.push_back(w.geosIdOf.at(l));
    const Answer theirs = Judge(w, b, peerIds);
    std::sort(peerIds.begin(), peerIds.end());
    total[3].candidates += theirs.candidates;
    total[3].hits += theirs.hits;
    total[3].checksum += theirs.checksum;
    for (int s = 0; s < 3; ++s) {
      Query(sides[s].tree, b, found);
      ids.clear();
      for (TElement* e : found) ids.push_back(w.idOf.at(e));
      const Answer ours = Judge(w, b, ids);
      total[s].candidates += ours.candidates;
      total[s].hits += ours.hits;
      total[s].checksum += ours.checksum;
      std::sort(ids.begin(), ids.end());
      const bool distinct = std::adjacent_find(ids.begin(), ids.end()) == ids.end();
      const bool within = std::includes(peerIds.begin(), peerIds.end(), ids.begin(), ids.end());
      const bool onlyMet = ours.candidates == ours.hits;
      if (ours.hits != theirs.hits || ours.checksum != theirs.checksum || !distinct || !within || !onlyMet) {
        if (same)
          std::fprintf(stderr, "%s: window %.3f %.3f %.3f %.3f: %zu lines met (%zu answers) against GEOS's %zu (%zu)%s%s%s\n",
                       sides[s].name, b.minX, b.minY, b.maxX, b.maxY, ours.hits, ours.candidates, theirs.hits,
                       theirs.candidates, distinct ? "" : ", a line answered twice",
                       within ? "" : ", an answer GEOS does not find", onlyMet ? "" : ", a line not met");
        same = false;
      }
    }
  }
  std::printf("answers over %zu windows (10,000 of 100 m, 50 of 2 km, the extent, one beside it, one at its corner, "
              "the first):\n",
              all.size());
  const char* names[4] = {"one by one", "layer fill", "bulk", "GEOS"};
  for (int s = 0; s < 4; ++s)
    std::printf("  %-11s lines met %zu, checksum %016llx, answers %zu\n", names[s], total[s].hits,
                static_cast<unsigned long long>(total[s].checksum), total[s].candidates);
  for (const Side& s : sides) s.tree->Free();
  return same;
}

}  // namespace

int main(int argc, char** argv) {
  // The heap readied as the program readies it.
  PrepareHeap();
  int rounds = 7, count = fx::kFullCount;
  // One row alone (for a profiler): the rows whose name starts so.
  std::string only;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--rounds")
      rounds = std::max(1, std::atoi(argv[i + 1]));
    else if (a == "--count")
      count = std::max(1000, std::atoi(argv[i + 1]));
    else if (a == "--only")
      only = argv[i + 1];
  }
  ScopedHeadlessServices services;
  RegisterCoreClasses();
  RegisterGeometryClasses();
  RegisterSpatialClasses();

  World w;
  Make(w, count);
  std::printf("%d lines of three vertices; load %.2f\n", count, Load());
  if (!CompareAnswers(w)) {
    std::fprintf(stderr, "the answers differ\n");
    return 1;
  }

  TRectEntityQTree* tree = nullptr;
  std::unique_ptr<GeosTree> geos;
  const auto freeTree = [&tree] {
    if (tree) tree->Free();
    tree = nullptr;
  };
  const auto freeGeos = [&geos] { geos.reset(); };
  std::vector<TElement*> found;
  std::vector<const LineString*> peer;
  size_t sink = 0;
  // The query row's trees are built afresh for each of its rounds, outside
  // the measure, and freed after it: held all along, they would make every
  // other row index a layer whose elements another tree already holds,
  // which a layer read never meets. A round answers every window.
  const double perQuery = 1000.0 / static_cast<double>(w.windows.size());
  std::vector<Row> rows;
  rows.push_back({"one by one (ms)", [&] { return Measure([&] { tree = OneByOne(w); }, freeTree); },
                  [&] { return Measure([&] { geos = GeosBuild(w); }, freeGeos); }});
  rows.push_back({"layer fill (ms)", [&] { return Measure([&] { tree = LayerFill(w); }, freeTree); },
                  [&] { return Measure([&] { geos = GeosBuild(w); }, freeGeos); }});
  rows.push_back({"bulk (ms)", [&] { return Measure([&] { tree = Bulk(w); }, freeTree); },
                  [&] { return Measure([&] { geos = GeosBuild(w); }, freeGeos); }});
  rows.push_back({"fill + first 100 m query (ms)",
                  [&] {
                    return Measure(
                        [&] {
                          tree = LayerFill(w);
                          sink += Query(tree, w.first, found);
                        },
                        freeTree);
                  },
                  [&] {
                    return Measure(
                        [&] {
                          geos = GeosBuild(w);
                          sink += Query(*geos, w.first, peer);
                        },
                        freeGeos);
                  }});
  // Sulka's window query answers the lines met in both rows; only the
  // peer's side differs (candidates by box, or each tested by its segments).
  auto filledQuery = [&] {
    TRectEntityQTree* filled = LayerFill(w);
    return Measure([&] { for (const fx::Box& b : w.windows) sink += Query(filled, b, found); },
                   [filled] { filled->Free(); }, perQuery);
  };
  rows.push_back({"query 100 m, filled tree (us)", filledQuery,
                  [&] {
                    std::unique_ptr<GeosTree> built = GeosBuild(w);
                    return Measure([&] { for (const fx::Box& b : w.windows) sink += Query(*built, b, peer); },
                                   [&built] { built.reset(); }, perQuery);
                  }});
  rows.push_back({"query 100 m, lines met (us)", filledQuery,
                  [&] {
                    std::unique_ptr<GeosTree> built = GeosBuild(w);
                    return Measure([&] { for (const fx::Box& b : w.windows) sink += QueryMet(*built, b, peer); },
                                   [&built] { built.reset(); }, perQuery);
                  }});

  rows.push_back({"free of the filled tree (ms)",
                  [&] {
                    TRectEntityQTree* filled = LayerFill(w);
                    return Measure([filled] { filled->Free(); }, [] {});
                  },
                  [&] {
                    std::unique_ptr<GeosTree> built = GeosBuild(w);
                    return Measure([&built] { built.reset(); }, [] {});
                  }});

  Hatch hatch;
  MakeHatch(w, hatch);
  {
    TRectEntityQTree* t = LayerFill(hatch.layer);
    std::printf("hatch of 100 lines: %d entries in %d leaves\n", t->GetElementsCount(), t->GetLeavesCount());
    t->Free();
  }
  rows.push_back({"hatch of 100 lines, fill (ms)",
                  [&] {
                    TRectEntityQTree* t = nullptr;
                    return Measure([&] { t = LayerFill(hatch.layer); }, [&t] { t->Free(); });
                  },
                  [&] {
                    std::unique_ptr<GeosTree> built;
                    return Measure([&] { built = GeosBuild(hatch.geosLines); }, [&built] { built.reset(); });
                  }});

  RunInTurns(rows, rounds, only, "geos");
  freeTree();
  std::printf("process peak resident %.0f MB\n", static_cast<double>(PeakRssKb()) / 1024);
  std::fprintf(stderr, "%zu\n", sink);
  return 0;
}
