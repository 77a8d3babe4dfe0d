// Areas from lines against GEOS's polygonizer, both in this one process
// over the same synthetic stand borders (bench/standlines_fixture.h: a
// grid of stands whose shared borders are wavy lines of six vertices,
// meeting exactly at the corners), in turns round by round after a
// warm-up round that is not counted. Per size three rows:
//
//   polygonize alone    Sulka's areas from lines (noding, then the
//                       areas built) against GEOS polygonizing the lines
//                       as they are: the lines meet only at their ends,
//                       so GEOS's polygonizer, which nodes nothing, finds
//                       every area too
//   node + polygonize   the same tool against GEOS's unary union of all
//                       lines (the noding) and the polygonizing of its
//                       result
//   builder alone       Sulka's area builder alone over the lines as they
//                       are (no noding) against GEOS polygonizing them:
//                       the same work on both sides
//
// Before the rounds the outputs of every size are compared: the number of
// areas and their total area, and the areas one by one (both sides' areas
// sorted by size, each pair equal within a millionth). A difference ends
// the run. Each Sulka round works on a fresh copy of the lines, made
// outside the measure (the tool splits the lines it is given); GEOS reads
// the same lines and the one collection of them, made once.
//
// Prints per row the medians of CPU and wall milliseconds, the growth of
// the heap's peak in use (counted at malloc and free), the one-minute load
// and the ratios Sulka / GEOS; at the end the process's peak resident size.
//
//   sulka_areas_compare [--rounds N] [--sizes 70,224,447,707] [--only <row>]
//   sulka_areas_compare [--rounds N] --line 200000
//
// With --line, one long line instead (standlines::CircleWithDiameter of
// that many vertices): Sulka's areas from lines against GEOS's unary union
// of the line (its noding) and the polygonizing of the result.
//
// The sizes together hold several GB (400,512 lines alone peak at 1.4 GB
// resident): bench/run-areas-bench.sh runs one process a size.
//
// bench/run-areas-bench.sh runs it; built only where GEOS's C++ headers are
// installed, never needed by the tests.

#include <geos/geom/Coordinate.h>
#include <geos/geom/CoordinateArraySequence.h>
#include <geos/geom/Geometry.h>
#include <geos/geom/GeometryFactory.h>
#include <geos/geom/LineString.h>
#include <geos/geom/MultiLineString.h>
#include <geos/geom/Polygon.h>
#include <geos/operation/polygonize/Polygonizer.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/base/heap.h"
#include "core/registration.h"
#include "core/tools/world.h"
#include "geometry/geometryclasses.h"
#include "geometry/registration.h"
#include "geometry/spatial/areasfromlines.h"
#include "geometry/spatial/registration.h"
#include "harness.h"
#include "peakmemory.h"
#include "standlines_fixture.h"
#include "support/platform/headlessservices.h"

