// The map window: zoom, pan, wheel and key arithmetic, fitting, keeping the
// view, the redraw-restart and close protocol against a busy interpret,
// and the form's mouse, drag, wheel and key events, on a page of known
// size with an interpret that draws nothing but ends its drawings as the
// real one does.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <unistd.h>

#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/base/paths.h"
#include "core/elements/owned.h"
#include "core/files/inifile.h"
#include "geometry/page.h"
#include "geometry/projection.h"
#include "geometry/rectentity.h"
#include "render/drawing/device.h"
#include "render/drawing/interpretscript.h"
#include "render/drawing/strokefont.h"
#include "render/drawing/textinterpret.h"
#include "render/drawing/universal.h"
#include "exchange/block/blockelements.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "shell/actions.h"
#include "shell/graphicform.h"
#include "shell/toolgroup.h"
#include "fixedpage.h"
#include "shell_fixture.h"
#include "support/render/fakedrawing.h"
#include "ui/inputevents.h"

namespace sulka::testing {

// Writes down every message the window gets, first of all.
class TWindowSpy : public TTool {
  SULKA_CLASS(TWindowSpy, TTool)
 public:
  TWindowSpy() = default;
  void HandleMessage(TFenraMessage*& msg, bool& handled) override {
    seen.push_back(msg->Message);
    handled = false;
  }
  int Count(int32_t code) const { return static_cast<int>(std::count(seen.begin(), seen.end(), code)); }
  std::vector<int32_t> seen;
};
SULKA_DEFINE_CLASS(TWindowSpy, "ShellTests") {}

SULKA_DEFINE_CLASS(TFixedPageDevice, "ShellTests") {}

namespace {

constexpr int32_t kPageWidth = 200;
constexpr int32_t kPageHeight = 100;

TRectEntity* Box(double minX, double minY, double maxX, double maxY) {
  auto* r = new TRectEntity();
  r->SetBounds({minX, minY, maxX, maxY});
  return r;
}

class GraphicFormTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    window = new TGraphicForm();
    window->SetName("Mapa");
    world->SetNextElement(window);
    interpret = Equip(window);
    auto* monitors = new TTechnology();
    monitors->SetName("MONITORS");
    window->AddTool(monitors);
    spy = new TWindowSpy();
    monitors->AddTool(spy);
    map = Box(0, 0, 1000, 500);
    world->SetNextElement(map);
  }
  // A page of known size in place of the window's picture, and a fake
  // drawing in place of its interpret.
  static TFakeDrawing* Equip(TGraphicForm* w) {
    auto* device = NewFixedPage(kPageWidth, kPageHeight);
    TDevice* old = w->GetDevice();
    w->SetDevice(device);
    w->GetInterpret()->SetDevice(device);
    if (old) old->Free();
    auto* fake = new TFakeDrawing();
    w->SetInterpret(fake);
    return fake;
  }
  void DeliverAll() {
    for (int i = 0; i < 6; ++i) Deliver();
  }
  void Send(TFenraMessage* m) {
    TFenraMessage* msg = m;
    bool handled = false;
    window->HandleMessage(msg, handled);
    if (msg) msg->Free();
  }
  void SendCode(int32_t code, TElement* data = nullptr) { Send(new TFenraMessage(code, nullptr, window, data)); }
  void SendKey(uint16_t key, uint8_t shift) {
    auto* k = new TFenraKeyEvent();
    k->Message = CodeOf(MessageCode::Key);
    k->Key = key;
    k->Shift = shift;
    k->SetReceiver(window);
    Send(k);
  }
  TPageProjection* P() const { return window->GetDevice()->GetProjection(); }
  // The fitted view of the map, the messages so far delivered and forgotten.
  void FreshView() {
    window->SetInput(map);
    DeliverAll();
    spy->seen.clear();
    interpret->runs = 0;
  }

  TGraphicForm* window = nullptr;
  TFakeDrawing* interpret = nullptr;
  TWindowSpy* spy = nullptr;
  TRectEntity* map = nullptr;
};

