// The parcel-group walk and its area checks.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "forestmodel/tools/skpwalk.h"
#include "skp_fixture.h"

namespace sulka::testing {
namespace {

using SkpWalkTest = SkpTest;

// Runs TFindSKPInParcelModel over small parcel models and compares its findings with the expected
// ones. Each test builds groups in the fixture's area, sets the switches of the wanted checks,
// calls DoIt and then reads the output layers as texts of name and count, such as "Multi
// Parcela=1". The reset of official areas and quality codes, the rounding digits, a refused input
// and the progress messages have tests of their own. Where a test runs several cases, the area is
// emptied after each, so that group 1 can be built anew.
TEST_F(SkpWalkTest, EachAreaCheckHitsItsGroupsOnly) {
  struct Case {
    const char* name;
    std::function<void(SkpWalkTest&, Tgis_SkupinaParcel*)> make;
    bool multiParcela, zeroParcela, multiArea, deviation;
    std::vector<std::string> layers;
  };
  // Every group starts as a 1 ha square with one parcel of 1 ha in one part.
  auto secondPart = [](SkpWalkTest& t, Tgis_SkupinaParcel* g) {
    t.Part(g->GetParcely()->GetElement(0)->As<Tgis_Parcela>(), 0.5);
  };
  // The other parcel is made without a group and lends its part straight to this one. Its number,
  // 901 for group 1, keeps it apart from the group's own parcel 1. The inner lambda copies vymera
  // because it runs after this call has returned.
  auto ownPart = [](double vymera) {
    return [vymera](SkpWalkTest& t, Tgis_SkupinaParcel* g) {
      Tgis_Parcela* other = t.Parcel(nullptr, 900 + g->GetCislo(), vymera);
      g->SetNextParCast(t.Part(other, vymera));
    };
  };
  auto zeroParcel = [](SkpWalkTest&, Tgis_SkupinaParcel* g) {
    g->GetParcely()->GetElement(0)->As<Tgis_Parcela>()->SetVymera(0);
  };
  // 0.01 ha is 100 m² official. The rectangle is 10 m high, so 125 m² gives a width of 12.5 m and
  // an excess of 25 m²; 126 m² gives 26 m².
  auto drawn = [](double squareMetres) {
    return [squareMetres](SkpWalkTest&, Tgis_SkupinaParcel* g) {
      g->SetVymera(0.01);
      g->SetGeometry(Rect(0, 0, squareMetres / 10, 10));
    };
  };
  const Case cases[] = {
      {"multi parcel: a parcel without official area", zeroParcel, true, false, false, false, {"Multi Parcela=1"}},
      {"multi parcel: parts of its own", ownPart(0.2), true, false, false, false, {"Multi Parcela=1"}},
      {"multi parcel: a parcel of two parts is none", secondPart, true, false, false, false, {}},
      {"zero parcel: a parcel of two parts", secondPart, false, true, false, false, {"Zero Parcela=1"}},
      {"zero parcel: an own part without official area", ownPart(0), false, true, false, false, {"Zero Parcela=1"}},
      {"zero parcel: an own part with official area", ownPart(0.2), false, true, false, false, {}},
      {"both: only the multi-parcel check runs", secondPart, true, true, false, false, {}},
      {"both: its layer takes the hit", zeroParcel, true, true, false, false, {"Multi Parcela=1"}},
      {"multi area: two parts",
       [](SkpWalkTest&, Tgis_SkupinaParcel* g) { g->SetGeometry(Multi({Rect(0, 0, 50, 100), Rect(60, 0, 50, 100)})); },
       false, false, true, false, {"Multi=1"}},
      {"multi area: one part",
       [](SkpWalkTest&, Tgis_SkupinaParcel* g) { g->SetGeometry(Multi({Rect(0, 0, 100, 100)})); }, false, false,
       true, false, {}},
      {"deviation: 100 m² official, 125 m² drawn is within 25.5 m²", drawn(125), false, false, false, true, {}},
      {"deviation: 126 m² drawn is not", drawn(126), false, false, false, true, {"Deviation=1"}},
      {"deviation: only for quality code 1",
       [&](SkpWalkTest& t, Tgis_SkupinaParcel* g) {
         // An excess of 100 m² is far beyond the tolerance, so the empty result must come from the
         // quality code set next.
         drawn(200)(t, g);
         g->KVAL_P = 4;
       },
       false, false, false, true, {}},
      {"no check asked for", zeroParcel, false, false, false, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Tgis_SkupinaParcel* g = Group(1, 1.0, Rect(0, 0, 100, 100));
    Part(Parcel(g, 1, 1.0), 1.0);
    c.make(*this, g);
    // Read after the case's own changes, since one case sets the code to 4 itself.
    const uint8_t quality = g->KVAL_P;
    auto* tool = Tool<TFindSKPInParcelModel>();
    tool->ByMultiParcela = c.multiParcela;
    tool->ByZeroParcela = c.zeroParcela;
    tool->ByMultiArea = c.multiArea;
    tool->ByDeviation = c.deviation;
    tool->DoIt();
    EXPECT_EQ(tool->Error, 0);
    EXPECT_EQ(LayersOf(tool), c.layers);
    // Layers and hits agree in number here because no case expects more than one layer, or more
    // than one hit in it.
    EXPECT_EQ(tool->FindingCount(), static_cast<int32_t>(c.layers.size()));
    // The model is left as it was: no reset was asked for.
    EXPECT_EQ(g->KVAL_P, quality);
    // Otherwise the next pass would meet group 1 and its parcel as this one left them.
    area->FreeAll();
  }
}

TEST_F(SkpWalkTest, TheResetSumsTheParcelsAndMarksTheHits) {
  // Parcel 1 (0.5 ha) of parts 0.2 ha (not in the plan) and 0.25 ha; the
  // group holds besides a part of 0.1 ha in the plan and one of 0.3 ha not.
  struct Case {
    bool dontUseParVym;
    double vymera;
  };
  // By the parcels' official areas the sum is 0.5 + 0.1 = 0.6 ha. With DontUsePARVYM the parcel
  // counts by its parts, the one outside the plan included: 0.2 + 0.25 + 0.1 = 0.55 ha. The
  // group's own part of 0.3 ha outside the plan is left out both times.
  for (const Case c : {Case{false, 0.5 + 0.1}, Case{true, 0.2 + 0.25 + 0.1}}) {
    SCOPED_TRACE(c.dontUseParVym);
    // The starting 7.0 ha and the code 4 differ from what either case expects, so a run that left
    // them alone would fail.
    Tgis_SkupinaParcel* g = Group(1, 7.0, Rect(0, 0, 100, 100));
    g->KVAL_P = 4;
    Tgis_Parcela* p = Parcel(g, 1, 0.5);
    Part(p, 0.2, false);
    Part(p, 0.25, true);
    g->SetNextParCast(Part(Parcel(nullptr, 2, 0.1), 0.1, true));
    g->SetNextParCast(Part(Parcel(nullptr, 3, 0.3), 0.3, false));
    auto* tool = Tool<TFindSKPInParcelModel>();
    tool->Reset_KVALP_Vymera = true;
    tool->DontUsePARVYM = c.dontUseParVym;
    tool->DoIt();
    EXPECT_DOUBLE_EQ(g->GetVymera(), c.vymera);
    EXPECT_EQ(g->KVAL_P, 1);
    area->FreeAll();
  }

  // A hit of the parcel check clears the official area and marks the group
  // 4, so that the deviation check of the same run passes it by; a
  // deviation keeps the area.
  Tgis_SkupinaParcel* zero = Group(1, 0, Rect(0, 0, 100, 100));
  Part(Parcel(zero, 1, 0), 0);
  // The group starts with 0 ha. The 1.0 ha expected at the end is the reset's sum over its parcel,
  // and the 20000 m² drawn are twice that.
  Tgis_SkupinaParcel* deviating = Group(2, 0, Rect(0, 0, 100, 200));
  Part(Parcel(deviating, 2, 1.0), 1.0);
  auto* tool = Tool<TFindSKPInParcelModel>();
  tool->Reset_KVALP_Vymera = true;
  tool->ByMultiParcela = true;
  tool->ByDeviation = true;
  tool->DoIt();
  EXPECT_EQ(zero->KVAL_P, 4);
  EXPECT_EQ(zero->GetVymera(), 0);
  EXPECT_EQ(deviating->KVAL_P, 4);
  EXPECT_DOUBLE_EQ(deviating->GetVymera(), 1.0);
  EXPECT_EQ(LayersOf(tool), (std::vector<std::string>{"Multi Parcela=1", "Deviation=1"}));
}

TEST_F(SkpWalkTest, TheDigitsRoundTheDeviationTest) {
  // 0.0100 ha official against 126 m² drawn is a deviation; rounded to
  // hundredths of a hectare the drawn area reads 100 m² and is none.
  for (int32_t digit : {0, -2}) {
    SCOPED_TRACE(digit);
    Group(1, 0.01, Rect(0, 0, 12.6, 10));
    auto* tool = Tool<TFindSKPInParcelModel>();
    tool->ByDeviation = true;
    tool->aPlochaDigit = digit;
    tool->DoIt();
    EXPECT_EQ(tool->FindingCount(), digit == 0 ? 1 : 0);
    // A digit of 0 is replaced in the tool itself by -4, which is 1 m² and keeps 126 m² apart from
    // 100 m². A digit of -2 stays as given and turns 0.0126 ha into 0.01 ha.
    EXPECT_EQ(tool->aPlochaDigit, digit == 0 ? -4 : digit);
    EXPECT_EQ(tool->aSKPDigit, -4);
    area->FreeAll();
  }
}

TEST_F(SkpWalkTest, AModelWithoutGroupsLeavesAnEmptyResultContainer) {
  // A second area without groups: the walk has areas to pass through but nothing to check.
  model->FindOrCreateKatastr(600002);
  auto* tool = Tool<TFindSKPInParcelModel>();
  tool->ByMultiParcela = tool->ByZeroParcela = tool->ByMultiArea = tool->ByDeviation = true;
  tool->DoIt();
  ASSERT_NE(tool->GetOutput(), nullptr);
  EXPECT_EQ(tool->GetOutput()->GetName(), "SKP");
  EXPECT_TRUE(tool->GetOutput()->AsEntity()->IsEmpty());
  EXPECT_EQ(tool->FindingCount(), 0);
  // A clean run says so too.
  EXPECT_EQ(services.ui.Texts(), (std::vector<std::string>{"Kontrola skupin parcel: skupin parcel 0, počet chyb 0"}));
}

TEST_F(SkpWalkTest, AnInputThatIsNoParcelModelGivesNoOutput) {
  auto* tool = Tool<TFindSKPInParcelModel>();
  // With a forest model as input the run ends with Error 1 and, unlike a run without hits, makes
  // no output container.
  tool->SetInput(forest);
  tool->DoIt();
  EXPECT_EQ(tool->GetOutput(), nullptr);
  EXPECT_EQ(tool->Error, 1);
}

TEST_F(SkpWalkTest, TheProgressEndsAndTheFindingsAreCounted) {
  // Each of the three groups has one parcel without official area and so gives one hit of the
  // multi-parcel check.
  for (int32_t n = 1; n <= 3; ++n) Part(Parcel(Group(n, 1.0, Rect(0, 0, 100, 100)), n, 0), 0);
  auto* tool = Tool<TFindSKPInParcelModel>();
  tool->ByMultiParcela = true;
  // The comment takes the place of "Kontrola skupin parcel" at the head of the closing text.
  tool->Comment = "Kontrola výměr";
  tool->DoIt();
  services.pump.ProcessMessages();
  EXPECT_FALSE(tool->GetInProgress());
  EXPECT_EQ(main->starts, 1);
  EXPECT_EQ(main->ends, 1);
  EXPECT_EQ(services.ui.Texts(), (std::vector<std::string>{"Kontrola výměr: skupin parcel 3, počet chyb 3"}));

  // A second run adds to the same layers.
  tool->DoIt();
  services.pump.ProcessMessages();
  // 3 + 3: the hits of the first run stay in the layer, so an unchanged model is counted twice.
  EXPECT_EQ(LayersOf(tool), (std::vector<std::string>{"Multi Parcela=6"}));
  EXPECT_EQ(main->ends, 2);
}

}  // namespace
}  // namespace sulka::testing
