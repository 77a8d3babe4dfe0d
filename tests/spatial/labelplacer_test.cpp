/*
 * Checks where a label point ends up in an area, at two levels. TAreaPointPlacer and
 * TMultiAreaPointPlacer run on whole area elements, whose reference point is read back afterwards,
 * while TAnalArea::FindSpan runs directly on pixel rings. The span search has to agree with a few
 * fixed answers and, on random rings, with SpanByRowScan, a slow scan that serves as the
 * yardstick. The fixture empties the shared Protocol list and routes messages to Capture before
 * each test, so a test can assert that nothing was reported.
 */
#include "geometry/spatial/labelplacer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/elements/message.h"
#include "core/elements/messagecodes.h"
#include "geometry/geometryclasses.h"
#include "platform/ui.h"
#include "support/platform/headlessservices.h"

namespace sulka {
namespace {

using Ring = std::vector<std::pair<double, double>>;

// Bounds are recalculated after the points go in, for the outer ring and for each hole. The caller
// frees the returned area; the tests never free the holes themselves.
TAreaElement* MakeArea(const Ring& outer, const std::vector<Ring>& holes = {}) {
  auto* area = new TAreaElement();
  for (const auto& [x, y] : outer) area->AddXY(x, y);
  area->RecalculateBoundsFromCoords();
  for (const Ring& h : holes) {
    auto* hole = new TAreaElement();
    for (const auto& [x, y] : h) hole->AddXY(x, y);
    hole->RecalculateBoundsFromCoords();
    area->AddHole(hole);
  }
  return area;
}

// The list is a function-local static and outlives each test, which is why SetUp clears it.
std::vector<std::string>& Protocol() {
  static std::vector<std::string> texts;
  return texts;
}
// Records only messages that carry the ProtocolText code and really are text messages. It returns
// false for every message, recorded or not.
bool Capture(TFenraMessage* msg) {
  if (msg->Message == MessageCode::ProtocolText)
    if (auto* t = dynamic_cast<TFenraTextMessage*>(msg)) Protocol().push_back(t->Text);
  return false;
}

class LabelPlacerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Protocol().clear();
    Services().Set<MessageRouterService>(&Capture);
  }
  // Constructed with the fixture, so it is already in place when SetUp registers Capture, and it
  // lasts until the test is over.
  ScopedHeadlessServices services;
};

// Each row places the point twice, since a second run must not move it. The x ranges follow from
// the widest inside stretch of the middle row. In the first U, row 50 crosses arms of width 20 and
// 40, so the point belongs in 60 to 100. Between the two holes the gap 140 to 160 beats the 10
// wide margins at either side. For the ring the range spans the whole box, so there IsPointInside
// carries the check.
TEST_F(LabelPlacerTest, PointsLandInsideBentAndPerforatedAreas) {
  struct Row {
    const char* name;
    Ring outer;
    std::vector<Ring> holes;
    // Where the point must lie (x range), besides inside the area.
    double minX, maxX;
  } rows[] = {
      {"rectangle: centre column", {{0, 0}, {100, 0}, {100, 50}, {0, 50}}, {}, 49, 51},
      // The middle row crosses both arms; the right arm is wider.
      {"U with a wider right arm",
       {{0, 0}, {100, 0}, {100, 100}, {60, 100}, {60, 20}, {20, 20}, {20, 100}, {0, 100}},
       {},
       60,
       100},
      // Equal arms: the arm met first in column order.
      {"U with equal arms",
       {{0, 0}, {100, 0}, {100, 100}, {80, 100}, {80, 20}, {20, 20}, {20, 100}, {0, 100}},
       {},
       0,
       20},
      {"C open to the right, box centre outside",
       {{0, 0}, {100, 0}, {100, 10}, {10, 10}, {10, 90}, {100, 90}, {100, 100}, {0, 100}},
       {},
       0,
       10},
      {"ring: a hole in the middle",
       {{0, 0}, {100, 0}, {100, 100}, {0, 100}},
       {{{30, 30}, {70, 30}, {70, 70}, {30, 70}}},
       0,
       100},
      {"two holes across the middle row",
       {{0, 0}, {300, 0}, {300, 100}, {0, 100}},
       {{{10, 10}, {140, 10}, {140, 90}, {10, 90}}, {{160, 10}, {290, 10}, {290, 90}, {160, 90}}},
       140,
       160},
      {"thin diagonal sliver: the ray through half its height",
       {{0, 0}, {1000, 1000}, {1000, 1000.00001}, {0, 0.00001}},
       {},
       0,
       1000},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    TAreaElement* area = MakeArea(r.outer, r.holes);
    area->SetRelRef(0.8, 0.1);  // wherever the point was before
    // Copied before the placer runs, so that any change it makes to the area's bounds shows up
    // below.
    const TRectRec box{area->GetMinX(), area->GetMinY(), area->GetMaxX(), area->GetMaxY()};
    TAreaPointPlacer* placer = new TAreaPointPlacer();
    placer->SetInput(area);
    placer->DoIt();
    EXPECT_EQ(placer->GetOutput(), area);
    const double x = area->GetAbsRefX(), y = area->GetAbsRefY();
    EXPECT_TRUE(area->IsPointInside(x, y)) << x << " ; " << y;
    EXPECT_GE(x, r.minX);
    EXPECT_LE(x, r.maxX);
    // The box stays on the vertices, so placing again finds the same point.
    EXPECT_EQ(area->GetMinX(), box.MinX);
    EXPECT_EQ(area->GetMinY(), box.MinY);
    EXPECT_EQ(area->GetMaxX(), box.MaxX);
    EXPECT_EQ(area->GetMaxY(), box.MaxY);
    placer->DoIt();
    EXPECT_DOUBLE_EQ(area->GetAbsRefX(), x);
    EXPECT_DOUBLE_EQ(area->GetAbsRefY(), y);
    placer->Free();
    area->Free();
  }
  EXPECT_TRUE(Protocol().empty());
}