TEST_F(GraphicFormTest, SettingTheInputWrapsItAndFitsTheView) {
  window->SetInput(map);
  TElement* envelope = window->GetInput();
  ASSERT_NE(envelope, nullptr);
  EXPECT_EQ(envelope->GetName(), "Obálka");
  EXPECT_NE(envelope->AsEntity()->IndexOf(map), -1);
  EXPECT_DOUBLE_EQ(P()->GetCenter_X(), 500);
  EXPECT_DOUBLE_EQ(P()->GetCenter_Y(), 250);
  TRectRec r;
  P()->GetPageModelRect(r);
  EXPECT_GE(r.MaxX - r.MinX, 1000 - 1e-6);
  EXPECT_GE(r.MaxY - r.MinY, 500 - 1e-6);

  // None removes the envelope and leaves no input: fitting then does nothing.
  const int32_t envelopeHandle = HandleOf(envelope);
  window->SetInput(nullptr);
  EXPECT_EQ(window->GetInput(), nullptr);
  EXPECT_EQ(ElementByHandle(envelopeHandle), nullptr);
  EXPECT_NE(ElementByHandle(HandleOf(map)), nullptr);
  const double scale = window->GetScale();
  window->SetViewAll(true);
  window->SetElementForProjection(map);
  DeliverAll();
  EXPECT_DOUBLE_EQ(window->GetScale(), scale);
  EXPECT_EQ(interpret->runs, 0);
}

TEST_F(GraphicFormTest, ZoomPanWheelAndKeys) {
  struct Row {
    const char* name;
    std::function<void()> act;
    double scaleFactor;
    double dxPages;  // centre shift in page widths
    double dyPages;
    bool posts;
  };
  const std::vector<Row> rows = {
      {"zoom in, lower case", [this] { window->SetZoom("in"); }, 1 / 1.5, 0, 0, true},
      {"zoom out", [this] { window->SetZoom("OUT"); }, 1.5, 0, 0, true},
      {"zoom X", [this] { window->SetZoom("X"); }, 1, 0, 0, false},
      {"pan up", [this] { window->SetShiftView("up"); }, 1, 0, 0.75, true},
      {"pan down", [this] { window->SetShiftView("DOWN"); }, 1, 0, -0.75, true},
      {"pan left", [this] { window->SetShiftView("Left"); }, 1, -0.75, 0, true},
      {"pan right", [this] { window->SetShiftView("RIGHT"); }, 1, 0.75, 0, true},
      {"pan nowhere", [this] { window->SetShiftView("sideways"); }, 1, 0, 0, false},
      {"wheel towards the user zooms out", [this] { SendCode(71); }, 1.5, 0, 0, true},
      {"wheel away from the user zooms in", [this] { SendCode(70); }, 0.75, 0, 0, true},
      {"wheel down then up", [this] { SendCode(71), SendCode(70); }, 1.125, 0, 0, true},
      {"F5 halves", [this] { SendKey(vk::F5, 0); }, 0.5, 0, 0, true},
      {"F6 doubles", [this] { SendKey(vk::F6, 0); }, 2, 0, 0, true},
      {"Ctrl+F5 fits again",
       [this] {
         window->SetScale(window->GetScale() * 7);
         SendKey(vk::F5, ssCtrl);
       },
       1, 0, 0, true},
      {"another key", [this] { SendKey('A', 0); }, 1, 0, 0, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    FreshView();
    const double scale = window->GetScale();
    const double cx = P()->GetCenter_X(), cy = P()->GetCenter_Y();
    TRectRec page;
    P()->GetPageModelRect(page);
    r.act();
    EXPECT_NEAR(window->GetScale(), scale * r.scaleFactor, 1e-6 * scale);
    EXPECT_NEAR(P()->GetCenter_X(), cx + r.dxPages * (page.MaxX - page.MinX), 1e-6);
    EXPECT_NEAR(P()->GetCenter_Y(), cy + r.dyPages * (page.MaxY - page.MinY), 1e-6);
    DeliverAll();
    EXPECT_EQ(spy->Count(CodeOf(MessageCode::ProjectionChanged)) > 0, r.posts);
    EXPECT_EQ(interpret->runs > 0, r.posts);
  }
}

// The wheel turned over the picture zooms around the point under the
// cursor: that model point stays at its pixel, in and out.
TEST_F(GraphicFormTest, TheWheelZoomsAroundThePointUnderTheCursor) {
  struct Row {
    int32_t code;
    int32_t x, y;
    double factor;
  } rows[] = {{70, 10, 20, 0.75}, {71, 10, 20, 1.5}, {70, 150, 90, 0.75}};
  IControl* image = window->Image();
  ASSERT_NE(image, nullptr);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.code);
    SCOPED_TRACE(r.x);
    FreshView();
    InputEvent move;
    move.Code = 69;
    move.X = r.x;
    move.Y = r.y;
    image->OnInput(move);
    DeliverAll();
    double bx = 0, by = 0;
    P()->PageToModelPoint(r.x, r.y, bx, by);
    const double scale = window->GetScale();
    InputEvent wheel = move;
    wheel.Code = r.code;
    image->OnInput(wheel);
    window->GetForm()->OnInput(wheel);
    DeliverAll();
    EXPECT_NEAR(window->GetScale(), scale * r.factor, 1e-6 * scale);
    double ax = 0, ay = 0;
    P()->PageToModelPoint(r.x, r.y, ax, ay);
    EXPECT_NEAR(ax, bx, 1e-6);
    EXPECT_NEAR(ay, by, 1e-6);
  }
}

