// Levelling of stands onto the geometries of their stand groups, by the
// stand's official area and by the fixed areas of its geometry parts.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "core/commands/commandline.h"
#include "core/elements/message.h"
#include "core/elements/owned.h"
#include "forestmodel/tools/zaklevelling.h"
#include "geometry/features.h"
#include "expected_shares.h"
#include "skp_fixture.h"

namespace sulka::testing {
namespace {

class ZakLevellingTest : public SkpTest {
 public:
  // Stand 1/1/odd/dilec/name; with a geometry, its fixed area is the
  // official one.
  Tgis_Porost* Stand(int32_t odd, const char* dilec, const char* name, TGeometry* geometry = nullptr) {
    Tgis_Porost* p = forest->FindOrCreatePorostByPath(1, 1, odd, dilec, name);
    if (geometry) p->SetGeometry(geometry);
    return p;
  }
  Tgis_PorostniSkupina* GroupOf(Tgis_Porost* stand, const std::string& name, TGeometry* geometry) {
    auto* g = static_cast<Tgis_PorostniSkupina*>(stand->NewNamedItem(name));
    if (geometry) g->SetGeometry(geometry);
    return g;
  }
  TVyrovnani_ZAK_DET* Levelling() {
    auto* t = Tool<TVyrovnani_ZAK_DET>();
    t->SetInput(forest);
    return t;
  }
  static TAreaElement* Fixed(TAreaElement* a, double hectares, uint8_t index = 1) {
    a->SetFixedArea(hectares);
    a->SetFixedAreaIndex(index);
    return a;
  }
  // The names of the entries of "OE" in order.
  static std::vector<std::string> Found(TVyrovnani_ZAK_DET* tool) {
    std::vector<std::string> out;
    if (TRectEntity* oe = tool->FoundLayer())
      for (TElement* e : oe->Children()) out.push_back(e->GetName());
    return out;
  }
};

TEST(ZakTolerance, TheEdgesOfTheTolerance) {
  // 1 ha: 2.5 × 100 + 50 = 300 m² either way.
  struct Case {
    double measured, hectares;
    bool outside;
  };
  const Case cases[] = {
      {10300, 1.0, false}, {10300.01, 1.0, true}, {9700, 1.0, false}, {9699.99, 1.0, true},
      {10000, 1.10, true},  // 1000 > 2.5 √11000 + 55 ≈ 317.2
      {0, 0, false},        {1, 0, true},  // no official area tolerates nothing
  };
  for (const Case& c : cases)
    EXPECT_EQ(TVyrovnani_ZAK_DET::OutsideTolerance(c.measured, c.hectares), c.outside) << c.measured << " " << c.hectares;
}

// One stand levelled by its official area: the stand's drawn area (m², 0:
// no geometry) and official area (ha), the drawn areas of its stand groups
// (0: a ring without area), the digits and the filling; then the fixed
// areas expected and the entries of "OE".
struct StandCase {
  const char* name;
  double standSquareMetres, vymera;
  std::vector<double> groups;
  int32_t aDigit;
  bool fill;
  std::vector<double> fixed;
  std::vector<std::string> found;
};

TEST_F(ZakLevellingTest, LevellingByTheOfficialArea) {
  const char* noArea = TVyrovnani_ZAK_DET::kNoDrawnArea;
  const StandCase cases[] = {
      // Proportional shares.
      {"shares add up without a rest", 10000, 1.0, {5000, 3000, 2000}, -2, false, {0.50, 0.30, 0.20}, {}},
      {"the rest of equal shares goes to the first met", 10000, 1.0, {3000, 3000, 3000}, -2, false,
       {0.34, 0.33, 0.33}, {}},
      // 4.30 ha in rounded shares, 0.03 ha left: 0.01 ha each to the two
      // largest of the six largest (6500 and 6100 m²), what is left to the
      // largest; 4400 and 5100 m² are not among the six.
      {"the rest goes to the six largest", 43800, 4.33, {5100, 5200, 4400, 5700, 5600, 6500, 6100, 5200}, -2,
       false, {0.50, 0.51, 0.43, 0.56, 0.55, 0.66, 0.61, 0.51}, {}},
      {"an official area of more decimals than kept", 12345, 1.2345, {6000, 4000}, -2, false, {0.74, 0.49}, {}},
      // Digits.
      {"0 means hundredths", 10000, 1.0, {3000, 3000, 3000}, 0, false, {0.34, 0.33, 0.33}, {}},
      {"tenths", 10000, 1.0, {3000, 3000, 3000}, -1, false, {0.4, 0.3, 0.3}, {}},
      {"ten-thousandths", 10000, 1.0, {3000, 3000, 3000}, -4, false, {0.3334, 0.3333, 0.3333}, {}},
      // Tolerance: found, and levelled all the same.
      {"outside the tolerance", 10000, 1.10, {10000}, -2, false, {1.10}, {"1"}},
      {"on the tolerance's edge", 10300, 1.0, {10300}, -2, false, {1.0}, {}},
      // Zero areas.
      {"no official area keeps the drawn hectares when filling", 10000, 0, {6000, 4000}, -2, true, {0.60, 0.40},
       {"1"}},
      {"no official area and no filling gives 0", 10000, 0, {6000, 4000}, -2, false, {0, 0}, {"1"}},
      {"stand groups without drawn area take no share", 10000, 1.0, {0, 0}, -2, false, {0, 0}, {noArea}},
      {"filled stand groups without drawn area", 10000, 1.0, {0}, -2, true, {0}, {noArea}},
      {"no stand group", 10000, 1.0, {}, -2, false, {}, {"1"}},
      // Without a geometry the stand measures its groups' hectares.
      {"a stand without geometry has no official area", 0, 0, {5000}, -2, true, {0.5}, {"1"}},
  };
  for (const StandCase& c : cases) {
    SCOPED_TRACE(c.name);
    Tgis_Porost* stand =
        Stand(1, "a", "1", c.standSquareMetres > 0 ? Fixed(Rect(0, -200, c.standSquareMetres / 100, 100), c.vymera)
                                                   : nullptr);
    stand->CreateItems();
    std::vector<TAreaElement*> areas;
    for (size_t i = 0; i < c.groups.size(); ++i) {
      areas.push_back(Fixed(AreaOf(1000.0 * static_cast<double>(i), c.groups[i]), 9, 7));
      GroupOf(stand, std::to_string(i + 1), areas.back());
    }
    auto* tool = Levelling();
    tool->aDigit = c.aDigit;
    tool->FillVymeraByPlocha = c.fill;
    tool->DoIt();
    EXPECT_EQ(tool->Error, 0);
    EXPECT_EQ(tool->aDigit, c.aDigit == 0 ? -2 : c.aDigit);
    ASSERT_EQ(areas.size(), c.fixed.size());
    double sum = 0;
    for (size_t i = 0; i < areas.size(); ++i) {
      EXPECT_NEAR(areas[i]->GetFixedArea(), c.fixed[i], 1e-9) << i;
      EXPECT_TRUE(std::isfinite(areas[i]->GetFixedArea())) << i;
      // Outside the stand's geometry: the default index.
      EXPECT_EQ(areas[i]->GetFixedAreaIndex(), 1) << i;
      sum += areas[i]->GetFixedArea();
    }
    if (c.vymera > 0 && !c.fixed.empty() && c.found.empty()) {
      EXPECT_NEAR(sum, std::round(c.vymera * 100) / 100, 1e-9);
    }
    EXPECT_EQ(Found(tool), c.found);
    EXPECT_EQ(tool->GetOutput(), c.found.empty() ? nullptr : tool->FoundLayer());
    forest->FreeAll();
  }
}

TEST_F(ZakLevellingTest, TheReasonHoldsTheStand) {
  Tgis_Porost* stand = Stand(1, "a", "1", Fixed(Rect(0, 0, 100, 100), 1.0));
  GroupOf(stand, "1", AreaOf(0, 0));
  auto* tool = Levelling();
  tool->DoIt();
  ASSERT_EQ(tool->FoundLayer()->GetCount(), 1);
  TEntity* reason = tool->FoundLayer()->GetElement(0)->AsEntity();
  ASSERT_NE(reason, nullptr);
  EXPECT_EQ(reason->GetName(), TVyrovnani_ZAK_DET::kNoDrawnArea);
  EXPECT_EQ(reason->GetElement(0), stand);
}

TEST_F(ZakLevellingTest, EachGeometryTakesTheIndexOfTheStandPartItLiesIn) {
  // Two stand parts of index 2 and 3; the group parts lie in either or in
  // neither; a multi-area group is levelled part by part.
  Tgis_Porost* stand =
      Stand(1, "a", "1", Multi({Fixed(Rect(0, 0, 100, 100), 0.60, 2), Fixed(Rect(100, 0, 100, 100), 0.40, 3)}));
  TAreaElement* west = Rect(0, 0, 100, 100);
  TAreaElement* eastA = Rect(100, 0, 50, 100);
  TAreaElement* eastB = Rect(150, 0, 50, 100);
  TAreaElement* outside = Rect(500, 0, 100, 100);
  GroupOf(stand, "1", west);
  GroupOf(stand, "2", Multi({eastA, eastB}));
  GroupOf(stand, "3", outside);
  GroupOf(stand, "4", nullptr);
  auto* tool = Levelling();
  tool->DoIt();
  EXPECT_EQ(west->GetFixedAreaIndex(), 2);
  EXPECT_EQ(eastA->GetFixedAreaIndex(), 3);
  EXPECT_EQ(eastB->GetFixedAreaIndex(), 3);
  EXPECT_EQ(outside->GetFixedAreaIndex(), 1);
  // 1.00 ha over 30000 m².
  EXPECT_NEAR(west->GetFixedArea(), 0.33, 1e-9);
  EXPECT_NEAR(eastA->GetFixedArea(), 0.17, 1e-9);
  EXPECT_NEAR(eastB->GetFixedArea(), 0.17, 1e-9);
  EXPECT_NEAR(outside->GetFixedArea(), 0.33, 1e-9);
  // The stand measures 20000 m² against 1.00 ha.
  EXPECT_EQ(Found(tool), (std::vector<std::string>{"1"}));
}

// A stand of two parts levelled by geometry: each part's fixed area (ha)
// and index over the stand groups whose reference points lie in it.
struct PartCase {
  const char* name;
  double westHectares, eastHectares;
  std::vector<double> westGroups, eastGroups;  // drawn m²
  std::vector<double> fixed;                   // west ones first
  std::vector<uint8_t> indexes;
  size_t foundParts;
  size_t foundReasons;
};

TEST_F(ZakLevellingTest, LevellingByGeometry) {
  const PartCase cases[] = {
      {"each part levels its own groups", 1.0, 0.52, {6000, 4000}, {5000}, {0.60, 0.40, 0.52}, {2, 2, 3}, 0, 0},
      {"the rest goes to the first of equals", 1.0, 0.5, {3000, 3000, 3000}, {5000}, {0.34, 0.33, 0.33, 0.5},
       {2, 2, 2, 3}, 0, 0},
      {"a part outside the tolerance is found", 1.10, 0.5, {10000}, {5000}, {1.10, 0.5}, {2, 3}, 1, 0},
      {"a part without fixed area sets 0", 1.0, 0, {10000}, {5000}, {1.0, 0}, {2, 3}, 1, 0},
      {"a part whose groups have no area", 1.0, 0.5, {10000}, {0}, {1.0, 0}, {2, 3}, 0, 1},
      {"a part without groups", 1.0, 0.5, {10000}, {}, {1.0}, {2}, 0, 1},
  };
  for (const PartCase& c : cases) {
    SCOPED_TRACE(c.name);
    // West 10000 m², east 5000 m².
    TAreaElement* westPart = Fixed(Rect(0, 0, 100, 100), c.westHectares, 2);
    TAreaElement* eastPart = Fixed(Rect(100, 0, 50, 100), c.eastHectares, 3);
    Tgis_Porost* stand = Stand(1, "a", "1", Multi({westPart, eastPart}));
    std::vector<TAreaElement*> areas;
    int n = 0;
    auto strips = [&](const std::vector<double>& groups, double x0, double width) {
      double total = 0;
      for (double g : groups) total += g;
      double x = x0;
      for (double g : groups) {
        // Strips filling the part; a group without area is a flat ring in it.
        const double w = total > 0 ? width * g / total : 0;
        areas.push_back(Fixed(g > 0 ? Rect(x, 0, w, 100) : AreaOf(x + 10, 0), 9, 7));
        GroupOf(stand, std::to_string(++n), areas.back());
        x += w;
      }
    };
    strips(c.westGroups, 0, 100);
    strips(c.eastGroups, 100, 50);
    auto* tool = Levelling();
    tool->ByGeometry = true;
    tool->DoIt();
    ASSERT_EQ(areas.size(), c.fixed.size());
    for (size_t i = 0; i < areas.size(); ++i) {
      EXPECT_NEAR(areas[i]->GetFixedArea(), c.fixed[i], 1e-9) << i;
      EXPECT_EQ(areas[i]->GetFixedAreaIndex(), c.indexes[i]) << i;
    }
    size_t parts = 0, reasons = 0;
    if (TRectEntity* oe = tool->FoundLayer())
      for (TElement* e : oe->Children()) {
        if (e == westPart || e == eastPart) ++parts;
        else if (e->GetName() == TVyrovnani_ZAK_DET::kNoDrawnArea) ++reasons;
        else ADD_FAILURE() << e->GetName();
      }
    EXPECT_EQ(parts, c.foundParts);
    EXPECT_EQ(reasons, c.foundReasons);
    forest->FreeAll();
  }
}

TEST_F(ZakLevellingTest, ByGeometryAStandWithoutGeometryIsLeftAndOneWithoutGroupsFound) {
  TAreaElement* a = Fixed(Rect(0, 0, 100, 100), 5, 7);
  GroupOf(Stand(1, "a", "1"), "1", a);
  Tgis_Porost* empty = Stand(1, "a", "2", Fixed(Rect(0, 100, 100, 100), 1.0));
  empty->CreateItems();
  auto* tool = Levelling();
  tool->ByGeometry = true;
  tool->DoIt();
  EXPECT_EQ(a->GetFixedArea(), 5);
  EXPECT_EQ(a->GetFixedAreaIndex(), 7);
  ASSERT_EQ(tool->FoundLayer()->GetCount(), 1);
  EXPECT_EQ(tool->FoundLayer()->GetElement(0), empty);
}

TEST_F(ZakLevellingTest, TheWalkEndsAtASubCompartmentChildThatIsNoStand) {
  TAreaElement* first = Rect(0, 0, 100, 100);
  GroupOf(Stand(1, "a", "1", Fixed(Rect(0, 0, 100, 100), 1.0)), "1", first);
  // Sub-compartment b holds something else before its stand; the stand of
  // the next compartment is never reached either.
  Tgis_Porost* b1 = Stand(1, "b", "1", Fixed(Rect(0, 100, 100, 100), 1.0));
  TAreaElement* second = Fixed(Rect(0, 100, 100, 100), 5);
  GroupOf(b1, "1", second);
  b1->Get_Dilec()->GetItems()->InsertElement(0, new Tgis_PorostniSkupina());
  TAreaElement* third = Fixed(Rect(0, 200, 100, 100), 5);
  GroupOf(Stand(2, "a", "1", Fixed(Rect(0, 200, 100, 100), 1.0)), "1", third);
  auto* tool = Levelling();
  tool->DoIt();
  EXPECT_NEAR(first->GetFixedArea(), 1.0, 1e-9);
  EXPECT_EQ(second->GetFixedArea(), 5);
  EXPECT_EQ(third->GetFixedArea(), 5);
  EXPECT_EQ(tool->Error, 0);
  services.pump.ProcessMessages();
  EXPECT_EQ(main->texts, (std::vector<std::string>{"vyrovnání:1-1-a-1"}));
  EXPECT_EQ(main->starts, 1);
  EXPECT_EQ(main->ends, 1);
}

TEST_F(ZakLevellingTest, ARunCountsOnlyWhatChangedAndEndsItsProgress) {
  Tgis_Porost* stand = Stand(1, "a", "1", Fixed(Rect(0, 0, 200, 100), 2.0));
  GroupOf(stand, "1", Rect(0, 0, 100, 100));
  GroupOf(stand, "2", Rect(100, 0, 100, 100));
  // Already levelled: 1.00 ha of index 1.
  GroupOf(Stand(1, "a", "2", Fixed(Rect(0, 100, 100, 100), 1.0)), "1", Fixed(Rect(0, 100, 100, 100), 1.0));
  auto* tool = Levelling();
  tool->Comment = "Vyrovnání";
  tool->DoIt();
  EXPECT_EQ(tool->ChangedCount(), 2);
  tool->DoIt();
  EXPECT_EQ(tool->ChangedCount(), 0);
  services.pump.ProcessMessages();
  EXPECT_FALSE(tool->GetInProgress());
  EXPECT_EQ(main->starts, 2);
  EXPECT_EQ(main->ends, 2);
  EXPECT_EQ(services.ui.Texts(), (std::vector<std::string>{"Vyrovnání: změněno výměr 2, záznamů v OE 0",
                                                           "Vyrovnání: změněno výměr 0, záznamů v OE 0"}));
  EXPECT_EQ(main->texts, (std::vector<std::string>{"vyrovnání:1-1-a-1", "vyrovnání:1-1-a-2", "vyrovnání:1-1-a-1",
                                                    "vyrovnání:1-1-a-2"}));
}

TEST_F(ZakLevellingTest, ARunFindsAfreshAndNeedsAForestModel) {
  Tgis_Porost* stand = Stand(1, "a", "1", Fixed(Rect(0, 0, 100, 100), 2.0));
  GroupOf(stand, "1", Rect(0, 0, 100, 100));
  auto* tool = Levelling();
  tool->DoIt();
  tool->DoIt();
  EXPECT_EQ(Found(tool), (std::vector<std::string>{"1"}));
  EXPECT_EQ(tool->CountOfClass(TRectEntity::StaticClass()), 1);

  tool->SetInput(model);
  tool->DoIt();
  EXPECT_EQ(tool->Error, 1);
}

// Scripts reach the levelling by the names it publishes only; the fixed
// areas are compared with a computation of the test's own in hundredths.
TEST_F(ZakLevellingTest, ScriptsLevelByThePublishedNames) {
  forest->SetName("LESY");
  holder->SetNextElement(forest);
  ScriptRunner script(holder);

  // Stands drawn as strips 100 m high of the given widths (m), each strip a
  // stand group; the official areas in hundredths of a hectare.
  struct Row {
    int64_t vymera;
    std::vector<int> widths;
  };
  const std::vector<Row> rows = {
      {100, {33, 33, 34}},    {359, {10, 20, 30, 40, 50, 60, 70, 80}}, {7, {1, 1, 1, 1, 1, 1, 1}},
      {433, {51, 52, 44, 57, 56, 65, 61, 52}}, {1401, {300, 250, 250, 200, 100, 100, 100, 50, 50}},
      {100, {5, 95}},         {150, {100}},  // outside the tolerance
  };
  std::vector<std::vector<TAreaElement*>> strips;
  double y = 0;
  for (size_t r = 0; r < rows.size(); ++r) {
    int total = 0;
    for (int w : rows[r].widths) total += w;
    Tgis_Porost* stand = Stand(static_cast<int32_t>(r / 3 + 1), "a", std::to_string(r + 1).c_str(),
                               Fixed(Rect(0, y, total, 100), static_cast<double>(rows[r].vymera) / 100));
    strips.emplace_back();
    double x = 0;
    for (size_t i = 0; i < rows[r].widths.size(); ++i) {
      strips.back().push_back(Rect(x, y, rows[r].widths[i], 100));
      GroupOf(stand, std::to_string(i + 1), strips.back().back());
      x += rows[r].widths[i];
    }
    y += 200;
  }
  Stand(9, "a", "1", Fixed(Rect(0, y, 100, 100), 1.0))->CreateItems();  // no stand group

  for (const char* l : {"z : TVyrovnani_ZAK_DET", "z = CREATE(Vyrovnani_ZAK_DET)", "z.Input = LESY",
                        "z.Comment = 'Vyrovnání porostů'", "z.aDigit = '0'", "z.FillVymeraByPlocha = 'FALSE'",
                        "z.ByGeometry = 'FALSE'", "z.DOIT()"}) {
    SCOPED_TRACE(l);
    script.One(l);
  }
  EXPECT_EQ(script.One("z.Error"), "0");
  EXPECT_EQ(script.One("z.aDigit"), "-2");
  for (size_t r = 0; r < rows.size(); ++r) {
    SCOPED_TRACE(r);
    std::vector<int64_t> squareMetres;
    for (int w : rows[r].widths) squareMetres.push_back(100LL * w);
    const std::vector<int64_t> shares = ExpectedShares(rows[r].vymera, squareMetres);
    for (size_t i = 0; i < shares.size(); ++i)
      EXPECT_NEAR(strips[r][i]->GetFixedArea(), static_cast<double>(shares[i]) / 100, 1e-9) << i;
  }
  EXPECT_EQ(script.One("z.Output.Name"), "OE");
  EXPECT_EQ(script.One("z.Output.Count"), "2");

  // By geometry the stands level by their geometries' fixed areas alike.
  for (auto& row : strips)
    for (TAreaElement* a : row) a->SetFixedArea(0);
  script.One("z.ByGeometry = 'TRUE'");
  script.One("z.DOIT()");
  EXPECT_EQ(script.One("z.ByGeometry"), "True");
  EXPECT_NEAR(strips[0][2]->GetFixedArea(), 0.34, 1e-9);
  EXPECT_EQ(script.One("z.Output.Count"), "2");
  EXPECT_EQ(services.ui.Texts().size(), 2u);
  holder->SetElementToRemove(forest);
}

}  // namespace
}  // namespace sulka::testing
