// The parcel model built from layers: 100,000 parcel parts (two of each of
// 50,000 parcels) in 200 cadastral areas of 25 parcel groups, with the area
// and group features, owners (1,000) and a transfer model, the parts in a
// shuffled order so that every find goes through the model's indexes and not
// the current element. Only the transfer step is timed; the features are
// made in memory, as a reader would leave them, before it.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "support/platform/headlessservices.h"
#include "app/registerall.h"
#include "core/elements/attributes.h"
#include "core/elements/valueelements.h"
#include "exchange/block/blockelements.h"
#include "forestmodel/builders/parcelbuilder.h"
#include "forestmodel/owners.h"
#include "forestmodel/parcels.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "platform/ui.h"

namespace sulka {
namespace {

// The product is 200 x 25 x 10 x 2 = 100,000 parts. The check after each run and the item rate are
// both derived from it, so a change of size here carries through.
constexpr int kAreas = 200, kGroups = 25, kParcelsPerGroup = 10, kPartsPerParcel = 2, kOwners = 1000;
// These numbers mark the kind of each feature. The tool is given the same three below, so the two
// sides must stay in step.
constexpr int kKatastr = 1, kSkupina = 2, kParcela = 3;
constexpr int kParts = kAreas * kGroups * kParcelsPerGroup * kPartsPerParcel;

// Returns a new square with its lower left corner at (x, y); the caller has to put it into a
// collection. Attributes are stored as text, numbers included.
TMavelAreaElement* Feature(int group, double x, double y, double side,
                           std::initializer_list<std::pair<const char*, std::string>> attributes) {
  // Four corners are enough: the first is not repeated at the end. The bounds come from the
  // vertices, so they are computed after the last one.
  auto* ring = new TAreaElement();
  ring->AddXY(x, y);
  ring->AddXY(x, y + side);
  ring->AddXY(x + side, y + side);
  ring->AddXY(x + side, y);
  ring->RecalculateBoundsFromCoords();
  auto* f = new TMavelAreaElement();
  f->SetGroup(group);
  f->SetGeometry(ring);
  auto* bag = new TDynamicProperties();
  for (const auto& [name, value] : attributes) bag->SetPropertyText(name, value);
  f->SetProperties(bag);
  return f;
}

// The layers of the map: areas first, groups next, then the parts shuffled.
TRectEntity* MapLayers() {
  // Parts wait here while areas and groups go straight into the collection, so the shuffle cannot
  // move a part ahead of its area or group.
  std::vector<TGeometryElement*> parts;
  parts.reserve(kParts);
  auto* areas = new TAreaCollection();
  int owner = 0;
  for (int a = 0; a < kAreas; ++a) {
    const std::string ku = std::to_string(600 + a);
    // Twenty areas to a row: area 23 starts at x = 3 * 2000 = 6000, y = 1 * 2000 = 2000.
    const double ax = (a % 20) * 2000.0, ay = (a / 20) * 2000.0;
    areas->SetNextElement(Feature(kKatastr, ax, ay, 2000, {{"KU", ku}}));
    for (int g = 0; g < kGroups; ++g) {
      const std::string skp = std::to_string(g + 1);
      const double gx = ax + (g % 5) * 400.0, gy = ay + (g / 5) * 400.0;
      areas->SetNextElement(Feature(kSkupina, gx, gy, 400, {{"KU", ku}, {"SKP", skp}}));
      for (int p = 0; p < kParcelsPerGroup; ++p)
        for (int c = 0; c < kPartsPerParcel; ++c) {
          // Numbers run from 1 to 250 and start again in the next area. Group index 3 with p = 4
          // gives 35, and PARCIS "35/1". Both parts of a parcel get the same text, which is what
          // makes them one parcel. The owner counter steps per part instead, so the first parcel's
          // parts name owners 1 and 2, and after 1000 it returns to 1.
          const int number = g * kParcelsPerGroup + p + 1;
          parts.push_back(Feature(kParcela, gx + p * 40.0, gy + c * 40.0, 40,
                                  {{"KU", ku},
                                   {"SKP", skp},
                                   {"PARCIS", std::to_string(number) + "/" + std::to_string(p % 3)},
                                   {"DRUH", p % 4 == 0 ? "4" : "2"},
                                   {"VL", std::to_string(1 + owner++ % kOwners)},
                                   {"VYM", c == 0 ? "0.12" : "0.05"}}));
        }
    }
  }
  // A fixed seed, set anew on every call, gives each run the same order, so the runs stay
  // comparable.
  std::mt19937 random(612);
  std::shuffle(parts.begin(), parts.end(), random);
  for (TGeometryElement* f : parts) areas->SetNextElement(f);
  auto* lines = new TPolyLineCollection();
  auto* line = new TMavelLineElement();
  auto* geometry = new TPolyLineElement();
  geometry->AddXY(0, 0);
  geometry->AddXY(40000, 0);
  geometry->RecalculateBoundsFromCoords();
  line->SetGeometry(geometry);
  lines->SetNextElement(line);
  auto* model = new TRectEntity();
  // The first pair spells out its type because the two collections are of different classes and
  // the list needs one common pointer type.
  for (auto [name, collection] : {std::pair<const char*, TElement*>{"LIN", lines}, {"ARE", areas}}) {
    auto* layer = new TRectEntity();
    layer->SetName(name);
    layer->SetNextElement(collection);
    model->SetNextElement(layer);
  }
  return model;
}

void BM_ParcelModelFromHundredThousandParts(benchmark::State& state) {
  RegisterAllClasses();
  ScopedHeadlessServices services;
  int64_t parcels = 0;
  for (auto _ : state) {
    // Fresh models for every run: a second transfer into filled ones would find parcels instead of
    // creating them.
    state.PauseTiming();
    auto* model = new Tgis_ParcelModel();
    auto* owners = new Tgis_Majitele();
    auto* tool = new TCreateParcelModel();
    tool->Comment = "Katastr";
    tool->SetParcelModel(model);
    tool->SetMajitele(owners);
    tool->KatastrGroup = kKatastr;
    tool->SkupinaParcelGroup = kSkupina;
    tool->ParcelaGroup = kParcela;
    tool->KatastrPropertyName = "KU";
    tool->SkupinaParcelPropertyName = "SKP";
    tool->ParcisPropertyName = "PARCIS";
    // The map writes both numbers of a parcel into the one PARCIS text.
    tool->ParcisPodInOne = true;
    tool->PARSKUKNPropertyName = "DRUH";
    tool->VlastnikPropertyName = "VL";
    tool->GetTransferModel()->AddValue("VYM", "Vymera");
    tool->SetLayerModel(MapLayers());
    state.ResumeTiming();

    tool->TransferToModel();

    state.PauseTiming();
    if (tool->Error != 0) state.SkipWithError("the build failed");
    parcels = 0;
    for (TElement* k : model->Children())
      if (auto* area = k->As<Tgis_Katastr>(); area && area->GetParcely()) parcels += area->GetParcely()->GetCount();
    // Expects 100,000 / 2 = 50,000 parcels and 1,000 owners, so a run that drops or doubles any is
    // not reported as a time.
    if (parcels != kParts / kPartsPerParcel || owners->GetCount() != kOwners)
      state.SkipWithError("the model is not what the map holds");
    tool->Free();
    model->Free();
    owners->Free();
    services.pump.ProcessMessages();
    // The clock must be running again when the loop comes round, since the next pass, or the end
    // of the loop, stops it.
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kParts);
  state.counters["parcels"] = static_cast<double>(parcels);
}
// The count is fixed because the untimed setup is far from free and would be repeated while the
// library searched for one.
BENCHMARK(BM_ParcelModelFromHundredThousandParts)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
}  // namespace sulka