TEST_F(GraphicFormTest, AShortCutSetAmongTheMonitorsLeavesTheWindowItsInput) {
  FreshView();
  auto* keys = new TFenraShortCutScripts();
  keys->SetNewShortCutScriptName("Ctrl+A | celá mapa");
  keys->SetActualScript("cela.zof");
  window->GetMonitors()->AddTool(keys);
  const double scale = window->GetScale();
  SendCode(CodeOf(MessageCode::WheelUp));
  EXPECT_DOUBLE_EQ(window->GetScale(), scale * 0.75);
  SendKey(vk::F6, 0);
  EXPECT_DOUBLE_EQ(window->GetScale(), scale * 1.5);
  SendKey('A', ssCtrl);
  DeliverAll();
  EXPECT_EQ(ScriptsRun(), std::vector<std::string>{"cela.zof"});
}

TEST_F(GraphicFormTest, IdleWindowsIgnoreViewChangesButNotTheWheel) {
  FreshView();
  window->SetIdle(true);
  const double scale = window->GetScale();
  window->SetZoom("IN");
  SendKey(vk::F6, 0);
  EXPECT_DOUBLE_EQ(window->GetScale(), scale);
  SendCode(71);  // towards the user: out
  EXPECT_DOUBLE_EQ(window->GetScale(), scale * 1.5);
  window->SetIdle(false);
}

TEST_F(GraphicFormTest, FittingToAnElementKeepsTheSmallestScale) {
  FreshView();
  Owned<TRectEntity> tiny(Box(10, 10, 10.01, 10.01));
  struct Row {
    double minScale;
    bool limited;
  };
  const Row rows[] = {{0, false}, {500, true}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.minScale);
    window->MinScale = r.minScale;
    window->SetElementForProjection(tiny.get());
    if (r.limited) EXPECT_DOUBLE_EQ(window->GetScale(), 500);
    else EXPECT_LT(window->GetScale(), 500);
    EXPECT_NEAR(P()->GetCenter_X(), 10.005, 1e-9);
  }
}

TEST_F(GraphicFormTest, FittingToAnElementWithoutExtentLeavesTheViewAndSaysSo) {
  const std::string said = "Prvek nemá rozsah, pohled zůstává beze změny.";
  // Held by the world, as a window's input is held by its model.
  auto* empty = new TRectEntity();
  world->SetNextElement(empty);
  auto* noGeometry = new TOwnerEntity();
  world->SetNextElement(noGeometry);
  struct Row {
    const char* name;
    TElement* element;
  } rows[] = {{"an empty box", empty}, {"no geometry", noGeometry}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    FreshView();
    const double scale = window->GetScale(), x = P()->GetCenter_X(), y = P()->GetCenter_Y();
    auto unchanged = [&] {
      EXPECT_DOUBLE_EQ(window->GetScale(), scale);
      EXPECT_DOUBLE_EQ(P()->GetCenter_X(), x);
      EXPECT_DOUBLE_EQ(P()->GetCenter_Y(), y);
    };
    window->SetText("");
    window->SetElementForProjection(r.element);
    unchanged();
    EXPECT_EQ(window->GetText(), said);
    // Taking it as the input keeps the view without a word; asking for
    // the whole input then says why nothing moved.
    window->SetText("");
    window->SetInput(r.element);
    unchanged();
    EXPECT_EQ(window->GetText(), "");
    window->SetViewAll(true);
    DeliverAll();
    unchanged();
    EXPECT_EQ(window->GetText(), said);
  }
  // A point has no size: the view moves to it and keeps its scale.
  FreshView();
  const double scale = window->GetScale();
  Owned<TRectEntity> point(Box(10, 20, 10, 20));
  window->SetElementForProjection(point.get());
  EXPECT_DOUBLE_EQ(window->GetScale(), scale);
  EXPECT_DOUBLE_EQ(P()->GetCenter_X(), 10);
  EXPECT_DOUBLE_EQ(P()->GetCenter_Y(), 20);
}

