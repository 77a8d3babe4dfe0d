// The frame selection tool on a real picture: a click highlights the frame
// its selector finds under the mouse, a click inside it again changes
// nothing, a click where there is none takes the highlight away, a full
// redraw of the window brings it back, and deactivation removes it.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/elements/classbuilder.h"
#include "core/elements/owned.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "geometry/page.h"
#include "geometry/projection.h"
#include "geometry/qt/qtcanvas.h"
#include "render/drawing/bitmapdevice.h"
#include "shell/frameselection.h"
#include "shell_fixture.h"
#include "ui/inputevents.h"

namespace sulka::testing {

// Finds its one frame when the point lies in the frame's box; counts runs.
class TBoxSelector : public TFrameSelector {
  SULKA_CLASS(TBoxSelector, TFrameSelector)
 public:
  TBoxSelector() = default;
  void DoIt() override {
    ++runs;
    SetOutput(frame && frame->ContainsXY(X, Y) ? frame : nullptr);
  }
  void RefreshModel() override { ++refreshed; }
  TGeometryElement* frame = nullptr;
  int runs = 0, refreshed = 0;
};
SULKA_DEFINE_CLASS(TBoxSelector, "ShellTests") {}

namespace {

constexpr int32_t kSide = 100;

class FrameSelectionTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    Services().Install(QtBitmapServices());
    device = new TBitmapDevice();
    device->GetProjection()->Recalculate({0, 0}, device->GetPage(), 1000);
    device->SetOwnsBitmap(true);
    device->SetBitmap(CreateBitmap(kSide, kSide).release());
    Blank();
    world->SetNextElement(device);
    frame = new TGeometryElement();
    auto* a = new TAreaElement();
    for (auto [px, py] : {std::pair{20, 20}, {60, 20}, {60, 60}, {20, 60}})
      a->AddXY(device->GetProjection()->PageXToModel(px), device->GetProjection()->PageYToModel(py));
    a->RecalculateBoundsFromCoords();
    frame->SetGeometry(a);
    world->SetNextElement(frame);
    selector = new TBoxSelector();
    selector->frame = frame;
    world->SetNextElement(selector);
    tool = new TFrameSelectionTool();
    world->SetNextElement(tool);
    tool->SetDevice(device);
    tool->SetFrameSelector(selector);
    tool->Activate();
  }
  // What a full drawing of the window leaves: the map without highlight.
  void Blank() {
    for (int32_t y = 0; y < kSide; ++y) std::memset(device->GetBitmap()->ScanLine(y), 0xFF, kSide * 3);
  }
  std::vector<uint8_t> Picture() const {
    std::vector<uint8_t> out;
    for (int32_t y = 0; y < kSide; ++y) {
      const uint8_t* row = device->GetBitmap()->ScanLine(y);
      out.insert(out.end(), row, row + kSide * 3);
    }
    return out;
  }
  bool Send(TFenraMessage* m) {
    TFenraMessage* msg = m;
    bool handled = false;
    tool->HandleMessage(msg, handled);
    if (msg) msg->Free();
    return handled;
  }
  bool Click(int32_t px, int32_t py, uint8_t button = 0) {
    Send(Mouse(MessageCode::MouseDown, button, px, py));
    return Send(Mouse(MessageCode::MouseUp, button, px, py));
  }
  static TFenraMessage* Mouse(MessageCode code, uint8_t button, int32_t x, int32_t y) {
    auto* m = new TFenraMouseEvent(CodeOf(code), nullptr, nullptr, nullptr);
    m->Button = button;
    m->X = x;
    m->Y = y;
    return m;
  }

  TBitmapDevice* device = nullptr;
  TGeometryElement* frame = nullptr;
  TBoxSelector* selector = nullptr;
  TFrameSelectionTool* tool = nullptr;
};

TEST_F(FrameSelectionTest, AClickHighlightsTheFrameUnderTheMouse) {
  const std::vector<uint8_t> blank = Picture();
  EXPECT_TRUE(Click(40, 40));
  EXPECT_EQ(tool->GetOutput(), frame);
  EXPECT_EQ(selector->refreshed, 1);
  const std::vector<uint8_t> highlighted = Picture();
  EXPECT_NE(highlighted, blank);
  // Inside the same frame: the highlight stays as it is.
  Click(45, 30);
  EXPECT_EQ(Picture(), highlighted);
  // The right button is not the tool's.
  EXPECT_FALSE(Click(90, 90, 1));
  EXPECT_EQ(selector->runs, 2);
  // The window draws its picture anew and tells the tool.
  Blank();
  Send(new TFenraMessage(MessageCode::Redraw, nullptr, tool, nullptr));
  EXPECT_EQ(Picture(), highlighted);
  // Where there is no frame the highlight goes.
  Click(90, 90);
  EXPECT_EQ(tool->GetOutput(), nullptr);
  EXPECT_EQ(Picture(), blank);
  Click(40, 40);
  EXPECT_EQ(Picture(), highlighted);
  tool->Deactivate();
  EXPECT_EQ(Picture(), blank);
  EXPECT_EQ(tool->GetOutput(), nullptr);
}

TEST_F(FrameSelectionTest, WithoutASelectorAClickDoesNothing) {
  tool->SetFrameSelector(nullptr);
  const std::vector<uint8_t> blank = Picture();
  EXPECT_TRUE(Click(40, 40));
  EXPECT_EQ(tool->GetOutput(), nullptr);
  EXPECT_EQ(Picture(), blank);
}

// A selected frame freed by an edit is neither drawn nor handed out.
TEST_F(FrameSelectionTest, AFreedFrameIsForgotten) {
  Click(40, 40);
  ASSERT_EQ(tool->GetOutput(), frame);
  frame->Free();
  selector->frame = nullptr;
  Blank();
  Send(new TFenraMessage(MessageCode::Redraw, nullptr, tool, nullptr));
  EXPECT_EQ(tool->Selected(), nullptr);
  Click(40, 40);
  EXPECT_EQ(tool->GetOutput(), nullptr);
  tool->Deactivate();
}

}  // namespace
}  // namespace sulka::testing
