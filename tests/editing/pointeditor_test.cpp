// The point editor on a block point layer, driven by the events a map window
// posts on a page of 200 x 100 pixels, with the block point dialog answered by
// the dialog driver. Each case is a sequence of events with the answers of
// the dialog runs it brings and what it must leave: the layer's points (place
// in pixels and angle), the dialog's captions, and the messages to the window
// and the main tool. After every case the layer's index holds exactly the
// layer's points and the editor holds none.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "core/elements/message.h"
#include "editing/editors/mavelpointdialog.h"
#include "editing/editors/pointeditor.h"
#include "editor_fixture.h"
#include "exchange/block/blockelements.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "geometry/projection.h"
#include "geometry/spatial/qtree.h"
#include "render/drawing/strokefont.h"
#include "ui/inputevents.h"

namespace sulka::testing {

namespace {

// The angle a target straight in -X must give. Angles count in radians from +Y to the left, so +Y
// is 0 and -X is a quarter turn.
constexpr double kHalfPi = 1.5707963267948966;

// A point of the layer as the tests compare it: its place rounded to whole pixels and its angle in
// radians.
struct Placed {
  Px at;
  double angle = 0;
  // Lets Contents() sort what it read, so that the expected lists do not depend on where in the
  // layer an edited point is put back. The angle decides between points on the same pixel.
  bool operator<(const Placed& o) const { return at < o.at || (at == o.at && angle < o.angle); }
};

class PointEditorTest : public EditorTest {
 protected:
  // The layer is hung under the object model by the name PNT, which is what makes the default
  // level name of Editor() lead to it.
  void SetUp() override {
    EditorTest::SetUp();
    page_ = NewPageDevice();
    layer = new TPointCollection();
    layer->SetName("PNT");
    world->GetObjectModel()->SetNextElement(layer);
  }
  // The page device hangs on no owner here, so the fixture frees it itself.
  void TearDown() override {
    EditorTest::TearDown();
    page_->Free();
  }

  // Goes through the fixture's own device, not the editor's, so it works before an editor exists
  // and after it is freed. Both devices come from NewPageDevice() and so share one mapping.
  void Model(Px p, double& x, double& y) const { page_->GetProjection()->PageToModelPoint(p.x, p.y, x, y); }

  // Puts a block point into the layer directly, without the editor. The tests call it before
  // Start(), so the editor finds the point already there when it activates.
  TMavelPointElement* AddPoint(Px at, double angle) {
    auto* g = new TPointElement();
    double x = 0, y = 0;
    Model(at, x, y);
    g->SetMinX(x);
    g->SetMinY(y);
    g->Angle = angle;
    auto* p = new TMavelPointElement();
    p->SetGeometry(g);
    layer->AddElement(p);
    return p;
  }

  // An editor set up but not yet active: a test can still change its properties before Start().
  // Without a dialog nothing asks at the end of an edit, and a level name that leads nowhere keeps
  // the editor from activating.
  TPointEditor* Editor(bool withDialog = true, const std::string& level = "WORLD.ObjectModel.PNT") {
    auto* editor = NewEditor<TPointEditor>(false);
    editor->SetName("Body");
    editor->SetDevice(NewPageDevice());
    editor->SetLevelName(level);
    // Three pixels: the cursor cases rest on this, with (62, 42) still on the point at (60, 40)
    // and (65, 40) past it.
    editor->PixelTolerance = 3;
    editor->SetInterpretName("TInterpretMavBodu");
    if (withDialog) editor->SetDialog(new TMavelPointDialog());
    return editor;
  }

  // Delivers what the activation posted, so that a test reads the settled state: EditState 1 with
  // the layer found, 0 without it.
  void Start(TPointEditor* editor) {
    editor->Activate();
    DeliverAll();
  }

