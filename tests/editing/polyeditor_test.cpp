// The line and shape editors driven by the events a map window posts:
// moves, clicks, drags, keys and tablet points on a page of 200 x 100
// pixels where ten pixels are a metre. Each case is a sequence of events
// and what it must leave: the vertices (in pixels), the current vertex, the
// cursor, the messages to the window and the main tool, Modified.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/elements/classbuilder.h"
#include "core/elements/message.h"
#include "core/elements/valueelements.h"
#include "editing/editors/linedialog.h"
#include "editing/editors/polyeditor.h"
#include "editor_fixture.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "geometry/projection.h"
#include "geometry/qt/qtcanvas.h"
#include "render/drawing/bitmapdevice.h"
#include "render/recording_canvas.h"
#include "geometry/spatial/qtree.h"
#include "geometry/spatial/snapping.h"
#include "geometry/spatial/snaptools.h"
#include "shell/confirmdialog.h"
#include "ui/desktop.h"
#include "ui/inputevents.h"

namespace sulka::testing {

// Answers a fixed verdict for the permission tests.
class TVerdictTool : public TBooleanTool {
  SULKA_CLASS(TVerdictTool, TBooleanTool)
 public:
  TVerdictTool() = default;
  // The answer is whatever the test put into verdict; nothing about the line is looked at.
  void DoIt() override { Result = verdict; }
  // True permits, which is also the default.
  bool verdict = true;
};
SULKA_DEFINE_CLASS(TVerdictTool, "EditingTests") {}

// A snap tool that fails, for the failure texts.
class TFailingSnapTool : public TPointLineSnapTool {
  SULKA_CLASS(TFailingSnapTool, TPointLineSnapTool)
 public:
  TFailingSnapTool() = default;
  // The text must come out again in the message shown to the user, which
  // AFailedDragIsReportedAndEditingGoesOn checks.
  void DoIt() override { throw std::runtime_error("chňapák selhal"); }
};
SULKA_DEFINE_CLASS(TFailingSnapTool, "EditingTests") {}

namespace {

class PolyEditorTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    // The headless desktop is shared by the tests and keeps its list of sounds, so a beep from an
    // earlier test would be counted here.
    TheHeadlessDesktop().sounds.clear();
  }

  // Makes an editor with a page device of its own. With withPick it also listens to the fixture's
  // pick tool, which PickLine() needs. The name "Editor" matters: it is the caption under which
  // the question about unsaved changes appears.
  template <class T> T* Editor(bool withPick = false) {
    T* editor = NewEditor<T>(withPick);
    editor->SetName("Editor");
    editor->SetDevice(NewPageDevice());
    return editor;
  }

  static TPageProjection* Projection(TPolyElementEditor* editor) { return editor->GetDevice()->GetProjection(); }

  // Gives the vertices in whole pixels, of the given line or else of the line being edited. The
  // result is empty both when there is no line at work and when the line has no vertices; tests
  // that must tell these apart look at Working().
  static std::vector<Px> Vertices(TPolyElementEditor* editor, TPolyElement* line = nullptr) {
    std::vector<Px> out;
    TPolyElement* w = line ? line : editor->Working();
    if (!w) return out;
    for (int i = 0; i < w->GetCoordsCount(); ++i) {
      const TPagePoint p = Projection(editor)->ModelToPagePoint(w->GetCoordX(i), w->GetCoordY(i));
      out.push_back({static_cast<int32_t>(std::lround(p.X)), static_cast<int32_t>(std::lround(p.Y))});
    }
    return out;
  }

  // A line of the vertices given in pixels, with no owner.
  static TPolyLineElement* LineAt(TPolyElementEditor* editor, const std::vector<Px>& pts) {
    // Pixels are turned into model points through the editor's own projection, so Vertices() with
    // the same editor gives the same pixels back.
    auto* line = new TPolyLineElement();
    for (const Px& p : pts) {
      double x = 0, y = 0;
      Projection(editor)->PageToModelPoint(p.x, p.y, x, y);
      line->AddXY(x, y);
    }
    // The bounds are computed from the vertices in one go, after the last one is in.
    line->RecalculateBoundsFromCoords();
    return line;
  }

  // A line of the layer at the pixels, picked by the editor's pick tool.
  TPolyLineElement* PickLine(TPolyElementEditor* editor, TEntity* layer, const std::vector<Px>& pts) {
    // Picking only posts; the editor has the line after DeliverAll(). From then on the line is out
    // of its layer until the edit ends. The returned pointer stays good as long as the edit does
    // not delete the line.
    TPolyLineElement* line = LineAt(editor, pts);
    layer->SetNextElement(line);
    pick->Pick(line);
    DeliverAll();
    return line;
  }

  // The permission tools answering so.
  static void Permit(TPolyElementEditor* editor, bool mayDelete, bool mayChange) {
    // One tool answers for deleting the whole line, the other for changing its shape, so a case
    // can forbid one and allow the other.
    auto* del = new TVerdictTool();
    del->verdict = mayDelete;
    auto* change = new TVerdictTool();
    change->verdict = mayChange;
    editor->SetAllowDeleteTool(del);
    editor->SetAllowChangeGeometryTool(change);
  }

  // The editor of a case goes; so do the dialog answers the case left.
  void Drop(TPolyElementEditor* editor) {
    // Reset() also forgets the dialogs that ran, so the next case can count its runs from zero.
    DialogDriver::Instance().Reset();
    window->FreeTool(editor);
    DeliverAll();
  }

  // Collects from the messages to the window, in the order they arrived; what went to the main
  // tool is not in it.
  std::vector<std::string> Texts(int32_t code) const {
    std::vector<std::string> out;
    for (const Seen& s : window->seen)
      if (s.code == code) out.push_back(s.text);
    return out;
  }
};

// A pixel's model point.
void ModelOf(TPolyElementEditor* editor, int32_t px, int32_t py, double& x, double& y) {
  // Ten pixels are a metre and column 100 is x = 500, so column 40 gives x = 494 and column 160
  // gives x = 506.
  editor->GetDevice()->GetProjection()->PageToModelPoint(px, py, x, y);
}

// --- drawing a new line: clicks, drags and keys ------------------------

struct NewLineCase {
  const char* name;
  std::vector<Ev> events;
  std::vector<Px> vertices;
  // Index of the current vertex, the one that Delete takes; -1 when the line has none.
  int32_t current;
  // 0 is nothing under the mouse, 1 a vertex, 2 a segment. It stays as the last mouse event left
  // it: after Delete at (60, 20) it is still 1, though that vertex is gone.
  int32_t cursor;
  bool modified;
};

