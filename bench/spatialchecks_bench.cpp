// The ready-made checks over big layers, the way a check button runs them:
// vertex angles, segment lengths and label points through one technology
// over 100,000 lines and 50,000 stand groups; the two point checks over
// 100,000 points; the line overlay over 100,000 lines.

#include <benchmark/benchmark.h>

#include <cmath>
#include <functional>

#include "app/registerall.h"
#include "checks/framework/propchecks.h"
#include "checks/framework/spatialchecks.h"
#include "exchange/block/blockelements.h"
#include "geometry/features.h"
#include "render/drawing/interpret.h"
#include "render/drawing/interpretscript.h"
#include "standgrid_fixture.h"
#include "support/platform/headlessservices.h"
#include "standlines_fixture.h"

namespace sulka {
namespace {

constexpr int kLineGrid = 223;  // 2 x 223 x 224 = 99,904 lines
constexpr int kPoints = 100000;

// A layer of line features over the wavy stand boundaries.
TGeometryElementCollection* LineFeatures(TPolyLineString* lines) {
  auto* layer = new TGeometryElementCollection();
  for (TElement* e : lines->Children()) {
    auto* f = new TGeometryElement();
    f->SetGeometry(static_cast<TGeometry*>(e));
    layer->SetNextElement(f);
  }
  return layer;
}

// The layer the technology runs over: the lines and then the stand groups.
struct MixedLayer {
  TPolyLineString* lines = standlines::BuildLines(kLineGrid);
  TGeometryElementCollection* layer = LineFeatures(lines);
  Tgis_ForestModel* model = standgrid::Build([this](Tgis_PorostniSkupina* g, int i) {
    // Every tenth label point lies on a corner, outside its group.
    auto* ring = g->GetGeometry()->As<TAreaElement>();
    const double off = i % 10 == 0 ? 1 : 0.5;
    ring->SetAbsRefX(ring->GetMinX() + off * standgrid::kSide);
    ring->SetAbsRefY(ring->GetMinY() + off * standgrid::kSide);
    layer->SetNextElement(g);
  });
  ~MixedLayer() {
    layer->Free();
    model->Free();
    lines->Free();
  }
};

void BM_AngleLengthLabelChecks(benchmark::State& state) {
  RegisterAllClasses();
  ScopedHeadlessServices services;
  MixedLayer data;
  size_t markers = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto* run = new TCheckAndCreateErrorElements();
    run->Comment = "Kontrola";
    auto* angle = new TCheckPolyAngle();
    angle->SetName("Uhly");
    angle->ErrorCode = 1;
    // Sharp spikes only: the groups' corners (pi/2) and the lines' gentle
    // waves pass, as most of a real map does.
    angle->MinValue = 1;
    angle->MaxValue = 4;
    auto* length = new TCheckPolyDistance();
    length->SetName("Delky");
    length->ErrorCode = 2;
    length->MinValue = 0.5;
    length->MaxValue = 1000;
    auto* label = new TCheckAreaPointInside();
    label->SetName("Popisy");
    label->ErrorCode = 3;
    run->AddTool(angle);
    run->AddTool(length);
    run->AddTool(label);
    run->SetInput(data.layer);
    state.ResumeTiming();
    run->DoIt();
    state.PauseTiming();
    markers = 0;
    for (TCheckTool* c : {static_cast<TCheckTool*>(angle), static_cast<TCheckTool*>(length),
                          static_cast<TCheckTool*>(label)})
      if (c->ErrorsIfAny()) markers += static_cast<size_t>(c->ErrorsIfAny()->GetCount());
    // The markers go with their checks; the features stay.
    run->Free();
    state.ResumeTiming();
  }
  state.counters["features"] = static_cast<double>(data.layer->GetCount());
  state.counters["markers"] = static_cast<double>(markers);
}
BENCHMARK(BM_AngleLengthLabelChecks)->Unit(benchmark::kMillisecond)->Iterations(3);

struct PointLayer {
  TRectEntity* root = new TRectEntity();
  TInterpretLayer* pointLayer = nullptr;
  TPointCollection* points = new TPointCollection();
  TPolyLineString* lines = standlines::BuildLines(kLineGrid);
  TPolyLineCollection* lineFeatures = new TPolyLineCollection();
  PointLayer() {
    for (TElement* e : lines->Children()) {
      auto* f = new TMavelLineElement();
      f->SetGeometry(static_cast<TGeometry*>(e));
      lineFeatures->SetNextElement(f);
    }
    // Points scattered over the stands: a few land on a boundary, a few
    // pairs nearly coincide.
    for (int i = 0; i < kPoints; ++i) {
      auto* g = new TPointElement();
      // Every thousandth point lands 0.2 m from the one before it.
      const int k = i % 1000 == 999 ? i - 1 : i;
      const double shift = k == i ? 0 : 0.2;
      const double x = standlines::kOriginX + std::fmod(k * 37.77, kLineGrid * standlines::kCell) + shift;
      const double y = standlines::kOriginY + std::fmod(k * 61.31 + (k % 7) * 0.3, kLineGrid * standlines::kCell);
      g->SetMinX(x);
      g->SetMinY(y);
      auto* f = new TMavelPointElement();
      f->SetGeometry(g);
      points->SetNextElement(f);
    }
    root->SetNextElement(points);
  }
  ~PointLayer() {
    root->Free();
    lineFeatures->Free();
    lines->Free();
  }
};

template <class Check>
void RunOver(TEntity* layer, Check& check) {
  for (TElement* e : layer->Children()) {
    check.SetInput(e);
    check.DoIt();
  }
}

// One check over every point; the markers it made are counted.
template <class Check>
void RunPointCheck(benchmark::State& state, const std::function<void(Check&, PointLayer&)>& set) {
  RegisterAllClasses();
  PointLayer data;
  size_t markers = 0;
  for (auto _ : state) {
    auto* check = new Check();
    check->Tolerance = 0.5;
    set(*check, data);
    check->FullCheck = check->CreateErrorElements = true;
    RunOver(data.points, *check);
    state.PauseTiming();
    markers = check->ErrorsIfAny() ? static_cast<size_t>(check->ErrorsIfAny()->GetCount()) : 0;
    check->Free();
    state.ResumeTiming();
  }
  state.counters["markers"] = static_cast<double>(markers);
}

void BM_PointPointDistance(benchmark::State& state) {
  RunPointCheck<TCheckPointPointDistance>(state, [](auto&, PointLayer&) {});
}
BENCHMARK(BM_PointPointDistance)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PointLineDistance(benchmark::State& state) {
  RunPointCheck<TCheckPointLineDistance>(state, [](auto& c, PointLayer& d) { c.SetLines(d.lineFeatures); });
}
BENCHMARK(BM_PointLineDistance)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LineOverlay(benchmark::State& state) {
  RegisterAllClasses();
  TPolyLineString* lines = standlines::BuildLines(kLineGrid);
  TGeometryElementCollection* layer = LineFeatures(lines);
  int failed = 0;
  for (auto _ : state) {
    auto* check = new TCheckPolyLineOverlay();
    check->Tolerance = 0.01;
    failed = 0;
    for (TElement* e : layer->Children()) {
      check->SetInput(e);
      check->DoIt();
      if (check->Error != 0) ++failed;
    }
    state.PauseTiming();
    check->Free();
    state.ResumeTiming();
  }
  state.counters["lines"] = static_cast<double>(layer->GetCount());
  state.counters["failed"] = failed;
  layer->Free();
  lines->Free();
}
BENCHMARK(BM_LineOverlay)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace sulka
