// One report of the length measuring tool on a line of 10,000 vertices:
// the tool takes the line's length and last segment, posts them as its
// text message, and the measure monitor holding it turns the text into
// its label by the picture. Each report is timed on its own (p99); the
// target is 1 ms.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "app/registerall.h"
#include "core/tools/world.h"
#include "editing/editors/measuretools.h"
#include "geometry/geometryclasses.h"
#include "shell/measuremonitor.h"
#include "support/platform/headlessservices.h"

namespace sulka {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kVertices = 10000;
constexpr int kReports = 1000;

void BM_MeasureReportOf10000Vertices(benchmark::State& state) {
  RegisterAllClasses();
  ScopedHeadlessServices services;
  auto* world = new TWorld();
  auto* monitor = new TMeasureMonitorFrame();
  world->SetNextElement(monitor);
  monitor->LengthText = "Délka";
  monitor->LengthFormat = "#,##0.00";
  auto* tool = new TMeasureLengthTool();
  monitor->AddTool(tool);
  tool->Activate();
  services.pump.ProcessMessages();
  TPolyElement* w = tool->Working();
  for (int i = 0; i < kVertices; ++i) {
    const double t = static_cast<double>(i) / kVertices;
    w->AddXY(-720000 + 400 * t, -1050000 + 100 * std::sin(t * 40));
  }
  std::vector<double> times;
  times.reserve(kReports);
  for (auto _ : state) {
    times.clear();
    for (int i = 0; i < kReports; ++i) {
      w->SetCoordY(kVertices - 1, w->GetCoordY(kVertices - 1) + 0.001);
      const Clock::time_point begin = Clock::now();
      tool->ShowStatus();
      services.pump.ProcessMessages();
      times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - begin).count());
    }
  }
  if (monitor->GetText().rfind("Délka ", 0) != 0) state.SkipWithError("the monitor shows no length");
  std::sort(times.begin(), times.end());
  state.counters["p50_us"] = times[times.size() / 2];
  state.counters["p99_us"] = times[times.size() * 99 / 100];
  world->Free();
}
BENCHMARK(BM_MeasureReportOf10000Vertices)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace sulka
