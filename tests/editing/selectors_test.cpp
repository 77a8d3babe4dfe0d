// The graphic selectors driven by the events a map window posts: clicks,
// Shift clicks and bands with or without Shift and Ctrl, on a 100 x 100
// pixel page whose canvas writes down what it is asked to draw. Each case
// is a sequence of events and what it must leave: the cursor, the
// selection, the messages to the owners and the main tool.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/message.h"
#include "core/elements/owned.h"
#include "core/files/objectfile.h"
#include "core/files/objectloader.h"
#include "core/tools/world.h"
#include "core/walk/frameselector.h"
#include "editing/editors/selectors.h"
#include "geometry/canvas.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "geometry/projection.h"
#include "geometry/spatial/qtree.h"
#include "render/drawing/device.h"
#include "shell/selectedgeometry.h"
#include "support/platform/headlessservices.h"
#include "ui/inputevents.h"
#include "ui/widgets.h"

namespace sulka::testing {

// Remembers every message that reaches it: the selector's owner (the
// window) and the main tool.
class TSelectorRecorder : public TTechnology {
  SULKA_CLASS(TSelectorRecorder, TTechnology)
 public:
  TSelectorRecorder() = default;
  struct Seen {
    int32_t code;
    std::string text;
    std::string data;  // the data element's name
  };
  // Kept in order of arrival and never emptied here. A test calls seen.clear() once its set-up is
  // done, so that later counts cover only the events it plays.
  std::vector<Seen> seen;
  // Copies the text and the data element's name as strings, because both the message and the
  // element may be freed before the test looks. The message pointer is left as it was, so freeing
  // it stays with whoever delivered it.
  void HandleMessage(TFenraMessage*& msg, bool& handled) override {
    std::string text;
    if (auto* t = msg->As<TFenraTextMessage>()) text = t->Text;
    seen.push_back({msg->Message, text, msg->GetData() ? msg->GetData()->GetName() : std::string()});
    handled = true;
  }
  int Count(MessageCode code) const {
    return static_cast<int>(std::count_if(seen.begin(), seen.end(), [&](const Seen& s) { return s.code == CodeOf(code); }));
  }
  // One entry for each message, repeats included. Comparing the whole vector therefore checks the
  // number and the order of the messages as well as their texts.
  std::vector<std::string> Texts(MessageCode code) const {
    std::vector<std::string> out;
    for (const Seen& s : seen)
      if (s.code == CodeOf(code)) out.push_back(s.text);
    return out;
  }
  // Gives an empty string for a message that carried no data element, so a report without an
  // element still shows up as an entry.
  std::vector<std::string> Data(MessageCode code) const {
    std::vector<std::string> out;
    for (const Seen& s : seen)
      if (s.code == CodeOf(code)) out.push_back(s.data);
    return out;
  }
};
SULKA_DEFINE_CLASS(TSelectorRecorder, "EditingTests") {}

// Finds its one frame anywhere, or fails when told to.
class TWholeMapFrame : public TFrameSelector {
  SULKA_CLASS(TWholeMapFrame, TFrameSelector)
 public:
  TWholeMapFrame() = default;
  void DoIt() override {
    // The frame selectors are expected to put their own prefix before this text in the protocol
    // message, as in "Line selector: rámec nelze najít". Changing the text here means changing
    // those cases too.
    if (fail) throw std::runtime_error("rámec nelze najít");
    SetOutput(frame);
  }
  // Only pointed to. The test sets it before a selector runs the finder, and the element has to
  // outlive that use.
  TElement* frame = nullptr;
  bool fail = false;
};
SULKA_DEFINE_CLASS(TWholeMapFrame, "EditingTests") {}

namespace {

// Writes down the pen and the lines; the rest is counted as drawn.
class TPenCanvas final : public TCanvas {
 public:
  // 10,000 pixels a metre at 1 : 1000.
  TPenCanvas() { Font.PixelsPerInch = 254; }
  // One string for each call, in call order. Settings and strokes share the list, so a test can
  // check that a pen mode was set before the first line was drawn.
  std::vector<std::string> Calls;
  // The colour is written as six hexadecimal digits with red in the lowest byte, so a red pen one
  // pixel wide reads "Pen 0000FF 1".
  void SetPen(TColor color, int32_t width) override { Calls.push_back(fmt::format("Pen {:06X} {}", color, width)); }
  void SetPenStyle(TPenStyle s) override { Calls.push_back(fmt::format("Style {}", int(s))); }
  void SetPenMode(TPenMode m) override { Calls.push_back(m == TPenMode::pmXor ? "Xor" : "Copy"); }
  void SetBrush(TColor, bool clear) override { Calls.push_back(clear ? "Brush clear" : "Brush"); }
  void SetBrushStyle(TBrushStyle) override {}
  void MoveTo(int32_t x, int32_t y) override { Calls.push_back(fmt::format("MoveTo {},{}", x, y)); }
  void LineTo(int32_t x, int32_t y) override { Calls.push_back(fmt::format("LineTo {},{}", x, y)); }
  // Only the name is kept for this and the other filled or many-point shapes. MoveTo and LineTo
  // are the calls whose coordinates a test can compare.
  void Rectangle(const TPixelRect&) override { Calls.push_back("Rectangle"); }
  void Polygon(const TPixelPoint*, size_t) override { Calls.push_back("Polygon"); }
  void Polyline(const TPixelPoint*, size_t) override { Calls.push_back("Polyline"); }
  bool PolyPolygon(const TPixelPoint*, const int32_t*, size_t) override {
    Calls.push_back("PolyPolygon");
    return true;
  }
  void FillRect(const TPixelRect&) override { Calls.push_back("FillRect"); }
  void TextOut(int32_t, int32_t, std::string_view) override { Calls.push_back("TextOut"); }
  TPixelRect ClipRect() const override { return {0, 0, 100, 100}; }
  // What was drawn (no pen, brush or move).
  size_t Highlights() const {
    // LineTo is matched by its prefix because its string goes on with coordinates, while the other
    // shapes are matched whole. An outline of four LineTo calls counts as 4, so tests compare
    // counts with each other and not with a fixed number.
    return static_cast<size_t>(std::count_if(Calls.begin(), Calls.end(), [](const std::string& c) {
      return c.rfind("LineTo", 0) == 0 || c == "Polyline" || c == "Polygon" || c == "PolyPolygon" ||
             c == "Rectangle" || c == "FillRect";
    }));
  }
};

// One event of a sequence. Pixels: model (x, y) is pixel (50 + 10x, 50 - 10y).
struct Ev {
  // Click and RightClick use x and y only. Band runs from the press at (x, y) to the drop at (x2,
  // y2).
  enum Kind { Move, Click, RightClick, Band } kind;
  int32_t x = 0, y = 0, x2 = 0, y2 = 0;
  uint8_t shift = 0;
};
Ev MoveTo(int32_t x, int32_t y) { return {Ev::Move, x, y}; }
Ev ClickAt(int32_t x, int32_t y, uint8_t shift = 0) { return {Ev::Click, x, y, 0, 0, shift}; }
Ev BandOver(int32_t x, int32_t y, int32_t x2, int32_t y2, uint8_t shift = 0) { return {Ev::Band, x, y, x2, y2, shift}; }

// Pixel rows and columns of the three lines of the layer "LIN": L1 across
// at row 30, L2 across at row 70, L3 down at column 20 from row 40 to 60.
constexpr int32_t kL1 = 30, kL2 = 70;
// Column 60 is model x = 1, inside L1 and L2, which span columns 10 to 90. Row 50 at column 20 is
// the middle of L3.
const Ev kOnL1 = ClickAt(60, kL1), kOnL2 = ClickAt(60, kL2), kOnL3 = ClickAt(20, 50);
// Row 50 lies 20 pixels from both L1 and L2, and column 60 lies 40 pixels from L3, far outside the
// tolerances of 2 and 3 pixels used below.
const Ev kBeside = ClickAt(60, 50);

// Builds a world with a main tool, a window, a device and two line collections. Events go straight
// to a selector through Play and Send, and what it posts is run by Deliver. A test then reads the
// recorders, the canvas and the collection "SEL". Each test gets a fresh world, but the table
// tests reuse one world for all their cases and so clean up after each.
class SelectorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world = new TWorld();
    main = new TSelectorRecorder();
    world->SetMainTool(main);
    window = new TSelectorRecorder();
    world->SetNextElement(window);
    device = new TCanvasDevice();
    // The canvas has 10,000 pixels a metre, so at 1 : 1000 one model unit takes 10 pixels. With
    // (0, 0) in the middle of the page, model (1, 2) falls on pixel (60, 30), which is on L1.
    device->GetProjection()->Recalculate({0, 0}, device->GetPage(), 1000);
    device->SetCanvas(&canvas);
    world->SetNextElement(device);
    layer = new TPolyLineCollection();
    // The selectors find the collections by path, here "WORLD.LIN", so this name and the one of
    // "SEL" are part of what the tests rely on.
    layer->SetName("LIN");
    layer->AddElement(Line("L1", {{-4, 2}, {4, 2}}));
    layer->AddElement(Line("L2", {{-4, -2}, {4, -2}}));
    layer->AddElement(Line("L3", {{-3, 1}, {-3, -1}}));
    layer->RecalculateBounds();
    world->SetNextElement(layer);
    selection = new TPolyLineCollection();
    selection->SetName("SEL");
    world->SetNextElement(selection);
  }
  void TearDown() override {
    // Messages still queued may refer to elements of the world, so they are run before it is
    // freed.
    Deliver();
    world->Free();
  }
  // The caller gets a line that belongs to nothing yet and has to add it to a collection. The
  // bounds are worked out once all points are in.
  static TPolyLineElement* Line(const char* name, std::initializer_list<std::pair<double, double>> pts) {
    auto* l = new TPolyLineElement();
    for (auto [x, y] : pts) l->AddXY(x, y);
    l->RecalculateBoundsFromCoords();
    l->SetName(name);
    return l;
  }
  // Runs what has been posted so far. Without it the recorders would not yet have seen the
  // messages a selector posted.
  void Deliver() { services.pump.ProcessMessages(); }

