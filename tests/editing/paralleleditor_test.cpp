// The parallel line editor, driven by the events a map window posts on a
// page of 200 x 100 pixels where ten pixels are a metre. A new axis is
// stored with a line beside it on each side; a picked line gets the lines
// on the side the mouse chose. Lines are told in pixels, each with its
// kind/colour/symbol/origin ("-" for a bare line).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/base/strutil.h"
#include "core/elements/message.h"
#include "core/elements/propertytext.h"
#include "editing/editors/linedialog.h"
#include "editing/editors/paralleldialog.h"
#include "editing/editors/paralleleditor.h"
#include "editor_fixture.h"
#include "exchange/block/blockelements.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "geometry/projection.h"
#include "geometry/spatial/qtree.h"
#include "ui/inputevents.h"

namespace sulka::testing {

namespace {

using Line = std::vector<Px>;
// A line and what it carries.
using Drawn = std::pair<Line, std::string>;

// Plays mouse and key events to the editor and reads the result back from two line layers, LIN and
// LIN1. A test puts the lines to be picked into a layer, builds an editor with known attributes,
// starts it, runs the events and compares contents, state and posted messages. Pixels are turned
// into model coordinates on the way in and back on the way out, so expectations can be read off
// the page. Loops over rows share one world, and Drop clears it between them. The two strings here
// are the attributes that Editor sets, in the order Carries prints them.
constexpr const char* kAxis = "21/3/105/2";
constexpr const char* kEdge = "23/5/107/2";

// Keeps a page device of its own for converting coordinates; the editor gets another one from the
// same NewPageDevice, so pixels mean the same to both.
class ParallelEditorTest : public EditorTest {
 protected:
  // The base class goes first because the layers are hung into its world. Their names have to
  // match the last part of the paths given in Editor, by which the editor is told its layers.
  void SetUp() override {
    EditorTest::SetUp();
    page_ = NewPageDevice();
    for (auto* l : {&layer, &edges}) {
      *l = new TPolyLineCollection();
      world->GetObjectModel()->SetNextElement(*l);
    }
    layer->SetName("LIN");
    edges->SetName("LIN1");
  }
  // Frees the page device here because it was never handed to a tool or to the world.
  void TearDown() override {
    EditorTest::TearDown();
    page_->Free();
  }

  TPolyLineElement* NewLine(const Line& pts) const {
    auto* line = new TPolyLineElement();
    for (const Px& p : pts) {
      double x = 0, y = 0;
      page_->GetProjection()->PageToModelPoint(p.x, p.y, x, y);
      line->AddXY(x, y);
    }
    line->RecalculateBoundsFromCoords();
    return line;
  }

  // Distance 1 is ten pixels on this page, which is where the offsets in the expected lines come
  // from. With create set, clicks draw a new axis; without it, the first click picks an existing
  // line.
  TMultiParalelLineEditor* Editor(bool create) {
    auto* editor = NewEditor<TMultiParalelLineEditor>(false);
    editor->SetName("Paralely");
    editor->SetDevice(NewPageDevice());
    editor->SetLevelName("WORLD.ObjectModel.LIN");
    editor->SetLevel1Name("WORLD.ObjectModel.LIN1");
    editor->PixelTolerance = 3;
    editor->CanCreateNewObject = create;
    editor->Distance = 1;
    editor->CentralLineGroup = 21;
    editor->CentralLineColor = 3;
    editor->CentralLineSymbol = 105;
    editor->SatelitLineGroup = 23;
    editor->SatelitLineColor = 5;
    editor->SatelitLineSymbol = 107;
    editor->AtrPuv = 2;
    return editor;
  }

  // Delivers what activation posted before the first event is run.
  void Start(TGraphicEditor* editor) {
    editor->Activate();
    DeliverAll();
  }

  // Rounds to whole pixels, so tiny errors of the projection there and back do not spoil an exact
  // comparison. A null line gives an empty list.
  Line Pixels(const TPolyElement* line) const {
    Line out;
    for (int i = 0; line && i < line->GetCoordsCount(); ++i) {
      const TPagePoint p = page_->GetProjection()->ModelToPagePoint(line->GetCoordX(i), line->GetCoordY(i));
      out.push_back({static_cast<int32_t>(std::lround(p.X)), static_cast<int32_t>(std::lround(p.Y))});
    }
    return out;
  }

