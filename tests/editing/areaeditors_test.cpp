// The editors that make an area by a click among lines. Each case is a
// click (and the dialog's answer) on a small scene in a window whose page
// shows the model from (490, 295) to (510, 305), ten pixels a metre; what
// it must leave: the area the dialog was given, its caption, the messages
// to the window (7, 35) and the main tool (29, the protocol), what the user
// was told and what the layers hold afterwards.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/message.h"
#include "core/elements/valueelements.h"
#include "core/files/objectfile.h"
#include "core/files/objectloader.h"
#include "core/walk/frameselector.h"
#include "editing/editors/areaeditors.h"
#include "editor_fixture.h"
#include "geometry/canvas.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "geometry/projection.h"
#include "geometry/rectentity.h"
#include "shell/fenradialog.h"
#include "ui/widgets.h"

namespace sulka::testing {

// Finds the first of its frames whose box holds the point.
class TBoxFrames : public TFrameSelector {
  SULKA_CLASS(TBoxFrames, TFrameSelector)
 public:
  TBoxFrames() = default;
  void DoIt() override {
    TElement* found = nullptr;
    for (const auto& f : frames)
      if (TRectEntity* r = f.get(); r && r->ContainsXY(X, Y)) {
        found = r;
        break;
      }
    SetOutput(found);
  }
  std::vector<ElementRef<TRectEntity>> frames;
};

// Gives the frames it knows as the neighbours of any frame.
class TGivenNeighbours : public TTool {
  SULKA_CLASS(TGivenNeighbours, TTool)
 public:
  TGivenNeighbours() = default;
  void DoIt() override {
    TEntity* out = GetOutput() ? GetOutput()->AsEntity() : nullptr;
    for (const auto& f : neighbours)
      if (out && f.get()) out->SetNextElement(f.get());
  }
  std::vector<ElementRef<TEntity>> neighbours;
};

// Files the area into its target and keeps the frame selector it was given.
class TFileArea : public TTool {
  SULKA_CLASS(TFileArea, TTool)
 public:
  TFileArea() = default;
  void DoIt() override {
    if (TEntity* t = target.get()) t->SetNextElement(GetInput());
  }
  TFrameSelector* GetFrameSelector() const { return selector.get(); }
  void SetFrameSelector(TFrameSelector* s) { selector = s; }
  ElementRef<TEntity> target;
  ElementRef<TFrameSelector> selector;
};

// The object dialog: remembers what it was given; when told, OK on a drawn
// area answers a new feature named "NEW" carrying it.
class TAreaAnswerDialog : public TFenraDialog {
  SULKA_CLASS(TAreaAnswerDialog, TFenraDialog)
 public:
  TAreaAnswerDialog() = default;
  void DoIt() override {
    auto* area = GetInput() ? GetInput()->As<TAreaElement>() : nullptr;
    given = area ? area->GetArea() : -1;
    givenOutput = GetOutput() ? GetOutput()->GetName() : std::string();
    givenFrame = frame.get() ? frame.get()->GetName() : std::string();
    TFenraDialog::DoIt();
    if (!answersFeature || Result != kResultOK || GetOutput() || !area) return;
    auto* feature = new TGeometryElement();
    feature->SetName("NEW");
    feature->SetGeometry(area);
    SetOutput(feature);
  }
  TElement* GetFrame() const { return frame.get(); }
  void SetFrame(TElement* e) { frame = e; }
  ElementRef<TElement> frame;
  bool answersFeature = false;
  double given = -1;
  std::string givenOutput;
  std::string givenFrame;
};

SULKA_DEFINE_CLASS(TBoxFrames, "EditingTests") {}
SULKA_DEFINE_CLASS(TGivenNeighbours, "EditingTests") {}
SULKA_DEFINE_CLASS(TFileArea, "EditingTests") {
  b.Object<TFrameSelector, &TFileArea::GetFrameSelector, &TFileArea::SetFrameSelector>("FrameSelector");
}
SULKA_DEFINE_CLASS(TAreaAnswerDialog, "EditingTests") {
  b.Object<TElement, &TAreaAnswerDialog::GetFrame, &TAreaAnswerDialog::SetFrame>("Frame");
}

namespace {

// Writes down the brush style of every area drawn: "B" backward diagonal,
// "X" diagonal cross, "?" any other.
class THatchCanvas final : public TCanvas {
 public:
  THatchCanvas() { Font.PixelsPerInch = 254; }
  std::string hatches;
  void SetPen(TColor, int32_t) override {}
  void SetPenStyle(TPenStyle) override {}
  void SetPenMode(TPenMode m) override { xor_ = m == TPenMode::pmXor; }
  void SetBrush(TColor, bool) override {}
  void SetBrushStyle(TBrushStyle s) override { style_ = s; }
  void MoveTo(int32_t, int32_t) override {}
  void LineTo(int32_t, int32_t) override {}
  void Rectangle(const TPixelRect&) override {}
  void Polygon(const TPixelPoint*, size_t) override { Drawn(); }
  void Polyline(const TPixelPoint*, size_t) override {}
  bool PolyPolygon(const TPixelPoint*, const int32_t*, size_t) override {
    Drawn();
    return true;
  }
  void FillRect(const TPixelRect&) override {}
  void TextOut(int32_t, int32_t, std::string_view) override {}
  TPixelRect ClipRect() const override { return {0, 0, 200, 100}; }

