// Stroke-font texts and label points: 20,000 texts of the default stroke
// font drawn into a 4000 x 3000 picture, and the label points of 10,000
// forest-like areas (bent outlines, holes, U shapes, thin slivers) with the
// share that needed a grid finer than the first and the share that fell
// back to the ray through the area.

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "core/registration.h"
#include "geometry/geometryclasses.h"
#include "geometry/qt/qtcanvas.h"
#include "geometry/registration.h"
#include "platform/ui.h"
#include "render/drawing/bitmapdevice.h"
#include "geometry/spatial/labelplacer.h"
#include "render/registration.h"
#include "render/drawing/strokefont.h"
#include "support/platform/headlessservices.h"

namespace sulka {
namespace {

// Both benchmarks call this first, and the library may call a benchmark function several times
// while it settles the number of iterations. The static flag lets the classes and bitmap services
// be registered once per process.
void Register() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterCoreClasses();
  RegisterGeometryClasses();
  RegisterRenderClasses();
  Services().Install(QtBitmapServices());
}

// Two steps up from the source path lead from bench/ to the folder that holds data/, so the font
// is found from any working directory as long as the compiler was given an absolute path. With a
// relative one, the result is relative too.
std::string FontFile() {
  return (std::filesystem::path(__FILE__).parent_path().parent_path() / "data" / "fonts" / "Simp.KVF").string();
}

void BM_StrokeFontTexts(benchmark::State& state) {
  Register();
  ScopedHeadlessServices services;
  auto* device = new TBitmapDevice();
  device->SetOwnsBitmap(true);
  // release() gives up the pointer, and the ownership flag set above leaves the bitmap to the
  // device.
  device->SetBitmap(CreateBitmap(4000, 3000).release());
  device->GetPage()->SetColor(0xFFFFFF);
  device->GetProjection()->Recalculate({0, 0}, device->GetPage(), 5000);
  auto* font = new TBGIFont();
  auto* text = new TBGIText();
  font->SetDevice(device);
  font->SetText(text);
  if (!font->LoadFontFile(FontFile(), 0, TCodePage::cpWindows)) {
    state.SkipWithError("default font missing");
    return;
  }
  text->Attributes = kT30;
  text->SizeMode = kSizeModeD;
  text->Height = 8;
  text->WidthFactor = 1;
  text->Spacing = 0.8;
  const char* words[] = {"13c", "Porost 214b", "Lesní cesta", "Žlutý potok", "Dílec 7", "Skupina 2a1"};
  // The seed is fixed but the generator is not reset between iterations, so each iteration draws
  // its texts at new positions, in the same sequence whenever the benchmark function starts again.
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> x(-1200, 1200), y(-900, 900), angle(-0.8, 0.8);
  constexpr int kTexts = 20'000;
  for (auto _ : state) {
    device->BeginDrawing();
    for (int i = 0; i < kTexts; ++i) {
      text->GetPosition()->SetX(x(rng));
      text->GetPosition()->SetY(y(rng));
      // Every fourth text is turned, by up to 0.8 either way. As i % 4 and i % 6 repeat together
      // after 12 texts, the turned ones are i = 0, 4 and 8, which take words 0, 4 and 2; the other
      // three words stay level.
      text->Angle = i % 4 == 0 ? angle(rng) : 0;
      text->SetVeta(words[i % 6]);
      font->DrawText();
    }
    device->EndDrawing();
  }
  state.counters["texts/s"] =
      benchmark::Counter(static_cast<double>(kTexts) * state.iterations(), benchmark::Counter::kIsRate);
  font->Free();
  text->Free();
  device->Free();
}
BENCHMARK(BM_StrokeFontTexts)->Unit(benchmark::kMillisecond);

// One of four kinds of area around (cx, cy), about 100 m across.
TAreaElement* ForestArea(std::mt19937& rng, int kind, double cx, double cy) {
  std::uniform_real_distribution<double> u(0, 1);
  auto* area = new TAreaElement();
  // Puts n vertices at equal angles, each at a random distance between r0 and r1. With n = 40 the
  // step is 9 degrees; since the angle keeps growing, the outline may be jagged but never crosses
  // itself.
  const auto ring = [&](TAreaElement* a, double r0, double r1, int n) {
    for (int k = 0; k < n; ++k) {
      const double t = 2 * M_PI * k / n;
      const double r = r0 + (r1 - r0) * u(rng);
      a->AddXY(cx + r * std::cos(t), cy + r * std::sin(t));
    }
    a->RecalculateBoundsFromCoords();
  };
  switch (kind) {
    case 0:  // a bent, star-like stand outline
      ring(area, 15, 55, 40);
      break;
    case 1: {  // a stand around a clearing
      ring(area, 45, 55, 40);
      auto* hole = new TAreaElement();
      // The negative angle runs the hole against the direction of the outline. Its radius of 30
      // stays clear of the outline, whose vertices are at least 45 from the centre.
      for (int k = 0; k < 24; ++k) {
        const double t = -2 * M_PI * k / 24;
        hole->AddXY(cx + 30 * std::cos(t), cy + 30 * std::sin(t));
      }
      hole->RecalculateBoundsFromCoords();
      area->AddHole(hole);
      break;
    }
    case 2: {  // a U-shaped stand
      // The arms are w wide, from 20 to just under 50, above a base 20 high. For w = 35 the gap
      // runs from 35 to 65, so the middle of the bounding box lies outside the area.
      const double w = 20 + 30 * u(rng);
      for (auto [px, py] : std::vector<std::pair<double, double>>{
               {0, 0}, {100, 0}, {100, 100}, {100 - w, 100}, {100 - w, 20}, {w, 20}, {w, 100}, {0, 100}})
        area->AddXY(cx + px - 50, cy + py - 50);
      area->RecalculateBoundsFromCoords();
      break;
    }
    default: {  // a thin strip along a road
      const double a = u(rng) * M_PI;
      const double dx = 60 * std::cos(a), dy = 60 * std::sin(a);
      // The normal scaled to 0.01 makes a strip 120 long and 0.01 wide.
      const double nx = -std::sin(a) * 0.01, ny = std::cos(a) * 0.01;
      area->AddXY(cx - dx, cy - dy);
      area->AddXY(cx + dx, cy + dy);
      area->AddXY(cx + dx + nx, cy + dy + ny);
      area->AddXY(cx - dx + nx, cy - dy + ny);
      area->RecalculateBoundsFromCoords();
      break;
    }
  }
  return area;
}

void BM_LabelPlacement(benchmark::State& state) {
  Register();
  ScopedHeadlessServices services;
  constexpr int kAreas = 10'000;
  std::mt19937 rng(11);
  std::vector<TAreaElement*> areas;
  // Each tenth area is a thin strip, the rest take kinds 0 to 2 by i % 3. They stand 150 apart in
  // 100 columns, more than the longest shape, so none overlap: i = 129 is a strip in column 29 of
  // row 1.
  for (int i = 0; i < kAreas; ++i)
    areas.push_back(
        ForestArea(rng, i % 10 == 9 ? 3 : i % 3, -750000 + 150.0 * (i % 100), -1050000 + 150.0 * (i / 100)));
  auto* placer = new TAreaPointPlacer();
  int finer = 0, ray = 0, outside = 0;
  for (auto _ : state) {
    // Cleared per iteration, because the percentages below divide by the areas of a single pass.
    finer = ray = outside = 0;
    for (TAreaElement* a : areas) {
      placer->SetInput(a);
      placer->DoIt();
      // A last grid of 0 stands for the ray and one above 500 for a finer grid; areas settled at
      // 500 or less enter neither count.
      if (placer->GetLastGrid() == 0)
        ++ray;
      else if (placer->GetLastGrid() > 500)
        ++finer;
      // Tests the reference point the area has after the placer ran. The test is inside the timed
      // loop, so its cost is part of areas/s.
      if (!a->IsPointInside(a->GetAbsRefX(), a->GetAbsRefY())) ++outside;
    }
  }
  state.counters["areas/s"] =
      benchmark::Counter(static_cast<double>(kAreas) * state.iterations(), benchmark::Counter::kIsRate);
  state.counters["finer grid %"] = 100.0 * finer / kAreas;
  state.counters["ray %"] = 100.0 * ray / kAreas;
  state.counters["outside %"] = 100.0 * outside / kAreas;
  placer->Free();
  for (TAreaElement* a : areas) a->Free();
}
BENCHMARK(BM_LabelPlacement)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace sulka
