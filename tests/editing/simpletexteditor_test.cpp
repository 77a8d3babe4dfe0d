// The simple text editor on a block text layer, driven by the events a map
// window posts on a page of 200 x 100 pixels, with the text dialog answered
// by the dialog driver. Each case is a sequence of events with the dialog's
// answers and what it must leave: the layer's texts (start point in pixels,
// kind, wording, direction), what the dialog showed, the messages to the
// main tool and the window. After every case the index holds exactly the
// layer's texts, each at its measured box.

#include "editing/annotation/simpletexteditor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "core/base/appsettings.h"
#include "core/elements/classbuilder.h"
#include "core/elements/message.h"
#include "core/elements/owned.h"
#include "datafolders.h"
#include "editor_fixture.h"
#include "exchange/block/blockelements.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "geometry/projection.h"
#include "geometry/spatial/qtree.h"
#include "render/drawing/colorpalette.h"
#include "render/drawing/strokefont.h"
#include "render/drawing/textinterpret.h"
#include "shell/textdialog.h"
#include "ui/inputevents.h"

namespace sulka::testing {

namespace {

// Directions are in radians, counted from the right and growing upwards: a click straight above
// the start point gives this value, one straight to its left gives twice as much.
constexpr double kHalfPi = 1.5707963267948966;

// The page device that keeps every stroke drawn on it, in model units,
// with the colour of its pen.
class TStrokePageDevice : public TPageDevice {
  SULKA_CLASS(TStrokePageDevice, TPageDevice)
 public:
  TStrokePageDevice() = default;
  void MoveTo(double x, double y) override { last_ = {x, y}; }
  void LineTo(double x, double y) override {
    // The colour is copied into the stroke, so a later change of pen leaves the strokes already
    // kept as they were drawn.
    strokes.push_back({last_, {x, y}, pen_.Color});
    // The end becomes the next start, so a run of LineTo calls after one MoveTo yields one stroke
    // per segment without gaps.
    last_ = {x, y};
  }
  void SetPen(const TDevicePen& p) override { pen_ = p; }
  // Hands out the device's own pen, so a colour changed through this pointer counts for the next
  // LineTo just as one set by SetPen does.
  TDevicePen* GetPen() override { return &pen_; }
  struct Stroke {
    TPointRec from, to;
    TColor color;
  };
  std::vector<Stroke> strokes;

 private:
  TPointRec last_;
  TDevicePen pen_;
};
SULKA_DEFINE_CLASS(TStrokePageDevice, "EditingTests") {}

// One text as a test compares it. The order is by start point and then by wording, and both the
// expected and the found list are sorted by it, so the order of elements in the layer does not
// matter. Kind and direction take no part in the order.
struct Text {
  Px at;
  int druh = 0;
  std::string text;
  double direction = 0;
  bool operator<(const Text& o) const { return at < o.at || (at == o.at && text < o.text); }
};

class SimpleTextEditorTest : public EditorTest {
 protected:
  // The base fixture comes first, as the layer is hung into its world. The layer's name must agree
  // with the last part of the default level name in Editor(). page_ serves only to convert
  // coordinates; the editor gets another device from the same NewPageDevice(), so that pixels mean
  // the same place on both.
  void SetUp() override {
    EditorTest::SetUp();
    page_ = NewPageDevice();
    layer = new TGeometryElementCollection();
    layer->SetName("TXT");
    world->GetObjectModel()->SetNextElement(layer);
  }
  void TearDown() override {
    EditorTest::TearDown();
    page_->Free();
  }

  void Model(Px p, double& x, double& y) const { page_->GetProjection()->PageToModelPoint(p.x, p.y, x, y); }
  // Rounds to the nearest pixel instead of cutting off, so a start point that comes back from
  // model units as 139.9999 still compares equal to pixel 140.
  Px Pixels(double x, double y) const {
    const TPagePoint p = page_->GetProjection()->ModelToPagePoint(x, y);
    return {static_cast<int32_t>(std::lround(p.X)), static_cast<int32_t>(std::lround(p.Y))};
  }