 private:
  void Drawn() {
    if (!hatches.empty()) hatches += ' ';
    hatches += !xor_ ? "copy" : style_ == TBrushStyle::bsBDiagonal ? "B" : style_ == TBrushStyle::bsDiagCross ? "X" : "?";
  }
  TBrushStyle style_ = TBrushStyle::bsSolid;
  bool xor_ = false;
};

using XYs = std::vector<std::pair<double, double>>;

TPolyLineElement* NamedLine(const std::string& name, const XYs& points) {
  auto* l = new TPolyLineElement();
  for (auto [x, y] : points) l->AddXY(x, y);
  l->RecalculateBoundsFromCoords();
  l->SetName(name);
  return l;
}

// A closed line around the box.
TPolyLineElement* Ring(const std::string& name, double x0, double y0, double x1, double y1) {
  return NamedLine(name, {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}, {x0, y0}});
}

TAreaElement* Square(const std::string& name, double x0, double y0, double x1, double y1) {
  auto* a = new TAreaElement();
  for (auto [x, y] : XYs{{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}}) a->AddXY(x, y);
  a->RecalculateBoundsFromCoords();
  a->SetName(name);
  return a;
}

TPolyLineString* LineLayer(TEntity* in, const std::string& name, const std::vector<TPolyLineElement*>& lines) {
  auto* layer = new TPolyLineString();
  layer->SetName(name);
  for (TPolyLineElement* l : lines) layer->AddElement(l);
  in->SetNextElement(layer);
  return layer;
}

class AreaEditorTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    for (const ElementClass* c : {&TBoxFrames::StaticClass(), &TGivenNeighbours::StaticClass(),
                                  &TFileArea::StaticClass(), &TAreaAnswerDialog::StaticClass()})
      RegisterElementClass(*c);
    RegisterAreaEditorModule();
  }
  void Attach(TGraphicEditor* editor) {
    TDevice* device = NewPageDevice();
    static_cast<TCanvasDevice*>(device)->SetCanvas(&canvas);
    editor->SetDevice(device);
  }
  // The left (or other) button released at the model point.
  void Release(TGraphicEditor* editor, double x, double y, uint8_t button = 0) {
    TPageProjection* p = editor->GetDevice()->GetProjection();
    TFenraMessage* m = MouseEvent(CodeOf(MessageCode::MouseUp), button, p->ModelXToPage(x), p->ModelYToPage(y), editor);
    bool handled = false;
    editor->HandleMessage(m, handled);
    m->Free();
    DeliverAll();
  }
  std::vector<std::string> Shown() const {
    std::vector<std::string> texts;
    for (const ShownBox& box : services.ui.shown) texts.push_back(box.text);
    return texts;
  }
  std::vector<std::string> Protocol() const {
    std::vector<std::string> texts;
    for (const Seen& s : main->seen)
      if (s.code == CodeOf(MessageCode::ProtocolText)) texts.push_back(s.text);
    return texts;
  }
  void Clear() {
    DeliverAll();
    main->seen.clear();
    window->seen.clear();
    services.ui.Clear();
    driver->Reset();
    canvas.hatches.clear();
  }
  THatchCanvas canvas;
};

