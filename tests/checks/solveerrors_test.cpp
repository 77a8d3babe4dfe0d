/*
 * Runs the repair tools for faulty lines and feature kinds on small layers built in code, then
 * checks both what is left of the elements and what was reported. RepairTest holds the layers and
 * features under one holder; the parameterized suites add a case table each, and plain tests cover
 * sequences of runs. A tool gets its settings and input first, then DoIt is called inside an open
 * ReportScope, whose text AllReports joins for comparison. Settings stay on the tool from run to
 * run, so several tests reuse one tool on purpose to see what a run leaves behind. ElementRef
 * watches elements that a run may free.
 */
#include "checks/framework/solveerrors.h"

#include "checks/framework/checktool.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/owned.h"
#include "exchange/block/blockelements.h"
#include "exchange/block/mavelkinds.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "geometry/spatial/nodes.h"
#include "platform/ui.h"

namespace sulka {
namespace {

using Points = std::vector<std::pair<double, double>>;

// Every report gets its own newline, so silence gives "" and one report gives its text plus "\n".
// That is why expected texts in the tests end in a newline, and why two reports can't pass for
// one.
std::string AllReports(const ReportScope& scope) {
  std::string all;
  for (const ReportItem& r : scope.Reports()) all += r.text + "\n";
  return all;
}

// Copies the vertices in order into plain pairs, so a whole line can be compared with == against a
// case's list, count and order included.
Points LineVertices(const TPolyLineElement* line) {
  Points out;
  for (int i = 0; i < line->GetCoordsCount(); ++i) out.emplace_back(line->GetCoordX(i), line->GetCoordY(i));
  return out;
}

// A holder of layers of block line features made in code.
class RepairTest : public ::testing::Test {
 protected:
  // Each test gets a fresh holder. Tools made inside a test body are destroyed before the fixture,
  // so they go while the layers they refer to still exist.
  void SetUp() override { holder.reset(new TOwnerEntity()); }

  // The new layer is hung under the holder at once; the returned pointer is for use in the test
  // and isn't to be deleted there.
  TPolyLineCollection* Layer(const char* name) {
    auto* layer = new TPolyLineCollection();
    layer->SetName(name);
    holder->SetNextElement(layer);
    return layer;
  }
  // Vertices are taken as given, including repeated points or a single one, since those are the
  // faults under test. Bounds and label point are worked out from the coordinates, so they must
  // come after the last AddXY.
  TMavelLineElement* Feature(TEntity* layer, const Points& points) {
    auto* f = new TMavelLineElement();
    auto* l = new TPolyLineElement();
    for (auto [x, y] : points) l->AddXY(x, y);
    l->RecalculateBoundsFromCoords();
    l->UpdateLabelPoint();
    f->SetGeometry(l);
    layer->SetNextElement(f);
    return f;
  }
  // Accepts a null feature and one whose geometry is gone, giving nullptr for both, so it can be
  // asked after a repair that removed the line.
  static TPolyLineElement* LineOf(TGeometryElement* f) {
    return f && f->GetGeometry() ? f->GetGeometry()->As<TPolyLineElement>() : nullptr;
  }