  static std::string Carries(TElement* e) {
    auto* l = e->As<TMavelLineElement>();
    if (!l) return "-";
    return std::to_string(l->Druh) + "/" + std::to_string(l->Barva) + "/" + std::to_string(l->Znacka) + "/" +
           std::to_string(l->Presnost);
  }

  // An element is either a line itself or a feature with a line as its geometry. Anything else
  // gives null, which Pixels accepts.
  static const TPolyElement* LineOf(TElement* e) {
    if (auto* l = e->As<TPolyElement>()) return l;
    auto* f = e->As<TGeometryElement>();
    TGeometry* g = f ? f->GetGeometry() : nullptr;
    return g ? g->As<TPolyElement>() : nullptr;
  }

  // Sorted by pixels and then by attributes, so tests do not depend on the order in which the
  // editor stored the lines. Expected values have to go through Sorted when they hold more than
  // one line.
  std::vector<Drawn> Contents(TEntity* l) const {
    std::vector<Drawn> out;
    for (TElement* e : l->Children()) out.emplace_back(Pixels(LineOf(e)), Carries(e));
    std::sort(out.begin(), out.end());
    return out;
  }

  static std::vector<Drawn> Sorted(std::vector<Drawn> v) {
    std::sort(v.begin(), v.end());
    return v;
  }

  // The tree holds the layer's elements, and nothing else.
  static void ExpectIndexMatches(TRectEntityQTree* tree, TEntity* l) {
    ASSERT_NE(tree, nullptr);
    std::vector<TElement*> indexed;
    // The window reaches a billion units each way, far beyond the page, so a stale entry lying off
    // the page is found too.
    tree->ElementsInWindow(-1e9, -1e9, 1e9, 1e9, 0, indexed);
    EXPECT_EQ(std::set<TElement*>(indexed.begin(), indexed.end()),
              std::set<TElement*>(l->Children().begin(), l->Children().end()));
  }

  // Brings the fixture back to empty layers for the next row. The editor goes before the lines it
  // worked on, and the message records are cleared after the last delivery, so that counts such as
  // that of ProjectModified start at 0 again.
  void Drop(TGraphicEditor* editor) {
    DialogDriver::Instance().Reset();
    window->FreeTool(editor);
    DeliverAll();
    main->seen.clear();
    window->seen.clear();
    layer->FreeAll();
    edges->FreeAll();
    services.ui.Clear();
  }