// The frame editor on one frame of the window ("F1") holding:
//   ARE   the area "OLD", 507..509 x 296..299 (6 m²)
//   LIN   four sides of 492..500 x 296..304 ("a1".."a4") and the ring
//         "h" around 495..497 x 299..301, its hole (64 - 4 = 60 m² left)
//   COPY  the ring "c" around 502..505 x 302..304 (6 m²)
//   OPEN  three sides of 502..505 x 296..299 ("u"), whose fourth ("t") is
//         in the layer TOP of the neighbouring frame "F2".
struct FrameCase {
  const char* name;
  double x, y;
  uint8_t button;
  const char* working;
  const char* copy;
  bool neighbours;
  int store;                   // 0 no store tool, 1 one filing into ARE, 2 one filing nowhere
  int32_t result;              // the dialog's answer; 0: it must not run
  const char* caption;         // nullptr: no dialog
  double area;                 // the area the dialog was given
  int picked, redrawn, modified;  // messages 7 and 35 to the window, 29 to the main tool
  std::vector<std::string> protocol;
  std::vector<std::string> told;
  std::vector<std::string> lin, copyLayer, open, top, are;
};

TEST_F(AreaEditorTest, TheFrameEditorEditsOrBuildsTheAreaUnderTheClick) {
  const std::vector<std::string> kLin{"a1", "a2", "a3", "a4", "h"}, kOld{"OLD"}, kFiled{"OLD", "TPolyLineAreaElement"};
  const char* kNoLines = "Plochy: No lines for Area Found! ";
  const char* kNoRing = "Plochy: linie rámce neuzavírají žádnou plochu";
  const std::vector<FrameCase> cases = {
      {"an old area of the frame, confirmed", 508, 297, 0, "LIN", "", false, true, 1, "Stará plocha", 6, 1, 1, 1,
       {}, {}, kLin, {"c"}, {"u"}, {"t"}, kOld},
      {"an old area of the frame, cancelled", 508, 297, 0, "LIN", "", false, true, 2, "Stará plocha", 6, 1, 0, 0,
       {}, {}, kLin, {"c"}, {"u"}, {"t"}, kOld},
      {"a new area with a hole, filed: its lines and its hole's leave the layer", 493, 297, 0, "LIN", "", false, true,
       1, "Nová plocha", 60, 0, 1, 1, {}, {}, {}, {"c"}, {"u"}, {"t"}, kFiled},
      {"a click in the hole takes the island, not the area around it", 496, 300, 0, "LIN", "", false, true, 1,
       "Nová plocha", 4, 0, 1, 1, {}, {}, {"a1", "a2", "a3", "a4"}, {"c"}, {"u"}, {"t"}, kFiled},
      {"a new area cancelled keeps the layer's lines", 493, 297, 0, "LIN", "", false, true, 2, "Nová plocha", 60, 0,
       0, 0, {}, {}, kLin, {"c"}, {"u"}, {"t"}, kOld},
      {"a new area confirmed without a store tool keeps the layer's lines", 493, 297, 0, "LIN", "", false, false, 1,
       "Nová plocha", 60, 0, 1, 1, {}, {}, kLin, {"c"}, {"u"}, {"t"}, kOld},
      {"a store tool filing the island nowhere leaves its line in the layer", 496, 300, 0, "LIN", "", false, 2, 1,
       "Nová plocha", 4, 0, 1, 1, {}, {}, kLin, {"c"}, {"u"}, {"t"}, kOld},
      {"copied lines stay in their layer", 503, 303, 0, "LIN", "COPY", false, true, 1, "Nová plocha", 6, 0, 1, 1, {},
       {}, kLin, {"c"}, {"u"}, {"t"}, kFiled},
      {"no named layer in the frame", 493, 297, 0, "NONE, ALSO_NONE", "", false, true, 0, nullptr, 0, 0, 0, 0,
       {kNoLines}, {}, kLin, {"c"}, {"u"}, {"t"}, kOld},
      {"lines closing no ring", 503, 297, 0, "OPEN", "", false, true, 0, nullptr, 0, 0, 0, 0, {}, {kNoRing}, kLin,
       {"c"}, {"u"}, {"t"}, kOld},
      {"the neighbouring frame's line closes the ring", 503, 297, 0, "OPEN", "", true, true, 1, "Nová plocha", 9, 0,
       1, 1, {}, {}, kLin, {"c"}, {}, {}, kFiled},
      {"a click outside every built area", 509, 303, 0, "LIN", "", false, true, 0, nullptr, 0, 0, 0, 0, {}, {}, kLin,
       {"c"}, {"u"}, {"t"}, kOld},
      {"a click outside every frame", 520, 300, 0, "LIN", "", false, true, 0, nullptr, 0, 0, 0, 0, {}, {}, kLin,
       {"c"}, {"u"}, {"t"}, kOld},
      {"the right button", 493, 297, 1, "LIN", "", false, true, 0, nullptr, 0, 0, 0, 0, {}, {}, kLin, {"c"}, {"u"},
       {"t"}, kOld},
  };
  for (const FrameCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto* f1 = new TRectEntity();
    f1->SetName("F1");
    auto* are = new TRectEntity();
    are->SetName("ARE");
    are->AddElement(Square("OLD", 507, 296, 509, 299));
    f1->SetNextElement(are);
    TEntity* lin = LineLayer(f1, "LIN",
                             {NamedLine("a1", {{492, 296}, {492, 304}}), NamedLine("a2", {{492, 304}, {500, 304}}),
                              NamedLine("a3", {{500, 304}, {500, 296}}), NamedLine("a4", {{500, 296}, {492, 296}}),
                              Ring("h", 495, 299, 497, 301)});
    TEntity* copy = LineLayer(f1, "COPY", {Ring("c", 502, 302, 505, 304)});
    TEntity* open = LineLayer(f1, "OPEN", {NamedLine("u", {{502, 299}, {502, 296}, {505, 296}, {505, 299}})});
    f1->SetBounds({490, 295, 510, 305});
    world->GetObjectModel()->SetNextElement(f1);
    auto* f2 = new TRectEntity();
    f2->SetName("F2");
    TEntity* top = LineLayer(f2, "TOP", {NamedLine("t", {{505, 299}, {502, 299}})});
    f2->SetBounds({600, 600, 610, 610});
    world->GetObjectModel()->SetNextElement(f2);
    auto* frames = new TBoxFrames();
    frames->frames = {f1, f2};
    world->SetNextElement(frames);

    auto* editor = NewEditor<TPolyLineAreaEditor>(false);
    editor->SetName("Plochy");
    Attach(editor);
    editor->SetFrameSelector(frames);
    editor->LevelName = "ARE";
    editor->WorkingLinesLevels = c.working;
    editor->CopyLinesLevels = c.copy;
    editor->NeighbourhoodWorkingLinesLevels = "TOP";
    if (c.neighbours) {
      auto* n = new TGivenNeighbours();
      n->neighbours = {f2};
      editor->SetNeighbourhoodTool(n);
    }
    auto* store = new TFileArea();
    if (c.store == 1) store->target = are;
    if (c.store != 0) editor->SetStoreTool(store);
    Owned<TFileArea> unused(c.store != 0 ? nullptr : store);
    auto* dialog = new TAreaAnswerDialog();
    editor->SetDialog(dialog);
    editor->Activate();
    EXPECT_EQ(editor->EditState, 2);
    Clear();
    if (c.result) driver->Queue(DialogAnswer().Result(c.result));

    Release(editor, c.x, c.y, c.button);

    ASSERT_EQ(driver->Runs().size(), c.caption ? 1u : 0u);
    if (c.caption) {
      EXPECT_EQ(driver->Runs()[0].caption, c.caption);
      EXPECT_NEAR(dialog->given, c.area, 1e-9);
      EXPECT_EQ(dialog->givenFrame, "F1");
      EXPECT_EQ(canvas.hatches, "B B") << "hatched before the dialog, erased after it";
      EXPECT_EQ(editor->Color, 0xAAAAAA);
    }
    EXPECT_EQ(window->Count(CodeOf(MessageCode::ElementSelected)), c.picked);
    EXPECT_EQ(window->Count(CodeOf(MessageCode::RedrawRegion)), c.redrawn);
    EXPECT_EQ(main->Count(CodeOf(MessageCode::ProjectModified)), c.modified);
    EXPECT_EQ(Protocol(), c.protocol);
    EXPECT_EQ(Shown(), c.told);
    EXPECT_EQ(Names(lin), c.lin);
    EXPECT_EQ(Names(copy), c.copyLayer);
    EXPECT_EQ(Names(open), c.open);
    EXPECT_EQ(Names(top), c.top);
    EXPECT_EQ(Names(are), c.are);
    const bool filedNew = c.store != 0 && c.result == 1 && c.caption && std::string(c.caption) == "Nová plocha";
    EXPECT_EQ(store->selector.get(), filedNew ? frames : nullptr) << "the store tool's selector";
    // A filed area holds its lines; what was built and not filed is gone.
    if (Names(are).size() == 2) {
      auto* filed = are->GetElement(1)->As<TPolyLineAreaElement>();
      ASSERT_NE(filed, nullptr);
      EXPECT_GT(filed->GetCount(), 0);
      EXPECT_NEAR(filed->GetArea(), c.area, 1e-9);
    }
    EXPECT_EQ(editor->EditedArea(), nullptr);
    EXPECT_EQ(editor->GetInput(), nullptr);
    // The Output names the area picked or filed, never one freed.
    EXPECT_EQ(editor->GetOutput() != nullptr, c.picked == 1 || c.are.size() == 2);
    if (TElement* out = editor->GetOutput()) {
      EXPECT_TRUE(out->Is<TAreaElement>());
    }
    for (TElement* child : editor->Children())
      EXPECT_FALSE(child->Is<TGeometry>() || child->GetName() == "Founded lines") << child->GetName();
    editor->Free();
    unused.reset();
    frames->Free();
    f1->Free();
    f2->Free();
    DeliverAll();
  }
}

