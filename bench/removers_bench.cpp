// The removers of duplicates over big layers made in code, and the repair
// of a hatching layer: 100,000 lines of which every 20th shares the
// geometry of the one before and every 100th is listed twice; 50,000 square
// areas of which every 20th lies on the one before; 100,000 points of which
// every 20th lies 0.5 m from the one before; a hatching layer of 20,000
// units in 10 m cells with shared border lines, neighbours of equal symbol
// in pairs. The removers and the repair change their layer, so each run
// gets a fresh one, made outside the timing.

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <utility>

#include "checks/layers/duplicates.h"
#include "checks/layers/repairsrf.h"
#include "exchange/block/blockelements.h"
#include "forestmodel/features.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "toolworld_fixture.h"

namespace sulka {
namespace {

// Times four cleaning tools on generated layers and checks each result against counts known from
// the layout. Each benchmark hands Run a maker and a check; Run builds the layer in a ToolWorld,
// times DoIt and stops at the first wrong count. Makers plant duplicates by index and checks
// derive the expected numbers from the same constants, so sizes must stay multiples of kEvery, and
// kLines of 100 too.
constexpr int kLines = 100000, kAreas = 50000, kPoints = 100000;
constexpr int kUnitColumns = 200, kUnitRows = 100;
constexpr int kEvery = 20;

TPolyLineElement* Segment(double x1, double y1, double x2, double y2) {
  auto* l = new TPolyLineElement();
  l->AddXY(x1, y1);
  l->AddXY(x2, y2);
  l->RecalculateBoundsFromCoords();
  l->UpdateLabelPoint();
  return l;
}

TAreaElement* Square(double x, double y, double side) {
  auto* a = new TAreaElement();
  a->AddXY(x, y);
  a->AddXY(x, y + side);
  a->AddXY(x + side, y + side);
  a->AddXY(x + side, y);
  a->RecalculateBoundsFromCoords();
  a->SetAbsRefX(x + side / 2);
  a->SetAbsRefY(y + side / 2);
  return a;
}

// Run frees its tool but not the layer, so the previous run's layer is dropped here, found by its
// name. The makers call this with timing paused, which keeps that cost out of the figures.
TEntity* Fresh(ToolWorld& w, TEntity* layer, const char* name) {
  if (TElement* old = w.holder->FindElementByName(name)) w.holder->FreeElement(old);
  layer->SetName(name);
  w.holder->SetNextElement(layer);
  return layer;
}

TEntity* LineLayer(ToolWorld& w) {
  TEntity* layer = Fresh(w, new TPolyLineCollection(), "LIN");
  TPolyLineElement* last = nullptr;
  for (int i = 0; i < kLines; ++i) {
    auto* f = new TMavelLineElement();
    const double x = (i % 1000) * 10.0, y = (i / 1000) * 10.0;
    last = i % kEvery == kEvery - 1 ? last : Segment(x, y, x + 8, y + 3);
    f->SetGeometry(last);
    layer->SetNextElement(f);
    // Index 50 of each hundred leaves remainder 10 by kEvery, so a line listed twice is never one
    // of a pair sharing geometry, and the two counts stay separate.
    if (i % 100 == 50) layer->SetNextElement(f);
  }
  return layer;
}

TEntity* AreaLayer(ToolWorld& w) {
  TEntity* layer = Fresh(w, new TAreaCollection(), "ARE");
  for (int i = 0; i < kAreas; ++i) {
    // Area 19 is built at cell 18, as a separate object with equal coordinates, and cell 19 stays
    // empty.
    const int cell = i % kEvery == kEvery - 1 ? i - 1 : i;
    auto* f = new TMavelAreaElement();
    f->SetGeometry(Square((cell % 250) * 10.0, (cell / 250) * 10.0, 10));
    f->Barva = 3;
    static_cast<TRectEntity*>(layer)->AddElement(f);
  }
  return layer;
}

TEntity* PointLayer(ToolWorld& w) {
  TEntity* layer = Fresh(w, new TPointCollection(), "PNT");
  for (int i = 0; i < kPoints; ++i) {
    const int cell = i % kEvery == kEvery - 1 ? i - 1 : i;
    auto* f = new TMavelPointElement();
    auto* p = new TPointElement();
    // Point 19 lands at x = 90.5 beside point 18 at 90; points of different cells stay at least 5
    // m apart.
    p->SetX((cell % 1000) * 5.0 + (cell == i ? 0 : 0.5));
    p->SetY((cell / 1000) * 5.0);
    f->SetGeometry(p);
    static_cast<TRectEntity*>(layer)->AddElement(f);
  }
  return layer;
}

TEntity* HatchingLayer(ToolWorld& w) {
  TEntity* layer = Fresh(w, new TAreaCollection(), "SRF");
  std::map<std::pair<int, int>, TPolyLineElement*> edges;
  // Edges by their middle in half cells.
  auto edge = [&](int x1, int y1, int x2, int y2) {
    // The sum of the ends is twice the middle, and differs for every edge of the grid. The top of
    // cell (3, 1) and the bottom of cell (3, 2) both give (7, 4), so both units hold one line
    // object.
    const auto key = std::make_pair(x1 + x2, y1 + y2);
    auto [it, fresh] = edges.try_emplace(key, nullptr);
    if (fresh) it->second = Segment(x1 * 10.0, y1 * 10.0, x2 * 10.0, y2 * 10.0);
    return it->second;
  };
  for (int r = 0; r < kUnitRows; ++r)
    for (int c = 0; c < kUnitColumns; ++c) {
      auto* area = new TPolyLineAreaElement();
      area->AddLine(edge(c, r, c + 1, r), true);
      area->AddLine(edge(c + 1, r, c + 1, r + 1), true);
      // The ring goes bottom, right, top, left. Edges are stored towards growing coordinates, so
      // the last two run against their point order and pass false.
      area->AddLine(edge(c, r + 1, c + 1, r + 1), false);
      area->AddLine(edge(c, r, c, r + 1), false);
      area->RecalculateBoundsFromCoords();
      area->SetAbsRefX(c * 10.0 + 5);
      area->SetAbsRefY(r * 10.0 + 5);
      auto* u = new TSRFPlocha();
      // Columns 0 to 5 of row 0 get 0, 0, 1, 1, 2, 2 and row 1 starts at 1, so a unit shares its
      // symbol with just one edge neighbour.
      u->Znacka = static_cast<int16_t>((c / 2 + r) % 3);
      u->SetGeometry(area);
      static_cast<TRectEntity*>(layer)->AddElement(u);
    }
  return layer;
}

template <class Tool, class Make, class Check>
void Run(benchmark::State& state, Make make, Check check) {
  ToolWorld w;
  for (auto _ : state) {
    state.PauseTiming();
    TEntity* layer = make(w);
    auto* tool = new Tool();
    tool->SetInput(layer);
    state.ResumeTiming();
    tool->DoIt();
    state.PauseTiming();
    // Must come before the tool is freed, as the checks read its counters.
    const std::string fault = check(tool, layer);
    tool->Free();
    w.services.ui.Clear();
    state.ResumeTiming();
    if (!fault.empty()) {
      state.SkipWithError(fault.c_str());
      // SkipWithError does not leave a range-based loop by itself.
      break;
    }
  }
}

void BM_FreeDuplicateLines(benchmark::State& state) {
  Run<TFreeDuplicateGeometryLines>(state, LineLayer, [](TFreeDuplicateGeometryLines* t, TEntity* layer) {
    // The layer starts with 101,000 entries; losing 1,000 second listings and 5,000 duplicates
    // leaves 95,000.
    const bool right = t->Duplicates == kLines / kEvery && t->MultipleOwnerships == kLines / 100 &&
                       layer->GetCount() == kLines - kLines / kEvery;
    return right ? std::string() : "lines left: " + std::to_string(layer->GetCount());
  });
  state.counters["lines"] = kLines;
}
BENCHMARK(BM_FreeDuplicateLines)->Unit(benchmark::kMillisecond);

void BM_FreeDuplicateAreas(benchmark::State& state) {
  Run<TFreeDuplicateGeometryAreas>(state, AreaLayer, [](TFreeDuplicateGeometryAreas* t, TEntity* layer) {
    const bool right = t->External == kAreas / kEvery && layer->GetCount() == kAreas - kAreas / kEvery;
    return right ? std::string() : "areas left: " + std::to_string(layer->GetCount());
  });
  state.counters["areas"] = kAreas;
}
BENCHMARK(BM_FreeDuplicateAreas)->Unit(benchmark::kMillisecond);

void BM_FreeDuplicatePoints(benchmark::State& state) {
  Run<TFreeDuplicateGeometryPoints>(state, PointLayer, [](TFreeDuplicateGeometryPoints* t, TEntity* layer) {
    const bool right = t->Removable == kPoints / kEvery && layer->GetCount() == kPoints - kPoints / kEvery;
    return right ? std::string() : "points left: " + std::to_string(layer->GetCount());
  });
  state.counters["points"] = kPoints;
}
BENCHMARK(BM_FreeDuplicatePoints)->Unit(benchmark::kMillisecond);

// Merging every pair would leave 10,000 of the 20,000 units. The check accepts any count from
// there to just below the start, so it proves some merging, not all of it.
void BM_RepairHatchingLayer(benchmark::State& state) {
  Run<TRepairSRF>(state, HatchingLayer, [](TRepairSRF* t, TEntity* layer) {
    // Cells in pairs of equal symbols: half as many units, none lost.
    const bool right = t->LostAreas == 0 && t->SmallNonAreas == 0 && layer->GetCount() < kUnitColumns * kUnitRows &&
                       layer->GetCount() >= kUnitColumns * kUnitRows / 2;
    return right ? std::string() : "units: " + std::to_string(layer->GetCount()) +
                                       ", lost: " + std::to_string(t->LostAreas);
  });
  state.counters["units"] = kUnitColumns * kUnitRows;
}
BENCHMARK(BM_RepairHatchingLayer)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace sulka