  // Puts a text with its start point at the given pixel into the entity. The box is not measured
  // here, and ExpectIndexMatches later demands a measured one, so the tests add their texts before
  // they start the editor.
  TMavelTextElement* AddText(TEntity* into, Px at, const std::string& s, int druh = 1) {
    auto* t = new TMavelTextElement();
    auto* g = new TTextElement();
    g->Text = s;
    t->SetGeometry(g);
    t->Druh = static_cast<int16_t>(druh);
    t->TextMode = kSizeModeD;
    // About 3 by 1 model units: 30 by 10 pixels.
    t->Height = 0.1;
    t->WidthCoef = 1;
    t->CodePage = TCodePage::cpLatin2;
    double x = 0, y = 0;
    Model(at, x, y);
    t->GetStartPoint()->SetX(x);
    t->GetStartPoint()->SetY(y);
    into->SetNextElement(t);
    return t;
  }

  // Makes an editor that is set up but not yet active, so that a test can still change its
  // properties, such as the names of the auxiliary projects, before Start(). At 10 pixels to a
  // model unit the tolerance of 2 pixels is 0.2 units.
  TSimpleTextEditor* Editor(const std::string& level = "WORLD.ObjectModel.TXT") {
    auto* editor = NewEditor<TSimpleTextEditor>(false);
    editor->SetName("Texty");
    editor->SetDevice(NewPageDevice());
    editor->SetLevelName(level);
    editor->PixelTolerance = 2;
    editor->SetDialog(new TSimpleTextDialog());
    return editor;
  }

  void Start(TSimpleTextEditor* editor) {
    editor->Activate();
    DeliverAll();
  }

  // A click with Shift held, as the map window posts it.
  void ShiftClick(TElement* editor, Px at) {
    // The move goes first, as in the right-click cases, so that the mouse is already over the text
    // when the button goes down. Shift is set on each of the three messages before it is sent.
    for (MessageCode code : {MessageCode::MouseMove, MessageCode::MouseDown, MessageCode::MouseUp}) {
      TFenraMessage* m = MouseEvent(CodeOf(code), 0, at.x, at.y, editor);
      m->As<TFenraMouseEvent>()->Shift = ssShift;
      Send(editor, m);
    }
  }

  // Lists the entity's texts with their start points turned back into pixels. Each child is taken
  // for a block text, so the entity must hold nothing else.
  std::vector<Text> Contents(TEntity* of) const {
    std::vector<Text> out;
    for (TElement* e : of->Children()) {
      auto* t = e->As<TMavelTextElement>();
      const TCoordinate* s = t->GetStartPoint();
      out.push_back({Pixels(s->GetX(), s->GetY()), t->Druh, t->GetText(), t->Direction});
    }
    std::sort(out.begin(), out.end());
    return out;
  }

  // Checks both directions: the tree holds no element that is missing from the layer, and the
  // layer none that is missing from the tree. It suits only an editor without auxiliary projects,
  // since their texts are in the tree but not in this layer.
  void ExpectIndexMatches(TSimpleTextEditor* editor) const {
    TRectEntityQTree* tree = editor->LevelTree();
    ASSERT_NE(tree, nullptr);
    std::vector<TElement*> indexed;
    // A window far larger than the page, so that texts moved off it, such as a copy at pixel (160,
    // -60), are found too.
    tree->ElementsInWindow(-1e9, -1e9, 1e9, 1e9, 0, indexed);
    const std::set<TElement*> inTree(indexed.begin(), indexed.end());
    const std::set<TElement*> inLayer(layer->Children().begin(), layer->Children().end());
    EXPECT_EQ(inTree, inLayer);
    for (TElement* e : inLayer) {
      auto* t = e->As<TMavelTextElement>();
      TGeometry* g = t->GetGeometry();
      // Measured: the box has an extent and its reference point is the start.
      EXPECT_GT(g->GetWidth(), 0);
      EXPECT_NEAR(g->GetX(), t->GetStartPoint()->GetX(), 1e-9);
      EXPECT_NEAR(g->GetY(), t->GetStartPoint()->GetY(), 1e-9);
      std::vector<TElement*> here;
      // A window shrunk to the centre of the text's present box. A text still filed under the box
      // it had before a move or a turn would be in the full listing above but could be missed
      // here.
      tree->ElementsInWindow(g->GetCenterX(), g->GetCenterY(), g->GetCenterX(), g->GetCenterY(), 0, here);
      EXPECT_NE(std::find(here.begin(), here.end(), e), here.end());
    }
  }

