/*
 * Checks the tools that pick elements out of map layers: by filter areas, by a rectangle, as
 * borders of areas, by the names of the layers sharing a line, and the lookup of the area a line
 * borders. A test fills layers under a common holder, gives a tool its input and conditions, runs
 * DoIt and compares the members of the output with the expected pointers. Selected elements are
 * shared with the output and stay in their layers. The border tests need areas built from one
 * grid, because neighbours are recognised by the line object they share, not by equal coordinates.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "checks/layers/filters.h"
#include "core/elements/owned.h"
#include "geometry/spatial/qtree.h"
#include "layertools_fixture.h"
#include "support/foresttools/gridmap.h"

namespace sulka::testing {
namespace {

using Box = std::array<double, 4>;  // x, y, width, height

// Wraps any geometry in an area feature, points and lines included, so the filters have to judge
// by the geometry and not by the feature's class. The feature is returned for comparison with the
// output.
TGeometryElement* AddFeature(TEntity* layer, TGeometry* g) {
  auto* f = new TMavelAreaElement();
  f->SetGeometry(g);
  layer->As<TRectEntity>()->AddElement(f);
  return f;
}

// A point's box has no width or height; rectangle tests meet it with equal minimum and maximum.
TPointElement* Point(double x, double y) {
  auto* p = new TPointElement();
  p->SetBounds(TRectRec{x, y, x, y});
  return p;
}

// A missing output and an empty one both give an empty list. Tests that care about the difference
// check GetOutput for null themselves.
std::vector<TElement*> Members(TElement* set) {
  std::vector<TElement*> out;
  if (TEntity* e = set ? set->AsEntity() : nullptr)
    for (TElement* c : e->Children()) out.push_back(c);
  return out;
}

// Counts direct children only and passes over empty places in the child list.
int ChildrenNamed(TEntity* e, const std::string& name) {
  int n = 0;
  for (TElement* c : e->Children())
    if (c && c->GetName() == name) ++n;
  return n;
}

// Gives each test three layers under the holder: lines, stands and filter areas. Their names show
// up in the default progress title and are what scripts use to reach them.
class FiltersTest : public LayerToolsTest {
 protected:
  void SetUp() override {
    LayerToolsTest::SetUp();
    lin = NewNamed<TPolyLineCollection>(holder, "LIN");
    stands = NewNamed<TAreaCollection>(holder, "SKUPINY");
    filters = NewNamed<TAreaCollection>(holder, "FILTR");
    // The grid puts the lines of its cells into lin, so that layer must exist first.
    grid = GridLines(lin);
  }
  TPolyLineCollection* lin = nullptr;
  TAreaCollection* stands = nullptr;
  TAreaCollection* filters = nullptr;
  GridLines grid;
};

// ---------------------------------------------------------------------------
// By areas

struct AreasRow {
  const char* name;
  // A maker and not a finished geometry: the rows are set up when the suite is registered, and
  // each run needs a fresh geometry to put into its own layer.
  std::function<TGeometry*()> element;
  std::vector<Box> filterAreas;
  // Strictly asks for the label point, or a line's middle, inside a filter area; otherwise an
  // overlap is enough.
  bool strictly;
  bool selected;
};

// The parts cover x from 0 to 10 and from 40 to 50, so their label points are (5, 5) and (45, 5).
// The gap lets a filter area reach one part alone.
TMultiAreaElement* TwoParts() {
  auto* m = new TMultiAreaElement();
  m->AddElement(Rect(0, 0, 10, 10));
  m->AddElement(Rect(40, 0, 10, 10));
  return m;
}

class ByAreasRows : public FiltersTest, public ::testing::WithParamInterface<AreasRow> {};

// Runs one row with a single stand, so the output holds either that stand or nothing.
TEST_P(ByAreasRows, SelectsAsTheRowSays) {
  const AreasRow& row = GetParam();
  TGeometryElement* f = AddFeature(stands, row.element());
  for (const Box& b : row.filterAreas) AddFeature(filters, Rect(b[0], b[1], b[2], b[3]));
  auto* tool = MakeTool<TSelectGeometryElementsByAreas>();
  tool->SetInput(stands);
  tool->SetAreas(filters);
  tool->StrictlyInside = row.strictly;
  tool->DoIt();
  if (row.selected) {
    EXPECT_EQ(Members(tool->GetOutput()), std::vector<TElement*>{f});
    // Shared, not taken: the stand stays in its layer.
    EXPECT_TRUE(f->IsOwnedBy(stands));
  } else {
    EXPECT_TRUE(Members(tool->GetOutput()).empty());
  }
  EXPECT_TRUE(Boxes().empty());
}

// A filter area from x = 8 to 18 overlaps the stand from 0 to 10 but misses its label point at 5:
// selected loosely, not strictly. Starting at x = 10 it shares just an edge, which is no overlap.
// For the two-part area, 38 to 58 holds the second label point at 45, while 48 to 68 cuts only the
// last two units of that part.
INSTANTIATE_TEST_SUITE_P(
    Filters, ByAreasRows,
    ::testing::Values(
        // The stand's label point (5, 5) lies left of the filter area.
        AreasRow{"OverlapWithoutLabelPoint", [] { return Rect(0, 0, 10, 10); }, {{8, 0, 10, 10}}, false, true},
        AreasRow{"OverlapWithoutLabelPointStrictly", [] { return Rect(0, 0, 10, 10); }, {{8, 0, 10, 10}}, true,
                 false},
        AreasRow{"LabelPointInsideStrictly", [] { return Rect(0, 0, 10, 10); }, {{2, 0, 10, 10}}, true, true},
        AreasRow{"NeighbourOnlyTouching", [] { return Rect(0, 0, 10, 10); }, {{10, 0, 10, 10}}, false, false},
        AreasRow{"FarAway", [] { return Rect(0, 0, 10, 10); }, {{100, 100, 10, 10}}, false, false},
        // The line's middle (15, 5) lies left of the filter area.
        AreasRow{"CrossingLine", [] { return NewLine({{0, 5}, {30, 5}}); }, {{20, 0, 10, 10}}, false, true},
        AreasRow{"CrossingLineStrictly", [] { return NewLine({{0, 5}, {30, 5}}); }, {{20, 0, 10, 10}}, true,
                 false},
        AreasRow{"CrossingLineMiddleInsideStrictly", [] { return NewLine({{15, 5}, {35, 5}}); }, {{20, 0, 10, 10}},
                 true, true},
        AreasRow{"PointInside", [] { return Point(5, 5); }, {{0, 0, 10, 10}}, false, true},
        AreasRow{"PointInsideStrictly", [] { return Point(5, 5); }, {{0, 0, 10, 10}}, true, true},
        AreasRow{"PointOutside", [] { return Point(15, 5); }, {{0, 0, 10, 10}}, false, false},
        AreasRow{"MultiAreaSecondPartsLabelPoint", [] { return TwoParts(); }, {{38, 0, 20, 10}}, true, true},
        AreasRow{"MultiAreaNoPartsLabelPoint", [] { return TwoParts(); }, {{48, 0, 20, 10}}, true, false},
        AreasRow{"MultiAreaPartOverlaps", [] { return TwoParts(); }, {{48, 0, 20, 10}}, false, true}),
    [](const ::testing::TestParamInfo<AreasRow>& info) { return std::string(info.param.name); });

// The first stand, 0 to 10, overlaps both filter areas, 0 to 5 and 5 to 35, and the other selected
// one lies in the second alone. Without a check for repeats the first would appear twice.
TEST_F(FiltersTest, AnElementInTwoFilterAreasStandsOnceAndTheOutputBoxCoversIt) {
  TGeometryElement* inBoth = AddFeature(stands, Rect(0, 0, 10, 10));
  TGeometryElement* outside = AddFeature(stands, Rect(100, 0, 10, 10));
  TGeometryElement* second = AddFeature(stands, Rect(20, 0, 10, 10));
  AddFeature(filters, Rect(0, 0, 5, 10));
  AddFeature(filters, Rect(5, 0, 30, 10));
  auto* tool = MakeTool<TSelectGeometryElementsByAreas>();
  tool->SetInput(stands);
  tool->SetAreas(filters);
  tool->DoIt();
  // The selected stands keep the order of their layer; the one from 100 to 110 is left out.
  EXPECT_EQ(Members(tool->GetOutput()), (std::vector<TElement*>{inBoth, second}));
  (void)outside;
  auto* out = tool->GetOutput()->As<TRectEntity>();
  ASSERT_NE(out, nullptr);
  EXPECT_TRUE(out->IsOwnedBy(tool));
  EXPECT_EQ(out->GetMinX(), 0);
  EXPECT_EQ(out->GetMaxX(), 30);
  // The index is built with the progress the tool shows.
  EXPECT_EQ(main->started, (std::vector<std::string>{"Filtrování SKUPINY podle FILTR", "Tvorba QTree"}));
  // The filter areas are indexed once, as the tool's "Filter QT"; a
  // second run replaces the index and appends to the same output.
  EXPECT_EQ(ChildrenNamed(tool, "Filter QT"), 1);
  // Repeats are dropped within one run only. The second run adds the same two stands again, which
  // makes four, while the input layer keeps its three.
  tool->DoIt();
  EXPECT_EQ(ChildrenNamed(tool, "Filter QT"), 1);
  EXPECT_EQ(Members(tool->GetOutput()).size(), 4u);
  EXPECT_EQ(stands->GetCount(), 3);
}

// Elements that cannot be tested must neither stop the run nor raise a message box, and a run
// without a usable filter area makes no output at all.
TEST_F(FiltersTest, ByAreasPassesOverWhatItCannotTest) {
  stands->SetNextElement(new TMavelAreaElement());  // no geometry
  stands->SetNextElement(new TOwnerEntity());        // no feature
  TGeometryElement* stand = AddFeature(stands, Rect(0, 0, 10, 10));
  // A filter feature without an area geometry is no filter area.
  AddFeature(filters, NewLine({{0, 0}, {10, 10}}));
  auto* tool = MakeTool<TSelectGeometryElementsByAreas>();
  tool->Comment = "Filtr";
  tool->SetInput(stands);
  tool->SetAreas(filters);
  tool->DoIt();
  EXPECT_EQ(tool->GetOutput(), nullptr);
  // The tool is reused after a run that found no filter area. It finds the new one because each
  // run builds the index afresh.
  AddFeature(filters, Rect(0, 0, 10, 10));
  tool->DoIt();
  EXPECT_EQ(Members(tool->GetOutput()), std::vector<TElement*>{stand});
  // Both runs show progress, even the first one, which selected nothing. The Comment takes the
  // place of the default title made from the layer names.
  EXPECT_EQ(main->started, (std::vector<std::string>{"Filtr", "Tvorba QTree", "Filtr", "Tvorba QTree"}));
  // Without progress, the index is built without it too.
  tool->SetNoProgress(true);
  tool->DoIt();
  EXPECT_EQ(main->started.size(), 4u);
  // The silent run still selects: it appends the stand to the output of the run before.
  EXPECT_EQ(Members(tool->GetOutput()), (std::vector<TElement*>{stand, stand}));
  EXPECT_TRUE(Boxes().empty());
}

// A missing input or area layer and an input that is no entity each end in a message box. Empty
// layers are a normal case: the last two rows expect neither a box nor an output.
TEST_F(FiltersTest, ByAreasTellsWhatIsMissing) {
  struct Row {
    TElement* input;
    TEntity* areas;
    const char* box;
  };
  auto* point = new T2DCoordinate();  // no entity
  holder->SetNextElement(point);
  AddFeature(filters, Rect(0, 0, 10, 10));
  auto* empty = NewNamed<TAreaCollection>(holder, "PRAZDNA");
  for (const Row& row : {Row{nullptr, filters, "F Chybí Input!"}, Row{point, filters, "F Input není entita!"},
                         Row{stands, nullptr, "FChybí Plochy pro filtrování!"}, Row{stands, filters, nullptr},
                         Row{filters, empty, nullptr}}) {
    // Boxes pile up across the rows; without clearing, a row that expects none would see the
    // message of the row before it.
    services.ui.shown.clear();
    auto* tool = MakeTool<TSelectGeometryElementsByAreas>();
    tool->Comment = "F";
    tool->SetInput(row.input);
    tool->SetAreas(row.areas);
    tool->DoIt();
    // The text is compared exactly, so it also fixes that the Comment comes first, with a blank
    // before the input messages and none before the one about areas.
    EXPECT_EQ(LastBox(), row.box ? row.box : "");
    EXPECT_EQ(tool->GetOutput(), nullptr);
  }
}

// ---------------------------------------------------------------------------
// By rectangle

struct RectRow {
  const char* name;
  // Box is reused here for two corners, not a corner and a size: {10, 10, 20, 20} is 10 wide and
  // 10 high.
  Box bounds;  // MinX, MinY, MaxX, MaxY
  // Indexes into the elements the test creates: 0 and 1 are the squares at x = 0 and 20, 2 is the
  // point (50, 5).
  std::vector<int> selected;
};

class ByRectRows : public FiltersTest, public ::testing::WithParamInterface<RectRow> {};

// Compares bounding boxes only, so there is no label point and no strict mode, and a shared edge
// or corner counts, unlike with filter areas.
TEST_P(ByRectRows, SelectsTheBoxesMeetingTheRectangle) {
  const RectRow& row = GetParam();
  std::vector<TElement*> elements;
  elements.push_back(AddFeature(stands, Rect(0, 0, 10, 10)));
  elements.push_back(AddFeature(stands, Rect(20, 0, 10, 10)));
  elements.push_back(AddFeature(stands, Point(50, 5)));
  stands->SetNextElement(new TOwnerEntity());  // not a rectangle entity
  auto* tool = MakeTool<TSelectGeometryElementsByRect>();
  tool->SetInput(stands);
  tool->MinX = row.bounds[0];
  tool->MinY = row.bounds[1];
  tool->MaxX = row.bounds[2];
  tool->MaxY = row.bounds[3];
  tool->DoIt();
  std::vector<TElement*> expected;
  for (int i : row.selected) expected.push_back(elements[static_cast<size_t>(i)]);
  EXPECT_EQ(Members(tool->GetOutput()), expected);
  // With nothing selected there may be no output to ask for its box, so this check is left to the
  // rows that select something.
  if (!expected.empty()) {
    auto* out = tool->GetOutput()->As<TRectEntity>();
    ASSERT_NE(out, nullptr);
    EXPECT_LE(out->GetMinX(), elements[static_cast<size_t>(row.selected.front())]->As<TRectEntity>()->GetMinX());
  }
  EXPECT_TRUE(Boxes().empty());
}

// {10, 10, 20, 20} touches the first square at (10, 10) and the second at (20, 10), and both
// count. Four zeros mean that no rectangle is set, although the first square has a corner at the
// origin. One bound other than zero is enough to use them: {0, 0, 0, 5} is a line along the first
// square's left edge and selects it.
INSTANTIATE_TEST_SUITE_P(Filters, ByRectRows,
                         ::testing::Values(RectRow{"FourZeroBounds", {0, 0, 0, 0}, {}},
                                           RectRow{"EverythingAround", {-100, -100, 100, 100}, {0, 1, 2}},
                                           RectRow{"TouchingEdgesCount", {10, 10, 20, 20}, {0, 1}},
                                           RectRow{"ThePointOnly", {45, 0, 55, 10}, {2}},
                                           RectRow{"TheGap", {12, 0, 18, 10}, {}},
                                           RectRow{"OneBoundNotZero", {0, 0, 0, 5}, {0}}),
                         [](const ::testing::TestParamInfo<RectRow>& info) { return std::string(info.param.name); });

// The frame covers x from 15 to 45 and y from -5 to 25, so it misses the square ending at 10 and
// meets the one from 20 to 30.
TEST_F(FiltersTest, ARectangleElementGivesItsBox) {
  AddFeature(stands, Rect(0, 0, 10, 10));
  TGeometryElement* right = AddFeature(stands, Rect(20, 0, 10, 10));
  auto* frame = Rect(15, -5, 30, 30);
  holder->SetNextElement(frame);
  auto* tool = MakeTool<TSelectGeometryElementsByRect>();
  tool->SetInput(stands);
  tool->SetRectElement(frame);
  tool->DoIt();
  EXPECT_EQ(Members(tool->GetOutput()), std::vector<TElement*>{right});
  // After the run the tool's own bounds hold the frame's box; MaxY is -5 + 30 = 25.
  EXPECT_EQ(tool->MinX, 15);
  EXPECT_EQ(tool->MaxY, 25);

  // An element that is no rectangle entity ends the run.
  auto* notRect = new TOwnerEntity();
  holder->SetNextElement(notRect);
  auto* other = MakeTool<TSelectGeometryElementsByRect>();
  other->SetInput(stands);
  // Real bounds are set as well, so an empty result comes from the wrong element and not from four
  // zeros. The tool does not fall back on the bounds.
  other->MinX = -100;
  other->MaxX = 100;
  other->SetRectElement(notRect);
  other->DoIt();
  EXPECT_EQ(other->GetOutput(), nullptr);
}

// The meaning of the numbered arguments depends on argument 0. If it is empty, 1 to 4 are the
// bounds and 5 is the output; if it names a rectangle element, argument 1 is already the output.
TEST_F(FiltersTest, ByRectTellsWhatIsMissingAndTakesItsArgumentsInOrder) {
  auto* tool = MakeTool<TSelectGeometryElementsByRect>();
  tool->Comment = "R";
  tool->DoIt();
  EXPECT_EQ(LastBox(), "R Chybí Input!");
  auto* point = new T2DCoordinate();  // no entity
  holder->SetNextElement(point);
  tool->SetInput(point);
  tool->DoIt();
  EXPECT_EQ(LastBox(), "R Input není entita!");

  // Without a rectangle element the bounds follow; with one, the output.
  AddFeature(stands, Rect(0, 0, 10, 10));
  auto* out = NewNamed<TOwnerEntity>(holder, "VYBER");
  Owned<TSelectGeometryElementsByRect> byBounds(new TSelectGeometryElementsByRect());
  const std::vector<std::string> args = {"", "1", "2", "3", "4", std::to_string(HandleOf(out))};
  // Arguments go in by rising index, because argument 0 decides how the later ones are read.
  for (size_t i = 0; i < args.size(); ++i) SetToolArgument(byBounds.get(), static_cast<int>(i), args[i]);
  EXPECT_EQ(byBounds->MinX, 1);
  EXPECT_EQ(byBounds->MinY, 2);
  EXPECT_EQ(byBounds->MaxX, 3);
  EXPECT_EQ(byBounds->MaxY, 4);
  EXPECT_EQ(byBounds->GetOutput(), out);
  byBounds->SetInput(stands);
  byBounds->DoIt();
  // The bounds 1 to 3 by 2 to 4 lie within the stand, so the given output receives it. This shows
  // that the arguments work in a run and are not merely stored.
  EXPECT_EQ(out->GetCount(), 1);

  auto* frame = Rect(0, 0, 1, 1);
  holder->SetNextElement(frame);
  Owned<TSelectGeometryElementsByRect> byElement(new TSelectGeometryElementsByRect());
  SetToolArgument(byElement.get(), 0, std::to_string(HandleOf(frame)));
  SetToolArgument(byElement.get(), 1, std::to_string(HandleOf(out)));
  EXPECT_EQ(byElement->GetRectElement(), frame);
  EXPECT_EQ(byElement->GetOutput(), out);
  // MinX is still 0, so the output's handle in argument 1 was not read as a bound.
  EXPECT_EQ(byElement->MinX, 0);
}

// ---------------------------------------------------------------------------
// Area borders: a stand A left of B, and C holding a hole where D lies, as
// cells of shared lines.

class BordersTest : public FiltersTest {
 protected:
  // A covers x from 0 to 10 and B from 10 to 20, with one line between them. C is 30 wide from x =
  // 100, with a hole from (110, 10) to (120, 20) that D fills when asked for. D adds no lines,
  // since its cell reuses those of the hole.
  void Map(bool withD) {
    a = AddFeature(stands, grid.Cell(0, 0, 10));
    b = AddFeature(stands, grid.Cell(10, 0, 10));
    auto* outer = grid.Cell(100, 0, 30);
    outer->AddHole(grid.Cell(110, 10, 10));
    c = AddFeature(stands, outer);
    if (withD) d = AddFeature(stands, grid.Cell(110, 10, 10));
  }
  // Finds the line feature for a point on the grid. The grid knows the geometry, while the tools
  // give back the features of the line layer, so the layer is searched for the feature holding
  // that geometry. The result is null if there is none. The tests ask by the middle of an edge,
  // such as (115, 0) for C's lower edge.
  TMavelLineElement* Line(double x, double y) const {
    TPolyLineElement* l = grid.At(x, y);
    for (TElement* e : lin->Children())
      if (auto* f = e->As<TMavelLineElement>(); f && f->GetGeometry() == l) return f;
    return nullptr;
  }
  // Makes a new tool for each call, so one run's output never adds to that of another within a
  // test.
  std::vector<TElement*> Run(bool outer) {
    auto* tool = MakeTool<TSelectAreasBorders>();
    tool->Comment = "Hranice";
    tool->SetLines(lin);
    tool->SetAreas(stands);
    tool->Outer = outer;
    tool->DoIt();
    return Members(tool->GetOutput());
  }
  TGeometryElement *a = nullptr, *b = nullptr, *c = nullptr, *d = nullptr;
};

TEST_F(BordersTest, EveryBorderWithoutOuter) {
  Map(true);
  // A and B have 4 + 4 edges less the shared one, which is 7; C has 4 outside and 4 around the
  // hole. That gives 15, with shared lines selected once.
  EXPECT_EQ(Run(false).size(), 15u);
  EXPECT_EQ(lin->GetCount(), 15);
  EXPECT_EQ(main->started, std::vector<std::string>{"Hranice"});
  ASSERT_FALSE(main->texts.empty());
  // Progress counts from zero against the number of lines in the layer.
  EXPECT_EQ(main->texts.front(), "0/15");
}

// With Outer a line is kept if it borders one area of the layer and dropped if it borders two. Of
// the 15 lines the one between A and B and the four between C and D go, leaving 3 + 3 + 4 = 10.
TEST_F(BordersTest, OuterLeavesTheLineBetweenTwoStandsAndAroundAnInnerStand) {
  Map(true);
  const std::vector<TElement*> found = Run(true);
  EXPECT_EQ(found.size(), 10u);
  // Asks for exactly one occurrence, so a line selected twice fails the test just as a missing one
  // does.
  auto has = [&](double x, double y) { return std::count(found.begin(), found.end(), Line(x, y)) == 1; };
  EXPECT_FALSE(has(10, 5));   // between A and B
  EXPECT_TRUE(has(5, 0));     // A's outer edge
  EXPECT_TRUE(has(20, 5));    // B's outer edge
  EXPECT_TRUE(has(115, 0));   // C's outer edge
  EXPECT_FALSE(has(115, 10));  // C's hole, bordering D
}

// The count of bordering areas looks at the given layer alone. A hole with nothing in it and a
// neighbour from another layer both leave the line with one area, so it is an outer border.
TEST_F(BordersTest, OuterTakesTheEdgeOfAGapAndOfAnotherLayersNeighbour) {
  Map(false);
  // E lies in another layer: the line it shares with B borders one area of
  // the stands' layer.
  auto* others = NewNamed<TAreaCollection>(holder, "JINE");
  // E takes x from 20 to 30 and reuses B's right edge; its other three edges are new lines in lin
  // that no stand uses.
  AddFeature(others, grid.Cell(20, 0, 10));
  const std::vector<TElement*> found = Run(true);
  auto has = [&](double x, double y) { return std::count(found.begin(), found.end(), Line(x, y)) == 1; };
  EXPECT_TRUE(has(115, 10));  // the hole of C is a gap now
  EXPECT_TRUE(has(20, 5));
  EXPECT_FALSE(has(10, 5));
  EXPECT_FALSE(has(25, 0));  // E's own edge borders no stand
}

TEST_F(BordersTest, PassesOverOtherElementsAndTellsWhatIsMissing) {
  Map(true);
  // AddElement and SetNextElement bring in three things the tool has to pass over. The result must
  // stay at the same 15 lines although the layer now has 18 elements.
  lin->AddElement(new TMavelLineElement());  // no geometry
  auto* plain = new TGeometryElement();      // no block line
  plain->SetGeometry(NewLine({{0, 0}, {10, 0}}));
  lin->AddElement(plain);
  lin->SetNextElement(new TOwnerEntity());
  EXPECT_EQ(Run(false).size(), 15u);

  auto* empty = NewNamed<TAreaCollection>(holder, "PRAZDNA");
  struct Row {
    TEntity* lines;
    TEntity* areas;
    const char* box;
  };
  // A layer that is null and one that is empty get the same message here, whereas the filter by
  // areas stays silent on empty layers.
  for (const Row& row : {Row{nullptr, stands, "H: Vrstva linií není nastavena nebo je prázdná!"},
                         Row{empty, stands, "H: Vrstva linií není nastavena nebo je prázdná!"},
                         Row{lin, nullptr, "H: Vrstva ploch není nastavena nebo je prázdná!"},
                         Row{lin, empty, "H: Vrstva ploch není nastavena nebo je prázdná!"}}) {
    auto* tool = MakeTool<TSelectAreasBorders>();
    tool->Comment = "H";
    tool->SetLines(row.lines);
    tool->SetAreas(row.areas);
    tool->DoIt();
    EXPECT_EQ(LastBox(), row.box);
    EXPECT_EQ(tool->GetOutput(), nullptr);
  }
}

// ---------------------------------------------------------------------------
// Lines by layer names: the detail lines, one shared with a parcel line and
// one with a building line.

struct NamesRow {
  const char* name;
  const char* layerName;
  const char* notLayerName;
  // Positions in the list of the three detail lines, in the order the tool is expected to return
  // them.
  std::vector<int> selected;  // 0 own, 1 shared with LIN_PAR, 2 with LIN_SLU
};

class LayerNamesRows : public FiltersTest, public ::testing::WithParamInterface<NamesRow> {};

TEST_P(LayerNamesRows, SelectsByTheOwnersLayers) {
  const NamesRow& row = GetParam();
  auto* det = NewNamed<TPolyLineCollection>(holder, "LIN_DET");
  auto* par = NewNamed<TPolyLineCollection>(holder, "LIN_PAR");
  auto* slu = NewNamed<TPolyLineCollection>(holder, "LIN_SLU");
  std::vector<TElement*> lines = {AddLine(det, {{0, 0}, {10, 0}}), AddLine(det, {{0, 5}, {10, 5}}),
                                  AddLine(det, {{0, 9}, {10, 9}})};
  // Makes a second feature on the same geometry object in another layer. A copy with equal
  // coordinates would not link the two layers.
  auto share = [](TEntity* layer, TElement* line) {
    auto* f = new TMavelLineElement();
    f->SetGeometry(line->As<TGeometryElement>()->GetGeometry());
    layer->As<TRectEntity>()->AddElement(f);
  };
  share(par, lines[1]);
  share(slu, lines[2]);
  // Two elements that can never be selected, a point and a line feature without geometry, go into
  // the input; the count of 5 at the end includes them.
  AddFeature(det, Point(1, 1));  // no line
  det->SetNextElement(new TMavelLineElement());
  auto* tool = MakeTool<TFindLinesForLayerName>();
  tool->LayerName = row.layerName;
  tool->NotLayerName = row.notLayerName;
  tool->SetInput(det);
  tool->DoIt();
  std::vector<TElement*> expected;
  for (int i : row.selected) expected.push_back(lines[static_cast<size_t>(i)]);
  // An output layer exists even if no line fits, unlike with the filters by areas, where such a
  // run leaves it null.
  ASSERT_NE(tool->GetOutput(), nullptr);
  EXPECT_TRUE(tool->GetOutput()->Is<TPolyLineCollection>());
  EXPECT_EQ(Members(tool->GetOutput()), expected);
  EXPECT_EQ(det->GetCount(), 5);
}

// Names are separated by commas, blanks and double quotes around them are ignored, and upper and
// lower case differ. The excluded names take lines away from the match: LIN_DET gives 0, 1 and 2,
// without LIN_PAR it gives 0 and 2, and without LIN_SLU as well just 0. An empty list of names
// matches nothing.
INSTANTIATE_TEST_SUITE_P(
    Filters, LayerNamesRows,
    ::testing::Values(NamesRow{"OwnLayer", "LIN_DET", "", {0, 1, 2}},
                      NamesRow{"OwnLayerNotParcels", "LIN_DET", "LIN_PAR", {0, 2}},
                      NamesRow{"OwnLayerNotParcelsNorBuildings", "LIN_DET", "LIN_PAR,LIN_SLU", {0}},
                      NamesRow{"Parcels", "LIN_PAR", "", {1}},
                      NamesRow{"TwoNamesWithABlank", "LIN_PAR, LIN_SLU", "", {1, 2}},
                      NamesRow{"QuotedNames", "\"LIN_PAR\",\"LIN_SLU\"", "", {1, 2}},
                      NamesRow{"CaseCounts", "lin_det", "", {}},
                      NamesRow{"NoNames", "", "", {}}),
    [](const ::testing::TestParamInfo<NamesRow>& info) { return std::string(info.param.name); });

// An output set beforehand is filled as it is, even if it is a plain entity and not a line
// collection.
TEST_F(FiltersTest, LayerNamesAppendToAGivenOutputAndStopAtOneThatIsNoEntity) {
  auto* det = NewNamed<TPolyLineCollection>(holder, "LIN_DET");
  TElement* line = AddLine(det, {{0, 0}, {10, 0}});
  auto* out = NewNamed<TOwnerEntity>(holder, "VYBER");
  auto* tool = MakeTool<TFindLinesForLayerName>();
  SetToolArgument(tool, 0, "LIN_DET");
  // The names to exclude come in argument 2; argument 1 must leave both name lists as they are.
  SetToolArgument(tool, 1, "A");
  SetToolArgument(tool, 2, "LIN_X");
  EXPECT_EQ(tool->LayerName, "LIN_DET");
  EXPECT_EQ(tool->NotLayerName, "LIN_X");
  tool->SetInput(det);
  tool->SetOutput(out);
  tool->DoIt();
  EXPECT_EQ(Members(out), std::vector<TElement*>{line});

  auto* point = new T2DCoordinate();  // no entity
  holder->SetNextElement(point);
  tool->SetOutput(point);
  tool->DoIt();
  // The run ends without replacing the unsuitable output, and the earlier one gets no second copy
  // of the line.
  EXPECT_EQ(tool->GetOutput(), point);
  EXPECT_EQ(Members(out).size(), 1u);
}

// ---------------------------------------------------------------------------
// The area a line borders

TEST_F(BordersTest, TheAreaALineBordersInALayer) {
  Map(true);
  auto* right = NewNamed<TAreaCollection>(holder, "PRAVA");
  // B now stands in a second layer too, so the same line between A and B has a different answer
  // for each layer.
  right->SetNextElement(b);
  auto* tool = MakeTool<TLineFindAreaForLayer>();
  SetToolArgument(tool, 0, std::to_string(HandleOf(right)));
  EXPECT_EQ(tool->GetLayer(), right);
  struct Row {
    TElement* input;
    TEntity* layer;
    TElement* found;
  };
  // The tool takes the line geometry itself and returns the geometry of an area, not its feature.
  // A feature as input, a line that no area of the layer uses and a missing layer all give null.
  for (const Row& row : {Row{grid.At(10, 5), right, b->GetGeometry()},
                         Row{grid.At(10, 5), stands, a->GetGeometry()},
                         // The hole stands for the area holding it.
                         Row{grid.At(110, 15), stands, c->GetGeometry()},
                         Row{grid.At(5, 0), right, nullptr},
                         Row{Line(10, 5), stands, nullptr},  // a feature, not a line
                         Row{grid.At(10, 5), nullptr, nullptr}}) {
    // Fills the output with something unrelated before each run, so the rows expecting null show
    // that the tool clears an earlier result.
    tool->SetOutput(stands);
    tool->SetInput(row.input);
    tool->SetLayer(row.layer);
    tool->DoIt();
    EXPECT_EQ(tool->GetOutput(), row.found);
  }
  (void)d;
}

// ---------------------------------------------------------------------------
// Scripts reach the filters by name.

TEST_F(FiltersTest, AScriptSelectsByAreas) {
  // The filter area covers x from 2 to 12 and so holds this stand's label point (5, 5), as the
  // strict mode set in the script demands. The second stand, from 50 to 60, stays out.
  TGeometryElement* stand = AddFeature(stands, Rect(0, 0, 10, 10));
  AddFeature(stands, Rect(50, 0, 10, 10));
  AddFeature(filters, Rect(2, 0, 10, 10));
  ScriptRunner script(holder);
  // The variable is declared with the full class name, while CREATE takes it without the leading
  // T. Layers are given by their names under the holder, and DOIT comes last, once the input and
  // conditions are set.
  script.Run({"t : TSelectGeometryElementsByAreas", "t = CREATE(SelectGeometryElementsByAreas, Filtr)",
              "t.Areas = FILTR", "t.StrictlyInside = 'TRUE'", "t.Input = SKUPINY", "t.DOIT()"});
  EXPECT_EQ(script.One("t.Output.Count"), "1");
  EXPECT_TRUE(stand->IsOwnedBy(stands));
}

}  // namespace
}  // namespace sulka::testing
