#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "core/elements/message.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "geometry/page.h"
#include "pixel_canvas.h"
#include "platform/ui.h"
#include "recording_canvas.h"
#include "render/drawing/blockinterprets.h"
#include "render/drawing/device.h"
#include "render/drawing/featureinterprets.h"
#include "render/drawing/interpretscript.h"
#include "render/drawing/standardscript.h"
#include "render/drawing/textinterpret.h"
#include "render/drawing/universal.h"
#include "render/registration.h"
#include "support/platform/headlessservices.h"
#include "test_interprets.h"

namespace sulka {
namespace {

using testing::TLogInterpret;

struct PostedMessage {
  int32_t code;
  TElement* receiver;
};
std::vector<PostedMessage>& PostedToTheWorld() {
  static std::vector<PostedMessage> posted;
  return posted;
}
// Writes down what is posted and hands redraw requests to their receiver,
// as the world does.
bool Route(TFenraMessage* msg) {
  PostedToTheWorld().push_back({msg->Message, msg->GetReceiver()});
  if (msg->Message == 34)
    if (TElement* r = msg->GetReceiver()) {
      bool handled = false;
      r->HandleMessage(msg, handled);
    }
  return false;
}

// A window holding a universal interpret that draws on a 100 x 100 page at
// 1 : 1000 (model -5 .. 5), with a script that gives every plain element
// the logging interpret "L".
class UniversalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TLogInterpret::Log().clear();
    PostedToTheWorld().clear();
    Services().Set<MessageRouterService>(&Route);
    Services().Set<TickSourceService>(&testing::FakeTicks);
    testing::FakeNow() = 1000;
    window = new TOwnerEntity();
    universal = new TUniversalInterpret();
    window->SetNextElement(universal);
    device = new TCanvasDevice();
    device->GetProjection()->Recalculate({0, 0}, device->GetPage(), 1000);
    device->SetCanvas(&canvas);
    universal->SetDevice(device);
    script = new TInterpretScript();
    log = Named("L");
    script->AddClassInterpret(&TOwnerElement::StaticClass(), log);
    universal->SetScript(script);
    root = new TOwnerEntity();
    root->SetName("root");
    universal->SetInput(root);
  }
  // Also within a test that sets up again: whatever a test freed itself is
  // nil here.
  void TearDown() override {
    if (universal) universal->SetDevice(nullptr);
    universal = nullptr;
    if (device) std::exchange(device, nullptr)->Free();
    if (root) std::exchange(root, nullptr)->Free();
    if (window) std::exchange(window, nullptr)->Free();
  }
  static TLogInterpret* Named(const char* name) {
    auto* i = new TLogInterpret();
    i->SetName(name);
    return i;
  }
  static TOwnerElement* Leaf(TEntity* into, const char* name) {
    auto* e = new TOwnerElement();
    e->SetName(name);
    into->SetNextElement(e);
    return e;
  }
  TInterpretLayer* Layer(TEntity* into) {
    auto* layer = new TInterpretLayer();
    layer->SetName("layer");
    into->SetNextElement(layer);
    return layer;
  }
  bool Logged(const std::string& line) const {
    const auto& log = TLogInterpret::Log();
    return std::find(log.begin(), log.end(), line) != log.end();
  }
  size_t PostedCount(int32_t code) const {
    return static_cast<size_t>(std::count_if(PostedToTheWorld().begin(), PostedToTheWorld().end(),
                                             [&](const PostedMessage& p) { return p.code == code; }));
  }

  ScopedHeadlessServices services;
  testing::TRecordingCanvas canvas;
  TOwnerEntity* window = nullptr;
  TUniversalInterpret* universal = nullptr;
  TCanvasDevice* device = nullptr;
  TInterpretScript* script = nullptr;
  TLogInterpret* log = nullptr;
  TOwnerEntity* root = nullptr;
};

TEST_F(UniversalTest, WithoutScriptOrPassesNothingIsDrawnOrPosted) {
  Leaf(root, "a");
  universal->SetScript(nullptr);
  universal->DoIt();
  universal->SetScript(new TInterpretScript());
  universal->DoIt();
  services.pump.ProcessMessages();
  EXPECT_TRUE(TLogInterpret::Log().empty());
  EXPECT_TRUE(PostedToTheWorld().empty());
}