  TDevice* page_ = nullptr;
  TPolyLineCollection* layer = nullptr;
  TPolyLineCollection* edges = nullptr;
};

// Serves both as the line to pick and as the axis drawn by clicks at its two ends, so the same
// pixels are expected in either case.
const Line kOld{{20, 50}, {100, 50}};

}  // namespace

TEST_F(ParallelEditorTest, StoresTheLinesIntoTheTwoLayers) {
  using namespace vk;
  struct Row {
    const char* name;
    bool create;
    double distance;
    bool simple;
    std::vector<Ev> events;
    std::vector<Drawn> layer, edges;
    int32_t state;
    int saves;  // message 29
    bool refused;
  };
  const Drawn old{kOld, "-"};
  // A new axis goes into the first layer and its two side lines into the second. For a picked line
  // at y = 50 and distance 1, a click above stores a line at y = 40 with the axis's attributes in
  // the second layer and one at twice the distance, y = 30, with the side attributes in the first.
  // Distance 2 below gives 70 and 90 in the same way.
  const std::vector<Row> rows = {
      {"a new axis with a line on each side",
       true,
       1,
       false,
       {ClickAt(20, 50), ClickAt(100, 50), Press(Return, ssCtrl)},
       {{kOld, kAxis}},
       {{{{20, 40}, {100, 40}}, kEdge}, {{{20, 60}, {100, 60}}, kEdge}},
       2,
       2,
       false},
      {"a picked line, the lines above it",
       false,
       1,
       false,
       {ClickAt(60, 50), ClickAt(60, 30)},
       {old, {{{20, 30}, {100, 30}}, kEdge}},
       {{{{20, 40}, {100, 40}}, kAxis}},
       1,
       2,
       false},
      {"a picked line, the lines below it",
       false,
       2,
       false,
       {ClickAt(60, 50), ClickAt(60, 70)},
       {old, {{{20, 90}, {100, 90}}, kEdge}},
       {{{{20, 70}, {100, 70}}, kAxis}},
       1,
       2,
       false},
      {"one line only: into the second layer with the axis's attributes",
       false,
       1,
       true,
       {ClickAt(60, 50), ClickAt(60, 70)},
       {old},
       {{{{20, 60}, {100, 60}}, kAxis}},
       1,
       1,
       false},
      {"a new axis at distance 0 stays in edit", true, 0, false, {ClickAt(20, 50), ClickAt(100, 50), Press(Return, ssCtrl)},
       {}, {}, 2, 0, true},
      {"a picked line at distance -1 stays picked", false, -1, false, {ClickAt(60, 50), ClickAt(60, 30)}, {old}, {},
       TMultiParalelLineEditor::kChoosingSide, 0, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // A row that draws its own axis starts from an empty layer; the others need a line to pick.
    if (!r.create) layer->AddElement(NewLine(kOld));
    auto* editor = Editor(r.create);
    editor->Distance = r.distance;
    editor->SimpleParalel = r.simple;
    Start(editor);
    Run(editor, r.events);
    EXPECT_EQ(Contents(layer), Sorted(r.layer));
    EXPECT_EQ(Contents(edges), Sorted(r.edges));
    EXPECT_EQ(editor->EditState, r.state);
    EXPECT_EQ(main->Count(CodeOf(MessageCode::ProjectModified)), r.saves);
    // A refusal shows one message and keeps the working line, so the user can go on with it;
    // nothing is stored and no ProjectModified is counted.
    if (r.refused) {
      EXPECT_EQ(Pixels(editor->Working()), kOld);
      EXPECT_EQ(services.ui.Texts().size(), 1u);
    } else {
      EXPECT_TRUE(services.ui.Texts().empty());
      ExpectIndexMatches(editor->LevelTree(), layer);
      ExpectIndexMatches(editor->Level1Tree(), edges);
    }
    Drop(editor);
  }
}

TEST_F(ParallelEditorTest, RoundsTheOuterCornersWithTheArcStep) {
  struct Row {
    bool use;
    double step;
    size_t inner, outer;  // vertices of the lines inside and outside the corner
  };
  // The axis turns once, so the inner line keeps 3 vertices. Without arcs the outer one has 3 as
  // well; a step of 99 adds a single vertex, and a step of 5 rounds more finely and gives at least
  // 6.
  for (const Row& r : {Row{false, 5, 3, 3}, Row{true, 5, 3, 6}, Row{true, 99, 3, 4}}) {
    SCOPED_TRACE(std::to_string(r.use) + " " + std::to_string(r.step));
    auto* editor = Editor(true);
    editor->UseArcStep = r.use;
    editor->ArcStep = r.step;
    Start(editor);
    Run(editor, {ClickAt(20, 80), ClickAt(100, 80), ClickAt(100, 20), Press(vk::Return, ssCtrl)});
    ASSERT_EQ(edges->GetCount(), 2);
    std::vector<size_t> counts;
    for (TElement* e : edges->Children()) counts.push_back(static_cast<size_t>(LineOf(e)->GetCoordsCount()));
    // The order of the two side lines is not fixed, so the smaller count is taken as the inner
    // line.
    std::sort(counts.begin(), counts.end());
    EXPECT_EQ(counts[0], r.inner);
    EXPECT_GE(counts[1], r.outer);
    // For the fine step just the lower bound above is checked; the exact number is left open.
    if (!r.use || r.step >= 99) {
      EXPECT_EQ(counts[1], r.outer);
    }
    Drop(editor);
  }
}

TEST_F(ParallelEditorTest, TheSideFollowsTheNearestSegment) {
  // A corner: right, then up the page.
  const Line corner{{20, 80}, {100, 80}, {100, 20}};
  struct Step {
    Px mouse;
    int32_t side;
  };
  // Side 0 is left of the drawing direction and 1 right of it. At {94, 70} the first leg is 10
  // pixels away and the second 6, so the second decides. {10, 10} lies beyond the ends of both
  // legs, and the side keeps its last value.
  const std::vector<Step> steps = {
      {{60, 70}, 0},   // above the first leg
      {{60, 90}, 1},   // below it
      {{94, 70}, 0},   // nearer the second leg, left of it
      {{110, 50}, 1},  // right of the second leg
      {{10, 10}, 1},   // no leg beside: the side stays
      {{90, 30}, 0},   // left of the second leg
      {{96, 40}, 0},   // the same side by the same leg
  };
  layer->AddElement(NewLine(corner));
  auto* editor = Editor(false);
  Start(editor);
  Run(editor, {ClickAt(60, 80)});
  ASSERT_EQ(editor->EditState, TMultiParalelLineEditor::kChoosingSide);
  // The side after the pick is read instead of assumed, since the first step has to know whether
  // it changes anything.
  int32_t side = editor->Side();
  for (const Step& s : steps) {
    SCOPED_TRACE(std::to_string(s.mouse.x) + "," + std::to_string(s.mouse.y));
    // Cleared before each move so that the count below belongs to that move alone.
    window->seen.clear();
    Run(editor, {MoveTo(s.mouse.x, s.mouse.y)});
    EXPECT_EQ(editor->Side(), s.side);
    // The preview is drawn again exactly when the side changed.
    EXPECT_EQ(window->Count(CodeOf(MessageCode::PictureChanged)) > 0, s.side != side);
    side = s.side;
  }
  EXPECT_EQ(layer->GetCount(), 1);
  Drop(editor);
}

TEST_F(ParallelEditorTest, NormalisesTheArcStepForTheDialog) {
  struct Row {
    double step;
    bool use;
    const char* shown;
    bool checked;
  };
  // A step of 0 or less becomes 5 and switches the arcs off; 150 is cut to 99 and leaves them on;
  // 40 is in range and stays, as does its switch. The editor's own fields must end up with the
  // same values as the form.
  for (const Row& r :
       {Row{0, true, "5", false}, Row{-2, true, "5", false}, Row{150, true, "99", true}, Row{40, false, "40", false}}) {
    SCOPED_TRACE(r.step);
    auto* editor = Editor(true);
    editor->SetDialog(new TMultiParalelLineDialog());
    editor->ArcStep = r.step;
    editor->UseArcStep = r.use;
    Start(editor);
    std::string shown, caption;
    // Starts as the opposite of the expected value, so the test fails if the dialog never opened.
    bool checked = !r.checked, mayDelete = false;
    // The answer has to be queued before the right click below, which opens the dialog.
    DialogDriver::Instance().Queue().Do([&](IForm& f) {
      shown = f.FindControl("ed_ArcStep")->Caption();
      checked = f.FindControl("cb_ArcStep")->Checked();
      caption = f.Caption();
      mayDelete = f.FindControl("b_DeleteLine")->Visible();
    }).Result(kLineResultContinue);
    Run(editor, {ClickAt(20, 50), ClickAt(100, 50), RightAt(100, 50)});
    EXPECT_EQ(caption, "Para");
    EXPECT_TRUE(mayDelete);
    EXPECT_EQ(shown, r.shown);
    EXPECT_EQ(checked, r.checked);
    EXPECT_EQ(FloatToStr(editor->ArcStep), r.shown);
    EXPECT_EQ(editor->UseArcStep, r.checked);
    EXPECT_EQ(editor->EditState, 2);
    Drop(editor);
  }
}

TEST_F(ParallelEditorTest, TheDialogOfAPickedLine) {
  struct Row {
    const char* name;
    int32_t result;
    const char* distance;
    size_t layerLines, edgeLines;
    int32_t state;
  };
  // The line counts include the picked line. With OK at distance 3 and the mouse above, the lines
  // come at y = 20 and y = -10; the second is off the page and is stored all the same.
  for (const Row& r : {Row{"Storno leaves the map as it was", kResultStorno, "3", 1, 0, 1},
                       Row{"OK stores at the distance typed", kResultOK, "3", 2, 1, 1},
                       Row{"going on keeps the side choice", kLineResultContinue, "3", 1, 0,
                           TMultiParalelLineEditor::kChoosingSide}}) {
    SCOPED_TRACE(r.name);
    layer->AddElement(NewLine(kOld));
    auto* editor = Editor(false);
    editor->SetDialog(new TMultiParalelLineDialog());
    Start(editor);
    Run(editor, {ClickAt(60, 50), MoveTo(60, 30)});
    bool mayDelete = true, mayChange = true;
    DialogDriver::Instance().Queue().Do([&](IForm& f) {
      mayDelete = f.FindControl("b_DeleteLine")->Visible();
      mayChange = f.FindControl("b_DeletePoint")->Visible();
    }).SetText("ed_Distance", r.distance).Result(r.result);
    Run(editor, {RightAt(60, 30)});
    // A picked line belongs to the map, so the dialog offers neither deleting it nor deleting its
    // points, whereas a newly drawn axis may be deleted.
    EXPECT_FALSE(mayDelete);
    EXPECT_FALSE(mayChange);
    EXPECT_EQ(static_cast<size_t>(layer->GetCount()), r.layerLines);
    EXPECT_EQ(static_cast<size_t>(edges->GetCount()), r.edgeLines);
    EXPECT_EQ(editor->EditState, r.state);
    EXPECT_EQ(Pixels(LineOf(layer->GetElement(0))), kOld);
    if (r.result == kResultStorno) {
      EXPECT_EQ(editor->Working(), nullptr);
      EXPECT_DOUBLE_EQ(editor->Distance, 1);
      EXPECT_EQ(main->Count(CodeOf(MessageCode::ProjectModified)), 0);
    } else {
      // Going on takes over the typed distance as OK does, but stores no line.
      EXPECT_DOUBLE_EQ(editor->Distance, 3);
    }
    if (r.result == kResultOK) {
      EXPECT_EQ(Contents(edges), (std::vector<Drawn>{{{{20, 20}, {100, 20}}, kAxis}}));
    }
    Drop(editor);
  }
}

// Put away while a picked line's side is chosen and taken up again, the
// editor picks anew; a finish then stores nothing of the picked line.
TEST_F(ParallelEditorTest, TakenUpAgainItLeavesAPickedLineAlone) {
  layer->AddElement(NewLine(kOld));
  TElement* old = layer->GetElement(0);
  auto* editor = Editor(false);
  Start(editor);
  Run(editor, {ClickAt(60, 50)});
  ASSERT_EQ(editor->EditState, TMultiParalelLineEditor::kChoosingSide);
  editor->Deactivate();
  Start(editor);
  EXPECT_EQ(editor->EditState, 1);
  EXPECT_EQ(editor->Working(), nullptr);
  Run(editor, {Press(vk::Return, ssCtrl)});
  EXPECT_EQ(layer->GetCount(), 1);
  // Compares the pointer as well, so replacing the line by an equal copy would fail.
  EXPECT_EQ(layer->GetElement(0), old);
  EXPECT_EQ(Pixels(LineOf(old)), kOld);
  EXPECT_EQ(edges->GetCount(), 0);
  Drop(editor);
}

TEST_F(ParallelEditorTest, MavelogyNodesTheLinesAroundTheNewLines) {
  struct Row {
    bool mavelogy;
    int edgeLines;
  };
  // The new lines beside cross a line of the second layer.
  for (const Row& r : {Row{false, 3}, Row{true, 7}}) {
    SCOPED_TRACE(r.mavelogy);
    edges->AddElement(NewLine({{60, 20}, {60, 80}}));
    auto* editor = Editor(true);
    editor->Mavelogy = r.mavelogy;
    Start(editor);
    Run(editor, {ClickAt(20, 50), ClickAt(100, 50), Press(vk::Return, ssCtrl)});
    EXPECT_EQ(edges->GetCount(), r.edgeLines);
    EXPECT_EQ(layer->GetCount(), 1);
    ExpectIndexMatches(editor->Level1Tree(), edges);
    ExpectIndexMatches(editor->LevelTree(), layer);
    Drop(editor);
  }
}

TEST_F(ParallelEditorTest, PublishesItsPropertiesInOrder) {
  auto* editor = Editor(true);
  std::vector<std::string> names;
  for (int i = 0; i < GetPropCount(editor); ++i) names.push_back(GetPropNameByIndex(editor, i));
  const std::vector<std::string> own{"Level1Name",       "Distance",         "CentralLineGroup", "CentralLineColor",
                                     "CentralLineSymbol", "SatelitLineGroup", "SatelitLineColor", "SatelitLineSymbol",
                                     "AtrPuv",           "SimpleParalel",    "UseArcStep",       "ArcStep"};
  // Keeps the subtraction below within the list; just the last twelve names are compared, whatever
  // comes before them.
  ASSERT_GE(names.size(), own.size());
  EXPECT_EQ(std::vector<std::string>(names.end() - static_cast<std::ptrdiff_t>(own.size()), names.end()), own);
  EXPECT_EQ(editor->GetPropertyText("Level1Name"), "WORLD.ObjectModel.LIN1");
}

}  // namespace sulka::testing
