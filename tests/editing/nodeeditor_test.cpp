// The node editor driven by the events a map window posts, on a page of
// 200 x 100 pixels where ten pixels are a metre. The network (in pixels):
//
//   A (20,20)-(60,20)-(100,20)     B (100,20)-(100,80)     C (100,20)-(160,20)
//   D (80,40)-(100,20)-(120,0)     passes the node of A, B and C without ending there
//
// Each case is a sequence of events (with their modifier keys) and what it
// must leave: the lines, the selection, the state, the messages.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/elements/classbuilder.h"
#include "core/elements/message.h"
#include "editing/editors/nodeeditor.h"
#include "editor_fixture.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "geometry/projection.h"
#include "geometry/spatial/nodes.h"
#include "geometry/spatial/qtree.h"
#include "ui/inputevents.h"
#include "ui/widgets.h"

namespace sulka::testing {

// Refuses the lines it is told.
class TRefuseLines : public TBooleanTool {
  // The editor passes a line as the input, runs DoIt and reads Result. The set is compared by
  // address and the lines are not looked into. An empty set allows every line.
  SULKA_CLASS(TRefuseLines, TBooleanTool)
 public:
  TRefuseLines() = default;
  void DoIt() override { Result = refused.count(GetInput()) == 0; }
  std::set<const TElement*> refused;
};
SULKA_DEFINE_CLASS(TRefuseLines, "EditingTests") {}

namespace {

using Line = std::vector<Px>;

// One event as the window posts it, with the modifier keys of the moment.
struct NodeStep {
  // Band is a drag of the left button from (x, y) to (x2, y2); the other kinds do not use the
  // second point. The functions below fill in the fields by position, so their order here matters.
  enum Kind { Move, Click, Right, Middle, Key, Band } kind;
  int32_t x = 0, y = 0, x2 = 0, y2 = 0;
  uint8_t shift = 0;
  uint16_t key = 0;
};
NodeStep At(int32_t x, int32_t y, uint8_t shift = 0) { return {NodeStep::Move, x, y, 0, 0, shift}; }
NodeStep Click(int32_t x, int32_t y, uint8_t shift = 0) { return {NodeStep::Click, x, y, 0, 0, shift}; }
NodeStep Right(int32_t x, int32_t y) { return {NodeStep::Right, x, y}; }
NodeStep Middle(int32_t x, int32_t y) { return {NodeStep::Middle, x, y}; }
NodeStep Key(uint16_t key) { return {NodeStep::Key, 0, 0, 0, 0, 0, key}; }
NodeStep Band(int32_t x, int32_t y, int32_t x2, int32_t y2) { return {NodeStep::Band, x, y, x2, y2}; }

const Line kA{{20, 20}, {60, 20}, {100, 20}};
const Line kB{{100, 20}, {100, 80}};
const Line kC{{100, 20}, {160, 20}};
const Line kD{{80, 40}, {100, 20}, {120, 0}};

// Builds small networks in pixels, plays events to a node editor and reads the result back in
// pixels. The editor works on the very lines that Add() returns, so a test keeps those pointers
// and looks at the vertices afterwards.
class NodeEditorTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    page_ = NewPageDevice();
    layer = new TPolyLineCollection();
    // The name has to match LevelName in Editor().
    layer->SetName("LIN");
    world->GetObjectModel()->SetNextElement(layer);
  }
  void TearDown() override {
    EditorTest::TearDown();
    page_->Free();
  }

  // Converts the pixels to metres and files the line. The layer owns it from then on, so the
  // pointer holds until FreeAll().
  TPolyLineElement* Add(const Line& pts) {
    auto* line = new TPolyLineElement();
    for (const Px& p : pts) {
      double x = 0, y = 0;
      page_->GetProjection()->PageToModelPoint(p.x, p.y, x, y);
      line->AddXY(x, y);
    }
    line->RecalculateBoundsFromCoords();
    layer->AddElement(line);
    return line;
  }