// The frameless editor over the layers of the object model:
//   LIN     the ring "a" around 492..500 x 296..304 with the ring "h"
//           around 495..497 x 299..301 inside it, and the ring "far"
//           around 512..516 x 296..300, beyond the window's right edge
//   OLD     the feature "M" of two areas, 502..504 and 506..508 x 296..298,
//           and the feature "S" of one area, 502..504 x 301..303
//   FRAMES  one frame area, 505..520 x 295..305, meeting the window.
struct NoFrameCase {
  const char* name;
  double x, y;
  uint8_t button;
  bool frameAreas;
  bool killGeometryOnly;
  int32_t result;       // 0: the dialog must not run
  double area;          // the area the dialog was given
  const char* output;   // the feature it was given ("" for a new area)
  int picked, redrawn, modified;
  std::vector<std::string> old;
  int mParts;           // parts left to M
  bool sGeometry;       // whether S (when there) keeps its geometry
  const char* hatches;  // the areas drawn, in order
};

TEST_F(AreaEditorTest, TheFramelessEditorFilesOrDeletesTheAreaUnderTheClick) {
  const std::vector<std::string> kOld{"M", "S"};
  const std::vector<NoFrameCase> cases = {
      {"a new area filed into the old areas", 493, 297, 0, false, false, 1, 60, "", 1, 1, 1, {"M", "S", "NEW"}, 2,
       true, "B B"},
      {"a click in the hole takes the island", 496, 300, 0, false, false, 1, 4, "", 1, 1, 1, {"M", "S", "NEW"}, 2,
       true, "B B"},
      {"a new area cancelled", 493, 297, 0, false, false, 2, 60, "", 1, 0, 0, kOld, 2, true, "B B"},
      {"a new area cannot be deleted", 493, 297, 0, false, false, 3, 60, "", 1, 0, 0, kOld, 2, true, "B B"},
      {"one part of a two-part area deleted", 503, 297, 0, false, false, 3, 4, "M", 0, 1, 1, kOld, 1, true,
       "B X B X"},
      {"the other part hit", 507, 297, 0, false, false, 2, 4, "M", 0, 0, 0, kOld, 2, true, "X B X B"},
      {"the only area deleted, the feature kept", 503, 302, 0, false, true, 3, 4, "S", 0, 1, 1, kOld, 2, false,
       "B B"},
      {"the only area deleted with its feature", 503, 302, 0, false, false, 3, 4, "S", 0, 1, 1, {"M"}, 2, true,
       "B B"},
      {"an old area confirmed stays where it is", 503, 302, 0, false, false, 1, 4, "S", 0, 1, 1, kOld, 2, true,
       "B B"},
      {"lines beyond the window make no candidate", 514, 298, 0, false, false, 0, 0, "", 0, 0, 0, kOld, 2, true, ""},
      {"a frame area meeting the window takes its lines in", 514, 298, 0, true, false, 1, 16, "", 1, 1, 1,
       {"M", "S", "NEW"}, 2, true, "B B"},
      {"the right button", 493, 297, 1, false, false, 0, 0, "", 0, 0, 0, kOld, 2, true, ""},
  };
  for (const NoFrameCase& c : cases) {
    SCOPED_TRACE(c.name);
    TEntity* lines = LineLayer(world->GetObjectModel(), "LIN",
                               {Ring("a", 492, 296, 500, 304), Ring("h", 495, 299, 497, 301),
                                Ring("far", 512, 296, 516, 300)});
    TOwnerEntity* old = Layer("OLD");
    auto* m = new TGeometryElement();
    m->SetName("M");
    auto* multi = new TMultiAreaElement();
    multi->SetNextElement(Square("P1", 502, 296, 504, 298));
    multi->SetNextElement(Square("P2", 506, 296, 508, 298));
    multi->RecalculateBounds();
    m->SetGeometry(multi);
    old->SetNextElement(m);
    auto* s = new TGeometryElement();
    s->SetName("S");
    s->SetGeometry(Square("SA", 502, 301, 504, 303));
    old->SetNextElement(s);
    TOwnerEntity* frames = Layer("FRAMES");
    auto* frame = new TRectEntity();
    frame->SetBounds({505, 295, 520, 305});
    frames->SetNextElement(frame);

    auto* editor = NewEditor<TPolyLineAreaEditorNoFrame>(false);
    Attach(editor);
    editor->SetOldAreasLevel("WORLD.ObjectModel.OLD");
    editor->SetLinesLevel("WORLD.ObjectModel.LIN");
    if (c.frameAreas) editor->SetFrameAreasLevel("WORLD.ObjectModel.FRAMES");
    editor->KillGeometryOnly = c.killGeometryOnly;
    auto* dialog = new TAreaAnswerDialog();
    dialog->answersFeature = true;
    editor->SetDialog(dialog);
    editor->Activate();
    EXPECT_EQ(editor->EditState, 2);
    ASSERT_NE(editor->Candidates(), nullptr);
    Clear();
    if (c.result) driver->Queue(DialogAnswer().Result(c.result));

    Release(editor, c.x, c.y, c.button);

    ASSERT_EQ(driver->Runs().size(), c.result ? 1u : 0u);
    if (c.result) {
      EXPECT_NEAR(dialog->given, c.area, 1e-9);
      EXPECT_EQ(dialog->givenOutput, c.output);
    }
    EXPECT_EQ(canvas.hatches, c.hatches);
    EXPECT_EQ(window->Count(CodeOf(MessageCode::ElementSelected)), c.picked);
    EXPECT_EQ(window->Count(CodeOf(MessageCode::RedrawRegion)), c.redrawn);
    EXPECT_EQ(main->Count(CodeOf(MessageCode::ProjectModified)), c.modified);
    EXPECT_EQ(Names(old), c.old);
    EXPECT_EQ(Names(lines), (std::vector<std::string>{"a", "h", "far"})) << "the lines stay in their layer";
    EXPECT_EQ(multi->GetCount(), c.mParts);
    if (TElement* left = old->FindElementByName("S")) {
      EXPECT_EQ(left->As<TGeometryElement>()->GetGeometry() != nullptr, c.sGeometry);
    }
    if (TElement* filed = old->FindElementByName("NEW")) {
      TGeometry* g = filed->As<TGeometryElement>()->GetGeometry();
      ASSERT_NE(g, nullptr);
      EXPECT_NEAR(g->As<TAreaElement>()->GetArea(), c.area, 1e-9);
    }
    EXPECT_EQ(editor->EditedArea(), nullptr);
    EXPECT_EQ(editor->EditedFeature(), nullptr);
    // Candidates built anew free the old ones: the Output names no freed area.
    editor->PrepareCandidates();
    if (TElement* out = editor->GetOutput()) {
      EXPECT_TRUE(out->Is<TAreaElement>());
      EXPECT_EQ(c.old.size(), 3u) << "only a filed area outlives its candidates";
    }
    editor->Free();
    for (TEntity* layer : {static_cast<TEntity*>(lines), static_cast<TEntity*>(old), static_cast<TEntity*>(frames)})
      layer->Free();
    DeliverAll();
  }
}