  Owned<TOwnerEntity> holder;
};

// ---------------------------------------------------------------------------
// Crowded vertices

struct ThinCase {
  const char* what;
  Points before;
  double tolerance;
  Points after;
  const char* message;  // with ShowMessages; nullptr: none
};

class ThinVertices : public RepairTest, public ::testing::WithParamInterface<ThinCase> {};

// Messages are switched on in every case, so a case without a message also proves that the repair
// was silent.
TEST_P(ThinVertices, KeepsTheEndsAndDropsCrowdedVertices) {
  const ThinCase& c = GetParam();
  TMavelLineElement* f = Feature(Layer("LIN"), c.before);
  Owned<TSolveCriticalLinePointDistances> tool(new TSolveCriticalLinePointDistances());
  tool->Tolerance = c.tolerance;
  tool->ShowMessages = true;
  tool->SetInput(LineOf(f));
  ReportScope scope;
  tool->DoIt();
  // Exact comparison of doubles is meant here: thinning may drop vertices, but those that stay
  // must keep their coordinates unchanged.
  EXPECT_EQ(LineVertices(LineOf(f)), c.after);
  const std::string reports = AllReports(scope);
  if (c.message)
    EXPECT_EQ(reports, std::string(c.message) + "\n");
  else
    EXPECT_EQ(reports, "");
}

// An inner vertex goes when its distance to a neighbour is at most the tolerance; the ends stay.
// In the first case 20 and 20.05 are 0.05 apart, and since 20.05 is the end, 20 goes. With steps
// of 0.08 on both axes the distance is about 0.113, above 0.1, so nothing goes although each axis
// alone is within it. From 10 to 10.5 is exactly 0.5, which still counts as near. In the run 10,
// 10.05, 10.1 the last one stays. Lines of two vertices or fewer can't be thinned and give the
// message instead.
INSTANTIATE_TEST_SUITE_P(
    Repairs, ThinVertices,
    ::testing::Values(
        ThinCase{"vertex 2 near vertex 3", {{0, 0}, {10, 0}, {20, 0}, {20.05, 0}}, 0.1,
                 {{0, 0}, {10, 0}, {20.05, 0}}, nullptr},
        ThinCase{"vertex 1 near vertex 0", {{0, 0}, {0.05, 0}, {10, 0}, {20, 0}}, 0.1,
                 {{0, 0}, {10, 0}, {20, 0}}, nullptr},
        ThinCase{"a run of close vertices leaves the last", {{0, 0}, {10, 0}, {10.05, 0}, {10.1, 0}, {20, 0}}, 0.1,
                 {{0, 0}, {10.1, 0}, {20, 0}}, nullptr},
        ThinCase{"the distance counts, not only the axes", {{0, 0}, {10, 0}, {10.08, 0.08}, {20, 0}}, 0.1,
                 {{0, 0}, {10, 0}, {10.08, 0.08}, {20, 0}}, nullptr},
        ThinCase{"exactly the tolerance is near", {{0, 0}, {10, 0}, {10.5, 0}, {20, 0}}, 0.5,
                 {{0, 0}, {10.5, 0}, {20, 0}}, nullptr},
        ThinCase{"three vertices keep two at least", {{0, 0}, {0.05, 0}, {0.1, 0}}, 0.1, {{0, 0}, {0.1, 0}},
                 nullptr},
        ThinCase{"zero-length legs", {{5, 5}, {5, 5}, {5, 5}, {5, 5}}, 0.1, {{5, 5}, {5, 5}}, nullptr},
        ThinCase{"two vertices: a short line", {{0, 0}, {0.01, 0}}, 0.1, {{0, 0}, {0.01, 0}},
                 "Nelze opravit ... Krátká linie !"},
        ThinCase{"one vertex: a short line", {{3, 4}}, 0.1, {{3, 4}}, "Nelze opravit ... Krátká linie !"},
        ThinCase{"no tolerance: nothing", {{0, 0}, {0.01, 0}, {10, 0}}, 0, {{0, 0}, {0.01, 0}, {10, 0}}, nullptr}),
    [](const ::testing::TestParamInfo<ThinCase>& info) { return "Case" + std::to_string(info.index); });

// The pair at 10 and 10.01 is well within the tolerance of 0.1, so membership in the reference
// layer is the one thing that keeps all four vertices. The refusal is silent until ShowMessages is
// set.
TEST_F(RepairTest, ThinningLeavesLinesOfTheReferenceLayer) {
  TPolyLineCollection* ref = Layer("REF");
  TMavelLineElement* f = Feature(ref, {{0, 0}, {10, 0}, {10.01, 0}, {20, 0}});
  Owned<TSolveCriticalLinePointDistances> tool(new TSolveCriticalLinePointDistances());
  tool->Tolerance = 0.1;
  tool->SetRefLines(ref);
  tool->SetInput(LineOf(f));
  {
    // This scope has a block of its own, so the reports of the first run are read apart from those
    // of the second.
    ReportScope scope;
    tool->DoIt();
    EXPECT_EQ(AllReports(scope), "");
  }
  EXPECT_EQ(LineOf(f)->GetCoordsCount(), 4);
  tool->ShowMessages = true;
  ReportScope scope;
  tool->DoIt();
  // The message ends with the name of the layer that holds the line, here REF.
  EXPECT_EQ(AllReports(scope), "Nelze opravit ... je součástí ref.vrstvy: REF\n");
  EXPECT_EQ(LineOf(f)->GetCoordsCount(), 4);

  // A line of another layer is thinned whatever the reference layer.
  TMavelLineElement* other = Feature(Layer("LIN"), {{0, 0}, {10, 0}, {10.01, 0}, {20, 0}});
  tool->SetInput(LineOf(other));
  tool->DoIt();
  // One of the two close vertices goes, 4 to 3, and the largest x is still 20 because the end
  // vertex is kept.
  EXPECT_EQ(LineOf(other)->GetCoordsCount(), 3);
  EXPECT_DOUBLE_EQ(LineOf(other)->GetMaxX(), 20);
}

// Makes the tool by class name and sets it through its properties, as a script would. Reading
// Tolerance back from the C++ member shows that the text "0.5" reached the field DoIt uses.
TEST_F(RepairTest, ThinningByScriptNames) {
  Owned<TElement> tool = CreateElementByName("TSolveCriticalLinePointDistances");
  // An assertion rather than an expectation, because the lines below dereference the tool.
  ASSERT_TRUE(tool);
  tool->SetPropertyText("Tolerance", "0.5");
  tool->SetPropertyBoolean("KillErrorElements", true);
  tool->SetPropertyBoolean("ShowMessages", true);
  EXPECT_DOUBLE_EQ(tool->As<TSolveCriticalLinePointDistances>()->Tolerance, 0.5);
  EXPECT_TRUE(tool->GetPropertyBoolean("KillErrorElements"));
  EXPECT_TRUE(tool->HasProperty("RefLines"));
  EXPECT_TRUE(tool->Is<TSolveErrors>());
}

// ---------------------------------------------------------------------------
// Short lines

// Refuses lines named "blok": they hold their nodes.
class TRefuseBlok : public TBooleanTool {
  // Goes together with SULKA_DEFINE_CLASS at the end; both must name the same class.
  SULKA_CLASS(TRefuseBlok, TBooleanTool)
 public:
  TRefuseBlok() = default;
  // True lets the line pass, false refuses it. With no input the result is true as well, so only a
  // line with exactly this name is refused.
  void DoIt() override { Result = !(GetInput() && GetInput()->GetName() == "blok"); }
};

// One neighbour of the short line. The letter joins two choices, the layer and whether the line is
// named "blok", which TRefuseBlok refuses.
struct Drawn {
  // 'B' base layer, 'X' base layer and refused, 'W' working layer, 'Y'
  // working layer and refused.
  char layer;
  Points points;
};

// Node names read as a code in the table below: "2" is the node that moves, "1" a free node that
// stays, "0" one held by a base line, and "3" one held by a refused line. A repair happens when
// one of the two names is "2"; pairs such as "0" and "3" leave the lines as they were.
struct ShortCase {
  const char* what;
  std::vector<Drawn> others;
  Points shortLine;  // in the working layer
  bool baseAdmin = false;
  bool swap = false;
  // The names the decision gives the short line's start and end node.
  const char* startName;
  const char* endName;
  // What applying it reports ("" none).
  const char* reports;
  // Kept last with a default, so that cases which don't need it can end at the reports text.
  bool testAll = false;
};

class ShortLines : public RepairTest, public ::testing::WithParamInterface<ShortCase> {
 protected:
  // Lays out the neighbours, then the short line, and sets up a new tool with the case's switches.
  // Input and Test are left to the caller, because the same set-up serves both deciding and
  // applying.
  void Build(const ShortCase& c) {
    base = Layer("BASE");
    work = Layer("WORK");
    for (const Drawn& d : c.others) {
      TMavelLineElement* f = Feature(d.layer == 'W' || d.layer == 'Y' ? work : base, d.points);
      // The name goes on the line, not on its feature, since the line is what the test tool is
      // handed and whose name it reads.
      if (d.layer == 'X' || d.layer == 'Y') LineOf(f)->SetName("blok");
    }
    shortFeature = Feature(work, c.shortLine);
    tool.reset(new TSolveShortLine());
    tool->SetBaseLines(base);
    tool->SetLines(work);
    // The repair tool takes the test tool as its child, so it is not freed here;
    // ShortLineTestToolIsAChild checks this.
    tool->SetLineTestTool(new TRefuseBlok());
    tool->BaseAdmin = c.baseAdmin;
    tool->Swap = c.swap;
    tool->TestAll = c.testAll;
  }
  // Joins the names in child order, start node first. With names of one character each, "12" can
  // be read back without doubt as start "1", end "2".
  std::string NodeNames() {
    std::string names;
    for (TElement* e : tool->GetNodes()->Children()) names += e->GetName();
    return names;
  }
  // Line ends lying at the point, over both layers.
  int EndsAt(double x, double y) {
    // The short line counts too, once at each of its ends. Only the first and last vertex are
    // looked at, so a repeated vertex next to the end adds nothing, while a line of one vertex
    // would count twice because both indexes are 0. Coordinates are compared exactly: a moved end
    // must take over the fixed node's coordinates to the last bit.
    int n = 0;
    for (TEntity* layer : {base, work})
      for (TElement* e : layer->Children()) {
        TPolyLineElement* l = LineOf(e->As<TGeometryElement>());
        if (!l || l->GetCoordsCount() == 0) continue;
        const int last = l->GetCoordsCount() - 1;
        for (int k : {0, last})
          if (l->GetCoordX(k) == x && l->GetCoordY(k) == y) ++n;
      }
    return n;
  }

