// Block texts and leader lines into labels over a block of 20,000 numbered
// areas of 20 m: 15,000 texts stand in the area whose number they repeat,
// 5,000 stand in the next area of their row with a leader line back into
// their own. One run is the whole conversion: measuring and selecting the
// texts, the indexes, the matching and the closing anchoring run, which
// sizes every label from the font and gives the led ones their leaders (in
// the last column a label sized from its style reaches over its own area
// and needs none).

#include <benchmark/benchmark.h>

#include <string>

#include "core/base/paths.h"
#include "editing/annotation/annotation.h"
#include "editing/annotation/textsandlines.h"
#include "exchange/block/blockelements.h"
#include "geometry/coordinate.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "render/drawing/device.h"
#include "render/drawing/strokefont.h"
#include "toolworld_fixture.h"

namespace sulka {
namespace {

constexpr int kColumns = 125;
constexpr int kRows = 160;
constexpr double kSide = 20;
// Every fourth area's text stands right of it, led back by a line.
constexpr int kLedEvery = 4;

struct BlockWorld : ToolWorld {
  BlockWorld() : service(ServiceDirectory()), data(DataFolder()) {
    const std::string root = std::string(SULKA_SOURCE_DIR) + "/data";
    SetServiceDirectory(root);
    SetDataFolder(root + "/fonts");
    device = new TCanvasDevice();
    device->GetProjection()->Recalculate({0, 0}, device->GetPage(), 1000);
    world->SetNextElement(device);
    areas = new TAreaCollection();
    texts = new TTextCollection();
    holder->SetNextElement(areas);
    holder->SetNextElement(texts);
    for (int r = 0; r < kRows; ++r) {
      for (int c = 0; c < kColumns; ++c) {
        const int number = r * kColumns + c + 1;
        const double x0 = c * kSide, y0 = r * kSide;
        auto* ring = new TAreaElement();
        for (const auto& [x, y] : {std::pair{x0, y0}, {x0, y0 + kSide}, {x0 + kSide, y0 + kSide}, {x0 + kSide, y0}})
          ring->AddXY(x, y);
        ring->RecalculateBoundsFromCoords();
        ring->SetAbsRefX(x0 + kSide / 2);
        ring->SetAbsRefY(y0 + kSide / 2);
        auto* area = new TMavelAreaElement();
        area->Cislo = number;
        area->SetGeometry(ring);
        areas->AddElement(area);
        const bool led = number % kLedEvery == 0;
        // A led text stands in the next area, left of the last column.
        const double tx = x0 + 4 + (led ? (c + 1 < kColumns ? kSide : -kSide) : 0), ty = y0 + 8;
        auto* t = new TMavelTextElement();
        t->SetGeometry(new TTextElement());
        t->SetText(std::to_string(number));
        t->Druh = 1;
        t->TextAtrib = kT30 | kOkT;
        t->TextMode = kSizeModeD;
        t->Height = 2;
        t->WidthCoef = 1;
        t->GetStartPoint()->SetX(tx);
        t->GetStartPoint()->SetY(ty);
        texts->SetNextElement(t);
        if (!led) continue;
        auto* line = new TPolyLineElement();
        line->AddXY(tx - 1, ty + 1);
        line->AddXY(x0 + kSide / 2, y0 + kSide / 2);
        line->RecalculateBoundsFromCoords();
        auto* feature = new TMavelLineElement();
        feature->SetGeometry(line);
        texts->SetNextElement(feature);
      }
    }
  }
  ~BlockWorld() {
    SetServiceDirectory(service);
    SetDataFolder(data);
  }

  std::string service, data;
  TCanvasDevice* device = nullptr;
  TAreaCollection* areas = nullptr;
  TTextCollection* texts = nullptr;
};

void BM_TextsAndLinesIntoLabels(benchmark::State& state) {
  BlockWorld w;
  int64_t labels = 0, led = 0, unmatched = 0;
  for (auto _ : state) {
    auto* tool = new TCreateTextAnnotationFromTextsAndLines();
    w.world->SetNextElement(tool);
    tool->SetDevice(w.device);
    tool->SetInput(w.areas);
    tool->SetTexts(w.texts);
    tool->ElementClassName = "TMavelAreaElement";
    tool->PropertyName = "Cislo";
    tool->Style = 1;
    tool->DoIt();
    state.PauseTiming();
    labels = led = 0;
    if (TElement* output = tool->GetOutput()) {
      for (TElement* label : output->AsEntity()->Children()) {
        ++labels;
        for (TElement* c : label->AsEntity()->Children()) led += c->Is<TAnnotationAbscissa>() ? 1 : 0;
      }
    }
    unmatched = tool->FindElementByName("TXT")->AsEntity()->GetCount();
    w.world->FreeElement(tool);
    w.services.pump.ProcessMessages();
    state.ResumeTiming();
  }
  state.counters["labels"] = static_cast<double>(labels);
  state.counters["leaders"] = static_cast<double>(led);
  state.counters["unmatched"] = static_cast<double>(unmatched);
}
BENCHMARK(BM_TextsAndLinesIntoLabels)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace sulka