  // A selector of the class in the window, with the highlight interpret.
  template <class T>
  T* Make() {
    auto* tool = new T();
    // Placing the tool in the window makes the window recorder the owner that gets its messages.
    // Tests that run several cases free the tool themselves before making the next one.
    window->SetNextElement(tool);
    tool->SetDevice(device);
    tool->SetInterpret(new TSelectedGeometryInterpret());
    // In pixels, so 0.2 model units at this scale. The move to row 31 in the line cases is 1 pixel
    // off L1 and still counts as over it.
    tool->PixelTolerance = 2;
    return tool;
  }
  // The line selector over "LIN" collecting into "SEL", activated.
  TPolyLineSelectorNoFrame* ActiveLineSelector(bool multiSelect = true) {
    auto* tool = Make<TPolyLineSelectorNoFrame>();
    tool->LevelName = "WORLD.LIN";
    tool->SelectLevelName = "WORLD.SEL";
    tool->MultiSelect = multiSelect;
    // The level names and MultiSelect are set before this call, since activation is where the
    // layer and the selection are looked up and a missing one is reported.
    tool->Activate();
    Deliver();
    return tool;
  }
  void Send(TGraphicSelector* tool, TFenraMessage* m) {
    TFenraMessage* msg = m;
    bool handled = false;
    tool->HandleMessage(msg, handled);
    // The handler gets the pointer by reference and may set it to null when it keeps or frees the
    // message. Only a message it left behind is freed here.
    if (msg) msg->Free();
    // Running the queue after every single event lets each event find the effects of the one
    // before it, as in a running window.
    Deliver();
  }
  static TFenraMouseEvent* Mouse(MessageCode code, int32_t x, int32_t y, uint8_t shift, uint8_t button = 0) {
    auto* m = new TFenraMouseEvent(CodeOf(code), nullptr, nullptr, nullptr);
    m->X = x;
    m->Y = y;
    m->Shift = shift;
    m->Button = button;
    return m;
  }
  // What the window posts for the event (graphicform.cpp ImageInput).
  void Play(TGraphicSelector* tool, const Ev& e) {
    switch (e.kind) {
      case Ev::Move: Send(tool, Mouse(MessageCode::MouseMove, e.x, e.y, e.shift)); break;
      case Ev::Click:
      case Ev::RightClick: {
        const uint8_t button = e.kind == Ev::Click ? 0 : 1;
        // The move comes first, as a real pointer has to reach the place before it can press. It
        // brings the cursor up to date for the line under the pointer.
        Send(tool, Mouse(MessageCode::MouseMove, e.x, e.y, e.shift));
        Send(tool, Mouse(MessageCode::MouseDown, e.x, e.y, e.shift, button));
        Send(tool, Mouse(MessageCode::MouseUp, e.x, e.y, e.shift, button));
        break;
      }
      case Ev::Band:
        Send(tool, Mouse(MessageCode::MouseDown, e.x, e.y, e.shift));
        // Sent with position 0, 0. The band must start from the press and not from here, which the
        // band test proves by expecting its first corner at 60,50.
        Send(tool, Mouse(MessageCode::DragStart, 0, 0, e.shift));
        // The halfway point gives the band one intermediate size. From (60, 50) to (80, 56) it is
        // (70, 53).
        Send(tool, Mouse(MessageCode::DragOver, (e.x + e.x2) / 2, (e.y + e.y2) / 2, e.shift));
        Send(tool, Mouse(MessageCode::DragOver, e.x2, e.y2, e.shift));
        Send(tool, Mouse(MessageCode::DragDrop, e.x2, e.y2, e.shift));
        // A band sends neither MouseMove nor MouseUp, so the cursor index stays what it was before
        // the band. That is why the cases expect 2 after a click and a band, even where the band
        // removed the clicked line.
        Send(tool, Mouse(MessageCode::DragEnd, e.x2, e.y2, e.shift));
        break;
    }
  }
  static std::vector<std::string> Names(const TEntity* e) {
    std::vector<std::string> out;
    for (TElement* c : e->Children()) out.push_back(c->GetName());
    // Sorted so that a case compares which lines are selected and not the order in which they went
    // in.
    std::sort(out.begin(), out.end());
    return out;
  }