// The whole map reaches a layer that grew after the project's box was
// reckoned (parcels read far from the rest), and keeps what the box held.
TEST_F(GraphicFormTest, TheWholeMapReachesALayerThatGrewSinceItsContainerWasMeasured) {
  auto* data = Box(0, 0, 1000, 500);
  world->SetNextElement(data);
  auto* layer = Box(0, 0, 1000, 500);
  data->SetNextElement(layer);
  window->SetInput(data);
  DeliverAll();
  layer->SetBounds({0, 0, 9000, 500});
  window->SetViewAll(true);
  DeliverAll();
  TRectRec r;
  P()->GetPageModelRect(r);
  EXPECT_LE(r.MinX, 1e-6);
  EXPECT_GE(r.MaxX, 9000 - 1e-6);
  EXPECT_GE(r.MaxY - r.MinY, 500 - 1e-6);
}

// The whole map holds a text that sticks out of the geometry as the text
// is drawn at the scale the fit ends at: sized in points (it grows with the
// scale), in model units and in millimetres of the virtual scale.
TEST_F(GraphicFormTest, TheWholeMapHoldsTheTextsAsTheyAreDrawn) {
  const std::filesystem::path fonts = std::filesystem::path(SULKA_SOURCE_DIR) / "data" / "fonts";
  const std::string savedData = DataFolder();
  SetDataFolder(fonts.string());
  FreshView();
  const double scale = window->GetScale(), virtualScale = P()->GetVirtualScale();
  // Each makes a capital 50 m high at the first fit's scale.
  struct Row {
    const char* name;
    uint8_t mode;
    double height;
  } rows[] = {{"points", kSizeModeS, 50 / (scale * 0.000376)},
              {"model units", kSizeModeD, 50},
              {"millimetres", kSizeModeM, 50 * 1000 / virtualScale}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    auto* data = Box(0, 0, 1000, 500);
    world->SetNextElement(data);
    auto* layer = new TTextCollection();
    data->AddElement(layer);
    auto* text = new TMavelTextElement();
    text->SetGeometry(new TTextElement());
    text->SetText("Žďárský potok");
    text->GetStartPoint()->SetX(900);
    text->GetStartPoint()->SetY(480);
    text->WidthCoef = 1;
    text->TextAtrib = kT30;
    text->TextMode = r.mode;
    text->Height = r.height;
    layer->AddElement(text);
    window->SetInput(data);
    DeliverAll();
    window->SetViewAll(true);
    DeliverAll();
    TRectRec view;
    P()->GetPageModelRect(view);
    Owned<TBGIFont> font(new TBGIFont());
    font->SetDevice(window->GetDevice());
    font->SetOwnsText(true);
    font->SetText(new TBGIText());
    TRectRec drawn;
    ASSERT_TRUE(DrawnMapTextBox(font.get(), text, drawn));
    EXPECT_GT(drawn.MaxX, 1000 + 100) << "the text sticks out of the geometry";
    const double slack = (view.MaxX - view.MinX) * 1e-3;
    // The strokes keep two pixels at least from the edge.
    const double pixel = P()->GetPixelX();
    EXPECT_LE(view.MinX, 0 + 1e-6);
    EXPECT_LE(view.MinY, 0 + 1e-6);
    EXPECT_GE(view.MaxX, drawn.MaxX + 2 * pixel);
    EXPECT_GE(view.MaxY, drawn.MaxY + 2 * pixel);
    // And no more than they ask for: one side of the view is as long as
    // the geometry and the text together, with a few pixels for the
    // strokes on either side.
    const double w = std::max(1000.0, drawn.MaxX) - std::min(0.0, drawn.MinX);
    const double h = std::max(500.0, drawn.MaxY) - std::min(0.0, drawn.MinY);
    EXPECT_LE(std::min(view.MaxX - view.MinX - w, view.MaxY - view.MinY - h), 8 * pixel + slack);
  }
  SetDataFolder(savedData);
}

