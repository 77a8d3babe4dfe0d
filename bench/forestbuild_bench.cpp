// The forest model built from layers: 50,000 stand groups on a grid of
// 250 x 200 squares of 20 m, in 50 compartments x 20 sub-compartments x
// 5 stands x 10 stand groups.
//  - from areas: 50,000 block area features with their keys, fixed areas and
//    parcel numbers in attribute bags, with a transfer model and the links
//    to a parcel model (200 parcel groups in 5 cadastral areas);
//  - from lines and label points: the 100,450 boundary segments of the grid
//    and a label point in each square; the areas are built from the lines
//    inside the run. BM_AreasFromGridLines times that part alone, for its
//    share.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "app/registerall.h"
#include "core/elements/attributes.h"
#include "core/tools/tool.h"
#include "core/tools/world.h"
#include "exchange/block/blockelements.h"
#include "forestmodel/builders/forestbuilder.h"
#include "forestmodel/forestunits.h"
#include "forestmodel/parcels.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "geometry/spatial/areasfromlines.h"
#include "platform/ui.h"
#include "support/platform/headlessservices.h"

namespace sulka {
namespace {

constexpr int kColumns = 250, kRows = 200, kGroups = kColumns * kRows;
constexpr double kSide = 20, kX0 = -720000, kY0 = -1050000;

// The keys of square k.
struct Keys {
  // From the widest unit down: compartment, sub-compartment, stand and stand group, then the
  // cadastral area and the parcel group.
  std::string odd, dil, por, sk, ku, skp;
};
// Each key is cut out of the running number, so all follow from k alone. Square 12345 has r = 345:
// compartment 13, sub-compartment "g" (345 / 50 = 6), stand 5 (34 % 5 + 1), stand group 6,
// cadastral area 2 and parcel group 50. A compartment is 1,000 squares, four full rows of the
// grid; a parcel group is one row.
Keys KeysOf(int k) {
  const int r = k % 1000;
  return {std::to_string(k / 1000 + 1),
          std::string(1, static_cast<char>('a' + r / 50)),
          std::to_string(r / 10 % 5 + 1),
          std::to_string(r % 10 + 1),
          std::to_string(k / 10000 + 1),
          std::to_string(k / 250 + 1)};
}

void FillBag(TPropertyGeometryElement* f, const Keys& keys) {
  auto* bag = new TDynamicProperties();
  // The first pair spells out its type and the braces after it follow. The pairs hold pointers
  // into keys, which has to live only until the loop ends.
  for (auto [name, value] : {std::pair<const char*, const std::string*>{"ODD", &keys.odd},
                             {"DIL", &keys.dil},
                             {"POR", &keys.por},
                             {"SK", &keys.sk},
                             {"KU", &keys.ku},
                             {"SKP", &keys.skp}})
    bag->SetPropertyText(name, *value);
  // The square's 20 x 20 m = 400 m² in hectares. The area run maps this property to FIXEDAREA.
  bag->SetPropertyText("PLOCHA", "0.04");
  f->SetProperties(bag);
}

TRectEntity* Layer(const char* name, TGeometryElementCollection* collection) {
  auto* layer = new TRectEntity();
  layer->SetName(name);
  layer->SetNextElement(collection);
  return layer;
}

// Each side is written once, so two neighbouring squares share one segment. Both loops compute a
// corner by the same expression, which makes the ends of meeting segments exactly equal.
TPolyLineCollection* GridLines() {
  auto* lines = new TPolyLineCollection();
  auto add = [&](double x1, double y1, double x2, double y2) {
    auto* f = new TMavelLineElement();
    auto* l = new TPolyLineElement();
    l->AddXY(x1, y1);
    l->AddXY(x2, y2);
    l->RecalculateBoundsFromCoords();
    f->SetGeometry(l);
    lines->AddElement(f);
  };
  // 201 rows of 250 horizontal sides, 50,250 segments.
  for (int j = 0; j <= kRows; ++j)
    for (int i = 0; i < kColumns; ++i)
      add(kX0 + i * kSide, kY0 + j * kSide, kX0 + (i + 1) * kSide, kY0 + j * kSide);
  // 251 columns of 200 vertical sides, 50,200 segments.
  for (int i = 0; i <= kColumns; ++i)
    for (int j = 0; j < kRows; ++j)
      add(kX0 + i * kSide, kY0 + j * kSide, kX0 + i * kSide, kY0 + (j + 1) * kSide);
  return lines;
}

// The layers of the area mode: a line and the 50,000 areas.
TRectEntity* AreaLayers() {
  auto* model = new TRectEntity();
  auto* lines = new TPolyLineCollection();
  auto* line = new TMavelLineElement();
  auto* g = new TPolyLineElement();
  g->AddXY(kX0, kY0);
  g->AddXY(kX0 + 1, kY0);
  line->SetGeometry(g);
  lines->SetNextElement(line);
  model->SetNextElement(Layer("LIN", lines));
  auto* areas = new TAreaCollection();
  for (int k = 0; k < kGroups; ++k) {
    // Squares run row by row: 12345 is column 95 of row 49, with its corner at -718100, -1049020.
    const double x = kX0 + (k % kColumns) * kSide, y = kY0 + (k / kColumns) * kSide;
    auto* a = new TAreaElement();
    a->AddXY(x, y);
    a->AddXY(x, y + kSide);
    a->AddXY(x + kSide, y + kSide);
    a->AddXY(x + kSide, y);
    a->RecalculateBoundsFromCoords();
    auto* f = new TMavelAreaElement();
    // Must equal the builder's SkupinaGroup, set in Builder.
    f->SetGroup(110);
    f->Cislo = k + 1;
    f->SetGeometry(a);
    FillBag(f, KeysOf(k));
    areas->SetNextElement(f);
  }
  model->SetNextElement(Layer("ARE", areas));
  return model;
}

// The layers of the lines-and-points mode: a label point in each square.
TRectEntity* PointLayers() {
  auto* model = new TRectEntity();
  auto* points = new TPointCollection();
  for (int k = 0; k < kGroups; ++k) {
    auto* p = new TPointElement();
    // Half a cell in from the corner, 10 m from every side, so the point is clearly inside one
    // square. In the y below, the integer division gives the row before the half is added.
    p->SetMinX(kX0 + (k % kColumns + 0.5) * kSide);
    p->SetMinY(kY0 + (k / kColumns + 0.5) * kSide);
    auto* f = new TMavelPointElement();
    f->SetGroup(110);
    f->Cislo = k + 1;
    f->SetGeometry(p);
    // The same keys as in the area mode, so both runs are expected to give the same 50,000 stand
    // groups.
    FillBag(f, KeysOf(k));
    points->SetNextElement(f);
  }
  model->SetNextElement(Layer("PNT", points));
  return model;
}

// Holds the settings both modes share; the caller adds the layers and frees the tool. The property
// names have to match those FillBag writes. No feature here is put into group 100, so stands come
// only from the keys.
TCreateForestModel* Builder(Tgis_ForestModel* model) {
  auto* tool = new TCreateForestModel();
  tool->SetForestModel(model);
  tool->SkupinaGroup = 110;
  tool->PorostGroup = 100;
  tool->OddeleniPropertyName = "ODD";
  tool->DilecPropertyName = "DIL";
  tool->PorostPropertyName = "POR";
  tool->SkupinaPropertyName = "SK";
  tool->KatastrPropertyName = "KU";
  tool->SkupinaParcelPropertyName = "SKP";
  return tool;
}

// Walks the model with a stack of its own instead of recursion. A stand group is counted and not
// entered; other elements are entered only if they are entities, and only children that are forest
// units or model collections are followed.
int64_t StandGroups(Tgis_ForestModel* model) {
  int64_t n = 0;
  std::vector<TElement*> todo{model};
  while (!todo.empty()) {
    TElement* e = todo.back();
    todo.pop_back();
    if (e->Is<Tgis_PorostniSkupina>()) {
      ++n;
      continue;
    }
    if (TEntity* en = e->AsEntity())
      for (TElement* c : en->Children())
        if (c->Is<Tgis_ForestUnit>() || c->Is<Tgis_ForestModelCollection>()) todo.push_back(c);
  }
  return n;
}

// Times TransferToModel alone. The layers are built once and serve all iterations, while the
// model, parcel model and tool are made new with the clock stopped, so each run fills an empty
// model.
void BM_ForestModelFromAreas(benchmark::State& state) {
  RegisterAllClasses();
  ScopedHeadlessServices services;
  auto* world = new TWorld();
  TRectEntity* layers = AreaLayers();
  int64_t groups = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto* model = new Tgis_ForestModel();
    auto* parcels = new Tgis_ParcelModel();
    TCreateForestModel* tool = Builder(model);
    tool->SetParcelModel(parcels);
    tool->GetTransferModel()->AddValue("PLOCHA", "FIXEDAREA");
    tool->SetLayerModel(layers);
    state.ResumeTiming();
    tool->TransferToModel();
    state.PauseTiming();
    groups = StandGroups(model);
    // Marks the benchmark as failed but does not leave the function, so the cleanup below still
    // runs.
    if (tool->Error != 0) state.SkipWithError("the run failed");
    // The layers stay for the next run.
    tool->SetElementToRemove(layers);
    tool->Free();
    model->Free();
    parcels->Free();
    services.pump.ProcessMessages();
    state.ResumeTiming();
  }
  layers->Free();
  world->Free();
  state.counters["stand_groups"] = static_cast<double>(groups);
  state.SetItemsProcessed(state.iterations() * kGroups);
  // Checks the count left by the last iteration: one stand group for each square.
  if (groups != kGroups) state.SkipWithError("stand groups missing");
}
// Three iterations regardless of how long they take, reported in wall-clock time.
BENCHMARK(BM_ForestModelFromAreas)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_ForestModelFromLinesAndPoints(benchmark::State& state) {
  RegisterAllClasses();
  ScopedHeadlessServices services;
  auto* world = new TWorld();
  TRectEntity* layers = PointLayers();
  TPolyLineCollection* lines = GridLines();
  int64_t groups = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto* model = new Tgis_ForestModel();
    TCreateForestModel* tool = Builder(model);
    tool->CreateByLinesAndPoints = true;
    // The lines go in beside the layer model, which holds only the label points; both are reused
    // by every iteration and freed after the loop.
    tool->SetLinesLayer(lines);
    tool->SetLayerModel(layers);
    state.ResumeTiming();
    tool->TransferToModel();
    // Pumped before the clock stops, so work the run leaves in the message queue counts towards
    // its time. The area run pumps only while paused.
    services.pump.ProcessMessages();
    state.PauseTiming();
    groups = StandGroups(model);
    if (tool->Error != 0) state.SkipWithError("the run failed");
    tool->SetElementToRemove(layers);
    tool->Free();
    model->Free();
    services.pump.ProcessMessages();
    state.ResumeTiming();
  }
  layers->Free();
  lines->Free();
  world->Free();
  state.counters["stand_groups"] = static_cast<double>(groups);
  state.SetItemsProcessed(state.iterations() * kGroups);
  if (groups != kGroups) state.SkipWithError("stand groups missing");
}
BENCHMARK(BM_ForestModelFromLinesAndPoints)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The part of the lines-and-points run that builds the areas.
void BM_AreasFromGridLines(benchmark::State& state) {
  // Uses the same GridLines as the run above, so the two times can be set against each other.
  // Making the tool and pumping the messages are timed; counting and freeing are not.
  RegisterAllClasses();
  ScopedHeadlessServices services;
  auto* world = new TWorld();
  TPolyLineCollection* lines = GridLines();
  int64_t areas = 0;
  for (auto _ : state) {
    auto* tool = new TCreateAreasFromLinesTool();
    tool->SetInput(lines);
    tool->DoIt();
    services.pump.ProcessMessages();
    state.PauseTiming();
    TElement* out = tool->GetOutput();
    // A null output or one that is no entity counts as 0 and so fails the check after the loop.
    areas = out && out->AsEntity() ? out->AsEntity()->GetCount() : 0;
    if (out) out->Free();
    tool->Free();
    state.ResumeTiming();
  }
  lines->Free();
  world->Free();
  state.counters["areas"] = static_cast<double>(areas);
  // One area for each square: too few or too many both fail.
  if (areas != kGroups) state.SkipWithError("areas missing");
}
BENCHMARK(BM_AreasFromGridLines)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
}  // namespace sulka