  // Clears up after one table row so that the next starts afresh. The editor is freed before the
  // texts its index refers to, and the message lists are emptied only after the delivery, which
  // may still add to them.
  void Drop(TSimpleTextEditor* editor) {
    DialogDriver::Instance().Reset();
    window->FreeTool(editor);
    DeliverAll();
    main->seen.clear();
    window->seen.clear();
    layer->FreeAll();
    services.ui.shown.clear();
  }

  DataFolders folders;
  TDevice* page_ = nullptr;
  TGeometryElementCollection* layer = nullptr;
};

// What the dialog's wording box showed when it came up.
struct Shown {
  std::vector<std::string> texts;
  // Builds one dialog answer that first notes the wording and only then types, so texts holds what
  // the editor offered and not what the test entered. An empty typed text or a negative style item
  // leaves that control alone. The step keeps a pointer to this object, which must therefore
  // outlive the queued answer.
  DialogAnswer Answer(int32_t result, const std::string& typed = {}, int32_t styleItem = -1) {
    DialogAnswer a;
    a.Do([this](IForm& f) {
      IControl* edit = f.FindControl("Edit");
      // A dialog without the wording box leaves a question mark, which then fails the comparison
      // instead of crashing the test.
      texts.push_back(edit ? edit->Caption() : std::string("?"));
    });
    if (!typed.empty()) a.SetText("Edit", typed);
    if (styleItem >= 0) a.SetItemIndex("ed_Styl", styleItem);
    return a.Result(result);
  }
};

}  // namespace

TEST_F(SimpleTextEditorTest, EventsLeaveTheLayerAsTheDialogDecides) {
  struct Answer {
    int32_t result;
    std::string typed;
    int32_t styleItem;
  };
  // One case: the events are run after the optional Shift-click, the answers are used up in order
  // by the dialogs that come up, and shown has one wording for each of those dialogs.
  struct Row {
    const char* name;
    std::vector<Ev> events;
    bool shiftClickFirst;
    std::vector<Answer> answers;
    std::vector<std::string> shown;
    std::vector<Text> expected;
    int modified;  // messages 29 to the main tool
    int regions;   // messages 35 to the window
  };
  const Px at{60, 40};
  const Text old{at, 1, "Abc", 0};
  // Style items count from 0 and kinds from 1, so item 1 gives kind 2. Model Y grows upwards while
  // pixels grow downwards, so the copy of (60, 40) lands at (60 + 100, 40 - 100) = (160, -60). A
  // text that is added, new or copied, is reported to the main tool only; a changed or deleted one
  // also asks the window for a redraw.
  const std::vector<Row> rows = {
      {"a click on empty map makes the typed text there in the chosen style", {ClickAt(140, 70)}, false,
       {{1, "Nový", 1}}, {"Nový text"}, {old, {{140, 70}, 2, "Nový", 0}}, 1, 0},
      {"Storno on a new text makes nothing", {ClickAt(140, 70)}, false, {{2, "", -1}}, {"Nový text"}, {old}, 0, 0},
      {"a left click on a text opens no dialog", {ClickAt(at.x, at.y)}, false, {}, {}, {old}, 0, 0},
      {"a right click edits the wording and the style", {MoveTo(at.x, at.y), RightAt(at.x, at.y)}, false,
       {{1, "Xyz", 1}}, {"Abc"}, {{at, 2, "Xyz", 0}}, 1, 1},
      {"a copy lies ten units (100 pixels) beyond in X and in Y", {MoveTo(at.x, at.y), RightAt(at.x, at.y)}, false,
       {{kTextCopy, "", -1}}, {"Abc"}, {old, {{160, -60}, 1, "Abc", 0}}, 1, 0},
      {"deleting a text", {MoveTo(at.x, at.y), RightAt(at.x, at.y)}, false, {{kTextRemove, "", -1}}, {"Abc"}, {},
       1, 1},
      {"rotating from the dialog: the next click fixes the angle",
       {MoveTo(at.x, at.y), RightAt(at.x, at.y), MoveTo(at.x, 10), ClickAt(at.x, 10)}, false,
       {{kTextRotate, "", -1}}, {"Abc"}, {{at, 1, "Abc", kHalfPi}}, 1, 1},
      {"a Shift-click rotates after the mouse until the next click", {MoveTo(20, at.y), ClickAt(20, at.y)}, true,
       {}, {}, {{at, 1, "Abc", 2 * kHalfPi}}, 1, 1},
      {"a drag moves the start point", {DragFrom(at.x, at.y, 120, 80)}, false, {}, {}, {{{120, 80}, 1, "Abc", 0}},
       1, 1},
      {"a drag over empty map leaves the next drag free",
       {DragFrom(150, 20, 160, 30), MoveTo(150, 20), DragFrom(at.x, at.y, 100, 60)}, false, {}, {},
       {{{100, 60}, 1, "Abc", 0}}, 1, 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // Filed in its block register, the text keeps its row through every
    // edit that keeps it.
    TMavelTextElement* text = AddText(layer, at, "Abc");
    Register(text, 3);
    // The handle is kept because the deleting case may leave the pointer to the text invalid by
    // the end of the row.
    const int32_t registered = HandleOf(text);
    TSimpleTextEditor* editor = Editor();
    Start(editor);
    ASSERT_EQ(editor->EditState, 1);
    Shown shown;
    // The answers must wait in the driver before the events run, since the dialog comes up while
    // an event is being handled.
    for (const Answer& a : r.answers) DialogDriver::Instance().Queue(shown.Answer(a.result, a.typed, a.styleItem));
    if (r.shiftClickFirst) {
      ShiftClick(editor, at);
      // State 4 is the turning after the mouse; the click among the row's events ends it, and the
      // editor must be back in state 1 below.
      EXPECT_EQ(editor->EditState, 4);
    }
    Run(editor, r.events);
    EXPECT_EQ(shown.texts, r.shown);
    // An answer left over means that a dialog the case counts on did not come up.
    EXPECT_EQ(DialogDriver::Instance().Pending(), 0u);
    const std::vector<Text> got = Contents(layer);
    std::vector<Text> expected = r.expected;
    std::sort(expected.begin(), expected.end());
    // The loop below reads both lists by one index, so a difference in length has to end the test
    // here.
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].at, expected[i].at) << i;
      EXPECT_EQ(got[i].druh, expected[i].druh) << i;
      EXPECT_EQ(got[i].text, expected[i].text) << i;
      EXPECT_NEAR(got[i].direction, expected[i].direction, 1e-9) << i;
    }
    EXPECT_EQ(main->Count(CodeOf(MessageCode::ProjectModified)), r.modified);
    EXPECT_EQ(window->Count(CodeOf(MessageCode::RedrawRegion)), r.regions);
    EXPECT_EQ(editor->EditState, 1);
    ExpectIndexMatches(editor);
    // After a deletion the handle finds no element and there is no row number to check.
    if (ElementByHandle(registered)) EXPECT_EQ(OrigNoOf(registered), 3);
    Drop(editor);
  }
}