  // A drag as the map window makes it, with Shift held from the press.
  void ShiftDrag(TElement* editor, Px from, Px to) {
    // The move comes first so the editor knows what lies under the mouse at the press. DragStart
    // carries no place of its own, just 0, 0; the drag begins where the press was.
    for (auto [code, x, y] : {std::tuple{MessageCode::MouseMove, from.x, from.y},
                              std::tuple{MessageCode::MouseDown, from.x, from.y},
                              std::tuple{MessageCode::DragStart, 0, 0},
                              std::tuple{MessageCode::DragOver, to.x, to.y},
                              std::tuple{MessageCode::DragDrop, to.x, to.y},
                              std::tuple{MessageCode::DragEnd, to.x, to.y}}) {
      TFenraMessage* m = MouseEvent(CodeOf(code), 0, x, y, editor);
      // Shift is down in the whole sequence, the left button from the press on. The Shift at the
      // drop is what stores the point without a dialog.
      m->As<TFenraMouseEvent>()->Shift = ssShift | (code == MessageCode::MouseMove ? 0 : ssLeft);
      Send(editor, m);
    }
  }

  // Reads the layer back in pixels. Rounding takes away the small error of going to model
  // coordinates and back, so places can be compared exactly.
  std::vector<Placed> Contents() const {
    std::vector<Placed> out;
    for (TElement* e : layer->Children()) {
      TGeometry* g = e->As<TGeometryElement>()->GetGeometry();
      const TPagePoint p = page_->GetProjection()->ModelToPagePoint(g->GetX(), g->GetY());
      out.push_back({{static_cast<int32_t>(std::lround(p.X)), static_cast<int32_t>(std::lround(p.Y))}, g->Angle});
    }
    std::sort(out.begin(), out.end());
    return out;
  }

  // Checks the index in two ways. Equal sets show that no point is missing or left over; picking
  // each point at its own place shows that it is also filed there, which the sets would not notice
  // for a moved point.
  void ExpectIndexMatches(TPointEditor* editor) const {
    TRectEntityQTree* tree = editor->LevelTree();
    ASSERT_NE(tree, nullptr);
    std::vector<TElement*> indexed;
    tree->ElementsInWindow(-1e9, -1e9, 1e9, 1e9, 0, indexed);
    const std::set<TElement*> inTree(indexed.begin(), indexed.end());
    const std::set<TElement*> inLayer(layer->Children().begin(), layer->Children().end());
    EXPECT_EQ(inTree, inLayer);
    for (TElement* e : inLayer) {
      auto* r = e->As<TRectEntity>();
      EXPECT_EQ(tree->PickAt(r->GetMinX(), r->GetMinY(), 0.01), e);
    }
  }

  // The captions in the order the dialogs ran. A point that is turned brings two, one before the
  // target is clicked and one after.
  std::vector<std::string> Captions() const {
    std::vector<std::string> out;
    for (const DialogRun& run : DialogDriver::Instance().Runs()) out.push_back(run.caption);
    return out;
  }

  // Ends a case so the next starts clean. The editor goes first and its messages are delivered,
  // because freeing it can put a point in edit back into the layer; the recordings and the layer
  // are emptied after that.
  void Drop(TPointEditor* editor) {
    DialogDriver::Instance().Reset();
    window->FreeTool(editor);
    DeliverAll();
    main->seen.clear();
    window->seen.clear();
    layer->FreeAll();
    services.ui.shown.clear();
  }

