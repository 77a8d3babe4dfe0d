#pragma once
// Small parcel models for the tests of the parcel-group tools: one
// cadastral area, groups with square geometry, parcels and parts, a forest
// model whose stand groups the groups link to, in the world of the forest
// tools' tests.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "forest_tools_fixture.h"
#include "forestmodel/forestunits.h"
#include "forestmodel/parcels.h"
#include "geometry/geometryclasses.h"
#include "geometry/rectentity.h"

namespace sulka::testing {

// An area of the given square metres, 100 m high, starting at x; 0 gives a
// ring without area (its vertices on one line).
inline TAreaElement* AreaOf(double x, double squareMetres) {
  if (squareMetres > 0) return Rect(x, 0, squareMetres / 100, 100);
  auto* a = new TAreaElement();
  a->SetRefPosition(5);
  a->AddXY(x, 50);
  a->AddXY(x + 5, 50);
  a->AddXY(x + 10, 50);
  a->RecalculateBoundsFromCoords();
  return a;
}

// A multi-area of the given parts.
inline TMultiAreaElement* Multi(std::vector<TAreaElement*> parts) {
  auto* m = new TMultiAreaElement();
  for (TAreaElement* p : parts) m->AddElement(p);
  return m;
}

class SkpTest : public ToolsWorldTest {
 public:
  void SetUp() override {
    ToolsWorldTest::SetUp();
    model = new Tgis_ParcelModel();
    area = model->FindOrCreateKatastr(600001);
    area->Nazev = "Zkušov";
    forest = new Tgis_ForestModel();
  }
  void TearDown() override {
    Deliver();
    for (TElement* e : owned) e->Free();
    owned.clear();
    model->Free();
    forest->Free();
    ToolsWorldTest::TearDown();
  }

  // A tool of the class, freed at the end of the test.
  template <class T>
  T* Tool() {
    auto* t = new T();
    owned.push_back(t);
    t->SetInput(model);
    return t;
  }

  Tgis_SkupinaParcel* Group(int32_t number, double vymera = 0, TGeometry* geometry = nullptr) {
    model->SetActualKatastr(area);
    Tgis_SkupinaParcel* g = area->FindOrCreateSkupinaParcel(number);
    g->SetVymera(vymera);
    g->KVAL_P = 1;
    if (geometry) g->SetGeometry(geometry);
    return g;
  }
  // A parcel of the area in the group (nil: in none).
  Tgis_Parcela* Parcel(Tgis_SkupinaParcel* group, int32_t number, double vymera) {
    Tgis_Parcela* p = area->FindOrCreateParcela(number, 0, -1, group);
    p->SetVymera(vymera);
    return p;
  }
  Tgis_ParcelaCast* Part(Tgis_Parcela* parcel, double vymera, bool parZar = true, TGeometry* geometry = nullptr) {
    Tgis_ParcelaCast* part = parcel->NewParCast();
    part->SetVymera(vymera);
    part->ParZar = parZar;
    if (geometry) part->SetGeometry(geometry);
    return part;
  }
  // A stand group of stand 1a1 linked directly to the group.
  Tgis_PorostniSkupina* StandGroup(Tgis_SkupinaParcel* group, std::string_view name, TGeometry* geometry) {
    Tgis_PorostniSkupina* sg = forest->FindOrCreateSkupinaByPath(1, 1, 1, "a", "1", name);
    if (geometry) sg->SetGeometry(geometry);
    if (group) group->SetNextSkupina(sg);
    return sg;
  }

  // The names of the result container's layers with their entry counts.
  static std::vector<std::string> LayersOf(TTool* tool) {
    std::vector<std::string> out;
    TEntity* c = tool->GetOutput() ? tool->GetOutput()->AsEntity() : nullptr;
    if (!c) return out;
    for (TElement* e : c->Children())
      if (TEntity* layer = e->AsEntity()) out.push_back(e->GetName() + "=" + std::to_string(layer->GetCount()));
    return out;
  }
  static TEntity* LayerNamed(TTool* tool, std::string_view name) {
    TEntity* c = tool->GetOutput() ? tool->GetOutput()->AsEntity() : nullptr;
    TElement* e = c ? c->FindElementByName(name) : nullptr;
    return e ? e->AsEntity() : nullptr;
  }

  Tgis_ParcelModel* model = nullptr;
  Tgis_Katastr* area = nullptr;
  Tgis_ForestModel* forest = nullptr;
  std::vector<TElement*> owned;
};

}  // namespace sulka::testing
