// The graphic frame: made as its construction order says, the published
// names in their order, a new element keeping the view unless it was never
// set, an active tool with ShareInput following it, message 4 left to the
// container, Esc, F5 and F6 but no Ctrl+F5, F7 or wheel, the image's
// events as messages 67 to 75, and the view's operations being the map
// window's (one view, held by both).

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "geometry/page.h"
#include "geometry/projection.h"
#include "geometry/rectentity.h"
#include "render/drawing/bitmapdevice.h"
#include "render/drawing/device.h"
#include "render/drawing/interpretscript.h"
#include "render/drawing/universal.h"
#include "shell/graphicframe.h"
#include "fixedpage.h"
#include "shell_fixture.h"
#include "support/render/fakedrawing.h"
#include "ui/inputevents.h"

namespace sulka::testing {

// The frame, writing down every message it gets and whether it took it.
class TSeenFrame : public TFenraGraphicFrame {
  SULKA_CLASS(TSeenFrame, TFenraGraphicFrame)
 public:
  TSeenFrame() = default;
  void HandleMessage(TFenraMessage*& msg, bool& handled) override {
    // Read before the base call, because the message is passed as a reference to a pointer and may
    // be gone or replaced afterwards.
    const int32_t code = msg->Message;
    TFenraGraphicFrame::HandleMessage(msg, handled);
    // Written after the base call, when the outcome is known. A message handled directly inside
    // that call would therefore stand before the outer one in the list.
    seen.push_back({code, handled});
  }
  int Count(int32_t code) const {
    return static_cast<int>(std::count_if(seen.begin(), seen.end(), [code](auto& s) { return s.first == code; }));
  }
  // Pairs of message code and final handled flag, in the order the handling finished. Tests clear
  // it to count from a chosen moment.
  std::vector<std::pair<int32_t, bool>> seen;
};
SULKA_DEFINE_CLASS(TSeenFrame, "ShellTests") {}

// An editor that remembers its input.
class TFrameEditor : public TInterfaceTool {
  SULKA_CLASS(TFrameEditor, TInterfaceTool)
 public:
  TFrameEditor() = default;
};
SULKA_DEFINE_CLASS(TFrameEditor, "ShellTests") {}

namespace {

// The box belongs to nothing yet; the tests put it into the world themselves.
TRectEntity* FrameBox(double minX, double minY, double maxX, double maxY) {
  auto* r = new TRectEntity();
  r->SetBounds({minX, minY, maxX, maxY});
  return r;
}

// Puts a recording frame into the world with a fixed page and a fake drawing, so that scales are
// repeatable and drawings can be counted. Tests reach the frame directly through Send and SendKey,
// or through the queues with DeliverAll.
class GraphicFrameTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    RegisterGraphicFrameModule();
    frame = new TSeenFrame();
    frame->SetName("Prehled");
    world->SetNextElement(frame);
    auto* device = NewFixedPage(200, 100);
    // The old device is kept aside and freed only after the frame holds the new one, so the frame
    // is not left pointing at a freed device. The fake drawing then gets the same device as the
    // frame.
    TDevice* old = frame->GetDevice();
    frame->SetDevice(device);
    if (old) old->Free();
    fake = new TFakeDrawing();
    fake->SetDevice(device);
    frame->SetInterpret(fake);
    map = FrameBox(0, 0, 1000, 500);
    world->SetNextElement(map);
  }
  // One delivered message may post the next, as a redraw does, so a single turn would not be
  // enough for the chains tested here.
  void DeliverAll() {
    for (int i = 0; i < 6; ++i) Deliver();
  }
  // Goes past the queue straight into the handler. The handler may take the message and clear the
  // pointer, so it is freed here only if it is still set.
  void Send(int32_t code, TElement* data = nullptr) {
    TFenraMessage* msg = new TFenraMessage(code, nullptr, frame, data);
    bool handled = false;
    frame->HandleMessage(msg, handled);
    if (msg) msg->Free();
  }
  void SendKey(uint16_t key, uint8_t shift = 0) {
    auto* k = new TFenraKeyEvent();
    k->Message = CodeOf(MessageCode::Key);
    k->Key = key;
    k->Shift = shift;
    k->SetReceiver(frame);
    // The handler wants a reference to a base class pointer, which the key event's own pointer
    // cannot bind to. Only this variable tells afterwards whether the message was taken.
    TFenraMessage* msg = k;
    bool handled = false;
    frame->HandleMessage(msg, handled);
    if (msg) msg->Free();
  }
  // Asked from the device on each call, so it follows the device the frame has at that moment.
  TPageProjection* P() const { return frame->GetDevice()->GetProjection(); }
  // Searches from the newest entry and gives the outcome of the last message with this code. False
  // means either that it was left unhandled or that it never came.
  bool Handled(int32_t code) const {
    for (auto it = frame->seen.rbegin(); it != frame->seen.rend(); ++it)
      if (it->first == code) return it->second;
    return false;
  }
  TSeenFrame* frame = nullptr;
  TFakeDrawing* fake = nullptr;
  TRectEntity* map = nullptr;
};

