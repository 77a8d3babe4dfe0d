// The image-window tool manager and its viewer: redraws, breaks, restarts
// and closes through the message loop; keyboard zoom and the XOR rubber
// band; the published properties from a command script; the window under
// Qt showing the sample block's map.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <QApplication>
#include <QAction>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QWindow>

#include "core/base/codepage.h"
#include "core/base/numtext.h"
#include "core/base/paths.h"
#include "core/base/strutil.h"
#include "core/elements/owned.h"
#include "core/commands/commandline.h"
#include "core/elements/classbuilder.h"
#include "core/elements/message.h"
#include "exchange/block/blockreader.h"
#include "core/base/text.h"
#include "geometry/features.h"
#include "geometry/printer.h"
#include "geometry/qt/qtcanvas.h"
#include "geometry/qt/qtprintspooler.h"
#include "geometry/rectentity.h"
#include "geometry/wcs.h"
#include "render/drawing/bitmapdevice.h"
#include "render/drawing/blockinterprets.h"
#include "render/drawing/colorpalette.h"
#include "render/drawing/interpretscript.h"
#include "render/layout/print.h"
#include "render/drawing/standardscript.h"
#include "render/drawing/strokefont.h"
#include "render/drawing/textinterpret.h"
#include "render/drawing/universal.h"
#include "support/platform/headlessservices.h"
#include "ui/imagewindow.h"
#include "ui/inputevents.h"
#include "ui/interactivetool.h"
#include "ui/qt/qtwidgets.h"
#include "ui/qt/stdimageform.h"
#include "support/render/fakedrawing.h"
#include "ui_fixture.h"

namespace sulka::testing {
namespace {

// The source folder comes in as a macro at build time, so the tests find the scripts, fonts and
// sample block whatever directory they are started from.
const std::filesystem::path kData = std::filesystem::path(SULKA_SOURCE_DIR) / "data";

// Puts a manager into a holder tool in the world's object model. When the manager reports that it
// has finished, the holder frees it, so tests that close it must go on by its handle and not by
// the pointer.
class ManagerTest : public UiWorldTest {
 protected:
  void SetUp() override {
    Services().Install(QtBitmapServices());
    UiWorldTest::SetUp();
    holder = new TTechnology();
    world->GetObjectModel()->SetNextElement(holder);
    manager = new TFormToolManager();
    holder->AddTool(manager);
    // The handle is taken while the manager is certainly alive. It is the one thing that may still
    // be used once the manager may have been freed.
    self = HandleOf(manager);
  }
  // A lookup by handle touches no freed memory: it gives null when the element has gone, whereas
  // the manager pointer would dangle.
  bool Alive() const { return ElementByHandle(self) != nullptr; }
  // Puts a scripted drawing in place of the real interpret. The fake counts its runs and breaks
  // and calls its "during" hook in the middle of a run. The manager holds it, so a test that reads
  // the counts after the manager's end needs another owner.
  TFakeDrawing* UseFake() {
    auto* fake = new TFakeDrawing();
    manager->SetInterpret(fake);
    return fake;
  }
  // The manager is both sender and receiver, as it is for the requests it posts to itself.
  void Post(MessageCode code, TElement* data = nullptr) { PostMessageTo(manager, code, manager, data); }
  // The box is given to the object model, which owns it from then on. The caller gets a plain
  // pointer that stays valid while the world keeps the box.
  TRectEntity* Box(double minX, double minY, double maxX, double maxY) {
    auto* r = new TRectEntity();
    r->SetMinX(minX);
    r->SetMinY(minY);
    r->SetMaxX(maxX);
    r->SetMaxY(maxY);
    world->GetObjectModel()->SetNextElement(r);
    return r;
  }