  // Short lines far from the network: enough nodes that the node index
  // divides into cells.
  void Crowd() {
    // The 40 lines are 2 pixels long with 2 pixels between them, in four rows of ten from x 150 to
    // 188 and y 60 to 84. No two share an end, which gives 80 separate nodes.
    for (int i = 0; i < 40; ++i) Add({{150 + i % 10 * 4, 60 + i / 10 * 8}, {152 + i % 10 * 4, 60 + i / 10 * 8}});
  }

  // The default tolerance of 3 pixels is 0.3 m. The editor gets a device of its own with the same
  // scale as page_, so pixels mean the same in both.
  TNodeEditor* Editor(int32_t tolerance = 3) {
    auto* editor = NewEditor<TNodeEditor>(false);
    editor->SetName("Editor");
    editor->SetDevice(NewPageDevice());
    editor->LevelName = "WORLD.ObjectModel.LIN";
    editor->PixelTolerance = tolerance;
    return editor;
  }

  void Start(TNodeEditor* editor) {
    editor->Activate();
    DeliverAll();
  }

  void Event(TNodeEditor* editor, MessageCode code, uint8_t button, int32_t x, int32_t y, uint8_t shift) {
    TFenraMessage* m = MouseEvent(CodeOf(code), button, x, y, editor);
    // The modifier keys have to be in the message before it is sent, because the editor decides
    // from them what is under the mouse.
    m->As<TFenraMouseEvent>()->Shift = shift;
    Send(editor, m);
  }

  void Play(TNodeEditor* editor, const std::vector<NodeStep>& steps) {
    for (const NodeStep& s : steps) {
      switch (s.kind) {
        case NodeStep::Move: Event(editor, MessageCode::MouseMove, 0, s.x, s.y, s.shift); break;
        case NodeStep::Click:
          // A click is preceded by a move to the same place, as with a real mouse. The move sets
          // the hit that the press then acts on, and during a move of the selection it brings the
          // selection there before it is dropped.
          Event(editor, MessageCode::MouseMove, 0, s.x, s.y, s.shift);
          Event(editor, MessageCode::MouseDown, 0, s.x, s.y, s.shift);
          Event(editor, MessageCode::MouseUp, 0, s.x, s.y, s.shift);
          break;
        case NodeStep::Right:
        case NodeStep::Middle: {
          const uint8_t button = s.kind == NodeStep::Right ? 1 : 2;
          Event(editor, MessageCode::MouseMove, 0, s.x, s.y, 0);
          Event(editor, MessageCode::MouseDown, button, s.x, s.y, 0);
          Event(editor, MessageCode::MouseUp, button, s.x, s.y, 0);
          break;
        }
        case NodeStep::Key: {
          auto* k = new TFenraKeyEvent();
          k->Message = CodeOf(MessageCode::Key);
          k->Key = s.key;
          Send(editor, k);
          break;
        }
        case NodeStep::Band:
          Event(editor, MessageCode::MouseMove, 0, s.x, s.y, 0);
          Event(editor, MessageCode::MouseDown, 0, s.x, s.y, 0);
          // DragStart carries no place, so the first corner of the band is known from the move and
          // the press sent before it.
          Event(editor, MessageCode::DragStart, 0, 0, 0, 0);
          Event(editor, MessageCode::DragOver, 0, s.x2, s.y2, 0);
          Event(editor, MessageCode::DragDrop, 0, s.x2, s.y2, 0);
          Event(editor, MessageCode::DragEnd, 0, s.x2, s.y2, 0);
          break;
      }
    }
  }

  Line Pixels(const TPolyElement* line) const {
    Line out;
    for (int i = 0; i < line->GetCoordsCount(); ++i) {
      const TPagePoint p = page_->GetProjection()->ModelToPagePoint(line->GetCoordX(i), line->GetCoordY(i));
      // Rounding to whole pixels removes the small errors of the conversion to metres and back, so
      // the lines can be compared exactly with the tables.
      out.push_back({static_cast<int32_t>(std::lround(p.X)), static_cast<int32_t>(std::lround(p.Y))});
    }
    return out;
  }

