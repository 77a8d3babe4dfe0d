// The border tests and the parcel-part searches over small grid maps.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/elements/owned.h"
#include "exchange/block/blockelements.h"
#include "forestmodel/parcels.h"
#include "forestmodel/tools/parcelsearch.h"
#include "geometry/geometryclasses.h"
#include "forest_tools_fixture.h"
#include "support/platform/smallstack.h"

namespace sulka::testing {
namespace {

using ParcelSearchTest = ParcelToolsTest;

// Climbs from a line geometry to the feature that owns it, because the accuracy is set on the
// feature while LineAt hands back the bare geometry. The cast is unchecked, so pass only lines
// that such a feature owns.
TMaveLElement* LineFeatureOf(TPolyLineElement* line) {
  return static_cast<TMaveLElement*>(line->FindOwnerByClass(TMavelLineElement::StaticClass()));
}

// One question to the border test. Each character of rows is a grid cell and names its group;
// outsidePlan is a column of the first row.
struct ParcelBorderCase {
  const char* name;
  std::vector<std::string> rows;
  double x, y;        // the middle of the line tested; NaN: a line of no area
  bool useParZar;
  int outsidePlan;    // the column of the part not taken into the plan, -1 none
  bool inside;
};

// Cells are 10 units wide here, so in "33" the line at x = 10, y = 5 is the edge shared by both
// columns, while x = 0 in "3" is the outer left edge. Groups decide, not parts: 3 against 3 is
// inside, 3 against 4 is a border. A part left out of the plan turns its edge into a border only
// with UseParZar on.
TEST_F(ParcelSearchTest, TheBorderTestTellsLinesInsideAGroupFromItsBoundaries) {
  const ParcelBorderCase cases[] = {
      {"same group both sides", {"33"}, 10, 5, false, -1, true},
      {"another group of the area", {"34"}, 10, 5, false, -1, false},
      {"outer boundary", {"3"}, 0, 5, false, -1, false},
      {"no part either side", {"3"}, std::nan(""), std::nan(""), false, -1, true},
      {"a part outside the plan, counted", {"33"}, 10, 5, true, 1, false},
      {"a part outside the plan, not counted", {"33"}, 10, 5, false, 1, true},
  };
  for (const ParcelBorderCase& c : cases) {
    SCOPED_TRACE(c.name);
    ParcelGrid g = Grid(c.rows);
    if (c.outsidePlan >= 0) g.Part(c.outsidePlan, 0)->ParZar = false;
    // Lies away from the grid and has no owner, so neither side has a part and the answer is
    // inside. Owned frees it, as no layer holds it.
    Owned<TPolyLineElement> lonely(new TPolyLineElement());
    lonely->AddXY(100, 100);
    lonely->AddXY(110, 100);
    TPolyLineElement* line = std::isnan(c.x) ? lonely.get() : g.LineAt(c.x, c.y);
    ASSERT_NE(line, nullptr);
    Owned<THraniceSKPTestTool> tool(new THraniceSKPTestTool());
    tool->UseParZar = c.useParZar;
    tool->SetInput(line);
    // Starting from the wrong answer shows that DoIt writes Result both ways; a run that left the
    // field alone would fail.
    tool->Result = !c.inside;
    tool->DoIt();
    EXPECT_EQ(tool->Result, c.inside);
  }
}

// Both the layer and the kind of geometry count: a line from the grid gives false, while a line in
// the LIN_DET layer and the area geometry of a part both give true.
TEST_F(ParcelSearchTest, OnlyALineOfTheParcelLineLayerAnswersFalse) {
  ParcelGrid g = Grid({"1"});
  auto* other = new TPolyLineCollection();
  other->SetName("LIN_DET");
  holder->SetNextElement(other);
  auto* f = new TMavelLineElement();
  auto* foreign = new TPolyLineElement();
  foreign->AddXY(0, 0);
  foreign->AddXY(5, 5);
  f->SetGeometry(foreign);
  other->AddElement(f);
  struct {
    TElement* input;
    bool expected;
  } const cases[] = {{g.LineAt(0, 5), false}, {foreign, true}, {g.Part(0, 0)->GetGeometry(), true}};
  // One tool serves all the inputs. The first two expect different answers, so a Result left over
  // from the run before would show.
  Owned<TPolyLineISFromPARTool> tool(new TPolyLineISFromPARTool());
  for (const auto& c : cases) {
    tool->SetInput(c.input);
    tool->DoIt();
    EXPECT_EQ(tool->Result, c.expected) << c.input->ClassName();
  }
}

// The vectors need one entry for each character of row, since the loops index them by column. side
// is the edge of a square cell, so the drawn area is side squared.
struct SmallPartCase {
  const char* name;
  std::string row;
  double side;
  double minArea;
  std::vector<double> vymera;  // hectares per cell
  std::vector<bool> before;    // ParZar before the search
  bool test;
  std::vector<bool> after;
};

// With side 5 a cell has 25 square metres: two of one group make 50 and pass 45, one alone does
// not. An official area of 0.004 ha is 40 square metres, which fails 50 even though 100 are drawn;
// two of them make 80. If one neighbour has none, the drawn 200 count instead. Side 7 gives 49,
// just under the default of 50.
TEST_F(ParcelSearchTest, SmallPartsJoinTheirGroupNeighboursBeforeLeavingThePlan) {
  const SmallPartCase cases[] = {
      {"two small parts of one group make the minimum", "11", 5, 45, {0, 0}, {true, true}, false, {true, true}},
      {"each alone in its group stays small", "12", 5, 45, {0, 0}, {true, true}, false, {false, false}},
      {"the official area counts when there is one", "1", 10, 50, {0.004}, {true}, false, {false}},
      {"official areas add up", "11", 10, 50, {0.004, 0.004}, {true, true}, false, {true, true}},
      {"a neighbour without official area drops the official test", "11", 10, 50, {0.004, 0}, {true, true},
       false, {true, true}},
      {"0 means 50 square metres", "1", 7, 0, {0}, {true}, false, {false}},
      {"without Test every part is taken into the plan first", "1", 10, 50, {0}, {false}, false, {true}},
      {"with Test a part outside the plan stays outside", "1", 10, 50, {0}, {false}, true, {false}},
  };
  for (const SmallPartCase& c : cases) {
    SCOPED_TRACE(c.name);
    ParcelGrid g = Grid({c.row}, c.side);
    for (int i = 0; i < g.columns; ++i) {
      g.Part(i, 0)->SetVymera(c.vymera[static_cast<size_t>(i)]);
      g.Part(i, 0)->ParZar = c.before[static_cast<size_t>(i)];
    }
    Owned<TFindParcelyNoParZar> tool(new TFindParcelyNoParZar());
    tool->MinArea = c.minArea;
    tool->Test = c.test;
    tool->SetInput(g.arePar);
    tool->DoIt();
    int marked = 0;
    for (int i = 0; i < g.columns; ++i) {
      EXPECT_EQ(g.Part(i, 0)->ParZar, c.after[static_cast<size_t>(i)]) << "part " << i;
      // Only a part that goes from inside the plan to outside belongs in the result. One that was
      // outside from the start, as in the last case, is not counted.
      if (!c.after[static_cast<size_t>(i)] && c.before[static_cast<size_t>(i)] != c.after[static_cast<size_t>(i)])
        ++marked;
    }
    ASSERT_NE(tool->GetOutput(), nullptr);
    EXPECT_EQ(tool->GetOutput()->GetName(), "PARZAR-");
    EXPECT_EQ(tool->GetOutput()->AsEntity()->GetCount(), marked);
  }
}

// A region of small parts of one group that never makes the minimum: the
// flood reaches every part. Walked by recursion it would go thousands of
// calls deep and overflow the small stack.
TEST_F(ParcelSearchTest, TheFloodOverALargeRegionRunsOnASmallStack) {
  // 4900 cells of 1 square metre in one group stay far below MinArea, so reaching the minimum
  // can't cut the flood short.
  const std::vector<std::string> rows(70, std::string(70, '1'));
  ParcelGrid g = Grid(rows, 1);
  Owned<TFindParcelyNoParZar> tool(new TFindParcelyNoParZar());
  tool->MinArea = 1e9;
  tool->SetInput(g.arePar);
  RunOnSmallStack([&] { tool->DoIt(); });
  EXPECT_EQ(tool->GetOutput()->AsEntity()->GetCount(), 70 * 70);
  for (Tgis_ParcelaCast* p : g.parts) EXPECT_FALSE(p->ParZar);
}

// The first text row lies on top, so the line at (10, 15) separates cells 1 and 2 and both are
// collected. The line at (5, 0) is the lower edge of cell 3; its accuracy of 2 doesn't match, so
// the lower row stays out.
TEST_F(ParcelSearchTest, AreasBoundedByALineOfTheAccuracyAreCollected) {
  ParcelGrid g = Grid({"12", "34"});
  LineFeatureOf(g.LineAt(10, 15))->Presnost = 3;
  LineFeatureOf(g.LineAt(5, 0))->Presnost = 2;
  Owned<TFindAreasWithLinePresnost> tool(new TFindAreasWithLinePresnost());
  tool->SetAreas(g.arePar);
  tool->SetLines(g.linPar);
  tool->Presnost = 3;
  tool->DoIt();
  ASSERT_NE(tool->GetOutput(), nullptr);
  EXPECT_EQ(tool->GetOutput()->GetName(), "ATR_PUV 3");
  TEntity* found = tool->GetOutput()->AsEntity();
  ASSERT_EQ(found->GetCount(), 2);
  EXPECT_TRUE(g.Part(0, 0)->IsOwnedBy(found));
  EXPECT_TRUE(g.Part(1, 0)->IsOwnedBy(found));

  // Lines of another layer do not count.
  Owned<TFindAreasWithLinePresnost> elsewhere(new TFindAreasWithLinePresnost());
  elsewhere->SetAreas(g.arePar);
  elsewhere->SetLines(g.linSkp);
  elsewhere->Presnost = 3;
  elsewhere->DoIt();
  EXPECT_EQ(elsewhere->GetOutput()->AsEntity()->GetCount(), 0);
}

TEST_F(ParcelSearchTest, OnlyFeaturesDrawnAsSeveralAreasAreMultiAreas) {
  ParcelGrid g = Grid({"11"});
  auto* island = new TAreaElement();
  // The first corner names the pair type and so fixes the element type of the list; the others can
  // then be plain braces with integers.
  for (auto [x, y] : {std::pair{50.0, 0.0}, {50, 10}, {60, 10}, {60, 0}}) island->AddXY(x, y);
  island->RecalculateBoundsFromCoords();
  // Added next to the square the part already has, which makes two areas in one feature. Part 0
  // keeps its single area and must not be found.
  g.Part(1, 0)->SetNextGeometry(island);
  Owned<TFindMultiAreas> tool(new TFindMultiAreas());
  tool->SetInput(g.arePar);
  tool->DoIt();
  ASSERT_NE(tool->GetOutput(), nullptr);
  EXPECT_EQ(tool->GetOutput()->GetName(), "Multi-Areas ");
  TEntity* found = tool->GetOutput()->AsEntity();
  ASSERT_EQ(found->GetCount(), 1);
  EXPECT_EQ(found->Children()[0], g.Part(1, 0));
}

TEST_F(ParcelSearchTest, ToolsWithoutTheirInputsLeaveAnEmptyResult) {
  Owned<TFindParcelyNoParZar> small(new TFindParcelyNoParZar());
  small->DoIt();
  Owned<TFindAreasWithLinePresnost> accuracy(new TFindAreasWithLinePresnost());
  accuracy->DoIt();
  Owned<TFindMultiAreas> multi(new TFindMultiAreas());
  multi->DoIt();
  EXPECT_EQ(small->GetOutput()->AsEntity()->GetCount(), 0);
  // Without its layers the accuracy search makes no output at all, so callers must check for null.
  // The other two give an output with no elements.
  EXPECT_EQ(accuracy->GetOutput(), nullptr);
  EXPECT_EQ(multi->GetOutput()->AsEntity()->GetCount(), 0);
}

}  // namespace
}  // namespace sulka::testing
