// The line editor that works straight on a layer, and the line divider on
// it, driven by the events a map window posts on a page of 200 x 100 pixels
// where ten pixels are a metre. Each case is a layer of lines (in pixels), a
// sequence of events and what it must leave: the layer's lines, the edited
// vertices, the cursor, the messages to the window and the main tool. After
// every case the layer's index holds exactly the layer's elements.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "core/elements/message.h"
#include "editing/editors/linedialog.h"
#include "editing/editors/linedivider.h"
#include "editing/editors/noframeeditor.h"
#include "editor_fixture.h"
#include "exchange/block/blockelements.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "geometry/projection.h"
#include "geometry/spatial/qtree.h"
#include "geometry/spatial/snaptools.h"
#include "shell/fenradialog.h"
#include "support/foresttools/detailgrid.h"
#include "ui/inputevents.h"

namespace sulka::testing {

namespace {

using Line = std::vector<Px>;

// A line and its reverse are the same line here: re-noding may turn one.
Line Normal(Line l) {
  Line r(l.rbegin(), l.rend());
  return std::min(l, r);
}

class NoFrameTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    page_ = NewPageDevice();
    layer = NewLayer("LIN");
  }
  void TearDown() override {
    EditorTest::TearDown();
    page_->Free();
  }

  TPolyLineCollection* NewLayer(const std::string& name) {
    auto* l = new TPolyLineCollection();
    l->SetName(name);
    world->GetObjectModel()->SetNextElement(l);
    return l;
  }

  TPolyLineElement* NewLine(const Line& pts) {
    auto* line = new TPolyLineElement();
    for (const Px& p : pts) {
      double x = 0, y = 0;
      page_->GetProjection()->PageToModelPoint(p.x, p.y, x, y);
      line->AddXY(x, y);
    }
    line->RecalculateBoundsFromCoords();
    return line;
  }

  // The lines into the layer, as bare lines or as features holding them.
  std::vector<TElement*> Fill(TRectEntity* into, const std::vector<Line>& lines, bool features) {
    std::vector<TElement*> out;
    for (const Line& l : lines) {
      TPolyLineElement* line = NewLine(l);
      TElement* e = line;
      if (features) {
        auto* f = new TGeometryElement();
        f->SetGeometry(line);
        e = f;
      }
      into->AddElement(e);
      out.push_back(e);
    }
    return out;
  }

  template <class T> T* Editor(const std::string& level = "WORLD.ObjectModel.LIN") {
    auto* editor = NewEditor<T>(false);
    editor->SetName("Editor");
    editor->SetDevice(NewPageDevice());
    editor->SetLevelName(level);
    return editor;
  }

  Line Pixels(const TPolyElement* line) const {
    Line out;
    if (!line) return out;
    for (int i = 0; i < line->GetCoordsCount(); ++i) {
      const TPagePoint p = page_->GetProjection()->ModelToPagePoint(line->GetCoordX(i), line->GetCoordY(i));
      out.push_back({static_cast<int32_t>(std::lround(p.X)), static_cast<int32_t>(std::lround(p.Y))});
    }
    return out;
  }

  static const TPolyElement* LineOf(TElement* e) {
    if (auto* l = e->As<TPolyElement>()) return l;
    auto* f = e->As<TGeometryElement>();
    TGeometry* g = f ? f->GetGeometry() : nullptr;
    return g ? g->As<TPolyElement>() : nullptr;
  }

  // The layer's lines, each in its normal direction, sorted.
  std::vector<Line> Contents(TEntity* l) const {
    std::vector<Line> out;
    for (TElement* e : l->Children()) out.push_back(Normal(Pixels(LineOf(e))));
    std::sort(out.begin(), out.end());
    return out;
  }

  static std::vector<Line> Sorted(std::vector<Line> lines) {
    for (Line& l : lines) l = Normal(l);
    std::sort(lines.begin(), lines.end());
    return lines;
  }

