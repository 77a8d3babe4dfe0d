// The hatched-area editor. Each case is a run of clicks (with Shift or
// without, each with the dialog's answer) on one small scene in a window
// whose page shows the model from (490, 295) to (510, 305), ten pixels a
// metre; what it must leave: the dialogs run (caption, the area given, the
// frame given), what the user was told and what the layers hold.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/message.h"
#include "core/elements/propertytext.h"
#include "editing/editors/hatcheditor.h"
#include "editor_fixture.h"
#include "exchange/block/blockelements.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "geometry/projection.h"
#include "geometry/rectentity.h"
#include "geometry/spatial/qtree.h"
#include "shell/fenradialog.h"
#include "ui/inputevents.h"
#include "ui/widgets.h"

namespace sulka::testing {

// The object dialog: remembers what it was given; OK on a bare area makes
// a feature carrying it, unless told to make none.
class THatchAnswerDialog : public TFenraDialog {
  // Stands in for the object dialog the editor opens. DoIt notes the input and frame properties on
  // entry, lets the base class run the queued answer, and then acts on Result. The recorded
  // vectors build up over all runs of one dialog object, so a case that opens it twice compares
  // both entries in order.
  SULKA_CLASS(THatchAnswerDialog, TFenraDialog)
 public:
  THatchAnswerDialog() = default;
  void DoIt() override {
    // The input comes in two shapes: a bare area for a new piece, or a feature when an already
    // hatched area is opened again. For a feature the area is taken from its geometry; input with
    // neither is recorded as -1.
    auto* area = GetInput() ? GetInput()->As<TAreaElement>() : nullptr;
    auto* feature = GetInput() ? GetInput()->As<TGeometryElement>() : nullptr;
    if (feature && feature->GetGeometry()) area = feature->GetGeometry()->As<TAreaElement>();
    given.push_back(area ? std::round(area->GetArea()) : -1);
    // Recorded before the base DoIt, so it shows what was set before the dialog opened. A complete
    // setup gives "F1/area"; a missing name or a frame that is no area leaves a "-" in its half.
    givenFrames.push_back((bigFrame.get() ? bigFrame.get()->GetName() : std::string("-")) + "/" +
                          (frame.get() && frame.get()->Is<TAreaElement>() ? "area" : "-"));
    TFenraDialog::DoIt();
    // Result is valid only after the base DoIt. A feature as input gets no second feature around
    // it, so OK on an existing hatched area leaves the output alone.
    if (!makesFeature || Result != kResultOK || feature || !area) return;
    auto* made = new TGeometryElement();
    made->SetName("H" + std::to_string(++made_));
    made->SetGeometry(area);
    SetOutput(made);
  }
  TElement* GetBigFrame() const { return bigFrame.get(); }
  void SetBigFrame(TElement* e) { bigFrame = e; }
  TElement* GetFrame() const { return frame.get(); }
  void SetFrame(TElement* e) { frame = e; }
  ElementRef<TElement> bigFrame;
  ElementRef<TElement> frame;
  // Set by the test before each click, as part of the simulated answer to a delete.
  bool ReturnLines = false;
  // When false, OK ends the dialog without an output, which is the case where nothing may be filed
  // and the construction lines must stay.
  bool makesFeature = true;
  std::vector<double> given;
  std::vector<std::string> givenFrames;

