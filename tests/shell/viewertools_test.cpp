// The viewer tools: what the zoom and pan tools post to their owners for
// keys, clicks and drags and what they do to the view, on a page of known
// size; the pan tool moving a real picture; the flash hand-back; the zoom
// tool active in a map window leaving the window its redraws and breaks;
// the test control tool's bar.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "core/elements/classbuilder.h"
#include "core/elements/sysreg.h"
#include "core/elements/valueelements.h"
#include "geometry/canvas.h"
#include "geometry/page.h"
#include "geometry/projection.h"
#include "geometry/qt/qtcanvas.h"
#include "render/drawing/bitmapdevice.h"
#include "render/drawing/device.h"
#include "render/drawing/interpretscript.h"
#include "render/drawing/universal.h"
#include "shell/graphicform.h"
#include "shell/toolgroup.h"
#include "shell/viewertools.h"
#include "shell_fixture.h"
#include "support/render/fakedrawing.h"
#include "ui/inputevents.h"

namespace sulka::testing {

// A page of fixed size without a canvas: it keeps its pen and draws nothing.
class TViewerPageDevice : public TCanvasDevice {
  SULKA_CLASS(TViewerPageDevice, TCanvasDevice)
 public:
  TViewerPageDevice() = default;
  void BeginDrawing() override {}
  void EndDrawing() override {}
  void UpdatePage(int32_t) override {}
};
SULKA_DEFINE_CLASS(TViewerPageDevice, "ShellTests") {}

// The owner of the tools: remembers what they post, cursor numbers too.
class TViewerOwner : public TTechnology {
  SULKA_CLASS(TViewerOwner, TTechnology)
 public:
  TViewerOwner() = default;
  struct Seen {
    int32_t code;
    int32_t data;
    int32_t cursor;
  };
  std::vector<Seen> seen;
  void HandleMessage(TFenraMessage*& msg, bool& handled) override {
    auto* c = msg->As<TFenraCursorEvent>();
    seen.push_back({msg->Message, msg->GetData() ? HandleOf(msg->GetData()) : 0, c ? c->CursorNumber : -1});
    handled = true;
  }
};
SULKA_DEFINE_CLASS(TViewerOwner, "ShellTests") {}

namespace {

constexpr int32_t kViewerPageWidth = 200;
constexpr int32_t kViewerPageHeight = 100;
constexpr double kScale = 1000;  // 0.1 m a pixel on this page

TDevice* NewPageDevice() {
  auto* device = new TViewerPageDevice();
  device->GetPage()->PageRect = {0, 0, kViewerPageWidth, kViewerPageHeight};
  device->GetPage()->SetResolution(10000, 10000);
  device->GetProjection()->Recalculate({500, 300}, device->GetPage(), kScale);
  return device;
}

TFenraMessage* Mouse(int32_t code, uint8_t button, int32_t x, int32_t y) {
  auto* m = new TFenraMouseEvent(code, nullptr, nullptr, nullptr);
  m->Button = button;
  m->X = x;
  m->Y = y;
  m->Activated = true;
  return m;
}

TFenraMessage* Key(uint16_t key) {
  auto* m = new TFenraKeyEvent(CodeOf(MessageCode::Key), nullptr, nullptr, nullptr);
  m->Key = key;
  return m;
}

class ViewerToolsTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    // The cursors the tools ask for by name, at positions 1 and 2.
    TStringListElement* cursors = world->GetSystemRegister()->GetCursors();
    cursors->SetNextNameIsValue("HANDFLAT=ruka.xpm");
    cursors->SetNextNameIsValue("HANDGRAB=pest.xpm");
    cursors->SetNextNameIsValue("WAIT=lupa.xpm");
    owner = new TViewerOwner();
    world->SetNextElement(owner);
    device = NewPageDevice();
    world->SetNextElement(device);
  }
  template <class Tool>
  Tool* Make() {
    auto* t = new Tool();
    owner->AddTool(t);
    t->SetDevice(device);
    return t;
  }
  // Hands the message to the tool as its window would and frees it.
  bool Send(TTool* tool, TFenraMessage* m) {
    TFenraMessage* msg = m;
    bool handled = false;
    tool->HandleMessage(msg, handled);
    if (msg) msg->Free();
    return handled;
  }
  // The codes the owner got since the last call (repaints left out).
  std::vector<int32_t> Posted() {
    Deliver();
    std::vector<int32_t> out;
    for (const auto& s : owner->seen)
      if (s.code != CodeOf(MessageCode::PictureChanged)) out.push_back(s.code);
    owner->seen.clear();
    return out;
  }
  TPageProjection* Projection() { return device->GetProjection(); }
  // A map window on the fixture's page showing a box, with a fake drawing
  // that counts its runs.
  TGraphicForm* MapWindow() {
    auto* window = new TGraphicForm();
    world->SetNextElement(window);
    TDevice* old = window->GetDevice();
    window->SetDevice(device);
    window->GetInterpret()->SetDevice(device);
    if (old) old->Free();
    interpret = new TFakeDrawing();
    window->SetInterpret(interpret);
    auto* map = new TRectEntity();
    map->SetBounds({0, 0, 100, 50});
    world->SetNextElement(map);
    window->SetInput(map);
    return window;
  }
  // Puts the tool into a tool bar of the window and selects it there.
  void Select(TGraphicForm* window, TInterfaceTool* tool) {
    if (!window->FindTool("Nastroje")) window->SetNewGroupName("Nastroje");
    window->FindTool("Nastroje")->As<TExtendedToolGroup>()->AddTool(tool);
    window->SetToolToSelect(tool);
    Deliver();
  }

