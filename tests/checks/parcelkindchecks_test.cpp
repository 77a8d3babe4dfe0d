// Parcels split over parcel groups, and block features whose kind code
// disagrees with their colour and symbol.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "checks/framework/parcelkindchecks.h"
#include "exchange/block/blockelements.h"
#include "exchange/block/mavelkinds.h"
#include "forestmodel/parcels.h"
#include "geometry/geometryclasses.h"
#include "support/foresttools/parcelgrid.h"
#include "layerchecks_fixture.h"

namespace sulka::testing {
namespace {

// Runs two layer checks over small data built in code and compares the names of the markers they
// leave. The first test moves parcel parts between parcels and groups before TCHeckPARDuplication
// runs; the others give TCheck_Druhy a layer and a collection of kinds, first complete, then with
// one of them missing or empty. Each check is made by NewCheck, gets its inputs through setters
// and then runs by DoIt, so the inputs must be set first.
class ParcelKindChecksTest : public LayerChecksTest {
 protected:
  template <class T>
  T* NewCheck(const char* name) {
    // The 9 comes back as the ErrorCode of the markers. The base is named in full because this
    // one-argument template hides the base's NewCheck.
    return LayerChecksTest::NewCheck<T>(name, 9);
  }
};

// Parcels of one part each in groups 1, 1, 2 and 3; the part of the third
// cell then joins the first cell's parcel keeping its own group, and the
// fourth joins the second's in the second's group.
TEST_F(ParcelKindChecksTest, ParcelSplitOverGroups) {
  ParcelGrid g = MakeParcelGrid(holder, {"1123"});
  Tgis_ParcelaCast* a = g.Part(0, 0);
  Tgis_ParcelaCast* b = g.Part(1, 0);
  Tgis_ParcelaCast* c = g.Part(2, 0);
  Tgis_ParcelaCast* d = g.Part(3, 0);
  // Both groups are read before any part moves, so c can be given its own group again after
  // SetParcela.
  Tgis_SkupinaParcel* group2 = c->GetSkupinaParcel();
  Tgis_SkupinaParcel* group1 = b->GetSkupinaParcel();
  c->SetParcela(a->GetParcela());
  c->SetSkupinaParcel(group2);
  d->SetParcela(b->GetParcela());
  d->SetSkupinaParcel(group1);
  ASSERT_NE(c->GetSkupinaParcel(), a->GetSkupinaParcel());
  ASSERT_EQ(d->GetSkupinaParcel(), b->GetSkupinaParcel());

  auto* check = NewCheck<TCHeckPARDuplication>("Dup");
  check->SetARE_PAR(g.arePar);
  check->DoIt();
  // Parcel 600001 now has a in group 1 and c in group 2, so both are named, each with its own
  // group. Parts b and d also share a parcel, but within one group, and get no marker.
  const std::vector<std::string> expected = {a->GetName() + " (1,600001)", c->GetName() + " (2,600001)"};
  EXPECT_EQ(MarkerNames(check), expected);
  // A second run, also by a new check, passes the parts already marked.
  check->DoIt();
  auto* again = NewCheck<TCHeckPARDuplication>("Dup2");
  again->SetARE_PAR(g.arePar);
  again->DoIt();
  EXPECT_EQ(MarkerNames(check).size(), 2u);
  EXPECT_EQ(again->ErrorsIfAny(), nullptr);
  // Without a layer nothing happens.
  auto* none = NewCheck<TCHeckPARDuplication>("None");
  none->DoIt();
  EXPECT_EQ(none->ErrorsIfAny(), nullptr);
}

TEST_F(ParcelKindChecksTest, KindsAgainstColourAndSymbol) {
  auto* kinds = new TMavelDruhCollection();
  holder->SetNextElement(kinds);
  auto kind = [&](int kod, int barva, int znacka) {
    auto* k = new TMavelDruh();
    k->KOD = kod, k->Barva = barva, k->Znacka = znacka;
    kinds->SetNextElement(k);
  };
  kind(5, 3, 7);
  kind(6, 4, 8);
  auto* layer = new TPolyLineCollection();
  holder->SetNextElement(layer);
  struct Case {
    int druh, barva, znacka;
    std::string fault;  // empty: agrees
  };
  // The number in brackets is the one the kind defines: for {5, 3, 9} colour 3 agrees with 3, but
  // symbol 9 stands against 7. Code 0 is not among the kinds, so its text has no brackets.
  const std::vector<Case> cases = {
      {5, 3, 7, ""},
      {0, 1, 1, "Druh?-D:0,B:1,Z:1"},
      {5, 3, 9, "D:5,B:3(3),Z:9(7)"},
      {6, 1, 8, "D:6,B:1(4),Z:8(8)"},
      {6, 4, 8, ""},
  };
  std::vector<std::string> expected;
  for (const Case& c : cases) {
    auto* f = new TMavelLineElement();
    f->Druh = static_cast<int16_t>(c.druh), f->Barva = static_cast<int16_t>(c.barva);
    f->Znacka = static_cast<int16_t>(c.znacka);
    auto* l = new TPolyLineElement();
    l->AddXY(0, 0);
    l->AddXY(1, 1);
    l->RecalculateBoundsFromCoords();
    f->SetGeometry(l);
    layer->AddElement(f);
    // Faults are gathered in the order of the layer, which the markers must follow.
    if (!c.fault.empty()) expected.push_back(c.fault);
  }
  auto* check = NewCheck<TCheck_Druhy>("Druhy");
  check->SetLayer(layer);
  check->SetDruhy(kinds);
  check->DoIt();
  EXPECT_EQ(MarkerNames(check), expected);
  // The test sets neither name, so these are the values the check brings itself.
  EXPECT_EQ(check->DruhPropertyName, "Druh");
  EXPECT_EQ(check->ZnackaPropertyName, "Znacka");
  for (TElement* e : check->ErrorsIfAny()->Children()) {
    EXPECT_EQ(e->As<TErrorGeometryElement>()->ErrorCode, 9);
    // The line runs from (0,0) to (1,1), so 0 fits its first vertex, while its middle would give
    // 0.5.
    EXPECT_EQ(e->As<TErrorGeometryElement>()->ErrX, 0);
  }
  // Disagreeing features are reported by markers alone, without a message to the user.
  EXPECT_TRUE(services.ui.Texts().empty());
}

TEST_F(ParcelKindChecksTest, KindCheckWithoutItsSettings) {
  auto* kinds = new TMavelDruhCollection();
  holder->SetNextElement(kinds);
  auto* empty = new TPolyLineCollection();
  holder->SetNextElement(empty);
  auto* layer = new TPolyLineCollection();
  holder->SetNextElement(layer);
  // One feature, even without geometry, makes the layer count as filled, so the last two cases
  // reach the test for kinds.
  layer->AddElement(new TMavelLineElement());
  struct Case {
    TEntity* layer;
    TElement* kinds;
    std::string text;
  };
  // Null and empty inputs give the same text. The last case passes an empty line collection as the
  // kinds.
  for (const Case& c : {Case{nullptr, kinds, "Check Druhy - Vrstva neexistuje, nebo je prázdná !!!!"},
                        Case{empty, kinds, "Check Druhy - Vrstva neexistuje, nebo je prázdná !!!!"},
                        Case{layer, nullptr, "Check Druhy - Nejsou definovány druhy pro kontrolu !!!!"},
                        Case{layer, empty, "Check Druhy - Nejsou definovány druhy pro kontrolu !!!!"}}) {
    SCOPED_TRACE(c.text);
    auto* check = NewCheck<TCheck_Druhy>("D");
    check->SetLayer(c.layer);
    check->SetDruhy(c.kinds);
    check->DoIt();
    // Stops the test before back() could be called on an empty list.
    ASSERT_FALSE(services.ui.Texts().empty());
    EXPECT_EQ(services.ui.Texts().back(), c.text);
    EXPECT_EQ(check->ErrorsIfAny(), nullptr);
  }
}

}  // namespace
}  // namespace sulka::testing
