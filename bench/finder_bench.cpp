// The finder's update per mouse move over 50,000 stand groups (50
// compartments x 20 sub-compartments x 5 stands x 10 stand groups, each a
// 10 m square ring of 32 vertices, row by row): the window's mouse-move
// message as the finder watches it among the window's monitors, the point
// converted through the device's projection, the forest selector run and
// the six labels written (headless widgets). Moves inside one stand group
// keep the selection; moves to a random stand group search from the top.
// Aim: at most 1 ms a move.

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "app/registerall.h"
#include "bench/standgrid_fixture.h"
#include "core/elements/message.h"
#include "core/tools/world.h"
#include "forestmodel/forestunits.h"
#include "forestui/finder.h"
#include "geometry/geometryclasses.h"
#include "geometry/page.h"
#include "geometry/projection.h"
#include "platform/ui.h"
#include "render/drawing/device.h"
#include "support/platform/headlessservices.h"
#include "ui/inputevents.h"

namespace sulka {
namespace {

using namespace standgrid;

struct Fixture {
  Fixture() {
    RegisterAllClasses();
    world = new TWorld();
    auto* data = new TRectEntity();
    data->SetName("DATA");
    world->GetObjectModel()->SetNextElement(data);
    data->SetNextElement(Build());
    device = new TCanvasDevice();
    device->GetPage()->PageRect = {0, 0, 1000, 800};
    device->GetPage()->SetResolution(10000, 10000);
    // A metre a pixel: a move inside a group stays inside it.
    device->GetProjection()->Recalculate({kPerRow * kSide / 2, kAll / kPerRow * kSide / 2}, device->GetPage(), 10000);
    world->SetNextElement(device);
    owner = new TTechnology();
    world->SetNextElement(owner);
    finder = new TLHCFinderFrame();
    owner->AddTool(finder);
    finder->SetDevice(device);
    finder->SetActive(true);
  }
  ~Fixture() { world->Free(); }
  // The window's mouse move at the model point, as the finder sees it.
  TFenraMouseEvent* Move(double x, double y) {
    const TPagePoint at = device->GetProjection()->ModelToPagePoint(x, y);
    auto* m = new TFenraMouseEvent(CodeOf(MessageCode::MouseMove), nullptr, owner, nullptr);
    m->X = at.X;
    m->Y = at.Y;
    return m;
  }
  std::vector<TFenraMouseEvent*> Moves(const std::vector<std::pair<double, double>>& points) {
    std::vector<TFenraMouseEvent*> out;
    for (const auto& [x, y] : points) out.push_back(Move(x, y));
    return out;
  }
  std::string Group() { return finder->FinderForm()->Text("l_Skupina"); }

  ScopedHeadlessServices services;
  TWorld* world = nullptr;
  TCanvasDevice* device = nullptr;
  TTechnology* owner = nullptr;
  TLHCFinderFrame* finder = nullptr;
};

void Run(benchmark::State& state, Fixture& f, const std::vector<TFenraMouseEvent*>& moves) {
  size_t k = 0, unknown = 0;
  for (auto _ : state) {
    TFenraMessage* msg = moves[k];
    bool handled = false;
    f.finder->HandleMessage(msg, handled);
    unknown += f.Group() == "?";
    k = (k + 1) % moves.size();
  }
  for (TFenraMouseEvent* m : moves) m->Free();
  if (unknown) state.SkipWithError("a move showed no stand group");
}

void BM_FinderMoveInsideOneStandGroup(benchmark::State& state) {
  Fixture f;
  std::mt19937 random(412);
  std::uniform_real_distribution<double> inside(1, kSide - 1);
  double x0 = 0, y0 = 0;
  Corner(kAll / 2 + 7, x0, y0);
  std::vector<std::pair<double, double>> points;
  for (int i = 0; i < 1024; ++i) points.emplace_back(x0 + inside(random), y0 + inside(random));
  Run(state, f, f.Moves(points));
}
BENCHMARK(BM_FinderMoveInsideOneStandGroup)->Unit(benchmark::kMicrosecond);

void BM_FinderMoveAcrossStandGroups(benchmark::State& state) {
  Fixture f;
  std::mt19937 random(412);
  std::uniform_int_distribution<int> group(0, kAll - 1);
  std::uniform_real_distribution<double> inside(1, kSide - 1);
  std::vector<std::pair<double, double>> points;
  for (int i = 0; i < 1024; ++i) {
    double x = 0, y = 0;
    Corner(group(random), x, y);
    points.emplace_back(x + inside(random), y + inside(random));
  }
  Run(state, f, f.Moves(points));
}
BENCHMARK(BM_FinderMoveAcrossStandGroups)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace sulka