TEST_F(GraphicFrameTest, AFrameWithAnImageADeviceAndAUniversalInterpret) {
  Owned<TElement> made = CreateElementByName("TFenraGraphicFrame");
  ASSERT_NE(made, nullptr);
  auto* f = made->As<TFenraGraphicFrame>();
  ASSERT_NE(f->GetFrame(), nullptr);
  ASSERT_NE(f->Image(), nullptr);
  EXPECT_EQ(f->Image()->Parent(), f->GetFrame());
  EXPECT_EQ(f->GetFrame()->Width(), 320);
  EXPECT_EQ(f->GetFrame()->Height(), 240);
  ASSERT_NE(f->GetDevice(), nullptr);
  EXPECT_TRUE(f->GetDevice()->Is<TImageCanvasDevice>());
  ASSERT_NE(f->GetInterpret(), nullptr);
  EXPECT_TRUE(f->GetInterpret()->Is<TUniversalInterpret>());
  EXPECT_EQ(f->GetInterpret()->GetDevice(), f->GetDevice());
  EXPECT_EQ(f->GetPageColor(), 0xFFFFFF);
  std::vector<std::string> own;
  const auto& props = TFenraGraphicFrame::StaticClass().Props;
  // The class's list begins with the properties of its parent, so starting at the parent's count
  // leaves those the graphic frame adds. Comparing whole vectors makes a missing, extra or moved
  // name fail.
  for (size_t i = TFenraFrame::StaticClass().Props.size(); i < props.size(); ++i) own.push_back(props[i].Name);
  EXPECT_EQ(own, (std::vector<std::string>{"ActiveToolName", "ActiveToolClassName", "NewThematic", "PageColor",
                                           "Projection", "InterpretScript", "BreakReView", "ElementForReView",
                                           "ElementForKillReView", "ElementForProjection", "ElementForPattern",
                                           "ReViewByElement", "ShiftView", "Zoom", "ViewAll", "MinScale"}));
}

