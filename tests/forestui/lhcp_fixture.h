#pragma once
// A running world whose "DATA" holds a small forest model, a parcel model
// and a taxator list, headless widgets, a fresh dialog driver and a stand
// dialog.
//
// The forest: unit 1 > district 2 > compartment 3 > sub-compartment A >
// stand a with the groups "1a" (0..100 x 0..100) and "2b" (100..200),
// stand b with the group "3" (200..300). The cadastre: territory 600 with
// the parcel group 12 with one parcel whose part lies over 0..200; nothing
// over 200..300.

#include <gtest/gtest.h>

#include <string>

#include "core/elements/owned.h"
#include "core/tools/world.h"
#include "dialog_fixture.h"
#include "forestmodel/forestunits.h"
#include "forestmodel/parcels.h"
#include "forestmodel/persons.h"
#include "forestui/lhcpdialog.h"
#include "geometry/geometryclasses.h"
#include "support/platform/headlessservices.h"
#include "ui/widgets.h"

namespace sulka::testing {

// "1/2/3/A/a/1a": the unit's path in the model, "-" for a missing level.
inline std::string PathOf(Tgis_ForestUnit* u) {
  if (!u) return "<none>";
  auto name = [](TElement* e) { return e ? e->GetName() : std::string("-"); };
  std::string path = name(u->Get_LHC()) + "/" + name(u->Get_LS()) + "/" + name(u->Get_Oddeleni()) + "/" +
                     name(u->Get_Dilec());
  if (u->Is<Tgis_Porost>()) return path + "/" + u->GetName();
  return path + "/" + name(u->Get_Porost()) + "/" + u->GetName();
}

class LHCPTest : public ::testing::Test {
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
    taxators = new Tgis_Taxator_Collection();
    data->SetNextElement(taxators);

    g1a = forest->FindOrCreateSkupinaByPath(1, 2, 3, "A", "a", "1a");
    g1a->SetGeometry(Square(0, 0, 100, 100));
    g2b = forest->FindOrCreateSkupinaByPath(1, 2, 3, "A", "a", "2b");
    g2b->SetGeometry(Square(100, 0, 200, 100));
    g3 = forest->FindOrCreateSkupinaByPath(1, 2, 3, "A", "b", "3");
    g3->SetGeometry(Square(200, 0, 300, 100));
    forest->SetActualLHC(nullptr);

    Tgis_Katastr* ku = parcels->FindOrCreateKatastr(600);
    parcels->SetActualKatastr(ku);
    skp = parcels->FindOrCreateSkupinaParcel(12);
    skp->KATPAR_KOD = 10;
    skp->SetGeometry(Square(0, 0, 200, 100));
    // The dialog finds the group under an area through its parcels' parts.
    parcels->AutoCreate = true;
    parcels->SetParcela_CisloPodlomeni("1");
    parcels->AutoCreate = false;
    parcels->NewParCast()->SetGeometry(Square(0, 0, 200, 100));
    parcels->SetActualKatastr(nullptr);
    parcels->SetUpdateAll(true);

    dialog = new TLHCPDialog();
    dialog->DET = true;
    dialog->KATSList = "10,20";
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

  // The group at the path, found without creating anything; nil when none.
  Tgis_PorostniSkupina* Group(int32_t lhc, int32_t ls, int32_t odd, const char* dil, const char* por,
                              const char* sk) {
    forest->SetActualLHC(nullptr);
    if (!forest->FindLHC(lhc) || !forest->FindLS(ls) || !forest->FindOddeleni(odd) || !forest->FindDilec(dil) ||
        !forest->FindPorost(por))
      return nullptr;
    return forest->FindSkupina(sk);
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

  ScopedHeadlessServices services;
  ScopedDialogDriver driver;
  TWorld* world = nullptr;
  TRectEntity* data = nullptr;
  Tgis_ForestModel* forest = nullptr;
  Tgis_ParcelModel* parcels = nullptr;
  Tgis_Taxator_Collection* taxators = nullptr;
  Tgis_PorostniSkupina *g1a = nullptr, *g2b = nullptr, *g3 = nullptr;
  Tgis_SkupinaParcel* skp = nullptr;
  TLHCPDialog* dialog = nullptr;
  std::vector<int32_t> loose;
};

}  // namespace sulka::testing