TEST_F(UniversalTest, LayersOffTransparentOrOutOfScaleAreSkippedWithTheirContents) {
  struct Row {
    const char* name;
    bool off;
    int32_t transparency;
    double min, max, scale;
    bool drawn;
  };
  const std::vector<Row> rows = {
      {"plain", false, 0, 0, 0, 1000, true},
      {"switched off", true, 0, 0, 0, 1000, false},
      {"fully transparent", false, 100, 0, 0, 1000, false},
      {"partly transparent", false, 30, 0, 0, 1000, true},
      {"at the lower bound", false, 0, 10000, 0, 10000, false},
      {"above the lower bound", false, 0, 10000, 0, 10001, true},
      {"at the upper bound", false, 0, 0, 50000, 50000, false},
      {"below the upper bound", false, 0, 0, 50000, 49999, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TLogInterpret::Log().clear();
    root->FreeAll();
    TInterpretLayer* layer = Layer(root);
    Leaf(layer, "a");
    layer->SwitchedOff = row.off;
    layer->SetTransparency(row.transparency);
    layer->MinScaleNumber = row.min;
    layer->MaxScaleNumber = row.max;
    device->GetProjection()->SetScale(row.scale);
    universal->DoIt();
    EXPECT_EQ(Logged("L:a"), row.drawn);
  }
}

TEST_F(UniversalTest, ALayersVirtualScaleHoldsWhileItIsDrawn) {
  TInterpretLayer* first = Layer(root);
  first->VirtualScale = 2000;
  Leaf(first, "a");
  TInterpretLayer* off = Layer(root);
  off->VirtualScale = 3000;
  off->SwitchedOff = true;
  Leaf(off, "b");
  Leaf(root, "c");
  log->LogScale = true;
  universal->DoIt();
  EXPECT_TRUE(Logged("L:a vs=2000"));
  EXPECT_TRUE(Logged("L:c vs=5000"));
  EXPECT_FALSE(Logged("L:b vs=3000"));
  EXPECT_DOUBLE_EQ(device->GetProjection()->GetVirtualScale(), 5000);
}

TEST_F(UniversalTest, ALayersInterpretDrawsOnlyItsClassButTheWalkGoesOn) {
  TInterpretLayer* layer = Layer(root);
  layer->SetInterpret(Named("LL"));
  layer->SetLayerClassName("TOwnerElement");
  auto* box = new TOwnerEntity();
  box->SetName("box");
  layer->SetNextElement(box);
  Leaf(box, "a");
  Leaf(root, "after");
  universal->DoIt();
  EXPECT_TRUE(Logged("LL:a"));
  EXPECT_FALSE(Logged("LL:box"));
  EXPECT_FALSE(Logged("L:a"));
  EXPECT_TRUE(Logged("L:after"));  // the script again after the layer
  EXPECT_FALSE(universal->InterpretByLayer);
}

// The script's interpret is found once for each class of element, but an
// element the script names by itself keeps its own interpret, and a script
// changed while messages run draws the elements after them with its new
// interpret.
TEST_F(UniversalTest, ElementsNamedByTheScriptAndScriptsChangedMeanwhileKeepTheirInterprets) {
  // Pages are elements of a class of their own under the script's class.
  auto page = [&](const char* name) {
    auto* p = new T_Page();
    p->SetName(name);
    root->SetNextElement(p);
    return p;
  };
  Leaf(root, "a");
  T_Page* special = page("b");
  Leaf(root, "c");
  page("d");
  script->SetNewElement(special);
  script->SetActualInterpret(Named("special"));
  universal->DoIt();
  EXPECT_TRUE(Logged("L:a"));
  EXPECT_TRUE(Logged("special:b"));
  EXPECT_FALSE(Logged("L:b"));
  EXPECT_TRUE(Logged("L:c"));
  EXPECT_TRUE(Logged("L:d"));
  EXPECT_FALSE(Logged("special:d"));

  TLogInterpret::Log().clear();
  script->SetFindElement(special);
  script->SetDeleteActualItem(true);
  log->ClockStep = 300;  // the messages run after every element
  // The class's interpret given way to another (and freed) meanwhile.
  services.pump.Queue([&] {
    script->SetFindClassName("TOwnerElement");
    script->SetActualInterpret(Named("new"));
  });
  universal->DoIt();
  EXPECT_TRUE(Logged("L:a"));
  EXPECT_TRUE(Logged("new:b"));
  EXPECT_TRUE(Logged("new:c"));
  EXPECT_FALSE(Logged("L:c"));
  EXPECT_TRUE(Logged("new:d"));
}

TEST_F(UniversalTest, EveryPassIsAWholeWalk) {
  Leaf(root, "a");
  script->SetPassesCount(2);
  script->SetPass(1);
  script->AddClassInterpret(&TOwnerElement::StaticClass(), Named("second"));
  universal->DoIt();
  services.pump.ProcessMessages();
  EXPECT_TRUE(Logged("L:a"));
  EXPECT_TRUE(Logged("second:a"));
  EXPECT_EQ(PostedCount(3), 2u);
  for (const PostedMessage& p : PostedToTheWorld()) EXPECT_EQ(p.receiver, window);
}

TEST_F(UniversalTest, ABreakStopsAtTheNextElementAndARestartDrawsAgain) {
  for (const char* name : {"a", "b", "c", "d"}) Leaf(root, name);
  log->ClockStep = 300;  // every element takes longer than the 200 ms tick
  services.pump.Queue([&] { universal->SetBreakWork(true); });
  universal->DoIt();
  EXPECT_TRUE(Logged("L:a"));
  EXPECT_FALSE(Logged("L:b"));
  EXPECT_FALSE(universal->GetBusy());
  EXPECT_FALSE(universal->GetBreakWork());
  EXPECT_EQ(PostedCount(52), 1u);

  TLogInterpret::Log().clear();
  services.pump.Queue([&] { universal->SetFlag(TTool::kRestart, true); });
  universal->DoIt();
  EXPECT_FALSE(Logged("L:b"));
  services.pump.ProcessMessages();  // the redraw request posted by the restart
  EXPECT_EQ(PostedCount(34), 1u);
  EXPECT_TRUE(Logged("L:d"));
  EXPECT_FALSE(universal->GetBreakWork());
}

TEST_F(UniversalTest, ABreakAlsoStopsThePassesStillToCome) {
  for (const char* name : {"a", "b"}) Leaf(root, name);
  script->SetPassesCount(2);
  script->SetPass(1);
  script->AddClassInterpret(&TOwnerElement::StaticClass(), Named("second"));
  log->ClockStep = 300;
  services.pump.Queue([&] { universal->SetBreakWork(true); });
  universal->DoIt();
  EXPECT_TRUE(Logged("L:a"));
  EXPECT_FALSE(Logged("second:a"));
  EXPECT_FALSE(universal->GetBusy());
}

// Only a user's stop ends the passes still to come; any other failure ends
// its own pass, and the next pass draws.
TEST_F(UniversalTest, AFailureEndsItsPassAndTheNextPassDraws) {
  for (const char* name : {"a", "b"}) Leaf(root, name);
  script->SetPassesCount(2);
  script->SetPass(1);
  script->AddClassInterpret(&TOwnerElement::StaticClass(), Named("second"));
  log->FailsRun = "a";
  universal->DoIt();
  EXPECT_TRUE(Logged("L:a failed"));
  EXPECT_FALSE(Logged("L:b"));
  EXPECT_TRUE(Logged("second:a"));
  EXPECT_TRUE(Logged("second:b"));
  EXPECT_FALSE(universal->GetBusy());
}

// The drawing lets messages in every 200 ms; they may close the window,
// its tools and this interpret with them, or free the device drawn on. The
// drawing ends there, the passes still to come too, and draws nothing more.
TEST_F(UniversalTest, TheDrawingEndsWhenItsMessagesFreeWhatItDrawsOn) {
  for (const bool windowGoes : {true, false}) {
    SCOPED_TRACE(windowGoes ? "the window" : "the device");
    if (!root) SetUp();
    for (const char* name : {"a", "b", "c"}) Leaf(root, name);
    script->SetPassesCount(2);
    script->SetPass(1);
    script->AddClassInterpret(&TOwnerElement::StaticClass(), Named("second"));
    log->ClockStep = 300;  // every element takes longer than the 200 ms tick
    services.pump.Queue([&] {
      if (windowGoes) {
        std::exchange(window, nullptr)->Free();
      } else {
        std::exchange(device, nullptr)->Free();
      }
    });
    TUniversalInterpret* drawing = universal;
    drawing->DoIt();
    EXPECT_TRUE(Logged("L:a"));
    EXPECT_FALSE(Logged("L:b"));
    EXPECT_FALSE(Logged("second:a"));
    if (windowGoes) {
      // The device was the interpret's: it went with it.
      universal = nullptr;
      device = nullptr;
      EXPECT_TRUE(drawing->Children().empty());
    }
    services.pump.RunAsOutermostLoop();
    EXPECT_EQ(DeferredObjectCount(), 0u);
    TearDown();
  }
}

TEST_F(UniversalTest, ARedrawAskedForWhileDrawingIsDropped) {
  for (const char* name : {"a", "b", "c"}) Leaf(root, name);
  log->ClockStep = 300;
  services.pump.Queue([&] {
    auto* msg = new TFenraMessage(34, nullptr, universal, nullptr);
    bool handled = false;
    universal->HandleMessage(msg, handled);
    EXPECT_TRUE(handled);
    msg->Free();
  });
  universal->DoIt();
  EXPECT_EQ(std::count(TLogInterpret::Log().begin(), TLogInterpret::Log().end(), "L:c"), 1);
}

TEST_F(UniversalTest, RegionRedrawClearsOnlyAroundTheElement) {
  device->GetProjection()->SetScale(10000);  // a pixel is a metre: model -50 .. 50
  Leaf(root, "a");
  canvas.Calls.clear();
  auto* plain = new TOwnerElement();
  auto* msg = new TFenraMessage(35, nullptr, universal, plain);
  bool handled = false;
  universal->HandleMessage(msg, handled);
  EXPECT_TRUE(handled);
  EXPECT_TRUE(canvas.Calls.empty());
  EXPECT_TRUE(TLogInterpret::Log().empty());

  auto* box = new TRectEntity();
  box->SetBounds({0, 0, 5, 5});
  msg->SetData(box);
  universal->HandleMessage(msg, handled);
  const T_Page* page = device->GetPage();
  EXPECT_NE(std::find(canvas.Calls.begin(), canvas.Calls.end(), "FillRect 40,35,65,60"), canvas.Calls.end());
  EXPECT_TRUE(Logged("L:a"));
  EXPECT_FALSE(page->UseDrawRect);
  EXPECT_EQ(page->DrawRect, page->PageRect);
  // An element wholly off the page leaves the page alone.
  canvas.Calls.clear();
  TLogInterpret::Log().clear();
  box->SetBounds({500, 500, 505, 505});
  msg->SetData(box);
  universal->HandleMessage(msg, handled);
  EXPECT_TRUE(canvas.Calls.empty());
  EXPECT_TRUE(TLogInterpret::Log().empty());
  msg->Free();
  box->Free();
  plain->Free();
}

// A terrain network's edges (rings of vertices, each joined to its
// neighbour and to two vertices of the next ring) beside its vertices, drawn
// through the standard script: the picture is the same pixel for pixel
// whether the interprets are found once for each class or, as a script that
// names a single element makes it, for each element.
TEST(UniversalPicture, ANetworkDrawsTheSameWhetherInterpretsAreFoundByClassOrByElement) {
  ScopedHeadlessServices services;
  RegisterRenderClasses();
  RegisterBlockInterpretClasses();
  RegisterTextInterpretModule();
  RegisterStandardScriptModule();
  auto* root = new TOwnerEntity();
  auto* edges = new TPolyLineCollection();
  auto* vertices = new TRectEntity();
  root->SetNextElement(vertices);
  root->SetNextElement(edges);
  constexpr int kRings = 5, kPerRing = 40;
  auto at = [](int ring, int i) {
    const double a = 2 * std::numbers::pi * (i % kPerRing) / kPerRing;
    return TPointRec{1.2 * (ring + 1) * std::cos(a), 1.2 * (ring + 1) * std::sin(a)};
  };
  auto join = [&](TPointRec p, TPointRec q) {
    auto* line = new TPolyLineElement();
    line->AddXY(p.X, p.Y);
    line->AddXY(q.X, q.Y);
    line->RecalculateBoundsFromCoords();
    edges->SetNextElement(line);
  };
  for (int ring = 0; ring < kRings; ++ring)
    for (int i = 0; i < kPerRing; ++i) {
      auto* v = new TPointElement();
      v->SetMinX(at(ring, i).X);
      v->SetMinY(at(ring, i).Y);
      vertices->SetNextElement(v);
      join(at(ring, i), at(ring, i + 1));
      if (ring + 1 == kRings) continue;
      join(at(ring, i), at(ring + 1, i));
      join(at(ring, i), at(ring + 1, i + 1));
    }
  edges->ExtendByChildren();
  auto draw = [&](bool byElement) {
    testing::TPixelCanvas canvas{200, 150};
    auto* device = new TCanvasDevice();
    device->SetCanvas(&canvas);
    device->GetProjection()->Recalculate({0, 0}, device->GetPage(), 1000);
    auto* creator = new TUniversalMavelScriptCreator();
    creator->DoIt();
    auto* script = static_cast<TInterpretScript*>(creator->GetOutput());
    creator->Free();
    Owned<TOwnerElement> elsewhere(new TOwnerElement());
    if (byElement) {
      script->SetNewElement(elsewhere.get());
      script->SetActualInterpret(new TPolyLineElementInterpret());
    }
    auto* universal = new TUniversalInterpret();
    universal->SetScript(script);
    universal->SetDevice(device);
    universal->SetInput(root);
    universal->DoIt();
    universal->SetDevice(nullptr);
    universal->Free();
    device->Free();
    std::vector<TColor> pixels;
    for (int y = 0; y < canvas.Height(); ++y)
      for (int x = 0; x < canvas.Width(); ++x) pixels.push_back(canvas.At(x, y));
    return pixels;
  };
  const std::vector<TColor> byClass = draw(false), byElement = draw(true);
  const auto ink = std::count_if(byClass.begin(), byClass.end(),
                                 [](TColor c) { return c != testing::TPixelCanvas::kWhite; });
  EXPECT_GT(ink, 1000);
  EXPECT_TRUE(byClass == byElement);
  root->Free();
}

}  // namespace
}  // namespace sulka
