// The merge-mark and half-mark editors on small block layers made here,
// driven by the events a map window posts on a page of 200 x 100 pixels
// showing 400 x 200 m (2 m a pixel), with the dialogs answered by the
// dialog driver. Each case of a table is a sequence of events with the
// answers of the dialog runs it brings and what it must leave in the
// layers.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "core/elements/message.h"
#include "core/elements/valueelements.h"
#include "datafolders.h"
#include "editing/editors/mergemarkdialog.h"
#include "editing/editors/mergemarks.h"
#include "editor_fixture.h"
#include "exchange/block/blockelements.h"
#include "exchange/block/blockfiles.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "geometry/page.h"
#include "geometry/projection.h"
#include "geometry/spatial/qtree.h"
#include "geometry/spatial/snaptools.h"
#include "render/drawing/strokefont.h"
#include "ui/inputevents.h"

namespace sulka::testing {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr int16_t kMark = 1009;
constexpr int16_t kHalfMark = 1010;

// 2 m a pixel: (0, 0) shows (300, 400), (200, 100) shows (700, 200).
TDevice* CoarsePage() {
  // The rectangle and the page have the same proportions, so one scale serves both axes. Model Y
  // grows upwards while page y grows downwards: pixel (100, 50) is (500, 300), and a pixel above a
  // line has the larger Y. The angles expected in the tests depend on that turn.
  TDevice* d = NewPageDevice();
  d->GetProjection()->FitRectToPage({300, 200, 700, 400}, d->GetPage());
  return d;
}

// The angle brought into [0, 2 pi).
double Turn(double a) {
  // fmod keeps the sign of its first argument, so a negative angle stays negative and needs one
  // more full turn: -pi / 2 becomes 3 pi / 2.
  a = std::fmod(a, 2 * kPi);
  return a < 0 ? a + 2 * kPi : a;
}

// Sets up a world with one detail layer, one merge-line layer and one half-mark layer, all empty,
// and builds the two editors on them. The tests give places in pixels and turn them into metres
// with page_, which has the same scale as the devices the editors get.
class MergeMarksTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    page_ = CoarsePage();
    // The names matter: the editors find these layers by the paths set in MergeEditor() and
    // HalfEditor(), such as WORLD.ObjectModel.LIN_DET.
    det = NewLayer<TPolyLineCollection>("LIN_DET");
    slu = NewLayer<TPolyLineCollection>("LIN_SLU");
    half = NewLayer<TPointCollection>("PNT_SLU");
  }
  void TearDown() override {
    EditorTest::TearDown();
    // This device belongs to the fixture alone, since each editor gets another one from
    // CoarsePage(), so it has to be freed here.
    page_->Free();
  }

  // The layer is named before it is linked into the object model, where a path ending in that name
  // can then lead to it.
  template <class T> T* NewLayer(const std::string& name) {
    auto* layer = new T();
    layer->SetName(name);
    world->GetObjectModel()->SetNextElement(layer);
    return layer;
  }

  // Gives the metres under a pixel, so that expected places go through the same projection as the
  // events. Pixel (140, 50) gives (580, 300).
  TPointRec Model(Px p) const {
    TPointRec m{};
    page_->GetProjection()->PageToModelPoint(p.x, p.y, m.X, m.Y);
    return m;
  }

  // Makes a line of two vertices and files it in the given layer. The default Druh 1 is in the
  // list "1,2" that MergeEditor() allows, so a test that does not care about kinds gets a line
  // that may be merged.
  TMavelLineElement* AddLine(TEntity* layer, Px a, Px b, int16_t druh = 1) {
    auto* g = new TPolyLineElement();
    for (Px p : {a, b}) {
      const TPointRec m = Model(p);
      g->AddXY(m.X, m.Y);
    }
    // The bounds are derived from the vertices, so this has to follow the last AddXY and comes
    // before the layer receives the line.
    g->RecalculateBoundsFromCoords();
    auto* line = new TMavelLineElement();
    line->SetGeometry(g);
    line->Druh = druh;
    layer->As<TRectEntity>()->AddElement(line);
    return line;
  }

  // Files a half mark straight into the layer, without the editor. The order of the calls is the
  // order in the layer, which matters because partners are looked for among neighbours. In a pair
  // the first mark has Presnost 10 and the second 11.
  TMavelPointElement* AddMark(Px at, uint8_t presnost) {
    auto* g = new TPointElement();
    const TPointRec m = Model(at);
    // A point has no vertex list: its place is the minimum corner of its box.
    g->SetMinX(m.X);
    g->SetMinY(m.Y);
    auto* mark = new TMavelPointElement();
    mark->SetGeometry(g);
    mark->Presnost = presnost;
    mark->Znacka = kHalfMark;
    half->AddElement(mark);
    return mark;
  }

  // Returns an editor that is configured but not started, so a test can still change RepairOnly,
  // the list of kinds or the check tool before Start(). Each refusal has its own text, which lets
  // a test tell from the message which check stopped the click.
  TSluckovani* MergeEditor(bool withDialog = true) {
    auto* editor = NewEditor<TSluckovani>(false);
    editor->SetName("Slucky");
    editor->SetDevice(CoarsePage());
    editor->SetDetLevel("WORLD.ObjectModel.LIN_DET");
    editor->SetSLULevel("WORLD.ObjectModel.LIN_SLU");
    // Three pixels are 6 m here. Clicks meant to hit a line stay within two pixels of it, and
    // clicks meant to miss are much farther away.
    editor->PixelTolerance = 3;
    editor->Slucka = kMark;
    editor->SetDruhyList("1,2");
    editor->ErrorDruhMessage = "Druh linie nedovoluje slučku.";
    editor->ErrorAreaBorderMessage = "Linie je hranicí plochy.";
    editor->ErrorToolMessage = "Linii nástroj odmítl.";
    if (withDialog) editor->SetDialog(new TSluckovaniDialog());
    return editor;
  }

  // The detail path is a parameter so that a test can name a layer that does not exist.
  TPulslucky* HalfEditor(const std::string& detail = "WORLD.ObjectModel.LIN_DET") {
    auto* editor = NewEditor<TPulslucky>(false);
    editor->SetName("Pulslucky");
    editor->SetDevice(CoarsePage());
    editor->SetDetLevel(detail);
    editor->SetSLULevel("WORLD.ObjectModel.PNT_SLU");
    editor->PixelTolerance = 3;
    editor->Slucka = kHalfMark;
    // The placed marks carry this number as their Druh.
    editor->Group = 7;
    return editor;
  }

  // Activation may post messages; they are delivered here so that the first event of a test meets
  // an editor that has finished starting.
  void Start(TGraphicEditor* editor) {
    editor->Activate();
    DeliverAll();
  }

  std::vector<std::string> Shown() const {
    std::vector<std::string> out;
    for (const auto& box : services.ui.shown) out.push_back(box.text);
    return out;
  }

  // The question of a confirmation answered so.
  DialogAnswer Confirm(int32_t result, std::string* question) {
    // The lambda copies the pointer and writes through it while the dialog runs, so the string
    // must outlive the run. If the form has no such label the string stays as it was, and the
    // comparison with the expected question fails.
    return DialogAnswer().Expect("FenraConfirmDialog_Form").Result(result).Do([question](IForm& f) {
      if (IControl* c = f.FindControl("l_Message")) *question = c->Caption();
    });
  }

  DataFolders folders;
  TDevice* page_ = nullptr;
  TPolyLineCollection* det = nullptr;
  TPolyLineCollection* slu = nullptr;
  TPointCollection* half = nullptr;
};

