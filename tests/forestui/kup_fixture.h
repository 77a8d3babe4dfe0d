#pragma once
// A running world whose "DATA" holds a small parcel model and an owner
// list, headless widgets, a fresh dialog driver and a territory dialog.
//
// Territory 600 "Vranov" (one area 0..100 x 0..100, owner 41234, ORP 6214,
// region CZ064), territory 700 "Šafov" (two areas: 200..300 and 400..500);
// owners 41234 and 1052.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/tools/world.h"
#include "dialog_fixture.h"
#include "forestmodel/owners.h"
#include "forestmodel/parcels.h"
#include "forestui/kupdialog.h"
#include "geometry/geometryclasses.h"
#include "lhcp_fixture.h"
#include "support/platform/headlessservices.h"
#include "ui/widgets.h"

namespace sulka::testing {

class KUPTest : public ::testing::Test {
 public:  // the cases of a table reach the fixture
  void SetUp() override {
    world = new TWorld();
    data = new TRectEntity();
    data->SetName("DATA");
    world->GetObjectModel()->SetNextElement(data);
    parcels = new Tgis_ParcelModel();
    data->SetNextElement(parcels);
    owners = new Tgis_Majitele();
    data->SetNextElement(owners);
    // Not in order, so that the list shows sorted.
    owners->FindOrCreateMajitel("41234");
    owners->FindOrCreateMajitel("1052");

    k700 = parcels->FindOrCreateKatastr(700);
    k700->Nazev = "Šafov";
    k700->SetGeometry(Square(200, 0, 300, 100));
    k700->SetNextGeometry(Square(400, 0, 500, 100));
    k600 = parcels->FindOrCreateKatastr(600);
    k600->Nazev = "Vranov";
    k600->KU_KOD_ = 78;
    k600->ORP = 6214;
    k600->ORP_Nazev = "Znojmo";
    k600->Kraj = "CZ064";
    k600->Kraj_Nazev = "Jihomoravský kraj";
    k600->SetGeometry(Square(0, 0, 100, 100));
    k600->SetMajitel(owners->FindMajitel("41234"));
    parcels->SetActualKatastr(nullptr);

    dialog = new TKUPDialog();
    dialog->Color = 12;
  }
  void TearDown() override {
    dialog->Free();
    FreeLoose(loose);
    world->Free();
  }

  // A new area the user drew; freed with the fixture unless a model took it.
  TAreaElement* NewArea(double minX, double minY, double maxX, double maxY) {
    return NewLooseArea(loose, minX, minY, maxX, maxY);
  }

  // The territory's second area (territory 700 has two).
  TAreaElement* SecondArea(Tgis_Katastr* k) {
    return static_cast<TAreaElement*>(static_cast<TEntity*>(k->GetGeometry())->GetElement(1));
  }

  void Run(TAreaElement* area, TElement* territory, DialogAnswer answer) {
    DialogDriver::Instance().Queue(std::move(answer));
    dialog->SetInput(area);
    dialog->SetOutput(territory);
    dialog->DoIt();
  }

  // Every territory in the model's order with its attributes, area count
  // and owner, then the owners: what a refused filing must leave alone.
  std::string Snapshot() {
    std::string out;
    for (TElement* e : parcels->Children()) {
      auto* k = e ? e->As<Tgis_Katastr>() : nullptr;
      if (!k) continue;
      out += k->GetName() + " " + std::to_string(k->KU_KOD_) + " " + k->Nazev + " " + std::to_string(k->ORP) +
             " " + k->ORP_Nazev + " " + k->Kraj + " " + k->Kraj_Nazev + " areas=" + std::to_string(AreaCount(k)) +
             " owner=" + k->GetVlastnik() + " z=" + std::to_string(k->Znacka) + " b=" + std::to_string(k->Barva) +
             "\n";
    }
    // The dialog sorts the owner list by number: the order is no change.
    std::vector<std::string> names;
    for (TElement* e : owners->Children()) names.push_back(e->GetName());
    std::sort(names.begin(), names.end());
    for (const std::string& n : names) out += "owner " + n + "\n";
    return out;
  }

  ScopedHeadlessServices services;
  ScopedDialogDriver driver;
  TWorld* world = nullptr;
  TRectEntity* data = nullptr;
  Tgis_ParcelModel* parcels = nullptr;
  Tgis_Majitele* owners = nullptr;
  Tgis_Katastr *k600 = nullptr, *k700 = nullptr;
  TKUPDialog* dialog = nullptr;
  std::vector<int32_t> loose;
};

// Chooses the item of the look-up box as the user would.
inline void Choose(IForm& form, const char* box, const std::string& item) {
  IControl* c = form.FindControl(box);
  const std::vector<std::string> items = c->Items();
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i] == item) return c->SetItemIndex(static_cast<int32_t>(i));
  ADD_FAILURE() << box << " offers no " << item;
}

}  // namespace sulka::testing
