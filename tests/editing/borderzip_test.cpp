// The border zipper driven by the events a map window posts, on a page of
// 200 x 100 pixels where ten pixels are a metre. The two borders (in pixels):
//
//   border 1 (B1): A (20,40)-(40,40)-(60,40)-(80,40)-(100,40)
//                  E (20,40)-(20,90)   F (100,40)-(100,90)
//                  H (20,40)-(60,70)-(100,40), a longer link of A's nodes
//                  G (140,40)-(160,40)-(180,40)
//                  K (130,70)-(150,60)-(170,70)-(150,85)-(130,70), closed
//   border 2 (B2): P (20,20)-(50,15)-(70,15)-(100,20)
//                  Q (160,40)-(160,10)   R (140,40)-(140,10)
//                  S (185,55)-(195,70)-(185,85)-(185,55), closed
//
// Each case is a sequence of events and what it must leave.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "core/elements/message.h"
#include "editing/editors/borderzip.h"
#include "editor_fixture.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "geometry/projection.h"
#include "geometry/spatial/nodes.h"
#include "geometry/spatial/qtree.h"
#include "ui/inputevents.h"

namespace sulka::testing {

namespace {

using Line = std::vector<Px>;

const Line kZipA{{20, 40}, {40, 40}, {60, 40}, {80, 40}, {100, 40}};
const Line kZipE{{20, 40}, {20, 90}};
const Line kZipF{{100, 40}, {100, 90}};
// H joins the same two nodes as A but is longer: two legs of 50 pixels make 100 against A's 80.
// Both lines link (20,40) with (100,40), so a pick of these two nodes has a choice to make.
const Line kZipH{{20, 40}, {60, 70}, {100, 40}};
// The start of G lies on the start of R, and its middle vertex on the start of Q. One click there
// meets both borders, once as node against node and once as vertex against node.
const Line kZipG{{140, 40}, {160, 40}, {180, 40}};
// The first and last points are equal, so the line has a single node, at (130,70), and that node
// is linked to itself.
const Line kZipK{{130, 70}, {150, 60}, {170, 70}, {150, 85}, {130, 70}};
const Line kZipP{{20, 20}, {50, 15}, {70, 15}, {100, 20}};
const Line kZipQ{{160, 40}, {160, 10}};
const Line kZipR{{140, 40}, {140, 10}};
const Line kZipS{{185, 55}, {195, 70}, {185, 85}, {185, 55}};

// One event as the window posts it.
struct ZipStep {
  // A Move posts only the mouse move. The other three kinds post a move, a press and a release at
  // the same place.
  enum Kind { Move, Click, Right, Middle } kind;
  int32_t x = 0, y = 0;
};
ZipStep ZipAt(int32_t x, int32_t y) { return {ZipStep::Move, x, y}; }
ZipStep ZipClick(int32_t x, int32_t y) { return {ZipStep::Click, x, y}; }
ZipStep ZipRight(int32_t x, int32_t y) { return {ZipStep::Right, x, y}; }
ZipStep ZipMiddle(int32_t x, int32_t y) { return {ZipStep::Middle, x, y}; }

// Fixture that puts the ten lines into two layers of the world's object model and drives a zipper
// over them. Tests write every place in pixels: Add turns them into model coordinates through
// page_, and Pixels turns a line back for comparison. A test usually goes Zipper, Play, checks,
// Done, and a table test does so once a row.
class BorderZipTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    page_ = NewPageDevice();
    for (const char* name : {"B1", "B2"}) {
      auto* layer = new TPolyLineCollection();
      layer->SetName(name);
      world->GetObjectModel()->SetNextElement(layer);
      layers_[name] = layer;
    }
    const std::map<std::string, std::pair<const char*, const Line*>> map = {
        {"A", {"B1", &kZipA}}, {"E", {"B1", &kZipE}}, {"F", {"B1", &kZipF}}, {"H", {"B1", &kZipH}}, {"G", {"B1", &kZipG}},
        {"K", {"B1", &kZipK}}, {"P", {"B2", &kZipP}}, {"Q", {"B2", &kZipQ}}, {"R", {"B2", &kZipR}}, {"S", {"B2", &kZipS}}};
    for (const auto& [name, where] : map) lines_[name] = Add(where.first, *where.second);
  }
  void TearDown() override {
    EditorTest::TearDown();
    page_->Free();
  }

