#pragma once
// A running world whose "DATA" holds a small forest model and a parcel
// model, headless widgets and a finder in a plain owner (no map window).
//
// The forest: unit 1 > district 2 > compartment 3 > sub-compartment A >
// stand a with the groups "1a" (0..100 x 0..100) and "2b" (100..200),
// stand b with the group "3" (200..300); district 5 > compartment 7 >
// sub-compartment B > stand c with the group "4" (300..400 x 0..50).
//
// The cadastre: area 600 "Alfa" with a geometry of its own over
// 0..200 x 0..200, the parcel group 12 with the parcel "1" (part over
// 0..200 x 0..100) and "2/1" (part over 100..200 x 100..150), the group 13
// with the parcel "3" (part over 0..100 x 100..150) and, as its own part,
// the part of "2/1"; area 700 without name, geometry or groups, with the
// parcel "5/1" (part over 200..300 x 0..100).

#include <gtest/gtest.h>

#include <string>

#include "core/tools/world.h"
#include "forestmodel/forestunits.h"
#include "forestmodel/parcels.h"
#include "forestui/finder.h"
#include "geometry/geometryclasses.h"
#include "support/platform/headlessservices.h"
#include "ui/widgets.h"

namespace sulka::testing {

inline TAreaElement* FinderSquare(double minX, double minY, double maxX, double maxY) {
  auto* a = new TAreaElement();
  a->AddXY(minX, minY);
  a->AddXY(minX, maxY);
  a->AddXY(maxX, maxY);
  a->AddXY(maxX, minY);
  a->RecalculateBoundsFromCoords();
  return a;
}

// The forest units and cadastral elements below a container, itself left out.
inline int CountBelow(TElement* e) {
  TEntity* list = e ? e->AsEntity() : nullptr;
  if (!list) return 0;
  int n = 0;
  for (TElement* c : list->Children()) {
    if (c && (c->Is<Tgis_ForestUnit>() || c->Is<Tgis_KatastralElement>())) ++n;
    n += CountBelow(c);
  }
  return n;
}

class FinderTest : public ::testing::Test {
 public:  // the cases of a table reach the fixture
  void SetUp() override {
    world = new TWorld();
    data = new TRectEntity();
    data->SetName("DATA");
    world->GetObjectModel()->SetNextElement(data);
    forest = new Tgis_ForestModel();
    data->SetNextElement(forest);
    parcels = new Tgis_ParcelModel();
    data->SetNextElement(parcels);

    g1a = forest->FindOrCreateSkupinaByPath(1, 2, 3, "A", "a", "1a");
    g1a->SetGeometry(FinderSquare(0, 0, 100, 100));
    g2b = forest->FindOrCreateSkupinaByPath(1, 2, 3, "A", "a", "2b");
    g2b->SetGeometry(FinderSquare(100, 0, 200, 100));
    g3 = forest->FindOrCreateSkupinaByPath(1, 2, 3, "A", "b", "3");
    g3->SetGeometry(FinderSquare(200, 0, 300, 100));
    g4 = forest->FindOrCreateSkupinaByPath(1, 5, 7, "B", "c", "4");
    g4->SetGeometry(FinderSquare(300, 0, 400, 50));
    forest->SetActualLHC(nullptr);

    Tgis_Katastr* alfa = parcels->FindOrCreateKatastr(600);
    alfa->Nazev = "Alfa";
    alfa->SetGeometry(FinderSquare(0, 0, 200, 200));
    skp12 = alfa->FindOrCreateSkupinaParcel(12);
    skp13 = alfa->FindOrCreateSkupinaParcel(13);
    parcels->AutoCreate = true;
    p1 = Parcel(alfa, skp12, "1", 0, 0, 200, 100);
    Tgis_Parcela* p21 = Parcel(alfa, skp12, "2/1", 100, 100, 200, 150);
    Parcel(alfa, skp13, "3", 0, 100, 100, 150);
    skp13->SetNextParCast(p21->GetElement(0));
    Tgis_Katastr* beta = parcels->FindOrCreateKatastr(700);
    p51 = Parcel(beta, nullptr, "5/1", 200, 0, 300, 100);
    parcels->AutoCreate = false;
    parcels->SetActualKatastr(nullptr);

    finder = new TLHCFinderFrame();
    finder->SetName("Hledani");
    owner = new TTechnology();
    world->SetNextElement(owner);
    owner->AddTool(finder);
  }
  void TearDown() override { world->Free(); }

  Tgis_Parcela* Parcel(Tgis_Katastr* area, Tgis_SkupinaParcel* group, const char* name, double minX, double minY,
                       double maxX, double maxY) {
    parcels->SetActualKatastr(area);
    parcels->SetActualSkupinaParcel(group);
    parcels->SetParcela_CisloPodlomeni(name);
    Tgis_Parcela* p = parcels->GetActualParcela();
    parcels->NewParCast()->SetGeometry(FinderSquare(minX, minY, maxX, maxY));
    return p;
  }

  TLHCFinder_Form& Form() {
    TLHCFinder_Form* f = finder->FinderForm();
    if (!f) throw std::runtime_error("the finder is closed");
    return *f;
  }
  // The user picks the item of the list: the box's choice runs its handler.
  void Choose(const char* box, const std::string& item) {
    IControl* c = Form().Ctl(box);
    const auto items = c->Items();
    const auto it = std::find(items.begin(), items.end(), item);
    ASSERT_NE(it, items.end()) << box << " has no item " << item;
    c->SetItemIndex(-1);
    c->SetItemIndex(static_cast<int32_t>(it - items.begin()));
  }
  std::string Labels(std::initializer_list<const char*> names) {
    std::string out;
    for (const char* n : names) out += (out.empty() ? "" : "|") + Form().Text(n);
    return out;
  }
  std::string ForestLabels() { return Labels({"l_LHC", "l_LS", "l_Oddeleni", "l_Dilec", "l_Porost", "l_Skupina"}); }
  std::string ParcelLabels() { return Labels({"l_KU", "l_SKP", "l_PAR"}); }
  static std::string Joined(const std::vector<std::string>& items) {
    std::string out;
    for (const auto& s : items) out += (out.empty() ? "" : ",") + s;
    return out;
  }

  ScopedHeadlessServices services;
  ScopedDialogDriver driver;
  TWorld* world = nullptr;
  TRectEntity* data = nullptr;
  Tgis_ForestModel* forest = nullptr;
  Tgis_ParcelModel* parcels = nullptr;
  Tgis_PorostniSkupina *g1a = nullptr, *g2b = nullptr, *g3 = nullptr, *g4 = nullptr;
  Tgis_SkupinaParcel *skp12 = nullptr, *skp13 = nullptr;
  Tgis_Parcela *p1 = nullptr, *p51 = nullptr;
  TTechnology* owner = nullptr;
  TLHCFinderFrame* finder = nullptr;
};

}  // namespace sulka::testing