  TViewerOwner* owner = nullptr;
  TDevice* device = nullptr;
  TFakeDrawing* interpret = nullptr;
};

TEST_F(ViewerToolsTest, ZoomToolKeysAndButtons) {
  struct Row {
    const char* name;
    std::function<TFenraMessage*()> message;
    bool handled;
    std::vector<int32_t> posted;
    double scale;
  };
  const std::vector<Row> rows = {
      {"Esc stops the drawing", [] { return Key(vk::Escape); }, true, {9}, kScale},
      {"F5 halves the scale", [] { return Key(vk::F5); }, true, {36, 56}, kScale / 2},
      {"F6 doubles it", [] { return Key(vk::F6); }, true, {36, 56}, kScale * 2},
      {"other keys are the window's", [] { return Key('A'); }, false, {}, kScale},
      {"a left press stops the drawing", [] { return Mouse(67, 0, 5, 5); }, true, {9}, kScale},
      {"a right press too, and is left to others", [] { return Mouse(67, 1, 5, 5); }, false, {9}, kScale},
      {"a right release is left to others", [] { return Mouse(68, 1, 5, 5); }, false, {}, kScale},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    auto* zoom = Make<TStandardViewer>();
    Projection()->SetScale(kScale);
    Posted();
    EXPECT_EQ(Send(zoom, r.message()), r.handled);
    EXPECT_EQ(Posted(), r.posted);
    EXPECT_DOUBLE_EQ(Projection()->GetScale(), r.scale);
    owner->FreeTool(zoom);
  }
}

TEST_F(ViewerToolsTest, AClickRecentresWithoutChangingTheScale) {
  auto* zoom = Make<TStandardViewer>();
  double x = 0, y = 0;
  Projection()->PageToModelPoint(50, 20, x, y);
  Send(zoom, Mouse(67, 0, 50, 20));
  EXPECT_TRUE(Send(zoom, Mouse(68, 0, 50, 20)));
  Deliver();
  std::vector<int32_t> codes;
  for (const auto& s : owner->seen) codes.push_back(s.code);
  EXPECT_EQ(codes, (std::vector<int32_t>{9, 36, 56}));
  EXPECT_EQ(owner->seen.back().data, HandleOf(Projection()));
  EXPECT_DOUBLE_EQ(Projection()->GetScale(), kScale);
  EXPECT_DOUBLE_EQ(Projection()->GetCenter_X(), x);
  EXPECT_DOUBLE_EQ(Projection()->GetCenter_Y(), y);
}

