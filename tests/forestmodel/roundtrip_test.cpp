/*
 * Builds a forest model, a parcel model, owners and taxators under one root, links them to each
 * other, sends the root through RoundTrip and checks that the loaded tree matches the source. Pair
 * walks both trees in step and fills a map from each source element it reaches to its counterpart.
 * The property comparison then uses that map, so a link counts as kept only if it leads to the
 * counterpart of its old target. The setup must be complete before RoundTrip runs, and Pair must
 * succeed before properties are compared. The last checks search the loaded model and read values
 * through its links.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/elements/attributes.h"
#include "core/elements/owned.h"
#include "core/elements/propertytext.h"
#include "forest_fixture.h"
#include "forestmodel/features.h"

namespace sulka {
namespace {

using namespace sulka::testing;

// Walks both trees side by side and pairs their elements; false when the
// shapes differ.
bool Pair(TElement* a, TElement* b, std::map<TElement*, TElement*>& pairs, std::string& why) {
  // An explicit stack replaces recursion. Two null roots give true with an empty map.
  std::vector<std::pair<TElement*, TElement*>> todo{{a, b}};
  while (!todo.empty()) {
    auto [x, y] = todo.back();
    todo.pop_back();
    if (!x || !y) {
      if (x != y) return why = "nil against an element", false;
      continue;
    }
    // The map is also the visited set: an element reached by a second path is not walked again,
    // but it must lead to the same counterpart as the first time.
    auto seen = pairs.find(x);
    if (seen != pairs.end()) {
      if (seen->second != y) return why = "a shared element became two: " + x->GetName(), false;
      continue;
    }
    // Recorded before the children are pushed, so a path leading back to x ends at the lookup
    // above instead of looping.
    pairs[x] = y;
    if (&x->ClassType() != &y->ClassType()) return why = x->ClassName() + " became " + y->ClassName(), false;
    const TEntity* ex = x->AsEntity();
    const TEntity* ey = y->AsEntity();
    if (!ex) continue;
    // Must come before the loop below, which indexes both child lists by the size of the first.
    if (ex->Children().size() != ey->Children().size())
      return why = x->ClassName() + " " + x->GetName() + ": children differ in number", false;
    // Children are paired by position, so a changed order shows up as a difference too.
    for (size_t i = 0; i < ex->Children().size(); ++i) todo.push_back({ex->Children()[i], ey->Children()[i]});
  }
  return true;
}

class RoundTripTest : public ForestTest {};

TEST_F(RoundTripTest, AWholeModelComesBackPropertyForProperty) {
  Owned<TOwnerEntity> data(new TOwnerEntity());
  data->SetName("DATA");
  auto* forest = new Tgis_ForestModel();
  forest->SetName("Lesy");
  auto* parcels = new Tgis_ParcelModel();
  auto* owners = new Tgis_Majitele();
  auto* taxators = new Tgis_Taxator_Collection();
  data->SetNextElement(forest);
  data->SetNextElement(parcels);
  data->SetNextElement(owners);
  data->SetNextElement(taxators);

  Tgis_PorostniSkupina* g1 = forest->FindOrCreateSkupinaByPath(7, 1, 3, "A", "1", "1a1");
  g1->SetGeometry(Square(0, 0, 100, 0.95, 2));
  g1->SetVEK_ST(4);
  g1->Barva = 12;
  g1->Znacka = 31;
  // Only the last part of the path differs from g1, so both groups stand in the same stand.
  Tgis_PorostniSkupina* g2 = forest->FindOrCreateSkupinaByPath(7, 1, 3, "A", "1", "1a2");
  g2->SetGeometry(Square(100, 0, 50, 0.25));
  Tgis_Porost* stand = g1->Get_Porost();
  stand->KATS = "10,32a";
  stand->ZVL_STATUT = "Z1";
  stand->KAT_Poznamka = "ochranné pásmo";
  stand->KVAL_P = 1;
  // The record hangs on the stand, while the check after loading reads HOSP_SOUB from the group
  // g1.
  auto* record = new TDynamicProperties();
  stand->SetProperties(record);
  record->SetPropertyText("HOSP_SOUB", "45");
  forest->FindLHC(7)->Nazev = "Vranov";
  forest->FindLHC(7)->LHC_ZAZ = 412;
  Tgis_LS* ls = forest->FindOrCreateLS(1);
  ls->LS_NAZ = "Lesní správa Vranov";
  ls->Nazev = "Bítov";
  Tgis_Porost* other = forest->FindOrCreatePorostByPath(7, 1, 4, "b", "2");
  other->SetNextGeometry(Square(0, 200, 80, 0.6));
  other->SetNextGeometry(Square(200, 200, 80, 0.7));
  // This path already exists, so no third group is made. It makes g2 the current group again after
  // the work in compartment 4, as the assertion before the round trip expects.
  forest->FindOrCreateSkupinaByPath(7, 1, 3, "A", "1", "1a2");
  forest->AutoCreate = true;

  auto* taxator = new Tgis_Taxator();
  taxator->SetPropertyText("FullName", "Jiří Šťastný");
  taxator->PIN = 7031;
  taxator->Comment = "pro LHC Vranov";
  taxators->SetNextElement(taxator);
  auto* second = new Tgis_Taxator();
  second->SwapName = true;
  second->SetPropertyText("FullName", "Malá Eva");
  taxators->SetNextElement(second);
  // Set on the compartment, not on g1. The loaded group must still report this taxator, so the
  // lookup has to climb from the group.
  g1->Get_Oddeleni()->Set_Taxator(taxator);
  other->Set_Taxator(second);

  Tgis_Majitel* m = owners->FindOrCreateMajitel("41234");
  m->Jmeno = "Obec";
  m->Prijmeni = "Vranov nad Dyjí";
  Tgis_Majitel* fixed = owners->FindOrCreateMajitel("900");
  fixed->FixMaj = true;
  fixed->SetMAJ_DRUH(6);
  fixed->SetMAJ_KOD("17");
  Tgis_Katastr* area = parcels->FindOrCreateKatastr(612);
  area->Nazev = "Vranov nad Dyjí";
  area->KU_KOD_ = 7821;
  area->ORP = 6214;
  Tgis_SkupinaParcel* group = parcels->FindOrCreateSkupinaParcel(1);
  group->Comment = "Obecní les";
  Tgis_Parcela* parcel = parcels->FindOrCreateParcela(-125, 3, 700);
  parcel->LV = 10001;
  parcel->PK = true;
  parcel->SetVymera(2.5);
  // One part comes from the model and has a geometry, the other comes from the parcel and has only
  // an area, so both forms get written.
  Tgis_ParcelaCast* part1 = parcels->NewParCast();
  part1->SetGeometry(Square(0, 0, 150));
  part1->SetPKName("45/2");
  part1->GP = true;
  part1->Zmena = "GP č. 118";
  Tgis_ParcelaCast* part2 = parcel->NewParCast();
  part2->SetVymera(0.5);
  // Asked for by comment, without a number. It gets 2, the number after group 1, which the SK_PARC
  // check at the end reads through g2.
  Tgis_SkupinaParcel* group2 = area->FindOrCreateSkupinaParcelByComment("Soukromé");
  part2->SetSkupinaParcel(group2);
  parcel->SetMajitel(m);
  part2->SetMajitel(fixed);
  stand->SetSkupinaParcel(group);
  g2->SetSkupinaParcel(group2);
  // The features beside and below the tree.
  auto* tez = new TTEZPlocha();
  tez->SetGeometry(Square(10, 10, 20, 0.04));
  // Method 2 and urgency 1 make up the name "TEZ 2:1" expected after loading.
  tez->Zpusob = 2;
  tez->Nalehavost = 1;
  tez->Set_Skupina(g1);
  auto* user = new Tgis_UserAreaElement();
  user->SetUserID(5);
  // This area is linked to g2 and not put in the layer, so its counterpart has to be found by way
  // of the group.
  user->Set_Skupina(g2);
  auto* layer = new TRectEntity();
  layer->SetName("VRSTVY");
  data->SetNextElement(layer);
  auto* lt = new Tgis_LT();
  lt->SetNextGeometry(Square(0, 0, 300));
  lt->SetVymera(9);
  lt->LT = "5B";
  lt->LES_OBL = 33;
  lt->TVL = "07";
  auto* srf = new TSRFPlocha();
  srf->SetGeometry(Square(0, 0, 40));
  srf->Barva = 3;
  auto* tezPoint = new TTEZBod();
  tezPoint->SetGeometry(new TPointElement());
  tezPoint->Nalehavost = 3;
  auto* srfPoint = new TSRFBod();
  srfPoint->VEK_ST = 7;
  // tez is already linked to g1 and now joins the layer as well. Where the walk meets it twice,
  // Pair demands one counterpart.
  for (TElement* e : std::vector<TElement*>{lt, srf, tezPoint, srfPoint, tez}) layer->SetNextElement(e);
  parcels->Version = 3;
  parcels->FullTest = true;
  parcels->SetActualParCast(part2);
  // Checked before saving, so a mistake in the setup is not taken for a loss in the round trip.
  ASSERT_EQ(forest->GetActualSkupina(), g2);
  ASSERT_EQ(g2->GetSkupinaParcel(), group2);
  ASSERT_TRUE(stand->MultiKatastr);

  Owned<TElement> loaded(RoundTrip(data.get()));
  ASSERT_NE(loaded, nullptr);
  std::map<TElement*, TElement*> pairs;
  std::string why;
  ASSERT_TRUE(Pair(data.get(), loaded.get(), pairs, why)) << why;
  int compared = 0;
  for (auto [a, b] : pairs) {
    for (size_t i = 0; i < a->ClassType().Props.size(); ++i) {
      // Pair has made sure that both elements share this class, so one descriptor reads both
      // sides.
      const PropInfo& p = a->ClassType().Props[i];
      if (!p.CanRead() || p.Name == "ID") continue;
      SCOPED_TRACE(a->ClassName() + " " + a->GetName() + "." + p.Name);
      if (p.Kind == tkClass) {
        TElement* va = p.GetObj(*a);
        TElement* vb = p.GetObj(*b);
        // Compared by identity: a null link must stay null, and any other must lead to the
        // counterpart of its target.
        EXPECT_EQ(va ? pairs[va] : nullptr, vb);
      } else {
        EXPECT_EQ(GetPropText(a, &p), GetPropText(b, &p));
      }
      ++compared;
    }
  }
  // Guards against an empty success: with few pairs or properties the loop above would pass having
  // compared almost nothing.
  EXPECT_GT(compared, 1000);
  auto* copy = loaded->AsEntity()->FindElementByClass<Tgis_ForestModel>();
  ASSERT_NE(copy, nullptr);
  // The finds work on what was loaded.
  Tgis_PorostniSkupina* found = copy->FindOrCreateSkupinaByPath(7, 1, 3, "a", "1", "1A1");
  // The path was written with "a" for "A" and "1A1" for "1a1", so the search ignores case and
  // creates nothing new.
  EXPECT_EQ(found, pairs[g1]);
  EXPECT_EQ(found->GetPropertyText("Taxator"), "Jiří Šťastný");
  EXPECT_EQ(found->GetPropertyText("HOSP_SOUB"), "45");
  EXPECT_EQ(pairs[g2]->GetPropertyText("SK_PARC"), "2");
  // The areas are back in their groups' collections.
  ASSERT_NE(pairs[tez], nullptr);
  EXPECT_EQ(static_cast<TTEZPlocha*>(pairs[tez])->Get_Skupina(), pairs[g1]);
  EXPECT_EQ(pairs[tez]->GetPropertyText("Name"), "TEZ 2:1");
  EXPECT_EQ(static_cast<Tgis_UserAreaElement*>(pairs[user])->Get_Skupina(), pairs[g2]);
  EXPECT_EQ(pairs[user]->GetPropertyText("Skupina"), "1a2");
}

}  // namespace
}  // namespace sulka