// The text is grabbed one pixel off its start point, at (61, 39) instead of (60, 40). Dropped at
// (121, 79) the mouse has gone 60 right and 40 down, so the start must be at (120, 80); taking the
// drop point itself would give (121, 79).
TEST_F(SimpleTextEditorTest, TheMoveThatStartsADragKeepsTheTextAndItsOrigin) {
  TMavelTextElement* text = AddText(layer, {60, 40}, "Abc");
  TSimpleTextEditor* editor = Editor();
  Start(editor);
  // As the map window makes a drag: the first move with the button held
  // comes as a move (beyond the text), then the drag.
  Mouse(editor, MessageCode::MouseMove, 0, 61, 39);
  Mouse(editor, MessageCode::MouseDown, 0, 61, 39);
  TFenraMessage* held = MouseEvent(CodeOf(MessageCode::MouseMove), 0, 121, 79, editor);
  held->As<TFenraMouseEvent>()->Shift = ssLeft;
  Send(editor, held);
  // The held move already lies beyond the text, yet the editor must not let go of it, or the drag
  // that follows would have nothing to move.
  EXPECT_EQ(editor->Edited(), text);
  // The start of the drag carries no useful position, so the origin has to come from the button
  // press before it.
  Mouse(editor, MessageCode::DragStart, 0, 0, 0);
  Mouse(editor, MessageCode::DragOver, 0, 121, 79);
  Mouse(editor, MessageCode::DragDrop, 0, 121, 79);
  Mouse(editor, MessageCode::DragEnd, 0, 121, 79);
  EXPECT_EQ(Pixels(text->GetStartPoint()->GetX(), text->GetStartPoint()->GetY()), (Px{120, 80}));
  ExpectIndexMatches(editor);
}