TEST_F(GraphicFormTest, ANewInputKeepsTheViewUnlessItWasAtTheOrigin) {
  struct Row {
    const char* name;
    TRectEntity* first;
    bool kept;
  };
  auto* aroundOrigin = Box(-100, -100, 100, 100);
  world->SetNextElement(aroundOrigin);
  const Row rows[] = {{"kept", map, true}, {"centre was 0, 0", aroundOrigin, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    window->SetInput(r.first);
    window->SetScale(window->GetScale() * 3);
    const double scale = window->GetScale();
    const double cx = P()->GetCenter_X();
    DeliverAll();
    spy->seen.clear();
    auto* other = Box(5000, 5000, 5100, 5100);
    world->SetNextElement(other);
    SendCode(CodeOf(MessageCode::NewInputKeepView), other);
    DeliverAll();
    EXPECT_NE(window->GetInput()->AsEntity()->IndexOf(other), -1);
    if (r.kept) {
      EXPECT_DOUBLE_EQ(window->GetScale(), scale);
      EXPECT_DOUBLE_EQ(P()->GetCenter_X(), cx);
      EXPECT_EQ(spy->Count(CodeOf(MessageCode::ProjectionChanged)), 0);
    } else {
      EXPECT_NEAR(P()->GetCenter_X(), 5050, 1e-6);
      EXPECT_EQ(spy->Count(CodeOf(MessageCode::ProjectionChanged)), 1);
    }
  }
}

TEST_F(GraphicFormTest, ARedrawDuringADrawingGivesExactlyOneMore) {
  FreshView();
  interpret->during = [this](TFakeDrawing& f) {
    if (f.runs > 1) return;
    SendCode(CodeOf(MessageCode::Redraw));
    SendCode(CodeOf(MessageCode::Redraw));
  };
  SendCode(CodeOf(MessageCode::Redraw));
  DeliverAll();
  EXPECT_EQ(interpret->runs, 2);
  EXPECT_EQ(interpret->broken, 1);
  EXPECT_FALSE(window->Flag(TTool::kRestart));
}

TEST_F(GraphicFormTest, ClosingDuringADrawingWaitsForItsEnd) {
  FreshView();
  bool formDuring = false;
  interpret->during = [this, &formDuring](TFakeDrawing&) {
    SendCode(CodeOf(MessageCode::Close));
    formDuring = window->GetForm() != nullptr;
  };
  SendCode(CodeOf(MessageCode::Redraw));
  EXPECT_TRUE(formDuring);
  EXPECT_EQ(interpret->broken, 1);
  DeliverAll();
  EXPECT_EQ(window->GetForm(), nullptr);
  EXPECT_EQ(interpret->runs, 1);

  // Closing an idle window frees its form at once.
  auto* other = new TGraphicForm();
  world->SetNextElement(other);
  ASSERT_NE(other->GetForm(), nullptr);
  other->Close();
  EXPECT_EQ(other->GetForm(), nullptr);
}

// A stopped drawing posts no work done: what was asked for while it ran
// must follow all the same, whether the request came as a message through
// the loop or from a script's property, during the only pass or a later one.
TEST_F(GraphicFormTest, WhatWasAskedForDuringADrawingFollowsItsStop) {
  struct Row {
    const char* name;
    int passes;
    std::function<void()> ask;  // while the last pass draws
    bool closes;
    int runs;
  };
  const Row rows[] = {
      {"a posted close", 1, [this] { PostMessageTo(window, MessageCode::Close, window, nullptr); }, true, 1},
      {"a posted redraw", 1, [this] { PostMessageTo(window, MessageCode::Redraw, window, nullptr); }, false, 2},
      {"a redraw of a region", 1,
       [this] { PostMessageTo(window, MessageCode::RedrawRegion, window, window->GetInput()); }, false, 2},
      {"a redraw by the ElementForReView property", 1, [this] { window->SetElementForReView(nullptr); }, false, 2},
      {"a close in the second pass", 2, [this] { PostMessageTo(window, MessageCode::Close, window, nullptr); }, true,
       1},
      {"a redraw in the second pass", 2, [this] { PostMessageTo(window, MessageCode::Redraw, window, nullptr); },
       false, 2},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // Held by a technology, as the main tool holds the program's map
    // windows: a finished window is freed by its holder.
    auto* holder = new TTechnology();
    world->SetNextElement(holder);
    auto* w = window;
    window = new TGraphicForm();
    holder->AddTool(window);
    const int32_t handle = HandleOf(window);
    TFakeDrawing* fake = Equip(window);
    fake->passes = r.passes;
    window->SetInput(map);
    DeliverAll();
    fake->runs = 0;
    fake->during = [&](TFakeDrawing& f) {
      if (f.runs > 1 || f.Pass() != f.passes - 1) return;
      r.ask();
      Deliver();
    };
    PostMessageTo(window, MessageCode::Redraw, window, nullptr);
    for (int i = 0; i < 20 && services.pump.Pending() > 0; ++i) Deliver();
    EXPECT_EQ(ElementByHandle(handle) == nullptr, r.closes);
    if (!r.closes) {
      EXPECT_EQ(fake->runs, r.runs);
      EXPECT_EQ(fake->broken, 1);
      EXPECT_FALSE(window->Flag(TTool::kRestart));
      EXPECT_NE(window->GetForm(), nullptr);
    }
    window = w;
    holder->Free();
  }
}

TEST_F(GraphicFormTest, TheFormTurnsImageEventsIntoInputMessages) {
  using E = InputEvent;
  auto ev = [](int32_t code, uint8_t shift, int32_t x, int32_t y) {
    E e;
    e.Code = code;
    e.Shift = shift;
    e.X = x;
    e.Y = y;
    return e;
  };
  struct Row {
    const char* name;
    std::vector<E> events;
    std::vector<int32_t> codes;
  };
  const std::vector<Row> rows = {
      {"click", {ev(67, ssLeft, 5, 5), ev(68, 0, 5, 5)}, {67, 68}},
      {"move", {ev(69, 0, 7, 7)}, {69}},
      {"drag over the image",
       {ev(67, ssLeft, 5, 5), ev(69, ssLeft, 6, 6), ev(69, ssLeft, 9, 9), ev(68, 0, 9, 9)},
       {67, 69, 72, 73, 74, 75}},
      {"drag that never passed over the image",
       {ev(67, ssLeft, 5, 5), ev(69, ssLeft, 6, 6), ev(68, 0, 6, 6)},
       {67, 69, 72, 74, 75, 68}},
  };
  IControl* image = window->Image();
  ASSERT_NE(image, nullptr);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    DeliverAll();
    spy->seen.clear();
    for (const E& e : r.events) image->OnInput(e);
    DeliverAll();
    std::vector<int32_t> inputs;
    for (int32_t c : spy->seen)
      if (c >= 66 && c <= 75) inputs.push_back(c);
    EXPECT_EQ(inputs, r.codes);
  }
  // Wheel and keys come from the form.
  spy->seen.clear();
  IForm* form = window->GetForm();
  form->OnInput(ev(71, 0, 1, 1));
  E key = ev(66, 0, 0, 0);
  key.Key = vk::F6;
  form->OnInput(key);
  form->OnInput(ev(67, 0, 1, 1));  // mouse events of the form itself are the image's business
  DeliverAll();
  std::vector<int32_t> inputs;
  for (int32_t c : spy->seen)
    if (c >= 66 && c <= 75) inputs.push_back(c);
  EXPECT_EQ(inputs, (std::vector<int32_t>{71, 66}));
}