 private:
  // Numbers the features per dialog object. Each case creates its own dialog, so the names start
  // again at H1.
  int made_ = 0;
};

// Publishes the frame references and ReturnLines as named properties. This class exists only in
// the test, so the editor can reach them by these names and not through the C++ type; renaming one
// would break the "F1/area" check.
SULKA_DEFINE_CLASS(THatchAnswerDialog, "EditingTests") {
  using C = THatchAnswerDialog;
  b.Object<TElement, &C::GetBigFrame, &C::SetBigFrame>("BigFrame");
  b.Object<TElement, &C::GetFrame, &C::SetFrame>("Frame");
  b.Boolean<&C::ReturnLines, &C::ReturnLines>("ReturnLines");
}

namespace {

using XYs = std::vector<std::pair<double, double>>;

// The bounds are recomputed after the last point, since AddXY is called point by point and the
// line is to be found by its extent.
TPolyLineElement* HatchLine(const std::string& name, const XYs& points) {
  auto* l = new TPolyLineElement();
  for (auto [x, y] : points) l->AddXY(x, y);
  l->RecalculateBoundsFromCoords();
  l->SetName(name);
  return l;
}

// The first corner is repeated as the fifth point, which is what closes the ring.
TPolyLineElement* HatchRing(const std::string& name, double x0, double y0, double x1, double y1) {
  return HatchLine(name, {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}, {x0, y0}});
}

// A layer of the object model; a line layer takes the parts of its lines
// that noding splits off.
template <class T = TRectEntity> T* ModelLayer(TWorld* world, const std::string& name) {
  // The layer is hooked into the world's object model under its name, so the editor finds it by a
  // path such as "WORLD.ObjectModel.CONS". The tests free it themselves at the end.
  auto* layer = new T();
  layer->SetName(name);
  world->GetObjectModel()->SetNextElement(layer);
  return layer;
}

// One click: where, with Shift or not, and the dialog's answer (0: no
// dialog may run).
struct Step {
  double x, y;
  bool shift;
  int32_t result;
  // Matters only for a delete answer: whether the area's lines go back to the construction layer.
  bool returnLines = false;
};

// The scene: the frame "F1", whose area is bounded by the ring "frame"
// around 491..509 x 296..304 (or, bare, a plain area without lines); the
// construction lines "v" (x = 500, y 296..304), "w" (y = 300, x
// 500..509) and the islands "i1" (493..494 x 298..299) and "i2"
// (496..497 x 298..299). The frame falls into L (the left half, 70 m²
// without the islands), RB (500..509 x 296..300, 36 m²) and RT (above RB).
struct HatchCase {
  const char* name;
  // Played in order on one scene, so a later click meets what the earlier ones filed, joined or
  // deleted.
  std::vector<Step> steps;
  bool frameLines = true;
  std::vector<std::string> construction{"v", "w", "i1", "i2"};
  bool sluOnW = false;        // an SLU line lies where "w" would (and "w" is left out)
  bool makesFeature = true;
  std::vector<std::string> captions;
  std::vector<double> given;  // the areas the dialogs were given, m²
  std::vector<double> hatched;  // the areas of the target layer's features afterwards
  // Must be written in sorted order, because the names found are sorted before the comparison.
  std::vector<std::string> constructionAfter;  // sorted names
  std::vector<double> carried;  // lengths of the lines the SLU layer gained
  std::vector<std::string> protocol;
  std::vector<std::string> told;
  // Filing, deleting and carrying count one each; joining and cancelling count none. Two areas
  // filed and one deleted therefore give 3.
  int changes = 0;  // how many of each: 35 to the window, 29 to the main tool
};

// Lands in RB with answer 1, OK: 9 m by 4 m, so the dialog is given 36. The click in RT gives 36
// as well.
const Step kFileRB{505, 298, false, 1};
const Step kFileRT{505, 302, false, 1};

}  // namespace

class HatchEditorTest : public EditorTest {
 protected:
  // The dialog class and the editor module are registered before any test body runs; the catalogue
  // test looks the editor up by name and depends on it.
  void SetUp() override {
    EditorTest::SetUp();
    RegisterElementClass(THatchAnswerDialog::StaticClass());
    RegisterSRFEditorModule();
  }
  // A move to the model point and the release there, as the window posts
  // them.
  void ClickAt(TGraphicEditor* editor, double x, double y, bool shift) {
    TPageProjection* p = editor->GetDevice()->GetProjection();
    // At ten pixels a metre the half-metre positions used here still fall on whole pixels: x =
    // 509.5 is pixel 195, five beyond the frame's edge at 190.
    const int32_t px = p->ModelXToPage(x), py = p->ModelYToPage(y);
    // The move comes first because it is what updates the hit under the mouse, as the cursor test
    // shows with moves alone.
    Mouse(editor, MessageCode::MouseMove, 0, px, py);
    Mouse(editor, MessageCode::MouseDown, 0, px, py);
    // The release is created first and sent separately, so that Shift can be filled in between.
    TFenraMessage* up = MouseEvent(CodeOf(MessageCode::MouseUp), 0, px, py, editor);
    up->As<TFenraMouseEvent>()->Shift = shift ? ssShift : 0;
    Send(editor, up);
  }
  std::vector<std::string> Protocol() const {
    std::vector<std::string> texts;
    for (const Seen& s : main->seen)
      if (s.code == CodeOf(MessageCode::ProtocolText)) texts.push_back(s.text);
    return texts;
  }
  std::vector<std::string> Told() const {
    std::vector<std::string> texts;
    for (const ShownBox& box : services.ui.shown) texts.push_back(box.text);
    return texts;
  }
};