  // Declared first, so it is constructed before the other members and destroyed after them. The
  // world is freed in TearDown, while the services and the canvas still exist.
  ScopedHeadlessServices services;
  TPenCanvas canvas;
  TWorld* world = nullptr;
  TSelectorRecorder* main = nullptr;
  TSelectorRecorder* window = nullptr;
  TCanvasDevice* device = nullptr;
  TPolyLineCollection* layer = nullptr;
  TPolyLineCollection* selection = nullptr;
};

struct LineCase {
  const char* what;
  bool multiSelect;
  std::vector<Ev> events;
  std::vector<std::string> selected;
  // In these cases 0 means nothing under the pointer, 1 a line that is not selected and 2 a line
  // that is selected. Removing the clicked line therefore ends with 1, and adding it with 2.
  int32_t cursor;
  // One for each event that changes the selection, however many lines it moves: a band that adds
  // both L1 and L3 counts 1, and an event that changes nothing counts 0.
  int modified;  // messages 29 to the main tool
};

TEST_F(SelectorTest, LineSelectorWithoutFrameTogglesLinesInTheSelection) {
  const uint8_t shift = ssShift, ctrl = ssCtrl;
  // Two opposite corners, (5, 25) and (95, 65). Row 30 and rows 40 to 60 are inside, while L2 at
  // row 70 is 5 pixels below the edge and outside the tolerance.
  const int32_t all[4] = {5, 25, 95, 65};  // L1 and L3, not L2
  const LineCase cases[] = {
      {"a move over nothing", true, {MoveTo(60, 50)}, {}, 0, 0},
      {"a move over a line", true, {MoveTo(60, kL1 + 1)}, {}, 1, 0},
      {"a click selects", true, {kOnL1}, {"L1"}, 2, 1},
      {"a Shift click adds", true, {kOnL1, ClickAt(60, kL2, shift)}, {"L1", "L2"}, 2, 2},
      {"a plain click replaces", true, {kOnL1, kOnL2}, {"L2"}, 2, 2},
      {"a plain click on a selected line empties, that line too", true,
       {kOnL1, ClickAt(60, kL2, shift), kOnL1}, {}, 1, 3},
      {"a Shift click on a selected line removes it", true, {kOnL1, ClickAt(60, kL1, shift)}, {}, 1, 2},
      {"a click beside every line empties", true, {kOnL1, kOnL3, kBeside}, {}, 0, 3},
      {"a click beside nothing selected changes nothing", true, {kBeside}, {}, 0, 0},
      {"without MultiSelect Shift does not add", false, {kOnL1, ClickAt(60, kL2, shift)}, {"L2"}, 2, 2},
      {"a band adds what it meets", true, {BandOver(all[0], all[1], all[2], all[3])}, {"L1", "L3"}, 0, 1},
      {"a band keeps what is selected", true, {kOnL1, BandOver(all[0], all[1], all[2], all[3])}, {"L1", "L3"}, 2, 2},
      {"a Shift band toggles", true, {kOnL1, BandOver(all[0], all[1], all[2], all[3], shift)}, {"L3"}, 2, 2},
      {"a Ctrl band only removes", true,
       {kOnL1, ClickAt(60, kL2, shift), BandOver(all[0], all[1], all[2], all[3], ctrl)}, {"L2"}, 2, 3},
      {"a Ctrl band over nothing selected changes nothing", true, {BandOver(all[0], all[1], all[2], all[3], ctrl)},
       {}, 0, 0},
      {"a band dragged upwards", true, {BandOver(all[2], all[3], all[0], all[1])}, {"L1", "L3"}, 0, 1},
      {"without MultiSelect a band selects nothing", false, {BandOver(all[0], all[1], all[2], all[3])}, {}, 0, 0},
  };
  // For the Ctrl band case the click on L1 gives {L1}, the Shift click gives {L1, L2}, and the
  // band meets L1 and L3 but can only take L1 away. {L2} is left after three changes.
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.what);
    auto* tool = ActiveLineSelector(c.multiSelect);
    ASSERT_EQ(tool->Error, 0);
    // Drops whatever the activation posted, so that the count below covers only the events of the
    // case.
    main->seen.clear();
    for (const Ev& e : c.events) Play(tool, e);
    EXPECT_EQ(Names(selection), c.selected);
    EXPECT_EQ(tool->GetCursorIndex(), c.cursor);
    EXPECT_EQ(main->Count(MessageCode::ProjectModified), c.modified);
    // This selector collects into "SEL" and does not report its pick with ElementSelected, unlike
    // the frame selectors further down.
    EXPECT_EQ(window->Count(MessageCode::ElementSelected), 0);
    tool->Deactivate();
    // After deactivation no cursor is chosen at all, which differs from 0, the cursor for nothing
    // under the pointer.
    EXPECT_EQ(tool->GetCursorIndex(), -1);
    // The selection outlives the selector, so the messages of the deactivation are run and "SEL"
    // is then emptied by hand. Otherwise the next case would start with lines already selected.
    Deliver();
    while (selection->GetCount() > 0) selection->SetElementToRemove(selection->GetElement(0));
    tool->Free();
    window->seen.clear();
  }
}

