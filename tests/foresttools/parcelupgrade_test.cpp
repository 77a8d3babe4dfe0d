// The parcel-model maintenance tools over small models made in code: a
// version-1 model with parcels drawn as single and multi-part areas, empty
// parts, parcels, groups, areas and owners, groups to renumber and areas to
// colour, and runs that end before changing anything.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/commands/commandline.h"
#include "core/elements/attributes.h"
#include "core/elements/owned.h"
#include "forestmodel/owners.h"
#include "forestmodel/parcels.h"
#include "forestmodel/tools/parcelcleanup.h"
#include "forestmodel/tools/parcelupgrade.h"
#include "geometry/geometryclasses.h"
#include "geometry/rectentity.h"
#include "forest_tools_fixture.h"
#include "skp_fixture.h"

namespace sulka::testing {
namespace {

// Hangs a parcel model, an owner list and an area layer under holder, where scripts can reach them
// by name. The tests fill them with OldParcel or the model's own FindOrCreate calls, run a tool,
// and read the result back through Numbers, PartsOf and LastBox. The pointers are shortcuts into
// that tree.
class MaintenanceTest : public ParcelToolsTest {
 protected:
  void SetUp() override {
    ParcelToolsTest::SetUp();
    model = new Tgis_ParcelModel();
    model->SetName("KATASTR");
    holder->SetNextElement(model);
    owners = new Tgis_Majitele();
    owners->SetName("VLASTNICI");
    holder->SetNextElement(owners);
    layer = new TAreaCollection();
    layer->SetName("PARCELY");
    holder->SetNextElement(layer);
  }
  // A parcel of version 1: in its group only, a feature of the layer.
  Tgis_Parcela* OldParcel(Tgis_SkupinaParcel* group, int32_t number, double vymera, TGeometry* geometry) {
    // The parcel gets no link to an area, so GetKatastr is null until an upgrade sets it. A null
    // group gives a parcel without a home, a null geometry one with nothing to convert. The fixed
    // values 7, 3 and 4 are there to be found again on the parts.
    auto* p = new Tgis_Parcela();
    p->SetCislo(number);
    p->SetVymera(vymera);
    p->ParZar = true;
    p->KATPAR_KOD = 7;
    p->Barva = 3;
    p->Znacka = 4;
    if (group) group->SetNextParcela(p);
    if (geometry) p->SetGeometry(geometry);
    layer->AddElement(p);
    return p;
  }
  // Gives the group numbers in list order, not sorted, so a comparison also checks the order. An
  // area without a group collection gives an empty list.
  static std::vector<int32_t> Numbers(Tgis_Katastr* k) {
    std::vector<int32_t> out;
    if (TEntity* c = k->GetSkupinyParcel())
      for (TElement* e : c->Children()) out.push_back(e->As<Tgis_SkupinaParcel>()->GetCislo());
    return out;
  }
  static std::vector<Tgis_ParcelaCast*> PartsOf(Tgis_Parcela* p) {
    std::vector<Tgis_ParcelaCast*> out;
    // The children are filtered by class, so anything else held by the parcel is passed over.
    for (TElement* e : p->Children())
      if (auto* c = e->As<Tgis_ParcelaCast>()) out.push_back(c);
    return out;
  }
  // Only the newest message counts, and an empty text means that none was shown. Clear
  // services.ui.shown first when a test must tell two runs apart.
  std::string LastBox() { return services.ui.shown.empty() ? std::string() : services.ui.shown.back().text; }

