// Overlays of the editors on the window's device: any overlay drawn twice
// leaves the picture byte for byte as it was, the device gets its own pen
// back and the window is told to show the picture after every drawing;
// pixel sizes follow the scale of the moment; the snap circle erases the
// circle it showed before.
#include "editing/editors/overlay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/elements/classbuilder.h"
#include "core/elements/message.h"
#include "core/elements/messagecodes.h"
#include "core/elements/owned.h"
#include "core/tools/tool.h"
#include "core/tools/world.h"
#include "geometry/geometryclasses.h"
#include "geometry/projection.h"
#include "geometry/qt/qtcanvas.h"
#include "render/drawing/bitmapdevice.h"
#include "render/recording_canvas.h"
#include "support/platform/headlessservices.h"
#include "ui/devicetool.h"

namespace sulka::testing {

// The window the editor's tool posts to: counts the pictures it was told
// to show.
class TOverlayWindow : public TTechnology {
  SULKA_CLASS(TOverlayWindow, TTechnology)
 public:
  TOverlayWindow() = default;
  int shown = 0;
  void HandleMessage(TFenraMessage*& msg, bool& handled) override {
    if (msg->Message == CodeOf(MessageCode::PictureChanged)) ++shown;
    handled = true;
  }
};
SULKA_DEFINE_CLASS(TOverlayWindow, "EditingTests") {}

namespace {

// A tool in a window drawing on the device at 1 : 1000, the origin in the
// page's middle (on the recording canvas 10 pixels a model unit).
struct OverlayFixture {
  explicit OverlayFixture(TCanvasDevice* device) : device(device) {
    world = new TWorld();
    window = new TOverlayWindow();
    world->SetNextElement(window);
    tool = new TDeviceTool();
    window->AddTool(tool);
    tool->SetDevice(device);
    device->GetProjection()->Recalculate({0, 0}, device->GetPage(), 1000);
  }
  ~OverlayFixture() {
    services.pump.ProcessMessages();
    world->Free();
  }
  int Shown() {
    services.pump.ProcessMessages();
    return window->shown;
  }

