#pragma once
// A running world whose "DATA" holds a small parcel model and an owner
// list, headless widgets, a fresh dialog driver and a parcel dialog.
//
// Territory 600 "Vranov": group 12 (0..100 x 0..100) holding parcel 100
// with one part over it, owned by "41234"; group 13 (100..200) holding
// parcel 200 with one part. Territory 700 "Šafov" is empty. Nothing lies
// over 300..400.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/elements/owned.h"
#include "core/tools/world.h"
#include "dialog_fixture.h"
#include "forestmodel/owners.h"
#include "forestmodel/parcels.h"
#include "forestui/katastrpdialog.h"
#include "geometry/geometryclasses.h"
#include "lhcp_fixture.h"
#include "support/platform/headlessservices.h"
#include "ui/widgets.h"

namespace sulka::testing {

// The whole parcel model and owner list as text.
inline std::string ParcelSnapshot(Tgis_ParcelModel* m, Tgis_Majitele* owners) {
  std::string out;
  auto owner = [](const Tgis_KatastralElement* e) {
    Tgis_Majitel* o = e->GetMajitel();
    return o ? o->Cislo : std::string("-");
  };
  for (TElement* e : m->Children()) {
    auto* k = e->As<Tgis_Katastr>();
    if (!k) continue;
    out += "KU " + k->GetName() + " maj=" + owner(k) + "\n";
    if (Tgis_SkupinyParcel* gs = k->GetSkupinyParcel())
      for (TElement* ge : gs->Children()) {
        auto* g = ge->As<Tgis_SkupinaParcel>();
        out += " SKP " + g->GetName() + " geo=" + std::to_string(AreaCount(g)) + " vym=" +
               std::to_string(g->GetVymera()) + " kat=" + std::to_string(g->KATPAR_KOD) + " z=" +
               std::to_string(g->Znacka) + " par=" + std::to_string(g->GetParcely() ? g->GetParcely()->GetCount() : 0) +
               " cast=" + std::to_string(g->GetParCasti() ? g->GetParCasti()->GetCount() : 0) + "\n";
      }
    if (Tgis_KParcely* ps = k->GetParcely())
      for (TElement* pe : ps->Children()) {
        auto* p = pe->As<Tgis_Parcela>();
        out += " PAR " + p->GetName() + " skp=" + std::to_string(p->GetSKUPAR_CIS()) + " vym=" +
               std::to_string(p->GetVymera()) + " lv=" + std::to_string(p->LV) + "\n";
        for (TElement* ce : p->Children())
          if (auto* c = ce->As<Tgis_ParcelaCast>())
            out += "  CAST skp=" + std::to_string(c->GetSKUPAR_CIS()) + " geo=" + std::to_string(AreaCount(c)) +
                   " vym=" + std::to_string(c->GetVymera()) + " pk=" + std::to_string(c->PKCIS) +
                   " maj=" + owner(c) + " z=" + std::to_string(c->Znacka) + "\n";
      }
  }
  for (TElement* e : owners->Children()) out += "MAJ " + e->As<Tgis_Majitel>()->Cislo + "\n";
  return out;
}

class KatastrPTest : public ::testing::Test {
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
    obec = owners->FindOrCreateMajitel("41234");
    obec->Jmeno = "Obec";
    obec->Prijmeni = "Vranov";
    obec->Adresa = "Náměstí 1";

    Tgis_Katastr* ku = parcels->FindOrCreateKatastr(600);
    ku->Nazev = "Vranov";
    skp12 = parcels->FindOrCreateSkupinaParcel(12);
    skp12->SetGeometry(Square(0, 0, 100, 100));
    skp12->KATPAR_KOD = 10;
    par100 = parcels->FindOrCreateParcela(100, 0, 0);
    cast100 = parcels->NewParCast();
    cast100->SetGeometry(Square(0, 0, 100, 100));
    cast100->SetMajitel(obec);
    skp13 = parcels->FindOrCreateSkupinaParcel(13);
    skp13->SetGeometry(Square(100, 0, 200, 100));
    par200 = parcels->FindOrCreateParcela(200, 0, 0);
    cast200 = parcels->NewParCast();
    cast200->SetGeometry(Square(100, 0, 200, 100));
    parcels->FindOrCreateKatastr(700)->Nazev = "Šafov";
    parcels->SetActualKatastr(nullptr);
    parcels->SetUpdateAll(true);

    dialog = new TKatastrPDialog();
    dialog->PAR = true;
    dialog->Color = 5;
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

  Tgis_Katastr* KU(int32_t n) {
    for (TElement* e : parcels->Children())
      if (auto* k = e->As<Tgis_Katastr>(); k && k->GetCislo() == n) return k;
    return nullptr;
  }

  // Runs the dialog for the area (and the feature holding it, none for a
  // new area) with the answer queued.
  void Run(TAreaElement* area, TElement* feature, DialogAnswer answer) {
    DialogDriver::Instance().Queue(std::move(answer));
    dialog->SetInput(area);
    dialog->SetOutput(feature);
    dialog->DoIt();
    if (TElement* out = dialog->GetOutput()) loose.push_back(HandleOf(out));
  }

  std::string Snapshot() { return ParcelSnapshot(parcels, owners); }

  ScopedHeadlessServices services;
  ScopedDialogDriver driver;
  TWorld* world = nullptr;
  TRectEntity* data = nullptr;
  Tgis_ParcelModel* parcels = nullptr;
  Tgis_Majitele* owners = nullptr;
  Tgis_Majitel* obec = nullptr;
  Tgis_SkupinaParcel *skp12 = nullptr, *skp13 = nullptr;
  Tgis_Parcela *par100 = nullptr, *par200 = nullptr;
  Tgis_ParcelaCast *cast100 = nullptr, *cast200 = nullptr;
  TKatastrPDialog* dialog = nullptr;
  std::vector<int32_t> loose;
};

}  // namespace sulka::testing