  TDevice* page_ = nullptr;
  TPointCollection* layer = nullptr;
};

// Data 0 marks a redraw that names no element; a redraw that names one is not counted.
int RedrawsOfAll(const TMessageRecorder* r) {
  int n = 0;
  for (const Seen& s : r->seen) n += s.code == CodeOf(MessageCode::Redraw) && s.data == 0;
  return n;
}

}  // namespace

TEST_F(PointEditorTest, EventsLeaveTheLayerAsTheDialogDecides) {
  struct Row {
    const char* name;
    std::vector<Ev> events;
    bool shiftDrag;
    // What the dialog runs return, in order: 1 is OK, 2 Storno, 3 deletes the point, 4 closes the
    // dialog so that the next click gives the direction.
    std::vector<int32_t> answers;
    // "Starý" stands for a point that was in the layer, "Nový" for one just made, "Vlastnost bodu"
    // for the attributes shown by a right click.
    std::vector<std::string> captions;
    std::vector<Placed> expected;
    int modified;      // messages 29 to the main tool
    // Messages 34 without an element to the window: a point deleted, moved
    // or turned leaves a mark where it was.
    int redrawsOfAll;
  };
  const Placed old{{60, 40}, 0.5};
  double tx = 0, ty = 0;
  Model({100, 50}, tx, ty);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<Row> rows = {
      {"a right click shows the new points' attributes and changes nothing", {RightAt(100, 50)}, false, {1},
       {"Vlastnost bodu"}, {old}, 0, 0},
      {"a click on empty map makes a point", {ClickAt(100, 50)}, false, {1}, {"Nový"}, {old, {{100, 50}, 0}}, 1, 0},
      {"a new point cancelled is dropped", {ClickAt(100, 50)}, false, {2}, {"Nový"}, {old}, 0, 0},
      {"a new point deleted is dropped", {ClickAt(100, 50)}, false, {3}, {"Nový"}, {old}, 0, 0},
      {"a click on a point with OK keeps it", {ClickAt(61, 41)}, false, {1}, {"Starý"}, {old}, 1, 0},
      {"a dragged point is stored where it was dropped", {DragFrom(60, 40, 120, 70)}, false, {1}, {"Starý"},
       {{{120, 70}, 0.5}}, 1, 1},
      {"a Shift drop stores without the dialog", {DragFrom(60, 40, 120, 70)}, true, {}, {}, {{{120, 70}, 0.5}}, 1, 1},
      {"Storno puts a moved point back", {DragFrom(60, 40, 120, 70)}, false, {2}, {"Starý"}, {old}, 1, 0},
      {"a target in +Y turns the point to 0", {ClickAt(60, 40), MoveTo(60, 10), ClickAt(60, 10)}, false, {4, 1},
       {"Starý", "Starý"}, {{{60, 40}, 0}}, 1, 1},
      {"a target in -X turns it a quarter left", {ClickAt(60, 40), MoveTo(20, 40), ClickAt(20, 40)}, false, {4, 1},
       {"Starý", "Starý"}, {{{60, 40}, kHalfPi}}, 1, 1},
      {"Storno after turning puts the angle back", {ClickAt(60, 40), MoveTo(60, 10), ClickAt(60, 10)}, false,
       {4, 2}, {"Starý", "Starý"}, {old}, 1, 0},
      {"deleting a point posts the change and a redraw", {ClickAt(60, 40)}, false, {3}, {"Starý"}, {}, 1, 1},
      {"a tablet point is a click there", {TabletAt(1, tx, ty)}, false, {1}, {"Nový"}, {old, {{100, 50}, 0}}, 1, 0},
      {"a tablet point without finite coordinates is refused", {TabletAt(1, nan, ty)}, false, {}, {}, {old}, 0, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // A block point filed in its block register keeps its row through
    // every edit that keeps the point.
    TMavelPointElement* registered = AddPoint(old.at, old.angle);
    Register(registered, 5);
    // The handle is kept because the row that deletes the point frees it, and the pointer must not
    // be used after that.
    const int32_t handle = HandleOf(registered);
    TPointEditor* editor = Editor();
    Start(editor);
    ASSERT_EQ(editor->EditState, 1);
    for (int32_t a : r.answers) DialogDriver::Instance().Queue(DialogAnswer().Result(a));
    for (const Ev& e : r.events) {
      if (e.kind == Ev::Drag && r.shiftDrag) ShiftDrag(editor, {e.x, e.y}, {e.x2, e.y2});
      else Run(editor, {e});
    }
    EXPECT_EQ(Captions(), r.captions);
    // An answer left in the queue means that an expected dialog never opened.
    EXPECT_EQ(DialogDriver::Instance().Pending(), 0u);
    const std::vector<Placed> got = Contents();
    ASSERT_EQ(got.size(), r.expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].at, r.expected[i].at) << i;
      EXPECT_NEAR(got[i].angle, r.expected[i].angle, 1e-9) << i;
    }
    // An old point counts as modified even when Storno puts it back; a new point that is dropped
    // does not.
    EXPECT_EQ(main->Count(CodeOf(MessageCode::ProjectModified)), r.modified);
    EXPECT_EQ(RedrawsOfAll(window), r.redrawsOfAll);
    EXPECT_EQ(editor->EditState, 1);
    EXPECT_EQ(editor->EditedPoint(), nullptr);
    ExpectIndexMatches(editor);
    // After the deleting row the handle finds nothing and the check is skipped. In the other rows
    // the point must still have its number 5.
    if (ElementByHandle(handle)) EXPECT_EQ(OrigNoOf(handle), 5);
    // Compares pointers, not texts, which works because r refers into rows. The last row is the
    // refused tablet point, which must tell the window why with one status text.
    if (r.name == rows.back().name) {
      EXPECT_EQ(window->Count(CodeOf(MessageCode::StatusText)), 1);
    }
    Drop(editor);
  }
}