// Level lines read from an object file run at the activation, when the
// layers they name are there: the stored editor finds its candidates.
TEST_F(AreaEditorTest, StoredLevelLinesRunAtTheActivation) {
  TEntity* lines = LineLayer(world->GetObjectModel(), "LIN", {Ring("a", 492, 296, 500, 304)});
  TOwnerEntity* old = Layer("OLD");
  Owned<TPolyLineAreaEditorNoFrame> stored(new TPolyLineAreaEditorNoFrame());
  stored->SetOldAreasLevel("WORLD.ObjectModel.OLD");
  stored->SetLinesLevel("WORLD.ObjectModel.LIN");
  const auto path =
      std::filesystem::temp_directory_path() / fmt::format("sulka_areaeditor_{}.fnr", static_cast<long>(getpid()));
  Owned<TSave> save = MakeOwned<TSave>();
  save->SetPropertyText("FileName", path.string());
  save->SetInput(stored.get());
  save->DoIt();
  Owned<TLoad> load = MakeOwned<TLoad>();
  load->SetPropertyText("FileName", path.string());
  load->DoIt();
  auto* editor = load->GetOutput() ? load->GetOutput()->As<TPolyLineAreaEditorNoFrame>() : nullptr;
  std::filesystem::remove(path);
  ASSERT_NE(editor, nullptr);
  window->AddTool(editor);
  EXPECT_EQ(editor->GetLinesLevel(), "WORLD.ObjectModel.LIN");
  Attach(editor);
  auto* dialog = new TAreaAnswerDialog();
  dialog->answersFeature = true;
  editor->SetDialog(dialog);
  editor->Activate();
  Clear();
  driver->Queue(DialogAnswer().Result(1));
  Release(editor, 493, 297);
  EXPECT_NEAR(dialog->given, 64, 1e-9);
  EXPECT_EQ(Names(old), std::vector<std::string>{"NEW"});
  EXPECT_EQ(Names(lines), std::vector<std::string>{"a"});
}

TEST_F(AreaEditorTest, TheAreaEditorsAreInTheCatalogue) {
  for (const char* name : {"TPolyLineAreaEditor", "TPolyLineAreaEditorNoFrame"}) {
    Owned<TElement> made = CreateElementByName(name);
    ASSERT_NE(made, nullptr) << name;
    auto* editor = made->As<TInterfaceTool>();
    ASSERT_NE(editor, nullptr);
    editor->GetCursor();
    TIntegerListElement* cursors = editor->GetCursors();
    ASSERT_EQ(cursors->GetCount(), 1) << name;
    EXPECT_EQ(cursors->GetElement(0)->GetName(), "SELECTAREA") << name;
  }
}

}  // namespace
}  // namespace sulka::testing