  TTechnology* holder = nullptr;
  TFormToolManager* manager = nullptr;
  int32_t self = 0;
};

TEST_F(ManagerTest, IsBuiltWithWindowDeviceInterpretAndViewer) {
  ASSERT_NE(manager->Window(), nullptr);
  EXPECT_EQ(manager->GetCaption(), "Zobrazovač");
  EXPECT_FALSE(manager->Window()->CloseFlag());
  EXPECT_NE(dynamic_cast<TImageCanvasDevice*>(manager->GetDevice()), nullptr);
  ASSERT_NE(dynamic_cast<TUniversalInterpret*>(manager->GetInterpret()), nullptr);
  // The interpret, the viewer and the manager must share one device. Otherwise the drawing and the
  // rubber band would land on different pictures.
  EXPECT_EQ(manager->GetInterpret()->GetDevice(), manager->GetDevice());
  ASSERT_EQ(manager->ToolCount(), 1);
  auto* viewer = dynamic_cast<TViewer*>(manager->GetActiveTool());
  ASSERT_NE(viewer, nullptr);
  EXPECT_EQ(viewer->GetName(), "Prohlížeč");
  EXPECT_EQ(viewer->GetDevice(), manager->GetDevice());
  EXPECT_EQ(viewer->GetManager(), manager);
  EXPECT_EQ(manager->Window()->ToolItemCount(), 1);
  // Menu items of the tools are keyed by class name, and the item of the active tool is checked.
  EXPECT_TRUE(manager->Window()->ToolItemChecked("TViewer"));
}

TEST_F(ManagerTest, TheInputGoesIntoAnEnvelopeAndTheCheckScriptIsAskedFor) {
  TRectEntity* map = Box(1000, 2000, 1400, 2300);
  manager->SetInput(map);
  TRectEntity* envelope = manager->GetEnvelope();
  ASSERT_NE(envelope, nullptr);
  EXPECT_EQ(envelope->GetName(), "Obálka");
  // The manager, its interpret and its active tool all work on the envelope and never on the map
  // directly. The map is a child of the envelope.
  EXPECT_EQ(manager->GetInput(), envelope);
  EXPECT_EQ(manager->GetInterpret()->GetInput(), envelope);
  EXPECT_EQ(manager->GetActiveTool()->GetInput(), envelope);
  EXPECT_GE(envelope->IndexOf(map), 0);
  // The page shows the whole box.
  TRectRec shown;
  manager->GetProjection()->GetPageModelRect(shown);
  // The page has its own proportions, so it may show more than the box but not less. A thousandth
  // is allowed for rounding at each edge.
  EXPECT_LE(shown.MinX, 1000.001);
  EXPECT_GE(shown.MaxX, 1399.999);
  EXPECT_LE(shown.MinY, 2000.001);
  EXPECT_GE(shown.MaxY, 2299.999);
  const auto scripts = MainSaw(CodeOf(MessageCode::RunScriptFile));
  ASSERT_EQ(scripts.size(), 1u);
  EXPECT_EQ(scripts[0].text, "$SCRIPT\\FormTool_CheckTransparency.zof");
  EXPECT_EQ(scripts[0].sender, self);

  // A new input frees the old envelope, not what it held; nil leaves none.
  const int32_t oldEnvelope = HandleOf(envelope);
  // The old envelope's handle was noted first, since the new input frees the envelope and its
  // pointer may not be used after this.
  manager->SetInput(Box(0, 0, 10, 10));
  EXPECT_EQ(ElementByHandle(oldEnvelope), nullptr);
  EXPECT_NE(manager->GetEnvelope(), nullptr);
  manager->SetInput(nullptr);
  EXPECT_EQ(manager->GetEnvelope(), nullptr);
  EXPECT_EQ(manager->GetInput(), nullptr);
  EXPECT_EQ(manager->GetInterpret()->GetInput(), nullptr);
  EXPECT_EQ(manager->GetActiveTool()->GetInput(), nullptr);
  // The object model's ownership is the one that remains. Two owners here would mean that a freed
  // envelope had kept its hold, none that it had taken the map with it.
  EXPECT_EQ(map->GetOwnersCount(), 1);
}

TEST_F(ManagerTest, FittingToAnInputWithoutExtentLeavesTheViewAndSaysSo) {
  auto* empty = new TRectEntity();
  world->GetObjectModel()->SetNextElement(empty);
  auto* noGeometry = new TOwnerEntity();
  world->GetObjectModel()->SetNextElement(noGeometry);
  // Two different cases have no extent: a rectangle whose bounds were never set, and an element
  // that has no geometry at all.
  for (TElement* input : {static_cast<TElement*>(empty), static_cast<TElement*>(noGeometry)}) {
    SCOPED_TRACE(input->ClassName());
    // Each row first fits the view to a real box, so there is a known scale and centre that the
    // empty input must not disturb.
    manager->SetInput(Box(1000, 2000, 1400, 2300));
    const double scale = manager->GetScale();
    const double x = manager->GetProjection()->GetCenter_X(), y = manager->GetProjection()->GetCenter_Y();
    manager->SetInput(input);
    // Notices shown up to this point are dropped, so the single one counted below belongs to the
    // request to fit.
    services.ui.Clear();
    Post(MessageCode::FitToInput);
    Deliver();
    EXPECT_DOUBLE_EQ(manager->GetScale(), scale);
    EXPECT_DOUBLE_EQ(manager->GetProjection()->GetCenter_X(), x);
    EXPECT_DOUBLE_EQ(manager->GetProjection()->GetCenter_Y(), y);
    ASSERT_EQ(services.ui.shown.size(), 1u);
    EXPECT_EQ(services.ui.shown[0].text, "Prvek nemá rozsah, pohled zůstává beze změny.");
  }
  // The input is taken away before the fixture ends, so the manager no longer holds the element
  // without geometry.
  manager->SetInput(nullptr);
}

TEST_F(ManagerTest, ACloseWhileDrawingWaitsUntilTheDrawingHasStopped) {
  TFakeDrawing* fake = UseFake();
  // Kept for the counts after the manager has gone.
  world->GetObjectModel()->SetNextElement(fake);
  manager->SetInput(Box(0, 0, 100, 100));
  bool windowDuringDrawing = false;
  // The hook runs while the drawing is under way. Delivering there puts the close request in the
  // middle of the run, just as a drawing that lets messages in would meet it.
  fake->during = [&](TFakeDrawing&) {
    Post(MessageCode::Close);
    Deliver();
    // Alive() comes first so that the manager pointer is not followed if the close has already
    // freed it.
    windowDuringDrawing = Alive() && manager->Window() != nullptr;
  };
  manager->DoIt();
  DeliverAll();
  EXPECT_EQ(fake->runs, 1);
  // The close both breaks the running drawing and waits for it: one run, one break, and the window
  // still there inside the hook.
  EXPECT_EQ(fake->broken, 1);
  EXPECT_TRUE(windowDuringDrawing);
  // Once stopped, the window went and the manager finished: its holder
  // freed it.
  EXPECT_FALSE(Alive());
}

TEST_F(ManagerTest, ACloseWhenIdleClosesAtOnce) {
  UseFake();
  Post(MessageCode::Close);
  Deliver();
  // After one delivery the window has gone but the manager has not. Its finish goes to the holder
  // as a further message, so the pointer may be used here and not after DeliverAll.
  EXPECT_EQ(manager->Window(), nullptr);
  DeliverAll();
  EXPECT_FALSE(Alive());
}

TEST_F(ManagerTest, RedrawRequestsDuringADrawingGiveOneRestart) {
  struct Row {
    const char* name;
    int requests;  // redraws asked for while the first drawing runs
    int runs;
  };
  // However many requests come in during a drawing, they set one restart flag. One, two or three
  // requests all give two runs: the broken or finished first one and one more.
  const Row rows[] = {{"none", 0, 1}, {"one", 1, 2}, {"two", 2, 2}, {"three", 3, 2}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TFakeDrawing* fake = UseFake();
    manager->SetInput(Box(0, 0, 100, 100));
    // Setting the input posts messages of its own. They are delivered before the drawing starts,
    // so they do not mix with the requests the row makes.
    DeliverAll();
    fake->during = [&](TFakeDrawing& f) {
      // Requests are made in the first run alone. Without this the restarted drawing would ask for
      // another one each time and the test would never end.
      if (f.runs > 1) return;
      for (int i = 0; i < row.requests; ++i) Post(MessageCode::Redraw);
      Deliver();
    };
    manager->DoIt();
    DeliverAll();
    EXPECT_EQ(fake->runs, row.runs);
    // The flag must be used up by the restart, or the next finished drawing would start yet
    // another one.
    EXPECT_FALSE(manager->Flag(TTool::kRestart));
    EXPECT_TRUE(Alive());
  }
}

// The viewer, as the active tool, sees these first; they must still reach
// the manager's drawing.
TEST_F(ManagerTest, BreaksAndRedrawsReachTheDrawingPastTheViewer) {
  struct Row {
    const char* name;
    std::function<void()> ask;  // asked for while idle
    int runs;
  };
  // All of these are asked for while nothing is drawing, so each must start exactly one run. The
  // click goes down and up at the same point, which re-centres the view and so needs a new
  // picture.
  const Row rows[] = {
      {"redraw restart", [&] { Post(MessageCode::RedrawRestart); }, 1},
      {"fit to the input", [&] { Post(MessageCode::FitToInput); }, 1},
      {"F5", [&] { manager->PostKeyEvent(CodeOf(MessageCode::Key), manager, vk::F5, 0); }, 1},
      {"a click of the viewer", [&] {
         manager->PostMouseEvent(CodeOf(MessageCode::MouseDown), manager, 0, ssLeft, 10, 10, true);
         manager->PostMouseEvent(CodeOf(MessageCode::MouseUp), manager, 0, 0, 10, 10, true);
       }, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TFakeDrawing* fake = UseFake();
    manager->SetInput(Box(0, 0, 100, 100));
    DeliverAll();
    row.ask();
    DeliverAll();
    EXPECT_EQ(fake->runs, row.runs);
  }
  // Esc and the stop message break a running drawing.
  for (const char* name : {"Esc", "stop"}) {
    SCOPED_TRACE(name);
    TFakeDrawing* fake = UseFake();
    manager->SetInput(Box(0, 0, 100, 100));
    DeliverAll();
    const bool esc = std::string(name) == "Esc";
    // The same break is asked for in two ways, by the key and by the message itself, and both have
    // to end the one run without starting another.
    fake->during = [&](TFakeDrawing&) {
      if (esc)
        manager->PostKeyEvent(CodeOf(MessageCode::Key), manager, vk::Escape, 0);
      else
        Post(MessageCode::StopDrawing);
      // Two deliveries are needed for Esc: the first handles the key, for which the manager posts
      // the stop message, and the second handles that message.
      Deliver();
      Deliver();
    };
    manager->DoIt();
    DeliverAll();
    EXPECT_EQ(fake->runs, 1);
    EXPECT_EQ(fake->broken, 1);
  }
}

TEST_F(ManagerTest, WorkDoneCountsOnlyFromTheUniversalInterpret) {
  TFakeDrawing* fake = UseFake();
  manager->SetInput(Box(0, 0, 100, 100));
  DeliverAll();
  struct Row {
    const char* name;
    TElement* sender;
    bool restarts;
  };
  // The second interpret belongs to the object model and not to the manager. It serves as a sender
  // whose finished work must not be taken for the end of the manager's drawing.
  auto* other = new TCountingInterpret();
  world->GetObjectModel()->SetNextElement(other);
  const Row rows[] = {{"another interpret", other, false}, {"the universal interpret", fake, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const int before = fake->runs;
    // The restart flag is set by hand, as if a redraw had been asked for during a drawing. The
    // work-done message is what turns it into a new run.
    manager->SetFlag(TTool::kRestart, true);
    PostMessageTo(row.sender, MessageCode::WorkDone, manager, nullptr);
    DeliverAll();
    // Runs are counted as a difference, because both rows use the same fake and its counter goes
    // on from row to row.
    EXPECT_EQ(fake->runs - before, row.restarts ? 1 : 0);
    // A message from the wrong sender leaves the flag standing, so it is cleared before the next
    // row sets up its own case.
    manager->SetFlag(TTool::kRestart, false);
  }
}

TEST_F(ManagerTest, KeysZoomAndStop) {
  struct Row {
    const char* name;
    uint16_t key;
    double scale;
    int32_t posted;  // the code the manager posts to itself
  };
  // The scale is the number below the fraction bar, so halving 1000 to 500 brings the map closer
  // and doubling it to 2000 moves it away. Esc and other keys leave it as it is.
  const Row rows[] = {
      {"F5 halves", vk::F5, 500, CodeOf(MessageCode::RedrawRestart)},
      {"F6 doubles", vk::F6, 2000, CodeOf(MessageCode::RedrawRestart)},
      {"Esc stops the drawing", vk::Escape, 1000, CodeOf(MessageCode::StopDrawing)},
      {"other keys do nothing", 'A', 1000, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    manager->SetScale(1000);
    UseFake();
    TFenraMessage* key = nullptr;
    {
      // The key event is built here and handed to the manager directly, so it is not counted among
      // the pending messages. The test frees it afterwards.
      auto* k = new TFenraKeyEvent(CodeOf(MessageCode::Key), manager, manager, nullptr);
      k->Key = row.key;
      key = k;
    }
    bool handled = false;
    // The queue may already hold messages from setting up the row, so what the key adds is
    // measured from this count: one message where a code is given, none for 0.
    const size_t pending = services.pump.Pending();
    manager->HandleMessage(key, handled);
    key->Free();
    EXPECT_DOUBLE_EQ(manager->GetScale(), row.scale);
    EXPECT_EQ(services.pump.Pending() - pending, row.posted ? 1u : 0u);
    // The posted message is handled before the next row, which would otherwise find it waiting.
    DeliverAll();
  }
}

TEST_F(ManagerTest, ActivatingToolsByNameAndClass) {
  auto* second = new TViewer();
  // Adding a tool makes it the active one. The first row therefore has to switch back to the older
  // viewer, and each later row has to leave that one active.
  manager->SetNextTool(second);
  EXPECT_EQ(manager->GetActiveTool(), second);
  struct Row {
    const char* name;
    std::function<void()> set;
    TTool* active;
  };
  TTool* first = manager->GetTool(0);
  // Names are matched without regard to case, accented letters included. An unknown name, a class
  // that none of the tools has and a class that does not exist all leave the active tool
  // unchanged.
  const Row rows[] = {
      {"by name, another case", [&] { manager->SetActiveToolName("PROHLÍŽEČ"); }, first},
      {"a name no tool has", [&] { manager->SetActiveToolName("Nikdo"); }, first},
      {"a class no tool is of", [&] { manager->SetActiveToolClassName("TFormToolManager"); }, first},
      {"a class nobody knows", [&] { manager->SetActiveToolClassName("TNeznama"); }, first},
      {"the tools menu", [&] { static_cast<THeadlessImageWindow*>(manager->Window())->ClickToolItem("TViewer"); },
       first},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    row.set();
    DeliverAll();
    EXPECT_EQ(manager->GetActiveTool(), row.active);
    // The window's cursor follows the active tool, and a failed switch must not change it either.
    EXPECT_EQ(manager->GetImageCursor(), TViewer::kCursor);
  }
  // Freeing a tool takes its menu item.
  manager->FreeTool(second);
  // Both viewers are of the same class. Freeing one must leave the item for the viewer that
  // remains.
  EXPECT_EQ(manager->Window()->ToolItemCount(), 1);
}

// ---------------------------------------------------------------------------
// The rubber band on a real picture

class ViewerTest : public ManagerTest {
 protected:
  // The fake drawing paints nothing, so the test fills the picture itself and knows its contents
  // exactly. Messages from setting the input are delivered first, so no late redraw touches the
  // pattern.
  void SetUp() override {
    ManagerTest::SetUp();
    UseFake();
    manager->SetInput(Box(0, 0, 392, 282));
    DeliverAll();
    // A picture with something on it.
    TBitmap* picture = manager->Window()->Picture();
    ASSERT_NE(picture, nullptr);
    for (int32_t y = 0; y < picture->Height(); ++y) {
      uint8_t* row = picture->ScanLine(y);
      // Neighbouring bytes differ, so a band drawn or erased one pixel off would show. At pixel
      // 100 of row 30 the middle byte is (301 * 7 + 30 * 13) & 0xFF = 193.
      for (int32_t i = 0; i < picture->RowBytes(); ++i) row[i] = static_cast<uint8_t>((i * 7 + y * 13) & 0xFF);
    }
  }
  // Copies the whole picture row by row through ScanLine, so the result stays as it was when the
  // picture changes later.
  std::vector<uint8_t> Pixels() {
    TBitmap* picture = manager->Window()->Picture();
    std::vector<uint8_t> out;
    for (int32_t y = 0; y < picture->Height(); ++y) {
      const uint8_t* row = picture->ScanLine(y);
      out.insert(out.end(), row, row + picture->RowBytes());
    }
    return out;
  }
  // Delivers after each event, so the picture can be looked at between one step of the drag and
  // the next.
  void Mouse(MessageCode code, uint8_t button, uint8_t shift, int32_t x, int32_t y, bool activated = true) {
    manager->PostMouseEvent(CodeOf(code), manager, button, shift, x, y, activated);
    Deliver();
  }
  TViewer* Viewer() { return dynamic_cast<TViewer*>(manager->GetActiveTool()); }
};

TEST_F(ViewerTest, TheBandDrawnTwiceLeavesThePictureAsItWas) {
  const std::vector<uint8_t> before = Pixels();
  Mouse(MessageCode::MouseDown, 0, ssLeft, 40, 30);
  Mouse(MessageCode::MouseMove, 0, ssLeft, 200, 150);
  const std::vector<uint8_t> banding = Pixels();
  EXPECT_NE(banding, before);
  // A green pen XOR-ed: a pixel of the band's top side differs in green only.
  TBitmap* picture = manager->Window()->Picture();
  // Row 30 is the band's top side, because the button went down at y = 30. Pixel 100 lies on it,
  // between the corners at 40 and 200.
  const uint8_t* row = picture->ScanLine(30);
  const uint8_t* was = before.data() + 30 * picture->RowBytes();
  EXPECT_EQ(row[3 * 100 + 0], was[3 * 100 + 0]);
  // The byte at offset 1 is green. With the pattern's value of 193 at this place, XOR with 0x80
  // gives 65, and a second XOR with the same value gives 193 again.
  EXPECT_EQ(row[3 * 100 + 1], was[3 * 100 + 1] ^ 0x80);
  EXPECT_EQ(row[3 * 100 + 2], was[3 * 100 + 2]);
  // The first band had its bottom side on row 150, and the new one ends at row 170. Row 150 at
  // pixel 100 must therefore be back to the pattern.
  Mouse(MessageCode::MouseMove, 0, ssLeft, 220, 170);
  // Moving the corner erased the old band.
  EXPECT_EQ(picture->ScanLine(150)[3 * 100 + 1], before[150 * picture->RowBytes() + 3 * 100 + 1]);
  Mouse(MessageCode::MouseUp, 0, 0, 220, 170);
  EXPECT_EQ(Pixels(), before);
  EXPECT_FALSE(Viewer()->Banding());
  // The band draws on the device that the map uses as well. If the pen stayed in XOR mode, the
  // next drawing would mix with the old picture.
  EXPECT_EQ(manager->GetDevice()->GetPen()->Mode, TPenMode::pmCopy);
}

TEST_F(ViewerTest, ABandZoomsAClickRecentres) {
  struct Row {
    const char* name;
    int32_t x1, y1, x2, y2;
    bool activated;
    bool zooms, recentres;
  };
  // Up to two pixels of movement still count as a click. One side of three is enough for a band,
  // even when the other side is 0, as the third row shows.
  const Row rows[] = {
      {"a band zooms to it", 100, 50, 200, 150, true, true, false},
      {"2 x 2 pixels re-centres", 100, 50, 102, 52, true, false, true},
      {"3 pixels wide zooms", 100, 50, 103, 50, true, true, false},
      {"the first click after switching back is ignored", 100, 50, 200, 150, false, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Earlier rows have moved or zoomed the view. Fitting again gives each row the same start,
    // with the whole input on the page.
    manager->FitToInput();
    const std::vector<uint8_t> before = Pixels();
    TPageProjection* p = manager->GetProjection();
    const double scale = p->GetScale();
    const double cx = p->GetCenter_X(), cy = p->GetCenter_Y();
    double ux = 0, uy = 0;
    // The model point under the release position is worked out before the mouse moves, since the
    // same page point means another place once the view has changed.
    p->PageToModelPoint(row.x2, row.y2, ux, uy);
    Mouse(MessageCode::MouseDown, 0, ssLeft, row.x1, row.y1, row.activated);
    Mouse(MessageCode::MouseMove, 0, ssLeft, row.x2, row.y2, row.activated);
    Mouse(MessageCode::MouseUp, 0, 0, row.x2, row.y2, row.activated);
    // The band must be gone in every case, also when the view changes or the click is ignored.
    EXPECT_EQ(Pixels(), before);
    if (row.zooms) {
      // A smaller scale number means a closer view, so zooming to a band lowers it.
      EXPECT_LT(p->GetScale(), scale);
    } else {
      EXPECT_DOUBLE_EQ(p->GetScale(), scale);
    }
    if (row.recentres) {
      EXPECT_NEAR(p->GetCenter_X(), ux, 1e-6);
      EXPECT_NEAR(p->GetCenter_Y(), uy, 1e-6);
    } else if (!row.zooms) {
      // An ignored click has to leave the centre as well as the scale alone. A zoom is left out
      // here because it rightly moves the centre.
      EXPECT_DOUBLE_EQ(p->GetCenter_X(), cx);
      EXPECT_DOUBLE_EQ(p->GetCenter_Y(), cy);
    }
    // Redraws asked for by the zoom or the click are finished here, so none of them runs during
    // the next row's mouse events.
    DeliverAll();
  }
}

TEST_F(ViewerTest, TheRightButtonOpensThePopUpAndMovesShowThePoint) {
  auto* window = static_cast<THeadlessImageWindow*>(manager->Window());
  // Button 1 is the right one, and the pop-up opens on its release. No button press is sent before
  // it.
  Mouse(MessageCode::MouseUp, 1, 0, 10, 10);
  EXPECT_EQ(window->Popups(), 1);
  double x = 0, y = 0;
  manager->GetProjection()->PageToModelPoint(50, 60, x, y);
  Mouse(MessageCode::MouseMove, 0, 0, 50, 60);
  // The status line shows model coordinates with three decimals and no padding. The expected text
  // comes from the same projection, so the test does not depend on the current view.
  EXPECT_EQ(window->PointXText(), FloatToStrWidth(0, 3, x));
  EXPECT_EQ(window->PointYText(), FloatToStrWidth(0, 3, y));
  // The decimal sign must be a comma. This is checked apart from the lines above, since they would
  // also agree if both sides used a point.
  EXPECT_NE(window->PointXText().find(','), std::string::npos);
}

// ---------------------------------------------------------------------------
// Scripts

class ManagerScriptTest : public UiWorldTest {
 protected:
  // Writes the text as a script into a folder of its own, runs it and returns its results. The
  // folder is named by process id, so test processes running side by side do not remove each
  // other's files.
  std::vector<std::string> Run(const std::string& text) {
    const auto dir = std::filesystem::temp_directory_path() / ("sulka_mgr_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // Scripts are read as code page 1250, so the UTF-8 text from this source is converted first.
    // The stream is a temporary, closed at the end of this statement, and the file is complete
    // before it is run.
    std::ofstream(dir / "okno.zof", std::ios::binary) << Utf8ToCp1250(text);
    Owned<TCommandLine> cl(new TCommandLine());
    cl->ByDDE = true;
    cl->SetActualDirectory(dir.string());
    cl->SetFileName("okno.zof");
    cl->DoIt();
    // The results are copied out, because the command line that holds them is freed when this
    // function returns.
    std::vector<std::string> results = cl->Results();
    std::filesystem::remove_all(dir);
    return results;
  }
};

TEST_F(ManagerScriptTest, PublishedPropertiesFromACommandScript) {
  struct Row {
    const char* name;
    const char* lines;
    const char* result;
  };
  // A line with an assignment sets the property, and a line with the property alone adds its value
  // to the results. Values come back in the property's own form: TRUE is written and True is
  // returned.
  const Row rows[] = {
      {"caption", "OKNO.Caption = 'Mapa'\nOKNO.Caption\n", "Mapa"},
      {"width", "OKNO.Width = '640'\nOKNO.Width\n", "640"},
      {"page colour", "OKNO.PageColor = '255'\nOKNO.PageColor\n", "255"},
      {"active tool", "OKNO.ActiveToolName\n", "Prohlížeč"},
      {"active tool class", "OKNO.ActiveToolClassName\n", "TViewer"},
      {"a name no tool has", "OKNO.ActiveToolName = 'Nikdo'\nOKNO.ActiveToolName\n", "Prohlížeč"},
      {"quick view", "OKNO.QuickView = 'TRUE'\nOKNO.QuickView\n", "True"},
      {"print as bitmap", "OKNO.Tile = 'TRUE'\nOKNO.Tile\n", "True"},
      {"print settings", "OKNO.PrintToFileName = 'mapa.pdf'\nOKNO.PrintToFileName\n", "mapa.pdf"},
      {"scale", "OKNO.Scale = '2500'\nOKNO.Scale\n", "2500"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The manager is made by the script itself under the name OKNO in the object model, and the
    // test finds it there by that name afterwards.
    const std::vector<std::string> results = Run(std::string("ACTIVEELEMENT = WORLD.ObjectModel\n"
                                                             "CREATEELEMENT(FormToolManager, OKNO)\n") +
                                                 row.lines);
    ASSERT_FALSE(results.empty());
    EXPECT_EQ(results.front(), row.result);
    TElement* okno = world->GetObjectModel()->FindElementByName("OKNO");
    auto* m = okno ? okno->As<TFormToolManager>() : nullptr;
    ASSERT_NE(m, nullptr);
    // This is a new command line that remembers nothing of the first one, so it has to set the
    // active element again before it can find OKNO.
    Run("ACTIVEELEMENT = WORLD.ObjectModel\nOKNO.FreeForm = 'TRUE'\n");
    // Freeing the form takes the window and leaves the manager, which is why the pointer can still
    // be asked here.
    EXPECT_EQ(m->Window(), nullptr);
    // The element is removed so that the next row's script can create its own OKNO and the lookup
    // by name finds that one.
    world->GetObjectModel()->FreeElement(okno);
    DeliverAll();
  }
}

TEST_F(ManagerScriptTest, TheShippedCheckScriptRunsWithoutComplaint) {
  Owned<TCommandLine> cl(new TCommandLine());
  cl->ByDDE = true;
  cl->SetActualDirectory(kData.string());
  cl->SetFileName("FormTool_CheckTransparency.zof");
  cl->DoIt();
  // A script can complain in two ways, by a notice to the user or by an error code on the command
  // line. Neither may happen.
  EXPECT_EQ(services.ui.shown.size(), 0u);
  EXPECT_EQ(cl->Error, 0);
}

// ---------------------------------------------------------------------------
// The window under Qt

class ImageWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The interprets the standard script names, as the program registers them.
    RegisterBlockInterpretClasses();
    RegisterTextInterpretModule();
    RegisterStandardScriptModule();
    // The bitmaps and image windows are Qt's, while the message queue is still the one of the
    // headless services. Tests therefore have to drive both, which Settle does.
    Services().Install(ServiceSet().With(QtBitmapServices()).With(QtImageWindowServices()));
    world = new TWCSWorld();
    main = new TUiRecorder();
    world->SetMainTool(main);
    // The service directory and the data folder are settings of the whole process. They are
    // remembered here and put back in TearDown, so that later tests find them as they were.
    savedService = ServiceDirectory();
    savedData = DataFolder();
    SetServiceDirectory(kData.string());
    SetDataFolder((kData / "fonts").string());
    CreateDefaultPalette();
  }
  // Waiting messages are handled while the world still exists, and those posted by its ending are
  // handled after it. The palette made in SetUp goes after the elements that may use it.
  void TearDown() override {
    services.pump.ProcessMessages();
    world->Free();
    services.pump.ProcessMessages();
    GlobalPalette()->Free();
    SetServiceDirectory(savedService);
    SetDataFolder(savedData);
    QApplication::processEvents();
  }
  // Qt events can post messages to the queue, and handling those can cause new Qt events. One pass
  // would not be enough, so the two are run in turn twenty times.
  void Settle() {
    for (int i = 0; i < 20; ++i) {
      QApplication::processEvents();
      services.pump.ProcessMessages();
    }
  }
  // The PDF printer on A4 at 150 dpi, as a print without a print server takes.
  static void UsePdfPrinter() {
    RegisterPrintModule();
    Services().Install(QtPrinterServices());
    TDeviceMode mode;
    // Fields says which values of the mode are set. The paper size is in millimetres, 210 by 297.
    mode.Fields = TDeviceMode::fmOrientation | TDeviceMode::fmPaperSize | TDeviceMode::fmResolution;
    mode.PaperWidth = 210;
    mode.PaperHeight = 297;
    mode.Resolution = 150;
    Printer().SetPrinter(kPdfPrinterDevice, "", "", mode);
  }
  TElement* SampleMap() {
    // Builds one map from the areas, lines, points and texts of the sample block. The layers are
    // added in that order, so the texts come last. A reader that finds nothing returns null, and
    // such a layer is skipped.
    Owned<TRectEntity> root = MakeOwned<TRectEntity>();
    root->SetName("DATA");
    Owned<TMaveLBlokReader> reader = MakeOwned<TMaveLBlokReader>();
    reader->SetBlockName((kData / "samples" / "VRANOV.BLK").string());
    for (TElement* layer : {static_cast<TElement*>(reader->ReadAreas()), static_cast<TElement*>(reader->ReadLines()),
                            static_cast<TElement*>(reader->ReadPoints()),
                            static_cast<TElement*>(reader->ReadTexts())})
      if (layer) root->SetNextElement(layer);
    // The root takes its bounds from its layers. Without them the map would have no extent, and
    // the manager would have nothing to fit the view to.
    root->ExtendByChildren();
    // The local owner lets go of the map and the object model takes it over, so the pointer stays
    // valid after this function returns.
    TElement* map = root.release();
    world->GetObjectModel()->SetNextElement(map);
    return map;
  }

  ScopedHeadlessServices services;
  TWorld* world = nullptr;
  TUiRecorder* main = nullptr;
  std::string savedService, savedData;
};

// The window shows itself while its manager is being made; nothing waiting
// in the queue runs before the manager is whole.
TEST_F(ImageWindowTest, NoMessageRunsWhileTheManagerIsMade) {
  // A task that notes when it runs. It keeps a reference to the test's variable, so that variable
  // has to outlive the task.
  struct Mark : PumpTask {
    explicit Mark(bool& ran) : ran_(ran) {}
    void Run() override { ran_ = true; }
    bool& ran_;
  };
  bool ran = false;
  // The task is queued before the manager is made. If showing the window ran the queue, the task
  // would already have run at the first check.
  MessagePump().Post(std::make_unique<Mark>(ran));
  auto* manager = new TFormToolManager();
  main->AddTool(manager);
  EXPECT_FALSE(ran);
  ASSERT_NE(manager->Window(), nullptr);
  EXPECT_TRUE(manager->Window()->Visible());
  Settle();
  EXPECT_TRUE(ran);
}

// The status line's scale: a whole number from 10 up, three decimals
// below, and nothing at all while no scale is set (an empty map fits none).
TEST_F(ImageWindowTest, TheScaleFieldShowsNoZeroScale) {
  auto* manager = new TFormToolManager();
  main->AddTool(manager);
  Settle();
  IImageWindow* window = manager->Window();
  ASSERT_NE(window, nullptr);
  struct Case {
    double scale;
    // 2500.4 loses its decimals, and 10.0 is the lowest value shown as a whole number. 0.5 is
    // below it and is expected with three decimals, written by the same formatter the program
    // uses.
    std::string text;
  } cases[] = {{0.0, ""}, {2500.4, "2500"}, {10.0, "10"}, {0.5, FloatToStrWidth(0, 3, 0.5)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scale);
    manager->SetScale(c.scale);
    // This makes sure that the manager took the value unchanged, zero included. Otherwise the text
    // below could be right for the wrong reason.
    ASSERT_EQ(manager->GetScale(), c.scale);
    manager->ShowScaleText();
    EXPECT_EQ(window->ScaleText(), c.text);
  }
}

TEST_F(ImageWindowTest, ShowsTheSampleMapWithItsScale) {
  auto* manager = new TFormToolManager();
  main->AddTool(manager);
  Owned<TUniversalMavelScriptCreator> creator = MakeOwned<TUniversalMavelScriptCreator>();
  creator->DoIt();
  // The script decides how each kind of element is drawn. It has to be set before the drawing
  // starts, and the manager must hold it after the creator is gone.
  manager->SetInterpretScript(static_cast<TInterpretScript*>(creator->GetOutput()));
  ASSERT_NE(manager->GetInterpretScript(), nullptr);
  manager->SetWidth(640);
  manager->SetHeight(480);
  // The window gets its size before the map is set, so the fit to the map is worked out for the
  // final picture.
  Settle();
  manager->SetInput(SampleMap());
  manager->DoIt();
  Settle();
  IImageWindow* window = manager->Window();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->Caption(), "Zobrazovač");
  EXPECT_FALSE(window->ScaleText().empty());
  // The field shows the scale as a whole number, rounded to the nearest with halves going to the
  // even one, so the expected text is rounded the same way.
  EXPECT_EQ(window->ScaleText(), IntToStr(RoundHalfEven(manager->GetScale())));

  const auto file =
      std::filesystem::temp_directory_path() / ("sulka_imagewindow_" + std::to_string(::getpid()) + ".png");
  ASSERT_TRUE(window->GrabToFile(file.string()));
  // The saved file is loaded back, which shows that it is a readable picture and not just a file
  // that exists.
  QImage shot(QString::fromStdString(file.string()));
  ASSERT_FALSE(shot.isNull());
  // The picture is kept for looking at only when this variable names a folder. The checks do not
  // depend on it.
  if (const char* dir = std::getenv("SULKA_SAVE_IMAGES"))
    shot.save(QString::fromStdString(std::string(dir) + "/image-window.png"));
  std::filesystem::remove(file);
  // The map drew on white paper: most of the picture is paper, and a good
  // part of it is map.
  TBitmap* picture = window->Picture();
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(manager->GetPageColor(), 0xFFFFFF);
  // The boundaries take their colour from their line symbol.
  const TColor boundary = ColorCodeToColor(13);
  // Each pixel is counted either as paper or as drawn, and the boundaries are a part of the drawn
  // ones. The limits are set low enough to allow for small differences in drawing.
  int paper = 0, drawn = 0, boundaries = 0;
  for (int32_t y = 0; y < picture->Height(); ++y) {
    const uint8_t* row = picture->ScanLine(y);
    for (int32_t x = 0; x < picture->Width(); ++x) {
      // Three bytes make one pixel, with the first in the lowest part of the colour number. This
      // is the same layout as TColor, so the two can be compared directly.
      const TColor c = row[3 * x] | (row[3 * x + 1] << 8) | (row[3 * x + 2] << 16);
      (c == 0xFFFFFF ? paper : drawn)++;
      boundaries += c == boundary ? 1 : 0;
    }
  }
  const int all = picture->Width() * picture->Height();
  EXPECT_GT(paper, all / 2);
  EXPECT_GT(drawn, 2000);
  EXPECT_GT(boundaries, 1500);

  // A rubber band over the map, then the zoom to it.
  const double scale = manager->GetScale();
  manager->PostMouseEvent(CodeOf(MessageCode::MouseDown), manager, 0, ssLeft, 150, 120, true);
  manager->PostMouseEvent(CodeOf(MessageCode::MouseMove), manager, 0, ssLeft, 330, 260, true);
  Settle();
  if (const char* dir = std::getenv("SULKA_SAVE_IMAGES"))
    window->GrabToFile(std::string(dir) + "/image-window-band.png");
  // The band's top side over white paper: green XOR-ed in.
  const uint8_t* band = picture->ScanLine(120) + 3 * 200;
  EXPECT_EQ(band[0], 0xFF);
  EXPECT_EQ(band[1], 0x7F);
  EXPECT_EQ(band[2], 0xFF);
  manager->PostMouseEvent(CodeOf(MessageCode::MouseUp), manager, 0, 0, 330, 260, true);
  Settle();
  // The band is 180 by 140 pixels in a window of 640 by 480, so filling the picture with it must
  // bring the scale to less than half.
  EXPECT_LT(manager->GetScale(), scale / 2);
  EXPECT_EQ(window->ScaleText(), IntToStr(RoundHalfEven(manager->GetScale())));
  if (const char* dir = std::getenv("SULKA_SAVE_IMAGES"))
    window->GrabToFile(std::string(dir) + "/image-window-zoomed.png");

  // Closing by the window's frame is a request to the manager, which ends it.
  const int32_t self = HandleOf(manager);
  PostMessageTo(manager, MessageCode::Close, manager, nullptr);
  Settle();
  EXPECT_EQ(ElementByHandle(self), nullptr);
}

TEST_F(ImageWindowTest, CloseAfterPrintingPrintsTheFirstDrawingThenCloses) {
  UsePdfPrinter();
  const auto pdf =
      std::filesystem::temp_directory_path() / ("sulka_imagewindow_" + std::to_string(::getpid()) + ".pdf");
  // A file left by an earlier run would make the check for its existence pass, so it is removed
  // first.
  std::filesystem::remove(pdf);

  auto* manager = new TFormToolManager();
  main->AddTool(manager);
  // The manager closes itself once it has printed. The handle is noted now because the pointer may
  // not be used after that.
  const int32_t self = HandleOf(manager);
  Owned<TUniversalMavelScriptCreator> creator = MakeOwned<TUniversalMavelScriptCreator>();
  creator->DoIt();
  manager->SetInterpretScript(static_cast<TInterpretScript*>(creator->GetOutput()));
  // These are set before the input and the drawing, as the first finished drawing is the one that
  // gets printed. Silent mode and a file name let it run with nobody there to answer questions.
  manager->CloseAfterPrinting = true;
  manager->SilentMode = true;
  manager->PrintToFileName = pdf.string();
  manager->SetInput(SampleMap());
  manager->DoIt();
  Settle();

  EXPECT_TRUE(std::filesystem::exists(pdf));
  // The existence is asked again because the check above does not stop the test, and file_size
  // throws when there is no file. More than 1000 bytes shows that something was written.
  EXPECT_GT(std::filesystem::exists(pdf) ? std::filesystem::file_size(pdf) : 0, 1000u);
  EXPECT_EQ(ElementByHandle(self), nullptr);
  // The manager's owners heard that printing finished.
  EXPECT_GE(main->Count(CodeOf(MessageCode::PrintingFinished)), 1);
  std::filesystem::remove(pdf);
  FreePrinter();
}

// "Tiskni" handled inside the messages the window's own drawing lets in
// found the interpret busy and put a blank page in the file: the print now
// waits for the drawing to end, then prints the map.
TEST_F(ImageWindowTest, APrintAskedForWhileTheDrawingRunsWaitsForIt) {
  UsePdfPrinter();
  const auto pdf =
      std::filesystem::temp_directory_path() / ("sulka_busyprint_" + std::to_string(::getpid()) + ".pdf");
  std::filesystem::remove(pdf);

  auto* manager = new TFormToolManager();
  main->AddTool(manager);
  Owned<TUniversalMavelScriptCreator> creator = MakeOwned<TUniversalMavelScriptCreator>();
  creator->DoIt();
  manager->SetInterpretScript(static_cast<TInterpretScript*>(creator->GetOutput()));
  manager->SilentMode = true;
  manager->PrintToFileName = pdf.string();
  manager->SetInput(SampleMap());
  manager->DoIt();
  // The window's first drawing ends here, so the busy state below is under the test's control
  // alone.
  Settle();
  TInterpret* interpret = manager->GetInterpret();
  ASSERT_NE(interpret, nullptr);

  // The drawing is under way: the print waits, writing nothing.
  interpret->SetBusy(true);
  PostMessageTo(manager, MessageCode::PrintImageWindow, manager, nullptr);
  Settle();
  EXPECT_FALSE(std::filesystem::exists(pdf));
  // The drawing is over: the map is printed.
  interpret->SetBusy(false);
  // The request is not posted again. The one that was put off must come back by itself once the
  // interpret is free.
  Settle();
  EXPECT_GT(std::filesystem::exists(pdf) ? std::filesystem::file_size(pdf) : 0, 1000u);
  std::filesystem::remove(pdf);
  FreePrinter();
}

// A manager that only records what its window posts to it.
class TRecordingManager : public TFormToolManager {
  SULKA_CLASS(TRecordingManager, TFormToolManager)
 public:
  TRecordingManager() = default;
  std::vector<SeenMessage> seen;
  // The fields are copied, since the message does not outlive its handling. Marking each one as
  // handled without calling the base class means that nothing is carried out: no redraw, no print
  // and no close.
  void HandleMessage(TFenraMessage*& msg, bool& handled) override {
    seen.push_back(Fields(msg));
    handled = true;
  }
};

}  // namespace
SULKA_DEFINE_CLASS(TRecordingManager, "UiTests") {}
namespace {

// Looks through Qt's top-level windows for the one that belongs to the given manager. Null means
// that the window has gone, which the tests also use as a check.
TStandardImageForm* FormOf(TElement* manager) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* f = qobject_cast<TStandardImageForm*>(w); f && f->Manager() == manager) return f;
  return nullptr;
}

TEST_F(ImageWindowTest, WhatTheUserDoesIsPostedToTheManager) {
  auto* manager = new TRecordingManager();
  main->AddTool(manager);
  Settle();
  TStandardImageForm* form = FormOf(manager);
  ASSERT_NE(form, nullptr);
  QWidget* image = form->Image();
  form->activateWindow();
  // The activation is also set inside Qt, so the form counts as active even where the window
  // system does not grant the request above.
  QApplication::setActiveWindow(form);
  Settle();
  QWidget other;
  auto mouse = [&](QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held, QPoint at) {
    // The event carries the position both in the image and on the screen. It is sent to the image
    // straight away and not queued, so its message is already posted when the call returns.
    QMouseEvent e(type, QPointF(at), image->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(image, &e);
  };
  // Finds a menu action by its full text, including the & of its shortcut letter. A text that
  // matches nothing fails the row, which would otherwise just see no messages.
  auto action = [&](const char* text) {
    for (QAction* a : form->findChildren<QAction*>())
      if (a->text() == QString::fromUtf8(text)) {
        a->trigger();
        return;
      }
    ADD_FAILURE() << "no action " << text;
  };
  struct Row {
    const char* name;
    std::function<void()> act;
    std::vector<int32_t> codes;
    int32_t x = 0, y = 0;
    uint8_t button = 0;
    bool activated = true;
    uint16_t key = 0;
  };
  // The rows run in this order and build on each other. The second window takes the activation,
  // the next press and its release are marked as not activated, and the press after them is normal
  // again.
  const Row rows[] = {
      {"mouse down", [&] { mouse(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, {30, 40}); }, {67}, 30, 40},
      {"mouse move", [&] { mouse(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, {35, 45}); }, {69}, 35, 45},
      {"right mouse up", [&] { mouse(QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton, {5, 6}); }, {68}, 5, 6,
       1},
      {"after switching away the click is not activating",
       [&] {
         other.show();
         other.activateWindow();
         QApplication::setActiveWindow(&other);
         QApplication::processEvents();
         mouse(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, {7, 8});
       },
       {67}, 7, 8, 0, false},
      {"its mouse up neither", [&] { mouse(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, {7, 8}); }, {68},
       7, 8, 0, false},
      {"then clicks are again", [&] { mouse(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, {9, 9}); }, {67},
       9, 9},
      {"a key",
       [&] {
         QKeyEvent e(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
         // Keys go to the form and not to the image. F5 must arrive with key code 116, and its
         // position and button stay 0.
         QApplication::sendEvent(form, &e);
       },
       {66}, 0, 0, 0, true, 116},
      {"Storno", [&] { action("&Storno"); }, {66}, 0, 0, 0, true, 27},
      {"Přezobraz", [&] { action("&Přezobraz"); }, {9, 34}},
      {"Měřítko", [&] { action("&Měřítko"); }, {9, 48}},
      {"Vše ve výřezu", [&] { action("&Vše ve výřezu"); }, {9, 49}},
      {"Tiskni", [&] { action("&Tiskni"); }, {43}},
      {"the close box asks the manager", [&] { form->close(); }, {2}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    manager->seen.clear();
    row.act();
    Settle();
    std::vector<int32_t> codes;
    for (const SeenMessage& m : manager->seen) codes.push_back(m.code);
    EXPECT_EQ(codes, row.codes);
    // The failed comparison above does not stop the row, and back() may not be called on an empty
    // list.
    if (manager->seen.empty()) continue;
    const SeenMessage& last = manager->seen.back();
    EXPECT_EQ(last.receiver, HandleOf(manager));
    // Codes 66 to 69 are the key and mouse events, which carry a position, a button and a key. For
    // 66, the key, the activated field is not compared.
    if (last.code >= 66 && last.code <= 69) {
      EXPECT_EQ(last.x, row.x);
      EXPECT_EQ(last.y, row.y);
      EXPECT_EQ(last.button, row.button);
      EXPECT_EQ(last.key, row.key);
      if (last.code != 66) {
        EXPECT_EQ(last.activated, row.activated);
      }
    }
  }
  // The window stays until the manager ends it.
  EXPECT_EQ(FormOf(manager), form);
  // The close box sets this flag and posts its message. The form itself still exists, because the
  // recording manager did nothing with the request.
  EXPECT_TRUE(form->CloseFlag());
  // The manager will not close its window by itself here, so the test has it freed and lets Qt
  // finish the work.
  manager->SetFreeForm(true);
  QApplication::processEvents();
}

// Explorer objects dragged over the window: the window takes them outside
// the picture; the picture takes them, with its drag events, only while
// "Objekty z Exploreru" is checked. What is taken joins the input.
TEST_F(ImageWindowTest, DroppedExplorerObjectsJoinTheInput) {
  auto* manager = new TRecordingManager();
  main->AddTool(manager);
  auto* model = new TOwnerEntity();
  world->GetObjectModel()->SetNextElement(model);
  std::vector<TOwnerEntity*> layers;
  for (const char* name : {"A", "B", "C", "D"}) {
    layers.push_back(new TOwnerEntity());
    layers.back()->SetName(name);
    model->SetNextElement(layers.back());
  }
  // The envelope starts with layer A alone. The rows then add to the same envelope, so their
  // expected children depend on the rows before.
  manager->SetInput(layers[0]);
  Settle();
  TRectEntity* envelope = manager->GetEnvelope();
  ASSERT_NE(envelope, nullptr);
  TStandardImageForm* form = FormOf(manager);
  ASSERT_NE(form, nullptr);
  QWindow* window = form->windowHandle();
  ASSERT_NE(window, nullptr);
  // The events go to the window, so both points are given in the form's coordinates. The first is
  // 20, 30 on the image, the second lies on the scale label outside it.
  const QPoint onImage = form->Image()->mapTo(form, QPoint(20, 30));
  const QPoint onStatus = form->ScaleLabel()->mapTo(form, QPoint(2, 2));
  // Sent to the window as the window system does: Qt finds the widget.
  auto drag = [&](QEvent::Type type, QPoint at, QMimeData* data) {
    if (type == QEvent::DragLeave) {
      QDragLeaveEvent e;
      QApplication::sendEvent(window, &e);
    } else if (type == QEvent::Drop) {
      QDropEvent e(QPointF(at), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(window, &e);
    } else if (type == QEvent::DragEnter) {
      QDragEnterEvent e(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(window, &e);
    } else {
      QDragMoveEvent e(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(window, &e);
    }
  };
  auto dropAt = [&](QPoint at, TElement* e) {
    // The data has to live through all three events, as they are given a plain pointer. It is
    // freed when this function returns, after the drop has been handled.
    std::unique_ptr<QMimeData> data(ElementsMimeData({HandleOf(e)}));
    drag(QEvent::DragEnter, at, data.get());
    drag(QEvent::DragMove, at, data.get());
    drag(QEvent::Drop, at, data.get());
  };
  struct Row {
    const char* name;
    bool fromExplorer;
    std::function<void()> act;
    std::vector<int32_t> codes;
    std::vector<std::string> input;  // the envelope's children afterwards
  };
  // Code 36 comes exactly where an element joins the input. The other codes follow the drag over
  // the picture: 72 on entering, 73 on moving, 74 on dropping and 75 at the end, also when the
  // drag leaves without a drop.
  const Row rows[] = {
      {"on the picture, switched off", false, [&] { dropAt(onImage, layers[1]); }, {}, {"A"}},
      {"on the status line", false, [&] { dropAt(onStatus, layers[1]); }, {36}, {"A", "B"}},
      {"on the picture, switched on", true, [&] { dropAt(onImage, layers[2]); }, {72, 73, 74, 36, 75},
       {"A", "B", "C"}},
      {"what the input holds already", true, [&] { dropAt(onImage, layers[2]); }, {72, 73, 74, 75},
       {"A", "B", "C"}},
      {"the envelope itself", true, [&] { dropAt(onImage, envelope); }, {72, 73, 74, 75}, {"A", "B", "C"}},
      {"dragged over and away", true,
       [&] {
         std::unique_ptr<QMimeData> data(ElementsMimeData({HandleOf(layers[3])}));
         drag(QEvent::DragEnter, onImage, data.get());
         drag(QEvent::DragMove, onImage, data.get());
         drag(QEvent::DragLeave, onImage, data.get());
       },
       {72, 73, 75}, {"A", "B", "C"}},
      {"from another process", true,
       [&] {
         QMimeData data;
         // The handle is a real one, but the number before the colon marks the data as coming from
         // elsewhere. The drag is still reported, yet the element must not join.
         data.setData("application/x-sulka-elements", "1:" + QByteArray::number(HandleOf(layers[3])));
         drag(QEvent::DragEnter, onImage, &data);
         drag(QEvent::DragMove, onImage, &data);
         drag(QEvent::Drop, onImage, &data);
       },
       {72, 73, 74, 75}, {"A", "B", "C"}},
      {"on the picture, switched off again", false, [&] { dropAt(onImage, layers[3]); }, {}, {"A", "B", "C"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The action's state decides whether the picture accepts the drag. It is set for each row, so
    // no row depends on what the previous one left.
    form->FromExplorerAction()->setChecked(row.fromExplorer);
    manager->seen.clear();
    row.act();
    Settle();
    std::vector<int32_t> codes;
    for (const SeenMessage& m : manager->seen) codes.push_back(m.code);
    EXPECT_EQ(codes, row.codes);
    for (const SeenMessage& m : manager->seen) {
      EXPECT_EQ(m.receiver, HandleOf(manager));
      // The message names the element that joined, which by then must already be the envelope's
      // last child.
      if (m.code == 36) {
        EXPECT_EQ(m.data, HandleOf(envelope->GetElement(envelope->GetCount() - 1)));
      }
      // The position must come back in the image's coordinates, although the event was sent with
      // those of the window.
      if (m.code == 73) {
        EXPECT_EQ(QPoint(m.x, m.y), QPoint(20, 30));
      }
    }
    std::vector<std::string> input;
    for (TElement* e : envelope->Children()) input.push_back(e->GetName());
    EXPECT_EQ(input, row.input);
  }
  manager->SetFreeForm(true);
  QApplication::processEvents();
}

TEST_F(ImageWindowTest, DraggingTheFrameRedrawsOnceWhenReleased) {
  auto* manager = new TRecordingManager();
  main->AddTool(manager);
  Settle();
  TStandardImageForm* form = FormOf(manager);
  ASSERT_NE(form, nullptr);
  auto resized = [&] {
    int n = 0;
    for (const SeenMessage& m : manager->seen) n += m.code == CodeOf(MessageCode::WindowResized) ? 1 : 0;
    return n;
  };
  manager->seen.clear();
  // The start and end of the drag are called directly in place of the window system. Between them
  // no redraw request may be posted, however often the size changes.
  form->StartSizeMove();
  for (int step = 1; step <= 5; ++step) {
    // The form grows from 420 by 360 to 500 by 400. Each step is settled, so a request posted at
    // any one of them would be counted.
    form->resize(400 + 20 * step, 350 + 10 * step);
    Settle();
  }
  EXPECT_EQ(resized(), 0);
  // The picture follows the image at every step all the same.
  EXPECT_EQ(form->Picture()->Width(), form->Image()->width());
  EXPECT_EQ(form->Picture()->Height(), form->Image()->height());
  form->EndSizeMove();
  Settle();
  // The five steps together give one request, posted when the frame is let go.
  EXPECT_EQ(resized(), 1);
  // A resize outside a drag redraws at once; the same size again does not.
  form->resize(300, 300);
  Settle();
  EXPECT_EQ(resized(), 2);
  // The count stays at 2 because the size is already 300 by 300, so there is nothing to draw anew.
  form->resize(300, 300);
  Settle();
  EXPECT_EQ(resized(), 2);
  manager->SetFreeForm(true);
  QApplication::processEvents();
}

}  // namespace
}  // namespace sulka::testing