  // Makes a line from pixel points and puts it into the named layer, which must already be in
  // layers_. The box is worked out after the last point and before the layer gets the line.
  TPolyLineElement* Add(const std::string& layer, const Line& pts) {
    auto* line = new TPolyLineElement();
    for (const Px& p : pts) {
      double x = 0, y = 0;
      page_->GetProjection()->PageToModelPoint(p.x, p.y, x, y);
      line->AddXY(x, y);
    }
    line->RecalculateBoundsFromCoords();
    layers_[layer]->AddElement(line);
    return line;
  }

  // Short lines above the rest: enough nodes and lines that the indexes
  // of border 1 divide into cells there, where the zip takes A.
  void Crowd() {
    // Three rows of 40 lines, each one pixel long, at y 1, 5 and 9. For i = 85 the column is 5 and
    // the row 2, which gives (35,9)-(36,9). The lowest row stays 6 pixels off the vertices at y
    // 15, outside the pick tolerance of 3, so the crowd cannot take a click meant for them.
    for (int i = 0; i < 120; ++i)
      Add("B1", {{25 + i % 40 * 2, 1 + i / 40 * 4}, {26 + i % 40 * 2, 1 + i / 40 * 4}});
  }

  // Makes an active zipper on the two named layers. An empty second name leaves Level1Name empty,
  // which is the case of one border only. The editor gets a page device of its own, made the same
  // way as page_, so that event pixels and the pixels of the lines agree. Messages waiting after
  // activation are delivered before a test looks at the editor.
  TLineBorderZip* Zipper(const std::string& border1 = "B1", const std::string& border2 = "B2") {
    auto* editor = NewEditor<TLineBorderZip>(false);
    editor->SetName("Zipper");
    editor->SetDevice(NewPageDevice());
    editor->LevelName = "WORLD.ObjectModel." + border1;
    editor->Level1Name = border2.empty() ? "" : "WORLD.ObjectModel." + border2;
    editor->PixelTolerance = 3;
    editor->Activate();
    DeliverAll();
    return editor;
  }

  void Event(TLineBorderZip* editor, MessageCode code, uint8_t button, int32_t x, int32_t y) {
    Send(editor, MouseEvent(CodeOf(code), button, x, y, editor));
  }

  // Posts the steps in order. A click is preceded by a move to its place, as with a real mouse, so
  // the hit under the cursor is up to date when the button goes down.
  void Play(TLineBorderZip* editor, const std::vector<ZipStep>& steps) {
    for (const ZipStep& s : steps) {
      Event(editor, MessageCode::MouseMove, 0, s.x, s.y);
      if (s.kind == ZipStep::Move) continue;
      // Button numbers in the events: 0 for a plain click, 1 for right, 2 for middle.
      const uint8_t button = s.kind == ZipStep::Right ? 1 : s.kind == ZipStep::Middle ? 2 : 0;
      Event(editor, MessageCode::MouseDown, button, s.x, s.y);
      Event(editor, MessageCode::MouseUp, button, s.x, s.y);
    }
  }

  // The reverse of Add. Rounding to whole pixels takes out the small errors of the two
  // projections, so results compare exactly with the pixel lists. The order of points is kept, so
  // a line running the other way counts as different.
  Line Pixels(const TPolyElement* line) const {
    Line out;
    for (int i = 0; i < line->GetCoordsCount(); ++i) {
      const TPagePoint p = page_->GetProjection()->ModelToPagePoint(line->GetCoordX(i), line->GetCoordY(i));
      out.push_back({static_cast<int32_t>(std::lround(p.X)), static_cast<int32_t>(std::lround(p.Y))});
    }
    return out;
  }

  // Ends the editor and delivers what that posted, so that nothing of it reaches the next row's
  // zipper.
  void Done(TLineBorderZip* editor) {
    window->FreeTool(editor);
    DeliverAll();
  }

  TDevice* page_ = nullptr;
  std::map<std::string, TPolyLineCollection*> layers_;
  // Holds the ten named lines only. Those added by Crowd are not entered, so loops over this map
  // do not see them.
  std::map<std::string, TPolyLineElement*> lines_;
};

}  // namespace

