// The sheet-grid overlay names the old cadastral sheet under the mouse on
// every mouse move: one FindMapAt per move over a grid of some 2,000
// sheets. Each run below is 1,000,000 look-ups: scattered over the whole
// grid, so that the sheet found last hardly ever holds the next point and
// the tree is walked, and along a mouse path, where it mostly does.

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <utility>
#include <vector>

#include "core/elements/owned.h"
#include "geometry/cadastralsheets.h"

namespace sulka {
namespace {

constexpr int kColumns = 40;
constexpr int kRows = 50;
constexpr int kLookUps = 1'000'000;
constexpr int32_t kRowOrigin = 33;  // Klad_Code 1

// Grid coordinates to model coordinates: turned clockwise by 0.4 degrees,
// as a grid's sheets lie turned against the model's axes, and placed in the
// model's negative quadrant.
struct Placement {
  double c = std::cos(0.4 * M_PI / 180), s = std::sin(0.4 * M_PI / 180);
  double ox = -900'000, oy = -1'300'000;
  std::pair<double, double> operator()(double gx, double gy) const {
    return {ox + gx * c + gy * s, oy - gx * s + gy * c};
  }
};

Owned<TMaps_SK> MakeGrid() {
  Owned<TMaps_SK> grid(new TMaps_SK());
  grid->Klad_Code = 1;
  const Placement place;
  for (int column = 1; column <= kColumns; ++column)
    for (int row = 1; row <= kRows; ++row) {
      auto* s = new TMap_SK();
      s->Quadrant = 1;
      s->Column = column;
      s->Row = row;
      s->Klad_Code = 1;
      const double minX = s->GetMinX_SK(), maxX = s->GetMaxX_SK(), minY = s->GetMinY_SK(), maxY = s->GetMaxY_SK();
      std::tie(s->X1, s->Y1) = place(minX, maxY);
      std::tie(s->X2, s->Y2) = place(maxX, maxY);
      std::tie(s->X3, s->Y3) = place(maxX, minY);
      std::tie(s->X4, s->Y4) = place(minX, minY);
      grid->AddMap(s);
    }
  grid->Sort();
  grid->UpdateAll();
  return grid;
}

// Points inside the grid, in model coordinates.
std::vector<std::pair<double, double>> Scattered() {
  std::mt19937 random(7);
  std::uniform_real_distribution<double> gx(1, kColumns * kCadastralSheetSide - 1);
  std::uniform_real_distribution<double> gy((kRowOrigin - kRows) * kCadastralSheetSide + 1,
                                            kRowOrigin * kCadastralSheetSide - 1);
  const Placement place;
  std::vector<std::pair<double, double>> points(kLookUps);
  for (auto& p : points) p = place(gx(random), gy(random));
  return points;
}

// A mouse moving across the grid in steps of 25 m: a new sheet every few
// hundred moves.
std::vector<std::pair<double, double>> MousePath() {
  const Placement place;
  std::vector<std::pair<double, double>> points(kLookUps);
  const double width = kColumns * kCadastralSheetSide - 2, bottom = (kRowOrigin - kRows) * kCadastralSheetSide + 1;
  double gx = 1, gy = bottom + 1000;
  for (auto& p : points) {
    gx += 25;
    if (gx > width) gx = 1, gy += 3000;
    p = place(gx, gy);
  }
  return points;
}

void Run(benchmark::State& state, const std::vector<std::pair<double, double>>& points) {
  Owned<TMaps_SK> grid = MakeGrid();
  int64_t found = 0, shortCuts = 0;
  for (auto _ : state) {
    found = shortCuts = 0;
    TMap_SK* last = nullptr;
    for (const auto& [x, y] : points) {
      TMap_SK* s = grid->FindMapAt(x, y);
      found += s != nullptr;
      shortCuts += s != nullptr && s == last;
      last = s;
    }
    benchmark::DoNotOptimize(found);
  }
  state.counters["found"] = static_cast<double>(found);
  state.counters["same sheet as before"] = static_cast<double>(shortCuts);
}

// 1,000,000 look-ups a run; the time shown is for all of them.
void BM_FindMapAt_Scattered(benchmark::State& state) { Run(state, Scattered()); }
BENCHMARK(BM_FindMapAt_Scattered)->Unit(benchmark::kMillisecond);

void BM_FindMapAt_MousePath(benchmark::State& state) { Run(state, MousePath()); }
BENCHMARK(BM_FindMapAt_MousePath)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace sulka
