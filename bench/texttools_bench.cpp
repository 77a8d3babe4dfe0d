// The block texts' tools: the boxes of 100,000 texts measured with the
// stroke font (wanted within 0.5 s a run), and 10,000 texts stroked into
// block lines (wanted within 1 s a run). The texts are stand labels, road
// and stream names of the shipped fonts and styles, some of them turned.

#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "core/base/paths.h"
#include "core/registration.h"
#include "editing/annotation/texttools.h"
#include "exchange/block/blockelements.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "geometry/qt/qtcanvas.h"
#include "geometry/registration.h"
#include "platform/ui.h"
#include "render/drawing/bitmapdevice.h"
#include "render/drawing/strokefont.h"
#include "render/registration.h"
#include "support/platform/headlessservices.h"

namespace sulka {
namespace {

// Runs its body once per process, however often the benchmarks call it. Besides the classes and
// bitmap services it points the service directory and data folder into the source tree, so the
// shipped fonts and styles are used wherever the program is started.
void Register() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterCoreClasses();
  RegisterGeometryClasses();
  RegisterRenderClasses();
  Services().Install(QtBitmapServices());
  const std::string data = std::string(SULKA_SOURCE_DIR) + "/data";
  SetServiceDirectory(data);
  SetDataFolder(data + "/fonts");
}

// The caller frees the device, and the bitmap goes with it.
TBitmapDevice* MapDevice() {
  auto* device = new TBitmapDevice();
  device->SetOwnsBitmap(true);
  device->SetBitmap(CreateBitmap(400, 300).release());
  device->GetProjection()->Recalculate({0, 0}, device->GetPage(), 5000);
  device->GetProjection()->SetVirtualScale(5000);
  return device;
}

// Texts of the sample's kinds, styled as the block gives them.
TGeometryElementCollection* Texts(int count) {
  auto* layer = new TGeometryElementCollection();
  const char* words[] = {"13c", "214b", "Lesní cesta", "Žlutý potok", "7", "2a1"};
  // Runs parallel to words: text 3 is a stream name of kind 4. A word added above needs its kind
  // here and a new divisor in both i % 6.
  const int kinds[] = {1, 1, 5, 4, 2, 1};
  // A fresh generator with a fixed seed makes the texts the same on each call, so the 10,000 texts
  // stroked into lines equal the first 10,000 of those measured.
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> x(-1200, 1200), y(-900, 900), angle(-0.8, 0.8);
  for (int i = 0; i < count; ++i) {
    auto* t = new TMavelTextElement();
    auto* g = new TTextElement();
    g->Text = words[i % 6];
    t->SetGeometry(g);
    t->Druh = static_cast<int16_t>(kinds[i % 6]);
    t->TextAtrib = kOkT | kT30;
    t->TextMode = kSizeModeM;
    t->Height = 2.5;
    t->WidthCoef = 1;
    // A turned text takes three random numbers and a level one two, so changing the share of
    // turned texts also moves the texts that follow.
    t->Direction = i % 4 == 0 ? angle(rng) : 0;
    t->CodePage = TCodePage::cpWindows;
    t->GetStartPoint()->SetX(x(rng));
    t->GetStartPoint()->SetY(y(rng));
    layer->SetNextElement(t);
  }
  return layer;
}

void BM_CheckMavelTextRectangle(benchmark::State& state) {
  Register();
  ScopedHeadlessServices services;
  constexpr int kTexts = 100'000;
  TBitmapDevice* device = MapDevice();
  TGeometryElementCollection* texts = Texts(kTexts);
  auto* tool = new TCheckMavelTextRectangle();
  tool->SetDevice(device);
  tool->SetInput(texts);
  // The benchmark argument, 0 or 1, switches this option, giving one result for each setting.
  tool->InfoByDruh = state.range(0) != 0;
  // One tool goes over the same texts in each iteration, so from the second on it meets texts it
  // has already measured.
  for (auto _ : state) tool->DoIt();
  state.counters["texts/s"] =
      benchmark::Counter(static_cast<double>(kTexts) * state.iterations(), benchmark::Counter::kIsRate);
  tool->Free();
  texts->Free();
  device->Free();
}
BENCHMARK(BM_CheckMavelTextRectangle)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_MavelTextToLines(benchmark::State& state) {
  Register();
  ScopedHeadlessServices services;
  constexpr int kTexts = 10'000;
  TBitmapDevice* device = MapDevice();
  TGeometryElementCollection* texts = Texts(kTexts);
  size_t lines = 0;
  for (auto _ : state) {
    // Each iteration gets a new tool, whose creation is timed along with the conversion.
    auto* tool = new TMavelTextToLines();
    tool->SetDevice(device);
    tool->SetInput(texts);
    tool->DoIt();
    // Counting and freeing the output stay off the clock. The count is read before the tool is
    // freed, since the output is obtained from it, and the counter reports the last iteration's
    // lines.
    state.PauseTiming();
    lines = static_cast<size_t>(tool->GetOutput()->AsEntity()->GetCount());
    tool->Free();
    state.ResumeTiming();
  }
  state.counters["lines"] = static_cast<double>(lines);
  state.counters["texts/s"] =
      benchmark::Counter(static_cast<double>(kTexts) * state.iterations(), benchmark::Counter::kIsRate);
  texts->Free();
  device->Free();
}
BENCHMARK(BM_MavelTextToLines)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace sulka