TEST_F(GraphicFormTest, PublishedCommandsFromAScriptsPointOfView) {
  FreshView();
  window->SetPropertyText("PageColor", "255");
  EXPECT_EQ(window->GetPropertyText("PageColor"), "255");
  window->SetPropertyText("Text", "stav");
  window->SetPropertyText("Text1", "druhý");
  EXPECT_EQ(window->GetPropertyText("Text"), "stav");
  EXPECT_EQ(window->GetPropertyText("Text1"), "druhý");
  // A status-text message sets panel 0; the second panel's file name,
  // which belonged to the earlier text, goes.
  Send(new TFenraTextMessage(MessageCode::StatusText, nullptr, window, "ze zprávy"));
  EXPECT_EQ(window->GetPropertyText("Text"), "ze zprávy");
  EXPECT_EQ(window->GetPropertyText("Text1"), "");
  window->SetPropertyText("FreeForm", "True");
  EXPECT_EQ(window->GetForm(), nullptr);
  EXPECT_EQ(window->GetPropertyText("Text"), "");
}


// The menu bar of a window whose script made groups: every command of a
// group sits in the menu the group names, groups naming one menu share it,
// the view menu lists the bars, and a bar the user shows or hides is shown
// or hidden the same in the next window of that name.
class MapWindowMenusTest : public GraphicFormTest {
 protected:
  void SetUp() override {
    GraphicFormTest::SetUp();
    savedWindowsDir_ = GetWindowsDir();
    settings_ = std::filesystem::temp_directory_path() / ("sulka-mapmenus-" + std::to_string(::getpid()));
    std::filesystem::remove_all(settings_);
    SetWindowsDir(settings_.string());
  }
  void TearDown() override {
    SetWindowsDir("");
    std::filesystem::remove_all(settings_);
    GraphicFormTest::TearDown();
  }
  struct Command {
    const char* caption;
    const char* shortCut;
  };
  struct Group {
    const char* name;
    const char* caption;
    const char* menu;  // "" leaves the caption as the menu
    bool shown;
    std::vector<Command> commands;
  };
  // The groups, their commands script actions as a script makes them.
  static void Make(TGraphicForm* w, const std::vector<Group>& groups) {
    for (const Group& g : groups) {
      w->SetNewGroupName(g.name);
      auto* group = w->FindTool(g.name)->As<TExtendedToolGroup>();
      group->SetCaption(g.caption);
      if (*g.menu) group->SetMenuName(g.menu);
      group->SetVisible(g.shown);
      for (const Command& c : g.commands) {
        group->SetNewScriptAction("x");
        group->SetActualCaption(c.caption);
        group->SetActualHint(std::string("Nápověda: ") + c.caption);
        group->SetActualScript("Mapa_Zvetsit.zof");
        group->SetActualShortCut(c.shortCut);
      }
    }
  }
  // Captions and shortcuts of the items under a menu item, submenus included.
  static void Collect(IControl* item, std::vector<std::pair<std::string, std::string>>& out) {
    for (int i = 0; i < item->ChildCount(); ++i) {
      IControl* c = item->Child(i);
      out.emplace_back(c->Caption(), c->ShortCut());
      Collect(c, out);
    }
  }
  std::filesystem::path settings_;
  std::string savedWindowsDir_;
};