// Every case builds its own layers, editor and dialog, plays its clicks, compares all that was
// left behind and then frees everything, so the cases don't depend on each other's order.
TEST_F(HatchEditorTest, ClicksBuildJoinFileDeleteAndCarryHatchedAreas) {
  // Noding splits "v" where "w" meets it; its parts have no names.
  const std::string P = "TPolyLineElement";
  // The construction layer with nothing filed. Both halves of "v" are there even after a cancelled
  // dialog, since the noding stays. Capital letters sort before small ones, so P comes first.
  const std::vector<std::string> kAll{P, P, "i1", "i2", "w"};
  const char* kNoUnion = "Srafy: plochy nemají společnou hranici, nelze je spojit";
  const std::vector<HatchCase> cases = {
      {"a new area filed: its construction lines leave the layer", {kFileRB}, true, {"v", "w", "i1", "i2"}, false,
       true, {"Nová plocha"}, {36}, {36}, {P, "i1", "i2"}, {}, {}, {}, 1},
      {"the hatched area is asked before the frame", {kFileRB, {505, 298, false, 2}}, true, {"v", "w", "i1", "i2"},
       false, true, {"Nová plocha", "Stará plocha"}, {36, 36}, {36}, {P, "i1", "i2"}, {}, {}, {}, 1},
      {"an answer other than OK files nothing", {{505, 298, false, 2}}, true, {"v", "w", "i1", "i2"}, false, true,
       {"Nová plocha"}, {36}, {}, kAll, {}, {}, {}, 0},
      {"OK without a feature files nothing and the lines stay", {kFileRB}, true, {"v", "w", "i1", "i2"}, false, false,
       {"Nová plocha"}, {36}, {}, kAll, {}, {}, {}, 0},
      {"Shift joins the neighbour sharing a boundary", {{495, 300, true, 0}, {505, 302, false, 1}}, true,
       {"v", "w", "i1", "i2"}, false, true, {"Nová plocha"}, {106}, {106}, {P}, {}, {}, {}, 1},
      {"a join on a hatched area does nothing", {kFileRB, {495, 300, true, 0}, {505, 298, true, 0}, {495, 301, false, 2}},
       true, {"v", "w", "i1", "i2"}, false, true, {"Nová plocha", "Nová plocha"}, {36, 70}, {36},
       {P, "i1", "i2"}, {}, {}, {}, 1},
      {"a join outside the frame part does nothing", {{495, 300, true, 0}, {509.5, 300, true, 0}, {495, 301, false, 2}},
       true, {"v", "w", "i1", "i2"}, false, true, {"Nová plocha"}, {70}, {}, kAll, {}, {}, {}, 0},
      {"a join with an area sharing no boundary keeps the area and says why",
       {{493.5, 298.5, true, 0}, {496.5, 298.5, false, 2}}, true, {"v", "w", "i1", "i2"}, false, true,
       {"Nová plocha"}, {1}, {}, kAll, {}, {}, {kNoUnion}, 0},
      {"delete without giving the lines back", {kFileRB, {505, 298, false, 3}}, true, {"v", "w", "i1", "i2"}, false,
       true, {"Nová plocha", "Stará plocha"}, {36, 36}, {}, {P, "i1", "i2"}, {}, {}, {}, 2},
      {"delete giving back the lines no other area holds", {kFileRB, kFileRT, {505, 298, false, 3, true}}, true,
       {"v", "w", "i1", "i2"}, false, true, {"Nová plocha", "Nová plocha", "Stará plocha"}, {36, 36, 36}, {36},
       {P, P, "i1", "i2"}, {}, {}, {}, 3},
      {"carrying skips the stretches on the frame and joins the rest", {kFileRB, {505, 298, false, 4}}, true,
       {"v", "w", "i1", "i2"}, false, true, {"Nová plocha", "Stará plocha"}, {36, 36}, {36}, {P, "i1", "i2"}, {13},
       {}, {}, 2},
      {"carrying skips the stretches on SLU lines", {kFileRB, {505, 298, false, 4}}, true, {"v", "i1", "i2"}, true,
       true, {"Nová plocha", "Stará plocha"}, {36, 36}, {36}, {P, "i1", "i2"}, {4}, {}, {}, 2},
      {"a frame without lines and nothing else", {{505, 298, false, 0}}, false, {}, false, true, {}, {}, {}, {}, {},
       {"Srafy: No lines for Area Found! "}, {}, 0},
      {"lines closing no ring", {{505, 298, false, 0}}, false, {"v"}, false, true, {}, {}, {}, {"v"}, {}, {},
       {"Srafy: linie rámce neuzavírají žádnou plochu"}, 0},
  };
  // The joined case shows the sums: L is 9 x 8 less two islands of 1, so 70, and RT adds 36 across
  // the upper half of "v", giving 106. That half then lies inside the joined area and is the one P
  // left on the layer.
  for (const HatchCase& c : cases) {
    SCOPED_TRACE(c.name);
    TRectEntity* frames = ModelLayer(world, "FRAMES");
    auto* f1 = new TGeometryElement();
    f1->SetName("F1");
    if (c.frameLines) {
      auto* area = new TPolyLineAreaElement();
      area->AddLine(HatchRing("frame", 491, 296, 509, 304), true);
      area->RecalculateBoundsFromCoords();
      f1->SetGeometry(area);
    } else {
      // Four corner points and no line elements: the area covers the same ground, but offers the
      // editor no boundary lines to build rings from.
      auto* area = new TAreaElement();
      for (auto [x, y] : XYs{{491, 296}, {491, 304}, {509, 304}, {509, 296}}) area->AddXY(x, y);
      area->RecalculateBoundsFromCoords();
      f1->SetGeometry(area);
    }
    frames->AddElement(f1);
    TRectEntity* target = ModelLayer(world, "TARGET");
    TPolyLineString* cons = ModelLayer<TPolyLineString>(world, "CONS");
    TRectEntity* slu = ModelLayer(world, "SLU");
    for (const std::string& name : c.construction) {
      if (name == "v") cons->AddElement(HatchLine("v", {{500, 296}, {500, 304}}));
      if (name == "w") cons->AddElement(HatchLine("w", {{500, 300}, {509, 300}}));
      if (name == "i1") cons->AddElement(HatchRing("i1", 493, 298, 494, 299));
      if (name == "i2") cons->AddElement(HatchRing("i2", 496, 298, 497, 299));
    }
    // The SLU line closes RB along y = 300 in place of "w", and it splits "v" just as "w" would.
    if (c.sluOnW) {
      auto* s = new TMavelLineElement();
      s->SetGeometry(HatchLine("s", {{500, 300}, {509, 300}}));
      slu->AddElement(s);
    }
    // The line placed above is already on the layer; counting from here keeps it out of the
    // carried lengths.
    const int sluBefore = slu->GetCount();

    auto* editor = NewEditor<TEditorSRFPloch>(false);
    // The expected protocol and message texts begin with this name, so changing it means changing
    // them too.
    editor->SetName("Srafy");
    TDevice* device = NewPageDevice();
    editor->SetDevice(device);
    editor->SetFrameLevelName("WORLD.ObjectModel.FRAMES");
    editor->SetTargetLevelName("WORLD.ObjectModel.TARGET");
    editor->SetConstructLevelName("WORLD.ObjectModel.CONS");
    editor->SetSluLevelName("WORLD.ObjectModel.SLU");
    // Four different values, so that a mix-up between the defaults shows in the checks on the
    // carried lines.
    editor->DefSluGroup = 7;
    editor->DefSluColor = 4;
    editor->DefSluSymbol = 12;
    editor->DefSluSymbolExtra = 3;
    auto* dialog = new THatchAnswerDialog();
    dialog->makesFeature = c.makesFeature;
    editor->SetDialog(dialog);
    // Comes after the scene and the level names are complete, because activation builds the four
    // trees from those layers.
    editor->Activate();
    ASSERT_EQ(editor->EditState, 1);
    ASSERT_NE(editor->FrameTree(), nullptr);
    EXPECT_EQ(editor->FrameTree()->GetName(), "Frame QT");
    EXPECT_EQ(editor->TargetTree()->GetName(), "Target QT");
    EXPECT_EQ(editor->ConstructTree()->GetName(), "Construct QT");
    EXPECT_EQ(editor->SluTree()->GetName(), "SLU QT");
    // Flushes what the setup and activation posted before the records are cleared, so the counts
    // below cover the clicks alone.
    DeliverAll();
    main->seen.clear();
    window->seen.clear();
    services.ui.Clear();

    for (const Step& s : c.steps) {
      // A step with result 0 queues no answer; a dialog opening there would show up as an extra
      // caption.
      if (s.result) driver->Queue(DialogAnswer().Result(s.result));
      dialog->ReturnLines = s.returnLines;
      ClickAt(editor, s.x, s.y, s.shift);
      // State 2 means a join is in progress, 1 that the editor waits for a fresh click. A Shift
      // click that joins nothing, on a hatched area or outside the frame, still leaves 2, and the
      // next plain click finishes with the area collected so far.
      EXPECT_EQ(editor->EditState, s.shift && !s.result ? 2 : 1) << s.x << " " << s.y;
    }

    std::vector<std::string> captions;
    for (const auto& run : driver->Runs()) captions.push_back(run.caption);
    EXPECT_EQ(captions, c.captions);
    EXPECT_EQ(dialog->given, c.given);
    for (const std::string& f : dialog->givenFrames) EXPECT_EQ(f, "F1/area");
    std::vector<double> hatched;
    for (TElement* e : target->Children()) {
      auto* feature = e->As<TGeometryElement>();
      auto* area = feature && feature->GetGeometry() ? feature->GetGeometry()->As<TAreaElement>() : nullptr;
      hatched.push_back(area ? std::round(area->GetArea()) : -1);
    }
    EXPECT_EQ(hatched, c.hatched);
    std::vector<std::string> names = Names(cons);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, c.constructionAfter);
    // RB is bounded by "w" (9 m) and the lower half of "v" (4 m), the rest being the frame: one
    // joined line of 13. With an SLU line already along y = 300, only the 4 m remain.
    std::vector<double> carried;
    for (int i = sluBefore; i < slu->GetCount(); ++i) {
      auto* line = slu->GetElement(i)->As<TMavelLineElement>();
      ASSERT_NE(line, nullptr);
      EXPECT_EQ(line->Druh, 7);
      EXPECT_EQ(line->Barva, 4);
      EXPECT_EQ(line->Znacka, 12);
      // Symbol takes DefSluSymbolExtra, while DefSluSymbol goes to Znacka above.
      EXPECT_EQ(line->Symbol, 3);
      auto* geometry = line->GetGeometry() ? line->GetGeometry()->As<TPolyLineElement>() : nullptr;
      ASSERT_NE(geometry, nullptr);
      carried.push_back(std::round(geometry->GetLength()));
    }
    EXPECT_EQ(carried, c.carried);
    EXPECT_EQ(Protocol(), c.protocol);
    EXPECT_EQ(Told(), c.told);
    EXPECT_EQ(window->Count(CodeOf(MessageCode::RedrawRegion)), c.changes);
    EXPECT_EQ(main->Count(CodeOf(MessageCode::ProjectModified)), c.changes);
    // Whatever the last answer was, filed, cancelled or refused, the editor must hold no leftover
    // area or input.
    EXPECT_EQ(editor->CurrentArea(), nullptr);
    EXPECT_EQ(editor->GetInput(), nullptr);
    // The filed areas hold their lines.
    for (TElement* e : target->Children()) {
      auto* feature = e->As<TGeometryElement>();
      EXPECT_GT(feature->GetGeometry()->AsEntity()->GetCount(), 0);
    }

    // The editor goes before the layers its trees index. The dialog's records had to be read
    // before this point, as the dialog was handed to the editor.
    editor->Free();
    for (TEntity* layer : {static_cast<TEntity*>(frames), static_cast<TEntity*>(target),
                           static_cast<TEntity*>(cons), static_cast<TEntity*>(slu)})
      layer->Free();
    // Empties the list of runs, so the next case's captions start from nothing; messages caused by
    // the freeing are then delivered and discarded.
    driver->Reset();
    DeliverAll();
    main->seen.clear();
    window->seen.clear();
  }
}