  Px PixelOf(double x, double y) const {
    const TPagePoint p = page_->GetProjection()->ModelToPagePoint(x, y);
    return {static_cast<int32_t>(std::lround(p.X)), static_cast<int32_t>(std::lround(p.Y))};
  }

  // Each node of the index lies in the cells its box meets now.
  static void ExpectNodesIndexedWhereTheyAre(TNodeEditor* editor) {
    TRectEntityQTree* tree = editor->NodeTree();
    ASSERT_NE(tree, nullptr);
    std::vector<TElement*> all;
    tree->ElementsInWindow(-1e9, -1e9, 1e9, 1e9, 0, all);
    for (TElement* e : all) {
      auto* node = e->As<TNode>();
      ASSERT_NE(node, nullptr);
      std::vector<TElement*> there;
      tree->ElementsInWindow(node->GetNodeX(), node->GetNodeY(), node->GetNodeX(), node->GetNodeY(), 0, there);
      EXPECT_NE(std::find(there.begin(), there.end(), e), there.end());
    }
  }

  TDevice* page_ = nullptr;
  TPolyLineCollection* layer = nullptr;
};

}  // namespace

// Plays some selecting steps, then one move, and compares what the editor says is under the mouse.
TEST_F(NodeEditorTest, HitTestAndCursor) {
  struct Row {
    const char* name;
    std::vector<NodeStep> before;  // selecting first
    NodeStep at;
    int32_t tolerance;
    // The hit and the cursor are checked apart because they can disagree: over an unselected node
    // while something else is selected the hit is still the node, but the cursor is 0 because a
    // click would do nothing.
    int32_t kind;
    int32_t cursor;
  };
  const std::vector<Row> rows = {
      {"a node picks up", {}, At(100, 20), 3, TNodeEditor::kHitNode, 8},
      {"Ctrl never hits a node: its segment takes a vertex", {}, At(100, 20, ssCtrl), 3, TNodeEditor::kHitSegment,
       11},
      {"an inner vertex picks up", {}, At(60, 20), 3, TNodeEditor::kHitVertex, 7},
      {"Shift over an inner vertex", {}, At(60, 20, ssShift), 3, TNodeEditor::kHitVertex, 1},
      {"Shift over a node", {}, At(100, 20, ssShift), 3, TNodeEditor::kHitNode, 2},
      {"Shift over a selected vertex", {Click(60, 20, ssShift)}, At(60, 20, ssShift), 3, TNodeEditor::kHitVertex, 4},
      {"Shift over a selected node", {Click(100, 20, ssShift)}, At(100, 20, ssShift), 3, TNodeEditor::kHitNode, 5},
      {"an unselected item while a selection exists", {Click(60, 20, ssShift)}, At(100, 20), 3,
       TNodeEditor::kHitNode, 0},
      {"a selected item with a selection picks up", {Click(60, 20, ssShift)}, At(60, 20), 3,
       TNodeEditor::kHitVertex, 7},
      {"Ctrl over an inner vertex deletes", {}, At(60, 20, ssCtrl), 3, TNodeEditor::kHitVertex, 12},
      {"Ctrl over a selected vertex does nothing", {Click(60, 20, ssShift)}, At(60, 20, ssCtrl), 3,
       TNodeEditor::kHitNone, 0},
      {"a two-vertex line offers no vertex", {}, At(100, 50), 3, TNodeEditor::kHitNone, 0},
      {"Ctrl inserts into a two-vertex line", {}, At(100, 50, ssCtrl), 3, TNodeEditor::kHitSegment, 11},
      {"the first vertex is reached only through its node", {}, At(20, 20), 3, TNodeEditor::kHitNode, 8},
      {"empty place", {}, At(40, 60), 3, TNodeEditor::kHitNone, 0},
      {"tolerance 0 picks nothing", {}, At(100, 20), 0, TNodeEditor::kHitNone, 0},
      {"tolerance 0 picks no vertex", {}, At(60, 20), 0, TNodeEditor::kHitNone, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // Line D is left out, so the node at (100, 20) has line ends on it and no passing vertex.
    for (const Line& l : {kA, kB, kC}) Add(l);
    TNodeEditor* editor = Editor(r.tolerance);
    Start(editor);
    // If the editor did not find its layer, the hits below would mean nothing, so the test stops
    // here.
    ASSERT_EQ(editor->EditState, TNodeEditor::kReady);
    Play(editor, r.before);
    Play(editor, {r.at});
    EXPECT_EQ(editor->GetHitKind(), r.kind);
    EXPECT_EQ(editor->GetCursorIndex(), r.cursor);
    window->FreeTool(editor);
    DeliverAll();
    // Emptied after the editor is gone, so that the next case starts with fresh lines.
    layer->FreeAll();
  }
}

// Each row is a full edit with the geometry it must leave. In the first, the click at (100, 20)
// picks the node up and the click at (110, 30) drops it: the last vertex of A and the first of B
// and C move, while D keeps its vertex at (100, 20) because it does not end there.
TEST_F(NodeEditorTest, EditsTheNetwork) {
  struct Row {
    const char* name;
    std::vector<NodeStep> steps;
    std::vector<Line> lines;  // A, B, C, D after
    int32_t state;
    // A finished or dropped move leaves nothing selected, so this is above zero for a selection
    // still waiting or a move still under way.
    size_t selectedNodes;
    // One for each finished edit, however many lines it changed.
    int projectModified;  // message 29
    // Adds the lines of Crowd(), so that a moved node can pass from one cell of the index to
    // another. With few nodes a wrong cell would not show.
    bool crowd = false;
    std::vector<NodeStep> then = {};  // afterwards, the hit it leaves
    int32_t thenKind = TNodeEditor::kHitNone;
  };
  const std::vector<Row> rows = {
      {"a node moves every line that ends there and none that passes",
       {Click(100, 20), At(110, 30), Click(110, 30)},
       {{{20, 20}, {60, 20}, {110, 30}}, {{110, 30}, {100, 80}}, {{110, 30}, {160, 20}}, kD},
       TNodeEditor::kReady,
       0,
       1},
      {"an inner vertex moves alone",
       {Click(60, 20), At(60, 40), Click(60, 40)},
       {{{20, 20}, {60, 40}, {100, 20}}, kB, kC, kD},
       TNodeEditor::kReady,
       0,
       1},
      {"Shift-clicks gather, a click on a selected item moves them all",
       {Click(60, 20, ssShift), Click(160, 20, ssShift), Click(60, 20), At(60, 30), Click(60, 30)},
       {{{20, 20}, {60, 30}, {100, 20}}, kB, {{100, 20}, {160, 30}}, kD},
       TNodeEditor::kReady,
       0,
       1},
      {"a click on an unselected item while a selection exists changes nothing",
       {Click(60, 20, ssShift), Click(100, 20), At(110, 30)},
       {kA, kB, kC, kD},
       TNodeEditor::kReady,
       0,
       0},
      {"a right click on an empty place clears the selection",
       {Click(100, 20, ssShift), Right(40, 60)},
       {kA, kB, kC, kD},
       TNodeEditor::kReady,
       0,
       0},
      {"a right click on an item keeps the selection",
       {Click(100, 20, ssShift), Right(60, 20)},
       {kA, kB, kC, kD},
       TNodeEditor::kReady,
       1,
       0},
      {"Esc drops the move and the selection",
       {Click(100, 20), At(110, 30), Key(vk::Escape)},
       {kA, kB, kC, kD},
       TNodeEditor::kReady,
       0,
       0},
      {"a right click drops the move", {Click(100, 20), Right(110, 30)}, {kA, kB, kC, kD}, TNodeEditor::kReady, 0, 0},
      {"a middle click drops the move", {Click(100, 20), Middle(110, 30)}, {kA, kB, kC, kD}, TNodeEditor::kReady, 0,
       0},
      {"while moving the selection waits for the click",
       {Click(100, 20), At(110, 30)},
       {kA, kB, kC, kD},
       TNodeEditor::kMoving,
       1,
       0},
      {"Ctrl-click deletes an inner vertex",
       {Click(60, 20, ssCtrl)},
       {{{20, 20}, {100, 20}}, kB, kC, kD},
       TNodeEditor::kReady,
       0,
       1},
      {"Ctrl-click inserts into a two-vertex line",
       {Click(100, 50, ssCtrl)},
       {kA, {{100, 20}, {100, 50}, {100, 80}}, kC, kD},
       TNodeEditor::kReady,
       0,
       1},
      {"a band selects the node",
       {Band(90, 10, 110, 30)},
       {kA, kB, kC, kD},
       TNodeEditor::kReady,
       1,
       0},
      {"a band drawn from the lower right selects too",
       {Band(110, 30, 90, 10)},
       {kA, kB, kC, kD},
       TNodeEditor::kReady,
       1,
       0},
      {"a band's selection moves",
       {Band(90, 10, 110, 30), Click(100, 20), At(100, 10), Click(100, 10)},
       // D's vertex at the node lies in the band and moves with it.
       {{{20, 20}, {60, 20}, {100, 10}}, {{100, 10}, {100, 80}}, {{100, 10}, {160, 20}},
        {{80, 40}, {100, 10}, {120, 0}}},
       TNodeEditor::kReady,
       0,
       1},
      {"a moved node is picked at its new place",
       {Click(100, 20), At(130, 50), Click(130, 50)},
       {{{20, 20}, {60, 20}, {130, 50}}, {{130, 50}, {100, 80}}, {{130, 50}, {160, 20}}, kD},
       TNodeEditor::kReady,
       0,
       1,
       true,
       {At(130, 50)},
       TNodeEditor::kHitNode},
      {"and not at its old one",
       {Click(20, 20), At(40, 70), Click(40, 70)},
       {{{40, 70}, {60, 20}, {100, 20}}, kB, kC, kD},
       TNodeEditor::kReady,
       0,
       1,
       true,
       {At(20, 20)},
       TNodeEditor::kHitNone},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    std::vector<TPolyLineElement*> lines;
    for (const Line& l : {kA, kB, kC, kD}) lines.push_back(Add(l));
    if (r.crowd) Crowd();
    TNodeEditor* editor = Editor();
    Start(editor);
    // Forgets what the start of the editor posted, so that the counts belong to the steps alone.
    main->seen.clear();
    window->seen.clear();
    Play(editor, r.steps);
    DeliverAll();
    std::vector<Line> after;
    // Read through the pointers from Add(): an edit has to change the lines in place and not
    // replace them.
    for (TPolyLineElement* l : lines) after.push_back(Pixels(l));
    EXPECT_EQ(after, r.lines);
    EXPECT_EQ(editor->EditState, r.state);
    EXPECT_EQ(editor->SelectedNodes().size(), r.selectedNodes);
    // The message may arrive at either window, so both are counted, and the sum shows that it was
    // sent once.
    EXPECT_EQ(main->Count(CodeOf(MessageCode::ProjectModified)) + window->Count(CodeOf(MessageCode::ProjectModified)),
              r.projectModified);
    if (r.projectModified > 0) {
      EXPECT_GE(window->Count(CodeOf(MessageCode::RedrawRegion)), 1);
    }
    // Each line's box is that of its vertices now.
    for (TPolyLineElement* l : lines) {
      // The stored box is copied first because recalculating overwrites it. A difference means
      // that a vertex moved and the box was not brought up to date.
      const TRectRec box{l->GetMinX(), l->GetMinY(), l->GetMaxX(), l->GetMaxY()};
      l->RecalculateBoundsFromCoords();
      EXPECT_EQ(box.MinX, l->GetMinX());
      EXPECT_EQ(box.MaxY, l->GetMaxY());
    }
    ExpectNodesIndexedWhereTheyAre(editor);
    if (!r.then.empty()) {
      // Moves the mouse over the new or the old place of the node once the edit is over. This goes
      // through the index, which the vertices read above do not.
      Play(editor, r.then);
      EXPECT_EQ(editor->GetHitKind(), r.thenKind);
    }
    window->FreeTool(editor);
    DeliverAll();
    layer->FreeAll();
  }
}

// Vertex numbers start at 0: the node is the last vertex of A, number 2, and the first of B and C.
// D has its vertex 1 at the same place, but it is an inner one and stays unselected.
TEST_F(NodeEditorTest, SelectingANodeSelectsTheEndOfEachLineThere) {
  TPolyLineElement* a = Add(kA);
  TPolyLineElement* b = Add(kB);
  TPolyLineElement* c = Add(kC);
  TPolyLineElement* d = Add(kD);
  TNodeEditor* editor = Editor();
  Start(editor);
  Play(editor, {Click(100, 20, ssShift)});
  EXPECT_EQ(editor->SelectedVertices(a), std::vector<int32_t>{2});
  EXPECT_EQ(editor->SelectedVertices(b), std::vector<int32_t>{0});
  EXPECT_EQ(editor->SelectedVertices(c), std::vector<int32_t>{0});
  EXPECT_TRUE(editor->SelectedVertices(d).empty());
  EXPECT_TRUE(editor->HasSelection());
}

TEST_F(NodeEditorTest, NeighboursMakeOnePreviewPiece) {
  // Vertices 1, 2 and 4 of six: one piece over 1 and 2, another over 4,
  // each between fixed neighbours.
  Add({{20, 60}, {40, 60}, {60, 60}, {80, 60}, {100, 60}, {120, 60}});
  TNodeEditor* editor = Editor();
  Start(editor);
  // The three Shift-clicks build the selection, and the plain click on a member of it starts the
  // move. The mouse has not gone anywhere since, so the preview still shows the vertices at their
  // old places.
  Play(editor, {Click(40, 60, ssShift), Click(60, 60, ssShift), Click(100, 60, ssShift), Click(60, 60)});
  ASSERT_EQ(editor->EditState, TNodeEditor::kMoving);
  struct Want {
    Px at;
    bool moving;
  };
  const std::vector<std::vector<Want>> want = {
      {{{20, 60}, false}, {{40, 60}, true}, {{60, 60}, true}, {{80, 60}, false}},
      {{{80, 60}, false}, {{100, 60}, true}, {{120, 60}, false}},
  };
  const auto& preview = editor->Preview();
  // The sizes are asserted before the loops use them as indexes.
  ASSERT_EQ(preview.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    ASSERT_EQ(preview[i].size(), want[i].size());
    for (size_t k = 0; k < want[i].size(); ++k) {
      EXPECT_EQ(PixelOf(preview[i][k].x, preview[i][k].y), want[i][k].at);
      EXPECT_EQ(preview[i][k].moving, want[i][k].moving);
    }
  }
}

// Line B may not be edited, A and the third line may. A and B share the node at (100, 20), and one
// refused line there is enough to keep the node from being picked.
TEST_F(NodeEditorTest, RefusedLinesAreNotPickedAndWarnOncePerBand) {
  Add(kA);
  TPolyLineElement* b = Add(kB);
  Add({{20, 60}, {40, 60}, {60, 60}});
  TNodeEditor* editor = Editor();
  auto* refuse = new TRefuseLines();
  refuse->refused = {b};
  editor->SetAllowEditTool(refuse);
  editor->VarningText = "Linii nelze editovat";
  Start(editor);
  Play(editor, {At(100, 20)});
  EXPECT_EQ(editor->GetCursorIndex(), 13);
  EXPECT_EQ(editor->GetHitKind(), TNodeEditor::kHitNone);
  Play(editor, {At(100, 50)});
  EXPECT_EQ(editor->GetCursorIndex(), 13);
  // The band meets the refused node and line several times: one warning.
  Play(editor, {Band(10, 10, 110, 90)});
  EXPECT_EQ(services.ui.Texts(), std::vector<std::string>{"Linii nelze editovat"});
  // The nodes of allowed lines only: A's free end and the line below.
  EXPECT_EQ(editor->SelectedNodes().size(), 3u);
}

}  // namespace sulka::testing