TEST_F(PointEditorTest, TheCursorSaysWhatIsUnderTheMouse) {
  struct Row {
    const char* name;
    std::vector<Ev> events;
    int32_t cursor;
  };
  const std::vector<Row> rows = {
      {"empty map", {MoveTo(100, 50)}, 0},
      {"on a point", {MoveTo(60, 40)}, 1},
      {"within the tolerance", {MoveTo(62, 42)}, 1},
      {"beyond it", {MoveTo(65, 40)}, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    AddPoint({60, 40}, 0);
    TPointEditor* editor = Editor();
    Start(editor);
    Run(editor, r.events);
    EXPECT_EQ(editor->GetCursorIndex(), r.cursor);
    Drop(editor);
  }
  // A drag shows whether the point is new or old.
  for (auto [at, cursor] : {std::pair{Px{100, 50}, 2}, std::pair{Px{60, 40}, 3}}) {
    AddPoint({60, 40}, 0);
    TPointEditor* editor = Editor();
    Start(editor);
    Run(editor, {MoveTo(at.x, at.y)});
    Mouse(editor, MessageCode::MouseDown, 0, at.x, at.y);
    Mouse(editor, MessageCode::DragStart, 0, 0, 0);
    EXPECT_EQ(editor->GetCursorIndex(), cursor);
    DialogDriver::Instance().Queue(DialogAnswer().Result(2));
    Mouse(editor, MessageCode::DragDrop, 0, at.x, at.y);
    // Storno drops the new point or puts the old one back, so the cursor again shows what is under
    // the mouse: 2 becomes 0 over empty map, 3 becomes 1 over the point.
    EXPECT_EQ(editor->GetCursorIndex(), cursor - 2);
    Drop(editor);
  }
}

TEST_F(PointEditorTest, WithoutItsLayerTheEditorDoesNotActivate) {
  TPointEditor* editor = Editor(true, "WORLD.ObjectModel.NENI");
  Start(editor);
  EXPECT_FALSE(editor->GetActive());
  EXPECT_EQ(editor->EditState, 0);
  Run(editor, {ClickAt(100, 50)});
  EXPECT_TRUE(DialogDriver::Instance().Runs().empty());
  EXPECT_EQ(layer->GetCount(), 0);
  // The one report comes from the failed activation; the click on the inactive editor adds none.
  EXPECT_EQ(services.ui.shown.size(), 1u);
}

TEST_F(PointEditorTest, WithoutADialogTheFinishStores) {
  AddPoint({60, 40}, 0.5);
  TPointEditor* editor = Editor(false);
  Start(editor);
  Run(editor, {ClickAt(100, 50), DragFrom(60, 40, 120, 70)});
  const std::vector<Placed> got = Contents();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].at, (Px{100, 50}));
  EXPECT_EQ(got[1].at, (Px{120, 70}));
  // A point made by a click must be a block point too, not a plain geometry element.
  for (TElement* e : layer->Children()) EXPECT_NE(e->As<TMavelPointElement>(), nullptr);
  ExpectIndexMatches(editor);
  Drop(editor);
}