// The cursor follows what lies under the mouse: a hatched area before the
// frame under it, then the frame, then nothing.
TEST_F(HatchEditorTest, TheCursorSaysWhatAClickWouldTake) {
  TRectEntity* frames = ModelLayer(world, "FRAMES");
  auto* f1 = new TGeometryElement();
  f1->SetName("F1");
  auto* frameArea = new TPolyLineAreaElement();
  frameArea->AddLine(HatchRing("frame", 491, 296, 509, 304), true);
  frameArea->RecalculateBoundsFromCoords();
  f1->SetGeometry(frameArea);
  frames->AddElement(f1);
  TRectEntity* target = ModelLayer(world, "TARGET");
  auto* h = new TGeometryElement();
  auto* hatchedArea = new TPolyLineAreaElement();
  // Lies wholly inside the frame, so a point such as (503, 298) is over both areas at once.
  hatchedArea->AddLine(HatchRing("h", 502, 297, 505, 299), true);
  hatchedArea->RecalculateBoundsFromCoords();
  h->SetGeometry(hatchedArea);
  target->AddElement(h);

  auto* editor = NewEditor<TEditorSRFPloch>(false);
  editor->SetDevice(NewPageDevice());
  editor->SetFrameLevelName("WORLD.ObjectModel.FRAMES");
  editor->SetTargetLevelName("WORLD.ObjectModel.TARGET");
  editor->Activate();
  struct Case {
    double x, y;
    int32_t cursor;
    // At most one of the two is set: over the hatched area the frame counts as not hit, although
    // it lies there too.
    bool targetHit, frameHit;
  } cases[] = {
      {503, 298, TEditorSRFPloch::kCursorHatched, true, false},
      {495, 300, TEditorSRFPloch::kCursorFrame, false, true},
      {509.5, 300, TEditorSRFPloch::kCursorNothing, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    TPageProjection* p = editor->GetDevice()->GetProjection();
    // A move alone has to settle cursor and hits; no button is pressed in this test.
    Mouse(editor, MessageCode::MouseMove, 0, p->ModelXToPage(c.x), p->ModelYToPage(c.y));
    EXPECT_EQ(editor->GetCursorIndex(), c.cursor);
    EXPECT_EQ(editor->TargetHit(), c.targetHit);
    EXPECT_EQ(editor->FrameHit(), c.frameHit);
  }
  // Without a target layer nothing is indexed and nothing can be picked.
  editor->SetTargetLevelName("WORLD.ObjectModel.NONE");
  // The trees are renewed by activating again. The frame layer still exists, yet its tree is gone
  // too, so (495, 300), which hit the frame above, now hits nothing.
  editor->Activate();
  EXPECT_EQ(editor->FrameTree(), nullptr);
  TPageProjection* p = editor->GetDevice()->GetProjection();
  Mouse(editor, MessageCode::MouseMove, 0, p->ModelXToPage(495), p->ModelYToPage(300));
  EXPECT_EQ(editor->GetCursorIndex(), TEditorSRFPloch::kCursorNothing);
  editor->Free();
  frames->Free();
  target->Free();
}

TEST_F(HatchEditorTest, TheEditorIsInTheCatalogueWithItsProperties) {
  const ElementClass* c = FindElementClass("TEditorSRFPloch");
  ASSERT_NE(c, nullptr);
  Owned<TElement> made = CreateElementByName("TEditorSRFPloch");
  ASSERT_NE(made.get(), nullptr);
  // An index of 0 is a valid find, hence the comparison with >= 0.
  for (const char* name : {"FrameLevelName", "TargetLevelName", "ConstructLevelName", "SluLevelName", "DefSluGroup",
                           "DefSluColor", "DefSluSymbol", "DefSluSymbolExtra"})
    EXPECT_GE(GetPropIndexByName(made.get(), name), 0) << name;
  // Goes through the property's text form, so it also checks that "5" is converted and reaches the
  // field itself.
  EXPECT_TRUE(SetPropTextByName(made.get(), "DefSluColor", "5"));
  EXPECT_EQ(made->As<TEditorSRFPloch>()->DefSluColor, 5);
}

}  // namespace sulka::testing