TEST_F(BorderZipTest, ActivationIndexesBothBorders) {
  struct Row {
    const char* name;
    std::string border1, border2;
    std::vector<std::string> trees;
  };
  // The names are compared in the order of the editor's children: nodes before lines, the first
  // border before the second. In the last row B2 exists, yet gets no index because the first
  // border was not found. The editor is still ready and at step 1.
  const std::vector<Row> rows = {
      {"both borders", "B1", "B2", {"Node QT", "Line QT", "Node1 QT", "Line1 QT"}},
      {"no second border", "B1", "", {"Node QT", "Line QT"}},
      {"a first border naming nothing prepares neither", "NONE", "B2", {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    TLineBorderZip* editor = Zipper(r.border1, r.border2);
    EXPECT_EQ(editor->EditState, TLineBorderZip::kReady);
    std::vector<std::string> trees;
    for (TElement* e : editor->Children())
      if (e->Is<TRectEntityQTree>()) trees.push_back(e->GetName());
    EXPECT_EQ(trees, r.trees);
    EXPECT_EQ(editor->Step(), 1);
    Done(editor);
  }
}

// The first pick looks at both borders and fixes which one changes. Nodes go before vertices, and
// border 1 goes before border 2 only between hits of the same kind.
TEST_F(BorderZipTest, TheFirstClickChoosesTheBorderThatChanges) {
  struct Row {
    const char* name;
    Px at;
    int32_t border, kind, cursor, step;
  };
  const std::vector<Row> rows = {
      {"a node of border 1 beats one of border 2", {140, 40}, 0, TLineBorderZip::kHitNode, 5, 2},
      {"a node of border 2 beats a vertex of border 1", {160, 40}, 1, TLineBorderZip::kHitNode, 5, 2},
      {"a vertex of border 1", {40, 40}, 0, TLineBorderZip::kHitVertex, 1, 2},
      {"a vertex of border 2 makes border 2 change", {50, 15}, 1, TLineBorderZip::kHitVertex, 1, 2},
      {"an empty place picks nothing", {120, 70}, 0, TLineBorderZip::kHitNone, 0, 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    TLineBorderZip* editor = Zipper();
    Play(editor, {ZipAt(r.at.x, r.at.y)});
    EXPECT_EQ(editor->GetHitKind(), r.kind);
    EXPECT_EQ(editor->CursorIndex(), r.cursor);
    Play(editor, {ZipClick(r.at.x, r.at.y)});
    EXPECT_EQ(editor->Step(), r.step);
    // Without a pick no border has been chosen, so the border of the last row is not compared.
    if (r.step == 2) {
      EXPECT_EQ(editor->FirstBorder(), r.border);
    }
    Done(editor);
  }
}

TEST_F(BorderZipTest, PicksThreeAndFourMustBeConnected) {
  struct Row {
    const char* name;
    std::vector<ZipStep> before;
    Px at;
    // The cursors follow a pattern: a vertex that can be picked shows the step number and a node
    // the step number plus 4, so a node at step 3 gives 7. A refused vertex gives 9, a refused
    // node 10, nothing in reach 0, and four finished picks 11.
    int32_t kind, cursor;
  };
  const std::vector<Row> rows = {
      {"step 2 looks only at the other border", {ZipClick(20, 40)}, {40, 40}, TLineBorderZip::kHitNone, 0},
      {"step 2 takes a node of the other border", {ZipClick(20, 40)}, {20, 20}, TLineBorderZip::kHitNode, 6},
      {"step 2 takes a vertex of the other border", {ZipClick(20, 40)}, {50, 15}, TLineBorderZip::kHitVertex, 2},
      {"node to node along a line", {ZipClick(20, 40), ZipClick(20, 20)}, {100, 40}, TLineBorderZip::kHitNode, 7},
      {"node to the far end of another line", {ZipClick(20, 40), ZipClick(20, 20)}, {20, 90}, TLineBorderZip::kHitNode, 7},
      {"node to a vertex of its line", {ZipClick(20, 40), ZipClick(20, 20)}, {60, 40}, TLineBorderZip::kHitVertex, 3},
      {"a node not linked", {ZipClick(20, 40), ZipClick(20, 20)}, {140, 40}, TLineBorderZip::kHitNone, 10},
      {"a vertex off the node's lines", {ZipClick(20, 40), ZipClick(20, 20)}, {160, 40}, TLineBorderZip::kHitNone, 9},
      {"vertex to another vertex of its line", {ZipClick(40, 40), ZipClick(50, 15)}, {80, 40}, TLineBorderZip::kHitVertex,
       3},
      {"vertex to itself", {ZipClick(40, 40), ZipClick(50, 15)}, {40, 40}, TLineBorderZip::kHitNone, 9},
      {"vertex to an end node of its line", {ZipClick(40, 40), ZipClick(50, 15)}, {100, 40}, TLineBorderZip::kHitNode, 7},
      {"vertex to a node off its line", {ZipClick(40, 40), ZipClick(50, 15)}, {20, 90}, TLineBorderZip::kHitNone, 10},
      {"pick IV along the second line", {ZipClick(40, 40), ZipClick(50, 15), ZipClick(80, 40)}, {100, 20},
       TLineBorderZip::kHitNode, 8},
      {"pick IV off the second line", {ZipClick(40, 40), ZipClick(50, 15), ZipClick(80, 40)}, {160, 10},
       TLineBorderZip::kHitNone, 10},
      {"pick IV on the first border is not looked at", {ZipClick(40, 40), ZipClick(50, 15), ZipClick(80, 40)}, {60, 40},
       TLineBorderZip::kHitNone, 0},
      {"all four made: a click zips", {ZipClick(40, 40), ZipClick(50, 15), ZipClick(80, 40), ZipClick(70, 15)}, {120, 70},
       TLineBorderZip::kHitNone, 11},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    TLineBorderZip* editor = Zipper();
    Play(editor, r.before);
    // Every earlier click must have been taken as a pick. Otherwise the checks below would look at
    // the wrong step.
    ASSERT_EQ(editor->Step(), static_cast<int32_t>(r.before.size()) + 1);
    Play(editor, {ZipAt(r.at.x, r.at.y)});
    EXPECT_EQ(editor->GetHitKind(), r.kind);
    EXPECT_EQ(editor->CursorIndex(), r.cursor);
    // A click on a hit that is not connected does nothing.
    if (r.kind == TLineBorderZip::kHitNone && r.cursor != 11) {
      Play(editor, {ZipClick(r.at.x, r.at.y)});
      EXPECT_EQ(editor->Step(), static_cast<int32_t>(r.before.size()) + 1);
    }
    Done(editor);
  }
}

// Both A, 80 pixels long, and H, 100 pixels long, link the picked nodes. The pair line must be A.
TEST_F(BorderZipTest, TwoNodesTakeTheShortestLinkingLine) {
  TLineBorderZip* editor = Zipper();
  Play(editor, {ZipClick(20, 40), ZipClick(20, 20), ZipClick(100, 40)});
  ASSERT_EQ(editor->Step(), 4);
  EXPECT_EQ(editor->PairLine(1), lines_["A"]);
  Done(editor);
}

TEST_F(BorderZipTest, ZipsInEitherDirectionToOneResult) {
  struct Row {
    const char* name;
    std::vector<ZipStep> steps;
    std::map<std::string, Line> after;  // the lines that change
  };
  const Line zippedNodes{{20, 20}, {50, 15}, {70, 15}, {100, 20}};
  // Picking nodes moves the nodes themselves, so all lines ending there follow: E and F by one
  // end, H by both. The middle of H at (60,70) stays.
  const std::map<std::string, Line> nodesMoved = {
      {"A", zippedNodes},
      {"E", {{20, 20}, {20, 90}}},
      {"F", {{100, 20}, {100, 90}}},
      {"H", {{20, 20}, {60, 70}, {100, 20}}},
  };
  // Between vertices only the stretch from (40,40) to (80,40) is replaced, picked vertices
  // included. The ends of A are not touched, so no other line changes.
  const std::map<std::string, Line> verticesOnly = {{"A", {{20, 40}, {50, 15}, {70, 15}, {100, 40}}}};
  // The left node moves and takes E and H along. The right end of the stretch is the vertex
  // (80,40), so the node (100,40) and with it F stay.
  const std::map<std::string, Line> nodeAndVertex = {
      {"A", {{20, 20}, {50, 15}, {70, 15}, {100, 40}}},
      {"E", {{20, 20}, {20, 90}}},
      {"H", {{20, 20}, {60, 70}, {100, 40}}},
  };
  // The first four steps are the picks and the fifth zips. Its place (0,0) is away from every
  // line, and a middle click does the same as a plain one.
  const std::vector<Row> rows = {
      {"four nodes, forwards", {ZipClick(20, 40), ZipClick(20, 20), ZipClick(100, 40), ZipClick(100, 20), ZipClick(0, 0)},
       nodesMoved},
      {"four nodes, backwards", {ZipClick(100, 40), ZipClick(100, 20), ZipClick(20, 40), ZipClick(20, 20), ZipClick(0, 0)},
       nodesMoved},
      {"four vertices, forwards", {ZipClick(40, 40), ZipClick(50, 15), ZipClick(80, 40), ZipClick(70, 15), ZipClick(0, 0)},
       verticesOnly},
      {"four vertices, backwards", {ZipClick(80, 40), ZipClick(70, 15), ZipClick(40, 40), ZipClick(50, 15), ZipMiddle(0, 0)},
       verticesOnly},
      {"nodes and vertices, forwards", {ZipClick(20, 40), ZipClick(20, 20), ZipClick(80, 40), ZipClick(70, 15), ZipClick(0, 0)},
       nodeAndVertex},
      {"nodes and vertices, backwards", {ZipClick(80, 40), ZipClick(70, 15), ZipClick(20, 40), ZipClick(20, 20), ZipClick(0, 0)},
       nodeAndVertex},
      {"the course runs from II to IV whichever way the other line goes",
       {ZipClick(20, 40), ZipClick(100, 20), ZipClick(100, 40), ZipClick(20, 20), ZipClick(0, 0)},
       {{"A", {{100, 20}, {70, 15}, {50, 15}, {20, 20}}},
        {"E", {{100, 20}, {20, 90}}},
        {"F", {{20, 20}, {100, 90}}},
        {"H", {{100, 20}, {60, 70}, {20, 20}}}}},
      {"border 2 changes when its vertex comes first",
       {ZipClick(50, 15), ZipClick(40, 40), ZipClick(70, 15), ZipClick(80, 40), ZipClick(0, 0)},
       {{"P", {{20, 20}, {40, 40}, {60, 40}, {80, 40}, {100, 20}}}}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    std::map<std::string, Line> before;
    // All lines are recorded, not only those expected to change, so that a row also shows what the
    // zip must leave alone, such as the border that lends its course.
    for (const auto& [name, line] : lines_) before[name] = Pixels(line);
    TLineBorderZip* editor = Zipper();
    Play(editor, r.steps);
    EXPECT_EQ(editor->Step(), 1);
    DeliverAll();
    for (const auto& [name, line] : lines_) {
      SCOPED_TRACE(name);
      auto it = r.after.find(name);
      EXPECT_EQ(Pixels(line), it == r.after.end() ? before[name] : it->second);
    }
    // The message may arrive at either window, so the two counts are added: one zip reports one
    // change.
    EXPECT_EQ(main->Count(CodeOf(MessageCode::ProjectModified)) + window->Count(CodeOf(MessageCode::ProjectModified)),
              1);
    EXPECT_GE(window->Count(CodeOf(MessageCode::RedrawRegion)), 1);
    EXPECT_TRUE(services.ui.Texts().empty());
    Done(editor);
    // The next row starts from the map as it was.
    for (const auto& [name, line] : lines_) {
      // The points are emptied and filled again in the same line objects, which keeps the pointers
      // in lines_ good. This comes after Done, so no zipper is at work on the old places, and the
      // next one builds its indexes from the restored lines.
      line->ReplaceCoords(0, line->GetCoordsCount(), {});
      for (const Px& p : before[name]) {
        double x = 0, y = 0;
        page_->GetProjection()->PageToModelPoint(p.x, p.y, x, y);
        line->AddXY(x, y);
      }
      line->RecalculateBoundsFromCoords();
    }
    // The recorded messages would otherwise add up, and the second row would count two changes.
    main->seen.clear();
    window->seen.clear();
  }
}

// The four picks are accepted one by one, and only the zipping click finds that they do not fit
// together. It must then show one text, drop the picks and change nothing.
TEST_F(BorderZipTest, RefusalsLeaveTheMapAsItWas) {
  struct Row {
    const char* name;
    std::string border2;
    std::vector<ZipStep> steps;
    std::string text;
  };
  // In the first row all four picks lie on A, so both pairs give the same line. In the other two
  // the closed line K or S links its node to itself, which lets the same node pass as both picks
  // of a pair.
  const std::vector<Row> rows = {
      {"one layer for both borders gives one pair line", "B1",
       {ZipClick(40, 40), ZipClick(60, 40), ZipClick(80, 40), ZipClick(100, 40), ZipClick(0, 0)}, "Select Error: Line"},
      {"pick I and III one node of a closed line", "B2",
       {ZipClick(130, 70), ZipClick(20, 20), ZipClick(130, 70), ZipClick(100, 20), ZipClick(0, 0)}, "Select Error: Point"},
      {"pick II and IV one node of a closed line", "B2",
       {ZipClick(40, 40), ZipClick(185, 55), ZipClick(80, 40), ZipClick(185, 55), ZipClick(0, 0)}, "Select Error: Point"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    std::map<std::string, Line> before;
    for (const auto& [name, line] : lines_) before[name] = Pixels(line);
    TLineBorderZip* editor = Zipper("B1", r.border2);
    // Plays all but the last step, so that step 5 can be checked before the click that is refused.
    Play(editor, std::vector<ZipStep>(r.steps.begin(), r.steps.end() - 1));
    ASSERT_EQ(editor->Step(), 5);
    Play(editor, {r.steps.back()});
    DeliverAll();
    EXPECT_EQ(services.ui.Texts(), std::vector<std::string>{r.text});
    EXPECT_EQ(editor->Step(), 1);
    EXPECT_FALSE(editor->PickMade(1));
    for (const auto& [name, line] : lines_) EXPECT_EQ(Pixels(line), before[name]) << name;
    EXPECT_EQ(main->Count(CodeOf(MessageCode::ProjectModified)) + window->Count(CodeOf(MessageCode::ProjectModified)),
              0);
    Done(editor);
    // Texts collect in the service, so they are cleared for the next row's exact comparison.
    services.ui.Clear();
  }
}

// The first picks choose border 2 as the one that changes. After the right click the same zipper
// is started from border 1, and A must change while P stays, which shows that the earlier choice
// is gone.
TEST_F(BorderZipTest, ARightClickStartsOver) {
  TLineBorderZip* editor = Zipper();
  Play(editor, {ZipClick(50, 15), ZipClick(40, 40), ZipRight(120, 70)});
  EXPECT_EQ(editor->Step(), 1);
  for (int n = 1; n <= 4; ++n) EXPECT_FALSE(editor->PickMade(n));
  EXPECT_EQ(editor->PairLine(1), nullptr);
  EXPECT_EQ(editor->PairLine(2), nullptr);
  EXPECT_EQ(editor->CursorIndex(), 0);
  // The first click chooses the border again.
  Play(editor, {ZipClick(40, 40), ZipClick(50, 15), ZipClick(80, 40), ZipClick(70, 15), ZipClick(0, 0)});
  EXPECT_EQ(Pixels(lines_["A"]), (Line{{20, 40}, {50, 15}, {70, 15}, {100, 40}}));
  EXPECT_EQ(Pixels(lines_["P"]), kZipP);
  Done(editor);
}

// Zips once and goes on picking with the same editor, whose indexes must have followed the moved
// nodes and lines.
TEST_F(BorderZipTest, TheMapIsPickedWhereItNowIs) {
  Crowd();
  TLineBorderZip* editor = Zipper();
  // In an index of one cell an element is found wherever it lies, so a wrong cell would not show.
  // The test is worth something only if both indexes are divided.
  ASSERT_TRUE(editor->Border(0).NodeTree()->IsDivided());
  ASSERT_TRUE(editor->Border(0).LineTree()->IsDivided());
  Play(editor, {ZipClick(20, 40), ZipClick(20, 20), ZipClick(80, 40), ZipClick(70, 15), ZipClick(0, 0)});
  ASSERT_EQ(Pixels(lines_["A"]), (Line{{20, 20}, {50, 15}, {70, 15}, {100, 40}}));
  struct Row {
    const char* name;
    Px at;
    int32_t border, kind;
    std::string line;  // of a vertex hit
    int32_t index;
  };
  // At (20,20) the moved node meets the end of P, and border 1 wins. At (20,40) line E still
  // passes, running from (20,20) to (20,90), but it has no point there, so nothing is hit.
  const std::vector<Row> rows = {
      {"the moved node where it now is", {20, 20}, 0, TLineBorderZip::kHitNode, "", -1},
      {"nothing where it was", {20, 40}, 0, TLineBorderZip::kHitNone, "", -1},
      {"a new vertex of the zipped line before the other border's", {50, 15}, 0, TLineBorderZip::kHitVertex, "A", 1},
      {"the replaced vertex is gone", {60, 40}, 0, TLineBorderZip::kHitNone, "", -1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Play(editor, {ZipAt(r.at.x, r.at.y)});
    EXPECT_EQ(editor->GetHitKind(), r.kind);
    if (r.kind == TLineBorderZip::kHitNone) continue;
    if (r.kind == TLineBorderZip::kHitNode) {
      ASSERT_NE(editor->HitNode(), nullptr);
      // The node found must be the one E ends in. The end node of P at the same place has no such
      // branch.
      EXPECT_NE(editor->HitNode()->FindBranchByLine(lines_["E"]), nullptr);
    } else {
      EXPECT_EQ(editor->HitLine(), lines_[r.line]);
      EXPECT_EQ(editor->HitIndex(), r.index);
    }
  }
  // Every node and every vertex of a line of border 1 lies in the cells of
  // its index it meets now.
  auto indexedAt = [](TRectEntityQTree* tree, TElement* e, double x, double y) {
    std::vector<TElement*> there;
    // A window shrunk to one point gives the elements of the cells that point meets. An element
    // still filed under its old place would be missing.
    tree->ElementsInWindow(x, y, x, y, 0, there);
    return std::find(there.begin(), there.end(), e) != there.end();
  };
  for (TRectEntityQTree* tree : {editor->Border(0).NodeTree(), editor->Border(0).LineTree()}) {
    std::vector<TElement*> all;
    // The huge window collects the whole index, including anything filed in a wrong cell.
    tree->ElementsInWindow(-1e9, -1e9, 1e9, 1e9, 0, all);
    for (TElement* e : all) {
      if (auto* node = e->As<TNode>()) {
        EXPECT_TRUE(indexedAt(tree, e, node->GetNodeX(), node->GetNodeY()));
      } else if (auto* line = e->As<TPolyLineElement>()) {
        // A line can cross several cells, so it is looked up from each of its vertices and not
        // from one place only.
        for (int i = 0; i < line->GetCoordsCount(); ++i)
          EXPECT_TRUE(indexedAt(tree, e, line->GetCoordX(i), line->GetCoordY(i))) << i;
      }
    }
  }
  Done(editor);
}

// The area is bounded by the two lines but lies outside both border layers, so the zip has to
// reach it through the line it changes.
TEST_F(BorderZipTest, AreasOfAChangedLineGetNewLabelPoints) {
  // The area between A and H; the zip pulls A up past its old box.
  auto* area = new TPolyLineAreaElement();
  area->SetName("AREA");
  world->GetObjectModel()->SetNextElement(area);
  // A and H both run from (20,40) to (100,40), so they get opposite flags to close into one ring.
  area->AddLine(lines_["A"], true);
  area->AddLine(lines_["H"], false);
  area->ExtendByChildren();
  const double oldMaxY = area->GetMaxY();
  TLineBorderZip* editor = Zipper();
  Play(editor, {ZipClick(40, 40), ZipClick(50, 15), ZipClick(80, 40), ZipClick(70, 15), ZipClick(0, 0)});
  // Page y grows downwards and model y upwards: A rises from pixel 40 to 15, which is 2.5 m at ten
  // pixels a metre. The box of the area must reach the new top of A, and its label point must lie
  // inside the new outline.
  EXPECT_GT(area->GetMaxY(), oldMaxY);
  EXPECT_DOUBLE_EQ(area->GetMaxY(), lines_["A"]->GetMaxY());
  EXPECT_TRUE(area->IsPointInside(area->GetX(), area->GetY()));
  Done(editor);
}

}  // namespace sulka::testing
