// Areas from lines over synthetic stand boundaries: a grid of stands whose
// shared boundaries are wavy lines of six vertices, meeting exactly at the
// corners, the way stand maps arrive once digitised. The three sizes hold
// about 10,000, 50,000 and 200,000 lines.
//
// With SULKA_AREAS_WKT set to a folder, the lines of each size are also
// written there as "lines-<count>.wkt" (one LINESTRING a line), so that
// bench/run-areas-bench.sh can time GEOS on exactly the same lines.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/tools/tool.h"
#include "core/tools/world.h"
#include "geometry/geometryclasses.h"
#include "geometry/spatial/areasfromlines.h"
#include "geometry/spatial/joinlines.h"
#include "platform/ui.h"
#include "support/platform/headlessservices.h"

namespace sulka {
namespace {

constexpr double kOriginX = -750000, kOriginY = -1050000;
constexpr double kCell = 100;  // stand size in metres

// The grid corner (i, j), moved a little so that no two stands are alike.
void Corner(int i, int j, double& x, double& y) {
  x = kOriginX + i * kCell + 20 * std::sin(i * 1.3 + j * 0.7);
  y = kOriginY + j * kCell + 20 * std::cos(i * 0.9 - j * 1.1);
}

// The boundary from one corner to the next, with four inner vertices
// swinging off the straight line.
template <class Fn>
void Boundary(int i1, int j1, int i2, int j2, Fn&& vertex) {
  double x1, y1, x2, y2;
  Corner(i1, j1, x1, y1);
  Corner(i2, j2, x2, y2);
  const double dx = x2 - x1, dy = y2 - y1;
  const double len = std::hypot(dx, dy);
  const double nx = -dy / len, ny = dx / len;
  vertex(x1, y1);
  for (int k = 1; k <= 4; ++k) {
    const double t = k / 5.0;
    const double off = 6 * std::sin(t * 3.14159 * 2 + i1 * 0.37 + j1 * 0.53);
    vertex(x1 + dx * t + nx * off, y1 + dy * t + ny * off);
  }
  vertex(x2, y2);
}

// n x n stands: 2n(n + 1) lines.
template <class Fn>
void ForEachLine(int n, Fn&& line) {
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i < n; ++i) line(i, j, i + 1, j);
  for (int i = 0; i <= n; ++i)
    for (int j = 0; j < n; ++j) line(i, j, i, j + 1);
}

TPolyLineString* BuildLines(int n) {
  auto* layer = new TPolyLineString();
  ForEachLine(n, [&](int i1, int j1, int i2, int j2) {
    auto* l = new TPolyLineElement();
    Boundary(i1, j1, i2, j2, [&](double x, double y) { l->AddXY(x, y); });
    l->RecalculateBoundsFromCoords();
    layer->AddElement(l);
  });
  return layer;
}

void WriteWkt(int n, int lines) {
  const char* dir = std::getenv("SULKA_AREAS_WKT");
  if (!dir || !*dir) return;
  const std::string path = std::string(dir) + "/lines-" + std::to_string(lines) + ".wkt";
  FILE* f = std::fopen(path.c_str(), "w");
  if (!f) return;
  ForEachLine(n, [&](int i1, int j1, int i2, int j2) {
    std::string s = "LINESTRING (";
    bool first = true;
    Boundary(i1, j1, i2, j2, [&](double x, double y) {
      char buf[64];
      std::snprintf(buf, sizeof buf, "%s%.17g %.17g", first ? "" : ", ", x, y);
      s += buf;
      first = false;
    });
    s += ")\n";
    std::fputs(s.c_str(), f);
  });
  std::fclose(f);
}

void BM_AreasFromLines(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const int lines = 2 * n * (n + 1);
  WriteWkt(n, lines);
  ScopedHeadlessServices services;
  auto* world = new TWorld();
  size_t areas = 0;
  for (auto _ : state) {
    state.PauseTiming();
    TPolyLineString* layer = BuildLines(n);
    auto* tool = new TCreateAreasFromLinesTool();
    state.ResumeTiming();
    tool->SetInput(layer);
    tool->DoIt();
    services.pump.ProcessMessages();
    state.PauseTiming();
    TElement* out = tool->GetOutput();
    areas = out && out->AsEntity() ? static_cast<size_t>(out->AsEntity()->GetCount()) : 0;
    if (out) out->Free();
    tool->Free();
    layer->Free();
    state.ResumeTiming();
  }
  world->Free();
  state.counters["lines"] = lines;
  state.counters["areas"] = static_cast<double>(areas);
  if (areas != static_cast<size_t>(n) * n) state.SkipWithError("wrong number of areas");
}
// 70 x 70 stands: 9,940 lines; 158: 50,244; 316: 200,344.
BENCHMARK(BM_AreasFromLines)->Arg(70)->Arg(158)->Arg(316)->Unit(benchmark::kMillisecond)->Iterations(1);

// Joining a layer in which most lines are replaced: N pairs of crossing
// lines, each pair far from the next, so that every line is divided in two
// and leaves the layer. Freeing the replaced lines one by one would cost the
// layer's length each.
void BM_JoinLinesReplacingMany(benchmark::State& state) {
  const int pairs = static_cast<int>(state.range(0));
  ScopedHeadlessServices services;
  auto* world = new TWorld();
  int lines = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto* layer = new TPolyLineString();
    for (int i = 0; i < pairs; ++i) {
      const double x = kOriginX + (i % 500) * 10.0, y = kOriginY + (i / 500) * 10.0;
      auto* a = new TPolyLineElement();
      a->AddXY(x, y);
      a->AddXY(x + 4, y + 4);
      a->RecalculateBoundsFromCoords();
      auto* b = new TPolyLineElement();
      b->AddXY(x, y + 4);
      b->AddXY(x + 4, y);
      b->RecalculateBoundsFromCoords();
      layer->AddElement(a);
      layer->AddElement(b);
    }
    TJoinLines join;
    join.SnapDistance = 0.01;
    join.SetInput(layer);
    state.ResumeTiming();
    join.DoIt();
    services.pump.ProcessMessages();
    state.PauseTiming();
    lines = layer->GetCount();
    if (TElement* tree = join.GetOutput()) tree->Free();
    layer->Free();
    state.ResumeTiming();
  }
  world->Free();
  state.counters["pairs"] = pairs;
  state.counters["lines_after"] = lines;
  if (lines != 4 * pairs) state.SkipWithError("wrong number of lines");
}
BENCHMARK(BM_JoinLinesReplacingMany)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace sulka