TEST_F(GraphicFrameTest, ANewThematicKeepsTheViewUnlessItWasNeverSet) {
  // The box is symmetrical about the origin, so the view fitted to it has its centre at 0, 0,
  // which the frame takes for a view never set.
  auto* aroundOrigin = FrameBox(-100, -100, 100, 100);
  world->SetNextElement(aroundOrigin);
  struct Row {
    const char* name;
    TRectEntity* first;
    bool kept;
  } rows[] = {{"kept", map, true}, {"centre was 0, 0", aroundOrigin, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    frame->SetInput(r.first);
    // Moves the scale away from the fitted one, so a kept view can be told from a newly fitted
    // one.
    frame->SetScale(frame->GetScale() * 3);
    const double scale = frame->GetScale();
    const double cx = P()->GetCenter_X(), cy = P()->GetCenter_Y();
    DeliverAll();
    // Cleared after the queue has run dry, so the counts below belong to the switch alone.
    frame->seen.clear();
    auto* other = FrameBox(5000, 5000, 5100, 5100);
    world->SetNextElement(other);
    // The property takes the element's handle written as decimal digits.
    frame->SetPropertyText("NewThematic", std::to_string(HandleOf(other)));
    // Switched at once, not at the next turn of the queue.
    EXPECT_NE(frame->GetInput()->AsEntity()->IndexOf(other), -1);
    EXPECT_EQ(frame->Count(57), 1);
    EXPECT_TRUE(Handled(57));
    DeliverAll();
    if (r.kept) {
      EXPECT_DOUBLE_EQ(frame->GetScale(), scale);
      EXPECT_DOUBLE_EQ(P()->GetCenter_X(), cx);
      EXPECT_DOUBLE_EQ(P()->GetCenter_Y(), cy);
      EXPECT_EQ(frame->Count(56), 0);
    } else {
      // The new box spans 5000 to 5100, so a view fitted to it is centred on 5050. Message 56
      // accompanies this change of view and is left unhandled.
      EXPECT_NEAR(P()->GetCenter_X(), 5050, 1e-6);
      EXPECT_EQ(frame->Count(56), 1);
      EXPECT_FALSE(Handled(56));
    }
  }
}

TEST_F(GraphicFrameTest, AnActiveToolWithShareInputFollowsTheShownElement) {
  frame->SetInput(map);
  auto* other = FrameBox(10, 10, 20, 20);
  world->SetNextElement(other);
  auto* own = FrameBox(0, 0, 1, 1);
  world->SetNextElement(own);
  for (bool share : {true, false}) {
    SCOPED_TRACE(share);
    auto* editor = new TFrameEditor();
    editor->ShareInput = share;
    frame->AddTool(editor);
    frame->SetActiveTool(editor);
    // Set after the tool became active, so the check below starts from a known input. With sharing
    // the switch replaces it; without sharing it must stay.
    editor->SetInput(own);
    frame->SetNewThematic(other);
    EXPECT_EQ(editor->GetInput(), share ? static_cast<TElement*>(other) : own);
    // The tool is deactivated before it is freed, so the frame does not keep a freed tool as its
    // active one.
    frame->SetActiveTool(nullptr);
    frame->FreeTool(editor);
  }
}

TEST_F(GraphicFrameTest, MessageFourIsLeftToTheContainer) {
  auto* editor = new TFrameEditor();
  editor->SetName("Editor");
  frame->AddTool(editor);
  Send(4, editor);
  EXPECT_FALSE(Handled(4));
  EXPECT_EQ(frame->GetActiveTool(), nullptr);
  // Choosing by name asks the owners, the frame among them, which leave it.
  frame->SetPropertyText("ActiveToolName", "editor");
  DeliverAll();
  // One message 4 comes from the direct Send and the second from choosing by name.
  EXPECT_EQ(frame->Count(4), 2);
  EXPECT_EQ(frame->GetActiveTool(), nullptr);
  EXPECT_EQ(frame->GetPropertyText("ActiveToolName"), "");
}

TEST_F(GraphicFrameTest, KeysWithoutWheel) {
  struct Row {
    const char* name;
    uint16_t key;
    uint8_t shift;
    // The expected multiple of the scale before the key; the next field is the expected count of
    // message 9.
    double factor;
    int stops;
  } rows[] = {
      {"Esc", vk::Escape, 0, 1, 1},      {"F5", vk::F5, 0, 0.5, 0},     {"Ctrl+F5 halves too", vk::F5, ssCtrl, 0.5, 0},
      {"F6", vk::F6, 0, 2, 0},           {"F7 nothing", 118, 0, 1, 0},  {"a letter", 'A', 0, 1, 0},
  };
  frame->SetInput(map);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    DeliverAll();
    frame->seen.clear();
    // Read anew for each row, because the changes add up: F5, Ctrl+F5 and F6 take a scale of 1 to
    // 0.5, 0.25 and back to 0.5.
    const double scale = frame->GetScale();
    SendKey(r.key, r.shift);
    DeliverAll();
    EXPECT_DOUBLE_EQ(frame->GetScale(), scale * r.factor);
    EXPECT_EQ(frame->Count(9), r.stops);
    // A key that changes the scale causes exactly one message 56; the others cause none.
    EXPECT_EQ(frame->Count(56), r.factor != 1 ? 1 : 0);
  }
  for (int32_t wheel : {70, 71}) {
    const double scale = frame->GetScale();
    Send(wheel);
    EXPECT_FALSE(Handled(wheel));
    EXPECT_DOUBLE_EQ(frame->GetScale(), scale);
  }
  // An idle frame ignores keys.
  frame->SetIdle(true);
  const double scale = frame->GetScale();
  SendKey(vk::F6);
  EXPECT_DOUBLE_EQ(frame->GetScale(), scale);
}