namespace {

using namespace sulka;
using namespace compare;
using geos::geom::Geometry;
using geos::geom::LineString;
using geos::geom::Polygon;
using geos::operation::polygonize::Polygonizer;

struct Size {
  int n = 0;
  size_t lines = 0;
  std::vector<std::unique_ptr<LineString>> geosLines;
  std::unique_ptr<Geometry> all;  // the lines as one collection, for the union
};

void MakeSize(Size& s, int n, const geos::geom::GeometryFactory& factory) {
  s.n = n;
  std::vector<std::unique_ptr<LineString>> copies;
  standlines::ForEachLine(n, [&](int i1, int j1, int i2, int j2) {
    std::vector<geos::geom::Coordinate> coords;
    standlines::Boundary(i1, j1, i2, j2, [&](double x, double y) { coords.emplace_back(x, y); });
    auto seq = std::make_unique<geos::geom::CoordinateArraySequence>(std::move(coords), 2);
    s.geosLines.push_back(factory.createLineString(std::move(seq)));
    copies.push_back(std::unique_ptr<LineString>(static_cast<LineString*>(s.geosLines.back()->clone().release())));
  });
  s.lines = s.geosLines.size();
  s.all = factory.createMultiLineString(std::move(copies));
}

// --- Sulka's side: the tool (noding and areas) or the builder alone ---

struct SulkaRun {
  TPolyLineString* layer = nullptr;
  TTool* tool = nullptr;
  TElement* out = nullptr;
  void Free() {
    if (out) out->Free();
    if (tool) tool->Free();
    if (layer) layer->Free();
    *this = {};
  }
};

SulkaRun SulkaPrepare(int n, bool builderAlone) {
  SulkaRun r;
  r.layer = standlines::BuildLines(n);
  if (builderAlone)
    r.tool = new TAreasFromClearLines();
  else
    r.tool = new TCreateAreasFromLinesTool();
  r.tool->SetInput(r.layer);
  return r;
}

void SulkaDo(SulkaRun& r, HeadlessMessagePump& pump) {
  r.tool->DoIt();
  pump.ProcessMessages();
  r.out = r.tool->GetOutput();
}

std::vector<double> SulkaAreas(const SulkaRun& r) {
  std::vector<double> areas;
  if (TEntity* e = r.out ? r.out->AsEntity() : nullptr)
    for (TElement* c : e->Children())
      if (auto* a = c ? c->As<TAreaElement>() : nullptr) areas.push_back(std::fabs(a->GetArea()));
  return areas;
}

// --- GEOS's side ---

std::vector<std::unique_ptr<Polygon>> GeosPolygonize(const Size& s) {
  Polygonizer p;
  for (const auto& l : s.geosLines) p.add(static_cast<const Geometry*>(l.get()));
  return p.getPolygons();
}

std::vector<std::unique_ptr<Polygon>> GeosNodeAndPolygonize(const Size& s) {
  const std::unique_ptr<Geometry> noded = s.all->Union();
  Polygonizer p;
  p.add(noded.get());
  return p.getPolygons();
}

std::vector<double> GeosAreas(const std::vector<std::unique_ptr<Polygon>>& polygons) {
  std::vector<double> areas;
  for (const auto& p : polygons) areas.push_back(p->getArea());
  return areas;
}

// The two lists of areas: the same count, and sorted, each pair within a
// millionth of each other.
bool SameAreas(const char* what, std::vector<double> ours, std::vector<double> theirs) {
  std::sort(ours.begin(), ours.end());
  std::sort(theirs.begin(), theirs.end());
  double sumOurs = 0, sumTheirs = 0, worst = 0;
  for (double a : ours) sumOurs += a;
  for (double a : theirs) sumTheirs += a;
  size_t differ = 0;
  for (size_t k = 0; k < std::min(ours.size(), theirs.size()); ++k) {
    const double d = std::fabs(ours[k] - theirs[k]) / std::max(theirs[k], 1e-12);
    worst = std::max(worst, d);
    differ += d > 1e-6;
  }
  const bool same = ours.size() == theirs.size() && differ == 0;
  std::printf("  %-34s sulka %zu areas, %.3f m²; geos %zu, %.3f m²; %zu differ (largest relative %.2g)%s\n", what,
              ours.size(), sumOurs, theirs.size(), sumTheirs, differ, worst, same ? "" : "  DIFFERENT");
  return same;
}

// --- one long line ---

int OneLongLine(int n, const Options& options, HeadlessMessagePump& pump, const geos::geom::GeometryFactory& factory) {
  std::vector<geos::geom::Coordinate> coords;
  standlines::CircleWithDiameter(n, [&](double x, double y) { coords.emplace_back(x, y); });
  const std::unique_ptr<LineString> geosLine =
      factory.createLineString(std::make_unique<geos::geom::CoordinateArraySequence>(std::move(coords), 2));
  SulkaRun run;
  const auto prepare = [&] {
    run.layer = new TPolyLineString();
    auto* line = new TPolyLineElement();
    standlines::CircleWithDiameter(n, [&](double x, double y) { line->AddXY(x, y); });
    line->RecalculateBoundsFromCoords();
    run.layer->AddElement(line);
    run.tool = new TCreateAreasFromLinesTool();
    run.tool->SetInput(run.layer);
  };
  const auto geosAreas = [&] {
    const std::unique_ptr<Geometry> noded = geosLine->Union();
    Polygonizer p;
    p.add(noded.get());
    return p.getPolygons();
  };
  std::printf("one line of %zu vertices:\n", geosLine->getNumPoints());
  prepare();
  SulkaDo(run, pump);
  const std::vector<double> ours = SulkaAreas(run);
  run.Free();
  if (!SameAreas("areas from lines / node + polygonize", ours, GeosAreas(geosAreas()))) {
    std::fprintf(stderr, "the outputs differ\n");
    return 1;
  }
  std::printf("load %.2f\n", Load());
  std::vector<std::unique_ptr<Polygon>> peer;
  std::vector<Row> rows;
  rows.push_back({"node + polygonize one line",
                  [&] {
                    prepare();
                    return Measure([&] { SulkaDo(run, pump); }, [&] { run.Free(); });
                  },
                  [&] { return Measure([&] { peer = geosAreas(); }, [&] { peer.clear(); }); }});
  RunInTurns(rows, options.rounds, options.only, "geos");
  std::printf("process peak resident %.0f MB\n", static_cast<double>(PeakRssKb()) / 1024);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  PrepareHeap();
  const Options options = ParseOptions(argc, argv, {3, {70, 224, 447, 707}, ""});
  ScopedHeadlessServices services;
  RegisterCoreClasses();
  RegisterGeometryClasses();
  RegisterSpatialClasses();
  auto* world = new TWorld();
  const auto factory = geos::geom::GeometryFactory::create();
  for (int i = 1; i + 1 < argc; ++i)
    if (std::string(argv[i]) == "--line") {
      const int rc = OneLongLine(std::max(4, std::atoi(argv[i + 1]) / 2 * 2), options, services.pump, *factory);
      world->Free();
      return rc;
    }

  std::vector<std::unique_ptr<Size>> all;
  bool same = true;
  for (int n : options.sizes) {
    all.push_back(std::make_unique<Size>());
    Size& s = *all.back();
    MakeSize(s, n, *factory);
    std::printf("%d x %d stands, %zu lines:\n", n, n, s.lines);
    // One side's output at a time: the largest size is a million lines.
    const auto sulkaAreas = [&](bool builderAlone) {
      SulkaRun run = SulkaPrepare(n, builderAlone);
      SulkaDo(run, services.pump);
      std::vector<double> areas = SulkaAreas(run);
      run.Free();
      return areas;
    };
    const std::vector<double> tool = sulkaAreas(false), builder = sulkaAreas(true);
    const std::vector<double> geosAlone = GeosAreas(GeosPolygonize(s));
    same = SameAreas("areas from lines / polygonize", tool, geosAlone) && same;
    same = SameAreas("areas from lines / node + polygonize", tool, GeosAreas(GeosNodeAndPolygonize(s))) && same;
    same = SameAreas("builder alone / polygonize", builder, geosAlone) && same;
  }
  if (!same) {
    std::fprintf(stderr, "the outputs differ\n");
    return 1;
  }
  std::printf("load %.2f\n", Load());

  SulkaRun run;
  std::vector<std::unique_ptr<Polygon>> peer;
  const auto freeRun = [&] { run.Free(); };
  const auto freePeer = [&] { peer.clear(); };
  std::vector<Row> rows;
  for (auto& s : all) {
    Size* k = s.get();
    const std::string lines = std::to_string(k->lines) + " lines";
    const auto ours = [&, k](bool builderAlone) {
      return [&, k, builderAlone] {
        run = SulkaPrepare(k->n, builderAlone);
        return Measure([&] { SulkaDo(run, services.pump); }, freeRun);
      };
    };
    rows.push_back({"polygonize alone " + lines, ours(false),
                    [&, k] { return Measure([&, k] { peer = GeosPolygonize(*k); }, freePeer); }});
    rows.push_back({"node + polygonize " + lines, ours(false),
                    [&, k] { return Measure([&, k] { peer = GeosNodeAndPolygonize(*k); }, freePeer); }});
    rows.push_back({"builder alone " + lines, ours(true),
                    [&, k] { return Measure([&, k] { peer = GeosPolygonize(*k); }, freePeer); }});
  }
  RunInTurns(rows, options.rounds, options.only, "geos");
  all.clear();
  world->Free();
  std::printf("process peak resident %.0f MB\n", static_cast<double>(PeakRssKb()) / 1024);
  return 0;
}