  ScopedHeadlessServices services;
  TCanvasDevice* device;
  // The running world delivers what is posted.
  TWorld* world = nullptr;
  TOverlayWindow* window = nullptr;
  TDeviceTool* tool = nullptr;
};

// The fixture on a canvas that records what it is asked to draw.
struct RecordedOverlay {
  RecordedOverlay() : f(Attached(new TCanvasDevice(), canvas)) {}
  static TCanvasDevice* Attached(TCanvasDevice* device, TRecordingCanvas& on) {
    device->SetCanvas(&on);
    return device;
  }
  TRecordingCanvas canvas;
  OverlayFixture f;
};

std::vector<uint8_t> Bytes(TBitmap& b) {
  std::vector<uint8_t> out;
  for (int32_t y = 0; y < b.Height(); ++y) out.insert(out.end(), b.ScanLine(y), b.ScanLine(y) + b.RowBytes());
  return out;
}

// The window's picture: a Qt bitmap behind the image device.
TImageCanvasDevice* PictureDevice(int32_t width, int32_t height) {
  Services().Install(QtBitmapServices());
  auto* device = new TImageCanvasDevice();
  std::unique_ptr<TBitmap> bitmap = CreateBitmap(width, height);
  if (!bitmap) return device;
  device->SetBitmap(bitmap.release());
  device->SetOwnsBitmap(true);
  return device;
}

TEST(Overlay, AnyOverlayDrawnTwiceLeavesThePictureAsItWas) {
  using Draw = std::function<void(TOverlayDrawing&, std::mt19937&)>;
  // Model points a little past the page (at 1 : 250 about 11 x 8 units
  // each way from the middle) on every side.
  auto model = [](std::mt19937& r) { return std::uniform_real_distribution<double>(-10, 10)(r); };
  auto pixel = [](std::mt19937& r) { return std::uniform_int_distribution<int32_t>(-20, 180)(r); };
  auto line = [&](std::mt19937& r) {
    Owned<TPolyLineElement> l(new TPolyLineElement());
    const int n = std::uniform_int_distribution<int>(2, 12)(r);
    for (int i = 0; i < n; ++i) l->AddXY(model(r), model(r));
    return l;
  };
  struct Overlay {
    const char* name;
    Draw draw;
  };
  const Overlay overlays[] = {
      {"edited line with markers", [&](TOverlayDrawing& o, std::mt19937& r) {
         auto l = line(r);
         o.SetPen(0x0000FF, 3);
         o.Device()->Polyline(l.get());
         o.SetPen(0x0000FF, 1);
         for (const TPointRec& p : l->Points()) o.Square(p.X, p.Y, 3);
       }},
      {"many markers", [&](TOverlayDrawing& o, std::mt19937& r) {
         auto l = line(r);
         o.Squares(l->Points(), 3);
       }},
      {"pen moves", [&](TOverlayDrawing& o, std::mt19937& r) {
         o.Device()->MoveTo(model(r), model(r));
         for (int k = 0; k < 5; ++k) o.Device()->LineTo(model(r), model(r));
       }},
      {"dotted line", [&](TOverlayDrawing& o, std::mt19937& r) {
         o.SetPen(0x00FF00, 1, TPenStyle::psDot);
         auto l = line(r);
         o.Device()->Polyline(l.get());
       }},
      {"rectangle", [&](TOverlayDrawing& o, std::mt19937& r) {
         o.Device()->Rectangle(model(r), model(r), model(r), model(r));
       }},
      {"band in pixels", [&](TOverlayDrawing& o, std::mt19937& r) {
         const int32_t x1 = pixel(r), y1 = pixel(r), x2 = pixel(r), y2 = pixel(r);
         o.Device()->MoveToDev(x1, y1);
         o.Device()->LineToDev(x2, y1);
         o.Device()->LineToDev(x2, y2);
         o.Device()->LineToDev(x1, y2);
         o.Device()->LineToDev(x1, y1);
       }},
      {"snap circle", [&](TOverlayDrawing& o, std::mt19937& r) {
         o.SetPen(0x0000FF, 1, TPenStyle::psDot);
         o.Circle(pixel(r), pixel(r), std::uniform_int_distribution<int32_t>(1, 60)(r));
       }},
      {"hatched area", [&](TOverlayDrawing& o, std::mt19937& r) {
         o.SetPen(0xFF0000, 3);
         o.SetBrush(0xFF0000, TBrushStyle::bsBDiagonal);
         auto l = line(r);
         l->AddXY(model(r), model(r));
         o.Device()->Polygon(l.get());
       }},
  };
  for (const Overlay& overlay : overlays)
    for (TPenMode mode : {TPenMode::pmXor, TPenMode::pmNotXor}) {
      const std::string name = std::string(overlay.name) + (mode == TPenMode::pmXor ? ", XOR" : ", not-XOR");
      SCOPED_TRACE(name);
      OverlayFixture f(PictureDevice(160, 120));
      TBitmap* picture = static_cast<TImageCanvasDevice*>(f.device)->GetBitmap();
      ASSERT_NE(picture, nullptr);
      f.device->GetProjection()->SetScale(250);
      f.device->SetPen({0x123456, 2, TPenStyle::psDash, TPenMode::pmCopy});
      f.device->SetBrush({0x654321, TBrushStyle::bsCross});
      int changed = 0;
      for (unsigned seed = 1; seed <= 6; ++seed) {
        for (int32_t y = 0; y < picture->Height(); ++y)
          for (int32_t i = 0; i < picture->RowBytes(); ++i)
            picture->ScanLine(y)[i] = static_cast<uint8_t>(i * 7 + y * 13 + seed);
        const std::vector<uint8_t> before = Bytes(*picture);
        std::mt19937 first(seed), second(seed);
        {
          TOverlayDrawing drawing(f.tool, 0x0080FF, 1, TPenStyle::psSolid, mode);
          overlay.draw(drawing, first);
        }
        changed += Bytes(*picture) != before;
        {
          TOverlayDrawing drawing(f.tool, 0x0080FF, 1, TPenStyle::psSolid, mode);
          overlay.draw(drawing, second);
        }
        EXPECT_TRUE(Bytes(*picture) == before) << "seed " << seed;
      }
      EXPECT_GT(changed, 0);
      // The device draws with its own pen and brush again.
      EXPECT_EQ(f.device->GetPen()->Mode, TPenMode::pmCopy);
      EXPECT_EQ(f.device->GetPen()->Color, 0x123456);
      EXPECT_EQ(f.device->GetPen()->Style, TPenStyle::psDash);
      EXPECT_EQ(f.device->GetBrush()->Style, TBrushStyle::bsCross);
      EXPECT_EQ(f.Shown(), 12);
    }
}

TEST(Overlay, PixelSizesFollowTheScaleOfTheMoment) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Row {
    const char* name;
    double scale;
    double pixels;
    double model;    // PixelsToModel(pixels)
    double length;   // a model length ...
    int32_t across;  // ... in pixels
  };
  const Row rows[] = {
      {"1 : 1000", 1000, 3, 0.3, 2, 20},
      {"zoomed out twice", 2000, 3, 0.6, 2, 10},
      {"zoomed in", 100, 5, 0.05, 0.25, 25},
      {"negative sizes count 0", 1000, -3, 0, -2, 0},
      {"sizes that are not numbers count 0", 1000, nan, 0, nan, 0},
      {"endless sizes count 0", 1000, inf, 0, inf, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    RecordedOverlay r;
    OverlayFixture& f = r.f;
    TCanvasDevice* device = f.device;
    device->GetProjection()->SetScale(row.scale);
    EXPECT_NEAR(PixelsToModel(device, row.pixels), row.model, 1e-12);
    EXPECT_EQ(ModelToPixels(device, row.length), row.across);
    TOverlayDrawing drawing(f.tool, 0, 1);
    EXPECT_NEAR(drawing.Pixels(row.pixels), row.model, 1e-12);
  }
  EXPECT_EQ(PixelsToModel(nullptr, 3), 0);
  EXPECT_EQ(ModelToPixels(nullptr, 3), 0);
}

// Markers are squares of a size in pixels about a model point, whatever
// the scale.
TEST(Overlay, SquareMarkers) {
  struct Row {
    const char* name;
    double scale, x, y, halfPixels;
    const char* drawn;
  };
  const Row rows[] = {
      {"at the origin", 1000, 0, 0, 3, "Polyline 53,47 47,47 47,53 53,53 53,47"},
      {"off the origin", 1000, 1, -1, 2, "Polyline 62,58 58,58 58,62 62,62 62,58"},
      {"zoomed in, the same pixels", 250, 0.25, 0, 3, "Polyline 63,47 57,47 57,53 63,53 63,47"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    RecordedOverlay r;
    r.f.device->GetProjection()->SetScale(row.scale);
    r.canvas.Calls.clear();
    {
      TOverlayDrawing drawing(r.f.tool, 0, 1);
      drawing.Square(row.x, row.y, row.halfPixels);
      drawing.Square(row.x, row.y, row.halfPixels);
    }
    EXPECT_EQ(r.canvas.Drawn(), (std::vector<std::string>{row.drawn, row.drawn}));
  }
}

// Many markers at once are the very pixels of one marker after another,
// at any scale; those wholly off the page are left out.
TEST(Overlay, SquaresAreTheSquareMarkers) {
  struct Row {
    const char* name;
    double scale;
    std::vector<TPointRec> centers;
    double halfPixels;
  };
  const Row rows[] = {
      {"apart", 250, {{0, 0}, {3.1, -2.2}, {-5, 4}}, 3},
      {"overlapping", 1000, {{0, 0}, {0.25, 0.1}, {0.5, 0.2}}, 3},
      {"a large one, zoomed out", 5000, {{1, 1}, {-20, 7}}, 5},
      {"at the edges and off the page", 250, {{-20, 0}, {20, 15}, {-400, 300}, {1e12, -1e12}}, 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<std::vector<uint8_t>> pictures;
    for (bool many : {false, true}) {
      OverlayFixture f(PictureDevice(160, 120));
      TBitmap* picture = static_cast<TImageCanvasDevice*>(f.device)->GetBitmap();
      ASSERT_NE(picture, nullptr);
      // A new bitmap's pixels are whatever its memory held: both pictures
      // start from the same ones.
      for (int32_t y = 0; y < picture->Height(); ++y)
        std::fill_n(picture->ScanLine(y), picture->RowBytes(), uint8_t{0});
      f.device->GetProjection()->SetScale(row.scale);
      {
        TOverlayDrawing drawing(f.tool, 0x0080FF, 1);
        if (many) drawing.Squares(row.centers, row.halfPixels);
        else
          for (const TPointRec& c : row.centers) drawing.Square(c.X, c.Y, row.halfPixels);
      }
      pictures.push_back(Bytes(*picture));
    }
    EXPECT_TRUE(pictures[0] == pictures[1]);
  }
}

// A tool without a device draws nothing and still has the window show its
// picture, which is harmless.
TEST(Overlay, AToolWithoutADeviceDrawsNothing) {
  ScopedHeadlessServices services;
  Owned<TWorld> world(new TWorld());
  auto* window = new TOverlayWindow();
  world->SetNextElement(window);
  auto* tool = new TDeviceTool();
  window->AddTool(tool);
  {
    TOverlayDrawing drawing(tool, 0, 1);
    EXPECT_EQ(drawing.Device(), nullptr);
    drawing.Circle(5, 5, 3);
    drawing.Square(5, 5, 3);
    drawing.SetPen(0, 3);
    EXPECT_EQ(drawing.Pixels(3), 0);
  }
  services.pump.ProcessMessages();
  EXPECT_EQ(window->shown, 1);
}

TEST(Overlay, TheSnapCircleErasesTheOneItShowed) {
  enum Op { Move, Forget, Zoom };
  struct Step {
    Op op;
    int32_t x = 0, y = 0;
    std::vector<std::string> drawn = {};
    int shown = 1;  // pictures the window is told to show
  };
  struct Row {
    const char* name;
    std::vector<Step> steps;
  };
  // Snap distance 0.5 units: 5 pixels at 1 : 1000, 10 at 1 : 500.
  const Row rows[] = {
      {"shown, moved, taken away",
       {{Move, 50, 40, {"Ellipse 45,35,56,46"}},
        {Move, 60, 30, {"Ellipse 45,35,56,46", "Ellipse 55,25,66,36"}},
        {Move, 0, 0, {"Ellipse 55,25,66,36"}},
        {Move, 0, 0, {}, 0}}},
      {"after a redraw nothing is erased",
       {{Move, 50, 40, {"Ellipse 45,35,56,46"}}, {Forget}, {Move, 20, 20, {"Ellipse 15,15,26,26"}}}},
      {"the radius is taken when no circle shows",
       {{Move, 50, 40, {"Ellipse 45,35,56,46"}},
        {Zoom},
        {Move, 50, 50, {"Ellipse 45,35,56,46", "Ellipse 45,45,56,56"}},
        {Move, 0, 0, {"Ellipse 45,45,56,56"}},
        {Move, 50, 50, {"Ellipse 40,40,61,61"}}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    RecordedOverlay r;
    TSnapCircle circle;
    int shown = 0;
    for (size_t i = 0; i < row.steps.size(); ++i) {
      const Step& s = row.steps[i];
      SCOPED_TRACE(i);
      r.canvas.Calls.clear();
      switch (s.op) {
        case Move:
          circle.Move(r.f.tool, s.x, s.y, 0.5, 0x0000FF);
          shown += s.shown;
          EXPECT_EQ(r.canvas.Drawn(), s.drawn);
          break;
        case Forget: circle.Forget(); break;
        case Zoom: r.f.device->GetProjection()->SetScale(500); break;
      }
      EXPECT_EQ(r.f.Shown(), shown);
    }
  }
}

// The circle is dotted, one pixel wide, XOR-ed, with a clear brush.
TEST(Overlay, TheSnapCirclesPen) {
  RecordedOverlay r;
  TRecordingCanvas& canvas = r.canvas;
  OverlayFixture& f = r.f;
  canvas.Calls.clear();
  canvas.PenModes.clear();
  TSnapCircle circle;
  circle.Move(f.tool, 50, 40, 0.5, 0x00FF00);
  std::vector<std::string> calls;
  for (const std::string& c : canvas.Calls)
    if (c.rfind("Set", 0) != 0 || c.rfind("SetPen ", 0) == 0 || c.rfind("SetPenStyle", 0) == 0 ||
        c.rfind("SetBrush ", 0) == 0)
      calls.push_back(c);
  ASSERT_GE(calls.size(), 4u);
  EXPECT_EQ(calls[0], "SetPen 00FF00 1");
  EXPECT_EQ(calls[1], "SetPenStyle 2");
  EXPECT_EQ(calls[2], "SetBrush 000000 clear");
  EXPECT_EQ(calls[3], "Ellipse 45,35,56,46");
  EXPECT_EQ(circle.Radius(), 5);
  // XOR while drawing; afterwards the device's copying pen is back.
  EXPECT_EQ(canvas.PenModes, (std::vector<TPenMode>{TPenMode::pmXor, TPenMode::pmCopy}));
}

}  // namespace
}  // namespace sulka::testing
