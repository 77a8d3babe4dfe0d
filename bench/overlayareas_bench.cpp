// The overlay of two area layers: 5,000 stand groups (a grid of 50 x 100
// squares of 20 m from the origin) over 10,000 parcels (a grid of 100 x 100
// squares of 10 m from (5, 5)), the two grids offset against each other so
// that no border of one lies on a border of the other. Each layer is a
// layer of area features with a line layer of its cell edges, every edge
// once, as the builders leave a map. The figure is the tool's own
// processor time; the comparison with GEOS over stand-like layers is
// bench/compare/overlay_compare.cpp (run-overlay.sh).

#include <benchmark/benchmark.h>

#include <ctime>
#include <map>
#include <utility>

#include "checks/layers/overlay.h"
#include "exchange/block/blockelements.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "toolworld_fixture.h"

namespace sulka {
namespace {

double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

struct GridLayer {
  TAreaCollection* areas = nullptr;
  TPolyLineCollection* lines = nullptr;
};

// A grid of square area features, each the ring of its four edge lines,
// the edges shared by the cells on both sides.
GridLayer MakeGrid(TEntity* holder, const char* name, double x0, double y0, double side, int columns, int rows) {
  GridLayer g;
  g.areas = new TAreaCollection();
  g.areas->SetName(name);
  holder->SetNextElement(g.areas);
  g.lines = new TPolyLineCollection();
  g.lines->SetName((std::string(name) + "_LIN").c_str());
  holder->SetNextElement(g.lines);
  // Horizontal edges by (column, row of the edge), vertical by (column of the edge, row).
  std::map<std::pair<int, int>, TPolyLineElement*> horizontal, vertical;
  auto edge = [&](std::map<std::pair<int, int>, TPolyLineElement*>& m, int c, int r, double ax, double ay, double bx,
                  double by) {
    auto& slot = m[{c, r}];
    if (slot) return slot;
    auto* f = new TMavelLineElement();
    auto* l = new TPolyLineElement();
    l->AddXY(ax, ay);
    l->AddXY(bx, by);
    l->RecalculateBoundsFromCoords();
    f->SetGeometry(l);
    g.lines->SetNextElement(f);
    slot = l;
    return l;
  };
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) {
      const double x = x0 + c * side, y = y0 + r * side;
      auto* area = new TPolyLineAreaElement();
      area->AddLine(edge(horizontal, c, r, x, y, x + side, y), true);
      area->AddLine(edge(vertical, c + 1, r, x + side, y, x + side, y + side), true);
      area->AddLine(edge(horizontal, c, r + 1, x, y + side, x + side, y + side), false);
      area->AddLine(edge(vertical, c, r, x, y, x, y + side), false);
      area->RecalculateBoundsFromCoords();
      area->SetAbsRefX(x + side / 2);
      area->SetAbsRefY(y + side / 2);
      auto* f = new TPropertyGeometryElement();
      f->SetGeometry(area);
      g.areas->SetNextElement(f);
    }
  g.areas->ExtendByChildren();
  g.lines->ExtendByChildren();
  return g;
}

void BM_OverlayAreas(benchmark::State& state) {
  ToolWorld w;
  const GridLayer stands = MakeGrid(w.holder, "POROSTY", 0, 0, 20, 50, 100);
  const GridLayer parcels = MakeGrid(w.holder, "PARCELY", 5, 5, 10, 100, 100);
  for (auto _ : state) {
    auto* tool = new TCreateOverlayAreas();
    w.holder->SetNextElement(tool);
    tool->SetA1_Areas(stands.areas);
    tool->SetA1_Lines(stands.lines);
    tool->SetA2_Areas(parcels.areas);
    tool->SetA2_Lines(parcels.lines);
    const double t0 = ThreadSeconds();
    tool->DoIt();
    state.SetIterationTime(ThreadSeconds() - t0);
    int full = 0;
    if (TGeometryElementCollection* out = tool->GetOverlay())
      for (TElement* e : out->Children())
        if (auto* o = e->As<TOverlayGeometryElement>(); o && o->GetIsFull()) ++full;
    state.counters["pieces"] = tool->GetOverlay() ? tool->GetOverlay()->GetCount() : 0;
    state.counters["both"] = full;
    state.counters["slivers"] = tool->Slivers;
    tool->Free();
  }
}
BENCHMARK(BM_OverlayAreas)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

}  // namespace
}  // namespace sulka