  Tgis_ParcelModel* model = nullptr;
  Tgis_Majitele* owners = nullptr;
  TAreaCollection* layer = nullptr;
};

// Four old parcels and a note go in. Three parcels are converted into 1 + 3 + 1 = 5 parts, and the
// one without geometry is freed. With the note that leaves 6 elements in the layer, where there
// were 5 before.
TEST_F(MaintenanceTest, UpgradeMovesGeometryToPartsAndKeepsWhatIsNoParcel) {
  model->Version = 1;
  Tgis_Katastr* k = model->FindOrCreateKatastr(600001);
  Tgis_SkupinaParcel* g = k->FindOrCreateSkupinaParcel(1);
  Tgis_Parcela* single = OldParcel(g, 1, 5, Rect(0, 0, 10, 10));
  auto* bag = new TDynamicProperties();
  bag->SetPropertyText("DRUH", "les");
  // Stored as an integer but read back from the part as the text "512", so the move must keep
  // values of either kind.
  bag->SetPropertyInteger("VYMERA_KN", 512);
  single->SetProperties(bag);
  Tgis_Parcela* multi = OldParcel(g, 2, 9, Multi({Rect(20, 0, 5, 5), Rect(30, 0, 5, 5), Rect(40, 0, 5, 5)}));
  // An ElementRef turns false once its element is freed, so it can be tested after the run, where
  // a raw pointer would dangle.
  ElementRef<Tgis_Parcela> bare(OldParcel(g, 3, 1, nullptr));
  Tgis_Parcela* homeless = OldParcel(nullptr, 4, 2, Rect(50, 0, 5, 5));
  // An element of the layer that is no parcel, held by the layer alone.
  auto* note = new TGeometryElement();
  note->SetName("poznámka");
  note->SetGeometry(Rect(60, 0, 1, 1));
  layer->AddElement(note);
  ElementRef<TElement> noteRef(note);

  Owned<TUpgradeParcelModel> t(new TUpgradeParcelModel());
  t->SetParcelModel(model);
  t->SetAreas(layer);
  t->DoIt();

  EXPECT_EQ(model->Version, 2);
  EXPECT_FALSE(bare);
  // Asserted, not just expected, because the next lines use note as a raw pointer.
  ASSERT_TRUE(noteRef);
  // The note was added last, yet ends up first: elements that stay come before the new parts,
  // which therefore start at index 1.
  EXPECT_EQ(layer->IndexOf(note), 0);
  EXPECT_EQ(layer->GetCount(), 6);
  EXPECT_EQ(single->GetKatastr(), k);
  EXPECT_EQ(multi->GetKatastr(), k);
  ASSERT_TRUE(homeless->GetKatastr());
  // A parcel that no area claims is put into area 0 rather than dropped.
  EXPECT_EQ(homeless->GetKatastr()->GetCislo(), 0);
  for (Tgis_Parcela* p : {single, multi, homeless}) {
    SCOPED_TRACE(p->GetCislo());
    EXPECT_TRUE(p->GetNoGeometry());
    EXPECT_TRUE(p->HasNoProperties());
    for (Tgis_ParcelaCast* c : PartsOf(p)) {
      EXPECT_FALSE(c->GetNoGeometry());
      EXPECT_GE(layer->IndexOf(c), 1);
      EXPECT_TRUE(c->ParZar);
      EXPECT_EQ(c->KATPAR_KOD, 7);
      EXPECT_EQ(c->Barva, 3);
      EXPECT_EQ(c->Znacka, 4);
    }
  }
  ASSERT_EQ(PartsOf(single).size(), 1u);
  EXPECT_EQ(PartsOf(single)[0]->GetVymera(), 5);
  EXPECT_EQ(PartsOf(single)[0]->GetPropertyText("DRUH"), "les");
  EXPECT_EQ(PartsOf(single)[0]->GetPropertyText("VYMERA_KN"), "512");
  ASSERT_EQ(PartsOf(multi).size(), 3u);
  // The official area of 9 belongs to the whole parcel and can't be split among three parts, so
  // they get 0 and the parcel keeps it. With a single part, as above, the part carries the value
  // too.
  for (Tgis_ParcelaCast* c : PartsOf(multi)) EXPECT_EQ(c->GetVymera(), 0);
  EXPECT_EQ(multi->GetVymera(), 9);
  // The parcel has no geometry of its own any more, but its bounds still span its parts: from 20
  // to 40 + 5 = 45.
  EXPECT_EQ(multi->GetMinX(), 20);
  EXPECT_EQ(multi->GetMaxX(), 45);
  EXPECT_EQ(t->ConvertedParcels, 3);
  EXPECT_EQ(t->CreatedParts, 5);
  EXPECT_EQ(t->FreedParcels, 1);
  EXPECT_EQ(t->KeptElements, 1);
  EXPECT_EQ(LastBox(),
            "Upgrade parcel na verzi 2.0 hotov: 3 parcel převedeno na 5 částí\r\n"
            "parcel bez katastru zařazených do katastru 0: 1\r\nparcel bez geometrie zrušeno: 1\r\n"
            "jiných prvků vrstvy ponecháno beze změny: 1");
}

// Each case must leave the old parcel as it was: geometry in place, no area, no parts. The version
// moves only when the layer already holds a part, which is taken as a sign of a converted model,
// so 1 becomes 2 without further work.
TEST_F(MaintenanceTest, UpgradeOfAConvertedModelOrWithoutModelOrLayerChangesNothing) {
  Tgis_Katastr* k = model->FindOrCreateKatastr(600001);
  Tgis_SkupinaParcel* g = k->FindOrCreateSkupinaParcel(1);
  struct Case {
    const char* name;
    bool withModel, withLayer, partFirst;
    int32_t version, versionAfter;
    const char* box;
  };
  const char* kMissing = "Upgrade parcely: Hrubá chyba - není nastaven Parcel model nebo vrstva ploch !!!!";
  const std::vector<Case> cases = {
      {"no model", false, true, false, 1, 1, kMissing},
      {"no layer", true, false, false, 1, 1, kMissing},
      {"version 2", true, true, false, 2, 2, "Model parcel už je ve verzi 2, nic se nemění."},
      {"a part first", true, true, true, 1, 2,
       "Vrstva ploch už obsahuje části parcel: model označen jako verze 2, nic dalšího se nemění."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The area and group are made once and stay for all cases; only the layer starts empty each
    // time.
    layer->ClearItems();
    Tgis_Parcela* done = k->FindOrCreateParcela(10, 0, -1, g);
    Tgis_ParcelaCast* part = done->NewParCast();
    part->SetGeometry(Rect(0, 0, 1, 1));
    // Must go in before the old parcel, so that the layer starts with a part.
    if (c.partFirst) layer->AddElement(part);
    Tgis_Parcela* old = OldParcel(g, 1, 5, Rect(0, 0, 10, 10));
    // Taken after the layer is filled, so it is 2 in the case with a part first and 1 otherwise.
    const int count = layer->GetCount();
    model->Version = c.version;
    Owned<TUpgradeParcelModel> t(new TUpgradeParcelModel());
    if (c.withModel) t->SetParcelModel(model);
    if (c.withLayer) t->SetAreas(layer);
    t->DoIt();
    EXPECT_EQ(model->Version, c.versionAfter);
    EXPECT_EQ(layer->GetCount(), count);
    EXPECT_FALSE(old->GetNoGeometry());
    EXPECT_EQ(old->GetKatastr(), nullptr);
    EXPECT_TRUE(PartsOf(old).empty());
    EXPECT_EQ(LastBox(), c.box);
  }
}

// Builds one model per case with something empty at every level: two parts, a parcel, an owner, a
// group and an area. Freeing has to work upwards, because parcel 1 and the second owner only
// become empty once their part is gone.
TEST_F(MaintenanceTest, CleanUpFreesWhatIsEmptyAsItsSwitchesAllow) {
  struct Case {
    const char* name;
    bool items, owners;
    // Counts the freed items without the second empty part, which the check of Freed adds. With
    // both switches on that is 5 + 1 = 6: two parts, parcel 1, its owner, the group and the area.
    int32_t count;
    bool partGone, parcelGone, lonelyOwnerGone, emptyGroupGone, emptyAreaGone;
  };
  const std::vector<Case> cases = {
      // Part and parcel without geometry, their owner, the empty group and
      // the empty area.
      {"both", true, true, 5, true, true, true, true, true},
      {"owners kept", true, false, 4, true, true, false, true, true},
      {"nothing freed", false, false, 0, false, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Everything from the case before is dropped, so the numbers and owners below start afresh.
    model->FreeAll();
    owners->FreeAll();
    TAreaCollection* par = new TAreaCollection();
    holder->SetNextElement(par);
    Tgis_Katastr* k = model->FindOrCreateKatastr(600001);
    ElementRef<Tgis_Katastr> emptyArea(model->FindOrCreateKatastr(600002));
    Tgis_SkupinaParcel* g = k->FindOrCreateSkupinaParcel(1);
    ElementRef<Tgis_SkupinaParcel> emptyGroup(k->FindOrCreateSkupinaParcel(2));
    Tgis_Majitel* shared = owners->FindOrCreateMajitel("1");
    ElementRef<Tgis_Majitel> lonely(owners->FindOrCreateMajitel("2"));
    // Parcel 1: its only part has no geometry; parcel 2: one part with
    // geometry, one without, both of the shared owner.
    ElementRef<Tgis_Parcela> p1(k->FindOrCreateParcela(1, 0, -1, g));
    ElementRef<Tgis_ParcelaCast> c1(p1->NewParCast());
    // This is the only part of owner 2, so freeing it leaves the owner with nothing. Owner 1 also
    // loses a part but keeps another and must survive.
    c1->SetMajitel(lonely.get());
    Tgis_Parcela* p2 = k->FindOrCreateParcela(2, 0, -1, g);
    Tgis_ParcelaCast* kept = p2->NewParCast();
    kept->SetGeometry(Rect(0, 0, 5, 5));
    kept->SetMajitel(shared);
    ElementRef<Tgis_ParcelaCast> c2(p2->NewParCast());
    c2->SetMajitel(shared);

    Owned<TSolveParcelModelMishMash> t(new TSolveParcelModelMishMash());
    t->SetParcelModel(model);
    t->SetFreeEmptyItems(c.items);
    EXPECT_EQ(t->FreeEmptyMajitel, c.items);
    // Has to follow SetFreeEmptyItems, which sets this flag to its own value as well; the other
    // way round the owner switch of the case would be overwritten.
    t->FreeEmptyMajitel = c.owners;
    t->SetPARAreas(par);
    t->DoIt();
    EXPECT_EQ(t->Freed, c.count + (c.partGone ? 1 : 0));
    EXPECT_EQ(!c1, c.partGone);
    EXPECT_EQ(!c2, c.partGone);
    EXPECT_EQ(!p1, c.parcelGone);
    EXPECT_EQ(!lonely, c.lonelyOwnerGone);
    EXPECT_EQ(!emptyGroup, c.emptyGroupGone);
    EXPECT_EQ(!emptyArea, c.emptyAreaGone);
    EXPECT_EQ(shared->GetCount(), c.partGone ? 1 : 2);
    EXPECT_EQ(kept->GetParcela(), p2);
    EXPECT_EQ(par->IndexOf(kept), 0);
    // Only the part with geometry enters the layer. That holds in the last case too, where the two
    // empty parts stay in the model.
    EXPECT_EQ(par->GetCount(), 1);
    EXPECT_EQ(t->KeptParts, 1);
    EXPECT_EQ(t->AddedParts, 1);
    // rfind with position 0 matches only at the start, so this checks the opening of the message
    // and the number in it, and leaves the rest open.
    EXPECT_EQ(LastBox().rfind("V modelu Parcel bylo odstraněno " + std::to_string(t->Freed) +
                                  " prázdných jednotek",
                              0),
              0u);
    // A second run finds the part in the layer already.
    t->SilentMode = true;
    services.ui.shown.clear();
    t->DoIt();
    EXPECT_EQ(t->AddedParts, 0);
    EXPECT_EQ(par->GetCount(), 1);
    EXPECT_TRUE(services.ui.shown.empty());
  }
}

TEST_F(MaintenanceTest, CleanUpWithoutAParcelModelSaysSo) {
  Owned<TSolveParcelModelMishMash> t(new TSolveParcelModelMishMash());
  // An area layer is handed in where a parcel model is expected. The tool reports this through
  // Error as well as the message, so a caller can notice it without reading the box.
  t->SetInput(layer);
  t->DoIt();
  EXPECT_EQ(t->Error, 1);
  EXPECT_EQ(LastBox(), "Model Parcel chybí nebo není modelem Parcel!");
}

// Groups are made in the order 5, 9, 7, 0, 3. Group 9 has neither parcels nor geometry and goes, 0
// moves to the front, and the others are numbered in the order they were made: 5 becomes 1, 7
// becomes 2 and 3 stays 3. Sorting by old number would have put 3 first.
TEST_F(MaintenanceTest, RenumberingFreesEmptyGroupsAndPutsGroupZeroFirst) {
  Tgis_Katastr* k = model->FindOrCreateKatastr(600001);
  for (int32_t n : {5, 9, 7, 0}) {
    Tgis_SkupinaParcel* g = k->FindOrCreateSkupinaParcel(n);
    // The parcel number records the old group number, so 105 found in group 1 proves that it was
    // group 5.
    if (n != 9) k->FindOrCreateParcela(100 + n, 0, -1, g);
  }
  // A group with geometry alone stays.
  k->FindOrCreateSkupinaParcel(3)->SetGeometry(Rect(0, 0, 1, 1));
  Owned<TRenumberSkupinyParcel> t(new TRenumberSkupinyParcel());
  t->SetParcelModel(model);
  t->DoIt();
  EXPECT_EQ(Numbers(k), (std::vector<int32_t>{0, 1, 2, 3}));
  EXPECT_EQ(k->FindSkupinaParcel(0)->GetParcely()->GetCount(), 1);
  EXPECT_EQ(k->FindSkupinaParcel(1)->GetParcely()->Children().front()->As<Tgis_Parcela>()->GetCislo(), 105);
  EXPECT_EQ(k->FindSkupinaParcel(2)->GetParcely()->Children().front()->As<Tgis_Parcela>()->GetCislo(), 107);
  EXPECT_FALSE(k->FindSkupinaParcel(3)->GetNoGeometry());
  EXPECT_EQ(t->FreedGroups, 1);
  // The count covers the groups that stay apart from 0, including the one whose number is 3 both
  // before and after.
  EXPECT_EQ(t->RenumberedGroups, 3);
}

// The colour goes with the area's place in the model: the first gets 1, the twelfth 12, the
// thirteenth 14 because 13 is skipped, and then it starts again, so the fourteenth gets 1 and the
// last 2. Colour 4 is missing from the result because the fourth area has no group to show it.
TEST_F(MaintenanceTest, ColoursFollowTheAreasAndSkipThirteen) {
  std::vector<Tgis_SkupinaParcel*> groups;
  for (int32_t n = 0; n < 15; ++n) {
    Tgis_Katastr* k = model->FindOrCreateKatastr(600000 + n);
    // Area 3 has no groups and still takes a colour.
    if (n != 3) groups.push_back(k->FindOrCreateSkupinaParcel(1));
    // A second group in the last area shows that groups of one area share a colour, hence the two
    // 2s at the end.
    if (n == 14) groups.push_back(k->FindOrCreateSkupinaParcel(2));
  }
  Owned<TSetPSKColorByKatastr> t(new TSetPSKColorByKatastr());
  t->SetParcelModel(model);
  t->DoIt();
  std::vector<int32_t> colours;
  for (Tgis_SkupinaParcel* g : groups) colours.push_back(g->Barva);
  EXPECT_EQ(colours, (std::vector<int32_t>{1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 14, 1, 2, 2}));
}

TEST_F(MaintenanceTest, ScriptsRunTheToolsByTheirPublishedNames) {
  model->Version = 1;
  Tgis_Katastr* k = model->FindOrCreateKatastr(600001);
  Tgis_SkupinaParcel* g = k->FindOrCreateSkupinaParcel(4);
  Tgis_Parcela* p = OldParcel(g, 1, 5, Rect(0, 0, 10, 10));
  // Left without parcels so that the clean-up has exactly one thing to free. It is gone before the
  // renumbering, which then turns group 4 into 1.
  k->FindOrCreateSkupinaParcel(8);
  ScriptRunner script(holder);
  // The lines run in order in one runner, and its variables last, so s can still be asked after
  // the loop. The upgrade comes first because the clean-up looks at parts, and parcel 1 has none
  // until then. CREATE takes the class name without its leading T.
  for (const char* l :
       {"u : TUpgradeParcelModel", "u = CREATE(UpgradeParcelModel)", "u.ParcelModel = KATASTR", "u.Areas = PARCELY",
        "u.DOIT()", "s : TSolveParcelModelMishMash", "s = CREATE(SolveParcelModelMishMash)", "s.Input = KATASTR",
        "s.FreeEmptyItems = 'False'", "s.FreeEmptyItems = 'True'", "s.SilentMode = 'True'", "s.DOIT()",
        "r : TRenumberSkupinyParcel", "r = CREATE(RenumberSkupinyParcel)", "r.ParcelModel = KATASTR", "r.DOIT()",
        "c : TSetPSKColorByKatastr", "c = CREATE(SetPSKColorByKatastr)", "c.ParcelModel = KATASTR", "c.DOIT()"}) {
    SCOPED_TRACE(l);
    script.One(l);
  }
  EXPECT_EQ(model->Version, 2);
  EXPECT_EQ(PartsOf(p).size(), 1u);
  EXPECT_EQ(script.One("s.Freed"), "1");
  // The script never sets this flag itself; it follows the last value given to FreeEmptyItems.
  EXPECT_EQ(script.One("s.FreeEmptyMajitel"), "True");
  EXPECT_EQ(Numbers(k), std::vector<int32_t>{1});
  EXPECT_EQ(g->Barva, 1);
}

}  // namespace
}  // namespace sulka::testing