  // The index holds the layer's elements, and nothing else.
  static void ExpectIndexMatches(TPolyLineEditorNoFrame* editor, TEntity* l) {
    TRectEntityQTree* tree = editor->LevelTree();
    ASSERT_NE(tree, nullptr);
    std::vector<TElement*> indexed;
    tree->ElementsInWindow(-1e9, -1e9, 1e9, 1e9, 0, indexed);
    const std::set<TElement*> inTree(indexed.begin(), indexed.end());
    const std::set<TElement*> inLayer(l->Children().begin(), l->Children().end());
    EXPECT_EQ(inTree, inLayer);
    // Each is found where it lies now.
    for (TElement* e : inLayer) {
      auto* r = e->As<TRectEntity>();
      std::vector<TElement*> there;
      tree->ElementsInWindow(r->GetMinX(), r->GetMinY(), r->GetMaxX(), r->GetMaxY(), 0, there);
      EXPECT_NE(std::find(there.begin(), there.end(), e), there.end());
    }
  }

  void Start(TGraphicEditor* editor) {
    editor->Activate();
    DeliverAll();
  }

  void Drop(TGraphicEditor* editor) {
    DialogDriver::Instance().Reset();
    window->FreeTool(editor);
    DeliverAll();
    main->seen.clear();
    window->seen.clear();
    layer->FreeAll();
  }

  TDevice* page_ = nullptr;
  TPolyLineCollection* layer = nullptr;
};

constexpr int32_t kLineCursor = 0;
constexpr int32_t kNothingCursor = 5;
constexpr int32_t kSnapVertexCursor = 3;

}  // namespace

TEST_F(NoFrameTest, PicksWithinThePixelTolerance) {
  struct Row {
    const char* name;
    int32_t tolerance;
    Px mouse;
    int32_t cursor;
  };
  const std::vector<Row> rows = {
      {"0: on the line", 0, {60, 20}, kLineCursor},
      {"0: on a vertex", 0, {20, 20}, kLineCursor},
      {"0: a pixel beside", 0, {60, 21}, kNothingCursor},
      {"3: two pixels beside", 3, {60, 22}, kLineCursor},
      {"3: ten pixels beside", 3, {60, 30}, kNothingCursor},
      {"below 0 counts as 0", -2, {60, 21}, kNothingCursor},
      {"a point of the layer is no line", 3, {60, 60}, kNothingCursor},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Fill(layer, {{{20, 20}, {100, 20}}}, false);
    auto* point = new TPointElement();
    double x = 0, y = 0;
    page_->GetProjection()->PageToModelPoint(60, 60, x, y);
    point->SetX(x);
    point->SetY(y);
    layer->AddElement(point);
    auto* editor = Editor<TPolyLineEditorNoFrame>();
    editor->PixelTolerance = r.tolerance;
    Start(editor);
    EXPECT_EQ(editor->EditState, 1);
    Run(editor, {MoveTo(r.mouse.x, r.mouse.y)});
    EXPECT_EQ(editor->GetCursorIndex(), r.cursor);
    // A click where nothing is picked leaves the layer alone.
    Run(editor, {ClickAt(r.mouse.x, r.mouse.y)});
    EXPECT_EQ(layer->GetCount(), r.cursor == kLineCursor ? 1 : 2);
    Drop(editor);
  }
}