// A new line grows at its end until vertex 0 is clicked; then it grows at the start. With (20, 20)
// and (60, 20), a click on (20, 20) followed by one at (20, 60) puts the new vertex in front, and
// the current index stays 0. Backspace takes from whichever end is growing.
TEST_F(PolyEditorTest, DrawsANewLine) {
  using namespace vk;
  const std::vector<NewLineCase> cases = {
      {"clicks append", {ClickAt(20, 20), ClickAt(60, 20), ClickAt(60, 60)}, {{20, 20}, {60, 20}, {60, 60}}, 2, 0, true},
      {"a click on vertex 0 makes the start grow",
       {ClickAt(20, 20), ClickAt(60, 20), ClickAt(20, 20), ClickAt(20, 60)},
       {{20, 60}, {20, 20}, {60, 20}},
       0,
       0,
       true},
      {"Backspace removes the growing end", {ClickAt(20, 20), ClickAt(60, 20), ClickAt(60, 60), Press(Back)}, {{20, 20}, {60, 20}}, 1, 0, true},
      {"Backspace at the start", {ClickAt(20, 20), ClickAt(60, 20), ClickAt(20, 20), Press(Back)}, {{60, 20}}, 0, 1, true},
      {"Backspace on one vertex does nothing", {ClickAt(20, 20), Press(Back)}, {{20, 20}}, 0, 0, true},
      {"Delete removes the current vertex",
       {ClickAt(20, 20), ClickAt(60, 20), ClickAt(100, 20), ClickAt(60, 20), Press(Delete)},
       {{20, 20}, {100, 20}},
       1,
       1,
       true},
      {"a segment drag inserts one vertex",
       {ClickAt(20, 20), ClickAt(100, 20), DragFrom(60, 20, 60, 60)},
       {{20, 20}, {60, 60}, {100, 20}},
       1,
       2,
       true},
      {"a vertex drag moves it", {ClickAt(20, 20), ClickAt(100, 20), DragFrom(20, 20, 30, 80)}, {{30, 80}, {100, 20}}, 0, 1, true},
      {"the cursor over a segment", {ClickAt(20, 20), ClickAt(100, 20), MoveTo(60, 21)}, {{20, 20}, {100, 20}}, 1, 2, true},
      {"the cursor over nothing", {ClickAt(20, 20), ClickAt(100, 20), MoveTo(60, 80)}, {{20, 20}, {100, 20}}, 1, 0, true},
      {"Shift and Ctrl+Enter on two vertices finishes unclosed", {ClickAt(20, 20), ClickAt(100, 20), Press(Return, ssCtrl | ssShift)}, {}, -1, 0, false},
      {"R only redraws", {ClickAt(20, 20), Press('R'), Press(114)}, {{20, 20}}, 0, 0, true},
  };
  for (const NewLineCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto* editor = Editor<TPolyLineEditor>();
    // Without this an editor that has no picked line does not begin one of its own on a click.
    editor->CanCreateNewObject = true;
    Run(editor, c.events);
    // For the finishing row the empty list means that the edit ended and a fresh line without
    // vertices is at work. Where finished lines go is tested with a store tool in
    // FinishingStoresThroughTheStoreTool.
    EXPECT_EQ(Vertices(editor), c.vertices);
    EXPECT_EQ(editor->CurrentIndex, c.current);
    EXPECT_EQ(editor->GetCursorIndex(), c.cursor);
    EXPECT_EQ(editor->Modified, c.modified);
    Drop(editor);
  }
}