// The highlight is drawn in exclusive-or: whatever was drawn for a line
// going into the selection is drawn again when it leaves.
TEST_F(SelectorTest, HighlightsAreDrawnOnceOnAndOnceOff) {
  auto* tool = ActiveLineSelector();
  canvas.Calls.clear();
  Play(tool, kOnL1);
  // How many calls a highlight takes is up to the interpret, so the first count serves as the
  // measure for the later ones.
  const size_t on = canvas.Highlights();
  EXPECT_GT(on, 0u);
  EXPECT_GE(window->Count(MessageCode::PictureChanged), 1);
  Play(tool, ClickAt(60, kL1, ssShift));
  // The calls were not cleared in between, so the total is the highlight drawn once and drawn once
  // more to erase it.
  EXPECT_EQ(canvas.Highlights(), 2 * on);
  // The window drew its picture anew: the selection's highlight comes back.
  Play(tool, kOnL1);
  canvas.Calls.clear();
  // The canvas is treated as freshly painted, so the highlight has to be drawn exactly once. Twice
  // would cancel itself out in exclusive-or.
  Send(tool, new TFenraMessage(MessageCode::Redraw, nullptr, tool, nullptr));
  EXPECT_EQ(canvas.Highlights(), on);
}

// The band: red, one pixel, solid, exclusive-or, with a clear brush; drawn
// at the drag's start 2 pixels from the press, moved by erasing and drawing
// again, erased at the end.
TEST_F(SelectorTest, TheBandIsARedExclusiveOrRectangle) {
  auto* tool = ActiveLineSelector();
  canvas.Calls.clear();
  window->seen.clear();
  // Ctrl over nothing selected: the band is all that is drawn.
  Play(tool, BandOver(60, 50, 80, 56, ssCtrl));
  // The outline is one move and four lines that close it at the starting corner, in the order in
  // which the canvas must receive them.
  auto rect = [](int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    return std::vector<std::string>{fmt::format("MoveTo {},{}", x1, y1), fmt::format("LineTo {},{}", x2, y1),
                                    fmt::format("LineTo {},{}", x2, y2), fmt::format("LineTo {},{}", x1, y2),
                                    fmt::format("LineTo {},{}", x1, y1)};
  };
  std::vector<std::string> expected;
  // Each rectangle appears twice, once drawn and once erased: at the start, at the halfway point
  // and at the end of the drag. The order matters, as the old one has to be gone before the new
  // one is drawn.
  for (const auto& r : {rect(60, 50, 62, 52), rect(60, 50, 62, 52), rect(60, 50, 70, 53), rect(60, 50, 70, 53),
                        rect(60, 50, 80, 56), rect(60, 50, 80, 56)})
    expected.insert(expected.end(), r.begin(), r.end());
  std::vector<std::string> lines;
  for (const std::string& c : canvas.Calls)
    if (c.rfind("MoveTo", 0) == 0 || c.rfind("LineTo", 0) == 0) lines.push_back(c);
  EXPECT_EQ(lines, expected);
  const auto first = std::find(canvas.Calls.begin(), canvas.Calls.end(), "MoveTo 60,50");
  ASSERT_NE(first, canvas.Calls.end());
  // The settings are looked for only before the first stroke. Found later, they would not have
  // applied to it.
  const std::vector<std::string> before(canvas.Calls.begin(), first);
  for (const char* setting : {"Xor", "Pen 0000FF 1", "Style 0", "Brush clear"})
    EXPECT_NE(std::find(before.begin(), before.end(), setting), before.end()) << setting;
  // The device copies again once the band is off the picture.
  EXPECT_EQ(device->GetPen()->Mode, TPenMode::pmCopy);
  // One for each drawing or erasing of the band: three rectangles, twice each.
  EXPECT_EQ(window->Count(MessageCode::PictureChanged), 6);
  EXPECT_FALSE(tool->BandActive());
}