TEST_F(SimpleTextEditorTest, ACopyMovesItsBoxWithItsStartPoint) {
  TMavelTextElement* source = AddText(layer, {60, 40}, "Abc");
  TSimpleTextEditor* editor = Editor();
  Start(editor);
  DialogDriver::Instance().Queue(DialogAnswer().Result(kTextCopy));
  Run(editor, {MoveTo(60, 40), RightAt(60, 40)});
  ASSERT_EQ(layer->GetCount(), 2);
  // The copy is appended after its source and becomes the edited text.
  auto* copy = layer->Children()[1]->As<TMavelTextElement>();
  ASSERT_EQ(editor->Edited(), copy);
  TGeometry* s = source->GetGeometry();
  TGeometry* c = copy->GetGeometry();
  // All four sides are compared, so the box must shift by ten units without changing its size.
  EXPECT_NEAR(c->GetMinX() - s->GetMinX(), 10, 1e-9);
  EXPECT_NEAR(c->GetMinY() - s->GetMinY(), 10, 1e-9);
  EXPECT_NEAR(c->GetMaxX() - s->GetMaxX(), 10, 1e-9);
  EXPECT_NEAR(c->GetMaxY() - s->GetMaxY(), 10, 1e-9);
  EXPECT_NEAR(copy->GetStartPoint()->GetX() - source->GetStartPoint()->GetX(), 10, 1e-9);
  EXPECT_NEAR(copy->GetStartPoint()->GetY() - source->GetStartPoint()->GetY(), 10, 1e-9);
  EXPECT_EQ(copy->CodePage, source->CodePage);
  // With a geometry shared by both texts, moving the copy would move the source as well.
  EXPECT_NE(c, s);
}

TEST_F(SimpleTextEditorTest, ANewTextTakesTheCodePageOfTheOptionAndKeepsItsWording) {
  struct Row {
    TCodePage option;
    TCodePage stored;
  };
  // Windows and Latin 2 are stored as the option says; with either of the other two options the
  // new text is stored in Latin 2.
  const std::vector<Row> rows = {{TCodePage::cpWindows, TCodePage::cpWindows},
                                 {TCodePage::cpLatin2, TCodePage::cpLatin2},
                                 {TCodePage::cpIBM, TCodePage::cpLatin2},
                                 {TCodePage::cpKamenickych, TCodePage::cpLatin2}};
  // The code page is a setting of the whole process, so it is put back after the loop for the
  // tests that follow.
  const TCodePage before = ProcessCodePage();
  const std::string typed = "Žluťoučký kůň";
  for (const Row& r : rows) {
    SCOPED_TRACE(static_cast<int>(r.option));
    SetProcessCodePage(r.option);
    TSimpleTextEditor* editor = Editor();
    Start(editor);
    DialogDriver::Instance().Queue(DialogAnswer().SetText("Edit", typed).SetItemIndex("ed_Styl", 0).Result(1));
    Run(editor, {ClickAt(100, 50)});
    ASSERT_EQ(layer->GetCount(), 1);
    auto* t = layer->Children()[0]->As<TMavelTextElement>();
    EXPECT_EQ(t->CodePage, r.stored);
    EXPECT_EQ(t->GetText(), typed);
    EXPECT_EQ(t->TextAtrib, 10);
    EXPECT_EQ(t->Druh, 1);
    // The style gave the text its size.
    EXPECT_GT(t->Height, 0);
    ExpectIndexMatches(editor);
    // Editing it again shows the wording as it is held.
    Shown shown;
    // Result 2 is Storno: the dialog is opened only to read its wording, and the text stays as it
    // is.
    DialogDriver::Instance().Queue(shown.Answer(2));
    Run(editor, {MoveTo(100, 50), RightAt(100, 50)});
    EXPECT_EQ(shown.texts, std::vector<std::string>{typed});
    Drop(editor);
  }
  SetProcessCodePage(before);
}