TEST_F(PolyEditorTest, DraggingTheLastVertexOntoTheFirstClosesExactly) {
  struct Row {
    const char* name;
    std::vector<Ev> events;
    bool closed;
  };
  // Vertex 0 at (20, 20); the last vertex is dropped two pixels beside it
  // (within twice the marker) or nine pixels away (not).
  const std::vector<Row> rows = {
      {"three vertices", {ClickAt(20, 20), ClickAt(100, 20), ClickAt(100, 80), DragFrom(100, 80, 22, 21)}, true},
      {"many vertices",
       {ClickAt(20, 20), ClickAt(40, 20), ClickAt(60, 20), ClickAt(80, 20), ClickAt(100, 50), ClickAt(60, 80),
        DragFrom(60, 80, 21, 22)},
       true},
      {"too far", {ClickAt(20, 20), ClickAt(100, 20), ClickAt(100, 80), DragFrom(100, 80, 29, 20)}, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    auto* editor = Editor<TPolyLineEditor>();
    editor->CanCreateNewObject = true;
    Run(editor, r.events);
    TPolyElement* w = editor->Working();
    ASSERT_NE(w, nullptr);
    const int last = w->GetCoordsCount() - 1;
    // Compared exactly and in model coordinates. The drop at (22, 21) is not on vertex 0, so
    // equality shows that the last vertex took over the coordinates of the first and is not merely
    // near it.
    const bool same = w->GetCoordX(last) == w->GetCoordX(0) && w->GetCoordY(last) == w->GetCoordY(0);
    EXPECT_EQ(same, r.closed);
    // The sign that the ring can be closed belongs to the drag and must be gone after the drop,
    // closed or not.
    EXPECT_FALSE(editor->RingClosable);
    Drop(editor);
  }
}

// A drag redraws only what moves with the vertex: whatever the drags did,
// the overlay erased leaves the picture as it was.
TEST_F(PolyEditorTest, DragsLeaveTheOverlayWhole) {
  struct Row {
    const char* name;
    std::vector<Ev> events;
  };
  const std::vector<Row> rows = {
      {"the last vertex about", {DragFrom(100, 80, 150, 30), DragFrom(150, 30, 120, 90)}},
      {"onto vertex 0 and back", {DragFrom(100, 80, 21, 21)}},
      {"a middle vertex over the others", {DragFrom(100, 20, 20, 50), DragFrom(20, 50, 180, 95)}},
      {"vertex 0, the growing end", {ClickAt(20, 20), DragFrom(20, 20, 99, 79)}},
      {"a segment", {DragFrom(60, 20, 60, 90)}},
      {"off the page and back", {DragFrom(100, 80, 260, -40), DragFrom(260, -40, 100, 60)}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // Real bitmaps are needed here, since the test compares the bytes of the picture.
    Services().Install(QtBitmapServices());
    auto* device = new TImageCanvasDevice();
    device->SetBitmap(CreateBitmap(200, 100).release());
    device->SetOwnsBitmap(true);
    // The bitmap is already in the device, so the page used for the projection is that of the 200
    // x 100 picture. The centre (500, 300) and the scale make ten pixels a metre.
    device->GetProjection()->Recalculate({500, 300}, device->GetPage(), 1000);
    TBitmap* picture = device->GetBitmap();
    // An uneven background: byte 10 of row 3 is 70 + 39 = 109, and larger sums wrap at 256. On a
    // plain one, pixels put back from the wrong place could go unnoticed.
    for (int32_t y = 0; y < picture->Height(); ++y)
      for (int32_t i = 0; i < picture->RowBytes(); ++i) picture->ScanLine(y)[i] = static_cast<uint8_t>(i * 7 + y * 13);
    auto* editor = NewEditor<TPolyLineEditor>(false);
    editor->SetDevice(device);
    editor->CanCreateNewObject = true;
    // Copies the whole picture row by row, each row with its full RowBytes().
    const auto bytes = [&] {
      std::vector<uint8_t> out;
      for (int32_t y = 0; y < picture->Height(); ++y)
        out.insert(out.end(), picture->ScanLine(y), picture->ScanLine(y) + picture->RowBytes());
      return out;
    };
    // Taken before the first click, while nothing of the editor is drawn.
    const std::vector<uint8_t> before = bytes();
    Run(editor, {ClickAt(20, 20), ClickAt(100, 20), ClickAt(100, 80)});
    // Drawing the overlay a second time takes it away. After the clicks it is on the picture, so
    // this call must bring back the first bytes; the next call puts it on again, because the drags
    // expect to find it there.
    editor->DrawEdited();
    ASSERT_TRUE(bytes() == before) << "after the clicks";
    editor->DrawEdited();
    Run(editor, r.events);
    // Guards the last check: if the editor drew nothing at all, the picture would be unchanged
    // too.
    EXPECT_NE(bytes(), before);
    // Erases the overlay as it stands after the drags. Any piece that a drag drew and did not take
    // back, or erased twice, remains as a difference.
    editor->DrawEdited();
    EXPECT_TRUE(bytes() == before);
    Drop(editor);
  }
}

TEST_F(PolyEditorTest, ShowsTheCrossWhileTheEndIsOverTheOtherEnd) {
  auto* editor = Editor<TPolyLineEditor>();
  editor->CanCreateNewObject = true;
  Run(editor, {ClickAt(20, 20), ClickAt(100, 20), ClickAt(100, 80)});
  // No move is needed before this press, as the last click was on the same vertex.
  Mouse(editor, MessageCode::MouseDown, 0, 100, 80);
  Mouse(editor, MessageCode::DragStart, 0, 0, 0);
  // Three pixels beside vertex 0, near enough to close the ring. The next event, at (40, 40), is
  // too far, so the sign must go out again during the same drag.
  Mouse(editor, MessageCode::DragOver, 0, 23, 20);
  EXPECT_TRUE(editor->RingClosable);
  Mouse(editor, MessageCode::DragOver, 0, 40, 40);
  EXPECT_FALSE(editor->RingClosable);
}

TEST_F(PolyEditorTest, ASegmentDragInsertsOneVertexOnly) {
  auto* editor = Editor<TPolyLineEditor>();
  editor->CanCreateNewObject = true;
  Run(editor, {ClickAt(20, 20), ClickAt(100, 20)});
  // The move tells the editor that a segment, not a vertex, is under the mouse, so the drag
  // inserts.
  Mouse(editor, MessageCode::MouseMove, 0, 60, 20);
  Mouse(editor, MessageCode::MouseDown, 0, 60, 20);
  Mouse(editor, MessageCode::DragStart, 0, 0, 0);
  // Twenty drag events, from row 22 to row 60. The first may insert a vertex and the others must
  // move that same one, or the line would end with more than three.
  for (int y = 22; y <= 60; y += 2) Mouse(editor, MessageCode::DragOver, 0, 60, y);
  EXPECT_EQ(Vertices(editor), (std::vector<Px>{{20, 20}, {60, 60}, {100, 20}}));
  EXPECT_EQ(editor->CurrentIndex, 1);
}

// The text is the whole length, a colon and the length of the last segment, in metres. Clicks at
// (20, 20), (60, 20) and (60, 50) make segments of 4 m and 3 m, so it ends as "7:3".
TEST_F(PolyEditorTest, ReportsTheLength) {
  struct Row {
    const char* name;
    std::vector<Ev> events;
    std::string last;
  };
  const std::vector<Row> rows = {
      {"two vertices", {ClickAt(20, 20), ClickAt(60, 20)}, "4:4"},
      {"three vertices", {ClickAt(20, 20), ClickAt(60, 20), ClickAt(60, 50)}, "7:3"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    window->seen.clear();
    auto* editor = Editor<TPolyLineEditor>();
    editor->CanCreateNewObject = true;
    Run(editor, r.events);
    const std::vector<std::string> texts = Texts(CodeOf(MessageCode::LengthText));
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back(), r.last);
    // The number before the colon must be what GetLength() returns.
    EXPECT_DOUBLE_EQ(editor->GetLength(), std::stod(r.last.substr(0, r.last.find(':'))));
    Drop(editor);
  }
  // Without a line the text is "0:0"; the shape editor says nothing.
  window->seen.clear();
  // This editor may not create a line, so after deleting and finishing it has none, and
  // ShowStatus() must cope with that.
  auto* bare = Editor<TPolyLineEditor>();
  bare->DeleteObject();
  bare->Activate();
  bare->FinishEdit();
  bare->ShowStatus();
  DeliverAll();
  EXPECT_EQ(Texts(CodeOf(MessageCode::LengthText)).back(), "0:0");
  // Cleared so that the shape editor is judged by its own messages alone.
  window->seen.clear();
  auto* shape = Editor<TShapeEditor>();
  shape->CanCreateNewObject = true;
  Run(shape, {ClickAt(20, 20), ClickAt(60, 20)});
  EXPECT_TRUE(Texts(CodeOf(MessageCode::LengthText)).empty());
}

// The shape is a polygon from three vertices on, the line never is; the
// shape's second vertex is a polyline.
TEST_F(PolyEditorTest, TheShapeIsDrawnAsAPolygon) {
  struct Row {
    const char* name;
    bool shape;
    int clicks;
    bool polygon, polyline;
  };
  const std::vector<Row> rows = {
      {"shape of two", true, 2, false, true},
      {"shape of three", true, 3, true, false},
      {"line of three", false, 3, false, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    TRecordingCanvas canvas;
    auto* device = new TCanvasDevice();
    device->SetCanvas(&canvas);
    device->GetProjection()->Recalculate({500, 300}, device->GetPage(), 1000);
    // The cast gives both branches one pointer type, which the conditional operator needs.
    TPolyElementEditor* editor = r.shape ? static_cast<TPolyElementEditor*>(NewEditor<TShapeEditor>(false))
                                         : NewEditor<TPolyLineEditor>(false);
    editor->SetDevice(device);
    editor->CanCreateNewObject = true;
    const Px at[] = {{20, 20}, {60, 20}, {60, 60}};
    for (int i = 0; i < r.clicks; ++i) Run(editor, {ClickAt(at[i].x, at[i].y)});
    // The clicks have drawn too; the list is emptied so that it holds just the calls of the one
    // DrawEdited() below.
    canvas.Calls.clear();
    editor->DrawEdited();
    bool polygon = false, polyline = false;
    for (const std::string& c : canvas.Drawn()) {
      polygon = polygon || c.rfind("Polygon", 0) == 0;
      // The markers are closed paths of five points; the outline has fewer.
      polyline = polyline || (c.rfind("Polyline", 0) == 0 && std::count(c.begin(), c.end(), ' ') < 5);
    }
    EXPECT_EQ(polygon, r.polygon);
    EXPECT_EQ(polyline, r.polyline);
    // The device goes with the editor; the canvas is this case's.
    device->SetCanvas(nullptr);
    Drop(editor);
  }
}

TEST_F(PolyEditorTest, ShapeAreaAndPolygon) {
  auto* shape = Editor<TShapeEditor>();
  shape->CanCreateNewObject = true;
  // Two vertices enclose nothing, so the area is 0 until the third is clicked.
  Run(shape, {ClickAt(20, 20), ClickAt(60, 20)});
  EXPECT_EQ(shape->GetArea(), 0);
  Run(shape, {ClickAt(60, 60)});
  EXPECT_DOUBLE_EQ(shape->GetArea(), 8);  // 4 m x 4 m / 2
  // The length is that of the two clicked sides, 4 m + 4 m. The side that would close the triangle
  // is not counted.
  EXPECT_DOUBLE_EQ(shape->GetLength(), 8);
  // A sliver below 1e-7 reads 0.
  TPolyElement* w = shape->Working();
  // Moves the third vertex to within 1e-9 of the second. With the base of 4 m the area becomes
  // about 2e-9, under the limit, and must read as exactly 0.
  w->SetCoordY(2, w->GetCoordY(1) + 1e-9);
  w->SetCoordX(2, w->GetCoordX(1) + 1e-9);
  EXPECT_EQ(shape->GetArea(), 0);
}

// --- ending the edit -----------------------------------------------------

TEST_F(PolyEditorTest, FinishingStoresThroughTheStoreTool) {
  struct Row {
    const char* name;
    std::vector<Ev> events;
    size_t stored;    // lines in the layer
    int storedCount;  // vertices of the stored line
    // How often the main tool is told that the project changed: once for a stored line, not at all
    // when nothing was stored.
    int posts29;
  };
  // Closing adds a vertex equal to the first, so three clicks store four vertices. The tablet
  // points are given in metres; button 1 adds a vertex and button 4 finishes.
  const std::vector<Row> rows = {
      {"Ctrl+Enter", {ClickAt(20, 20), ClickAt(60, 20), Press(vk::Return, ssCtrl)}, 1, 2, 1},
      {"Ctrl+Shift+Enter closes first", {ClickAt(20, 20), ClickAt(60, 20), ClickAt(60, 60), Press(vk::Return, ssCtrl | ssShift)}, 1, 4, 1},
      {"one vertex is never stored", {ClickAt(20, 20), Press(vk::Return, ssCtrl)}, 0, 0, 0},
      {"tablet button 4", {TabletAt(1, 501, 301), TabletAt(1, 505, 301), TabletAt(4, 0, 0)}, 1, 2, 1},
      {"Esc on an unchanged edit stores without asking", {Press(vk::Escape)}, 0, 0, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    main->seen.clear();
    window->seen.clear();
    TOwnerEntity* layer = Layer("LIN");
    auto* store = new TStoreInto();
    store->target = layer;
    auto* editor = Editor<TPolyLineEditor>();
    editor->CanCreateNewObject = true;
    editor->SetStoreTool(store);
    Run(editor, r.events);
    ASSERT_EQ(static_cast<size_t>(layer->GetCount()), r.stored);
    if (r.stored) {
      auto* line = layer->GetElement(0)->As<TPolyElement>();
      ASSERT_NE(line, nullptr);
      EXPECT_EQ(line->GetCoordsCount(), r.storedCount);
      EXPECT_EQ(window->Count(CodeOf(MessageCode::Redraw)), 1);
      // The editor starts a new line of its own.
      EXPECT_NE(editor->Working(), line);
    }
    EXPECT_EQ(main->Count(CodeOf(MessageCode::ProjectModified)), r.posts29);
    // Because the editor may create lines, it has an empty one ready after each of these endings,
    // unmodified, so that the next Esc does not ask.
    EXPECT_NE(editor->Working(), nullptr);
    EXPECT_EQ(editor->Working()->GetCoordsCount(), 0);
    EXPECT_FALSE(editor->Modified);
    EXPECT_TRUE(DialogDriver::Instance().Runs().empty());
    Drop(editor);
  }
}

TEST_F(PolyEditorTest, EscOnAChangedEditAsks) {
  struct Row {
    const char* name;
    int32_t answer;
    // What CanCloseActive() must return: true lets the caller close, false holds it back because
    // the user wants to go on editing.
    bool canClose;
    std::vector<Px> left;  // vertices of the line in the layer afterwards
    bool stillEditing;
  };
  const std::vector<Row> rows = {
      {"&Ne restores the line", kResultNo, true, {{20, 20}, {100, 20}}, false},
      {"&Ano stores it", kResultYes, true, {{30, 80}, {100, 20}}, false},
      {"&Storno keeps editing and fails the close", kResultStorno, false, {}, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    main->seen.clear();
    TOwnerEntity* layer = Layer("LIN");
    auto* editor = Editor<TPolyLineEditor>(true);
    // The question put to the user; the caption comes from the editor's name.
    editor->ConfirmText = "Uložit změny?";
    TPolyLineElement* line = PickLine(editor, layer, {{20, 20}, {100, 20}});
    ASSERT_EQ(editor->Working(), line);
    EXPECT_EQ(layer->GetCount(), 0);  // taken out while edited
    // Moving vertex 0 from (20, 20) to (30, 80) makes the edit a changed one. Which of the two
    // places is in the layer at the end tells whether the answer saved or restored.
    Run(editor, {DragFrom(20, 20, 30, 80)});
    ASSERT_TRUE(editor->Modified);
    // Queued before the call, since the dialog runs inside CanCloseActive().
    DialogDriver::Instance().Queue().Expect("Editor").Result(r.answer);
    EXPECT_EQ(editor->CanCloseActive(), r.canClose);
    ASSERT_EQ(DialogDriver::Instance().Runs().size(), 1u);
    EXPECT_EQ(DialogDriver::Instance().Runs()[0].caption, "Editor");
    if (r.stillEditing) {
      EXPECT_EQ(editor->Working(), line);
      EXPECT_TRUE(editor->Modified);
      // The line stays out of the layer while the edit goes on, so the layer is still empty.
      EXPECT_EQ(layer->GetCount(), 0);
    } else {
      ASSERT_EQ(layer->GetCount(), 1);
      EXPECT_EQ(Vertices(editor, line), r.left);
      // This editor may not create lines, so once the picked one is back it has nothing at work.
      EXPECT_EQ(editor->Working(), nullptr);
    }
    Drop(editor);
  }
}

TEST_F(PolyEditorTest, NoRestoresTheOrientationOfAReversedLine) {
  auto* editor = Editor<TPolyLineEditor>(true);
  TOwnerEntity* layer = Layer("LIN");
  TPolyLineElement* line = LineAt(editor, {{20, 20}, {60, 20}, {100, 20}});
  layer->SetNextElement(line);
  auto* area = new TPolyLineAreaElement();
  // The area uses the line along its own direction, origin true. When the line is reversed this
  // flag must turn as well, or the area would run through the line the wrong way.
  area->AddLine(line, true);
  world->GetObjectModel()->SetNextElement(area);
  pick->Pick(line);
  DeliverAll();
  Run(editor, {Press(vk::Return, ssCtrl | ssAlt)});  // reverses, then finishes
  EXPECT_EQ(Vertices(editor, line), (std::vector<Px>{{100, 20}, {60, 20}, {20, 20}}));
  EXPECT_FALSE(area->GetLineOrigin(0));
  // The second edit begins with the line already reversed. "No" must lead back to this state, not
  // to the one before the first edit.
  pick->Pick(line);
  DeliverAll();
  editor->SwapDirection();
  // Swapping counts as a change, so Esc asks, and the answer undoes the swap in the vertices and
  // in the area's flag together.
  DialogDriver::Instance().Queue().Result(kResultNo);
  Run(editor, {Press(vk::Escape)});
  EXPECT_EQ(Vertices(editor, line), (std::vector<Px>{{100, 20}, {60, 20}, {20, 20}}));
  EXPECT_FALSE(area->GetLineOrigin(0));
  EXPECT_FALSE(editor->Reversed);
}

// A line picked out of an area of lines goes back with the direction it
// had there; one reversed meanwhile with the other direction.
TEST_F(PolyEditorTest, APickedLineGoesBackWithItsDirection) {
  struct Row {
    const char* name;
    bool origin;
    std::vector<Ev> events;
    // The flag the area must hold for the line once it is back.
    bool after;
  };
  const std::vector<Row> rows = {
      {"unchanged, along", true, {Press(vk::Escape)}, true},
      {"unchanged, against", false, {Press(vk::Escape)}, false},
      {"reversed", true, {Press(vk::Return, ssCtrl | ssAlt)}, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    auto* editor = Editor<TPolyLineEditor>(true);
    // An untouched line in front, so that the picked one has index 1. A line simply put back at
    // the beginning would be noticed.
    TPolyLineElement* first = LineAt(editor, {{10, 10}, {20, 20}});
    TPolyLineElement* line = LineAt(editor, {{20, 20}, {60, 20}, {100, 20}});
    auto* area = new TPolyLineAreaElement();
    area->AddLine(first, true);
    area->AddLine(line, r.origin);
    world->GetObjectModel()->SetNextElement(area);
    pick->Pick(line);
    DeliverAll();
    // The picked line is taken out of the area during the edit; the other one stays.
    ASSERT_EQ(area->GetCount(), 1);
    Run(editor, r.events);
    ASSERT_EQ(area->GetCount(), 2);
    ASSERT_EQ(area->GetElement(1), line);
    EXPECT_EQ(area->GetLineOrigin(1), r.after);
    // Reversing the picked line must not touch the flag of its neighbour.
    EXPECT_TRUE(area->GetLineOrigin(0));
    Drop(editor);
  }
}

TEST_F(PolyEditorTest, AFailedDragIsReportedAndEditingGoesOn) {
  auto* editor = Editor<TPolyLineEditor>();
  editor->CanCreateNewObject = true;
  Run(editor, {ClickAt(20, 20), ClickAt(100, 20)});
  auto* snap = new TFailingSnapTool();
  // Both switches are on so that the drag really asks the snap tool, which then throws.
  snap->SnapToLine = snap->SnapToLinePoint = true;
  editor->SetSnapTool(snap);
  Mouse(editor, MessageCode::MouseDown, 0, 100, 20);
  Mouse(editor, MessageCode::DragStart, 0, 0, 0);
  Mouse(editor, MessageCode::DragOver, 0, 100, 60);
  ASSERT_FALSE(services.ui.Texts().empty());
  // The error is shown as a message and does not leave the event handler, so the test itself goes
  // on.
  EXPECT_EQ(services.ui.Texts().back(), "Měření: chňapák selhal");
  editor->SetSnapTool(nullptr);
  Run(editor, {ClickAt(60, 80)});
  // Two vertices from before and the one just clicked: the failed drag, which never got its drop,
  // neither lost one nor added one.
  EXPECT_EQ(Vertices(editor).size(), 3u);
}

TEST_F(PolyEditorTest, WhileWaitingForAPickEscDropsTheEdit) {
  auto* editor = Editor<TPolyLineEditor>();
  editor->CanCreateNewObject = true;
  Run(editor, {ClickAt(20, 20), ClickAt(100, 20)});
  // Set by hand while a changed line is at work; an editor normally starts in state 2. In this
  // state Esc throws the two vertices away without the question it asks in an ordinary changed
  // edit.
  editor->EditState = 1;
  Run(editor, {Press(vk::Delete), Press(vk::Escape)});
  EXPECT_FALSE(editor->Modified);
  ASSERT_NE(editor->Working(), nullptr);
  EXPECT_EQ(editor->Working()->GetCoordsCount(), 0);
  EXPECT_TRUE(DialogDriver::Instance().Runs().empty());
}

// --- the object dialog -----------------------------------------------------

TEST_F(PolyEditorTest, TheDialogsResults) {
  struct Row {
    const char* name;
    int32_t result;
    std::vector<Px> vertices;  // of the working line afterwards
    size_t stored;
  };
  const std::vector<Row> rows = {
      {"1 finishes", kResultOK, {}, 1},
      {"3 deletes the new line", kLineResultDeleteLine, {}, 0},
      {"4 deletes the current vertex", kLineResultDeletePoint, {{20, 20}, {60, 20}}, 0},
      {"5 closes", kLineResultClose, {{20, 20}, {60, 20}, {60, 60}, {20, 20}}, 0},
      {"6 goes on", kLineResultContinue, {{20, 20}, {60, 20}, {60, 60}}, 0},
      {"9 swaps", kLineResultSwap, {{60, 60}, {60, 20}, {20, 20}}, 0},
      {"2 cancels (asks, &Ne drops the new line)", kResultStorno, {}, 0},
      {"an unknown result cancels too", 42, {}, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    TOwnerEntity* layer = Layer("LIN");
    auto* store = new TStoreInto();
    store->target = layer;
    auto* editor = Editor<TPolyLineEditor>();
    editor->CanCreateNewObject = true;
    editor->SetStoreTool(store);
    editor->AllowSwapDirection = true;
    auto* snap = new TPointLineSnapTool();
    editor->SetSnapTool(snap);
    auto* dialog = new TLineDialog();
    editor->SetDialog(dialog);
    Run(editor, {ClickAt(20, 20), ClickAt(60, 20), ClickAt(60, 60)});
    // The dialog must open where the desktop's mouse is, checked below by its left and top, and
    // not at the place of the event.
    TheHeadlessDesktop().mouse = {300, 200};
    DialogDriver::Instance().Queue().Expect("Nová linie").Result(r.result);
    // Used by the cancelling rows, where the changed line brings the question about saving. In the
    // other rows it stays in the queue until Drop() clears it.
    DialogDriver::Instance().Queue().Expect("Editor").Result(kResultNo);
    Run(editor, {RightAt(60, 60)});
    // At least one, as the rows that cancel run a second dialog.
    ASSERT_GE(DialogDriver::Instance().Runs().size(), 1u);
    EXPECT_EQ(DialogDriver::Instance().Runs()[0].caption, "Nová linie");
    // The editor hands its snap tool and its permission to swap to the dialog before showing it.
    EXPECT_EQ(dialog->GetSnapTool(), snap);
    EXPECT_TRUE(dialog->AllowSwapDirection);
    EXPECT_EQ(dialog->GetLeft(), 300);
    EXPECT_EQ(dialog->GetTop(), 200);
    EXPECT_EQ(Vertices(editor), r.vertices);
    EXPECT_EQ(static_cast<size_t>(layer->GetCount()), r.stored);
    Drop(editor);
  }
}

TEST_F(PolyEditorTest, AnExistingLineOpensTheOldLineDialogWithItsPermissions) {
  struct Row {
    const char* name;
    bool mayDelete, mayChange;
  };
  for (const Row& r : std::vector<Row>{{"free", true, true}, {"fixed shape", true, false}, {"protected", false, false}}) {
    SCOPED_TRACE(r.name);
    TOwnerEntity* layer = Layer("LIN");
    auto* editor = Editor<TPolyLineEditor>(true);
    // The permissions are in place before the line is picked.
    Permit(editor, r.mayDelete, r.mayChange);
    auto* dialog = new TLineDialog();
    editor->SetDialog(dialog);
    PickLine(editor, layer, {{20, 20}, {100, 20}});
    // A picked line gets the caption "Stará linie", a newly drawn one "Nová linie". The result to
    // continue changes nothing, so the dialog's fields can be read afterwards.
    DialogDriver::Instance().Queue().Expect("Stará linie").Result(kLineResultContinue);
    Run(editor, {RightAt(20, 20)});
    ASSERT_EQ(DialogDriver::Instance().Runs().size(), 1u);
    EXPECT_EQ(DialogDriver::Instance().Runs()[0].caption, "Stará linie");
    // The dialog must carry the verdicts of the two permission tools, each in its own field.
    EXPECT_EQ(dialog->GetFreeToDelete(), r.mayDelete);
    EXPECT_EQ(dialog->GetFreeToChangeGeometry(), r.mayChange);
    Drop(editor);
  }
}

// A picked feature is edited through its geometry and goes back into its
// layer changed; so does a bare line. Either change asks for a save.
TEST_F(PolyEditorTest, APickedFeatureOrLineGoesBackChanged) {
  for (bool asFeature : {true, false}) {
    SCOPED_TRACE(asFeature ? "feature" : "bare line");
    main->seen.clear();
    TOwnerEntity* layer = Layer("LIN");
    auto* editor = Editor<TPolyLineEditor>(true);
    TPolyLineElement* line = LineAt(editor, {{20, 20}, {100, 20}});
    // What is picked and what is edited differ for a feature: the layer holds the feature, while
    // the editor works on the line inside it.
    TElement* picked = line;
    if (asFeature) {
      auto* feature = new TGeometryElement();
      feature->SetGeometry(line);
      picked = feature;
    }
    layer->SetNextElement(picked);
    pick->Pick(picked);
    DeliverAll();
    EXPECT_EQ(editor->Working(), line);
    // The feature is remembered so that it, and not its bare geometry, returns to the layer. For a
    // bare line there is no such element.
    EXPECT_EQ(editor->GetEditedElement(), asFeature ? picked : nullptr);
    EXPECT_FALSE(editor->GetNewObject());
    Run(editor, {DragFrom(100, 20, 100, 80), Press(vk::Return, ssCtrl)});
    ASSERT_EQ(layer->GetCount(), 1);
    // The same object must come back, not a copy, so that whatever refers to it still holds.
    EXPECT_EQ(layer->GetElement(0), picked);
    EXPECT_EQ(Vertices(editor, line), (std::vector<Px>{{20, 20}, {100, 80}}));
    EXPECT_EQ(main->Count(CodeOf(MessageCode::ProjectModified)), 1);
    EXPECT_EQ(editor->Working(), nullptr);
    Drop(editor);
  }
}

// "vytvořit kopii linie": the edit goes on on a copy; the picked line goes
// back as it was and the copy is what the store tool gets.
TEST_F(PolyEditorTest, ACopyOfAPickedLine) {
  TOwnerEntity* layer = Layer("LIN");
  // A second layer for the store tool, so that the copy and the picked line cannot be confused.
  TOwnerEntity* stored = Layer("NEW");
  auto* editor = Editor<TPolyLineEditor>(true);
  auto* store = new TStoreInto();
  store->target = stored;
  editor->SetStoreTool(store);
  editor->SetDialog(new TLineDialog());
  TPolyLineElement* line = PickLine(editor, layer, {{20, 20}, {100, 20}});
  DialogDriver::Instance().Queue().Expect("Stará linie").Result(kLineResultCreateCopy);
  Run(editor, {RightAt(20, 20)});
  ASSERT_NE(editor->Working(), nullptr);
  // From the dialog on, the editor works on another object, and the drag below must not reach the
  // picked line.
  EXPECT_NE(editor->Working(), line);
  Run(editor, {DragFrom(100, 20, 100, 80), Press(vk::Return, ssCtrl)});
  ASSERT_EQ(layer->GetCount(), 1);
  // The picked line is back in its layer with its old vertices; the moved vertex is found in the
  // copy alone.
  EXPECT_EQ(Vertices(editor, line), (std::vector<Px>{{20, 20}, {100, 20}}));
  ASSERT_EQ(stored->GetCount(), 1);
  auto* copy = stored->GetElement(0)->As<TPolyElement>();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(Vertices(editor, copy), (std::vector<Px>{{20, 20}, {100, 80}}));
}

// The lines under a point of the point finder's tree, each once.
TEST_F(PolyEditorTest, CollectsTheLinesUnderThePoint) {
  struct Row {
    const char* name;
    double tolerance;
    int found;
  };
  // No events are sent here: the test sets the point finder by hand and calls the collecting step
  // directly.
  auto* editor = Editor<TPolyLineEditor>();
  auto* tree = new TRectEntityQTree();
  world->GetObjectModel()->SetNextElement(tree);
  // Three lines through (500, 300), one beside it.
  for (const auto& [x1, y1, x2, y2] : std::vector<std::array<double, 4>>{
           {490, 300, 510, 300}, {500, 290, 500, 310}, {490, 290, 510, 310}, {490, 305, 510, 305}}) {
    auto* line = new TPolyLineElement();
    line->AddXY(x1, y1);
    line->AddXY(x2, y2);
    line->RecalculateBoundsFromCoords();
    world->GetObjectModel()->SetNextElement(line);
    tree->SetNextRectEntity(line);
  }
  // The fourth line runs at y = 305, 5 m from the point, so a tolerance of 6 reaches it and 1 does
  // not. With tolerance 0 nothing is found, not even the lines that pass exactly through the
  // point.
  for (const Row& r : std::vector<Row>{{"within 1", 1, 3}, {"within 6", 6, 4}, {"no tolerance", 0, 0}}) {
    SCOPED_TRACE(r.name);
    TFindRectEntityInQTreeByXY* finder = editor->GetPointFinder();
    finder->SetInput(tree);
    finder->X = 500;
    finder->Y = 300;
    finder->Tolerance = r.tolerance;
    editor->CollectFoundElements();
    // The list is filled anew on each call: the counts are 3, 4 and 0, not sums.
    EXPECT_EQ(editor->GetFoundList()->GetCount(), r.found);
  }
}

// --- mends: deleting, protected lines --------------------------------------

TEST_F(PolyEditorTest, DeletingAnExistingLineTellsTheMapAndTheProject) {
  struct Row {
    const char* name;
    std::vector<Ev> events;
  };
  const std::vector<Row> rows = {
      {"Ctrl+Delete", {Press(vk::Delete, ssCtrl)}},
      {"tablet button 3", {TabletAt(3, 0, 0)}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    main->seen.clear();
    window->seen.clear();
    TOwnerEntity* layer = Layer("LIN");
    auto* editor = Editor<TPolyLineEditor>(true);
    TPolyLineElement* line = LineAt(editor, {{20, 20}, {100, 20}});
    layer->SetNextElement(line);
    // Taken while the line exists; after the deletion the pointer must not be used, and a handle
    // that finds nothing shows that the line was really freed, not just taken out of the layer.
    const int32_t lineHandle = HandleOf(line);
    pick->Pick(line);
    DeliverAll();
    Run(editor, r.events);
    EXPECT_EQ(layer->GetCount(), 0);
    EXPECT_EQ(ElementByHandle(lineHandle), nullptr);
    EXPECT_EQ(main->Count(CodeOf(MessageCode::ProjectModified)), 1);
    EXPECT_GE(window->Count(CodeOf(MessageCode::Redraw)), 1);
    Drop(editor);
  }
}

TEST_F(PolyEditorTest, ALineShortenedBelowTwoVerticesLeavesTheMap) {
  TOwnerEntity* layer = Layer("LIN");
  auto* editor = Editor<TPolyLineEditor>(true);
  TPolyLineElement* line = LineAt(editor, {{20, 20}, {100, 20}});
  layer->SetNextElement(line);
  const int32_t lineHandle = HandleOf(line);
  pick->Pick(line);
  DeliverAll();
  // The click makes (100, 20) the current vertex, Delete leaves one vertex, and finishing finds
  // too few for a line. The picked line is then deleted, not put back, and the project counts as
  // modified.
  Run(editor, {ClickAt(100, 20), Press(vk::Delete), Press(vk::Return, ssCtrl)});
  EXPECT_EQ(layer->GetCount(), 0);
  EXPECT_EQ(ElementByHandle(lineHandle), nullptr);
  EXPECT_EQ(main->Count(CodeOf(MessageCode::ProjectModified)), 1);
}

TEST_F(PolyEditorTest, AProtectedLineRefusesChanges) {
  struct Row {
    const char* name;
    std::vector<Ev> events;
    bool mayDelete, mayChange;
    std::vector<Px> left;
    // The text the window must show for the refusal; null marks the case where the change is
    // allowed.
    const char* status;
  };
  const std::vector<Row> rows = {
      {"Ctrl+Delete", {Press(vk::Delete, ssCtrl)}, false, false, {{20, 20}, {60, 20}, {100, 20}}, "Linii nelze zrušit."},
      {"tablet 3", {TabletAt(3, 0, 0)}, false, false, {{20, 20}, {60, 20}, {100, 20}}, "Linii nelze zrušit."},
      {"Delete", {ClickAt(60, 20), Press(vk::Delete)}, true, false, {{20, 20}, {60, 20}, {100, 20}}, "Tvar linie nelze měnit."},
      {"Backspace", {Press(vk::Back)}, true, false, {{20, 20}, {60, 20}, {100, 20}}, "Tvar linie nelze měnit."},
      {"tablet 2", {ClickAt(60, 20), TabletAt(2, 0, 0)}, true, false, {{20, 20}, {60, 20}, {100, 20}}, "Tvar linie nelze měnit."},
      {"a vertex drag", {DragFrom(60, 20, 60, 70)}, true, false, {{20, 20}, {60, 20}, {100, 20}}, "Tvar linie nelze měnit."},
      {"a click beside the line", {ClickAt(60, 70)}, true, false, {{20, 20}, {60, 20}, {100, 20}}, "Tvar linie nelze měnit."},
      {"tablet 1", {TabletAt(1, 0, 0)}, true, false, {{20, 20}, {60, 20}, {100, 20}}, "Tvar linie nelze měnit."},
      {"Ctrl+Shift+Enter", {Press(vk::Return, ssCtrl | ssShift)}, true, false, {{20, 20}, {60, 20}, {100, 20}}, "Tvar linie nelze měnit."},
      {"Ctrl+Alt+Enter", {Press(vk::Return, ssCtrl | ssAlt)}, true, false, {{20, 20}, {60, 20}, {100, 20}}, "Tvar linie nelze měnit."},
      {"a free line lets Delete go", {ClickAt(60, 20), Press(vk::Delete)}, true, true, {{20, 20}, {100, 20}}, nullptr},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    window->seen.clear();
    // Both recordings are cleared for each row, since the checks below count exactly one text and
    // one beep.
    TheHeadlessDesktop().sounds.clear();
    TOwnerEntity* layer = Layer("LIN");
    auto* editor = Editor<TPolyLineEditor>(true);
    Permit(editor, r.mayDelete, r.mayChange);
    TPolyLineElement* line = PickLine(editor, layer, {{20, 20}, {60, 20}, {100, 20}});
    Run(editor, r.events);
    // Read from the line itself. This is possible in all the rows because none of them deletes it.
    EXPECT_EQ(Vertices(editor, line), r.left);
    const std::vector<std::string> status = Texts(CodeOf(MessageCode::StatusText));
    if (r.status) {
      // One refusal for one gesture: even the drag, which is a series of events, gives a single
      // text and a single beep.
      ASSERT_EQ(status.size(), 1u);
      EXPECT_EQ(status[0], r.status);
      EXPECT_EQ(TheHeadlessDesktop().sounds.size(), 1u);
      // A refused command must not end the edit either; the finishing keys that would close or
      // reverse the line leave it at work.
      EXPECT_EQ(editor->Working(), line);
    } else {
      EXPECT_TRUE(status.empty());
    }
    Drop(editor);
  }
}

// --- snapping and the tablet -------------------------------------------------

TEST_F(PolyEditorTest, SnapsOntoOtherLines) {
  // Another line across the page at row 50, from column 40 to 160.
  struct Row {
    const char* name;
    std::vector<Ev> events;
    Px added;
    // Checked for rows that end with a click; for the tablet rows the value is not looked at. 3 is
    // a snap onto a vertex, -1 a cursor the editor does not have.
    int32_t cursor;
    std::vector<DesktopSound> sounds;
  };
  // This editor just lends its projection, to find the model points of the other line's ends.
  auto* probe = Editor<TPolyLineEditor>();
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  ModelOf(probe, 40, 50, x0, y0);
  ModelOf(probe, 160, 50, x1, y1);
  const std::vector<Row> rows = {
      {"onto a vertex", {ClickAt(10, 10), ClickAt(41, 52)}, {40, 50}, 3, {}},
      // Cursor 4 is not registered here: the window gets its default cursor.
      {"onto a segment", {ClickAt(10, 10), ClickAt(90, 52)}, {90, 50}, -1, {}},
      {"nothing near", {ClickAt(10, 10), ClickAt(90, 90)}, {90, 90}, 0, {}},
      {"Space switches snapping off", {Press(vk::Space), ClickAt(10, 10), ClickAt(41, 52)}, {41, 52}, 0, {}},
      {"Shift switches segment snapping off", {Press(vk::Shift), ClickAt(10, 10), ClickAt(90, 52)}, {90, 52}, 0, {}},
      {"a tablet vertex snap beeps", {ClickAt(10, 10), TabletAt(1, x0 + 0.1, y0 + 0.1)}, {40, 50}, 0, {DesktopSound::Asterisk}},
      {"a tablet segment snap beeps otherwise", {ClickAt(10, 10), TabletAt(1, 505, y0 + 0.1)}, {150, 50}, 0, {DesktopSound::Exclamation}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    TheHeadlessDesktop().sounds.clear();
    window->seen.clear();
    // Each row has a tree of its own, so the snap tool finds one line there, whatever the rows
    // before left in the object model.
    auto* tree = new TRectEntityQTree();
    world->GetObjectModel()->SetNextElement(tree);
    auto* other = new TPolyLineElement();
    other->AddXY(x0, y0);
    other->AddXY(x1, y1);
    other->RecalculateBoundsFromCoords();
    world->GetObjectModel()->SetNextElement(other);
    tree->SetNextRectEntity(other);
    auto* snap = new TPointLineSnapTool();
    snap->SetFrameQT(tree);
    // All on at the start, so pressing Space or Shift in a row switches the matching kind of
    // snapping off.
    snap->SnapToLine = snap->SnapToLinePoint = snap->SnapToLineBody = true;
    // Half a metre is five pixels. The click at (41, 52) is about two pixels from the end at (40,
    // 50) and snaps; the ones at (10, 10) and (90, 90) are forty pixels away and do not.
    snap->SnapDistance = 0.5;
    auto* editor = Editor<TPolyLineEditor>();
    editor->CanCreateNewObject = true;
    editor->SetSnapTool(snap);
    Run(editor, r.events);
    ASSERT_EQ(Vertices(editor).size(), 2u);
    EXPECT_EQ(Vertices(editor)[1], r.added);
    if (r.events.back().kind == Ev::Click) {
      EXPECT_EQ(editor->GetCursorIndex(), r.cursor);
      int32_t shown = -1;
      // Keeps the cursor of the last such message, the one the window is left with.
      for (const Seen& seen : window->seen)
        if (seen.code == CodeOf(MessageCode::CursorChanged)) shown = seen.cursor;
      if (r.cursor < 0) {
        EXPECT_EQ(shown, 0);
      }
    }
    // Snapped clicks are silent. A tablet user may not be watching the screen, so there a vertex
    // and a segment each have their own sound.
    EXPECT_EQ(TheHeadlessDesktop().sounds, r.sounds);
    Drop(editor);
  }
}

TEST_F(PolyEditorTest, TabletPointsThatAreNoNumbersAreRefused) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // One bad coordinate is enough to refuse the point, whichever of the two it is.
  for (const auto& [x, y] : std::vector<std::pair<double, double>>{{nan, 300}, {500, inf}, {-inf, nan}}) {
    auto* editor = Editor<TPolyLineEditor>();
    editor->CanCreateNewObject = true;
    window->seen.clear();
    // The first point is good and is taken, so the count of 1 shows that the second alone was
    // refused, and with a single status text.
    Run(editor, {TabletAt(1, 501, 301), TabletAt(1, x, y)});
    EXPECT_EQ(editor->Working()->GetCoordsCount(), 1);
    EXPECT_EQ(Texts(CodeOf(MessageCode::StatusText)), std::vector<std::string>{"Bod z tabletu nemá platné souřadnice."});
    Drop(editor);
  }
}

// --- cursors, the point menu, long lines --------------------------------------

TEST_F(PolyEditorTest, RegistersFourCursorsAndThePointMenu) {
  auto* editor = Editor<TPolyLineEditor>();
  // The indexes run from 0 to 3, which is why a snap onto a segment, with cursor 4, leaves the
  // editor without one.
  EXPECT_EQ(editor->GetCursors()->GetCount(), 4);
  EXPECT_EQ(editor->Color, 0xC0C0C0);
  EXPECT_EQ(editor->EditState, 2);
  TheHeadlessDesktop().menus.clear();
  // The desktop answers the menu with item 2, counted from 0: the third one, "Potvrzení". Choosing
  // it finishes the edit, so the line of two vertices ends up in the layer.
  TheHeadlessDesktop().menuChoices = {2};
  editor->CanCreateNewObject = true;
  Run(editor, {ClickAt(20, 20), ClickAt(60, 20)});
  TOwnerEntity* layer = Layer("LIN");
  auto* store = new TStoreInto();
  store->target = layer;
  editor->SetStoreTool(store);
  // The two coordinates are shown as the first menu items, with a decimal comma.
  editor->X = 1.5;
  editor->Y = 2.25;
  editor->ShowPointMenu(10, 20);
  ASSERT_EQ(TheHeadlessDesktop().menus.size(), 1u);
  EXPECT_EQ(TheHeadlessDesktop().menus[0].items, (std::vector<std::string>{"X=1,5", "Y=2,25", "Potvrzení"}));
  EXPECT_EQ(layer->GetCount(), 1);
}

TEST_F(PolyEditorTest, ALongLineStaysUsable) {
  auto* editor = Editor<TPolyLineEditor>(true);
  TOwnerEntity* layer = Layer("LIN");
  auto* line = new TPolyLineElement();
  // A zigzag of vertices a millimetre apart in x, from 400 to just under 500.
  for (int i = 0; i < 100000; ++i) line->AddXY(400 + i * 0.001, 290 + (i % 2) * 0.001);
  line->RecalculateBoundsFromCoords();
  layer->SetNextElement(line);
  pick->Pick(line);
  DeliverAll();
  // The moves make the editor search all the vertices for one under the mouse. The click then adds
  // a vertex and Backspace takes it off, so the count must be back at 100000.
  Run(editor, {MoveTo(190, 90), MoveTo(10, 10), ClickAt(190, 90), Press(vk::Back)});
  EXPECT_EQ(line->GetCoordsCount(), 100000);
}

}  // namespace
}  // namespace sulka::testing