struct MissingCase {
  const char* what;
  const char* levelName;
  const char* selectLevelName;
  bool lineSelector;
  int32_t error;
  // Looked for as a part of the report's text. When both paths are wrong, the one report must name
  // the selection and not the layer.
  const char* named;  // what the report names
};

TEST_F(SelectorTest, AMissingLayerOrSelectionIsOneReportAndNoPicking) {
  const MissingCase cases[] = {
      {"no such layer", "WORLD.NOPE", "WORLD.SEL", true, 1, "WORLD.NOPE"},
      {"no such selection", "WORLD.LIN", "WORLD.NOPE", true, 1, "WORLD.NOPE"},
      {"neither", "WORLD.NOPE", "WORLD.NADA", true, 1, "WORLD.NADA"},
      {"the line selector needs a selection", "WORLD.LIN", "", true, 1, "výběr"},
      {"the plain one works without", "WORLD.LIN", "", false, 0, ""},
      {"not an entity", "WORLD.LIN.Name", "WORLD.SEL", true, 1, "WORLD.LIN.Name"},
  };
  for (const MissingCase& c : cases) {
    SCOPED_TRACE(c.what);
    services.ui.Clear();
    TGraphicSelectorNoFrame* tool =
        c.lineSelector ? Make<TPolyLineSelectorNoFrame>() : Make<TGraphicSelectorNoFrame>();
    tool->LevelName = c.levelName;
    tool->SelectLevelName = c.selectLevelName;
    // Activated twice without a deactivation between, to show that a failed activation can be
    // tried again and then reports again. This gives the 2 texts expected below, one for each
    // activation.
    for (int activation = 0; activation < 2; ++activation) {
      tool->Activate();
      Deliver();
      EXPECT_EQ(tool->Error, c.error);
      EXPECT_FALSE(tool->GetHighActivity());
    }
    const std::vector<std::string> shown = services.ui.Texts();
    EXPECT_EQ(shown.size(), c.error ? 2u : 0u);
    for (const std::string& text : shown) EXPECT_NE(text.find(c.named), std::string::npos) << text;
    // A selector whose activation failed must ignore the click. For the plain one without a
    // selection the same click has to give an Output, while "SEL" stays empty in every case.
    Play(tool, kOnL1);
    EXPECT_EQ(Names(selection), std::vector<std::string>{});
    EXPECT_EQ(tool->GetOutput() != nullptr, c.error == 0);
    tool->Deactivate();
    tool->Free();
    Deliver();
  }
}