TEST_F(MapWindowMenusTest, EveryCommandIsInTheMenuOfItsDomainWithItsShortCut) {
  const std::vector<Group> groups = {
      {"Zobrazeni", "Zobrazení", "", true, {{"Celá mapa", "Ctrl+A"}, {"Zpět", "Alt+Left"}}},
      {"Prohlizeni", "Prohlížení", "Zobrazení", true, {{"Lupa", "Ctrl+1"}}},
      {"Kontroly", "Kontroly", "", false, {{"Úhly linií", ""}}},
      {"Opravy", "Opravy", "Kontroly", false, {{"Duplicity linií", ""}}},
      {"Soupisy", "Soupisy", "Sestavy", false, {{"Typologie", ""}}},
  };
  Make(window, groups);
  window->DoIt();
  IForm* f = window->GetForm();
  IControl* menu = f->FindControl("MainMenu");
  ASSERT_NE(menu, nullptr);
  // The menus in the order the groups first name them.
  std::vector<std::string> menus;
  for (int i = 0; i < menu->ChildCount(); ++i)
    if (menu->Child(i)->Visible()) menus.push_back(menu->Child(i)->Caption());
  EXPECT_EQ(menus, (std::vector<std::string>{"Zobrazení", "Kontroly", "Sestavy"}));
  for (const Group& g : groups) {
    SCOPED_TRACE(g.name);
    const std::string name = *g.menu ? g.menu : g.caption;
    IControl* target = name == "Zobrazení" ? f->FindControl("View") : f->FindControl("menu_" + name);
    ASSERT_NE(target, nullptr);
    std::vector<std::pair<std::string, std::string>> items;
    Collect(target, items);
    for (const Command& c : g.commands)
      EXPECT_NE(std::find(items.begin(), items.end(), std::make_pair(std::string(c.caption), std::string(c.shortCut))),
                items.end())
          << c.caption;
    // The view menu lists each bar, checked while it shows.
    IControl* bar = f->FindControl(std::string("bar_") + g.name);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->Caption(), g.caption);
    EXPECT_EQ(bar->Checked(), g.shown);
  }
  // A menu item runs its command as the button does.
  std::vector<std::pair<std::string, std::string>> kontroly;
  Collect(f->FindControl("menu_Kontroly"), kontroly);
  EXPECT_EQ(kontroly.size(), 3u);  // two commands and the line between the groups
  // A second run lists nothing twice; a command added since joins its menu.
  auto* views = window->FindTool("Zobrazeni")->As<TExtendedToolGroup>();
  views->SetNewScriptAction("x");
  views->SetActualCaption("Vpřed");
  window->DoIt();
  std::vector<std::pair<std::string, std::string>> view;
  Collect(f->FindControl("View"), view);
  EXPECT_EQ(std::count_if(view.begin(), view.end(), [](const auto& p) { return p.first == "Celá mapa"; }), 1);
  EXPECT_EQ(std::count_if(view.begin(), view.end(), [](const auto& p) { return p.first == "Vpřed"; }), 1);
}