TEST_F(PointEditorTest, APointInEditGoesBackWhenTheEditorGoes) {
  AddPoint({60, 40}, 0.5);
  TPointEditor* editor = Editor();
  Start(editor);
  // Result 4 leaves the edit open, waiting for a target, and the point stays out of the layer
  // meanwhile.
  DialogDriver::Instance().Queue(DialogAnswer().Result(4));
  Run(editor, {ClickAt(60, 40), MoveTo(60, 10)});
  EXPECT_EQ(editor->EditState, 4);
  EXPECT_EQ(layer->GetCount(), 0);
  window->FreeTool(editor);
  DeliverAll();
  const std::vector<Placed> got = Contents();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].at, (Px{60, 40}));
  // The move to (60, 10) had pointed the point at angle 0; freeing the editor must bring back the
  // angle from before the edit.
  EXPECT_DOUBLE_EQ(got[0].angle, 0.5);
}

TEST_F(PointEditorTest, TheInterpretComesFromItsClassName) {
  struct Row {
    const char* name;
    const char* className;
    const char* read;
    size_t reports;
  };
  for (const Row& r : {Row{"a point interpret", "TInterpretMavBodu", "TInterpretMavBodu", 0},
                       Row{"no such class", "TNeniTakova", "", 1}, Row{"no interpret", "TPointElement", "", 1},
                       Row{"none", "", "", 0}}) {
    SCOPED_TRACE(r.name);
    TPointEditor* editor = Editor();
    // Editor() has already set an interpret name, so reports are counted from here.
    services.ui.shown.clear();
    // A name that is no class, or a class that is no interpret, leaves the property empty and is
    // reported once. An empty name is simply no interpret and needs no report.
    editor->SetPropertyText("InterpretName", r.className);
    EXPECT_EQ(editor->GetPropertyText("InterpretName"), r.read);
    EXPECT_EQ(services.ui.shown.size(), r.reports);
    // Without an interpret points are still placed.
    DialogDriver::Instance().Queue(DialogAnswer().Result(1));
    Start(editor);
    Run(editor, {ClickAt(100, 50)});
    EXPECT_EQ(layer->GetCount(), 1);
    Drop(editor);
  }
}

TEST_F(PointEditorTest, AMissingSymbolFontListIsReportedOnce) {
  const std::string before = ServiceDirectory();
  const std::filesystem::path empty = std::filesystem::temp_directory_path() / "sulka_pointeditor_nofonts";
  std::filesystem::create_directories(empty);
  SetServiceDirectory(empty.string());
  TPointEditor* editor = Editor();
  Start(editor);
  for (int i = 0; i < 3; ++i) DialogDriver::Instance().Queue(DialogAnswer().Result(1));
  // Two new points and a drag of the first one, so three dialogs and two points at the end.
  Run(editor, {ClickAt(100, 50), ClickAt(40, 20), DragFrom(100, 50, 150, 80)});
  EXPECT_EQ(layer->GetCount(), 2);
  // The list is missing for all three edits, yet the user is told once.
  ASSERT_EQ(services.ui.shown.size(), 1u);
  EXPECT_NE(services.ui.shown[0].text.find("Fonty.txt"), std::string::npos);
  // The service directory outlives the test, so the old one is put back for the tests that follow.
  SetServiceDirectory(before);
  Drop(editor);
}

}  // namespace sulka::testing
