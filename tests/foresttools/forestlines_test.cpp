// The forest-map line tests and the selections built on them, over small
// grid maps of stand groups drawn from block lines.

#include <gtest/gtest.h>

#include <climits>
#include <iterator>
#include <string>
#include <vector>

#include "core/elements/owned.h"
#include "core/elements/valueelements.h"
#include "exchange/block/blockelements.h"
#include "forest_tools_fixture.h"
#include "forestmodel/features.h"
#include "forestmodel/forestunits.h"
#include "forestmodel/tools/forestlines.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"

namespace sulka::testing {
namespace {

using ForestLinesTest = ForestToolsTest;

// A line that no feature owns gives null, and the callers use the result unchecked, so this is for
// lines known to lie in a feature.
TMavelLineElement* FeatureOf(TPolyLineElement* line) {
  return static_cast<TMavelLineElement*>(line->FindOwnerByClass(TMavelLineElement::StaticClass()));
}

// A further area over a cell of the grid, on the cell's own lines: what a
// stand of the basic map or a hatching or felling area adds to the lines.
TPolyLineAreaElement* AreaOver(const DetailGrid& g, int column, int row) {
  TPolyLineAreaElement* cell = g.Area(column, row);
  auto* a = new TPolyLineAreaElement();
  // The new area takes the same line objects as the cell, not copies. That is what makes it a
  // further owner of the line, which the tests of either side then meet.
  for (TElement* c : cell->Children())
    if (auto* l = c ? c->As<TPolyLineElement>() : nullptr) a->AddLine(l, true);
  // The bounds are worked out from the coordinates, so this comes after the last line has been
  // added.
  a->RecalculateBoundsFromCoords();
  return a;
}

// A cell such as 1a21 reads as compartment 1, sub-compartment a, stand 2, group 1. Cells are 10
// wide, so the line at (10, 5) parts the first two and the one at (0, 5) is the left map edge.
struct BorderCase {
  const char* name;
  std::vector<std::string> rows;
  double x, y;  // the middle of the line tested
  const char* frame;
  const char* reference;
  bool standAreas;  // the stands carry areas of their own on the same lines
  bool inside;
};

// The frame is the level at which both sides must be the same unit for the line to be inside; an
// empty name means the stand. The reference is the level whose areas are looked at. With stands as
// reference and areas on the groups alone, the line touches no stand area and passes as inside,
// even between two compartments.
TEST_F(ForestLinesTest, TheBorderTestTellsLinesInsideAUnitFromItsBoundaries) {
  const BorderCase cases[] = {
      {"map edge of one stand", {"1a11 1a12"}, 0, 5, "", "", false, false},
      {"between two groups of one stand", {"1a11 1a12"}, 10, 5, "", "", false, true},
      {"between two groups, groups as frame", {"1a11 1a12"}, 10, 5, "Tgis_PorostniSkupina", "", false, false},
      {"between two areas of one group, groups as frame", {"1a11 1a11"}, 10, 5, "Tgis_PorostniSkupina", "",
       false, true},
      {"between two compartments", {"1a11 2a11"}, 10, 5, "", "", false, false},
      {"between two stands of one sub-compartment", {"1a11 1a21"}, 10, 5, "", "", false, false},
      {"the same sub-compartment as frame", {"1a11 1a21"}, 10, 5, "Tgis_Dilec", "", false, true},
      {"two compartments, compartments as frame", {"1a11 2a11"}, 10, 5, "Tgis_Oddeleni", "", false, false},
      {"group areas only, stands as reference", {"1a11 2a11"}, 10, 5, "", "Tgis_Porost", false, true},
      {"stand areas, stands as reference", {"1a11 2a11"}, 10, 5, "", "Tgis_Porost", true, false},
      {"stand areas, one stand either side", {"1a11 1a12"}, 10, 5, "", "Tgis_Porost", true, true},
      {"stand area at the map edge", {"1a11 2a11"}, 0, 5, "", "Tgis_Porost", true, false},
  };
  for (const BorderCase& c : cases) {
    SCOPED_TRACE(c.name);
    DetailGrid g = Grid(c.rows);
    if (c.standAreas)
      for (int i = 0; i < g.columns; ++i) g.Group(i, 0)->Get_Porost()->SetNextGeometry(AreaOver(g, i, 0));
    TPolyLineElement* line = g.LineAt(c.x, c.y);
    ASSERT_NE(line, nullptr);
    Owned<TForestBorderTestTool> tool(new TForestBorderTestTool());
    tool->SetFrameClassName(c.frame);
    tool->SetRefFrameClassName(c.reference);
    tool->SetInput(line);
    // Result starts as the opposite of the expected answer, so a tool that never wrote it would
    // fail the case.
    tool->Result = !c.inside;
    tool->DoIt();
    EXPECT_EQ(tool->Result, c.inside);
    holder->FreeAll();
  }
  // Empty names and names of known classes must not bring up a message.
  EXPECT_TRUE(services.ui.Texts().empty());
}

// Three inputs that give nothing to compare: a line outside any map, an area instead of a line,
// and null. The answer is true for each, so a filter built on this test lets them through.
TEST_F(ForestLinesTest, ALineOfNoUnitOrNoLinePasses) {
  DetailGrid g = Grid({"1a11"});
  Owned<TPolyLineElement> lonely(new TPolyLineElement());
  lonely->AddXY(100, 100);
  lonely->AddXY(110, 100);
  Owned<TForestBorderTestTool> tool(new TForestBorderTestTool());
  for (TElement* input : {static_cast<TElement*>(lonely.get()), static_cast<TElement*>(g.Area(0, 0)),
                          static_cast<TElement*>(nullptr)}) {
    tool->SetInput(input);
    tool->Result = false;
    tool->DoIt();
    EXPECT_TRUE(tool->Result);
  }
}

// Three areas on one line: the first two units met decide, whatever the
// third is.
TEST_F(ForestLinesTest, TheFirstTwoUnitsOnALineDecide) {
  // The empty cell keeps 2a11 away from the tested line at x = 10. Its extra area below is then
  // its sole tie to that line, and it comes after the two groups of stand 1a1.
  DetailGrid g = Grid({"1a11 1a12 . 2a11"});
  TPolyLineElement* line = g.LineAt(10, 5);
  auto* third = new TPolyLineAreaElement();
  third->AddLine(line, true);
  g.Group(3, 0)->SetNextGeometry(third);
  Owned<TForestBorderTestTool> tool(new TForestBorderTestTool());
  tool->SetInput(line);
  // Were the third unit weighed as well, its compartment 2 would make this a boundary and the
  // answer false.
  tool->DoIt();
  EXPECT_TRUE(tool->Result);
}

// The tool runs twice with the bad name, yet the list of shown texts must hold a single entry. The
// stand then serves as frame, and since 1a11 and 1a12 share stand 1, the line is inside.
TEST_F(ForestLinesTest, AnUnknownFrameClassIsToldOnceAndTheDefaultServes) {
  DetailGrid g = Grid({"1a11 1a12"});
  Owned<TForestBorderTestTool> tool(new TForestBorderTestTool());
  tool->SetFrameClassName("TZadnaTrida");
  tool->SetInput(g.LineAt(10, 5));
  for (int run = 0; run < 2; ++run) {
    tool->Result = false;
    tool->DoIt();
    EXPECT_TRUE(tool->Result);  // the stand is the frame: one stand either side
  }
  EXPECT_EQ(services.ui.Texts(), std::vector<std::string>{"ForestBorderTestTool: UnknownClass - TZadnaTrida"});
  EXPECT_EQ(tool->FrameClass(), &Tgis_Porost::StaticClass());
  // Classes given directly are taken as they are.
  tool->SetFrameClass(&Tgis_PorostniSkupina::StaticClass());
  tool->DoIt();
  // With groups as the frame the same line now parts 1a11 from 1a12, so the answer turns round.
  EXPECT_FALSE(tool->Result);
}

// The left felling area has method 0 and belongs to the left cell's group in each case, so the
// fields for the right side alone decide what differs.
struct AreaBorderCase {
  const char* name;
  bool tez;            // the test looks for felling areas
  bool feltLeft;       // the areas over the cells are felling areas (else hatching areas)
  int left, right;     // areas over the two cells: 0 none, else their Znacka
  int zpusobRight;     // felling method of the right area
  bool otherGroup;     // the right felling area belongs to another stand group
  bool inside;
};

// No area on either side leaves the line inside, and an area on one side makes it a border. With
// areas on both, hatching is compared by mark, and felling by mark, method and stand group.
// Felling areas do not count while hatching is looked for.
TEST_F(ForestLinesTest, HatchingAndFellingBordersCompareTheAreasEitherSide) {
  const AreaBorderCase cases[] = {
      {"no area either side", false, false, 0, 0, 0, false, true},
      {"a hatching area on one side", false, false, 3, 0, 0, false, false},
      {"same hatching", false, false, 3, 3, 0, false, true},
      {"different hatching", false, false, 3, 4, 0, false, false},
      {"felling areas, hatching looked for", false, true, 3, 3, 0, false, true},
      {"same felling", true, true, 3, 3, 0, false, true},
      {"felling of another method", true, true, 3, 3, 2, false, false},
      {"felling of another mark", true, true, 3, 4, 0, false, false},
      {"felling of another stand group", true, true, 3, 3, 0, true, false},
      {"a felling area on one side", true, true, 3, 0, 0, false, false},
  };
  for (const AreaBorderCase& c : cases) {
    SCOPED_TRACE(c.name);
    DetailGrid g = Grid({"1a11 1a12"});
    auto areaOver = [&](int column, int znacka, int zpusob, Tgis_PorostniSkupina* group) {
      // Mark 0 stands for no area in the table, so nothing is made for that cell.
      if (znacka == 0) return;
      if (c.feltLeft) {
        // A felling area is tied to a stand group, while a hatching area is put straight into the
        // group layer of the map; otherGroup therefore has no effect on hatching.
        auto* tez = new TTEZPlocha();
        tez->Znacka = znacka;
        tez->Zpusob = zpusob;
        tez->SetGeometry(AreaOver(g, column, 0));
        tez->Set_Skupina(group);
      } else {
        auto* srf = new TSRFPlocha();
        srf->Znacka = znacka;
        srf->SetGeometry(AreaOver(g, column, 0));
        g.areDet->AddElement(srf);
      }
    };
    areaOver(0, c.left, 0, g.Group(0, 0));
    // Unless the case asks for another group, the right felling area is tied to the left cell's
    // group although it lies over the right cell. Otherwise the two would differ by group in each
    // felling case.
    areaOver(1, c.right, c.zpusobRight, c.otherGroup ? g.Group(1, 0) : g.Group(0, 0));
    Owned<TSRFBorderTestTool> tool(new TSRFBorderTestTool());
    tool->TEZ = c.tez;
    tool->SetInput(g.LineAt(10, 5));
    tool->Result = !c.inside;
    tool->DoIt();
    EXPECT_EQ(tool->Result, c.inside);
    holder->FreeAll();
  }
}

// The basic-map test answers false for a line in a layer named exactly LIN_ZAK; "lin_zak" does not
// count. The accuracy test answers false for a line in the chosen layer whose Presnost is among
// the values. Inputs that are not lines pass both.
TEST_F(ForestLinesTest, LayerAndAccuracyTestsLookAtTheLineFeatures) {
  DetailGrid g = Grid({"1a11"});
  auto* zak = new TPolyLineCollection();
  zak->SetName("LIN_ZAK");
  holder->SetNextElement(zak);
  auto* lower = new TPolyLineCollection();
  lower->SetName("lin_zak");
  holder->SetNextElement(lower);
  // Returns the line and not the feature around it, because the tools take the line as input and
  // find the feature and its layer from there.
  auto lineIn = [&](TPolyLineCollection* layer, uint8_t presnost) {
    auto* f = new TMavelLineElement();
    auto* l = new TPolyLineElement();
    l->AddXY(0, 0);
    l->AddXY(5, 5);
    f->SetGeometry(l);
    f->Presnost = presnost;
    layer->AddElement(f);
    return l;
  };
  TPolyLineElement* det = g.LineAt(0, 5);
  FeatureOf(det)->Presnost = 1;
  TPolyLineElement* det2 = g.LineAt(10, 5);
  FeatureOf(det2)->Presnost = 2;
  TPolyLineElement* det3 = g.LineAt(5, 0);
  FeatureOf(det3)->Presnost = 3;
  // Accuracy 1 is in the list of values, but this line lies outside LIN_DET, so the accuracy test
  // lets it pass.
  TPolyLineElement* ofZak = lineIn(zak, 1);
  TPolyLineElement* ofLower = lineIn(lower, 1);

  struct {
    TElement* input;
    bool fromZak;   // expected answer of the basic-map test
    bool accuracy;  // expected answer of the accuracy test (LIN_DET, 1 and 3)
  } const cases[] = {
      {det, true, false},  {det2, true, true}, {det3, true, false},          {ofZak, false, true},
      {ofLower, true, true}, {g.Area(0, 0), true, true}, {nullptr, true, true},
  };
  Owned<TPolyLineISFromZAKTool> fromZak(new TPolyLineISFromZAKTool());
  Owned<TPresnostTestTool> accuracy(new TPresnostTestTool());
  accuracy->LayerName = "LIN_DET";
  // The x is no number and is dropped: the list holds 1 and 3, while the text reads back as it was
  // written.
  accuracy->SetValues("1, x,3");
  EXPECT_EQ(accuracy->GetValues(), "1, x,3");
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    fromZak->SetInput(cases[i].input);
    fromZak->Result = !cases[i].fromZak;
    fromZak->DoIt();
    EXPECT_EQ(fromZak->Result, cases[i].fromZak);
    accuracy->SetInput(cases[i].input);
    accuracy->Result = !cases[i].accuracy;
    accuracy->DoIt();
    EXPECT_EQ(accuracy->Result, cases[i].accuracy);
  }
  // The list child follows the text written last.
  TIntegerListElement* list = accuracy->ValueList();
  EXPECT_EQ(list->GetName(), "Values");
  EXPECT_EQ(list->GetCount(), 2);
  accuracy->SetValues("2");
  EXPECT_EQ(list->GetCount(), 1);
  // With 2 as the sole value the answers swap: the line of accuracy 1 now passes and the one of
  // accuracy 2 does not.
  for (auto [line, expected] : {std::pair{det, true}, std::pair{det2, false}}) {
    accuracy->SetInput(line);
    accuracy->DoIt();
    EXPECT_EQ(accuracy->Result, expected);
  }
}

TEST_F(ForestLinesTest, TheBorderSelectionTakesTheLinesBoundingTheUnits) {
  DetailGrid g = Grid({"1a11 1a12 2a11"});
  const struct {
    const char* frame;
    // Three cells in a row have 4 upright and 6 level lines, 10 in all. The line at x = 10 parts
    // two groups of one stand, so it drops out for stands and for compartments and leaves 9; the
    // line at x = 20 parts compartments 1 and 2 and stays.
    int selected;
  } cases[] = {{"", 9}, {"Tgis_PorostniSkupina", 10}, {"Tgis_Oddeleni", 9}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frame);
    Owned<TSelectForestBorderLines> tool(new TSelectForestBorderLines());
    tool->SetFrameClassName(c.frame);
    tool->SetInput(g.linDet);
    tool->DoIt();
    auto* out = tool->GetOutput() ? tool->GetOutput()->As<TPolyLineCollection>() : nullptr;
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->GetCount(), c.selected);
    EXPECT_EQ(out->FindElementByClass(TMavelLineElement::StaticClass()) != nullptr, c.selected > 0);
    // The output's bounds must cover the selected lines, here three cells of 10 from 0 to 30.
    EXPECT_DOUBLE_EQ(out->GetMinX(), 0);
    EXPECT_DOUBLE_EQ(out->GetMaxX(), 30);
    // A second run over the same layer adds nothing twice.
    tool->DoIt();
    EXPECT_EQ(out->GetCount(), c.selected);
    // The line inside the stand is not among them unless groups are the frame.
    EXPECT_EQ(FeatureOf(g.LineAt(10, 5))->IsOwnedBy(out), c.selected == 10);
  }
}

