/*
 * Checks how a line snapper picks a point on the lines held in a quadtree. The fixture puts a bare
 * line and a line inside a feature into one layer and indexes both elements. The tests then set
 * the snapper's distance and its two switches and read the result of Snap: the point, the line,
 * the element that held it, and whether a vertex was hit. The layer owns the elements and the tree
 * only finds them, so the tree is built after the layer and dropped before it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/elements/owned.h"
#include "geometry/features.h"
#include "geometry/spatial/qtree.h"
#include "geometry/spatial/snapping.h"
#include "spatial_fixture.h"

namespace sulka {
namespace {

using testing::MakeFrom;

// Two lines in a tree: a bent line along the X axis with a vertex at
// (5, 0), and a vertical line at X = 20 held by a feature.
class LineSnapperTest : public testing::SpatialWorldTest {
 protected:
  // The tree gets the layer's children, so for the upright line it is the feature that is indexed
  // and not the line inside.
  void SetUp() override {
    testing::SpatialWorldTest::SetUp();
    layer.reset(new TRectEntity());
    bent = MakeFrom<TPolyLineElement>({{0, 0}, {5, 0}, {10, 0.5}});
    layer->AddElement(bent);
    upright = new TGeometryElement();
    upright->SetGeometry(MakeFrom<TPolyLineElement>({{20, -10}, {20, 10}}));
    layer->AddElement(upright);
    tree.reset(new TRectEntityQTree());
    for (TElement* e : layer->Children()) tree->SetNextRectEntity(e);
  }
  void TearDown() override {
    tree.reset();
    layer.reset();
    testing::SpatialWorldTest::TearDown();
  }
  TPolyLineElement* UprightLine() { return upright->GetGeometry()->As<TPolyLineElement>(); }

  Owned<TRectEntity> layer;
  Owned<TRectEntityQTree> tree;
  TPolyLineElement* bent = nullptr;
  TGeometryElement* upright = nullptr;
};

TEST_F(LineSnapperTest, CatchesTheNearestVertexOrLinePointWithinTheDistance) {
  struct Case {
    const char* what;
    double x, y, distance;
    bool vertices, body;
    bool snapped;
    double sx, sy;
    bool atVertex;
  };
  // Vertices and segment points compete by distance alone. From (4.98, -0.03) the foot is 0.03
  // away and the vertex (5, 0) about 0.036, so the foot wins; with vertices only, (4.95, 0.05)
  // still reaches that vertex at about 0.071. The limit itself counts as within.
  const Case cases[] = {
      {"a line end 0.05 m off the body", 2, 0.05, 0.1, true, true, true, 2, 0, false},
      {"near a vertex the nearer segment point goes first", 4.98, -0.03, 0.1, true, true, true, 4.98, 0, false},
      {"vertices only: the body is not caught", 2, 0.05, 0.1, true, false, false, 0, 0, false},
      {"vertices only: a vertex within the distance", 4.95, 0.05, 0.1, true, false, true, 5, 0, true},
      {"body only: the foot beside a vertex", 4.97, 0.05, 0.1, false, true, true, 4.97, 0, false},
      {"beyond the distance", 2, 0.2, 0.1, true, true, false, 0, 0, false},
      {"exactly at the distance", 2, 0.1, 0.1, true, true, true, 2, 0, false},
      {"past the line's end the end vertex", -0.05, 0, 0.1, true, true, true, 0, 0, true},
      {"a feature's line", 19.95, 3, 0.1, true, true, true, 20, 3, false},
      {"neither kind asked for", 2, 0.05, 0.1, false, false, false, 0, 0, false},
  };
  TLineSnapper snapper(tree.get());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    snapper.options.distance = c.distance;
    snapper.options.toVertices = c.vertices;
    snapper.options.toBody = c.body;
    const LineSnap s = snapper.Snap(c.x, c.y);
    ASSERT_EQ(s.snapped, c.snapped);
    if (!c.snapped) continue;
    EXPECT_NEAR(s.x, c.sx, 1e-9);
    EXPECT_NEAR(s.y, c.sy, 1e-9);
    EXPECT_EQ(s.atVertex, c.atVertex);
  }
}

// A line inside a feature is reported with the feature as its element, while a bare line is
// reported as both.
TEST_F(LineSnapperTest, TellsTheLineAndTheElementThatHeldIt) {
  TLineSnapper snapper(tree.get());
  snapper.options.distance = 0.5;
  const LineSnap s = snapper.Snap(20.2, 1);
  ASSERT_TRUE(s.snapped);
  EXPECT_EQ(s.line, UprightLine());
  EXPECT_EQ(s.element, upright);
  const LineSnap b = snapper.Snap(1, 0.2);
  ASSERT_TRUE(b.snapped);
  EXPECT_EQ(b.line, bent);
  EXPECT_EQ(b.element, bent);
  EXPECT_NEAR(b.distance, 0.2, 1e-12);
}

TEST_F(LineSnapperTest, NeverCatchesTheTabuLine) {
  TLineSnapper snapper(tree.get());
  snapper.options.distance = 0.5;
  // The feature's line is tabu whether named by the feature or by its line.
  for (const TElement* tabu : {static_cast<const TElement*>(upright), static_cast<const TElement*>(UprightLine())}) {
    // The same snapper is used throughout, so each call has to replace the tabu set before it, and
    // null has to lift it.
    snapper.SetTabu(tabu);
    EXPECT_FALSE(snapper.Snap(20.1, 0).snapped);
    EXPECT_TRUE(snapper.Snap(2, 0.1).snapped);
  }
  snapper.SetTabu(nullptr);
  EXPECT_TRUE(snapper.Snap(20.1, 0).snapped);
}

TEST_F(LineSnapperTest, TheNearerOfTwoLinesWins) {
  // A second line 0.08 above the first one's start: a point between
  // them is caught by the nearer.
  auto* above = MakeFrom<TPolyLineElement>({{0, 0.08}, {3, 0.08}});
  layer->AddElement(above);
  tree->SetNextRectEntity(above);
  TLineSnapper snapper(tree.get());
  snapper.options.distance = 0.1;
  // At y = 0.05 the upper line is 0.03 away and the lower one 0.05; at y = 0.03 the distances are
  // the other way round. Both lines lie within 0.1 each time, so distance decides and not the
  // order of insertion.
  EXPECT_EQ(snapper.Snap(1, 0.05).line, above);
  EXPECT_EQ(snapper.Snap(1, 0.03).line, bent);
}

TEST(LineSnapper, WithoutATreeNothingIsCaught) {
  TLineSnapper snapper(nullptr);
  snapper.options.distance = 10;
  EXPECT_FALSE(snapper.Snap(0, 0).snapped);
}

}  // namespace
}  // namespace sulka