// ---------------------------------------------------------------------------
// TSluckovani

struct MergeCase {
  // The name goes into SCOPED_TRACE, so a failure inside the loop tells which case it belongs to.
  const char* name;
  bool repair;
  bool startsMerged;
  // One answer for each run of the dialog, in order. A click on the angle or position button ends
  // a run and the dialog comes back after the next mouse click, so such a case needs two answers.
  std::vector<DialogAnswer> answers;
  std::vector<Ev> events;
  // What the line is left with.
  bool merged;
  // Zero means that no mark is shown; the line can still be a merge line then.
  int16_t symbol;
  // The expected place of the mark in pixels, compared after conversion to metres.
  Px mark;
  double angle;
  int dialogRuns;
  // How many ProjectModified messages the main window must have received by the end of the case.
  int modified;
};

// Takes one level line through each way of clicking it and checks the layer, symbol, place and
// angle left behind. The mark points from the mouse to its foot on the line: a click at (100, 48),
// above the line, gives the foot (100, 50) and the direction down, 3 pi / 2. A click at (60, 52),
// below it, gives pi / 2. The angle button instead turns the mark from its place towards the
// mouse, so (150, 50) seen from (100, 50) gives 0.
TEST_F(MergeMarksTest, ClicksOnDetailAndMergeLines) {
  const Px a{20, 50}, b{180, 50};
  // The mark of a merged line before a repair: at pixel (140, 50), turned
  // by 0.3.
  const double before = 0.3;
  const std::vector<MergeCase> cases = {
      {"a detail line with OK becomes a merge line with the mark at the foot, turned towards it",
       false, false, {DialogAnswer().Expect("TSluckovaniDialog_Form").Result(kResultOK)},
       {ClickAt(100, 48)}, true, kMark, {100, 50}, 1.5 * kPi, 1, 1},
      {"Storno leaves the detail line without a mark", false, false,
       {DialogAnswer().Result(kResultStorno)}, {ClickAt(100, 48)}, false, 0, {100, 50}, 1.5 * kPi, 1, 0},
      {"a merge line clicked turns back at once, without the dialog", false, true, {}, {ClickAt(100, 51)}, false,
       0, {140, 50}, before, 0, 1},
      {"the unchecked box hides the mark and OK stores the merge line with symbol 0", false, false,
       {DialogAnswer().Click("cb_Slucka").Result(kResultOK)}, {ClickAt(60, 52)}, true, 0, {60, 50}, 0.5 * kPi,
       1, 1},
      {"the position button slides the mark until the next click", false, false,
       {DialogAnswer().Click("b_Position"), DialogAnswer().Result(kResultOK)},
       {ClickAt(100, 48), MoveTo(150, 30), MoveTo(40, 55), ClickAt(40, 55)}, true, kMark, {40, 50}, 0.5 * kPi, 2,
       1},
      {"the angle button turns the mark after the mouse until the next click", false, false,
       {DialogAnswer().Click("b_Angle"), DialogAnswer().Result(kResultOK)},
       {ClickAt(100, 48), MoveTo(150, 50), ClickAt(150, 50)}, true, kMark, {100, 50}, 0, 2, 1},
      {"repair mode with Storno restores place, angle and symbol", true, true,
       {DialogAnswer().Click("b_Position"), DialogAnswer().Click("cb_Slucka").Result(kResultStorno)},
       {ClickAt(100, 51), MoveTo(60, 40), ClickAt(60, 40)}, true, kMark, {140, 50}, before, 2, 1},
      {"repair mode with OK keeps the slid mark", true, true,
       {DialogAnswer().Click("b_Position"), DialogAnswer().Result(kResultOK)},
       {ClickAt(100, 51), MoveTo(60, 40), ClickAt(60, 40)}, true, kMark, {60, 50}, 1.5 * kPi, 2, 1},
      {"repair mode with OK and nothing changed counts no change", true, true,
       {DialogAnswer().Result(kResultOK)}, {ClickAt(100, 51)}, true, kMark, {140, 50}, before, 1, 0},
  };
  for (const MergeCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The starting layer decides what a click means: in the detail layer the line is offered for
    // merging, in the merge layer it is turned back or, in repair mode, its mark is edited.
    TMavelLineElement* line = AddLine(c.startsMerged ? slu : det, a, b);
    // Filed in its block register, it keeps its row in either layer.
    Register(line, 5);
    TPolyLineElement* g = line->GetGeometry()->As<TPolyLineElement>();
    if (c.startsMerged) {
      line->Symbol = kMark;
      // Setting X is enough to move the mark along this line, because the line is level and the
      // expected Y is that of pixel row 50.
      g->SetAbsRefX(Model({140, 50}).X);
      g->Angle = before;
    }
    TSluckovani* editor = MergeEditor();
    // Must be set before Start(), because repair mode leaves out the index of the detail lines
    // when the editor starts.
    editor->RepairOnly = c.repair;
    Start(editor);
    ASSERT_EQ(editor->EditState, 2);
    EXPECT_TRUE(editor->SymbolsLoaded());
    // The answers are queued before the events, since the dialog runs while a click is being
    // handled.
    for (const DialogAnswer& answer : c.answers) driver->Queue(answer);
    Run(editor, c.events);
    // Nothing pending shows that each expected run took place, and the number of runs below shows
    // that there was no further one. The click that turns a merge line back expects no run at all.
    EXPECT_EQ(driver->Pending(), 0u);
    EXPECT_EQ(static_cast<int>(driver->Runs().size()), c.dialogRuns);
    EXPECT_EQ(line->IsOwnedBy(slu), c.merged);
    EXPECT_EQ(line->IsOwnedBy(det), !c.merged);
    EXPECT_EQ(line->Symbol, c.symbol);
    // The row number given by Register() has to survive the move from one layer to the other.
    EXPECT_EQ(line->GetOrigNo(), 5);
    const TPointRec mark = Model(c.mark);
    EXPECT_NEAR(g->GetX(), mark.X, 1e-6);
    EXPECT_NEAR(g->GetY(), mark.Y, 1e-6);
    // Both angles are normalised first, because the editor may give -pi / 2 where the table says 3
    // pi / 2.
    EXPECT_NEAR(Turn(g->Angle), Turn(c.angle), 1e-9);
    EXPECT_EQ(main->Count(CodeOf(MessageCode::ProjectModified)), c.modified);
    // After the last event the editor must be ready for the next line: picking again, holding no
    // line and no longer in high activity.
    EXPECT_EQ(editor->GetSubMode(), TSluckovani::kPicking);
    EXPECT_EQ(editor->GetInput(), nullptr);
    EXPECT_FALSE(editor->GetHighActivity());
    // The line is picked in the index of the layer it is in now.
    TRectEntityQTree* tree = c.merged ? editor->MergeTree() : editor->DetailTree();
    if (tree) {
      // Pixel (100, 50) lies on the line in each case, wherever the mark has gone, so picking
      // there with a reach of 1 m tests the index and not the mark.
      EXPECT_EQ(tree->PickAt(Model({100, 50}).X, Model({100, 50}).Y, 1), line);
    }
    if (c.merged && !c.startsMerged) {
      // A merge line stands apart from the line network.
      LinRecord r;
      r.SetLinkWords(line->Links);
      // Default links on all four sides mean that neither end refers to a neighbouring line any
      // more.
      for (LineLink l : {r.PrevAtStart(), r.NextLeft(), r.NextRight(), r.PrevAtEnd()}) EXPECT_EQ(l, LineLink{});
    }
    EXPECT_EQ(Shown(), std::vector<std::string>{});
    driver->Reset();
    // The editor is freed and its messages are delivered before the layers are emptied, so that it
    // is gone before the lines it worked on.
    window->FreeTool(editor);
    DeliverAll();
    det->FreeAll();
    slu->FreeAll();
    // The counts cover everything recorded so far, so the records are emptied for the next case to
    // start from zero.
    main->seen.clear();
    window->seen.clear();
    services.ui.shown.clear();
  }
}

