// Forest selector latency per mouse move over 50,000 stand groups (50
// compartments x 20 sub-compartments x 5 stands x 10 stand groups, each a
// 10 m square ring of 32 vertices, laid out row by row so that every unit's
// box is compact): moves inside one stand group, which the kept selection
// answers with one box test and one hit test, and moves to a random stand
// group anywhere on the map, which search down from the top.

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "support/platform/headlessservices.h"
#include "app/registerall.h"
#include "bench/standgrid_fixture.h"
#include "core/elements/owned.h"
#include "forestmodel/forestunits.h"
#include "forestmodel/selectors.h"
#include "geometry/geometryclasses.h"
#include "platform/ui.h"

namespace sulka {
namespace {

using namespace standgrid;

// The grid, with every change of the model shown at once.
Tgis_ForestModel* UpdatingModel() {
  Tgis_ForestModel* model = standgrid::Build();
  model->SetUpdateAll(true);
  return model;
}

struct Fixture {
  Fixture() {
    RegisterAllClasses();
    model.reset(UpdatingModel());
    selector.reset(new TForestModelSelector());
    selector->SetForestModel(model.get());
    selector->SetFrameClassName("Tgis_PorostniSkupina");
  }
  ScopedHeadlessServices services;
  Owned<Tgis_ForestModel> model;
  Owned<TForestModelSelector> selector;
};

void BM_SelectorMoveInsideOneStandGroup(benchmark::State& state) {
  Fixture f;
  std::mt19937 random(412);
  std::uniform_real_distribution<double> inside(0.5, kSide - 0.5);
  double x0 = 0, y0 = 0;
  Corner(kAll / 2 + 7, x0, y0);
  std::vector<std::pair<double, double>> moves;
  for (int i = 0; i < 1024; ++i) moves.emplace_back(x0 + inside(random), y0 + inside(random));
  size_t k = 0;
  for (auto _ : state) {
    f.selector->X = moves[k].first;
    f.selector->Y = moves[k].second;
    f.selector->DoIt();
    benchmark::DoNotOptimize(f.selector->GetOutput());
    k = (k + 1) & 1023;
  }
  if (!f.selector->GetOutput()) state.SkipWithError("nothing selected");
}
BENCHMARK(BM_SelectorMoveInsideOneStandGroup)->Unit(benchmark::kMicrosecond);

void BM_SelectorMoveAcrossStandGroups(benchmark::State& state) {
  Fixture f;
  std::mt19937 random(412);
  std::uniform_int_distribution<int> group(0, kAll - 1);
  std::uniform_real_distribution<double> inside(0.5, kSide - 0.5);
  std::vector<std::pair<double, double>> moves;
  for (int i = 0; i < 1024; ++i) {
    double x = 0, y = 0;
    Corner(group(random), x, y);
    moves.emplace_back(x + inside(random), y + inside(random));
  }
  size_t k = 0, found = 0;
  for (auto _ : state) {
    f.selector->X = moves[k].first;
    f.selector->Y = moves[k].second;
    f.selector->DoIt();
    found += f.selector->GetOutput() != nullptr;
    k = (k + 1) & 1023;
  }
  if (found != state.iterations()) state.SkipWithError("a move found nothing");
}
BENCHMARK(BM_SelectorMoveAcrossStandGroups)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace sulka
