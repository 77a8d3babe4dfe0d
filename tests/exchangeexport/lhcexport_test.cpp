// The forest-unit export: thinning out line vertices (also against the
// plain walk on random lines), copying and joining the lines, the areas
// rebuilt from lines taking their attributes from the unit's areas, the
// texts with INFO.TXT, and what a run does without a block to write.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/base/appsettings.h"
#include "core/base/fileio.h"
#include "core/base/paths.h"
#include "core/elements/messagecodes.h"
#include "core/tools/world.h"
#include "exchange/block/blockelements.h"
#include "exchange/block/blockfiles.h"
#include "exchange/block/blockwriter.h"
#include "exchange/export/generalise.h"
#include "exchange/export/lhcexport.h"
#include "exchange/registers.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "exchange/exchange_fixture.h"

namespace sulka::testing {
namespace {

namespace fs = std::filesystem;
using Points = std::vector<TPointRec>;

// A block line: kind, accuracy, symbol and its vertices.
struct LineSpec {
  // Lines of different druh are never joined in these tests, and a joined line keeps the value it
  // started with.
  int druh = 1;
  // Two lines whose values differ stay apart at a node unless Join_IgnorePresnost is set.
  int presnost = 0;
  // 0 stands for no symbol. Two lines that both have one are not joined; if just one has it, the
  // joined line carries that symbol.
  int symbol = 0;
  Points points;
};

class LHCExportTest : public ExchangeTest {
 protected:
  // The base fixture has to be set up first, because the new layer is hung into the object model
  // straight away. From then on layer is a plain pointer to an element of the model, so the tests
  // empty it with FreeAll and do not delete it.
  void SetUp() override {
    ExchangeTest::SetUp();
    layer = new TPolyLineCollection();
    layer->SetName("Hranice");
    World()->GetObjectModel()->SetNextElement(layer);
  }

  // Builds the line from the spec and puts it into to, or into the fixture's layer when to is
  // null. The returned pointer is for looking at the line afterwards; it dangles after FreeAll on
  // the collection.
  TMavelLineElement* AddLine(const LineSpec& s, TEntity* to = nullptr) {
    auto* e = new TMavelLineElement();
    auto* g = new TPolyLineElement();
    for (const TPointRec& p : s.points) g->AddXY(p.X, p.Y);
    // The bounds come from the vertices, so this has to follow the loop that adds them.
    g->RecalculateBoundsFromCoords();
    e->SetGeometry(g);
    // The spec holds plain ints to keep the tables short; the element's fields are narrower, so
    // Presnost has to stay within 0 to 255 and the other two within 16 signed bits.
    e->Druh = static_cast<int16_t>(s.druh);
    e->Presnost = static_cast<uint8_t>(s.presnost);
    e->Symbol = static_cast<int16_t>(s.symbol);
    (to ? to : layer)->As<TRectEntity>()->AddElement(e);
    return e;
  }

  // Vertices in stored order, separated by blanks, so the text also shows the direction of a line:
  // (0,0), (10,0) gives "0,0 10,0" and its reverse "10,0 0,0". A line without polyline geometry
  // gives "-". Doubles print in their shortest exact form, hence 0.0011 stays "0.0011".
  static std::string Vertices(const TMavelLineElement* e) {
    auto* g = e->GetGeometry() ? e->GetGeometry()->As<TPolyLineElement>() : nullptr;
    if (!g) return "-";
    std::string out;
    for (int i = 0; i < g->GetCoordsCount(); ++i)
      out += fmt::format("{}{},{}", i ? " " : "", g->GetCoordX(i), g->GetCoordY(i));
    return out;
  }

  // Each block line of the layer as "druh/symbol:vertices", in layer order.
  static std::vector<std::string> Describe(TEntity* lines) {
    // Null children and elements that are not block lines are passed over, so the size of the
    // result is the number of block lines and not the count of the collection.
    std::vector<std::string> out;
    for (TElement* c : lines->Children())
      if (auto* l = c ? c->As<TMavelLineElement>() : nullptr)
        out.push_back(fmt::format("{}/{}:{}", l->Druh, l->Symbol, Vertices(l)));
    return out;
  }

  // Counts the project-modified messages the main receiver has on its list. The list is not
  // cleared here, so a test that loops takes the count before its run and compares the difference.
  int Modified() {
    // Has to come before the counting, so that messages still waiting are on the list as well.
    Deliver();
    int n = 0;
    for (int32_t c : main->codes) n += c == CodeOf(MessageCode::ProjectModified) ? 1 : 0;
    return n;
  }

  // A tool as a script makes it: a child of the object model.
  template <class T> T* NewTool() {
    // The tool hangs in the object model like any other element. Tests that loop call Free on it
    // at the end of each round, so that the next round starts with a tool at its default settings.
    auto* t = new T();
    World()->GetObjectModel()->SetNextElement(t);
    return t;
  }

