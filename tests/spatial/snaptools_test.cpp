/*
 * Checks the snapping tool that scripts create by name, which takes its settings as properties and
 * leaves its result in them. The tool looks for lines in a frame tree and, if one is set, in a
 * further snap tree, then catches a vertex or else a foot inside a segment. The fixture keeps the
 * lines of the two trees in separate layers, which own them; the trees, the tool and its candidate
 * list only refer to them. Each run goes the same way: set trees, switches and point, call DoIt,
 * then read status, index, point and output.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/elements/catalogue.h"
#include "core/elements/owned.h"
#include "geometry/features.h"
#include "geometry/spatial/qtree.h"
#include "geometry/spatial/snaptools.h"
#include "spatial_fixture.h"

namespace sulka {
namespace {

using testing::MakeFrom;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The frame tree holds a line A from (0, 0) to (10, 0), a feature B whose
// geometry runs from (12, -5) up to (12, 5), and a lone line T from
// (50, 0) to (60, 0); the snap tree holds a line C from (30, 0) to (40, 0).
class PointLineSnapToolTest : public testing::SpatialWorldTest {
 protected:
  // The module has to be registered before the tool can be created by name. The snap tree's line
  // sits in a layer of its own, so the frame tree cannot find it.
  void SetUp() override {
    testing::SpatialWorldTest::SetUp();
    RegisterSnapToolModule();
    layer.reset(new TRectEntity());
    a = MakeFrom<TPolyLineElement>({{0, 0}, {10, 0}});
    layer->AddElement(a);
    b = new TGeometryElement();
    b->SetGeometry(MakeFrom<TPolyLineElement>({{12, -5}, {12, 5}}));
    layer->AddElement(b);
    t = MakeFrom<TPolyLineElement>({{50, 0}, {60, 0}});
    layer->AddElement(t);
    frame.reset(new TRectEntityQTree());
    for (TElement* e : layer->Children()) frame->SetNextRectEntity(e);
    further.reset(new TRectEntity());
    c = MakeFrom<TPolyLineElement>({{30, 0}, {40, 0}});
    further->AddElement(c);
    snap.reset(new TRectEntityQTree());
    snap->SetNextRectEntity(c);
    Owned<TElement> made = CreateElementByName("TPointLineSnapTool");
    ASSERT_TRUE(made && made->Is<TPointLineSnapTool>());
    tool.reset(made.release()->As<TPointLineSnapTool>());
  }
  // Taken down from the user to the owner: the tool before the trees it was given, and each tree
  // before the layer whose elements it indexes.
  void TearDown() override {
    tool.reset();
    snap.reset();
    further.reset();
    frame.reset();
    layer.reset();
    testing::SpatialWorldTest::TearDown();
  }
  TPolyLineElement* BLine() const { return b->GetGeometry()->As<TPolyLineElement>(); }

  Owned<TRectEntity> layer, further;
  Owned<TRectEntityQTree> frame, snap;
  Owned<TPointLineSnapTool> tool;
  TPolyLineElement *a = nullptr, *t = nullptr, *c = nullptr;
  TGeometryElement* b = nullptr;
};

TEST_F(PointLineSnapToolTest, AllSwitchesAreOffAfterCreation) {
  EXPECT_EQ(tool->SnapDistance, 0);
  EXPECT_FALSE(tool->SnapToPoint || tool->SnapToLine || tool->SnapToLinePoint || tool->SnapToLineBody);
  EXPECT_EQ(tool->GetFrameQT(), nullptr);
  // The base is no class a script creates.
  EXPECT_EQ(FindElementClass("TSnapTool"), nullptr);
  // The tool's own properties follow the tool base's.
  std::vector<std::string> names;
  const std::vector<PropInfo>& props = TPointLineSnapTool::StaticClass().Props;
  // Starts after the properties of TTool, so the list checks exactly what is added on top of it.
  // The comparison covers the order too, so a property put in between shows up here.
  for (size_t i = TTool::StaticClass().Props.size(); i < props.size(); ++i) names.push_back(props[i].Name);
  const std::vector<std::string> expected = {
      "SnapDistance", "Snapped",    "X",           "Y",           "SnapX",       "SnapY",
      "SnapStatus",   "FrameQT",    "SnapQT",      "TabuElement", "SnapLines",   "SnapToPoint",
      "SnapToLine",   "SnapToLinePoint", "SnapToLineBody", "SnapIndex"};
  EXPECT_EQ(names, expected);
}

TEST_F(PointLineSnapToolTest, CatchesAVertexFirstAndAFootInsideASegmentOtherwise) {
  // The values of Line index the array of expected outputs in the loop below, so the two must keep
  // the same order.
  enum Line { kNone, kA, kB, kC, kT };
  enum Tabu { kNoTabu, kTabuT, kTabuFeatureB };
  struct Case {
    const char* what;
    double x, y, distance;
    bool frame, snapTree, toLine, toVertex, toBody;
    Tabu tabu;
    // A status of 0 means nothing was caught, 1 a vertex and 2 a foot inside a segment. The index
    // is that of the vertex in its line, and -1 for the other two.
    int status;
    double sx, sy;
    int index;
    Line line;
  };
  // Unlike in TLineSnapper, a vertex within the distance goes before a nearer segment. From (11.2,
  // 0.5) the end (10, 0) of A is 1.3 away and the segment of B only 0.8, yet within 1.5 the vertex
  // is taken. With vertices switched off the same point gives the foot (12, 0.5).
  const Case cases[] = {
      {"no frame tree, even with the snap tree", 35, 0.3, 1, false, true, true, true, true, kNoTabu, 0, 0, 0, -1,
       kNone},
      {"lines off, even with the snap tree", 35, 0.3, 1, true, true, false, true, true, kNoTabu, 0, 0, 0, -1, kNone},
      {"a vertex beats a nearer segment of another line", 11.2, 0.5, 1.5, true, false, true, true, true, kNoTabu, 1,
       10, 0, 1, kA},
      {"without vertices the feature's segment", 11.2, 0.5, 1.5, true, false, true, false, true, kNoTabu, 2, 12, 0.5,
       -1, kB},
      {"a vertex exactly at the distance", -1, 0, 1, true, false, true, true, true, kNoTabu, 1, 0, 0, 0, kA},
      {"a vertex just beyond the distance", -1.000001, 0, 1, true, false, true, true, true, kNoTabu, 0, 0, 0, -1,
       kNone},
      {"a foot exactly at the distance", 5, 1, 1, true, false, true, false, true, kNoTabu, 2, 5, 0, -1, kA},
      {"a foot just beyond the distance", 5, 1.000001, 1, true, false, true, true, true, kNoTabu, 0, 0, 0, -1, kNone},
      {"beyond a segment's end the end vertex", -0.5, 0.2, 1, true, false, true, true, true, kNoTabu, 1, 0, 0, 0,
       kA},
      {"beyond a segment's end no foot", -0.5, 0.2, 1, true, false, true, false, true, kNoTabu, 0, 0, 0, -1, kNone},
      {"the nearest of two vertices of one line", 9, 0.1, 6, true, false, true, true, false, kNoTabu, 1, 10, 0, 1,
       kA},
      {"the tabu line, the only candidate", 55, 0.1, 1, true, false, true, true, true, kTabuT, 0, 0, 0, -1, kNone},
      {"the same line not tabu", 55, 0.1, 1, true, false, true, true, true, kNoTabu, 2, 55, 0, -1, kT},
      {"a feature named tabu keeps its line", 12.1, 2, 1, true, false, true, true, true, kTabuFeatureB, 0, 0, 0, -1,
       kNone},
      {"a line of the snap tree", 35, 0.3, 1, true, true, true, true, true, kNoTabu, 2, 35, 0, -1, kC},
      {"the snap tree left out", 35, 0.3, 1, true, false, true, true, true, kNoTabu, 0, 0, 0, -1, kNone},
      {"a point that is no number", kNaN, 0, 1, true, true, true, true, true, kNoTabu, 0, 0, 0, -1, kNone},
      {"an infinite point", 5, kInf, 1, true, true, true, true, true, kNoTabu, 0, 0, 0, -1, kNone},
      {"a negative distance is none", 0, 0, -1, true, false, true, true, true, kNoTabu, 0, 0, 0, -1, kNone},
      {"a distance that is no number is none", 0, 0, kNaN, true, false, true, true, true, kNoTabu, 0, 0, 0, -1,
       kNone},
      {"an infinite distance is none", 0, 0, kInf, true, false, true, true, true, kNoTabu, 0, 0, 0, -1, kNone},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // One tool serves all rows, so trees, tabu element and switches are set anew each time, null
    // included.
    tool->SetFrameQT(k.frame ? frame.get() : nullptr);
    tool->SetSnapQT(k.snapTree ? snap.get() : nullptr);
    tool->SetTabuElement(k.tabu == kTabuT ? static_cast<TElement*>(t) : k.tabu == kTabuFeatureB ? b : nullptr);
    tool->SnapToLine = k.toLine;
    tool->SnapToLinePoint = k.toVertex;
    tool->SnapToLineBody = k.toBody;
    tool->SnapDistance = k.distance;
    tool->X = k.x;
    tool->Y = k.y;
    // What a previous run left must not show through.
    tool->Snapped = true;
    tool->SnapStatus = 7;
    tool->SnapIndex = 7;
    tool->SetOutput(a);
    tool->DoIt();
    EXPECT_EQ(tool->SnapStatus, k.status);
    EXPECT_EQ(tool->Snapped, k.status != 0);
    EXPECT_EQ(tool->SnapIndex, k.index);
    TElement* const lines[] = {nullptr, a, BLine(), c, t};
    EXPECT_EQ(tool->GetOutput(), lines[k.line]);
    // Without a catch the coordinates are not looked at; the zeros in those rows only fill the
    // fields.
    if (k.status == 0) continue;
    EXPECT_NEAR(tool->SnapX, k.sx, 1e-12);
    EXPECT_NEAR(tool->SnapY, k.sy, 1e-12);
    EXPECT_NEAR(tool->BestDistance, std::hypot(k.sx - k.x, k.sy - k.y), 1e-12);
  }
}

TEST_F(PointLineSnapToolTest, SnapLinesHoldTheCandidatesWithoutOwningThem) {
  tool->SetFrameQT(frame.get());
  tool->SetSnapQT(snap.get());
  tool->SnapToLine = tool->SnapToLinePoint = tool->SnapToLineBody = true;
  // From (20, 0) the nearest points of A, B and C are 10, 8 and 10 away, while T begins at 30 and
  // stays out.
  tool->SnapDistance = 25;
  tool->X = 20;
  tool->Y = 0;
  TQuickEntity* lines = tool->GetSnapLines();
  ASSERT_NE(lines, nullptr);
  // Asking again gives the same list object, so a pointer taken before the run can be read after
  // it.
  EXPECT_EQ(tool->GetSnapLines(), lines);
  const int owners = a->GetOwnersCount();
  tool->DoIt();
  // Candidates of the frame tree come before those of the snap tree, and the feature is
  // represented by its line.
  const std::vector<TElement*> expected = {a, BLine(), c};
  EXPECT_EQ(std::vector<TElement*>(lines->Children().begin(), lines->Children().end()), expected);
  // An unchanged owner count shows that being listed as a candidate adds no owner to the line.
  EXPECT_EQ(a->GetOwnersCount(), owners);
  // Freeing the tool lets go of the candidates; the lines stay the layers'.
  tool.reset();
  EXPECT_EQ(a->GetOwnersCount(), owners);
  EXPECT_EQ(layer->IndexOf(a), 0);
  EXPECT_EQ(further->IndexOf(c), 0);
}

}  // namespace
}  // namespace sulka
