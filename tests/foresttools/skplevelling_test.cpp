// Levelling of parcel groups onto stand groups and onto the areas of a layer.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/elements/owned.h"
#include "forestmodel/tools/skplevelling.h"
#include "geometry/features.h"
#include "geometry/spatial/qtree.h"
#include "skp_fixture.h"

namespace sulka::testing {
namespace {

using SkpLevellingTest = SkpTest;

// One group levelled onto its stand groups: its official area (ha), its own
// drawn area (m², 0: no geometry), the drawn areas of the stand groups in
// link order (0: a ring without area), the digits and the filling; then the
// fixed areas expected (ha), the group's official area after the run and
// the layers that got the group.
struct LevelCase {
  const char* name;
  double vymera;
  double groupSquareMetres;
  std::vector<double> standGroups;
  int32_t aDigit, aSKPDigit;
  bool fill;
  std::vector<double> fixed;
  double vymeraAfter;
  std::vector<std::string> layers;
};

TEST_F(SkpLevellingTest, TheLevellingRule) {
  const std::vector<double> eight = {5100, 5200, 4400, 5700, 5600, 6500, 6100, 5200};
  const LevelCase cases[] = {
      // Sums.
      {"shares in proportion add up", 2.0, 20000, {12000, 8000}, 0, 0, false, {1.20, 0.80}, 2.0, {}},
      {"one stand group takes it all", 1.37, 10000, {10000}, 0, 0, false, {1.37}, 1.37, {}},
      // Remainder distribution.
      {"the rest of equal shares goes to the first listed", 1.0, 30000, {10000, 10000, 10000}, 0, 0, false,
       {0.34, 0.33, 0.33}, 1.0, {}},
      // 4.30 ha in rounded shares, 0.03 ha left: 0.01 ha each to the two
      // largest of the six largest (6500 and 6100 m², shares of 0.0057 and
      // 0.0053 ha), the 0.01 ha left over to the largest; 4400 and 5100 m²
      // are not among the six.
      {"the rest goes to the six largest, what is left to the largest", 4.33, 43800, eight, 0, 0, false,
       {0.50, 0.51, 0.43, 0.56, 0.55, 0.66, 0.61, 0.51}, 4.33, {}},
      // Rounding to the unit's digits.
      {"ten-thousandths", 1.0, 30000, {10000, 10000, 10000}, -4, 0, false, {0.3334, 0.3333, 0.3333}, 1.0, {}},
      {"tenths", 1.0, 30000, {10000, 10000, 10000}, -1, 0, false, {0.4, 0.3, 0.3}, 1.0, {}},
      {"the official area is rounded first", 1.23456, 10000, {10000}, -4, -2, false, {1.23}, 1.23, {}},
      // Tolerance edges of the partial cover.
      {"covering 9000 m² of 10000 shares 0.90 ha", 1.0, 10000, {9000}, 0, 0, false, {0.90}, 1.0, {"Část SKP=1"}},
      {"10 m² short is a full cover", 1.0, 10000, {9990}, -4, 0, false, {1.0}, 1.0, {}},
      {"11 m² short is a partial one", 1.0, 10000, {9989}, -4, 0, false, {0.9989}, 1.0, {"Část SKP=1"}},
      {"11 m² over is a partial one too", 1.0, 10000, {10011}, -4, 0, false, {1.0011}, 1.0, {"Část SKP=1"}},
      // Zero areas.
      {"no official area keeps the drawn hectares when filling", 0, 10000, {6000, 4000}, 0, 0, true, {0.60, 0.40},
       0, {}},
      {"no official area and no filling gives 0", 0, 10000, {6000, 4000}, 0, 0, false, {0, 0}, 0, {}},
      {"no stand group", 1.0, 10000, {}, 0, 0, false, {}, 1.0, {"CHybí DET=1"}},
      {"no drawn area of the group", 1.0, 0, {5000}, 0, 0, true, {0.50}, 1.0, {"Plocha 0=1"}},
      {"stand groups without drawn area are not levelled", 1.0, 10000, {0, 0}, 0, 0, false, {0, 0}, 1.0,
       {"Nulová plocha DET=1"}},
  };
  for (const LevelCase& c : cases) {
    SCOPED_TRACE(c.name);
    Tgis_SkupinaParcel* g = Group(1, c.vymera, c.groupSquareMetres > 0 ? AreaOf(0, c.groupSquareMetres) : nullptr);
    g->KVAL_P = 3;
    std::vector<TAreaElement*> areas;
    for (size_t i = 0; i < c.standGroups.size(); ++i) {
      areas.push_back(AreaOf(1000.0 * static_cast<double>(i), c.standGroups[i]));
      StandGroup(g, std::to_string(i + 1), areas.back());
    }
    auto* tool = Tool<TVyrovnani_SKP_DET>();
    tool->aDigit = c.aDigit;
    tool->aSKPDigit = c.aSKPDigit;
    tool->FillVymeraByPlocha = c.fill;
    tool->DoIt();
    ASSERT_EQ(areas.size(), c.fixed.size());
    double sum = 0;
    for (size_t i = 0; i < areas.size(); ++i) {
      EXPECT_NEAR(areas[i]->GetFixedArea(), c.fixed[i], 1e-9) << i;
      EXPECT_TRUE(std::isfinite(areas[i]->GetFixedArea())) << i;
      EXPECT_EQ(areas[i]->GetFixedAreaIndex(), 3) << i;
      sum += areas[i]->GetFixedArea();
    }
    // A full share adds up to the official area exactly.
    if (c.layers.empty() && c.vymera > 0) {
      EXPECT_NEAR(sum, c.vymeraAfter, 1e-9);
    }
    EXPECT_NEAR(g->GetVymera(), c.vymeraAfter, 1e-12);
    EXPECT_EQ(LayersOf(tool), c.layers);
    EXPECT_EQ(tool->aDigit, c.aDigit == 0 ? -2 : c.aDigit);
    area->FreeAll();
    forest->FreeAll();
  }
}

TEST_F(SkpLevellingTest, TheStandGroupsOfTheGroupAreCollectedOnce) {
  Tgis_SkupinaParcel* g = Group(1, 1.0, Rect(0, 0, 100, 100));
  Tgis_SkupinaParcel* other = Group(2, 1.0, Rect(0, 100, 100, 100));
  // Stand 1a1 lies on the group: its stand groups count unless linked to
  // another group themselves; 1a1/3 is linked directly as well.
  Tgis_Porost* stand = forest->FindOrCreatePorostByPath(1, 1, 1, "a", "1");
  stand->SetSkupinaParcel(g);
  TAreaElement* a1 = Rect(0, 0, 30, 100);
  Tgis_PorostniSkupina* sg1 = StandGroup(nullptr, "1", a1);
  TAreaElement* a2 = Rect(0, 100, 50, 100);
  StandGroup(other, "2", a2);
  TAreaElement* a3a = Rect(30, 0, 20, 100);
  TAreaElement* a3b = Rect(50, 0, 10, 100);
  Tgis_PorostniSkupina* sg3 = StandGroup(g, "3", Multi({a3a, a3b}));
  StandGroup(nullptr, "4", nullptr);
  // A stand group of another stand, linked directly.
  Tgis_PorostniSkupina* sg5 = forest->FindOrCreateSkupinaByPath(1, 1, 1, "b", "1", "5");
  TAreaElement* a5 = Rect(60, 0, 40, 100);
  sg5->SetGeometry(a5);
  g->SetNextSkupina(sg5);
  ASSERT_EQ(sg1->GetSkupinaParcel(), g);
  ASSERT_EQ(sg3->GetSkupinaParcel(), g);

  auto* tool = Tool<TVyrovnani_SKP_DET>();
  tool->DoIt();
  // 3000, 2000 + 1000 (parts levelled one by one), 4000 m² of 10000;
  // group 2 is covered by its 5000 m² in half.
  EXPECT_NEAR(a1->GetFixedArea(), 0.30, 1e-9);
  EXPECT_NEAR(a3a->GetFixedArea(), 0.20, 1e-9);
  EXPECT_NEAR(a3b->GetFixedArea(), 0.10, 1e-9);
  EXPECT_NEAR(a5->GetFixedArea(), 0.40, 1e-9);
  EXPECT_NEAR(a2->GetFixedArea(), 0.5, 1e-9);
  EXPECT_EQ(LayersOf(tool), (std::vector<std::string>{"Část SKP=1"}));
  EXPECT_EQ(LayerNamed(tool, "Část SKP")->GetElement(0), other);
}

TEST_F(SkpLevellingTest, GroupZeroIsReportedByTheStandGroupLevelling) {
  Group(0, 1.0, Rect(0, 0, 100, 100));
  auto* tool = Tool<TVyrovnani_SKP_DET>();
  tool->DoIt();
  EXPECT_EQ(LayersOf(tool), (std::vector<std::string>{"CHybí DET=1"}));
}

TEST_F(SkpLevellingTest, TheAreaChecksRunBeforeTheLevelling) {
  // The reset takes the official area from the parcels before it is shared.
  Tgis_SkupinaParcel* g = Group(1, 0, Rect(0, 0, 100, 100));
  Part(Parcel(g, 1, 0.7), 0.7);
  Part(Parcel(g, 2, 0.3), 0.3);
  TAreaElement* a = Rect(0, 0, 100, 100);
  StandGroup(g, "1", a);
  auto* tool = Tool<TVyrovnani_SKP_DET>();
  tool->Reset_KVALP_Vymera = true;
  tool->DoIt();
  EXPECT_NEAR(a->GetFixedArea(), 1.0, 1e-9);
  EXPECT_EQ(a->GetFixedAreaIndex(), 1);
}

TEST_F(SkpLevellingTest, AnOfficialAreaThatIsNoNumberIsNotShared) {
  for (double bad : {std::nan(""), HUGE_VAL}) {
    SCOPED_TRACE(bad);
    Tgis_SkupinaParcel* g = Group(1, 0, Rect(0, 0, 100, 100));
    g->SetVymera(bad);
    TAreaElement* a = Rect(0, 0, 100, 100);
    a->SetFixedArea(5);
    StandGroup(g, "1", a);
    Tool<TVyrovnani_SKP_DET>()->DoIt();
    EXPECT_EQ(a->GetFixedArea(), 0);
    area->FreeAll();
    forest->FreeAll();
  }
}

TEST_F(SkpLevellingTest, TheProgressEndsAndTheFindingsAreCounted) {
  Group(1, 1.0, Rect(0, 0, 100, 100));
  StandGroup(Group(2, 1.0, Rect(0, 100, 100, 100)), "1", AreaOf(0, 0));
  auto* tool = Tool<TVyrovnani_SKP_DET>();
  tool->DoIt();
  services.pump.ProcessMessages();
  EXPECT_FALSE(tool->GetInProgress());
  EXPECT_EQ(main->starts, main->ends);
  EXPECT_EQ(services.ui.Texts(), (std::vector<std::string>{"Vyrovnání SKP na porostní skupiny: skupin parcel 2, počet chyb 2"}));
}

// --- onto the areas of a layer ----------------------------------------------

class SkpAresTest : public SkpTest {
 public:
  void SetUp() override {
    SkpTest::SetUp();
    layer = new TAreaCollection();
    owned.push_back(layer);
  }
  // A feature of the layer with the geometry.
  TGeometryElement* Feature(TGeometry* geometry) {
    auto* f = new TGeometryElement();
    f->SetGeometry(geometry);
    layer->AddElement(f);
    return f;
  }
  TVyrovnani_SKP_ARES* Levelling() {
    auto* tool = Tool<TVyrovnani_SKP_ARES>();
    tool->SetAres(layer);
    return tool;
  }
  TAreaCollection* layer = nullptr;
};

TEST_F(SkpAresTest, TheAreasWhoseReferencePointLiesInTheGroupAreLevelled) {
  Group(1, 1.0, Rect(0, 0, 100, 100));
  Group(2, 1.0, Rect(100, 0, 100, 100));
  Group(0, 1.0, Rect(300, 0, 100, 100));
  Tgis_SkupinaParcel* empty = Group(3, 1.0, Rect(500, 0, 100, 100));
  TAreaElement* a1 = Rect(0, 0, 60, 100);
  Feature(a1);
  // One feature of two parts, one in each of the groups 1 and 2.
  TAreaElement* a2 = Rect(60, 0, 40, 100);
  TAreaElement* a3 = Rect(100, 0, 100, 100);
  Feature(Multi({a2, a3}));
  // Its box reaches into group 1, its reference point lies outside.
  TAreaElement* outside = Rect(90, 150, 40, 10);
  Feature(outside);
  auto* tool = Levelling();
  tool->DoIt();
  EXPECT_NEAR(a1->GetFixedArea(), 0.60, 1e-9);
  EXPECT_NEAR(a2->GetFixedArea(), 0.40, 1e-9);
  EXPECT_NEAR(a3->GetFixedArea(), 1.00, 1e-9);
  EXPECT_EQ(outside->GetFixedArea(), 0);
  // Group 0 is never reported as missing its areas; the layer of areas
  // already assigned is gone after the run.
  EXPECT_EQ(LayersOf(tool), (std::vector<std::string>{"CHybí AREs=1", "Neošetřené plochy=1"}));
  EXPECT_EQ(LayerNamed(tool, "CHybí AREs")->GetElement(0), empty);
  EXPECT_EQ(LayerNamed(tool, "Neošetřené plochy")->GetElement(0), outside);
  TElement* tree = tool->FindElementByName("ARES QT");
  ASSERT_NE(tree, nullptr);
  EXPECT_TRUE(tree->Is<TRectEntityQTree>());

  // A second run indexes the layer again, and lists each area once.
  tool->DoIt();
  EXPECT_NEAR(a1->GetFixedArea(), 0.60, 1e-9);
  EXPECT_EQ(tool->CountOfClass(TRectEntityQTree::StaticClass()), 1);
}

TEST_F(SkpAresTest, AnAreaInTwoGroupsKeepsTheShareOfTheLastOne) {
  Group(1, 1.0, Rect(0, 0, 100, 100));
  Group(2, 2.0, Rect(0, 0, 100, 100));
  TAreaElement* a = Rect(0, 0, 100, 100);
  Feature(a);
  auto* tool = Levelling();
  tool->DoIt();
  EXPECT_NEAR(a->GetFixedArea(), 2.0, 1e-9);
  EXPECT_TRUE(LayersOf(tool).empty());
}

// A ring crossing itself in the middle: two triangles turning opposite
// ways, which hold points but add up to no area.
TAreaElement* BowTie() {
  auto* a = new TAreaElement();
  a->AddXY(0, 0);
  a->AddXY(100, 100);
  a->AddXY(100, 0);
  a->AddXY(0, 100);
  a->RecalculateBoundsFromCoords();
  return a;
}

TEST_F(SkpAresTest, ZeroAreasAreReportedAndNeverDividedBy) {
  struct Case {
    const char* name;
    int32_t number;
    double vymera;
    bool groupWithoutArea;
    double areaSquareMetres;
    bool fill;
    double fixed;
    std::vector<std::string> layers;
  };
  const Case cases[] = {
      {"numbered group without drawn area", 1, 1.0, true, 5000, false, 0, {"Plocha 0=1"}},
      {"group 0 without drawn area", 0, 1.0, true, 5000, false, 0, {}},
      {"no official area keeps the drawn hectares", 1, 0, false, 5000, true, 0.5, {}},
      {"no official area and no filling", 1, 0, false, 5000, false, 0, {}},
      {"areas without drawn area", 1, 1.0, false, 0, false, 0, {"Nulová plocha AREs=1"}},
      {"areas without drawn area, filling", 1, 1.0, false, 0, true, 0, {"Nulová plocha AREs=1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Group(c.number, c.vymera, c.groupWithoutArea ? BowTie() : Rect(0, 0, 100, 100));
    TAreaElement* a = AreaOf(0, c.areaSquareMetres);
    a->SetFixedArea(9);
    Feature(a);
    auto* tool = Levelling();
    tool->FillVymeraByPlocha = c.fill;
    tool->DoIt();
    EXPECT_NEAR(a->GetFixedArea(), c.fixed, 1e-9);
    EXPECT_TRUE(std::isfinite(a->GetFixedArea()));
    EXPECT_EQ(LayersOf(tool), c.layers);
    area->FreeAll();
    layer->FreeAll();
  }
}

TEST_F(SkpAresTest, WithoutALayerOnlyTheEmptyMissingLayerIsMade) {
  Group(1, 1.0, Rect(0, 0, 100, 100));
  auto* tool = Tool<TVyrovnani_SKP_ARES>();
  tool->DoIt();
  EXPECT_EQ(LayersOf(tool), (std::vector<std::string>{"CHybí AREs=0"}));
  EXPECT_EQ(main->starts, 0);
  EXPECT_FALSE(tool->GetInProgress());
}

}  // namespace
}  // namespace sulka::testing