TEST_F(LabelPlacerTest, RectangleGetsTheMiddleRowOfTheGrid) {
  TAreaElement* area = MakeArea({{0, 0}, {100, 0}, {100, 100}, {0, 100}});
  TAreaPointPlacer* placer = new TAreaPointPlacer();
  placer->SetInput(area);
  placer->DoIt();
  EXPECT_EQ(placer->GetLastGrid(), 500);
  // The tolerance leaves room for rounding to the grid, which need not hit 50 exactly.
  EXPECT_NEAR(area->GetAbsRefX(), 50, 0.5);
  EXPECT_NEAR(area->GetAbsRefY(), 50, 0.5);
  placer->Free();
  area->Free();
}

// The expected points can be worked out by hand. In the square with a hole, row 50 crosses columns
// 0, 10, 40 and 100, giving the spans 0 to 10 and 40 to 100; the wider one has its middle at 40 +
// 60 / 2 = 70. Horizontal edges alone give no span, so the answer is {0, 0}, as for no rings.
TEST_F(LabelPlacerTest, SpanSearchOnPixelRings) {
  struct Row {
    const char* name;
    std::vector<std::vector<TPixelPoint>> rings;
    TPixelPoint expected;
  } rows[] = {
      {"no rings", {}, {0, 0}},
      {"square", {{{0, 0}, {100, 0}, {100, 100}, {0, 100}}}, {50, 50}},
      {"square with a hole left of centre",
       {{{0, 0}, {100, 0}, {100, 100}, {0, 100}}, {{10, 20}, {40, 20}, {40, 80}, {10, 80}}},
       {70, 50}},
      {"only horizontal edges", {{{0, 5}, {100, 5}}}, {0, 0}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    TPolygonList* list = new TPolygonList();
    for (const auto& ring : r.rings) {
      auto* p = new TIntegerPolygon();
      p->Points = ring;
      list->SetNextElement(p);
    }
    TAnalArea* analysis = new TAnalArea();
    const TPixelPoint p = analysis->FindSpan(*list);
    EXPECT_EQ(p.X, r.expected.X);
    EXPECT_EQ(p.Y, r.expected.Y);
    analysis->Free();
    list->Free();
  }
}

// The span search as a scan from the top row down to the middle row, one
// row at a time, kept beside the search to hold it to the same answers.
TPixelPoint SpanByRowScan(const std::vector<std::vector<TPixelPoint>>& rings) {
  using Edge = TAnalArea::Edge;
  // Column and Step hold thousandths of a pixel as integers, which keeps the slope's fraction. The
  // list is sorted by falling StartRow.
  std::vector<Edge> edges;
  int32_t low = 10000;
  for (const auto& pts : rings) {
    const size_t n = pts.size();
    for (const TPixelPoint& p : pts) low = std::min(low, p.Y);
    for (size_t i = 0; i < n; ++i) {
      const TPixelPoint& p = pts[i];
      const TPixelPoint& q = pts[(i + n - 1) % n];
      // A horizontal edge has no slope (the division below would be by zero), and the edges that
      // meet its ends already mark the crossings.
      if (q.Y == p.Y) continue;
      // Finds the row the ring moves to after p, looking past any horizontal run. The loop always
      // finds one, because its last candidate is q, which is known to lie on another row.
      int32_t r = p.Y;
      for (size_t k = 1; k < n; ++k)
        if (pts[(i + k) % n].Y != p.Y) {
          r = pts[(i + k) % n].Y;
          break;
        }
      const double sl = static_cast<double>(p.X - q.X) / static_cast<double>(p.Y - q.Y);
      double px = p.X;
      int32_t py = p.Y;
      // Where the ring runs on through p in the same vertical direction, this edge gives up row
      // p.Y, so that the next edge alone counts it. At a peak or dip both edges keep the row and
      // form a pair. For q = (0, 0), p = (10, 10) and r = 20, the edge ends at (9, 9) and covers
      // the 10 rows 0 to 9.
      if (q.Y < p.Y && p.Y < r) {
        py = p.Y - 1;
        px = p.X - sl;
      } else if (q.Y > p.Y && p.Y > r) {
        py = p.Y + 1;
        px = p.X + sl;
      }
      // The scan runs downwards, so the edge starts at its higher end: q with its exact X, or else
      // p, possibly shortened. Rows counts both end rows.
      Edge edge{std::max(q.Y, py), q.Y > py ? q.X * 1000 : static_cast<int32_t>(std::lround(px * 1000)),
                std::abs(py - q.Y) + 1, static_cast<int32_t>(std::lround(sl * 1000))};
      // Inserting before the first lower StartRow keeps edges with equal start rows in order of
      // arrival.
      edges.insert(std::find_if(edges.begin(), edges.end(), [&](const Edge& x) { return x.StartRow < edge.StartRow; }),
                   edge);
    }
  }
  if (edges.empty()) return {0, 0};
  const int32_t high = edges.front().StartRow;
  // Halving the distance rounds towards low: rows 0 to 101 give 50.
  const int32_t target = low + (high - low) / 2;
  std::vector<Edge> active;
  size_t next = 0;
  // Takes in the edges whose StartRow has been reached, then moves every unfinished edge one row
  // down by subtracting Step. Finished edges are erased only from the front, so others can linger
  // in the list with Rows at 0.
  const auto step = [&](int32_t row) {
    while (next < edges.size() && edges[next].StartRow >= row) active.push_back(edges[next++]);
    while (!active.empty() && active.front().Rows == 0) active.erase(active.begin());
    for (Edge& e : active) {
      if (e.Rows <= 0) continue;
      --e.Rows;
      e.Column -= e.Step;
    }
  };
  for (int32_t row = high; row > target; --row) step(row);
  step(target);
  // Lingering finished edges must go first, or they would upset the pairing below.
  std::vector<Edge> live;
  for (const Edge& e : active)
    if (e.Rows > 0) live.push_back(e);
  std::stable_sort(live.begin(), live.end(), [](const Edge& a, const Edge& b) { return a.Column < b.Column; });
  int32_t bestLeft = 0, bestRight = 0, bestWidth = 0;
  // Sorted crossings pair up as entry and exit, so holes need no special treatment and ring
  // direction does not matter.
  for (size_t i = 0; i + 1 < live.size(); i += 2) {
    const int32_t left = live[i].Column / 1000, right = live[i + 1].Column / 1000;
    // The strict comparison lets the leftmost of equally wide spans win, as the equal arms row
    // above expects.
    if (right - left > bestWidth) {
      bestWidth = right - left;
      bestLeft = left;
      bestRight = right;
    }
  }
  return {bestLeft + (bestRight - bestLeft) / 2, target};
}

TEST_F(LabelPlacerTest, SpanSearchGivesWhatARowByRowScanGives) {
  // Rings of every kind the grids produce: few and many vertices, long
  // horizontal runs, spikes, several rings, rings across the grid's edge.
  std::mt19937 rng(7);
  // The seed is fixed, so a failing trial can be repeated by its number. That number also picks
  // the ranges: multiples of 5 allow up to 120 vertices, multiples of 7 reach down to -40, and
  // multiples of 3 stop at 60. Trial 0 combines all of these with horizontal runs.
  for (int trial = 0; trial < 400; ++trial) {
    SCOPED_TRACE(trial);
    std::uniform_int_distribution<int> ringCount(1, 3), vertexCount(3, trial % 5 == 0 ? 120 : 12);
    std::uniform_int_distribution<int> coord(trial % 7 == 0 ? -40 : 0, trial % 3 == 0 ? 60 : 500);
    std::vector<std::vector<TPixelPoint>> rings(static_cast<size_t>(ringCount(rng)));
    for (auto& r : rings) {
      const int n = vertexCount(rng);
      for (int k = 0; k < n; ++k) {
        TPixelPoint p{coord(rng), coord(rng)};
        // Runs along one row, as steep and flat sides make on coarse grids.
        if (!r.empty() && trial % 2 == 0 && k % 3 != 0) p.Y = r.back().Y;
        r.push_back(p);
      }
    }
    auto* list = new TPolygonList();
    for (const auto& r : rings) {
      auto* p = new TIntegerPolygon();
      p->Points = r;
      list->SetNextElement(p);
    }
    auto* analysis = new TAnalArea();
    const TPixelPoint want = SpanByRowScan(rings);
    const TPixelPoint got = analysis->FindSpan(*list);
    EXPECT_EQ(got.X, want.X);
    EXPECT_EQ(got.Y, want.Y);
    // The same search kept between areas gives the same again.
    const TPixelPoint again = analysis->FindSpan(rings, rings.size());
    EXPECT_EQ(again.X, want.X);
    EXPECT_EQ(again.Y, want.Y);
    analysis->Free();
    list->Free();
  }
}

TEST_F(LabelPlacerTest, LineBoundedAreaIsPlacedThroughItsPlainRing) {
  auto* line1 = new TPolyLineElement();
  for (const auto& [x, y] : Ring{{0, 0}, {100, 0}, {100, 100}, {60, 100}, {60, 20}}) line1->AddXY(x, y);
  auto* line2 = new TPolyLineElement();
  for (const auto& [x, y] : Ring{{60, 20}, {20, 20}, {20, 100}, {0, 100}, {0, 0}}) line2->AddXY(x, y);
  line1->RecalculateBoundsFromCoords();
  line2->RecalculateBoundsFromCoords();
  auto* area = new TPolyLineAreaElement();
  area->AddLine(line1, true);
  area->AddLine(line2, true);
  area->RecalculateBounds();
  TAreaPointPlacer* placer = new TAreaPointPlacer();
  placer->SetInput(area);
  placer->DoIt();
  EXPECT_TRUE(area->IsPointInside(area->GetAbsRefX(), area->GetAbsRefY()));
  // The two lines join at (60, 20) and (0, 0) into the U with the wider right arm, so the point
  // must lie in that arm, at 60 or beyond.
  EXPECT_GE(area->GetAbsRefX(), 60);
  placer->Free();
  area->Free();
}

TEST_F(LabelPlacerTest, MultiPlacerReachesEveryAreaAndMultiAreaMember) {
  auto* layer = new TOwnerEntity();
  std::vector<TAreaElement*> areas;
  const Ring u{{0, 0}, {100, 0}, {100, 100}, {60, 100}, {60, 20}, {20, 20}, {20, 100}, {0, 100}};
  for (int i = 0; i < 3; ++i) {
    Ring moved;
    for (auto [x, y] : u) moved.push_back({x + 200 * i, y});
    areas.push_back(MakeArea(moved));
    layer->SetNextElement(areas.back());
  }
  // The multi-area sits inside the layer, so its two members are reached only if the walker
  // descends a level further. A skipped area keeps its point at -1000 and fails the check below.
  auto* multi = new TMultiAreaElement();
  for (int i = 0; i < 2; ++i) {
    Ring moved;
    for (auto [x, y] : u) moved.push_back({x, y + 300 + 200 * i});
    areas.push_back(MakeArea(moved));
    multi->SetNextElement(areas.back());
  }
  layer->SetNextElement(multi);
  // Every point starts far outside.
  for (TAreaElement* a : areas) {
    a->SetAbsRefX(-1000);
    a->SetAbsRefY(-1000);
  }
  auto* walker = new TMultiAreaPointPlacer();
  walker->SetInput(layer);
  walker->DoIt();
  for (size_t i = 0; i < areas.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(areas[i]->IsPointInside(areas[i]->GetAbsRefX(), areas[i]->GetAbsRefY()));
  }
  // Every wait cursor the walker starts must also have been ended.
  EXPECT_EQ(services.ui.waitDepth, 0);
  // An input that is no container leaves the cursor as it was too.
  walker->SetInput(areas[0]);
  walker->DoIt();
  EXPECT_EQ(services.ui.waitDepth, 0);
  walker->Free();
  layer->Free();
}

}  // namespace
}  // namespace sulka
