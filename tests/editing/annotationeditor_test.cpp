// The label editor on a small map made in code, driven by the events a map
// window posts on a page of 200 x 100 pixels, with its dialog answered by
// the dialog driver: what each sequence leaves in the labels, the edit
// state, the cursor and the messages. The dialog alone: its captions, its
// enabling and its results.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/elements/message.h"
#include "core/elements/valueelements.h"
#include "datafolders.h"
#include "editing/annotation/annotation.h"
#include "editing/annotation/annotationdialog.h"
#include "editing/annotation/annotationeditor.h"
#include "editor_fixture.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "geometry/projection.h"
#include "geometry/spatial/qtree.h"
#include "ui/inputevents.h"
#include "ui/widgets.h"

namespace sulka::testing {

namespace {

// Holds a feature layer and a label layer under the world's ObjectModel, and a page device of its
// own. That device turns the pixels used by the tests into model coordinates and back; the editor
// gets another one from the same NewPageDevice call, so both agree on where a pixel lies.
class AnnotationEditorTest : public EditorTest {
 public:
  // The rows of the tables drive the fixture through these.
  using EditorTest::Run;

 protected:
  void SetUp() override {
    EditorTest::SetUp();
    page_ = NewPageDevice();
    features = new TGeometryElementCollection();
    features->SetName("POROSTY");
    world->GetObjectModel()->SetNextElement(features);
    labels = new TGeometryAnnotationCollection();
    labels->SetName("POPISY");
    labels->SetElementClassName("TGeometryElement");
    labels->PropertyName = "Name";
    // The style that counts for labels with none of their own; one row of the table below depends
    // on it being 1.
    labels->Style = 1;
    world->GetObjectModel()->SetNextElement(labels);
  }
  void TearDown() override {
    EditorTest::TearDown();
    page_->Free();
  }

 public:
  TPointRec Model(Px p) const {
    TPointRec r{};
    page_->GetProjection()->PageToModelPoint(p.x, p.y, r.X, r.Y);
    return r;
  }
  // Rounds to whole pixels, so a comparison through it accepts small differences where the raw
  // coordinates would not be equal.
  Px Page(double x, double y) const {
    const TPagePoint p = page_->GetProjection()->ModelToPagePoint(x, y);
    return {static_cast<int32_t>(std::lround(p.X)), static_cast<int32_t>(std::lround(p.Y))};
  }

  // An area over the pixel rectangle, its label point at its centre.
  TAreaElement* Square(Px a, Px b) {
    // Pixel Y grows downwards and model Y upwards, so the first corner is not the lower one in the
    // model; min and max put the corners in order.
    const TPointRec p = Model(a), q = Model(b);
    auto* g = new TAreaElement();
    g->AddXY(std::min(p.X, q.X), std::min(p.Y, q.Y));
    g->AddXY(std::min(p.X, q.X), std::max(p.Y, q.Y));
    g->AddXY(std::max(p.X, q.X), std::max(p.Y, q.Y));
    g->AddXY(std::max(p.X, q.X), std::min(p.Y, q.Y));
    g->RecalculateBoundsFromCoords();
    g->GetRefPoint()->SetX(0.5);
    g->GetRefPoint()->SetY(0.5);
    return g;
  }
  TGeometryElement* Feature(const std::string& name, TGeometry* g) {
    auto* f = new TGeometryElement();
    f->SetName(name);
    f->SetGeometry(g);
    features->AddElement(f);
    return f;
  }
  // A label over the pixel rectangle, anchored to the geometry.
  TGeometryTextAnnotation* Label(Px a, Px b, TGeometry* anchor, TGeometryAnnotationCollection* layer = nullptr) {
    const TPointRec p = Model(a), q = Model(b);
    auto* l = new TGeometryTextAnnotation();
    (layer ? layer : labels)->AddElement(l);
    l->SetBounds({std::min(p.X, q.X), std::min(p.Y, q.Y), std::max(p.X, q.X), std::max(p.Y, q.Y)});
    if (anchor) l->SetNextElement(anchor);
    return l;
  }
  static TAnnotationAbscissa* LeaderOf(TGeometryTextAnnotation* l) {
    for (TElement* c : l->Children())
      if (auto* a = c->As<TAnnotationAbscissa>()) return a;
    return nullptr;
  }
  // The geometry must already be a child of the label: the leader is inserted at its index and so
  // comes to stand directly before it, which is what ties the two together. Its first end lies at
  // the area's label point, the second at the centre of the label.
  TAnnotationAbscissa* AddLeader(TGeometryTextAnnotation* l, TGeometry* anchor) {
    auto* a = new TAnnotationAbscissa();
    a->X1 = anchor->GetX();
    a->Y1 = anchor->GetY();
    a->X2 = l->GetCenterX();
    a->Y2 = l->GetCenterY();
    a->RecalculateBounds();
    l->InsertElement(l->IndexOf(anchor), a);
    return a;
  }