// The plain frameless selector: cursors by name (empty ones "NOSELECT"),
// single selection in Output, the dialog script on another button.
TEST_F(SelectorTest, PlainSelectorWithoutFrameKeepsOneElement) {
  auto* tool = Make<TGraphicSelectorNoFrame>();
  tool->LevelName = "WORLD.LIN";
  tool->Cursor1Name = "LINESELECT";
  tool->InterpretAlways = true;
  tool->SetOnSelectScript("vyber.zof");
  tool->SetDialogScript("dialog.zof");
  tool->Activate();
  Deliver();
  std::vector<std::string> cursors;
  for (TElement* c : tool->GetCursors()->Children()) cursors.push_back(c->GetName());
  // The place in this list is the cursor index: only the cursor at index 1 was named, and the two
  // left empty fall back to "NOSELECT".
  EXPECT_EQ(cursors, (std::vector<std::string>{"NOSELECT", "LINESELECT", "NOSELECT"}));
  EXPECT_EQ(tool->LevelTree()->GetName(), "LEVEL QT");
  struct Step {
    Ev event;
    const char* output;
    int32_t cursor;
    // The scripts run by this one step, since the recorder is cleared after each. A second click
    // on the element already selected runs none.
    std::vector<std::string> scripts;
  };
  const Step steps[] = {
      {MoveTo(60, kL1), "", 1, {}},
      {kOnL1, "L1", 2, {"vyber.zof"}},
      {kOnL1, "L1", 2, {}},
      {kOnL2, "L2", 2, {"vyber.zof"}},
      {kBeside, "", 0, {"vyber.zof"}},
      {{Ev::RightClick, 60, kL1}, "", 1, {"dialog.zof"}},
  };
  main->seen.clear();
  for (const Step& s : steps) {
    SCOPED_TRACE(s.output);
    canvas.Calls.clear();
    Play(tool, s.event);
    EXPECT_EQ(tool->GetOutput() ? tool->GetOutput()->GetName() : std::string(), s.output);
    EXPECT_EQ(tool->GetCursorIndex(), s.cursor);
    EXPECT_EQ(main->Texts(MessageCode::RunScriptFile), s.scripts);
    main->seen.clear();
  }
  // L2 highlighted, then L2 off when the click beside cleared it: the
  // deactivation has nothing to take away.
  tool->Deactivate();
  Deliver();
  // The recorder was cleared after the last step, so this one run comes from the deactivation,
  // which runs the select script even though nothing was selected any more.
  EXPECT_EQ(main->Texts(MessageCode::RunScriptFile), std::vector<std::string>{"vyber.zof"});
}