  TPolyLineCollection* base = nullptr;
  TPolyLineCollection* work = nullptr;
  TMavelLineElement* shortFeature = nullptr;
  // As a member of the derived fixture it is destroyed before the holder in RepairTest, so the
  // tool goes before the layers it was given.
  Owned<TSolveShortLine> tool;
};

// Decides twice with Test set, then applies with the same tool. The second decision would show
// node counts or names piling up from the first; the last run must act on what was decided.
TEST_P(ShortLines, DecideThenCollapse) {
  const ShortCase& c = GetParam();
  Build(c);
  // Taken from the case, not from the line, because the line is gone after a repair while its two
  // points are still needed.
  const std::pair<double, double> a = c.shortLine.front(), z = c.shortLine.back();
  const int before = base->GetCount() + work->GetCount();
  // Deciding only: the names tell, nothing changes.
  tool->Test = true;
  tool->SetInput(LineOf(shortFeature));
  {
    ReportScope scope;
    tool->DoIt();
    EXPECT_EQ(AllReports(scope), "") << c.what;
  }
  EXPECT_EQ(NodeNames(), std::string(c.startName) + c.endName) << c.what;
  EXPECT_EQ(base->GetCount() + work->GetCount(), before);
  // Stops here if deciding removed the line, since the next check reads its vertices.
  ASSERT_TRUE(LineOf(shortFeature));
  EXPECT_EQ(LineVertices(LineOf(shortFeature)), c.shortLine);
  // A second decision over the same line comes to the same names.
  tool->Swap = c.swap;
  tool->DoIt();
  EXPECT_EQ(NodeNames(), std::string(c.startName) + c.endName) << c.what;

  // Applying.
  tool->Test = false;
  // Set again before each run, since a run may clear the switch, as RefusedSwapStopsOnlyThatRun
  // shows for a refused one. Without this the last run could apply another choice than the one
  // just tested.
  tool->Swap = c.swap;
  const bool moves = std::string(c.startName) == "2" || std::string(c.endName) == "2";
  // Must be counted before the tool applies the repair, because afterwards the ends at the moving
  // node are gone.
  const int endsAtA = EndsAt(a.first, a.second), endsAtZ = EndsAt(z.first, z.second);
  {
    ReportScope scope;
    tool->DoIt();
    EXPECT_EQ(AllReports(scope), c.reports) << c.what;
  }
  EXPECT_FALSE(tool->Test);
  // No node named "2": the layers keep their element counts and every end at both points stays
  // where it was, whatever the tool reported.
  if (!moves) {
    EXPECT_EQ(base->GetCount() + work->GetCount(), before) << c.what;
    EXPECT_EQ(EndsAt(a.first, a.second), endsAtA);
    EXPECT_EQ(EndsAt(z.first, z.second), endsAtZ);
    return;
  }
  // The short line is gone with its feature; every other line end of the
  // moving node now lies on the fixed one.
  EXPECT_EQ(work->IndexOf(shortFeature), -1) << c.what;
  const bool startMoves = std::string(c.startName) == "2";
  const auto moved = startMoves ? a : z;
  const auto kept = startMoves ? z : a;
  EXPECT_EQ(EndsAt(moved.first, moved.second), 0) << c.what;
  // The ends of both nodes meet at the kept one, less the two ends of the short line itself. In
  // the case of three branches against two, (0, 0) has 3 ends and (1, 0) has 2, so 3 + 2 - 2 = 3
  // must lie at (0, 0).
  EXPECT_EQ(EndsAt(kept.first, kept.second), endsAtA + endsAtZ - 2) << c.what;
  for (TEntity* layer : {base, work})
    for (TElement* e : layer->Children()) EXPECT_TRUE(e->As<TGeometryElement>()->GetGeometry()) << c.what;
  // The repair's nodes keep no line.
  for (TElement* e : tool->GetNodes()->Children())
    for (TElement* child : e->AsEntity()->Children()) EXPECT_FALSE(child->Is<TPolyLineElement>());
}

// Branches at a node include the short line, so two neighbours make three branches. The node with
// fewer branches moves; with two each, the one where the neighbour runs on straight does. With
// BaseAdmin fewer base lines decide, then the straighter pair: lines up and down from (0, 0) beat
// a right angle at (1, 0), so the start moves. The zero-length case is the drawing before it plus
// one repeated vertex; that first leg has no direction, and the answer turns from "21" to "12". A
// refused working line matters only with TestAll, a refused base line without it too.
INSTANTIATE_TEST_SUITE_P(
    Repairs, ShortLines,
    ::testing::Values(
        ShortCase{"both ends blocked",
                  {{'X', {{0, 0}, {-10, 0}}}, {'X', {{1, 0}, {11, 0}}}},
                  {{0, 0}, {1, 0}},
                  false, false, "3", "3", "Nelze řešit automaticky!\n"},
        ShortCase{"three branches against two: the end of two moves",
                  {{'W', {{0, 0}, {-10, 5}}}, {'W', {{0, 0}, {-10, -5}}}, {'W', {{1, 0}, {11, 3}}}},
                  {{0, 0}, {1, 0}},
                  false, false, "1", "2", ""},
        ShortCase{"two branches against three: the start of two moves",
                  {{'W', {{1, 0}, {11, 5}}}, {'W', {{1, 0}, {11, -5}}}, {'W', {{0, 0}, {-10, 3}}}},
                  {{0, 0}, {1, 0}},
                  false, false, "2", "1", ""},
        ShortCase{"a base line holds its node",
                  {{'B', {{0, 0}, {-10, 5}}}, {'W', {{0, 0}, {-10, -5}}}, {'W', {{1, 0}, {11, 3}}},
                   {'W', {{1, 0}, {11, -3}}}},
                  {{0, 0}, {1, 0}},
                  false, false, "0", "2", ""},
        ShortCase{"a base line at both ends: nothing moves",
                  {{'B', {{0, 0}, {-10, 5}}}, {'B', {{1, 0}, {11, 3}}}},
                  {{0, 0}, {1, 0}},
                  false, false, "0", "0", "Nelze řešit automaticky!\n"},
        ShortCase{"a base line and a blocking line: nothing moves",
                  {{'B', {{0, 0}, {-10, 5}}}, {'X', {{1, 0}, {11, 3}}}},
                  {{0, 0}, {1, 0}},
                  false, false, "0", "3", "Nelze řešit automaticky!\n"},
        ShortCase{"a blocking line at one end: the other moves",
                  {{'X', {{0, 0}, {-10, 5}}}, {'W', {{1, 0}, {11, 3}}}},
                  {{0, 0}, {1, 0}},
                  false, false, "3", "2", ""},
        ShortCase{"base lines may move: fewer base lines move",
                  {{'B', {{0, 0}, {-10, 5}}}, {'B', {{0, 0}, {-10, -5}}}, {'B', {{1, 0}, {11, 3}}}},
                  {{0, 0}, {1, 0}},
                  true, false, "1", "2", ""},
        ShortCase{"two base lines each: the straighter run moves (start)",
                  {{'B', {{0, 0}, {0, 10}}}, {'B', {{0, 0}, {0, -10}}}, {'B', {{1, 0}, {11, 0}}},
                   {'B', {{1, 0}, {1, -10}}}},
                  {{0, 0}, {1, 0}},
                  true, false, "2", "1", ""},
        ShortCase{"two base lines each: the straighter run moves (end)",
                  {{'B', {{0, 0}, {-10, 0}}}, {'B', {{0, 0}, {0, -10}}}, {'B', {{1, 0}, {1, 10}}},
                   {'B', {{1, 0}, {1, -10}}}},
                  {{0, 0}, {1, 0}},
                  true, false, "1", "2", ""},
        ShortCase{"two branches each: the end where the line runs on straight moves",
                  {{'W', {{0, 0}, {0, 10}}}, {'W', {{1, 0}, {11, 0}}}},
                  {{0, 0}, {1, 0}},
                  false, false, "1", "2", ""},
        ShortCase{"two branches each: the start where the line runs on straight moves",
                  {{'W', {{0, 0}, {-10, 0}}}, {'W', {{1, 0}, {1, 10}}}},
                  {{0, 0}, {1, 0}},
                  false, false, "2", "1", ""},
        ShortCase{"a zero-length leg at a node of two branches",
                  {{'W', {{0, 0}, {0, 0}, {-10, 0}}}, {'W', {{1, 0}, {1, 10}}}},
                  {{0, 0}, {1, 0}},
                  false, false, "1", "2", ""},
        ShortCase{"a refused working line is a plain line without TestAll",
                  {{'Y', {{0, 0}, {-10, 5}}}, {'W', {{0, 0}, {-10, -5}}}, {'W', {{1, 0}, {11, 3}}}},
                  {{0, 0}, {1, 0}},
                  false, false, "1", "2", ""},
        ShortCase{"a refused working line blocks with TestAll",
                  {{'Y', {{0, 0}, {-10, 5}}}, {'W', {{0, 0}, {-10, -5}}}, {'W', {{1, 0}, {11, 3}}}},
                  {{0, 0}, {1, 0}},
                  false, false, "3", "2", "", true},
        ShortCase{"swap: the other free node moves",
                  {{'W', {{0, 0}, {-10, 5}}}, {'W', {{0, 0}, {-10, -5}}}, {'W', {{1, 0}, {11, 3}}}},
                  {{0, 0}, {1, 0}},
                  false, true, "2", "1", ""}),
    [](const ::testing::TestParamInfo<ShortCase>& info) { return "Case" + std::to_string(info.index); });

// Swap asks for the other node to move, but at the first line that node is held by a base line.
// The run must refuse, leave the line alone and drop the request, so that the same tool can go on
// with other lines.
TEST_F(RepairTest, RefusedSwapStopsOnlyThatRun) {
  TPolyLineCollection* base = Layer("BASE");
  TPolyLineCollection* work = Layer("WORK");
  // A short line with a base line at its start: only the end may move, so
  // a swap is refused.
  Feature(base, {{0, 0}, {-10, 5}});
  // Gives the end node a neighbour in the working layer, so without the swap it is free to move.
  Feature(work, {{1, 0}, {11, 3}});
  TMavelLineElement* first = Feature(work, {{0, 0}, {1, 0}});
  // A second short line far off, free at both ends.
  Feature(work, {{100, 0}, {90, 5}});
  Feature(work, {{100, 0}, {90, -5}});
  Feature(work, {{101, 0}, {111, 3}});
  TMavelLineElement* second = Feature(work, {{100, 0}, {101, 0}});
  Owned<TSolveShortLine> tool(new TSolveShortLine());
  tool->SetBaseLines(base);
  tool->SetLines(work);
  // Test stays unset, so the first run already tries to apply the repair and the refusal is not
  // just a decision.
  tool->Swap = true;
  tool->SetInput(LineOf(first));
  {
    ReportScope scope;
    tool->DoIt();
    EXPECT_EQ(AllReports(scope), "Nelze změnit pohyblivý uzel!\n");
  }
  // The refused request is cleared by the run itself. The second line is then repaired with no one
  // resetting the switch, and the first one is repaired at the end by moving its free end.
  EXPECT_FALSE(tool->Swap);
  EXPECT_FALSE(tool->Test);
  ASSERT_TRUE(LineOf(first));
  EXPECT_EQ(LineVertices(LineOf(first)), (Points{{0, 0}, {1, 0}}));
  // The next run repairs.
  tool->SetInput(LineOf(second));
  {
    ReportScope scope;
    tool->DoIt();
    EXPECT_EQ(AllReports(scope), "");
  }
  EXPECT_EQ(work->IndexOf(second), -1);
  // The first short line again, without the swap: its end moves.
  tool->SetInput(LineOf(first));
  tool->DoIt();
  EXPECT_EQ(work->IndexOf(first), -1);
}

// Three lines that can't be collapsed: one of a single vertex, one whose two ends are the same
// point, and a proper one that lies in no layer. Each must end in the message and stay.
TEST_F(RepairTest, ShortLineOfOneVertexOrNoLayerIsLeft) {
  TPolyLineCollection* work = Layer("WORK");
  Feature(work, {{0, 0}, {10, 0}});
  TMavelLineElement* dot = Feature(work, {{0, 0}});
  TMavelLineElement* flat = Feature(work, {{10, 0}, {10, 0}});
  // Not put into any layer, so nothing else owns it and an Owned of its own has to free it.
  auto* stray = new TPolyLineElement();
  stray->AddXY(50, 50);
  stray->AddXY(51, 50);
  Owned<TPolyLineElement> strayOwned(stray);
  Owned<TSolveShortLine> tool(new TSolveShortLine());
  tool->SetLines(work);
  for (TPolyLineElement* line : {LineOf(dot), LineOf(flat), stray}) {
    tool->SetInput(line);
    // Opened anew for each line, so every run must give the message exactly once.
    ReportScope scope;
    tool->DoIt();
    EXPECT_EQ(AllReports(scope), "Nelze řešit automaticky!\n");
  }
  EXPECT_EQ(work->GetCount(), 3);
  // Anything but a line does nothing.
  tool->SetInput(dot);
  // The input is now the feature, while the loop above passed the line inside it. This tool
  // doesn't go from the feature to its line, so there is neither repair nor message.
  ReportScope scope;
  tool->DoIt();
  EXPECT_EQ(AllReports(scope), "");
}

// Setting a test tool hands it over: it becomes a child of the repair tool, and the next one set
// takes its place and frees it.
TEST_F(RepairTest, ShortLineTestToolIsAChild) {
  Owned<TSolveShortLine> tool(new TSolveShortLine());
  auto* first = new TRefuseBlok();
  tool->SetLineTestTool(first);
  EXPECT_EQ(tool->IndexOf(first), 0);
  // The reference turns null when its element is freed, so the check after the replacement needn't
  // touch the old pointer.
  const ElementRef<TRefuseBlok> firstRef(first);
  tool->SetLineTestTool(new TRefuseBlok());
  EXPECT_FALSE(firstRef.get());
  EXPECT_EQ(tool->GetLineTestTool()->GetOwner(0), tool.get());
  for (const char* name : {"BaseLines", "Lines", "Test", "BaseAdmin", "LineTestTool", "TestAll", "Swap"})
    EXPECT_TRUE(tool->HasProperty(name)) << name;
  // BaseLin and Nodes exist under these names from construction on, before any run.
  EXPECT_EQ(tool->GetBaseLin()->GetName(), "BaseLin");
  EXPECT_EQ(tool->GetNodes()->GetName(), "Nodes");
}

// ---------------------------------------------------------------------------
// Markers

// A marker on the feature's geometry, in the layer of markers.
TErrorGeometryElement* MarkerOn(TEntity* markers, TGeometryElement* feature, int32_t code = 5010) {
  auto* m = new TErrorGeometryElement();
  m->ErrorCode = code;
  m->SetName("chyba");
  // Marker and feature share one geometry element. That is how a tool given the marker reaches the
  // line, and how it finds the markers belonging to a line.
  m->SetGeometry(feature->GetGeometry());
  markers->SetNextElement(m);
  return m;
}

TErrorElementCollection* MarkerCollection(TEntity* holder) {
  auto* markers = new TErrorElementCollection();
  markers->SetName("CHYBY");
  holder->SetNextElement(markers);
  return markers;
}

// The two markers carry different codes, and both must go: what counts is the line they lie on,
// not the code. The second run finds a line already thinned to 3 vertices, so markers are freed
// even when there is nothing left to thin.
TEST_F(RepairTest, ThinningFreesTheLinesMarkersWhenAsked) {
  TMavelLineElement* f = Feature(Layer("LIN"), {{0, 0}, {10, 0}, {10.01, 0}, {20, 0}});
  TErrorElementCollection* markers = MarkerCollection(holder.get());
  MarkerOn(markers, f, 5010);
  MarkerOn(markers, f, 6001);
  Owned<TSolveCriticalLinePointDistances> tool(new TSolveCriticalLinePointDistances());
  tool->Tolerance = 0.1;
  tool->SetInput(markers->GetElement(0));  // a marker stands for its line
  tool->DoIt();
  EXPECT_EQ(LineOf(f)->GetCoordsCount(), 3);
  EXPECT_EQ(markers->GetCount(), 2);
  tool->KillErrorElements = true;
  tool->SetInput(LineOf(f));
  tool->DoIt();
  EXPECT_EQ(markers->GetCount(), 0);
  EXPECT_EQ(LineOf(f)->GetCoordsCount(), 3);
}

struct ZeroCase {
  const char* what;
  Points line;
  bool viaMarker;
  bool kill;
  bool showMessages;
  bool lineGone;
  // Expected only when the input was the marker, kill was set and the line really went; any other
  // mix keeps the marker.
  bool markerGone;
  const char* reports;
};

class ZeroLines : public RepairTest, public ::testing::WithParamInterface<ZeroCase> {};

// Follows line and marker through references, as either may be freed by the run, and checks that
// the feature outlives its line.
TEST_P(ZeroLines, DeleteOnlyLinesOfNoLength) {
  const ZeroCase& c = GetParam();
  TMavelLineElement* f = Feature(Layer("LIN"), c.line);
  TErrorElementCollection* markers = MarkerCollection(holder.get());
  TErrorGeometryElement* marker = MarkerOn(markers, f);
  // Taken before the run: afterwards the raw pointers may point to freed elements, while the
  // references then read as null.
  const ElementRef<TPolyLineElement> line(LineOf(f));
  const ElementRef<TErrorGeometryElement> markerRef(marker);
  Owned<TSolveZeroLine> tool(new TSolveZeroLine());
  tool->KillErrorElements = c.kill;
  tool->ShowMessages = c.showMessages;
  // The cast gives both branches a common type; a marker pointer and a line pointer alone have
  // none, and the expression would not compile.
  tool->SetInput(c.viaMarker ? static_cast<TElement*>(marker) : LineOf(f));
  ReportScope scope;
  tool->DoIt();
  EXPECT_EQ(AllReports(scope), c.reports) << c.what;
  EXPECT_EQ(!line.get(), c.lineGone) << c.what;
  EXPECT_EQ(!markerRef.get(), c.markerGone) << c.what;
  // The feature stays; without its line it has no geometry.
  EXPECT_EQ(f->GetNoGeometry(), c.lineGone) << c.what;
}

// No length means that all vertices coincide, which a line of one vertex meets too. A length of
// 0.001 is already enough to keep the line, and the message then depends on ShowMessages alone.
INSTANTIATE_TEST_SUITE_P(
    Repairs, ZeroLines,
    ::testing::Values(
        ZeroCase{"marker on a line of no length, markers freed", {{1, 1}, {1, 1}}, true, true, true, true, true, ""},
        ZeroCase{"marker on a line of no length, markers kept", {{1, 1}, {1, 1}}, true, false, true, true, false, ""},
        ZeroCase{"a line of one vertex", {{1, 1}}, false, true, false, true, false, ""},
        ZeroCase{"a line given itself keeps its marker", {{1, 1}, {1, 1}, {1, 1}}, false, true, false, true, false,
                 ""},
        ZeroCase{"a line of length with its message", {{0, 0}, {0.001, 0}}, true, true, true, false, false,
                 "Rušit je možné jen linie s nulovou délkou a podobnými úchylkami!\n"},
        ZeroCase{"a line of length, quietly", {{0, 0}, {0.001, 0}}, true, true, false, false, false, ""}),
    [](const ::testing::TestParamInfo<ZeroCase>& info) { return "Case" + std::to_string(info.index); });

// Both switches are on, so a wrong step would show as a message, a freed marker or a lost
// geometry. The three runs take no input, a feature in place of its marker, and a marker that lies
// on a point; a single scope covers them all.
TEST_F(RepairTest, ZeroLineLeavesOtherInputs) {
  TMavelLineElement* f = Feature(Layer("LIN"), {{1, 1}, {1, 1}});
  Owned<TSolveZeroLine> tool(new TSolveZeroLine());
  tool->ShowMessages = true;
  tool->KillErrorElements = true;
  ReportScope scope;
  tool->DoIt();  // no input
  tool->SetInput(f);  // a feature, not a marker
  tool->DoIt();
  auto* point = new TMavelPointElement();
  point->SetGeometry(new TPointElement());
  holder->SetNextElement(point);
  TErrorElementCollection* markers = MarkerCollection(holder.get());
  TErrorGeometryElement* onPoint = MarkerOn(markers, point);
  tool->SetInput(onPoint);
  tool->DoIt();
  EXPECT_EQ(AllReports(scope), "");
  EXPECT_TRUE(LineOf(f));
  EXPECT_EQ(markers->GetCount(), 1);
  EXPECT_TRUE(point->GetGeometry());
}

// ---------------------------------------------------------------------------
// Kinds by colour and symbol

struct KindCase {
  const char* what;
  int barva, znacka;
  std::vector<std::tuple<int, int, int>> kinds;  // KOD, Barva, Znacka
  // Puts the feature in a layer other than the one the tool is told to repair.
  bool otherLayer;
  bool foreignChild;  // Druhy holds something that is no kind
  // The test starts the feature at 7, a code no case lists, so 7 here means that it was left
  // alone.
  int druhAfter;
  bool repaired;
};

class KindRepairs : public RepairTest, public ::testing::WithParamInterface<KindCase> {};

// The tool gets the whole marker collection as input and looks for the kind that matches the
// marked feature's colour and symbol. Only a single match in the given layer may change Druh and
// free the marker.
TEST_P(KindRepairs, OneKindOfThatColourAndSymbol) {
  const KindCase& c = GetParam();
  TPolyLineCollection* layer = Layer("LIN");
  TMavelLineElement* f = Feature(c.otherLayer ? Layer("JINA") : layer, {{0, 0}, {10, 0}});
  f->Druh = 7;
  f->Barva = static_cast<int16_t>(c.barva);
  f->Znacka = static_cast<int16_t>(c.znacka);
  auto* kinds = new TMavelDruhCollection();
  holder->SetNextElement(kinds);
  for (auto [kod, barva, znacka] : c.kinds) {
    auto* k = new TMavelDruh();
    k->KOD = kod;
    k->Barva = barva;
    k->Znacka = znacka;
    kinds->SetNextElement(k);
  }
  if (c.foreignChild) kinds->SetNextElement(new TOwnerEntity());
  TErrorElementCollection* markers = MarkerCollection(holder.get());
  const ElementRef<TErrorGeometryElement> marker(MarkerOn(markers, f));
  Owned<TSolveDruhBarvaZnacka> tool(new TSolveDruhBarvaZnacka());
  tool->SetDruhy(kinds);
  tool->SetLayer(layer);
  tool->SetInput(markers);
  tool->DoIt();
  EXPECT_EQ(f->Druh, c.druhAfter) << c.what;
  EXPECT_EQ(!marker.get(), c.repaired) << c.what;
  // There is exactly one marker, so one of the two counters must be 1 and the other 0.
  EXPECT_EQ(tool->Repaired, c.repaired ? 1 : 0) << c.what;
  EXPECT_EQ(tool->Unrepairable, c.repaired ? 0 : 1) << c.what;
}

// For colour 3 and symbol 12 the first list has {1, 3, 11} with the wrong symbol, {4, 5, 12} with
// the wrong colour and {2, 3, 12}, which fits, so Druh becomes 2. Two fitting kinds leave no clear
// choice and change nothing. In the last case a kind does fit, but the foreign element in the list
// still stops the repair.
INSTANTIATE_TEST_SUITE_P(
    Repairs, KindRepairs,
    ::testing::Values(KindCase{"one kind fits", 3, 12, {{1, 3, 11}, {2, 3, 12}, {4, 5, 12}}, false, false, 2, true},
                      KindCase{"two kinds share colour and symbol", 3, 12, {{1, 3, 12}, {2, 3, 12}}, false, false, 7,
                               false},
                      KindCase{"no kind fits", 3, 12, {{1, 3, 11}}, false, false, 7, false},
                      KindCase{"the feature is of another layer", 3, 12, {{2, 3, 12}}, true, false, 7, false},
                      KindCase{"a list holding no kind", 3, 12, {{2, 3, 12}}, false, true, 7, false}),
    [](const ::testing::TestParamInfo<KindCase>& info) { return "Case" + std::to_string(info.index); });

// Repaired markers leave the collection while it is being walked. Going from the last to the first
// keeps the places of those still to come, so none is skipped when fitting and unfitting ones
// alternate.
TEST_F(RepairTest, KindRepairWalksMarkersFromTheLast) {
  TPolyLineCollection* layer = Layer("LIN");
  auto* kinds = new TMavelDruhCollection();
  holder->SetNextElement(kinds);
  auto* kind = new TMavelDruh();
  kind->KOD = 20;
  kind->Barva = 1;
  kind->Znacka = 2;
  kinds->SetNextElement(kind);
  TErrorElementCollection* markers = MarkerCollection(holder.get());
  std::vector<TMavelLineElement*> features;
  for (int i = 0; i < 5; ++i) {
    TMavelLineElement* f = Feature(layer, {{0, double(i)}, {10, double(i)}});
    f->Barva = 1;
    // Symbol 2 for i = 1 and 3, symbol 3 for i = 0, 2 and 4: two features match the only kind and
    // three don't.
    f->Znacka = static_cast<int16_t>(i % 2 ? 2 : 3);  // every second fits
    MarkerOn(markers, f);
    features.push_back(f);
  }
  markers->SetNextElement(new TOwnerEntity());  // not a marker: passed over
  Owned<TSolveDruhBarvaZnacka> tool(new TSolveDruhBarvaZnacka());
  tool->SetDruhy(kinds);
  tool->SetLayer(layer);
  tool->SetInput(markers);
  tool->DoIt();
  EXPECT_EQ(tool->Repaired, 2);
  EXPECT_EQ(tool->Unrepairable, 3);
  // Six elements went in, five markers and one other; the two repaired ones are gone, so four are
  // left. The other element shows in neither counter, since 2 + 3 covers just the markers.
  EXPECT_EQ(markers->GetCount(), 4);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(features[size_t(i)]->Druh, i % 2 ? 20 : 0) << i;
  // Without kinds or layer nothing is done.
  tool->SetDruhy(nullptr);
  // The counters stood at 2 and 3. That they come to 0 here shows that each run starts them
  // afresh, even one that has nothing to work with.
  tool->DoIt();
  EXPECT_EQ(markers->GetCount(), 4);
  EXPECT_EQ(tool->Repaired + tool->Unrepairable, 0);
}

}  // namespace

// Stands outside the unnamed namespace but can still name TRefuseBlok, as members of that
// namespace are visible in sulka. The empty braces add no properties of its own to the class.
SULKA_DEFINE_CLASS(TRefuseBlok, "solveerrors_test") {}

}  // namespace sulka