  TPolyLineCollection* layer = nullptr;
};

// Lets a table row write its vertices as {{0, 0}, {10, 0}} in walking order.
Points Line(std::initializer_list<std::pair<double, double>> xy) {
  Points p;
  for (auto [x, y] : xy) p.push_back({x, y});
  return p;
}

// Turns the keep flags of a walk into the same text form as Vertices. There has to be one flag for
// each vertex, as both are read by the same index; flags 1, 0, 1 for (0,0), (5,0), (10,0) give
// "0,0 10,0".
std::string Kept(const Points& points, const std::vector<char>& keep) {
  std::string out;
  for (size_t i = 0; i < points.size(); ++i)
    if (keep[i]) out += fmt::format("{}{},{}", out.empty() ? "" : " ", points[i].X, points[i].Y);
  return out;
}

// ---------------------------------------------------------------------------
// Thinning out

TEST(Generalise, ChordTest) {
  // The chord runs from the later vertex a back to the earlier b, and the vertices strictly
  // between them are measured. Chord 3-0 lies on the x axis, so vertices 1 and 2 are 0.0005 and
  // 0.002 away: the larger one fails a tolerance of 0.001 and passes 0.0025. A b out of range or
  // with nothing between gives false even at a tolerance of 1.
  const Points p = Line({{0, 0}, {1, 0.0005}, {2, 0.002}, {3, 0}});
  struct Row {
    int a, b;
    double tolerance;
    bool holds;
  } rows[] = {
      {3, -1, 1, false},     // b before the first vertex
      {3, 2, 1, false},      // nothing between
      {3, 3, 1, false},
      {2, 0, 0.001, true},   // vertex 1 is 0.0005 from the chord 0-2
      {3, 1, 0.001, false},  // vertex 2 lies 0.0019 off
      {3, 1, 0.002, true},
      {3, 0, 0.001, false},
      {3, 0, 0.0025, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(fmt::format("{}-{} within {}", r.a, r.b, r.tolerance));
    EXPECT_EQ(ChordHoldsVertices(p, r.a, r.b, r.tolerance), r.holds);
  }
  // A chord of no length measures from its end point.
  const Points back = Line({{5, 5}, {5, 5.0005}, {5, 5}});
  // The chord 2-0 begins and ends at (5,5), so there is no direction to measure across; the middle
  // vertex is 0.0005 from that point, inside 0.001 and outside 0.0001. Rings and spikes bring such
  // chords into the walk.
  EXPECT_TRUE(ChordHoldsVertices(back, 2, 0, 0.001));
  EXPECT_FALSE(ChordHoldsVertices(back, 2, 0, 0.0001));
}

// Each row goes through both walks, so the expected texts pin the result itself, while the random
// test below can only show that the two agree.
TEST(Generalise, WalkKeepsWhatLeavesTheTolerance) {
  // Vertices from (0,0) to (13.5,4.5) on one straight line; the steps 1.5 and 0.5 are exact in
  // binary, so rounding plays no part and just the two ends remain.
  Points collinear;
  for (int i = 0; i < 10; ++i) collinear.push_back({i * 1.5, i * 0.5});
  struct Row {
    const char* name;
    Points points;
    double tolerance;
    const char* kept;
  } rows[] = {
      {"two vertices stay", Line({{0, 0}, {1, 1}}), 0.001, "0,0 1,1"},
      {"ten collinear vertices", collinear, 0.001, "0,0 13.5,4.5"},
      {"a vertex within the tolerance goes", Line({{0, 0}, {5, 0.0009}, {10, 0}}), 0.001, "0,0 10,0"},
      {"one beyond it stays", Line({{0, 0}, {5, 0.002}, {10, 0}}), 0.001, "0,0 5,0.002 10,0"},
      {"a corner stays", Line({{0, 0}, {5, 0}, {10, 0}, {10, 5}, {10, 10}}), 0.001, "0,0 10,0 10,10"},
      // From the end: 3 stays, as the chord 4-2 would miss it, and 2 as
      // the chord 3-1 would miss it; only then does a chord (2-0) hold.
      {"walked from the last vertex", Line({{0, 0}, {1, 0}, {2, 0}, {3, 0.5}, {4, 0}}), 0.1,
       "0,0 2,0 3,0.5 4,0"},
      {"repeated vertices", Line({{1, 1}, {1, 1}, {1, 1}, {1, 1}}), 0.001, "1,1 1,1"},
      {"repeated inside a run", Line({{0, 0}, {2, 0}, {2, 0}, {2, 0}, {4, 0}}), 0.001, "0,0 4,0"},
      {"a ring touching itself", Line({{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}}), 0.001,
       "0,0 0,10 10,10 10,0 0,0"},
      {"a spike back onto itself", Line({{0, 0}, {10, 0}, {0, 0}}), 0.001, "0,0 10,0 0,0"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // First and last vertex are kept in every row, even where they coincide: four times (1,1)
    // leaves two vertices, not one. In the spike the chord 2-0 has no length and the tip is 10
    // away from it, so the tip stays.
    EXPECT_EQ(Kept(r.points, GeneraliseWalk(r.points, r.tolerance)), r.kept);
    EXPECT_EQ(Kept(r.points, GeneraliseWalkPlain(r.points, r.tolerance)), r.kept);
  }
}

// The fast walk keeps exactly the vertices of the plain one: random lines
// of every sort, at map coordinates and near the origin, with tolerances
// from far below to far above the wiggle.
TEST(Generalise, FastWalkKeepsWhatThePlainWalkKeeps) {
  // The rows differ in what makes a fast walk go wrong: large coordinates leave fewer digits for
  // small distances, wiggle close to the tolerance puts many vertices on the edge of the decision,
  // and frequent turns keep the runs short.
  struct Row {
    unsigned seed;
    double originX, originY;
    double step;     // mean segment length
    double wiggle;   // sideways noise
    double tolerance;
    int turns;       // how often the line changes direction
  } rows[] = {
      {1, 0, 0, 1, 0.0005, 0.001, 0},      {2, -650000, -1100000, 1, 0.0005, 0.001, 0},
      {3, -650000, -1100000, 5, 0.01, 0.001, 3}, {4, 0, 0, 2, 1, 0.5, 10},
      {5, 0, 0, 1, 0.001, 0.001, 50},      {6, -700000, -1200000, 0.2, 0.0001, 0.0002, 5},
      {7, 0, 0, 10, 0, 0.001, 20},         {8, 100, 100, 0.001, 0.0005, 0.001, 2},
      {9, -650000, -1100000, 50, 0.5, 0.1, 100}, {10, 0, 0, 1, 0.0009, 0.001, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(fmt::format("seed {}", r.seed));
    // Seeded by the row, so a failing line comes up again on the next run; the trace gives the
    // seed and the assertion the line number.
    std::mt19937 gen(r.seed);
    std::uniform_real_distribution<double> unit(-1, 1);
    for (int line = 0; line < 30; ++line) {
      // Between 3 and 302 steps, so there is at least one inner vertex to decide on. Repeated
      // vertices come on top of that.
      const int n = 3 + static_cast<int>(gen() % 300);
      Points p;
      double x = r.originX, y = r.originY, angle = unit(gen) * 3;
      for (int i = 0; i < n; ++i) {
        // The chance of a turn is turns in 300 at each vertex: 100 turns about every third time, 0
        // never. A turn is at most 2 radians to either side.
        if (r.turns > 0 && gen() % 300 < unsigned(r.turns)) angle += unit(gen) * 2;
        // Between half and one and a half times the step.
        const double len = r.step * (1 + unit(gen) * 0.5);
        x += std::cos(angle) * len + unit(gen) * r.wiggle;
        y += std::sin(angle) * len + unit(gen) * r.wiggle;
        // Now and then a vertex repeated.
        if (gen() % 50 == 0 && !p.empty()) p.push_back(p.back());
        p.push_back({x, y});
      }
      // Compares the flags vertex by vertex, not just how many are kept. The first difference ends
      // the test, as later lines would add nothing.
      ASSERT_EQ(GeneraliseWalk(p, r.tolerance), GeneraliseWalkPlain(p, r.tolerance)) << "line " << line;
    }
  }
}

// A GenerTolerance of 0 or less stands for 0.001. The vertices at 0.0009 and 0.0011 sit just
// either side of it, so another default would turn one of the rows.
TEST_F(LHCExportTest, GeneralisesBlockLinesWithTheDefaultTolerance) {
  struct Row {
    const char* name;
    double tolerance;
    Points points;
    const char* kept;
  } rows[] = {
      {"0 takes a millimetre", 0, Line({{0, 0}, {5, 0.0009}, {10, 0}}), "0,0 10,0"},
      {"0 keeps a vertex beyond it", 0, Line({{0, 0}, {5, 0.0011}, {10, 0}}), "0,0 5,0.0011 10,0"},
      {"below 0 likewise", -3, Line({{0, 0}, {5, 0.0011}, {10, 0}}), "0,0 5,0.0011 10,0"},
      {"a tolerance of its own", 0.01, Line({{0, 0}, {5, 0.0011}, {10, 0}}), "0,0 10,0"},
      {"two vertices", 0, Line({{0, 0}, {10, 0}}), "0,0 10,0"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // Removes the line of the previous row; GeneraliseLines works on every line of the collection.
    layer->FreeAll();
    TMavelLineElement* l = AddLine({1, 0, 0, r.points});
    auto* tool = NewTool<TExportLHCLines>();
    tool->SetLinesEntity(layer);
    tool->GenerTolerance = r.tolerance;
    tool->GeneraliseLines();
    // The line is thinned in place, so the pointer from AddLine still holds and shows the new
    // vertices.
    EXPECT_EQ(Vertices(l), r.kept);
    tool->Free();
  }
}

// ---------------------------------------------------------------------------
// Copying and joining

TEST_F(LHCExportTest, CopiesTheLinesIntoTheTool) {
  // Each attribute has a value of its own, 3, 4, 5 and 1, so a mix-up between fields would show in
  // the compared text.
  TMavelLineElement* a = AddLine({3, 1, 0, Line({{0, 0}, {10, 0}})});
  a->Barva = 4;
  a->Znacka = 5;
  layer->AddElement(new TMavelLineElement());  // no geometry: not copied
  auto* tool = NewTool<TExportLHCLines>();
  tool->SetLinesEntity(layer);
  for (bool change : {false, true}) {
    SCOPED_TRACE(change);
    // CopyLines makes the copy the tool's lines entity. Without setting the layer again, the
    // second round would copy the copy of the first.
    tool->SetLinesEntity(layer);
    tool->ChangeLinesCopy = change;
    tool->LineCopyGroup = 7;
    tool->LineCopyColor = 8;
    tool->LineCopySymbol = 9;
    tool->CopyLines();
    TEntity* copies = tool->GetLinesEntity();
    ASSERT_NE(copies, layer);
    EXPECT_EQ(copies->GetName(), "Lines copy");
    // The copy belongs to the tool and goes with it, while the layer stays in the project.
    EXPECT_TRUE(copies->IsOwnedBy(tool));
    // One element out of two, and still one in the second round: the line without geometry is left
    // out and copies do not pile up.
    ASSERT_EQ(copies->GetCount(), 1);
    auto* c = copies->GetElement(0)->As<TMavelLineElement>();
    ASSERT_NE(c, nullptr);
    // The copy needs geometry of its own; with a shared one, joining or thinning the copy would
    // change the project's lines too.
    EXPECT_NE(c->GetGeometry(), a->GetGeometry());
    EXPECT_EQ(Vertices(c), "0,0 10,0");
    // ChangeLinesCopy replaces kind, colour and symbol number by 7, 8 and 9. Presnost is carried
    // over in both cases, so it still decides which copied lines may be joined.
    EXPECT_EQ(fmt::format("{}/{}/{}/{}", c->Druh, c->Barva, c->Znacka, c->Presnost), change ? "7/8/9/1" : "3/4/5/1");
  }
  EXPECT_EQ(fmt::format("{}/{}/{}", a->Druh, a->Barva, a->Znacka), "3/4/5");
}

// Every row puts two lines at the node (10,0) and gives the full layer afterwards, so a refused
// join shows as two untouched lines. Where both lines begin at the node, one has to be turned
// round: 10,0 0,0 and 10,0 20,5 become 0,0 10,0 20,5. Join_SameDirection forbids just that
// turning; end to start still joins.
TEST_F(LHCExportTest, JoinsTwoLinesAtANodeUnderItsConditions) {
  struct Row {
    const char* name;
    LineSpec a, b;
    bool ignorePresnost = false;
    bool sameDirection = false;
    // The lines left in the layer, in layer order. The shared vertex is written once, but repeats
    // a line had already are kept: two and two vertices at (10,0) make three, not one. A line of
    // no length has both ends at the node and is not joined.
    std::vector<std::string> result;
  } rows[] = {
      {"end to start", {1, 0, 0, Line({{0, 0}, {10, 0}})}, {1, 0, 0, Line({{10, 0}, {20, 5}})}, false, false,
       {"1/0:0,0 10,0 20,5"}},
      {"both begin there", {1, 0, 0, Line({{10, 0}, {0, 0}})}, {1, 0, 0, Line({{10, 0}, {20, 5}})}, false, false,
       {"1/0:0,0 10,0 20,5"}},
      {"both begin there, same direction asked", {1, 0, 0, Line({{10, 0}, {0, 0}})},
       {1, 0, 0, Line({{10, 0}, {20, 5}})}, false, true, {"1/0:10,0 0,0", "1/0:10,0 20,5"}},
      {"end to start, same direction asked", {1, 0, 0, Line({{0, 0}, {10, 0}})}, {1, 0, 0, Line({{10, 0}, {20, 5}})},
       false, true, {"1/0:0,0 10,0 20,5"}},
      {"other kinds", {1, 0, 0, Line({{0, 0}, {10, 0}})}, {2, 0, 0, Line({{10, 0}, {20, 5}})}, false, false,
       {"1/0:0,0 10,0", "2/0:10,0 20,5"}},
      {"other accuracy", {1, 1, 0, Line({{0, 0}, {10, 0}})}, {1, 2, 0, Line({{10, 0}, {20, 5}})}, false, false,
       {"1/0:0,0 10,0", "1/0:10,0 20,5"}},
      {"other accuracy ignored", {1, 1, 0, Line({{0, 0}, {10, 0}})}, {1, 2, 0, Line({{10, 0}, {20, 5}})}, true,
       false, {"1/0:0,0 10,0 20,5"}},
      {"both with a symbol", {1, 0, 3, Line({{0, 0}, {10, 0}})}, {1, 0, 4, Line({{10, 0}, {20, 5}})}, false, false,
       {"1/3:0,0 10,0", "1/4:10,0 20,5"}},
      {"only the second with a symbol receives", {1, 0, 0, Line({{0, 0}, {10, 0}})},
       {1, 0, 4, Line({{10, 0}, {20, 5}})}, false, false, {"1/4:0,0 10,0 20,5"}},
      {"only the first with a symbol receives", {1, 0, 4, Line({{0, 0}, {10, 0}})},
       {1, 0, 0, Line({{10, 0}, {20, 5}})}, false, false, {"1/4:0,0 10,0 20,5"}},
      {"a ring of two lines", {1, 0, 0, Line({{0, 0}, {10, 0}})}, {1, 0, 0, Line({{10, 0}, {0, 0}})}, false, false,
       {"1/0:0,0 10,0 0,0"}},
      {"a line of no length", {1, 0, 0, Line({{0, 0}, {10, 0}})}, {1, 0, 0, Line({{10, 0}, {10, 0}})}, false, false,
       {"1/0:0,0 10,0", "1/0:10,0 10,0"}},
      {"repeated vertices at the node", {1, 0, 0, Line({{0, 0}, {10, 0}, {10, 0}})},
       {1, 0, 0, Line({{10, 0}, {10, 0}, {20, 5}})}, false, false, {"1/0:0,0 10,0 10,0 10,0 20,5"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // The previous row's lines also meet at (10,0); left in the layer they would make a node of
    // more than two branches and stop the join.
    layer->FreeAll();
    AddLine(r.a);
    AddLine(r.b);
    auto* tool = NewTool<TExportLHCLines>();
    tool->SetLinesEntity(layer);
    tool->Join_IgnorePresnost = r.ignorePresnost;
    tool->Join_SameDirection = r.sameDirection;
    tool->JoinLinesAtNodes();
    EXPECT_EQ(Describe(layer), r.result);
    tool->Free();
  }
}

TEST_F(LHCExportTest, JoinsOnlyWhereTwoLinesMeet) {
  // A chain of three at two-branch nodes becomes one; the spoke at the
  // three-branch node stays apart, and a closed ring ends the walk.
  AddLine({1, 0, 0, Line({{0, 0}, {10, 0}})});
  // The first three lines meet end to start at (10,0) and (20,0), where just two ends come
  // together. At (30,0) three ends meet, so it is open which two belong together, and all three
  // lines end there.
  AddLine({1, 0, 0, Line({{10, 0}, {20, 0}})});
  AddLine({1, 0, 0, Line({{20, 0}, {30, 0}})});
  AddLine({1, 0, 0, Line({{30, 0}, {30, 10}})});
  AddLine({1, 0, 0, Line({{30, 0}, {40, 0}})});
  // Both ends of this ring lie at (100,0), so the node has two branches of one and the same line.
  // It must come out unchanged, not joined to itself.
  AddLine({2, 0, 0, Line({{100, 0}, {110, 0}, {110, 10}, {100, 0}})});
  auto* tool = NewTool<TExportLHCLines>();
  tool->SetLinesEntity(layer);
  tool->JoinLinesAtNodes();
  const std::vector<std::string> want = {"1/0:0,0 10,0 20,0 30,0", "1/0:30,0 30,10", "1/0:30,0 40,0",
                                         "2/0:100,0 110,0 110,10 100,0"};
  EXPECT_EQ(Describe(layer), want);
}

// The message tells the project that it has something to save. It is due once for a run that
// changes the layer itself, and not for work on a copy, which never touches the project's lines.
TEST_F(LHCExportTest, ChangingTheProjectsOwnLinesMarksItModified) {
  struct Row {
    const char* name;
    bool copy, join, generalise;
    int modified;
  } rows[] = {
      {"joined in place", false, true, false, 1},
      {"thinned in place", false, false, true, 1},
      {"both on a copy", true, true, true, 0},
      {"nothing done", false, false, false, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    layer->FreeAll();
    AddLine({1, 0, 0, Line({{0, 0}, {5, 0}, {10, 0}})});
    AddLine({1, 0, 0, Line({{10, 0}, {20, 5}})});
    // Earlier rows have left their messages on the list, so only what comes after this count
    // belongs to the run.
    const int before = Modified();
    auto* tool = NewTool<TExportLHCLines>();
    // A real folder is needed even where only the lines matter: without a block name DoIt leaves
    // before it joins or thins. The row name keeps the blocks apart.
    tool->BlockName = Folder(std::string("blok-") + r.name);
    tool->SetLinesEntity(layer);
    tool->CreateLinesCopy = r.copy;
    tool->JoinLines = r.join;
    tool->GeneralizeLines = r.generalise;
    tool->DoIt();
    EXPECT_EQ(Modified() - before, r.modified);
    const bool changed = r.join || r.generalise;
    // The two lines meet at (10,0), so joining in place leaves one. On a copy the layer still has
    // both, and thinning removes vertices, not lines.
    EXPECT_EQ(Describe(layer).size(), !r.copy && r.join ? 1u : 2u);
    if (!r.copy && !changed) {
      EXPECT_EQ(Describe(layer).front(), "1/0:0,0 5,0 10,0");
    }
    tool->Free();
  }
}

// ---------------------------------------------------------------------------
// No block to write

TEST_F(LHCExportTest, NoBlockNameWritesNothing) {
  AddLine({1, 0, 0, Line({{-600000, -1100000}, {-600010, -1100000}})});
  auto* areas = new TAreaCollection();
  World()->GetObjectModel()->SetNextElement(areas);
  // These two collections are not put into the model, so the test frees them itself at the end.
  auto* points = new TEntity();
  points->SetNextElement(new TMavelPointElement());
  auto* texts = new TEntity();
  texts->SetNextElement(new TMavelTextElement());
  for (const char* name : {"", "0"}) {
    SCOPED_TRACE(std::string("BlockName '") + name + "'");
    const fs::path before = fs::current_path();
    // With an empty name a file would land relative to the working folder. Making that the empty
    // temporary folder lets one check catch any stray file.
    fs::current_path(tmp);
    auto* lines = NewTool<TExportLHCLines>();
    lines->BlockName = name;
    lines->SetLinesEntity(layer);
    // All steps are switched on, yet the lines entity must still be the layer afterwards: the run
    // has to stop before it makes the copy, not merely before it writes.
    lines->JoinLines = lines->GeneralizeLines = lines->CreateLinesCopy = true;
    lines->DoIt();
    EXPECT_EQ(lines->GetLinesEntity(), layer);
    auto* both = NewTool<TExportLHCLinesAndAreas>();
    both->BlockName = name;
    both->SetLinesEntity(layer);
    both->SetAreasEntity(areas);
    both->DoIt();
    auto* p = NewTool<TExportLHCPoints>();
    p->BlockName = name;
    p->SetPointsEntity(points);
    p->DoIt();
    auto* t = NewTool<TExportLHCTexts>();
    t->BlockName = name;
    t->SetInput(texts);
    t->DoIt();
    // The message after << is evaluated only when the check fails. The folder then has an entry,
    // so taking the first one is valid.
    EXPECT_TRUE(fs::is_empty(tmp)) << fs::begin(fs::directory_iterator(tmp))->path();
    for (TTool* tool : std::initializer_list<TTool*>{lines, both, p, t}) tool->Free();
    // The working folder belongs to the whole process, so later tests would run in the wrong place
    // without this.
    fs::current_path(before);
  }
  EXPECT_EQ(Modified(), 0);
  points->Free();
  texts->Free();
}

TEST_F(LHCExportTest, TheSourceRegisterIsFreedOnlyWhenAsked) {
  AddLine({1, 0, 0, Line({{-600000, -1100000}, {-600010, -1100000}})});
  // The order matters: the first round leaves its register in place, so the second has to end
  // without one although one was there before it began.
  for (bool free : {false, true}) {
    SCOPED_TRACE(free);
    auto* tool = NewTool<TExportLHCLines>();
    tool->BlockName = Folder(free ? "uvolnit" : "ponechat");
    tool->SetLinesEntity(layer);
    tool->FreeRegisterIfPossible = free;
    tool->DoIt();
    // With false the lookup does not make a register when there is none; otherwise the null
    // expected after freeing could not come back.
    TRegister* reg = FindObjectModelRegister(false);
    EXPECT_EQ(reg == nullptr, free);
    // The exported line went into the block's register.
    if (reg) {
      EXPECT_NE(reg->FindBlockRegister(tool->BlockName), nullptr);
    }
    tool->Free();
  }
}

TEST_F(LHCExportTest, ControlFolderIsTakenBelowTheProgramsFolder) {
  auto* tool = NewTool<TExportLHCPoints>();
  for (const char* dir : {"", "RIDICI", "/abs/RIDICI"}) {
    tool->SetPropertyText("ControlDIR", dir);
    EXPECT_EQ(tool->GetControlDIR(), ExpandPath(dir)) << dir;
  }
  // The loop compares with ExpandPath on both sides; this last value, still set, shows in plain
  // text that an absolute folder is taken as it is.
  EXPECT_EQ(tool->GetControlDIR(), "/abs/RIDICI");
}

// ---------------------------------------------------------------------------
// Rebuilt areas

TEST_F(LHCExportTest, RebuiltAreasTakeTheirValuesFromTheUnitAreaUnderThem) {
  // Two squares of boundary lines; the unit has an area over the left one.
  AddLine({1, 0, 0, Line({{0, 0}, {0, 10}, {10, 10}})});
  // Closes the left square together with the line before it, so an area has to be found from two
  // lines. The right square is one closed line.
  AddLine({1, 0, 0, Line({{10, 10}, {10, 0}, {0, 0}})});
  AddLine({1, 0, 0, Line({{20, 0}, {20, 10}, {30, 10}, {30, 0}, {20, 0}})});
  auto* units = new TAreaCollection();
  World()->GetObjectModel()->SetNextElement(units);
  auto* unit = new TMavelAreaElement();
  auto* g = new TAreaElement();
  // One unit wider than the left square on each side, so the unit's area covers it fully and does
  // not reach the right square, which starts at x = 20.
  for (auto [x, y] : {std::pair{-1.0, -1.0}, {-1.0, 11.0}, {11.0, 11.0}, {11.0, -1.0}}) g->AddXY(x, y);
  g->RecalculateBoundsFromCoords();
  // Neither the rebuilt square, 100, nor this area's own outline, 144, has this size, so 1234.5 in
  // the result can only have been taken over from here.
  g->SetFixedArea(1234.5);
  unit->SetGeometry(g);
  unit->Barva = 6;
  unit->Znacka = 77;
  units->AddElement(unit);

  struct Row {
    bool change;
    const char* left;  // "druh/barva/znacka" of the area in the unit
  } rows[] = {{false, "40/6/77"}, {true, "40/2/3"}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.change);
    auto* tool = NewTool<TExportLHCLinesAndAreas>();
    tool->SetLinesEntity(layer);
    tool->SetAreasEntity(units);
    tool->AreaGroup = 40;
    // False leaves colour and symbol as read from the unit's area by the two property names below,
    // here 6 and 77; true puts 2 and 3 in their place. The kind is AreaGroup, 40, either way.
    tool->ChangeAreaColorAndSymbol = r.change;
    tool->AreaColor = 2;
    tool->AreaSymbol = 3;
    tool->AreaColorPropertyName = "Barva";
    tool->AreaSymbolPropertyName = "Znacka";
    // The Holes values go to a rebuilt area with no unit area under it, here the right square,
    // whatever ChangeAreaColorAndSymbol says.
    tool->HolesGroup = 90;
    tool->HolesColor = 91;
    tool->HolesSymbol = 92;
    // The order is fixed: the areas are first built from the lines, then matched with the unit's
    // areas, and only then does GetPreparedAreas have something to give.
    tool->BuildAreasFromLines();
    tool->PrepareAreasForExport();
    TAreaCollection* prepared = tool->GetPreparedAreas();
    ASSERT_NE(prepared, nullptr);
    std::vector<std::string> got;
    for (TElement* c : prepared->Children()) {
      auto* e = c->As<TMavelExportAreaElement>();
      ASSERT_NE(e, nullptr);
      auto* a = e->GetGeometry()->As<TAreaElement>();
      // The export element points to the unit's area it took its values from. The fixed area is
      // checked only for such a match; -1 marks the others.
      const bool inUnit = e->GetExportProperties() == unit;
      got.push_back(fmt::format("{}:{}/{}/{}:{}", a->GetAbsRefX() < 15 ? "left" : "right", e->Druh, e->Barva,
                                e->Znacka, inUnit ? a->GetFixedArea() : -1));
    }
    // The test does not depend on the order in which the areas are built; "left" sorts before
    // "right".
    std::sort(got.begin(), got.end());
    const std::vector<std::string> want = {std::string("left:") + r.left + ":1234.5", "right:90/91/92:-1"};
    EXPECT_EQ(got, want);
    tool->Free();
    EXPECT_TRUE(ElementByHandle(HandleOf(units)) != nullptr) << "the unit's areas outlive the tool";
  }
}

TEST_F(LHCExportTest, AreaElementClassNameIsKeptByItsClass) {
  auto* tool = NewTool<TExportLHCLinesAndAreas>();
  // The valid name comes first, so the unknown one has to clear it: a name without a class reads
  // back empty, not as the earlier value.
  for (auto [name, kept] : {std::pair{"TMavelAreaElement", "TMavelAreaElement"}, {"NoSuchClass", ""}, {"", ""}}) {
    tool->SetPropertyText("AreaElementClassName", name);
    EXPECT_EQ(tool->GetPropertyText("AreaElementClassName"), kept) << name;
  }
}

// ---------------------------------------------------------------------------
// Texts and INFO.TXT

class LHCTextExportTest : public LHCExportTest {
 protected:
  // A text whose rectangle shrinks to the point (x, -1100000), with its start point there too.
  TMavelTextElement* Text(TEntity* to, const std::string& text, double x) {
    auto* t = new TMavelTextElement();
    auto* g = new TTextElement();
    g->SetMinX(x);
    g->SetMinY(-1100000);
    g->SetMaxX(x);
    g->SetMaxY(-1100000);
    g->Text = text;
    t->SetGeometry(g);
    t->GetStartPoint()->SetX(x);
    t->GetStartPoint()->SetY(-1100000);
    // A number that neither of the places in these small collections would give, so a renumbered
    // project text would show.
    t->Cislo = 99;
    to->SetNextElement(t);
    return t;
  }
  // The result of the read is not looked at; a file that cannot be read shows up in the
  // comparisons that follow. The bytes are returned undecoded, in the block's code page.
  static std::string Read(const std::string& path) {
    std::string s;
    ReadRegularFile(ResolvePath(path), s);
    return s;
  }
};

TEST_F(LHCTextExportTest, TextsNumberedByPlaceAndInfoWritten) {
  auto* texts = new TEntity();
  World()->GetObjectModel()->SetNextElement(texts);
  TMavelTextElement* first = Text(texts, "Lesní správa", -600000);
  texts->SetNextElement(new TMavelPointElement());  // passed over
  TMavelTextElement* third = Text(texts, "Žďár", -600100);
  const std::string block = Folder("VRANOV.BLK");
  // An older block's keys: its rectangle stays, its code page goes.
  CreateNewBlock(block);
  // Overwrites INFO.TXT after the block is made, so that the run meets exactly these keys. Each of
  // them is a case: S-JTSK comes out as JTSK, the rectangle key is still there, and code page 852
  // gives way to 1250.
  ReplaceFileContents(block + "/INFO.TXT", "SOURADNYSYSTEM=S-JTSK\r\nOPSANYOBDELNIKBLOKU=1 2 3 4\r\nCODEPAGE=852\r\n");
  auto* tool = NewTool<TExportLHCTexts>();
  tool->BlockName = block;
  tool->SetCodePageStr("1250");
  tool->SetInput(texts);
  tool->DoIt();
  // Written by their places; the project's texts keep their own numbers.
  EXPECT_EQ(first->Cislo, 99);
  EXPECT_EQ(third->Cislo, 99);
  EXPECT_EQ(fs::file_size(block + "/TN.TBX"), 3u * kTbxRecordSize);
  // Decoded before comparing, as the file is in the Windows code page. The point between the texts
  // leaves no line of its own.
  EXPECT_EQ(BlockTextToUtf8(Read(block + "/TN.TTX"), TCodePage::cpWindows), "FENRA 2002\r\nLesní správa\r\nŽďár\r\n");
  const std::string info = Read(block + "/INFO.TXT");
  EXPECT_EQ(info.substr(0, info.find("\r\n")), "SOURADNYSYSTEM=JTSK");
  EXPECT_NE(info.find("OPSANYOBDELNIKBLOKU="), std::string::npos) << info;
  EXPECT_NE(info.find("\r\nCODEPAGE=1250\r\n"), std::string::npos) << info;
  EXPECT_EQ(info.find("852"), std::string::npos) << info;
  // The export number is not stored in the project's texts, so there is nothing to save.
  EXPECT_EQ(Modified(), 0) << "the texts keep their numbers";
}

// An empty CodePageStr takes the code page of the process; any other value wins over it, as in the
// fifth row, where 852 is written although the process is set to Windows. Each written name has to
// parse back to the code page the strings were encoded in, or the block would be read with wrong
// letters.
TEST_F(LHCTextExportTest, CodePagesOfInfoReadBackAsWritten) {
  struct Row {
    const char* codePageStr;
    TCodePage option;
    const char* written;
    TCodePage readBack;
  } rows[] = {
      {"", TCodePage::cpWindows, "1250", TCodePage::cpWindows},
      {"", TCodePage::cpLatin2, "852", TCodePage::cpLatin2},
      {"", TCodePage::cpKamenickych, "867", TCodePage::cpKamenickych},
      {"", TCodePage::cpIBM, "HOGOFOGO", TCodePage::cpIBM},
      {"852", TCodePage::cpWindows, "852", TCodePage::cpLatin2},
      {"HOGOFOGO", TCodePage::cpWindows, "HOGOFOGO", TCodePage::cpIBM},
  };
  // The setting holds for the whole process, so it is put back after the last row for the sake of
  // later tests.
  const TCodePage saved = ProcessCodePage();
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.codePageStr) + "/" + r.written);
    SetProcessCodePage(r.option);
    auto* texts = new TEntity();
    World()->GetObjectModel()->SetNextElement(texts);
    Text(texts, "Žluťoučký kůň", -600000);
    // The written name alone is not unique: the two rows that write 852 get blok-852 and
    // blok-852852, so neither finds the other's INFO.TXT.
    const std::string block = Folder(std::string("blok-") + r.written + r.codePageStr);
    auto* tool = NewTool<TExportLHCTexts>();
    tool->BlockName = block;
    tool->SetCodePageStr(r.codePageStr);
    tool->SetInput(texts);
    tool->DoIt();
    const std::string info = Read(block + "/INFO.TXT");
    EXPECT_NE(info.find(std::string("\r\nCODEPAGE=") + r.written + "\r\n"), std::string::npos) << info;
    const BlockInfo parsed = BlockInfo::Parse(info);
    EXPECT_EQ(parsed.CodePage, r.readBack);
    // The strings are in the code page the file names (IBM has no Czech
    // letters of its own).
    const std::string ttx = Read(block + "/TN.TTX");
    const std::string text = "Žluťoučký kůň";
    EXPECT_EQ(BlockTextToUtf8(ttx, parsed.CodePage),
              "FENRA 2002\r\n" + BlockTextToUtf8(Utf8ToBlockText(text, r.readBack), r.readBack) + "\r\n");
    // The decoded comparison above would also hold for a text that lost its accents on both sides.
    // Where the code page has the letters, the encoded bytes themselves are looked for.
    if (r.readBack != TCodePage::cpIBM) {
      EXPECT_NE(ttx.find(Utf8ToBlockText(text, r.readBack)), std::string::npos);
    }
    tool->Free();
  }
  SetProcessCodePage(saved);
}

// A run that fails leaves the block's INFO.TXT as it was: the old file
// back, and none in a block that had none.
TEST_F(LHCTextExportTest, AFailedRunLeavesInfoAsItWas) {
  struct Case {
    const char* name;
    bool hadInfo;
  };
  for (const Case& c : {Case{"a block with INFO.TXT", true}, Case{"a block without INFO.TXT", false}}) {
    SCOPED_TRACE(c.name);
    // Drops the messages of the previous case, which also ended in an error.
    services.ui.Clear();
    auto* texts = new TEntity();
    World()->GetObjectModel()->SetNextElement(texts);
    Text(texts, "Lesní správa", -600000);
    const std::string block = Folder(std::string("selhani-") + (c.hadInfo ? "s" : "bez"));
    CreateNewBlock(block);
    const std::string info = block + "/INFO.TXT";
    // Differs from what the run would write, which asks for 1250, so an INFO.TXT changed before
    // the failure and not put back would be noticed.
    const std::string old = "SOURADNYSYSTEM=JTSK\r\nCODEPAGE=852\r\n";
    if (c.hadInfo) ReplaceFileContents(info, old);
    else fs::remove(info);
    // The texts cannot be written beside their file.
    fs::create_directories(StagedFileName(ResolvePath(block + "/TN.TTX")) + "/x");
    auto* tool = NewTool<TExportLHCTexts>();
    tool->BlockName = block;
    tool->SetCodePageStr("1250");
    tool->SetInput(texts);
    tool->DoIt();
    // Shows that the run really failed. If it had gone through, the checks on INFO.TXT would say
    // nothing about putting it back.
    EXPECT_EQ(tool->Error, 1);
    EXPECT_EQ(fs::exists(info), c.hadInfo);
    if (c.hadInfo) {
      EXPECT_EQ(Read(info), old);
    }
    tool->Free();
  }
}

// INFO.TXT holds one key to a line, so a break inside the value would start a further key: the
// first value would bring in a second rectangle. A lone carriage return or line feed counts as a
// break too.
TEST_F(LHCTextExportTest, ACodePageWithALineBreakIsRefused) {
  services.ui.Clear();
  auto* tool = NewTool<TExportLHCTexts>();
  // Gives the property a value that can be seen to survive; from an empty start, a refusal would
  // look the same as clearing.
  tool->SetCodePageStr("852");
  for (const char* bad : {"1250\r\nOPSANYOBDELNIKBLOKU=0 0 0 0", "852\n", "\r"}) {
    tool->SetPropertyText("CodePageStr", bad);
    EXPECT_EQ(tool->GetCodePageStr(), "852");
  }
  // One message for each of the three values, so none is dropped silently.
  int refused = 0;
  for (const std::string& box : services.ui.Texts())
    refused += box.find("Kódová stránka nesmí obsahovat konec řádku") != std::string::npos ? 1 : 0;
  EXPECT_EQ(refused, 3);
}

}  // namespace
}  // namespace sulka::testing