TEST_F(ViewerToolsTest, ARubberBandZoomsToItsRectangle) {
  struct Row {
    const char* name;
    int32_t fromX, fromY, toX, toY;
    double scale;       // 0: unchanged
    double centreX, centreY;  // the page pixel that becomes the centre; -1: unchanged
  };
  // 100 x 50 pixels of a 200 x 100 page: half the scale number.
  const Row rows[] = {
      {"down and right", 20, 10, 120, 60, kScale / 2, 70, 35},
      {"up and left, the same rectangle", 120, 60, 20, 10, kScale / 2, 70, 35},
      {"a band with no extent leaves the view", 30, 30, 30, 30, 0, -1, -1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Projection()->Recalculate({500, 300}, device->GetPage(), kScale);
    double cx = Projection()->GetCenter_X(), cy = Projection()->GetCenter_Y();
    if (r.centreX >= 0) Projection()->PageToModelPoint(r.centreX, r.centreY, cx, cy);
    auto* zoom = Make<TStandardViewer>();
    Posted();
    Send(zoom, Mouse(67, 0, r.fromX, r.fromY));
    EXPECT_TRUE(Send(zoom, Mouse(72, 0, 0, 0)));
    EXPECT_TRUE(Send(zoom, Mouse(73, 0, (r.fromX + r.toX) / 2, r.fromY)));
    EXPECT_TRUE(Send(zoom, Mouse(73, 0, r.toX, r.toY)));
    EXPECT_EQ(zoom->BandRight(), r.toX);
    EXPECT_EQ(zoom->BandBottom(), r.toY);
    EXPECT_TRUE(device->GetPen()->Mode == TPenMode::pmXor);
    Send(zoom, Mouse(74, 0, r.toX, r.toY));
    EXPECT_TRUE(Send(zoom, Mouse(75, 0, r.toX, r.toY)));
    EXPECT_EQ(Posted(), (std::vector<int32_t>{9, 36, 56}));
    EXPECT_DOUBLE_EQ(Projection()->GetScale(), r.scale > 0 ? r.scale : kScale);
    EXPECT_NEAR(Projection()->GetCenter_X(), cx, 1e-9);
    EXPECT_NEAR(Projection()->GetCenter_Y(), cy, 1e-9);
    // The window's own drawings copy again, black and thin.
    EXPECT_TRUE(device->GetPen()->Mode == TPenMode::pmCopy);
    EXPECT_EQ(device->GetPen()->Width, 1);
    EXPECT_EQ(device->GetPen()->Color, 0);
    owner->FreeTool(zoom);
  }
}

TEST_F(ViewerToolsTest, ARightPressStartsNoRectangle) {
  auto* zoom = Make<TStandardViewer>();
  Send(zoom, Mouse(67, 0, 5, 6));
  Send(zoom, Mouse(68, 0, 5, 6));
  Posted();
  EXPECT_FALSE(Send(zoom, Mouse(67, 1, 40, 45)));
  EXPECT_EQ(Posted(), (std::vector<int32_t>{9}));
  EXPECT_EQ(zoom->BandLeft(), 5);
  EXPECT_EQ(zoom->BandTop(), 6);
  EXPECT_EQ(zoom->BandRight(), 5);
  EXPECT_EQ(zoom->BandBottom(), 6);
}

TEST_F(ViewerToolsTest, APanMovesTheCentreByWhatWasDragged) {
  struct Row {
    const char* name;
    int32_t dropX, dropY;
    double dx, dy;  // of the centre, in metres
  };
  // The drag's start is its first move over the picture, (50, 50).
  const Row rows[] = {
      {"released at the start: the view stays", 50, 50, 0, 0},
      {"right and down: the map follows", 60, 55, -1.0, 0.5},
      {"left and up", 30, 40, 2.0, -1.0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    auto* pan = Make<TShiftImage>();
    TRectEntity input;
    pan->SetInput(&input);
    const double x = Projection()->GetCenter_X(), y = Projection()->GetCenter_Y();
    Posted();
    EXPECT_TRUE(Send(pan, Mouse(72, 0, 0, 0)));
    Send(pan, Mouse(73, 0, 50, 50));
    Send(pan, Mouse(73, 0, 70, 80));
    // Not the picture device: nothing was taken or shown.
    EXPECT_EQ(pan->Snapshot(), nullptr);
    EXPECT_TRUE(Send(pan, Mouse(74, 0, r.dropX, r.dropY)));
    Deliver();
    ASSERT_EQ(owner->seen.size(), 2u);
    EXPECT_EQ(owner->seen[0].code, 36);
    EXPECT_EQ(owner->seen[0].data, HandleOf(&input));
    EXPECT_EQ(owner->seen[1].code, 56);
    EXPECT_EQ(owner->seen[1].data, HandleOf(Projection()));
    EXPECT_NEAR(Projection()->GetCenter_X(), x + r.dx, 1e-9);
    EXPECT_NEAR(Projection()->GetCenter_Y(), y + r.dy, 1e-9);
    EXPECT_DOUBLE_EQ(Projection()->GetScale(), kScale);
    EXPECT_TRUE(Send(pan, Mouse(75, 0, r.dropX, r.dropY)));
    pan->SetInput(nullptr);
    owner->FreeTool(pan);
  }
}

TEST_F(ViewerToolsTest, ADropWithoutAMoveOverThePicturePansNothing) {
  auto* pan = Make<TShiftImage>();
  const double x = Projection()->GetCenter_X();
  Send(pan, Mouse(72, 0, 0, 0));
  Send(pan, Mouse(74, 0, 90, 90));
  Send(pan, Mouse(75, 0, 90, 90));
  EXPECT_EQ(Posted(), (std::vector<int32_t>{36, 56, 78}));
  EXPECT_DOUBLE_EQ(Projection()->GetCenter_X(), x);
}

TEST_F(ViewerToolsTest, APanOnThePictureDeviceMovesThePicture) {
  Services().Install(QtBitmapServices());
  auto* image = new TImageCanvasDevice();
  std::unique_ptr<TBitmap> bitmap = CreateBitmap(40, 20);
  ASSERT_NE(bitmap, nullptr);
  image->SetBitmap(bitmap.release());
  image->SetOwnsBitmap(true);
  image->GetPage()->SetColor(0xFFFFFF);
  image->GetProjection()->Recalculate({0, 0}, image->GetPage(), kScale);
  world->SetNextElement(image);
  // The left half black, the right half white.
  TCanvas& canvas = image->GetBitmap()->Canvas();
  canvas.SetBrush(0xFFFFFF, false);
  canvas.FillRect({0, 0, 40, 20});
  canvas.SetBrush(0, false);
  canvas.FillRect({0, 0, 20, 20});
  auto* pan = new TShiftImage();
  owner->AddTool(pan);
  pan->SetDevice(image);
  Deliver();
  owner->seen.clear();

  Send(pan, Mouse(72, 0, 0, 0));
  ASSERT_NE(pan->Snapshot(), nullptr);
  Send(pan, Mouse(73, 0, 10, 10));
  Send(pan, Mouse(73, 0, 15, 10));
  // Moved 5 pixels right: the uncovered strip takes the page colour.
  struct Pixel {
    int32_t x;
    TColor colour;
  };
  for (const Pixel& p : {Pixel{2, 0xFFFFFF}, Pixel{5, 0}, Pixel{24, 0}, Pixel{25, 0xFFFFFF}}) {
    SCOPED_TRACE(p.x);
    EXPECT_EQ(canvas.GetPixel(p.x, 10), p.colour);
  }
  Send(pan, Mouse(74, 0, 15, 10));
  Send(pan, Mouse(75, 0, 15, 10));
  EXPECT_EQ(pan->Snapshot(), nullptr);
  Deliver();
  std::vector<int32_t> codes;
  std::vector<int32_t> cursors;
  for (const auto& s : owner->seen) {
    codes.push_back(s.code);
    if (s.code == 78) cursors.push_back(s.cursor);
  }
  // The grabbing hand (screen cursor 2) while dragging, the flat one after.
  EXPECT_EQ(cursors, (std::vector<int32_t>{2, 1}));
  EXPECT_NE(std::find(codes.begin(), codes.end(), CodeOf(MessageCode::PictureChanged)), codes.end());
  pan->SetDevice(nullptr);
}

TEST_F(ViewerToolsTest, AFlashToolHandsTheWindowBack) {
  struct Row {
    const char* name;
    std::function<TInterfaceTool*()> make;
    std::vector<std::function<TFenraMessage*()>> gesture;
  };
  const std::vector<Row> rows = {
      {"a click of the zoom tool", [this] { return Make<TStandardViewer>(); },
       {[] { return Mouse(67, 0, 5, 5); }, [] { return Mouse(68, 0, 5, 5); }}},
      {"a rubber band", [this] { return Make<TStandardViewer>(); },
       {[] { return Mouse(67, 0, 5, 5); }, [] { return Mouse(73, 0, 50, 40); },
        [] { return Mouse(75, 0, 50, 40); }}},
      {"a pan", [this] { return Make<TShiftImage>(); },
       {[] { return Mouse(72, 0, 0, 0); }, [] { return Mouse(73, 0, 5, 5); },
        [] { return Mouse(74, 0, 9, 9); }, [] { return Mouse(75, 0, 9, 9); }}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    auto* editor = Make<TInterfaceTool>();
    TInterfaceTool* tool = r.make();
    tool->CanBeFlash = true;
    tool->SetFlashTool(editor);
    editor->SetFlashTool(tool);
    for (const auto& m : r.gesture) Send(tool, m());
    Deliver();
    ASSERT_FALSE(owner->seen.empty());
    EXPECT_EQ(owner->seen.back().code, CodeOf(MessageCode::ActivateImageTool));
    EXPECT_EQ(owner->seen.back().data, HandleOf(editor));
    owner->seen.clear();
    owner->FreeTool(tool);
    owner->FreeTool(editor);
  }
}

// The zoom tool as the active tool of a map window: the window still sees
// its redraws and breaks, and does not halve the scale a second time.
TEST_F(ViewerToolsTest, TheActiveZoomToolLeavesTheWindowItsDrawing) {
  TGraphicForm* window = MapWindow();
  auto* zoom = new TStandardViewer();
  Select(window, zoom);
  ASSERT_EQ(window->GetActiveTool(), zoom);
  const double scale = window->GetScale();
  const int runs = interpret->runs;
  zoom->PostKeyEvent(CodeOf(MessageCode::Key), window, vk::F5, 0);
  for (int i = 0; i < 6; ++i) Deliver();
  EXPECT_DOUBLE_EQ(window->GetScale(), scale / 2);
  EXPECT_EQ(interpret->runs, runs + 1);
  // A click recentres and redraws as well.
  window->PostMouseEvent(CodeOf(MessageCode::MouseDown), window, 0, ssLeft, 10, 10, true);
  window->PostMouseEvent(CodeOf(MessageCode::MouseUp), window, 0, 0, 10, 10, true);
  for (int i = 0; i < 6; ++i) Deliver();
  EXPECT_EQ(interpret->runs, runs + 2);
  EXPECT_DOUBLE_EQ(window->GetScale(), scale / 2);
}

// The envelope the active tool was handed goes with the window's old
// input: the tool takes the new one and reports its pans with it.
TEST_F(ViewerToolsTest, TheActiveToolTakesTheWindowsNewInput) {
  TGraphicForm* window = MapWindow();
  auto* pan = new TShiftImage();
  Select(window, pan);
  ASSERT_EQ(pan->GetInput(), window->GetInput());
  auto* other = new TRectEntity();
  other->SetBounds({10, 10, 50, 30});
  world->SetNextElement(other);
  window->SetInput(other);
  ASSERT_NE(window->GetInput(), nullptr);
  EXPECT_EQ(pan->GetInput(), window->GetInput());
  Send(pan, Mouse(72, 0, 0, 0));
  Send(pan, Mouse(73, 0, 5, 5));
  Send(pan, Mouse(74, 0, 9, 9));
  Send(pan, Mouse(75, 0, 9, 9));
  for (int i = 0; i < 6; ++i) Deliver();
  window->SetInput(nullptr);
  EXPECT_EQ(pan->GetInput(), nullptr);
}

TEST_F(ViewerToolsTest, TheTestControlToolBuildsItsBar) {
  auto* tool = new TTestControlTool();
  world->SetNextElement(tool);
  IControl* bar = tool->GetControl();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->Name(), "TB");
  EXPECT_EQ(bar->Width(), 245);
  EXPECT_EQ(bar->Height(), 22);
  for (const char* name : {"Ex", "Ey", "Lx", "Ly"}) EXPECT_NE(bar->FindControl(name), nullptr) << name;
  EXPECT_EQ(bar->FindControl("Lx")->Caption(), " X: ");
  EXPECT_EQ(bar->FindControl("Ly")->Caption(), " Y: ");
  EXPECT_EQ(bar->FindControl("Ey")->Left(), 140);
  tool->SetPropertyText("Text", "něco");
  EXPECT_EQ(tool->GetPropertyText("Text"), "");
}

}  // namespace
}  // namespace sulka::testing