TEST_F(SimpleTextEditorTest, WithoutItsLayerANewTextIsRefusedWithAReport) {
  TSimpleTextEditor* editor = Editor("WORLD.ObjectModel.NIC");
  Start(editor);
  EXPECT_EQ(editor->LevelTree(), nullptr);
  // The activation has already reported the missing layer, so the refusal is checked as exactly
  // one report more than this count.
  const size_t reportsAtStart = services.ui.Texts().size();
  EXPECT_GE(reportsAtStart, 1u) << "the missing layer is told at the activation";
  DialogDriver::Instance().Queue(DialogAnswer().SetText("Edit", "Kam?").Result(1));
  Run(editor, {ClickAt(100, 50)});
  EXPECT_EQ(services.ui.Texts().size(), reportsAtStart + 1);
  EXPECT_EQ(main->Count(CodeOf(MessageCode::ProjectModified)), 0);
  EXPECT_EQ(editor->Edited(), nullptr);
  // The layer that does exist must not receive the text in place of the missing one.
  EXPECT_EQ(layer->GetCount(), 0);
}

// The auxiliary text sits in a layer TXT of project P1 under AUX, beside the main layer of the
// same name. Dragging it must leave it in its own layer, and the message must carry the handle of
// the project, not that of the layer or the text.
TEST_F(SimpleTextEditorTest, TextsOfAuxiliaryProjectsAreIndexedAndNamedInTheirMessages) {
  TOwnerEntity* aux = Layer("AUX");
  TOwnerEntity* project = Feature(aux, "P1");
  auto* auxLayer = new TGeometryElementCollection();
  auxLayer->SetName("TXT");
  project->SetNextElement(auxLayer);
  AddText(layer, {60, 40}, "Abc");
  TMavelTextElement* foreign = AddText(auxLayer, {140, 70}, "Cizí");
  TSimpleTextEditor* editor = Editor();
  // Both names are set before Start(), as the index is expected to hold the texts of both layers
  // right after the activation.
  editor->AuxProjectsName = "WORLD.ObjectModel.AUX";
  editor->AuxLevelName = "TXT";
  Start(editor);
  std::vector<TElement*> indexed;
  editor->LevelTree()->ElementsInWindow(-1e9, -1e9, 1e9, 1e9, 0, indexed);
  EXPECT_EQ(indexed.size(), 2u);
  Run(editor, {DragFrom(140, 70, 150, 80)});
  ASSERT_EQ(auxLayer->GetCount(), 1);
  EXPECT_EQ(auxLayer->Children()[0], foreign);
  EXPECT_EQ(Pixels(foreign->GetStartPoint()->GetX(), foreign->GetStartPoint()->GetY()), (Px{150, 80}));
  // Exactly one message is demanded first, because the loop below would pass without checking
  // anything if there were none.
  ASSERT_EQ(main->Count(CodeOf(MessageCode::ProjectModified)), 1);
  for (const Seen& s : main->seen) {
    if (s.code != CodeOf(MessageCode::ProjectModified)) continue;
    EXPECT_EQ(s.data, HandleOf(project));
  }
  EXPECT_EQ(layer->GetCount(), 1);
}