TEST_F(GraphicFrameTest, TheImageEventsBecomeMessages67To75) {
  auto ev = [](int32_t code, uint8_t shift, int32_t x, int32_t y) {
    InputEvent e;
    e.Code = code;
    e.Shift = shift;
    e.X = x;
    e.Y = y;
    return e;
  };
  struct Row {
    const char* name;
    std::vector<InputEvent> events;
    std::vector<int32_t> codes;
  };
  InputEvent key = ev(66, 0, 0, 0);
  key.Key = vk::F6;
  // Both drags give 67, 69 and 72 by the first move. A second move adds 73, and the release then
  // gives 74 and 75 with no 68. With one move, 73 is missing and 68 follows at the end.
  const std::vector<Row> rows = {
      {"click", {ev(67, ssLeft, 5, 5), ev(68, 0, 5, 5)}, {67, 68}},
      {"drag over the image",
       {ev(67, ssLeft, 5, 5), ev(69, ssLeft, 6, 6), ev(69, ssLeft, 9, 9), ev(68, 0, 9, 9)},
       {67, 69, 72, 73, 74, 75}},
      {"drag that never passed over the image",
       {ev(67, ssLeft, 5, 5), ev(69, ssLeft, 6, 6), ev(68, 0, 6, 6)},
       {67, 69, 72, 74, 75, 68}},
      {"wheel is no event here, a key is", {ev(71, 0, 1, 1), key}, {66}},
  };
  IControl* image = frame->Image();
  ASSERT_NE(image, nullptr);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    DeliverAll();
    frame->seen.clear();
    // The events enter at the image control, so the test covers the translation into messages as
    // well as the frame's handling.
    for (const InputEvent& e : r.events) image->OnInput(e);
    DeliverAll();
    std::vector<int32_t> inputs;
    // Keeps just the input codes 66 to 75, so redraws and other messages do not disturb the
    // comparison.
    for (auto& s : frame->seen)
      if (s.first >= 66 && s.first <= 75) inputs.push_back(s.first);
    EXPECT_EQ(inputs, r.codes);
  }
}

TEST_F(GraphicFrameTest, TheViewIsTheMapWindowsAndItsDrawingsEndAsThere) {
  frame->SetInput(map);
  // The frame's input is a wrapper with its own name, and the shown element sits inside it.
  EXPECT_EQ(frame->GetInput()->GetName(), "Obálka");
  const double fitted = frame->GetScale();
  frame->SetPropertyText("Zoom", "in");
  // Zooming in divides the scale by 1.5, so 3000 would become 2000. The unknown word below changes
  // nothing.
  EXPECT_NEAR(frame->GetScale(), fitted / 1.5, 1e-9);
  frame->SetPropertyText("Zoom", "X");
  EXPECT_NEAR(frame->GetScale(), fitted / 1.5, 1e-9);
  frame->SetPropertyBoolean("ViewAll", true);
  EXPECT_NEAR(frame->GetScale(), fitted, 1e-9);
  frame->SetPropertyText("MinScale", "1000000");
  // MinScale must be set first: it is the lower bound for the view fitted here, and the small map
  // would otherwise give a lower scale.
  frame->SetPropertyText("ElementForProjection", std::to_string(HandleOf(map)));
  EXPECT_DOUBLE_EQ(frame->GetScale(), 1000000);
  DeliverAll();
  // DoIt draws once; a redraw asked for during a drawing gives one more.
  fake->runs = 0;
  // Posts a redraw from inside the first run only; without the condition each drawing would ask
  // for another and the count would not settle at 2.
  fake->during = [this](TFakeDrawing& f) {
    if (f.runs == 1) PostMessageTo(frame, MessageCode::Redraw, frame, nullptr);
  };
  frame->DoIt();
  DeliverAll();
  EXPECT_EQ(fake->runs, 2);
  // The finished drawing reports to the main tool with the frame as data.
  bool reported = false;
  for (auto& s : main->seen)
    if (s.code == 3 && s.data == HandleOf(frame)) reported = true;
  EXPECT_TRUE(reported);
  // Closing during a drawing waits for its end; the frame tool then ends.
  fake->runs = 0;
  // Posts the close while the drawing is running. A count of 1 shows that the drawing started and
  // that no further one followed it.
  fake->during = [this](TFakeDrawing&) { PostMessageTo(frame, MessageCode::Close, frame, nullptr); };
  frame->DoIt();
  DeliverAll();
  EXPECT_EQ(fake->runs, 1);
}

}  // namespace
}  // namespace sulka::testing