TEST_F(NoFrameTest, EditsTheLinesOfTheLayer) {
  using namespace vk;
  struct Row {
    const char* name;
    bool create;
    std::vector<Ev> events;
    std::vector<Line> layer;
    Line edited;
    int32_t state;
    int saves;  // message 29
    int regions;  // message 35 at least
  };
  const Line old{{20, 20}, {100, 20}};
  const std::vector<Row> rows = {
      {"a click takes the line out of the layer", false, {ClickAt(60, 20)}, {old}, old, 2, 0, 1},
      {"a moved vertex goes back with the line",
       false,
       {ClickAt(60, 20), DragFrom(100, 20, 100, 60), Press(Return, ssCtrl)},
       {old, {{20, 20}, {100, 60}}},
       {},
       1,
       1,
       2},
      {"Esc without a change puts it back", false, {ClickAt(60, 20), Press(Escape)}, {old, old}, {}, 1, 0, 2},
      {"shortened to one vertex it leaves the layer",
       false,
       {ClickAt(60, 20), Press(Back), Press(Return, ssCtrl)},
       {old},
       {},
       1,
       1,
       1},
      {"a new line goes into the layer",
       true,
       {ClickAt(20, 60), ClickAt(60, 60), ClickAt(100, 80), Press(Return, ssCtrl)},
       {old, old, {{20, 60}, {60, 60}, {100, 80}}},
       {},
       2,
       1,
       1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // Two lines on one another: the first pick takes one of them.
    Fill(layer, {old, old}, false);
    auto* editor = Editor<TPolyLineEditorNoFrame>();
    editor->CanCreateNewObject = r.create;
    editor->PixelTolerance = 3;
    Start(editor);
    Run(editor, r.events);
    EXPECT_EQ(Contents(layer), Sorted(r.layer));
    EXPECT_EQ(Pixels(editor->Working()), r.edited);
    EXPECT_EQ(editor->EditState, r.state);
    EXPECT_EQ(main->Count(CodeOf(MessageCode::ProjectModified)), r.saves);
    EXPECT_GE(window->Count(CodeOf(MessageCode::RedrawRegion)), r.regions);
    if (editor->EditState != 2 || r.create) ExpectIndexMatches(editor, layer);
    Drop(editor);
  }
}

// Block lines filed in their block register keep their rows through every
// edit that keeps them; one ended without a change leaves the layer as it was.
TEST_F(NoFrameTest, BlockLinesKeepTheirRowsThroughEveryEdit) {
  using namespace vk;
  struct Row {
    const char* name;
    std::vector<Ev> events;
    bool unchanged;
  };
  const Line old{{20, 20}, {100, 20}};
  const std::vector<Row> rows = {
      {"a pick and Esc", {ClickAt(60, 20), Press(Escape)}, true},
      {"Tab through both lines", {ClickAt(60, 20), Press(Tab), Press(Escape)}, true},
      {"a moved vertex", {ClickAt(60, 20), DragFrom(100, 20, 100, 60), Press(Return, ssCtrl)}, false},
      {"a line shortened out of the map", {ClickAt(60, 20), Press(Back), Press(Return, ssCtrl)}, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    std::vector<int32_t> lines;
    for (int32_t number : {5, 6}) {
      auto* feature = new TMavelLineElement();
      feature->SetGeometry(NewLine(old));
      layer->AddElement(feature);
      Register(feature, number);
      lines.push_back(HandleOf(feature));
    }
    auto* editor = Editor<TPolyLineEditorNoFrame>();
    editor->PixelTolerance = 3;
    Start(editor);
    Run(editor, r.events);
    EXPECT_EQ(editor->EditState, 1);
    std::vector<int32_t> kept;
    for (TElement* e : layer->Children()) kept.push_back(HandleOf(e));
    if (r.unchanged) EXPECT_EQ(kept, lines);
    EXPECT_GE(kept.size(), 1u);
    for (size_t i = 0; i < lines.size(); ++i)
      if (ElementByHandle(lines[i])) EXPECT_EQ(OrigNoOf(lines[i]), static_cast<int32_t>(5 + i)) << i;
    ExpectIndexMatches(editor, layer);
    Drop(editor);
  }
}

// Tab, or "&Další" in the dialog, visits the lines under the first pick
// one after the other, each going back unchanged.
TEST_F(NoFrameTest, VisitsEveryLineUnderThePick) {
  const std::vector<Line> lines = {{{20, 50}, {100, 50}}, {{60, 10}, {60, 90}}, {{20, 10}, {100, 90}}};
  for (bool byDialog : {false, true}) {
    SCOPED_TRACE(byDialog ? "&Další" : "Tab");
    Fill(layer, lines, false);
    auto* editor = Editor<TPolyLineEditorNoFrame>();
    editor->PixelTolerance = 3;
    editor->SetDialog(new TLineDialog());
    Start(editor);
    Run(editor, {ClickAt(60, 50)});
    std::vector<Line> visited;
    for (int i = 0; i < 4 && editor->EditState == 2; ++i) {
      visited.push_back(Pixels(editor->Working()));
      EXPECT_EQ(layer->GetCount(), 2);
      if (byDialog) {
        DialogDriver::Instance().Queue().Expect("Stará linie").Result(kLineResultNext);
        Run(editor, {RightAt(60, 50)});
      } else {
        Run(editor, {Press(vk::Tab)});
      }
    }
    EXPECT_EQ(Sorted(visited), Sorted(lines));
    EXPECT_EQ(editor->EditState, 1);
    EXPECT_EQ(Contents(layer), Sorted(lines));
    EXPECT_EQ(main->Count(CodeOf(MessageCode::ProjectModified)), 0);
    ExpectIndexMatches(editor, layer);
    Drop(editor);
  }
}

TEST_F(NoFrameTest, AProtectedLineOpensTheDialogAtOnce) {
  Fill(layer, {{{20, 20}, {100, 20}}}, false);
  auto* editor = Editor<TPolyLineEditorNoFrame>();
  editor->PixelTolerance = 3;
  auto* refuse = new TBooleanTool();
  editor->SetAllowDeleteTool(refuse);
  editor->SetDialog(new TLineDialog());
  Start(editor);
  DialogDriver::Instance().Queue().Expect("Stará linie").Result(kLineResultContinue);
  Run(editor, {ClickAt(60, 20)});
  ASSERT_EQ(DialogDriver::Instance().Runs().size(), 1u);
  EXPECT_FALSE(editor->FreeToDelete);
  EXPECT_EQ(editor->EditState, 2);
  Drop(editor);
}

// Without its layer the editor says so when activated, and a drawn line
// is kept in edit instead of being lost.
TEST_F(NoFrameTest, WithoutItsLayerANewLineStaysInEdit) {
  auto* editor = Editor<TPolyLineEditorNoFrame>("WORLD.ObjectModel.NIC");
  editor->CanCreateNewObject = true;
  Start(editor);
  ASSERT_EQ(services.ui.Texts().size(), 1u);
  EXPECT_NE(services.ui.Texts()[0].find("WORLD.ObjectModel.NIC"), std::string::npos);
  Run(editor, {ClickAt(20, 60), ClickAt(60, 60), Press(vk::Return, ssCtrl)});
  EXPECT_EQ(Pixels(editor->Working()), (Line{{20, 60}, {60, 60}}));
  EXPECT_EQ(editor->EditState, 2);
  EXPECT_EQ(services.ui.Texts().size(), 2u);
  EXPECT_EQ(main->Count(CodeOf(MessageCode::ProjectModified)), 0);
  Drop(editor);
}

// The snap layers' lines are indexed once; an item naming nothing is
// skipped with one report, and a click snaps onto a vertex of the others.
TEST_F(NoFrameTest, SnapsToTheLinesOfTheSnapLayers) {
  TPolyLineCollection* zak = NewLayer("ZAK");
  Fill(zak, {{{40, 80}, {80, 80}}}, false);
  Fill(layer, {{{20, 20}, {100, 20}}}, false);
  auto* editor = Editor<TPolyLineEditorNoFrame>();
  editor->CanCreateNewObject = true;
  editor->SnapLevels = "WORLD.ObjectModel.LIN, WORLD.ObjectModel.NIC,WORLD.ObjectModel.ZAK";
  auto* snap = new TPointLineSnapTool();
  snap->SnapToLine = true;
  snap->SnapToLinePoint = true;
  snap->SnapDistance = 0.5;
  editor->SetSnapTool(snap);
  Start(editor);
  ASSERT_NE(editor->SnapTree(), nullptr);
  EXPECT_EQ(editor->SnapTree()->GetName(), "SNAP QT");
  EXPECT_EQ(editor->LevelTree()->GetName(), "LEVEL QT");
  std::vector<TElement*> snapLines;
  editor->SnapTree()->ElementsInWindow(-1e9, -1e9, 1e9, 1e9, 0, snapLines);
  EXPECT_EQ(snapLines.size(), 2u);
  ASSERT_EQ(services.ui.Texts().size(), 1u);
  EXPECT_NE(services.ui.Texts()[0].find("WORLD.ObjectModel.NIC"), std::string::npos);
  // The layers keep their lines.
  EXPECT_EQ(zak->GetCount(), 1);
  EXPECT_EQ(layer->GetCount(), 1);
  Run(editor, {ClickAt(20, 60), MoveTo(82, 79)});
  EXPECT_EQ(editor->GetCursorIndex(), kSnapVertexCursor);
  Run(editor, {ClickAt(82, 79)});
  EXPECT_EQ(Pixels(editor->Working()), (Line{{20, 60}, {80, 80}}));
  // Activated again it builds nothing anew.
  TRectEntityQTree* tree = editor->SnapTree();
  Start(editor);
  EXPECT_EQ(editor->SnapTree(), tree);
  EXPECT_EQ(services.ui.Texts().size(), 1u);
  Drop(editor);
}

// A changed line stored with Mavelogy re-nodes the lines around it; the
// new pieces are in the layer and its index, and the next pick finds them.
TEST_F(NoFrameTest, MavelogyRenodesAroundAChangedLine) {
  using namespace vk;
  struct Row {
    const char* name;
    bool mavelogy;
    bool features;
    std::vector<Ev> events;
    std::vector<Line> layer;
    Px pickAfter;
    Line picked;
    // Short lines away from the edit, so that the index divides its cells.
    int crowd = 0;
  };
  const Line a{{20, 50}, {100, 50}};
  const Line b{{60, 10}, {60, 90}};
  const std::vector<Ev> moveB = {ClickAt(60, 80), DragFrom(60, 90, 70, 90), Press(Return, ssCtrl)};
  const std::vector<Line> renoded = {{{20, 50}, {65, 50}}, {{65, 50}, {100, 50}}, {{60, 10}, {65, 50}}, {{65, 50}, {70, 90}}};
  const std::vector<Row> rows = {
      {"changed lines", true, false, moveB, renoded, {80, 50}, {{65, 50}, {100, 50}}},
      {"changed features", true, true, moveB, renoded, {30, 50}, {{20, 50}, {65, 50}}},
      {"unchanged", true, false, {ClickAt(60, 80), Press(Escape)}, {a, b}, {80, 50}, a},
      {"without Mavelogy", false, false, moveB, {a, {{60, 10}, {70, 90}}}, {80, 50}, a},
      {"changed lines in a divided index", true, false, moveB, renoded, {80, 50}, {{65, 50}, {100, 50}}, 300},
      {"changed features in a divided index", true, true, moveB, renoded, {68, 74}, {{65, 50}, {70, 90}}, 300},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    std::vector<Line> crowd, expected = r.layer;
    for (int i = 0; i < r.crowd; ++i) {
      const int32_t x = 110 + (i % 40) * 2, y = 5 + (i / 40) * 10;
      crowd.push_back({{x, y}, {x + 1, y + 3}});
    }
    expected.insert(expected.end(), crowd.begin(), crowd.end());
    Fill(layer, {a, b}, r.features);
    Fill(layer, crowd, r.features);
    auto* editor = Editor<TPolyLineEditorNoFrame>();
    editor->PixelTolerance = 3;
    editor->Mavelogy = r.mavelogy;
    Start(editor);
    Run(editor, r.events);
    EXPECT_EQ(Contents(layer), Sorted(expected));
    for (TElement* e : layer->Children()) EXPECT_NE(LineOf(e), nullptr);
    ExpectIndexMatches(editor, layer);
    EXPECT_GE(window->Count(CodeOf(MessageCode::RedrawRegion)), 2);
    Run(editor, {ClickAt(r.pickAfter.x, r.pickAfter.y)});
    EXPECT_EQ(Normal(Pixels(editor->Working())), Normal(r.picked));
    Drop(editor);
  }
}

// Above a hundred lines around a stored one only those whose box, widened
// by a metre, one of its segments' boxes meets are re-noded: a crossing
// pair off the bent line stays whole, while the same pair among a few
// lines is noded.
TEST_F(NoFrameTest, ManyLinesAroundAreThinnedToThoseTheLineTouches) {
  using namespace vk;
  const Line a{{20, 50}, {100, 50}};
  const Line b{{60, 10}, {60, 40}, {60, 90}};
  const std::vector<Line> pair = {{{74, 12}, {78, 16}}, {{74, 16}, {78, 12}}};
  std::vector<Line> fillers;
  for (int32_t x : {74, 76, 78})
    for (int32_t y = 20; y <= 96; y += 2)
      if (y < 48 || y > 52) fillers.push_back({{x, y}, {x, y + 1}});
  ASSERT_GT(fillers.size() + 4, 100u);
  const std::vector<Line> renoded = {{{20, 50}, {62, 50}}, {{62, 50}, {100, 50}}, {{60, 10}, {60, 40}, {62, 50}}, {{62, 50}, {70, 90}}};
  for (bool crowded : {true, false}) {
    SCOPED_TRACE(crowded ? "crowded" : "few");
    std::vector<Line> lines = {a, b};
    lines.insert(lines.end(), pair.begin(), pair.end());
    if (crowded) lines.insert(lines.end(), fillers.begin(), fillers.end());
    Fill(layer, lines, false);
    auto* editor = Editor<TPolyLineEditorNoFrame>();
    editor->PixelTolerance = 3;
    editor->Mavelogy = true;
    Start(editor);
    Run(editor, {ClickAt(60, 80), DragFrom(60, 90, 70, 90), Press(Return, ssCtrl)});
    std::vector<Line> expected = renoded;
    if (crowded) {
      expected.insert(expected.end(), pair.begin(), pair.end());
      expected.insert(expected.end(), fillers.begin(), fillers.end());
    } else {
      for (const Line& l : std::vector<Line>{{{74, 12}, {76, 14}}, {{76, 14}, {78, 16}}, {{74, 16}, {76, 14}}, {{76, 14}, {78, 12}}})
        expected.push_back(l);
    }
    EXPECT_EQ(Contents(layer), Sorted(expected));
    ExpectIndexMatches(editor, layer);
    Drop(editor);
  }
}

// The detail lines of a forest map are block line features whose lines
// bound the stand groups' areas too: lines bent across the next cell edge
// and stored with Mavelogy are noded with it, and the map is freed whole
// afterwards.
TEST_F(NoFrameTest, MavelogyOnTheLinesOfAForestMap) {
  auto* holder = new TOwnerEntity();
  holder->SetName("DATA");
  world->GetObjectModel()->SetNextElement(holder);
  // Cells of 1 m: the page shows 20 x 10 of them.
  testing::DetailGrid grid = testing::MakeDetailGrid(holder, 20, 10, 1, [](int c, int r) {
    testing::CellPath p;
    p.dilec = std::string(1, static_cast<char>('A' + r));
    p.porost = std::string(1, static_cast<char>('a' + c));
    p.skupina = "1";
    return p;
  });
  auto* editor = Editor<TPolyLineEditorNoFrame>("WORLD.ObjectModel.DATA.LIN_DET");
  editor->PixelTolerance = 2;
  editor->Mavelogy = true;
  Start(editor);
  TPageProjection* p = editor->GetDevice()->GetProjection();
  const double x0 = grid.linDet->GetMinX(), y0 = grid.linDet->GetMinY();
  // Lines next to one another, each bent across the next edge; the later
  // ones meet the pieces the earlier ones left.
  for (int run = 0; run < 24; ++run) {
    SCOPED_TRACE(run);
    const int before = grid.linDet->GetCount();
    const double mx = x0 + 6 + run % 8 + 0.5, my = y0 + 3 + run / 8 % 4;
    const TPagePoint at = p->ModelToPagePoint(mx, my);
    const auto px = static_cast<int32_t>(std::lround(at.X)), py = static_cast<int32_t>(std::lround(at.Y));
    Run(editor, {ClickAt(px, py)});
    ASSERT_EQ(editor->EditState, 2);
    TPolyElement* line = editor->Working();
    ASSERT_NE(line, nullptr);
    line->InsertXY(1, mx, my + 1.2);
    editor->Modified = true;
    Run(editor, {Press(vk::Return, ssCtrl)});
    EXPECT_EQ(editor->EditState, 1);
    EXPECT_GE(grid.linDet->GetCount(), before + 2);
  }
  for (TElement* e : grid.linDet->Children()) EXPECT_NE(LineOf(e), nullptr);
  ExpectIndexMatches(editor, grid.linDet);
  // The world goes with the editor and the map in it.
}

TEST_F(NoFrameTest, TheDividerSplitsAtTheNearestInnerVertex) {
  struct Row {
    const char* name;
    Line line;
    bool feature;
    std::vector<Ev> events;
    Line kept;  // what the picked element holds afterwards
    std::vector<Line> layer;
    int32_t state;
  };
  const Line four{{20, 50}, {50, 50}, {80, 50}, {100, 50}};
  const std::vector<Row> rows = {
      {"two vertices are never split",
       {{20, 50}, {100, 50}},
       false,
       {ClickAt(60, 50), ClickAt(60, 50)},
       {{20, 50}, {100, 50}},
       {{{20, 50}, {100, 50}}},
       1},
      {"the nearest inner vertex",
       four,
       false,
       {ClickAt(30, 50), MoveTo(78, 56), ClickAt(78, 56)},
       {{80, 50}, {100, 50}},
       {{{20, 50}, {50, 50}, {80, 50}}, {{80, 50}, {100, 50}}},
       1},
      {"never the last vertex", four, false, {ClickAt(30, 50), ClickAt(100, 52)}, {{80, 50}, {100, 50}},
       {{{20, 50}, {50, 50}, {80, 50}}, {{80, 50}, {100, 50}}}, 1},
      {"never the first vertex", four, false, {ClickAt(30, 50), ClickAt(20, 52)}, {{50, 50}, {80, 50}, {100, 50}},
       {{{20, 50}, {50, 50}}, {{50, 50}, {80, 50}, {100, 50}}}, 1},
      {"a right click does nothing", four, false, {ClickAt(30, 50), MoveTo(52, 50), RightAt(52, 50)}, four, {four},
       TPolyLineDivider::kChoosing},
      {"a right click, then a left one", four, false,
       {ClickAt(30, 50), MoveTo(52, 50), RightAt(52, 50), ClickAt(52, 50)}, {{50, 50}, {80, 50}, {100, 50}},
       {{{20, 50}, {50, 50}}, {{50, 50}, {80, 50}, {100, 50}}}, 1},
      {"a feature keeps the part from the split vertex", four, true, {ClickAt(30, 50), ClickAt(52, 50)},
       {{50, 50}, {80, 50}, {100, 50}}, {{{20, 50}, {50, 50}}, {{50, 50}, {80, 50}, {100, 50}}}, 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    TElement* picked = Fill(layer, {r.line}, r.feature)[0];
    auto* editor = Editor<TPolyLineDivider>();
    editor->PixelTolerance = 3;
    editor->CanCreateNewObject = true;
    Start(editor);
    EXPECT_FALSE(editor->CanCreateNewObject);
    Run(editor, r.events);
    EXPECT_EQ(Pixels(LineOf(picked)), r.kept);
    EXPECT_EQ(Contents(layer), Sorted(r.layer));
    EXPECT_EQ(editor->EditState, r.state);
    const bool split = r.layer.size() == 2;
    EXPECT_EQ(main->Count(CodeOf(MessageCode::ProjectModified)), split ? 1 : 0);
    if (split) {
      EXPECT_GE(window->Count(CodeOf(MessageCode::RedrawRegion)), 2);
      for (TElement* e : layer->Children()) EXPECT_EQ(e->Is<TGeometryElement>(), r.feature);
    }
    ExpectIndexMatches(editor, layer);
    Drop(editor);
  }
}

}  // namespace sulka::testing
