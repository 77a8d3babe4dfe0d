/*
 * Checks which pairs of geometries count as meeting, and the union of areas bounded by shared
 * lines. The predicate tests run tables of small shapes through the line, line-area and area tests
 * and mostly repeat them through the general TestGeometries, with the arguments in both orders
 * where both are allowed. The union tests build squares from lines in a layer, where neighbours
 * share a line and walk it in opposite directions. There the layer owns lines and areas alike, and
 * the tool reports through its error number and its output.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "core/elements/catalogue.h"
#include "geometry/spatial/spatialanalysis.h"
#include "spatial_fixture.h"
#include "support/platform/headlessservices.h"

namespace sulka {
namespace {

using testing::Make;
using testing::MakeFrom;
using testing::XY;

// The corners run clockwise with Y upwards. The caller takes the new element over, by an Owned or
// by adding it to a parent.
TAreaElement* Square(double x, double y, double side) {
  return Make<TAreaElement>({{x, y}, {x, y + side}, {x + side, y + side}, {x + side, y}});
}

TEST(SpatialPredicateTest, LinesAgainstLines) {
  struct Row {
    const char* what;
    std::vector<XY> a, b;
    bool meet;
  };
  // For two lines a single common point is enough, be it an end, a crossing or part of an overlap.
  // A gap of 0.001 already counts as apart. In the last row the second line stays below the first:
  // at x = 1 it is at 0 against 1, at x = 10 at 8 against 10.
  const Row rows[] = {
      {"common end vertex", {{0, 0}, {5, 5}}, {{5, 5}, {9, 0}}, true},
      {"crossing in the middle of segments", {{0, 0}, {10, 10}}, {{0, 10}, {10, 0}}, true},
      {"parallel, 0.001 apart", {{0, 0}, {10, 0}}, {{0, 0.001}, {10, 0.001}}, false},
      {"end on the other's segment", {{5, 0}, {5, 5}}, {{0, 0}, {10, 0}}, true},
      {"collinear overlap", {{0, 0}, {6, 0}}, {{4, 0}, {10, 0}}, true},
      {"second segment crosses", {{0, 0}, {1, 1}, {3, -1}}, {{2, -3}, {2, 3}}, true},
      {"apart", {{0, 0}, {1, 1}}, {{5, 5}, {6, 7}}, false},
      {"boxes overlap, lines do not", {{0, 0}, {10, 10}}, {{1, 0}, {10, 8}}, false},
  };
  Owned<TSpatialAnalysisTool> tool(new TSpatialAnalysisTool());
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Owned<TPolyLineElement> a(MakeFrom<TPolyLineElement>(r.a));
    Owned<TPolyLineElement> b(MakeFrom<TPolyLineElement>(r.b));
    EXPECT_EQ(tool->TestLines(a.get(), b.get()), r.meet);
    EXPECT_EQ(tool->TestLines(b.get(), a.get()), r.meet);
    EXPECT_EQ(tool->TestGeometries(a.get(), b.get()), r.meet);
    // The flag belongs to the tests against areas; two lines leave it false even when they run
    // along each other.
    EXPECT_FALSE(tool->Overlap);
  }
}

TEST(SpatialPredicateTest, LinesAgainstAreas) {
  struct Row {
    const char* what;
    std::vector<XY> line;
    bool meet;
    bool overlap;
  };
  // The area is the square 0..10.
  const Row rows[] = {
      {"inside", {{2, 2}, {3, 3}}, true, true},
      {"a vertex inside", {{-5, -5}, {5, 5}}, true, true},
      {"midpoint inside, vertices outside", {{-5, 5}, {15, 5}}, true, true},
      {"along the boundary", {{0, 2}, {0, 8}}, true, true},
      {"touching the boundary at one point", {{-5, 5}, {0, 5}}, false, false},
      {"touching a corner", {{-5, 15}, {0, 10}}, false, false},
      {"crossing near a corner", {{-1, 8}, {1, 11}}, true, false},
      {"outside, boxes overlapping", {{-1, 12}, {12, 12}, {12, -1}}, false, false},
      {"far away", {{20, 20}, {30, 30}}, false, false},
  };
  Owned<TSpatialAnalysisTool> tool(new TSpatialAnalysisTool());
  Owned<TAreaElement> area(Square(0, 0, 10));
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Owned<TPolyLineElement> line(MakeFrom<TPolyLineElement>(r.line));
    EXPECT_EQ(tool->TestLineArea(line.get(), area.get()), r.meet);
    // Read straight after TestLineArea, before the general tests below run on the same tool.
    EXPECT_EQ(tool->Overlap, r.overlap);
    EXPECT_EQ(tool->TestGeometries(area.get(), line.get()), r.meet);
    EXPECT_EQ(tool->TestGeometries(line.get(), area.get()), r.meet);
  }
}

// Areas tested as other classes: a multi-area part by part, a line-bounded
// area through a plain copy.
TEST(SpatialPredicateTest, LinesAgainstCompositeAreas) {
  ScopedHeadlessServices services;
  Owned<TSpatialAnalysisTool> tool(new TSpatialAnalysisTool());
  Owned<TMultiAreaElement> multi(new TMultiAreaElement());
  multi->AddElement(Square(0, 0, 2));
  multi->AddElement(Square(10, 10, 2));
  // The layer holds the three lines and the area they bound; the area refers to lines it shares
  // with the layer.
  Owned<TRectEntity> layer(new TRectEntity());
  auto* bounded = new TPolyLineAreaElement();
  // The three lines join end to end, from (20, 0) up, across, and down and back, so each is taken
  // in its own direction.
  for (auto pts : {std::vector<XY>{{20, 0}, {20, 4}}, std::vector<XY>{{20, 4}, {24, 4}},
                   std::vector<XY>{{24, 4}, {24, 0}, {20, 0}}}) {
    TPolyLineElement* l = MakeFrom<TPolyLineElement>(pts);
    layer->AddElement(l);
    bounded->AddLine(l, true);
  }
  // The bounds are worked out only once all the lines are in, since they come from the lines'
  // coordinates.
  bounded->RecalculateBoundsFromCoords();
  layer->AddElement(bounded);
  struct Row {
    const char* what;
    TAreaElement* area;
    std::vector<XY> line;
    bool meet;
  };
  const Row rows[] = {
      {"second part of a multi-area", multi.get(), {{11, 11}, {11.5, 11.5}}, true},
      {"between the parts", multi.get(), {{5, 5}, {6, 6}}, false},
      {"inside a line-bounded area", bounded, {{21, 1}, {22, 2}}, true},
      {"across a line-bounded area's side", bounded, {{19, 1}, {21, 3}}, true},
      {"beside a line-bounded area", bounded, {{25, 1}, {26, 2}}, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Owned<TPolyLineElement> line(MakeFrom<TPolyLineElement>(r.line));
    EXPECT_EQ(tool->TestLineArea(line.get(), r.area), r.meet);
  }
}

TEST(SpatialPredicateTest, AreasAgainstAreas) {
  struct Row {
    const char* what;
    double x1, y1, s1, x2, y2, s2;
    bool meet;
  };
  // Areas must share some of their inside: a common side, part of a side or a corner is not
  // enough. The row with one square inside the other has no crossing boundaries and still counts.
  const Row rows[] = {
      {"overlapping squares", 0, 0, 10, 5, 5, 10, true},
      {"sharing a side", 0, 0, 10, 10, 0, 10, false},
      {"sharing part of a side", 0, 0, 10, 10, 5, 10, false},
      {"touching at a corner", 0, 0, 10, 10, 10, 10, false},
      {"one inside the other", 0, 0, 10, 2, 2, 3, true},
      {"apart", 0, 0, 10, 20, 20, 5, false},
  };
  Owned<TSpatialAnalysisTool> tool(new TSpatialAnalysisTool());
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Owned<TAreaElement> a(Square(r.x1, r.y1, r.s1));
    Owned<TAreaElement> b(Square(r.x2, r.y2, r.s2));
    EXPECT_EQ(tool->TestAreas(a.get(), b.get()), r.meet);
    EXPECT_EQ(tool->TestAreas(b.get(), a.get()), r.meet);
    EXPECT_EQ(tool->TestGeometries(a.get(), b.get()), r.meet);
  }
  // A cross of two bars: no vertex of either lies inside the other, the
  // boundaries cross.
  Owned<TAreaElement> bar1(Make<TAreaElement>({{0, 4}, {0, 6}, {10, 6}, {10, 4}}));
  // The bars share only the square from 4 to 6 in both directions, and each runs out of the other
  // on both sides.
  Owned<TAreaElement> bar2(Make<TAreaElement>({{4, 0}, {4, 10}, {6, 10}, {6, 0}}));
  bar1->SetRelRef(0, 0);
  bar2->SetRelRef(0, 0);
  EXPECT_TRUE(tool->TestAreas(bar1.get(), bar2.get()));
  // Multi-areas part by part.
  Owned<TMultiAreaElement> multi(new TMultiAreaElement());
  multi->AddElement(Square(0, 0, 2));
  multi->AddElement(Square(20, 20, 2));
  Owned<TAreaElement> near2(Square(21, 21, 5));
  // The square from 8 to 10 lies inside the box around both parts but in neither part, so a test
  // by the common box alone would give the wrong answer. The other square, from 21 to 26, overlaps
  // the second part between 21 and 22.
  Owned<TAreaElement> between(Square(8, 8, 2));
  EXPECT_TRUE(tool->TestAreas(near2.get(), multi.get()));
  EXPECT_TRUE(tool->TestAreas(multi.get(), near2.get()));
  EXPECT_FALSE(tool->TestAreas(multi.get(), between.get()));
}

TEST(SpatialPredicateTest, PointsAndNilNeverMeet) {
  Owned<TSpatialAnalysisTool> tool(new TSpatialAnalysisTool());
  Owned<TPointElement> point(new TPointElement());
  // The point lies inside the square and on the line, so it is refused for its kind and not for
  // its place.
  point->SetBounds(TRectRec{5, 5, 5, 5});
  Owned<TAreaElement> area(Square(0, 0, 10));
  Owned<TPolyLineElement> line(Make<TPolyLineElement>({{0, 5}, {10, 5}}));
  TGeometry* others[] = {point.get(), area.get(), line.get(), nullptr};
  for (TGeometry* g : others) {
    SCOPED_TRACE(g ? g->ClassName() : "nil");
    EXPECT_FALSE(tool->TestGeometries(point.get(), g));
    EXPECT_FALSE(tool->TestGeometries(g, point.get()));
    EXPECT_FALSE(tool->TestGeometries(nullptr, g));
  }
}

// --- union ---

// Line-bounded squares over shared lines in a layer.
struct BoundedSquares {
  // Owns everything the two builders make, so the tests can pass plain pointers around while the
  // struct lives.
  Owned<TRectEntity> layer{new TRectEntity()};
  TPolyLineElement* Line(std::vector<XY> pts) {
    TPolyLineElement* l = MakeFrom<TPolyLineElement>(pts);
    layer->AddElement(l);
    return l;
  }
  // Each member is a line and whether it is walked in its stored direction; the lines have to be
  // given in order around the area.
  TPolyLineAreaElement* Area(std::vector<std::pair<TPolyLineElement*, bool>> members) {
    auto* a = new TPolyLineAreaElement();
    for (auto& [l, forward] : members) a->AddLine(l, forward);
    a->RecalculateBoundsFromCoords();
    // The reference point to the middle; the box stays where it is.
    a->SetAbsRefX(a->GetCenterX());
    a->SetAbsRefY(a->GetCenterY());
    layer->AddElement(a);
    return a;
  }
};

TEST(GeometryUnionTest, ErrorsAndUnavailableOperations) {
  ScopedHeadlessServices services;
  BoundedSquares m;
  TPolyLineElement* b1 = m.Line({{0, 0}, {10, 0}});
  TPolyLineElement* r1 = m.Line({{10, 0}, {10, 10}});
  TPolyLineElement* t1 = m.Line({{10, 10}, {0, 10}});
  TPolyLineElement* l1 = m.Line({{0, 10}, {0, 0}});
  TPolyLineElement* b2 = m.Line({{10, 10}, {20, 10}});
  TPolyLineElement* r2 = m.Line({{20, 10}, {20, 20}});
  TPolyLineElement* t2 = m.Line({{20, 20}, {10, 20}});
  TPolyLineElement* l2 = m.Line({{10, 20}, {10, 10}});
  TPolyLineAreaElement* a = m.Area({{b1, true}, {r1, true}, {t1, true}, {l1, true}});
  // The first square spans 0 to 10 and this one 10 to 20, so they have the corner (10, 10) in
  // common but no line.
  TPolyLineAreaElement* cornerOnly = m.Area({{b2, true}, {r2, true}, {t2, true}, {l2, true}});
  TAreaElement* plain1 = Square(0, 0, 1);
  TAreaElement* plain2 = Square(5, 5, 1);
  m.layer->AddElement(plain1);
  m.layer->AddElement(plain2);
  struct Row {
    const char* what;
    TGeometry* g1;
    TGeometry* g2;
    int error;
  };
  // The codes tell the reasons apart: 1 for a line in either place, 2 for a missing geometry, 3
  // for two different area classes, 4 for areas that only touch at a corner, and 6 for two plain
  // areas.
  const Row rows[] = {
      {"two plain areas", plain1, plain2, 6},      {"an area and a line", a, b2, 1},
      {"a line and an area", b2, a, 1},            {"an area and nothing", a, nullptr, 2},
      {"nothing and an area", nullptr, a, 2},      {"different area classes", a, plain1, 3},
      {"touching only at a corner", a, cornerOnly, 4},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // A new tool for each row, so that neither an error nor an output can be left over from the
    // row before.
    Owned<TGeometryUnion> u(new TGeometryUnion());
    u->SetGeometry1(r.g1);
    u->SetGeometry2(r.g2);
    u->DoIt();
    EXPECT_EQ(u->Error, r.error);
    EXPECT_EQ(u->GetOutput(), nullptr);
  }
  for (const char* cls : {"TGeometryDifference", "TGeometryIntersection"}) {
    SCOPED_TRACE(cls);
    Owned<TGeometryTool> tool = OwnedAs<TGeometryTool>(CreateElementByName(cls));
    ASSERT_NE(tool, nullptr);
    // Arguments go in as text, and an element is named by its handle; the getters then show that
    // the handle led back to the same object.
    SetToolArgument(tool.get(), 0, std::to_string(a->Handle()));
    SetToolArgument(tool.get(), 1, std::to_string(cornerOnly->Handle()));
    EXPECT_EQ(tool->GetGeometry1(), a);
    EXPECT_EQ(tool->GetGeometry2(), cornerOnly);
    tool->DoIt();
    EXPECT_EQ(tool->Error, 6);
    EXPECT_EQ(tool->GetOutput(), nullptr);
  }
  // The layer's lines are untouched by the failed runs.
  EXPECT_EQ(b1->GetOwnersCount(), 2);
}

TEST(GeometryUnionTest, AdjacentSquaresGiveTheRectangleOfTheirOuterLines) {
  // The union depends on a builder class found by name, so where it is not registered the test is
  // skipped and does not fail.
  if (!FindElementClass("TAreasFromClearLines")) GTEST_SKIP() << "no area builder registered";
  ScopedHeadlessServices services;
  BoundedSquares m;
  TPolyLineElement* bottom1 = m.Line({{0, 0}, {10, 0}});
  TPolyLineElement* shared = m.Line({{10, 0}, {10, 10}});
  TPolyLineElement* top1 = m.Line({{10, 10}, {0, 10}});
  TPolyLineElement* left = m.Line({{0, 10}, {0, 0}});
  TPolyLineElement* bottom2 = m.Line({{10, 0}, {20, 0}});
  TPolyLineElement* right = m.Line({{20, 0}, {20, 10}});
  TPolyLineElement* top2 = m.Line({{20, 10}, {10, 10}});
  TPolyLineAreaElement* a = m.Area({{bottom1, true}, {shared, true}, {top1, true}, {left, true}});
  // The common side is stored from (10, 0) to (10, 10). The first square walks it that way, and
  // this one comes from (10, 10) and needs it reversed.
  TPolyLineAreaElement* b = m.Area({{bottom2, true}, {right, true}, {top2, true}, {shared, false}});
  Owned<TGeometryUnion> u(new TGeometryUnion());
  u->SetGeometry1(a);
  u->SetGeometry2(b);
  u->DoIt();
  EXPECT_EQ(u->Error, 0);
  auto* united = u->GetOutput() ? u->GetOutput()->As<TPolyLineAreaElement>() : nullptr;
  ASSERT_NE(united, nullptr);
  // A set, because the order and starting line of the result do not matter: the six outer lines
  // have to be there and the shared one must be gone.
  std::set<TElement*> members(united->Children().begin(), united->Children().end());
  EXPECT_EQ(members, (std::set<TElement*>{bottom1, top1, left, bottom2, right, top2}));
  // The sign of an area depends on the direction of its boundary, so only the size is compared:
  // two squares of 100.
  EXPECT_NEAR(std::fabs(united->GetArea()), 200, 1e-9);
  // A new output replaces the old one, which goes with it.
  ElementRef<TElement> first(united);
  u->DoIt();
  EXPECT_EQ(first.get(), nullptr);
  EXPECT_NE(u->GetOutput(), nullptr);
}

TEST(SpatialAnalysisTest, ClassesAreRegistered) {
  for (const char* n :
       {"TSpatialAnalysisTool", "TGeometryTool", "TGeometryUnion", "TGeometryDifference", "TGeometryIntersection"})
    EXPECT_NE(FindElementClass(n), nullptr) << n;
}

}  // namespace
}  // namespace sulka