TEST_F(MapWindowMenusTest, TheBarsTheUserShowsOrHidesStaySoForTheNextWindow) {
  const std::vector<Group> groups = {
      {"Zobrazeni", "Zobrazení", "", true, {{"Celá mapa", ""}}},
      {"Kontroly", "Kontroly", "", false, {{"Úhly linií", ""}}},
      {"Projekt", "Projekt", "", false, {{"Uložit", "Ctrl+S"}}},
  };
  Make(window, groups);
  window->DoIt();
  IForm* f = window->GetForm();
  struct Row {
    const char* bar;
    bool shownAfter;  // the state after the user's click
  };
  const std::vector<Row> rows = {{"Kontroly", true}, {"Zobrazeni", false}};
  for (const Row& r : rows) {
    IControl* item = f->FindControl(std::string("bar_") + r.bar);
    ASSERT_NE(item, nullptr) << r.bar;
    item->Click();
    EXPECT_EQ(window->FindTool(r.bar)->As<TExtendedToolGroup>()->GetVisible(), r.shownAfter) << r.bar;
  }
  ASSERT_TRUE(std::filesystem::exists(TGraphicForm::ShownBarsFile()));
  // The next window of the same name starts with them as the user left
  // them; the bar the user never touched keeps the script's choice.
  window->Free();
  window = new TGraphicForm();
  window->SetName("Mapa");
  world->SetNextElement(window);
  interpret = Equip(window);
  Make(window, groups);
  window->DoIt();
  const std::vector<std::pair<const char*, bool>> expected = {
      {"Kontroly", true}, {"Zobrazeni", false}, {"Projekt", false}};
  for (const auto& [bar, shown] : expected) {
    EXPECT_EQ(window->FindTool(bar)->As<TExtendedToolGroup>()->GetVisible(), shown) << bar;
    EXPECT_EQ(window->GetForm()->FindControl(std::string("bar_") + bar)->Checked(), shown) << bar;
  }
  // An unreadable file leaves the bars as the script made them.
  std::filesystem::remove(TGraphicForm::ShownBarsFile());
  std::filesystem::create_directories(TGraphicForm::ShownBarsFile());
  window->Free();
  window = new TGraphicForm();
  window->SetName("Mapa");
  world->SetNextElement(window);
  interpret = Equip(window);
  Make(window, groups);
  window->DoIt();
  EXPECT_TRUE(window->FindTool("Zobrazeni")->As<TExtendedToolGroup>()->GetVisible());
  EXPECT_FALSE(window->FindTool("Kontroly")->As<TExtendedToolGroup>()->GetVisible());
}

TEST_F(MapWindowMenusTest, AStatusTextTheBarCannotShowWholeGoesWholeToTheProtocol) {
  window->DoIt();
  const std::string longText(200, 'x');
  struct Row {
    std::string text;
    bool viaMessage;
    bool toProtocol;
  };
  const std::vector<Row> rows = {
      {"Hotovo", false, false},
      {"Hotovo", true, false},
      {"Lesní model LHC není: postavte ho (Model - Lesní model z vrstev) a spusťte kontrolu znovu", false, true},
      {longText, true, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    main->seen.clear();
    if (r.viaMessage) Send(new TFenraTextMessage(MessageCode::StatusText, nullptr, window, r.text));
    else window->SetPropertyText("Text", r.text);
    Deliver();
    EXPECT_EQ(window->GetText(), r.text);
    // The whole text under the mouse.
    EXPECT_EQ(window->GetForm()->FindControl("StatusPanel0")->Hint(), r.text);
    const bool protocolled = std::any_of(main->seen.begin(), main->seen.end(), [&](const auto& s) {
      return s.code == CodeOf(MessageCode::ProtocolText) && s.text == r.text;
    });
    EXPECT_EQ(protocolled, r.toProtocol);
  }
  // A tool's hint is no news for the protocol, however long.
  main->seen.clear();
  window->SetText(longText);
  Deliver();
  EXPECT_TRUE(main->seen.empty());
}

}  // namespace
}  // namespace sulka::testing