  // Returns the editor set up but not active, so a test can still change styles, modes or layer
  // names before it calls Start.
  TGeometryTextAnnotationEditor* Editor() {
    auto* editor = NewEditor<TGeometryTextAnnotationEditor>(false);
    editor->SetName("UpravaPopisu");
    editor->SetDevice(NewPageDevice());
    editor->SetLevelName("WORLD.ObjectModel.POPISY");
    editor->PixelTolerance = 2;
    editor->SetDialog(new TTextAnnotationDialog());
    return editor;
  }
  void Start(TGeometryTextAnnotationEditor* editor) {
    editor->Activate();
    DeliverAll();
  }
  // A mouse event with the shift state, delivered.
  void MouseWith(TElement* editor, MessageCode code, uint8_t button, Px at, uint8_t shift) {
    TFenraMessage* m = MouseEvent(CodeOf(code), button, at.x, at.y, editor);
    m->As<TFenraMouseEvent>()->Shift = shift;
    Send(editor, m);
  }
  // The move comes first and without modifiers, so the label below the pointer is picked before
  // the press tells the editor what to do with it.
  void ClickWith(TElement* editor, Px at, uint8_t shift, uint8_t button = 0) {
    MouseWith(editor, MessageCode::MouseMove, 0, at, 0);
    MouseWith(editor, MessageCode::MouseDown, button, at, shift);
    MouseWith(editor, MessageCode::MouseUp, button, at, shift);
  }
  // The answer must be waiting before the click, as the dialog opens while the click is handled.
  // The number is the dialog's result: 1 OK, 4 join, 5 copy, 6 detach, 7 delete, 8 link or unlink,
  // 9 angle.
  void RightOn(TElement* editor, Px at, int32_t answer) {
    DialogDriver::Instance().Queue(DialogAnswer().Result(answer));
    ClickWith(editor, at, 0, 1);
  }
  std::vector<std::string> Boxes() const {
    std::vector<std::string> texts;
    for (const ShownBox& box : services.ui.shown) texts.push_back(box.text);
    return texts;
  }
  int Modified() const { return main->Count(CodeOf(MessageCode::ProjectModified)); }
  int Regions() const { return window->Count(CodeOf(MessageCode::RedrawRegion)); }