// A message run while a highlight is drawn that frees the selector, its
// selection or the element being selected: the selecting goes on without
// what went, and a freed selector touches nothing more.
TEST_F(SelectorTest, SelectingSurvivesAMessageThatFreesWhatItHolds) {
  enum class What { Selector, Selection, Element };
  struct Case {
    const char* name;
    bool intoSelection;  // the line selector collecting into SEL, else the plain one
    What what;
    // Counted in messages run from the moment of the call to AtMessageRun, so a change in the
    // number of messages posted while selecting shifts these moments.
    int run;  // 1: while the old highlight goes, 2: while the new one is drawn
  };
  const Case cases[] = {
      {"plain: the selector, old highlight", false, What::Selector, 1},
      {"plain: the element, old highlight", false, What::Element, 1},
      {"plain: the selector, new highlight", false, What::Selector, 2},
      {"into SEL: the selector, old highlight", true, What::Selector, 1},
      {"into SEL: SEL, old highlight", true, What::Selection, 1},
      {"into SEL: the element, old highlight", true, What::Element, 1},
      {"into SEL: the selector, new highlight", true, What::Selector, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An earlier case may have freed "SEL", which leaves the selection member pointing at nothing
    // valid. It is therefore looked up by name and made again when gone.
    if (!world->FindElementByName("SEL")) {
      selection = new TPolyLineCollection();
      selection->SetName("SEL");
      world->SetNextElement(selection);
    }
    TPolyLineElement* a = Line("A", {{-4, 3}, {4, 3}});
    TPolyLineElement* b = Line("B", {{-4, -3}, {4, -3}});
    layer->AddElement(a);
    layer->AddElement(b);
    TGraphicSelector* tool = nullptr;
    if (c.intoSelection) {
      tool = ActiveLineSelector();
    } else {
      tool = Make<TGraphicSelectorNoFrame>();
      tool->LevelName = "WORLD.LIN";
      tool->InterpretAlways = true;
      tool->Activate();
      Deliver();
    }
    // Selects A first, so that selecting B has an old highlight to take away before it draws the
    // new one. Both moments that a case can name then occur.
    tool->Select(a, false);
    Deliver();
    // Taken while both elements surely exist. Afterwards the pointers may be stale, and a handle
    // can still be looked up, giving null for an element that is gone.
    const int32_t toolHandle = tool->Handle(), bHandle = b->Handle();
    AtMessageRun(services.pump, c.run, [&] {
      if (c.what == What::Selector) tool->Free();
      else if (c.what == What::Selection) world->FindElementByName("SEL")->Free();
      else b->Free();
    });
    tool->Select(b, false);
    Deliver();
    // The case that frees "SEL" has no check of its own. It passes when the selecting and the
    // delivery run to their end.
    if (c.what == What::Selector) {
      EXPECT_EQ(ElementByHandle(toolHandle), nullptr);
    } else if (c.what == What::Element) {
      EXPECT_EQ(ElementByHandle(bHandle), nullptr);
      // A was replaced by B and B was freed on the way, so neither may be left in the selection.
      if (c.intoSelection) EXPECT_EQ(Names(selection), std::vector<std::string>{});
      else EXPECT_EQ(tool->GetOutput(), nullptr);
    }
    // Frees only what the case has left, found by handle, since the tool or B may be gone already.
    // No case frees A, so that is done directly below.
    if (TElement* left = ElementByHandle(toolHandle)) left->Free();
    if (TElement* left = ElementByHandle(bHandle)) left->Free();
    a->Free();
  }
}

// Frame selectors pick inside the frame the window's frame selector finds,
// optionally in one named layer of it, and report the pick with 7.
struct SelectFrameCase {
  const char* what;
  const char* selectorClass;
  const char* localLevel;
  Ev click;
  bool failing;
  const char* selected;      // message 7's element, nil for none
  const char* protocolText;  // the code-8 text, nil for none
  int selectScripts;         // OnSelectScript runs
};

TEST_F(SelectorTest, FrameSelectorsPickInTheFrame) {
  auto* frame = new TRectEntity();
  frame->SetName("FRAME");
  frame->AddElement(layer);
  auto* areas = new TAreaCollection();
  areas->SetName("ARE");
  auto* area = new TAreaElement();
  // Covers model x 1 to 3 and y -1 to 1, which is columns 60 to 80 and rows 40 to 60. The click at
  // (70, 50) hits its middle.
  for (auto [x, y] : {std::pair{1.0, -1.0}, {1.0, 1.0}, {3.0, 1.0}, {3.0, -1.0}}) area->AddXY(x, y);
  area->RecalculateBoundsFromCoords();
  area->SetName("A1");
  areas->AddElement(area);
  auto* point = new TPointElement();
  // Model (-1, -3) is pixel (40, 80), so the click at (41, 80) is 1 pixel off and within the
  // tolerance of 3.
  point->SetMinX(-1);
  point->SetMinY(-3);
  point->SetName("P1");
  areas->AddElement(point);
  frame->AddElement(areas);
  world->SetNextElement(frame);
  auto* finder = new TWholeMapFrame();
  finder->frame = frame;
  world->SetNextElement(finder);
  // An empty local level searches the whole frame. In "beside every line" the click at (60, 50)
  // touches the left edge of A1, so the case also shows that the line selector does not pick an
  // area.
  const SelectFrameCase cases[] = {
      {"a line", "TPolyLineSelector", "", kOnL1, false, "L1", nullptr, 1},
      {"a line within the tolerance", "TPolyLineSelector", "", ClickAt(60, kL1 + 2), false, "L1", nullptr, 1},
      {"a line in the named layer", "TPolyLineSelector", "LIN", kOnL2, false, "L2", nullptr, 1},
      {"a layer the frame lacks", "TPolyLineSelector", "NONE", kOnL1, false, nullptr, nullptr, 0},
      {"beside every line", "TPolyLineSelector", "", kBeside, false, nullptr, nullptr, 0},
      {"an area", "TAreaSelector", "", ClickAt(70, 50), false, "A1", nullptr, 1},
      {"a point", "TPointSelector", "ARE", ClickAt(41, 80), false, "P1", nullptr, 1},
      {"the frame fails", "TPolyLineSelector", "", kOnL1, true, nullptr, "Line selector: rámec nelze najít", 0},
      {"the area frame fails", "TAreaSelector", "", kOnL1, true, nullptr, "Area selector: rámec nelze najít", 0},
      {"the point frame fails", "TPointSelector", "", kOnL1, true, nullptr, "Point selector: rámec nelze najít", 0},
  };
  for (const SelectFrameCase& c : cases) {
    SCOPED_TRACE(c.what);
    Owned<TElement> made = CreateElementByName(c.selectorClass);
    auto* tool = made ? made->As<TGraphicSelector>() : nullptr;
    ASSERT_NE(tool, nullptr);
    // The window takes the element over here. The pointer in tool stays usable until the Free at
    // the end of the case.
    window->SetNextElement(made.release());
    tool->SetDevice(device);
    tool->SetInterpret(new TSelectedGeometryInterpret());
    tool->PixelTolerance = 3;
    tool->InterpretAlways = true;
    tool->LocalLevelName = c.localLevel;
    tool->SetOnSelectScript("vyber.zof");
    tool->SetFrameSelector(finder);
    // The finder is shared by all cases, so the flag is set each time, also back to false.
    finder->fail = c.failing;
    tool->Activate();
    Deliver();
    main->seen.clear();
    window->seen.clear();
    Play(tool, c.click);
    const std::vector<std::string> picked = window->Data(MessageCode::ElementSelected);
    // Compares the whole list, so a pick has to be reported exactly once and a click that picks
    // nothing must not be reported at all.
    EXPECT_EQ(picked, c.selected ? std::vector<std::string>{c.selected} : std::vector<std::string>{});
    EXPECT_EQ(tool->GetOutput() ? tool->GetOutput()->GetName() : std::string(), c.selected ? c.selected : "");
    EXPECT_EQ(main->Texts(MessageCode::ProtocolText),
              c.protocolText ? std::vector<std::string>{c.protocolText} : std::vector<std::string>{});
    EXPECT_EQ(main->Count(MessageCode::RunScriptFile), c.selectScripts);
    tool->Deactivate();
    tool->Free();
    Deliver();
  }
}

// A click beside every line still selects nothing: the highlight of the
// element picked before goes and the select script runs.
TEST_F(SelectorTest, AFrameSelectorClickBesideClearsTheHighlight) {
  auto* finder = new TWholeMapFrame();
  // The layer itself serves as the frame here, so the lines are direct children of what the finder
  // returns.
  finder->frame = layer;
  world->SetNextElement(finder);
  auto* tool = Make<TPolyLineSelector>();
  tool->InterpretAlways = true;
  tool->SetOnSelectScript("vyber.zof");
  tool->SetFrameSelector(finder);
  tool->Activate();
  Deliver();
  canvas.Calls.clear();
  Play(tool, kOnL1);
  const size_t on = canvas.Highlights();
  EXPECT_GT(on, 0u);
  main->seen.clear();
  Play(tool, kBeside);
  // The click beside adds exactly the calls that erase the highlight of L1, and draws nothing new.
  EXPECT_EQ(canvas.Highlights(), 2 * on);
  EXPECT_EQ(tool->GetOutput(), nullptr);
  EXPECT_EQ(main->Texts(MessageCode::RunScriptFile), std::vector<std::string>{"vyber.zof"});
}

// A stored selector never runs a script file by being loaded: the paths set
// by code are not taken from the file; the rest of its settings are.
TEST_F(SelectorTest, ScriptPathsFromAnObjectFileDoNotTakeEffect) {
  Owned<TPolyLineSelectorNoFrame> tool(new TPolyLineSelectorNoFrame());
  tool->SetPropertyText("OnSelectScript", "a.zof");
  tool->SetPropertyText("DialogScript", "b.zof");
  tool->SetPropertyText("LevelName", "WORLD.LIN");
  tool->PixelTolerance = 4;
  EXPECT_EQ(tool->GetOnSelectScript(), "a.zof");
  EXPECT_EQ(tool->GetDialogScript(), "b.zof");
  // The process number keeps test processes that run at the same time from writing to the same
  // file.
  const auto path =
      std::filesystem::temp_directory_path() / fmt::format("sulka_selector_{}.fnr", static_cast<long>(getpid()));
  Owned<TSave> save = MakeOwned<TSave>();
  save->SetPropertyText("FileName", path.string());
  save->SetInput(tool.get());
  save->DoIt();
  Owned<TLoad> load = MakeOwned<TLoad>();
  load->SetPropertyText("FileName", path.string());
  load->DoIt();
  Owned<TElement> loaded(load->GetOutput());
  // Removed before the checks, because a failing ASSERT leaves the test at once and would leave
  // the file behind.
  std::filesystem::remove(path);
  auto* back = loaded ? loaded->As<TPolyLineSelectorNoFrame>() : nullptr;
  ASSERT_NE(back, nullptr);
  // Shows that the file really was read, so the empty script paths below are not just the result
  // of a load that brought nothing.
  EXPECT_EQ(back->LevelName, "WORLD.LIN");
  EXPECT_EQ(back->PixelTolerance, 4);
  EXPECT_EQ(back->GetOnSelectScript(), "");
  EXPECT_EQ(back->GetDialogScript(), "");
}

TEST_F(SelectorTest, TheSelectorsAreInTheCatalogue) {
  for (const char* name : {"TGraphicSelectorNoFrame", "TPolyLineSelectorNoFrame", "TQTreeSelector",
                           "TDoubleQTreeSelector", "TPolyLineSelector", "TAreaSelector", "TPointSelector",
                           "TPickUpGeometry", "TPickUpPointElement", "TPickUpPolyLineElement", "TPickUpAreaElement",
                           "TPickUpGeometryElement"})
    EXPECT_NE(FindElementClass(name), nullptr) << name;
  // These two serve as bases of the other selectors and must not be found by name, so no object
  // file or script can ask the catalogue for one.
  for (const char* name : {"TGraphicSelector", "TFrameGraphicSelector"})
    EXPECT_EQ(FindElementClass(name), nullptr) << name;
}

}  // namespace
}  // namespace sulka::testing