// Each case leaves one reason for refusal, so the message proves which check was at work. The
// border case has an allowed kind and an accepting tool; the tool case has an allowed kind and no
// area.
TEST_F(MergeMarksTest, RefusedDetailLinesAreToldAndStayAsTheyWere) {
  struct Case {
    const char* name;
    std::string kinds;
    int16_t druh;
    bool border;
    int tool;  // 0 none, 1 accepting, 2 refusing
    const char* message;
  };
  const std::vector<Case> cases = {
      {"a kind outside the list", "1,2", 5, false, 0, "Druh linie nedovoluje slučku."},
      {"an empty list allows no line", "", 1, false, 0, "Druh linie nedovoluje slučku."},
      {"a line bounding an area of the checked class", "1,2", 1, true, 1, "Linie je hranicí plochy."},
      {"a line the check tool refuses", "1,2", 2, false, 2, "Linii nástroj odmítl."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TMavelLineElement* line = AddLine(det, {20, 50}, {180, 50}, c.druh);
    TPolyLineElement* g = line->GetGeometry()->As<TPolyLineElement>();
    // Made for each case but left empty unless the line has to bound an area.
    auto* areas = NewLayer<TAreaCollection>("ARE");
    if (c.border) {
      // The line belongs to the ring of a block area.
      auto* ring = new TPolyLineAreaElement();
      // The ring is built on the geometry of the detail line itself and not on a copy made here,
      // which is how the line comes to be part of an area border.
      ring->AddLine(g, true);
      auto* area = new TMavelAreaElement();
      area->SetGeometry(ring);
      areas->AddElement(area);
    }
    TSluckovani* editor = MergeEditor();
    editor->SetDruhyList(c.kinds);
    // The check looks for areas of this class, the one created above for the border case.
    editor->SetCheckAreaClassName("TMavelAreaElement");
    if (c.tool > 0) {
      auto* tool = new TBooleanTool();
      tool->Result = c.tool == 1;
      editor->SetCheckTool(tool);
    }
    Start(editor);
    Run(editor, {MoveTo(100, 49)});
    // The refusal shows already while the mouse hovers, before a click brings the message.
    EXPECT_EQ(editor->GetCursorIndex(), 6);
    Run(editor, {ClickAt(100, 49)});
    EXPECT_EQ(Shown(), std::vector<std::string>{c.message});
    EXPECT_TRUE(driver->Runs().empty());
    EXPECT_TRUE(line->IsOwnedBy(det));
    EXPECT_EQ(line->Symbol, 0);
    EXPECT_EQ(editor->GetInput(), nullptr);
    EXPECT_EQ(main->Count(CodeOf(MessageCode::ProjectModified)), 0);
    driver->Reset();
    window->FreeTool(editor);
    DeliverAll();
    // The area layer goes first, since its ring was built on the geometry of the line in det. It
    // is freed as a whole because the next case makes a new one, while det is emptied and used
    // again.
    areas->Free();
    det->FreeAll();
    main->seen.clear();
    services.ui.shown.clear();
  }
}

// Hovers over a detail line, a merge line and the gap between them. One pixel off a line is within
// the tolerance of three, while row 50 is 20 pixels from either line.
TEST_F(MergeMarksTest, CursorsTellWhatAClickWouldDo) {
  AddLine(det, {20, 30}, {180, 30});
  AddLine(slu, {20, 70}, {180, 70});
  TSluckovani* editor = MergeEditor();
  Start(editor);
  for (auto [at, cursor] : {std::pair{Px{100, 31}, 1}, std::pair{Px{100, 69}, 2}, std::pair{Px{100, 50}, 0}}) {
    Run(editor, {MoveTo(at.x, at.y)});
    EXPECT_EQ(editor->GetCursorIndex(), cursor);
  }
  window->FreeTool(editor);
  DeliverAll();
  // In repair mode detail lines are not picked.
  editor = MergeEditor();
  editor->RepairOnly = true;
  Start(editor);
  // Without this index a detail line cannot be hit, so the cursor stays 0 over it and the click
  // further down opens no dialog. Merge lines are still picked, with cursor 5 in place of 2.
  EXPECT_EQ(editor->DetailTree(), nullptr);
  for (auto [at, cursor] : {std::pair{Px{100, 31}, 0}, std::pair{Px{100, 69}, 5}}) {
    Run(editor, {MoveTo(at.x, at.y)});
    EXPECT_EQ(editor->GetCursorIndex(), cursor);
  }
  Run(editor, {ClickAt(100, 31)});
  EXPECT_TRUE(driver->Runs().empty());
}

// With no dialog there is nobody to confirm the merge: the click places the mark at the foot (70,
// 50) and leaves the line in the detail layer.
TEST_F(MergeMarksTest, WithoutADialogTheLineKeepsItsMarkInItsLayer) {
  TMavelLineElement* line = AddLine(det, {20, 50}, {180, 50});
  TSluckovani* editor = MergeEditor(false);
  Start(editor);
  Run(editor, {ClickAt(70, 48)});
  EXPECT_TRUE(line->IsOwnedBy(det));
  EXPECT_EQ(line->Symbol, kMark);
  EXPECT_NEAR(line->GetGeometry()->GetX(), Model({70, 50}).X, 1e-6);
  EXPECT_EQ(window->Count(CodeOf(MessageCode::RedrawRegion)), 1);
}

// Calls PlaceMark directly on a right-angled line in plain metres. The cases share one line and
// depend on their order: the last point has no foot on either segment, since -5 lies before the
// start of both, so the call returns false and the mark must still be where the case before left
// it. For (9, 1) the feet (9, 0) and (10, 1) are both 1 m away and the first segment wins.
TEST_F(MergeMarksTest, TheMarkFollowsTheFootOfThePerpendicular) {
  auto* line = new TPolyLineElement();
  line->AddXY(0, 0);
  line->AddXY(10, 0);
  line->AddXY(10, 10);
  line->RecalculateBoundsFromCoords();
  struct Case {
    double x, y;
    bool placed;
    double fx, fy, angle;
  };
  for (const Case& c : std::vector<Case>{{4, 3, true, 4, 0, 1.5 * kPi},
                                         {12, 6, true, 10, 6, kPi},
                                         // Two feet as near: the first counts.
                                         {9, 1, true, 9, 0, 1.5 * kPi},
                                         {-5, -5, false, 9, 0, 1.5 * kPi}}) {
    EXPECT_EQ(TSluckovani::PlaceMark(line, c.x, c.y), c.placed);
    EXPECT_NEAR(line->GetX(), c.fx, 1e-9);
    EXPECT_NEAR(line->GetY(), c.fy, 1e-9);
    EXPECT_NEAR(Turn(line->Angle), Turn(c.angle), 1e-9);
  }
  // The line was never filed in a layer, so the test has to free it.
  line->Free();
}

// ---------------------------------------------------------------------------
// TPulslucky

TEST_F(MergeMarksTest, AHalfMarkPairIsPlacedFacingItself) {
  // Two detail lines 40 px (80 m) apart; the snap reaches 10 m (5 px).
  AddLine(det, {20, 30}, {180, 30});
  // The lines are far enough apart for the mouse to leave the reach of both: row 50 is 20 pixels,
  // or 40 m, from each.
  AddLine(det, {20, 70}, {180, 70});
  // A lone mark already in the layer shows that the new pair is appended after it and is not
  // mistaken for its partner.
  AddMark({10, 10}, 10);
  TPulslucky* editor = HalfEditor();
  Start(editor);
  EXPECT_EQ(editor->MinDistance, 2);
  ASSERT_NE(editor->HalfMarkTree(), nullptr);
  Run(editor, {MoveTo(60, 32)});
  EXPECT_EQ(editor->GetCursorIndex(), 3);
  Run(editor, {ClickAt(60, 32)});
  EXPECT_EQ(editor->GetSubState(), TPulslucky::kFirstPlaced);
  EXPECT_TRUE(editor->GetHighActivity());
  // Along its line the first point slides; away from it the second floats.
  Run(editor, {MoveTo(100, 29), MoveTo(100, 50)});
  // Leaving the line fixes the first point at (100, 30), its last place on the line, and hands the
  // mouse to the second. The cursor is still 2 on this move and falls to 0 on the next one away
  // from a line.
  EXPECT_EQ(editor->GetSubState(), TPulslucky::kSecondPlaced);
  EXPECT_EQ(editor->GetCursorIndex(), 2);
  Run(editor, {MoveTo(100, 51)});
  EXPECT_EQ(editor->GetCursorIndex(), 0);
  // A click while floating makes nothing.
  Run(editor, {ClickAt(100, 50)});
  // The count is still that of the mark filed beforehand.
  EXPECT_EQ(half->GetCount(), 1);
  Run(editor, {MoveTo(100, 71)});
  EXPECT_EQ(editor->GetCursorIndex(), 2);
  Run(editor, {ClickAt(100, 71)});
  ASSERT_EQ(half->GetCount(), 3);
  EXPECT_EQ(editor->GetSubState(), TPulslucky::kIdle);
  EXPECT_FALSE(editor->GetHighActivity());
  // Index 0 is the mark filed beforehand, so the new pair stands at 1 and 2, first point before
  // second.
  auto* first = half->GetElement(1)->As<TMavelPointElement>();
  auto* second = half->GetElement(2)->As<TMavelPointElement>();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  const TPointRec a = Model({100, 30}), b = Model({100, 70});
  EXPECT_NEAR(first->GetGeometry()->GetX(), a.X, 1e-6);
  EXPECT_NEAR(first->GetGeometry()->GetY(), a.Y, 1e-6);
  EXPECT_NEAR(second->GetGeometry()->GetX(), b.X, 1e-6);
  EXPECT_NEAR(second->GetGeometry()->GetY(), b.Y, 1e-6);
  // From A down to B the direction is 3 pi / 2.
  EXPECT_NEAR(Turn(first->GetGeometry()->Angle), Turn(2 * kPi), 1e-9);
  EXPECT_NEAR(Turn(second->GetGeometry()->Angle), Turn(kPi), 1e-9);
  for (auto [mark, presnost] : {std::pair{first, 10}, std::pair{second, 11}}) {
    EXPECT_EQ(mark->Presnost, presnost);
    EXPECT_EQ(mark->Znacka, kHalfMark);
    EXPECT_EQ(mark->Druh, 7);
    // The colour of the marks is the one the editor holds in GroupColor.
    EXPECT_EQ(mark->Barva, 13);
  }
  EXPECT_EQ(editor->GroupColor, 13);
  EXPECT_EQ(window->Count(CodeOf(MessageCode::Redraw)), 2);
  // The pair counts as one change to the project although two marks were added.
  EXPECT_EQ(main->Count(CodeOf(MessageCode::ProjectModified)), 1);
  // The partner is found from either side: the second mark follows the first in the layer, and the
  // first precedes the second.
  EXPECT_EQ(TPulslucky::PartnerOf(first, half), second);
  EXPECT_EQ(TPulslucky::PartnerOf(second, half), first);
  // Both are picked where they are.
  Run(editor, {MoveTo(100, 31)});
  EXPECT_EQ(editor->GetCursorIndex(), 1);
  Run(editor, {MoveTo(100, 69)});
  EXPECT_EQ(editor->GetCursorIndex(), 2);
  Run(editor, {MoveTo(10, 10)});
  EXPECT_EQ(editor->GetCursorIndex(), 1);
  EXPECT_EQ(Shown(), std::vector<std::string>{});
}

TEST_F(MergeMarksTest, MarksOutsideTheOldExtentOfTheLayerArePicked) {
  // The half-mark layer is empty when the editor starts: its index covers
  // nothing until the marks come.
  AddLine(det, {20, 30}, {180, 30});
  AddLine(det, {20, 70}, {180, 70});
  TPulslucky* editor = HalfEditor();
  Start(editor);
  // The first click starts the pair at (40, 30), the move to row 50 lets the second point float,
  // and the last click sets it at (160, 70).
  Run(editor, {ClickAt(40, 31), MoveTo(40, 50), MoveTo(160, 70), ClickAt(160, 70)});
  ASSERT_EQ(half->GetCount(), 2);
  Run(editor, {MoveTo(40, 30)});
  EXPECT_EQ(editor->GetCursorIndex(), 1);
  Run(editor, {MoveTo(160, 70)});
  EXPECT_EQ(editor->GetCursorIndex(), 2);
}

TEST_F(MergeMarksTest, APairCloserThanTheLeastDistanceIsRefused) {
  AddLine(det, {20, 30}, {180, 30});
  AddLine(det, {20, 70}, {180, 70});
  TPulslucky* editor = HalfEditor();
  // Raised above the 80 m between the lines, so a pair set straight across them is too short.
  editor->MinDistance = 100;
  Start(editor);
  // 40 px are 80 m.
  Run(editor, {ClickAt(60, 30), MoveTo(60, 50), MoveTo(60, 70), ClickAt(60, 70)});
  EXPECT_EQ(half->GetCount(), 0);
  EXPECT_EQ(Shown(), std::vector<std::string>{"Příliš malá vzdálenost mezi body, operace stornována cenzurou"});
  // The refusal drops the whole pair, so the editor is ready for a new first point.
  EXPECT_EQ(editor->GetSubState(), TPulslucky::kIdle);
  EXPECT_EQ(main->Count(CodeOf(MessageCode::ProjectModified)), 0);
}

TEST_F(MergeMarksTest, ARightClickDropsAStartedPair) {
  AddLine(det, {20, 30}, {180, 30});
  TPulslucky* editor = HalfEditor();
  Start(editor);
  // The move to row 50 leaves the line first, so the right click comes while the second point
  // floats.
  Run(editor, {ClickAt(60, 30), MoveTo(60, 50), RightAt(60, 50)});
  EXPECT_EQ(editor->GetSubState(), TPulslucky::kIdle);
  EXPECT_FALSE(editor->GetHighActivity());
  EXPECT_EQ(half->GetCount(), 0);
}

// A click looks for the partner beside the mark in the layer, 10 followed by 11, and the question
// says whether one or both will go. With 10 and 10, or 3 and 11, there is no pair and the other
// mark stays.
TEST_F(MergeMarksTest, AClickOnAHalfMarkDeletesItsPairAfterTheQuestion) {
  struct Case {
    const char* name;
    std::vector<uint8_t> presnost;  // the layer, in order
    Px click;
    // Result 1 deletes and result 3 keeps the marks.
    int32_t answer;
    const char* question;
    std::vector<uint8_t> left;
  };
  const std::vector<Case> cases = {
      {"both of a pair", {10, 11}, {60, 30}, 1, "Byly nalezeny oba body - Opravdu je chcete zrušit?", {}},
      {"the second mark finds the first", {10, 11}, {100, 60}, 1,
       "Byly nalezeny oba body - Opravdu je chcete zrušit?", {}},
      {"a mark whose neighbour is not its partner goes alone", {10, 10}, {60, 30}, 1,
       "Byl nalezen pouze jeden bod  - Opravdu je chcete zrušit?", {10}},
      {"a mark of another kind goes alone", {3, 11}, {60, 30}, 1,
       "Byl nalezen pouze jeden bod  - Opravdu je chcete zrušit?", {11}},
      {"no keeps them", {10, 11}, {60, 30}, 3, "Byly nalezeny oba body - Opravdu je chcete zrušit?", {10, 11}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AddMark({60, 30}, c.presnost[0]);
    AddMark({100, 60}, c.presnost[1]);
    TPulslucky* editor = HalfEditor();
    Start(editor);
    std::string question;
    driver->Queue(Confirm(c.answer, &question));
    Run(editor, {ClickAt(c.click.x, c.click.y)});
    EXPECT_EQ(question, c.question);
    std::vector<uint8_t> left;
    for (TElement* e : half->Children()) left.push_back(e->As<TMavelPointElement>()->Presnost);
    EXPECT_EQ(left, c.left);
    // Each case starts with two marks, so fewer than two means that the click deleted something.
    const bool deleted = left.size() < 2;
    // The place of the deleted marks is drawn anew, not painted over.
    EXPECT_EQ(window->Count(CodeOf(MessageCode::RedrawRegion)), deleted ? 1 : 0);
    EXPECT_EQ(window->Count(CodeOf(MessageCode::Redraw)), 0);
    EXPECT_EQ(main->Count(CodeOf(MessageCode::ProjectModified)), deleted ? 1 : 0);
    for (const Seen& s : window->seen) {
      if (s.code != CodeOf(MessageCode::RedrawRegion)) continue;
      // The box is checked against the mark at (60, 30) even when the click was on the one at
      // (100, 60), which shows that the region takes in the partner as well. The box holds min X,
      // min Y, max X, max Y in metres.
      const TPointRec at = Model({60, 30});
      EXPECT_LT(s.box[0], at.X);
      EXPECT_GT(s.box[2], at.X);
      EXPECT_LT(s.box[1], at.Y);
      EXPECT_GT(s.box[3], at.Y);
    }
    // Nothing deleted is picked any more.
    Run(editor, {MoveTo(60, 30)});
    EXPECT_EQ(editor->GetCursorIndex(), deleted ? 0 : 1);
    driver->Reset();
    window->FreeTool(editor);
    DeliverAll();
    half->FreeAll();
    main->seen.clear();
    window->seen.clear();
  }
}

TEST_F(MergeMarksTest, WithoutADetailLayerHalfMarksSnapNowhereAndItIsToldOnce) {
  AddLine(det, {20, 30}, {180, 30});
  // No layer of this name was made, so the detail path leads nowhere.
  TPulslucky* editor = HalfEditor("WORLD.ObjectModel.NIC");
  Start(editor);
  EXPECT_EQ(editor->DetailTree(), nullptr);
  EXPECT_EQ(editor->SnapTool()->GetFrameQT(), nullptr);
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_NE(Shown()[0].find("WORLD.ObjectModel.NIC"), std::string::npos);
  // A click directly on the drawn line must not start a pair, because the snap tool has no index
  // to search.
  Run(editor, {MoveTo(60, 30), ClickAt(60, 30), MoveTo(70, 31)});
  EXPECT_EQ(editor->GetCursorIndex(), 0);
  EXPECT_EQ(editor->GetSubState(), TPulslucky::kIdle);
  EXPECT_EQ(Shown().size(), 1u);
}

TEST_F(MergeMarksTest, AMissingSymbolFontListIsToldOnceAndMarksAreStillPlaced) {
  const std::filesystem::path empty = std::filesystem::temp_directory_path() / "sulka_mergemarks_nofonts";
  std::filesystem::create_directories(empty);
  // Set before the editor starts, since it looks for the font list in this directory when
  // activated.
  SetServiceDirectory(empty.string());
  TMavelLineElement* line = AddLine(det, {20, 50}, {180, 50});
  TSluckovani* editor = MergeEditor();
  Start(editor);
  // The second start must not repeat the message, hence the single text expected at the end.
  Start(editor);
  EXPECT_FALSE(editor->SymbolsLoaded());
  driver->Queue(DialogAnswer().Result(kResultOK));
  Run(editor, {ClickAt(100, 48)});
  EXPECT_TRUE(line->IsOwnedBy(slu));
  EXPECT_EQ(line->Symbol, kMark);
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_NE(Shown()[0].find("Fonty.txt"), std::string::npos);
}

// Tests the dialog without an editor, hung directly on the window so that the window receives its
// messages.
TEST_F(MergeMarksTest, TheDialogFormAndItsCheckBox) {
  auto* dialog = new TSluckovaniDialog();
  window->AddTool(dialog);
  IForm* f = dialog->GetForm();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->Name(), "TSluckovaniDialog_Form");
  // Headless, the client area is the form.
  EXPECT_EQ(f->Width(), 106);
  EXPECT_EQ(f->Height(), 165);
  // The numbers are the modal results with which each button ends the dialog; the editor tells the
  // buttons apart by them.
  for (auto [name, caption, result] : {std::tuple{"b_OK", "&OK", 1}, std::tuple{"b_Storno", "&Storno", 2},
                                       std::tuple{"b_Angle", "Úhel slučky", 3}, std::tuple{"b_Position", "Pozice sl.", 4}}) {
    IControl* c = f->FindControl(name);
    ASSERT_NE(c, nullptr) << name;
    EXPECT_EQ(c->Caption(), caption);
    EXPECT_EQ(c->ModalResult(), result);
  }
  EXPECT_EQ(f->FindControl("cb_Slucka")->Caption(), "Zobrazit slučku");
  EXPECT_TRUE(dialog->GetSlucka());
  // A click on the box turns both buttons off and tells the owners.
  f->FindControl("cb_Slucka")->Click();
  // The message to the owner is queued by the click, so it is counted after delivery.
  DeliverAll();
  EXPECT_FALSE(dialog->GetSlucka());
  EXPECT_FALSE(f->FindControl("b_Angle")->Enabled());
  EXPECT_FALSE(f->FindControl("b_Position")->Enabled());
  EXPECT_EQ(window->Count(CodeOf(MessageCode::WindowResized)), 1);
  // Setting the property as text has to reach the buttons in the same way as a click on the box.
  dialog->SetPropertyText("Slucka", "TRUE");
  EXPECT_TRUE(f->FindControl("b_Angle")->Enabled());
}

}  // namespace
}  // namespace sulka::testing