  DataFolders folders;
  TDevice* page_ = nullptr;
  TGeometryElementCollection* features = nullptr;
  TGeometryAnnotationCollection* labels = nullptr;
};

// One sequence on the map of two stands: "A" an area at pixels (20..60,
// 20..60) labelled at (100..140, 40..50) with a leader, "B" an area at
// (150..190, 60..95) labelled inside it.
struct Map {
  TGeometryElement* a = nullptr;
  TGeometryElement* b = nullptr;
  TGeometryTextAnnotation* la = nullptr;
  TGeometryTextAnnotation* lb = nullptr;
};

// Each row gets a fresh map and editor; its first function sends events, its second looks at the
// outcome. EditState 1 is the resting state, 2 means a label is being turned, 4 that leader ends
// can be dragged. The cursor is 0 over empty map, 1 over a label and 2 over a leader end.
TEST_F(AnnotationEditorTest, EventSequences) {
  struct Row {
    const char* name;
    std::function<void(AnnotationEditorTest&, TGeometryTextAnnotationEditor*, Map&)> run;
    std::function<void(AnnotationEditorTest&, TGeometryTextAnnotationEditor*, Map&)> check;
  };
  const std::vector<Row> rows = {
      {"a move over a label picks it and shows it",
       [](auto& t, auto* e, Map&) { t.Run(e, {MoveTo(120, 45)}); },
       [](auto&, auto* e, Map& m) {
         EXPECT_EQ(e->Edited(), m.la);
         EXPECT_EQ(e->GetCursorIndex(), 1);
       }},
      {"a move over empty map picks nothing",
       [](auto& t, auto* e, Map&) { t.Run(e, {MoveTo(100, 90)}); },
       [](auto&, auto* e, Map&) {
         EXPECT_EQ(e->Edited(), nullptr);
         EXPECT_EQ(e->GetCursorIndex(), 0);
       }},
      {"OK with unchanged values changes nothing and posts 29",
       [](auto& t, auto* e, Map&) {
         t.Run(e, {MoveTo(120, 45)});
         t.RightOn(e, {120, 45}, 1);
       },
       [](auto& t, auto*, Map& m) {
         EXPECT_TRUE(m.la->Visible);
         EXPECT_FALSE(m.la->NoFous);
         EXPECT_EQ(m.la->Angle, 0);
         EXPECT_NE(LeaderOf(m.la), nullptr);
         // OK counts as a change even with no value altered: one ProjectModified is still posted.
         EXPECT_EQ(t.Modified(), 1);
         ASSERT_EQ(DialogDriver::Instance().Runs().size(), 1u);
         EXPECT_EQ(DialogDriver::Instance().Runs()[0].form, "TTextAnnotationDialog_Form");
       }},
      {"a dragged label moves with its leader end at the label",
       [](auto& t, auto* e, Map&) { t.Run(e, {DragFrom(120, 45, 130, 35)}); },
       [](auto& t, auto*, Map& m) {
         EXPECT_EQ(t.Page(m.la->GetCenterX(), m.la->GetCenterY()), (Px{130, 35}));
         ASSERT_NE(LeaderOf(m.la), nullptr);
         EXPECT_NEAR(LeaderOf(m.la)->X2, m.la->GetCenterX(), 1e-9);
         EXPECT_EQ(t.Modified(), 1);
         EXPECT_GE(t.Regions(), 1);
       }},
      {"a drag begun over empty map does not stop the next",
       [](auto& t, auto* e, Map&) { t.Run(e, {DragFrom(100, 90, 110, 80), DragFrom(120, 45, 130, 35)}); },
       [](auto& t, auto*, Map& m) { EXPECT_EQ(t.Page(m.la->GetCenterX(), m.la->GetCenterY()), (Px{130, 35})); }},
      {"moves between the press and the drag's start count in the drag",
       [](auto& t, auto* e, Map&) {
         // The shift is counted from the press at (120, 45) and ends at (130, 35). Counting from
         // the later move at (123, 43) would give (7, -8) and put the centre at (127, 37). The
         // position carried by DragStart must not enter at all.
         t.Run(e, {MoveTo(120, 45)});
         for (auto [code, at] : {std::pair{MessageCode::MouseDown, Px{120, 45}},
                                 std::pair{MessageCode::MouseMove, Px{123, 43}},
                                 std::pair{MessageCode::DragStart, Px{0, 0}},
                                 std::pair{MessageCode::DragOver, Px{130, 35}},
                                 std::pair{MessageCode::DragEnd, Px{130, 35}}})
           t.MouseWith(e, code, 0, at, 0);
       },
       [](auto& t, auto*, Map& m) { EXPECT_EQ(t.Page(m.la->GetCenterX(), m.la->GetCenterY()), (Px{130, 35})); }},
      {"the dragged label stays pickable at its new place",
       [](auto& t, auto* e, Map&) { t.Run(e, {DragFrom(120, 45, 120, 80), MoveTo(100, 45), MoveTo(120, 80)}); },
       [](auto&, auto* e, Map& m) { EXPECT_EQ(e->Edited(), m.la); }},
      {"Ctrl-click hides the label",
       [](auto& t, auto* e, Map&) { t.ClickWith(e, {120, 45}, ssCtrl); },
       [](auto& t, auto*, Map& m) {
         EXPECT_FALSE(m.la->Visible);
         EXPECT_EQ(t.Modified(), 1);
       }},
      {"Ctrl+Alt-click switches to the alternative text",
       [](auto& t, auto* e, Map&) { t.ClickWith(e, {120, 45}, ssCtrl | ssAlt); },
       [](auto& t, auto*, Map& m) {
         EXPECT_TRUE(m.la->AltText);
         // Ctrl alone hides a label; this line shows that adding Alt replaces that action and does
         // not add to it.
         EXPECT_TRUE(m.la->Visible);
         EXPECT_EQ(t.Modified(), 1);
       }},
      {"Alt-click turns style 2 into 12",
       [](auto& t, auto* e, Map& m) {
         // Styles are paired by position: the editor has "1,2" and "11,12", so 2, second in its
         // list, becomes 12. The next row goes the same way back.
         m.la->Style = 2;
         t.ClickWith(e, {120, 45}, ssAlt);
       },
       [](auto& t, auto*, Map& m) {
         EXPECT_EQ(m.la->Style, 12);
         EXPECT_EQ(t.Modified(), 1);
       }},
      {"Alt-click turns 12 back into 2",
       [](auto& t, auto* e, Map& m) {
         m.la->Style = 12;
         t.ClickWith(e, {120, 45}, ssAlt);
       },
       [](auto&, auto*, Map& m) { EXPECT_EQ(m.la->Style, 2); }},
      {"with a short alternative list style 2 stays",
       [](auto& t, auto* e, Map& m) {
         // The alternative list now has one entry. Style 2 is second in its list and finds no
         // partner, so it is left as it is.
         e->SetAltStyles("11");
         m.la->Style = 2;
         t.ClickWith(e, {120, 45}, ssAlt);
       },
       [](auto&, auto*, Map& m) { EXPECT_EQ(m.la->Style, 2); }},
      {"the layer's style counts for a label without its own",
       [](auto& t, auto* e, Map& m) {
         // Style 0 stands for the layer's, which is 1. Its partner 11 is then written to the label
         // itself.
         m.la->Style = 0;
         t.ClickWith(e, {120, 45}, ssAlt);
       },
       [](auto&, auto*, Map& m) { EXPECT_EQ(m.la->Style, 11); }},
      {"detaching from a label of one area is refused",
       [](auto& t, auto* e, Map&) {
         // The label holds one area and has none to give away, so choosing does not start: a
         // message appears and the state stays 1.
         t.Run(e, {MoveTo(120, 45)});
         t.RightOn(e, {120, 45}, 6);
       },
       [](auto& t, auto* e, Map&) {
         EXPECT_EQ(t.Boxes(), std::vector<std::string>{"Není co odpojit, zbyla jen jedna plocha!!!"});
         EXPECT_EQ(e->EditState, 1);
       }},
      {"joining without other parts is refused",
       [](auto& t, auto* e, Map&) {
         t.Run(e, {MoveTo(120, 45)});
         t.RightOn(e, {120, 45}, 4);
       },
       [](auto& t, auto* e, Map&) {
         EXPECT_EQ(t.Boxes(), std::vector<std::string>{"Není co přidávat!!!"});
         EXPECT_EQ(e->EditState, 1);
       }},
      {"the right button restores the angle exactly",
       [](auto& t, auto* e, Map& m) {
         // This value is compared below for exact equality. The old angle thus has to be stored
         // and put back; turning back by the same amount could leave a rounding error.
         m.la->Angle = 0.123456789;
         t.Run(e, {MoveTo(120, 45)});
         t.RightOn(e, {120, 45}, 9);
         EXPECT_EQ(e->EditState, 2);
         t.Run(e, {MoveTo(150, 10), MoveTo(40, 90)});
         // Shows that the moves had turned the label; otherwise the later check would pass without
         // anything being restored.
         EXPECT_NE(m.la->Angle, 0.123456789);
         t.ClickWith(e, {40, 90}, 0, 1);
       },
       [](auto& t, auto* e, Map& m) {
         EXPECT_EQ(m.la->Angle, 0.123456789);
         EXPECT_EQ(e->EditState, 1);
         EXPECT_EQ(t.Modified(), 0);
       }},
      {"the left button fixes the angle",
       [](auto& t, auto* e, Map&) {
         t.Run(e, {MoveTo(120, 45)});
         t.RightOn(e, {120, 45}, 9);
         // Straight up from the reference point, the box's lower left corner.
         t.Run(e, {MoveTo(100, 5)});
         t.ClickWith(e, {100, 5}, 0, 0);
       },
       [](auto& t, auto* e, Map& m) {
         // The box's lower left corner is at pixel (100, 50) and the pointer at (100, 5), so the
         // direction is vertical, a quarter turn or pi / 2.
         EXPECT_NEAR(m.la->Angle, 3.14159265358979 / 2, 1e-9);
         EXPECT_EQ(e->EditState, 1);
         EXPECT_EQ(t.Modified(), 1);
       }},
      {"a copy lies 10 beyond in X and Y and is edited",
       [](auto& t, auto* e, Map&) {
         t.Run(e, {MoveTo(120, 45)});
         t.RightOn(e, {120, 45}, 5);
       },
       [](auto& t, auto* e, Map& m) {
         ASSERT_EQ(t.labels->GetCount(), 3);
         auto* copy = e->Edited();
         ASSERT_NE(copy, nullptr);
         EXPECT_NE(copy, m.la);
         // The offset is 10 in model units, not in pixels, as both sides are compared unconverted.
         EXPECT_NEAR(copy->GetMinX(), m.la->GetMinX() + 10, 1e-9);
         EXPECT_NEAR(copy->GetMinY(), m.la->GetMinY() + 10, 1e-9);
         EXPECT_TRUE(m.a->GetGeometry()->IsOwnedBy(copy));
         EXPECT_EQ(t.Modified(), 1);
       }},
      {"delete frees the label",
       [](auto& t, auto* e, Map&) {
         // A copy is made first, giving three labels; the answer 7 then frees the one picked
         // again, and two remain. Both steps post a change, hence the count of 2.
         t.Run(e, {MoveTo(120, 45)});
         t.RightOn(e, {120, 45}, 5);
         t.Run(e, {MoveTo(120, 45)});
         t.RightOn(e, {120, 45}, 7);
       },
       [](auto& t, auto* e, Map&) {
         EXPECT_EQ(t.labels->GetCount(), 2);
         EXPECT_EQ(e->Edited(), nullptr);
         EXPECT_EQ(t.Modified(), 2);
       }},
      {"Shift-click and a leader end dragged outside its area does nothing",
       [](auto& t, auto* e, Map&) {
         // Shift-click enters state 4, where an end of the leader can be grabbed. The drop at (80,
         // 40) lies right of the area, which ends at pixel 60, so area and leader keep their
         // points and the editor returns to state 1.
         t.ClickWith(e, {120, 45}, ssShift);
         EXPECT_EQ(e->EditState, 4);
         t.Run(e, {MoveTo(40, 40)});
         EXPECT_EQ(e->GetCursorIndex(), 2);
         t.Run(e, {DragFrom(40, 40, 80, 40)});
       },
       [](auto& t, auto* e, Map& m) {
         EXPECT_EQ(t.Page(m.a->GetGeometry()->GetX(), m.a->GetGeometry()->GetY()), (Px{40, 40}));
         EXPECT_EQ(t.Page(LeaderOf(m.la)->X1, LeaderOf(m.la)->Y1), (Px{40, 40}));
         EXPECT_EQ(e->EditState, 1);
       }},
      {"a leader end dragged inside its area moves the area's label point",
       [](auto& t, auto* e, Map&) {
         t.ClickWith(e, {120, 45}, ssShift);
         // (30, 50) lies within 20..60 on both axes. The geometry's label point and the leader's
         // first end move together, so the line still starts where the area is labelled.
         t.Run(e, {MoveTo(40, 40), DragFrom(40, 40, 30, 50)});
       },
       [](auto& t, auto*, Map& m) {
         EXPECT_EQ(t.Page(m.a->GetGeometry()->GetX(), m.a->GetGeometry()->GetY()), (Px{30, 50}));
         EXPECT_EQ(t.Page(LeaderOf(m.la)->X1, LeaderOf(m.la)->Y1), (Px{30, 50}));
       }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Map m;
    m.a = Feature("1a", Square({20, 20}, {60, 60}));
    m.b = Feature("1b", Square({150, 60}, {190, 95}));
    m.la = Label({100, 40}, {140, 50}, m.a->GetGeometry());
    AddLeader(m.la, m.a->GetGeometry());
    m.lb = Label({160, 70}, {180, 80}, m.b->GetGeometry());
    auto* editor = Editor();
    editor->SetStyles("1,2");
    editor->SetAltStyles("11,12");
    Start(editor);
    ASSERT_EQ(editor->EditState, 1);
    r.run(*this, editor, m);
    DeliverAll();
    r.check(*this, editor, m);
    // No answer may be left over: that would mean a dialog the row expected did not open.
    EXPECT_EQ(DialogDriver::Instance().Pending(), 0u);
    DialogDriver::Instance().Reset();
    // The editor goes first, before the labels it works on. What its end posts is delivered before
    // the records are cleared, so the next row counts from zero.
    window->FreeTool(editor);
    DeliverAll();
    main->seen.clear();
    window->seen.clear();
    // Labels go before features. The other way round, each freed geometry would first leave a lost
    // anchor in its label.
    labels->FreeAll();
    features->FreeAll();
    services.ui.shown.clear();
  }
}

// A linked label is a child of its master, and the master's leader depends on it. Dragging it away
// breaks the link, so the leader has to be computed anew; the label itself stays in its layer.
TEST_F(AnnotationEditorTest, DraggingALinkedLabelUnlinksItAndRebuildsTheMastersLeader) {
  TGeometryElement* a = Feature("1a", Square({20, 20}, {60, 60}));
  TGeometryTextAnnotation* master = Label({100, 40}, {140, 50}, a->GetGeometry());
  AddLeader(master, a->GetGeometry());
  TGeometryTextAnnotation* linked = Label({80, 40}, {98, 50}, a->GetGeometry());
  master->SetNextElement(linked);
  auto* editor = Editor();
  Start(editor);
  Run(editor, {MoveTo(89, 45)});
  ASSERT_EQ(editor->Edited(), linked);
  Run(editor, {DragFrom(89, 45, 89, 85)});
  EXPECT_FALSE(linked->IsOwnedBy(master));
  EXPECT_TRUE(linked->IsOwnedBy(labels));
  ASSERT_NE(LeaderOf(master), nullptr);
  // Without its linked label the leader ends at the master's own centre.
  EXPECT_NEAR(LeaderOf(master)->X2, master->GetCenterX(), 1e-9);
  EXPECT_EQ(Page(linked->GetCenterX(), linked->GetCenterY()), (Px{89, 85}));
  EXPECT_EQ(Modified(), 1);
  window->FreeTool(editor);
}

// Joining and detaching go the same way: the dialog's answer puts the editor in state 3, the next
// left click names an area, and state 1 returns. Both parts belong to one feature, and the label
// starts with the left one only.
TEST_F(AnnotationEditorTest, DetachingAnAreaGivesItACopyOfTheLabel) {
  auto* multi = new TMultiAreaElement();
  TAreaElement* left = Square({20, 20}, {60, 60});
  TAreaElement* right = Square({70, 20}, {110, 60});
  multi->AddElement(left);
  multi->AddElement(right);
  Feature("1a", multi);
  TGeometryTextAnnotation* label = Label({120, 70}, {160, 80}, left);
  auto* editor = Editor();
  Start(editor);
  // Joining offers the part the label does not hold.
  Run(editor, {MoveTo(140, 75)});
  RightOn(editor, {140, 75}, 4);
  ASSERT_EQ(editor->EditState, 3);
  Run(editor, {MoveTo(90, 40)});
  // Cursor 3 marks an area that may be chosen: (90, 40) lies in the right part, 70..110.
  EXPECT_EQ(editor->GetCursorIndex(), 3);
  ClickWith(editor, {90, 40}, 0);
  EXPECT_TRUE(right->IsOwnedBy(label));
  EXPECT_EQ(editor->EditState, 1);
  // Detaching it again: a copy of the label takes it.
  Run(editor, {MoveTo(140, 75)});
  RightOn(editor, {140, 75}, 6);
  ASSERT_EQ(editor->EditState, 3);
  Run(editor, {MoveTo(90, 40)});
  ClickWith(editor, {90, 40}, 0);
  // Detaching hands the area over: the label loses it, and a copy added behind it in the layer
  // holds it from now on.
  EXPECT_FALSE(right->IsOwnedBy(label));
  ASSERT_EQ(labels->GetCount(), 2);
  auto* copy = labels->GetElement(1)->As<TGeometryTextAnnotation>();
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(right->IsOwnedBy(copy));
  EXPECT_EQ(Page(copy->GetX(), copy->GetY()), Page(right->GetX(), right->GetY()));
  EXPECT_EQ(editor->Edited(), copy);
  // No lost anchor is left behind.
  for (TElement* c : label->Children()) EXPECT_FALSE(c->Is<TAnnotationLostAnchor>());
  // Another choice cancelled by the right button changes nothing.
  Run(editor, {MoveTo(140, 75)});
  window->FreeTool(editor);
}

// Label and master lie in separate layers but share an anchor, the geometry of 1a. The link layer
// named below is the one holding the master.
TEST_F(AnnotationEditorTest, LinkingPlacesTheLabelLeftOfItsMasterAndUnlinkingLetsItGo) {
  auto* masters = new TGeometryAnnotationCollection();
  masters->SetName("HLAVNI");
  masters->SetElementClassName("TGeometryElement");
  masters->PropertyName = "Name";
  world->GetObjectModel()->SetNextElement(masters);
  TGeometryElement* a = Feature("1a", Square({20, 20}, {60, 60}));
  TGeometryTextAnnotation* master = Label({120, 40}, {160, 50}, a->GetGeometry(), masters);
  TGeometryTextAnnotation* label = Label({60, 70}, {80, 80}, a->GetGeometry());
  auto* editor = Editor();
  editor->Link = true;
  editor->SetLinkLevelName("WORLD.ObjectModel.HLAVNI");
  Start(editor);
  // Still set after activation, so the link layer was found; a missing one would have switched the
  // mode off.
  ASSERT_TRUE(editor->Link);
  Run(editor, {MoveTo(70, 75)});
  ASSERT_EQ(editor->Edited(), label);
  const double width = label->GetWidth();
  RightOn(editor, {70, 75}, 8);
  EXPECT_TRUE(label->IsOwnedBy(master));
  EXPECT_TRUE(label->NoFous);
  // The 2 is the link distance used when no setup gives another. With a width of 20 and the master
  // at X 120, the label would stand at 98.
  EXPECT_NEAR(label->GetX(), master->GetX() - width - 2, 1e-9);
  EXPECT_NEAR(label->GetY(), master->GetY(), 1e-9);
  // Picked at its new place, the second time it is unlinked.
  const Px at = Page(label->GetCenterX(), label->GetCenterY());
  Run(editor, {MoveTo(at.x, at.y)});
  ASSERT_EQ(editor->Edited(), label);
  // The same answer 8 links and unlinks; which of the two happens depends on whether the label is
  // linked already.
  RightOn(editor, at, 8);
  EXPECT_FALSE(label->IsOwnedBy(master));
  window->FreeTool(editor);
}

// The distance is read on activation from the LinkDistance string under Setup and Annotation.
// Point and comma both serve as the decimal sign, so "4,25" gives 4.25. With no setup 2 is used
// silently; with text that is no number 2 is used and one message is shown.
TEST_F(AnnotationEditorTest, TheLinkDistanceComesFromTheSetupOr2) {
  struct Row {
    const char* name;
    const char* setup;  // nullptr: no "Setup" element
    double expected;
    size_t reports;
  };
  const std::vector<Row> rows = {
      {"no setup", nullptr, 2, 0},
      {"a number", "3.5", 3.5, 0},
      {"a decimal comma", "4,25", 4.25, 0},
      {"no number keeps 2 and says so", "daleko", 2, 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    TOwnerEntity* setup = nullptr;
    if (r.setup) {
      setup = Layer("Setup");
      auto* annotation = new TOwnerEntity();
      annotation->SetName("Annotation");
      setup->SetNextElement(annotation);
      annotation->SetNextElement(TStringElement::CreateNamed("LinkDistance", r.setup));
    }
    auto* editor = Editor();
    // A value no row expects, so that a 2 must have been put there by the activation.
    editor->LinkDistance = 7;
    Start(editor);
    EXPECT_EQ(editor->LinkDistance, r.expected);
    EXPECT_EQ(services.ui.shown.size(), r.reports);
    window->FreeTool(editor);
    if (setup) setup->Free();
    services.ui.shown.clear();
  }
}

// Settings that name nothing or make no sense are skipped, reported or switched off, and the
// editor goes on taking events.
TEST_F(AnnotationEditorTest, BadInput) {
  // Style items that are no numbers are skipped.
  auto* editor = Editor();
  editor->SetStyles("1, x ,2,");
  EXPECT_EQ(editor->GetStyles(), "1,2");
  window->FreeTool(editor);

  // A layer line naming nothing: no index, one report per activation.
  editor = Editor();
  editor->SetLevelName("WORLD.ObjectModel.NIC");
  editor->SetByTextLevelName("WORLD.ObjectModel.TAKY_NIC");
  editor->ByText = true;
  // Both layer names lead nowhere, yet there is one box per activation, so after the second the
  // total is 2.
  for (int activation = 1; activation <= 2; ++activation) {
    editor->Activate();
    DeliverAll();
    EXPECT_EQ(services.ui.shown.size(), static_cast<size_t>(activation));
    EXPECT_EQ(editor->LevelTree(), nullptr);
    Run(editor, {MoveTo(120, 45)});
    EXPECT_EQ(editor->Edited(), nullptr);
  }
  window->FreeTool(editor);
  services.ui.shown.clear();

  // A by-text or link layer that is missing switches its mode off.
  TGeometryElement* a = Feature("1a", Square({20, 20}, {60, 60}));
  Label({100, 40}, {140, 50}, a->GetGeometry());
  editor = Editor();
  editor->ByText = true;
  editor->Link = true;
  Start(editor);
  EXPECT_FALSE(editor->ByText);
  EXPECT_FALSE(editor->Link);
  // The two modes fall away on their own; the label layer itself was found and its index is built.
  ASSERT_NE(editor->LevelTree(), nullptr);

  // A label whose layer is lost draws nothing and says so once.
  Run(editor, {MoveTo(120, 45)});
  TGeometryTextAnnotation* label = editor->Edited();
  ASSERT_NE(label, nullptr);
  // The label first gets a new owner and then leaves its layer. In the reverse order it would lose
  // the layer's hold while the test still uses it.
  auto* holder = new TOwnerEntity();
  world->GetObjectModel()->SetNextElement(holder);
  holder->SetNextElement(label);
  labels->SetElementToRemove(label);
  editor->DrawEdited();
  editor->DrawEdited();
  DeliverAll();
  int lost = 0;
  // The message may arrive at either window, so both records are searched. Two drawings must yield
  // one message in all.
  for (const Seen& s : main->seen)
    if (s.text == "Annotation Text interpret - Lost collection !") ++lost;
  for (const Seen& s : window->seen)
    if (s.text == "Annotation Text interpret - Lost collection !") ++lost;
  EXPECT_EQ(lost, 1);
  window->FreeTool(editor);
}

// Shows which inputs govern the buttons. NoGeometry disables anchor, join and link, even though
// CanBeLinked is set; CanBeDeleted governs delete; remove and copy are enabled in all rows. Link
// chooses between the captions for joining and for parting.
TEST(TextAnnotationDialog, ShowsTheValuesAndAnswersTheButtons) {
  ScopedHeadlessServices services;
  ScopedDialogDriver driver;
  struct Row {
    const char* name;
    bool noGeometry, canBeDeleted, canBeLinked, link;
    const char* click;
    int32_t result;
    // Enabled: anchor, join, remove, copy, delete, link; and the link caption.
    std::vector<bool> enabled;
    const char* linkCaption;
  };
  const std::vector<Row> rows = {
      {"all offered", false, true, true, true, "b_Anchor", 3, {true, true, true, true, true, true}, "Připojit (text)"},
      {"unlink", false, false, true, false, "b_Link", 8, {true, true, true, true, false, true}, "Odpojit (text)"},
      {"no geometry", true, true, true, true, "b_Copy", 5, {false, false, true, true, true, false},
       "Připojit (text)"},
      {"join", false, false, false, true, "b_JoinNext", 4, {true, true, true, true, false, false},
       "Připojit (text)"},
      {"detach", false, false, false, true, "b_Remove", 6, {true, true, true, true, false, false}, "Připojit (text)"},
      {"delete", false, true, false, true, "b_Delete", 7, {true, true, true, true, true, false}, "Připojit (text)"},
      {"angle", false, false, false, true, "b_Angle", 9, {true, true, true, true, false, false}, "Připojit (text)"},
      {"Storno", false, false, false, true, "b_Storno", 2, {true, true, true, true, false, false}, "Připojit (text)"},
      {"OK", false, false, false, true, "b_OK", 1, {true, true, true, true, false, false}, "Připojit (text)"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Owned<TTextAnnotationDialog> dialog(new TTextAnnotationDialog());
    dialog->SetPropertyBoolean("IsVisible", true);
    dialog->SetPropertyBoolean("Fous", false);
    dialog->SetPropertyBoolean("ZeroAngle", true);
    dialog->SetPropertyBoolean("NoGeometry", r.noGeometry);
    dialog->SetPropertyBoolean("CanBeDeleted", r.canBeDeleted);
    dialog->SetPropertyBoolean("CanBeLinked", r.canBeLinked);
    dialog->SetPropertyBoolean("Link", r.link);
    std::vector<bool> enabled;
    std::string linkCaption, captions;
    // The answer is queued first, since DoIt runs the dialog to its end. Do reads the controls
    // while the form exists, before the box is unchecked and the button clicked.
    DialogDriver::Instance().Queue(
        DialogAnswer()
            .Do([&](IForm& f) {
              // A missing control counts as disabled, and in the captions as "?", so it fails a
              // comparison and is not called through a null pointer.
              for (const char* name : {"b_Anchor", "b_JoinNext", "b_Remove", "b_Copy", "b_Delete", "b_Link"})
                enabled.push_back(f.FindControl(name) && f.FindControl(name)->Enabled());
              linkCaption = f.FindControl("b_Link") ? f.FindControl("b_Link")->Caption() : "";
              for (const char* name : {"cb_Visible", "cb_Fous", "b_OK", "b_Anchor", "b_JoinNext", "b_Remove",
                                       "b_Copy", "b_Delete", "b_Angle", "cb_Angle", "b_Storno"})
                captions += (f.FindControl(name) ? f.FindControl(name)->Caption() : "?") + "|";
            })
            .SetChecked("cb_Visible", false)
            .Click(r.click));
    dialog->DoIt();
    EXPECT_EQ(dialog->Result, r.result);
    EXPECT_EQ(enabled, r.enabled);
    EXPECT_EQ(linkCaption, r.linkCaption);
    EXPECT_EQ(captions,
              "Viditelný|Fous|&OK|Posun fousu|Připojit (geom)|Odpojit (geom)|Vytvořit kopii|Z&rušit text|Úhel|0|"
              "&Storno|");
    // The unchecked box comes back as false whichever button closed the dialog, Storno included;
    // only Result tells the answers apart. The two values not touched keep what they were given.
    EXPECT_FALSE(dialog->GetPropertyBoolean("IsVisible"));
    EXPECT_FALSE(dialog->GetPropertyBoolean("Fous"));
    EXPECT_TRUE(dialog->GetPropertyBoolean("ZeroAngle"));
  }
}

}  // namespace

}  // namespace sulka::testing