TEST_F(SimpleTextEditorTest, ANewTextIsDrawnWholeOnThePaperInEveryStyleAlsoRotated) {
  // The map's text interpret over the layer on a page like the editor's,
  // with the palette of a map (colour 0 is the white of the paper).
  CreateDefaultPalette();
  const TColor paper = ColorCodeToColor(0);
  const auto onPaper = [paper](const std::vector<TStrokePageDevice::Stroke>& strokes) {
    return std::count_if(strokes.begin(), strokes.end(), [paper](const auto& s) { return s.color == paper; });
  };
  // Draws the whole layer on a fresh device, so the strokes of two calls never mix. The resolution
  // of 10000 over the scale of 1000 gives 10 pixels to a model unit. The strokes are copied out
  // before the device is freed.
  const auto draw = [this]() {
    Owned<TStrokePageDevice> device(new TStrokePageDevice());
    device->GetPage()->PageRect = {0, 0, 200, 100};
    device->GetPage()->SetResolution(10000, 10000);
    device->GetProjection()->Recalculate({500, 300}, device->GetPage(), 1000);
    Owned<TInterpretMavTextu> interpret(new TInterpretMavTextu());
    interpret->Start(device.get());
    interpret->SetInput(layer);
    interpret->DoIt();
    interpret->Finish();
    return device->strokes;
  };
  Owned<TBGIFont> font(new TBGIFont());
  const int styles = font->GetStyles()->GetCount();
  ASSERT_GE(styles, 6) << "the shipped styles";
  // Goes through the styles by their item in the dialog, so a style added to the shipped list is
  // tested without a change here.
  for (int item = 0; item < styles; ++item) {
    SCOPED_TRACE(item);
    TSimpleTextEditor* editor = Editor();
    Start(editor);
    DialogDriver::Instance().Queue(
        DialogAnswer().SetText("Edit", "Říčka Javořenka").SetItemIndex("ed_Styl", item).Result(1));
    Run(editor, {ClickAt(40, 70)});
    ASSERT_EQ(layer->GetCount(), 1);
    auto* text = layer->Children()[0]->As<TMavelTextElement>();
    const auto before = draw();
    const size_t straight = before.size();
    ASSERT_GT(straight, 0u);
    // The style's colour is one that shows on the paper.
    EXPECT_EQ(onPaper(before), 0);
    // Turned up and to the right from the dialog, fixed by the next click.
    DialogDriver::Instance().Queue(DialogAnswer().Result(kTextRotate));
    // The right click falls one pixel inside the text from its start at (40, 70). From there (140,
    // 20) is 100 to the right and 50 up, an angle of about 0.46, well within the limits below.
    Run(editor, {MoveTo(41, 69), RightAt(41, 69), MoveTo(140, 20), ClickAt(140, 20)});
    EXPECT_GT(text->Direction, 0.1);
    EXPECT_LT(text->Direction, kHalfPi);
    const auto strokes = draw();
    // Turning must not change the number of strokes; a smaller number would mean that part of the
    // text was lost at some edge.
    EXPECT_EQ(strokes.size(), straight) << "every stroke of the text is drawn";
    EXPECT_EQ(onPaper(strokes), 0);
    // Drawn inside the box it is indexed by, so a redraw of that box and a
    // look-up there find it.
    TGeometry* g = text->GetGeometry();
    const double slack = 1e-6;
    for (const auto& stroke : strokes) {
      for (const TPointRec& p : {stroke.from, stroke.to}) {
        EXPECT_GE(p.X, g->GetMinX() - slack);
        EXPECT_LE(p.X, g->GetMaxX() + slack);
        EXPECT_GE(p.Y, g->GetMinY() - slack);
        EXPECT_LE(p.Y, g->GetMaxY() + slack);
      }
    }
    ExpectIndexMatches(editor);
    Drop(editor);
  }
  // The palette made at the top of the test is global, so it is freed here and does not stay for
  // other tests.
  GlobalPalette()->Free();
}

}  // namespace sulka::testing