// Leading spaces are skipped and reading stops at the first character that is no digit. A name
// without leading digits gives 0, and a number too large for 32 bits is held at INT32_MAX.
TEST_F(ForestLinesTest, TheNumberSelectionReadsTheLeadingDigitsOfTheGroupName) {
  const struct {
    const char* name;
    int32_t number;
  } numbers[] = {{"12a", 12}, {"  7", 7}, {"a12", 0}, {"", 0}, {"007b", 7}, {"99999999999", INT32_MAX}};
  for (const auto& n : numbers) EXPECT_EQ(LeadingNumber(n.name), n.number) << n.name;

  auto* input = new TAreaCollection();
  holder->SetNextElement(input);
  auto group = [&](const char* name, bool geometry) {
    auto* g = new Tgis_PorostniSkupina();
    g->SetName(name);
    if (geometry) {
      auto* a = new TAreaElement();
      a->AddXY(0, 0);
      a->AddXY(0, 10);
      a->AddXY(10, 10);
      a->RecalculateBoundsFromCoords();
      g->SetGeometry(a);
    }
    input->AddElement(g);
  };
  group("12a", true);
  group(" 7", true);
  group("a12", true);
  group("", true);
  // A group without geometry: its number 5 fits the range 5..5, yet that case expects nothing.
  group("5", false);
  // An element that is no stand group, to be passed over without a result.
  auto* stray = new TMavelLineElement();
  input->SetNextElement(stray);

  const struct {
    int32_t min, max;
    std::vector<std::string> selected;
  } cases[] = {{7, 12, {"12a", " 7"}}, {0, 0, {"a12"}}, {5, 5, {}}, {13, 100, {}}, {0, 100, {"12a", " 7", "a12"}}};
  // Both ends of the range count: 7..12 takes " 7" and "12a", in the order of the input and not of
  // the numbers. The range 0..0 takes "a12" but not the unnamed group, although both names read as
  // 0.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.min) + ".." + std::to_string(c.max));
    Owned<TSelectPorostniSkupinaNumber> tool(new TSelectPorostniSkupinaNumber());
    EXPECT_EQ(tool->GetArgumentName(0), "Min");
    EXPECT_EQ(tool->GetArgumentName(1), "Max");
    tool->Min = c.min;
    tool->Max = c.max;
    tool->SetInput(input);
    tool->DoIt();
    auto* out = tool->GetOutput() ? tool->GetOutput()->As<TAreaCollection>() : nullptr;
    ASSERT_NE(out, nullptr);
    std::vector<std::string> names;
    for (TElement* e : out->Children()) names.push_back(e->GetName());
    EXPECT_EQ(names, c.selected);
    // An empty selection has no areas to take bounds from, so the width is checked just when
    // something was selected.
    if (!names.empty()) {
      EXPECT_DOUBLE_EQ(out->GetMaxX(), 10);
    }
  }
}

}  // namespace
}  // namespace sulka::testing
