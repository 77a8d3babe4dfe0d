/*
 * Checks what is drawn for error markers by recording each request to the device as a line of text
 * and comparing the whole list, so order matters as much as content. Marker puts a feature and its
 * marker into the layer, and Draw runs the interpret over the marker on a new device. Square, Box
 * and Append build the expected list from the sizes that Draw reports. The last two tests take
 * other routes: the standard script onto a recording canvas, and a text interpret onto a file.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "checks/framework/checktool.h"
#include "checks/framework/errorinterpret.h"
#include "core/elements/classbuilder.h"
#include "core/elements/owned.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "render/drawing/device.h"
#include "render/drawing/interpretscript.h"
#include "render/drawing/standardscript.h"
#include "render/drawing/textfiledevice.h"
#include "render/drawing/universal.h"
#include "render/recording_canvas.h"
#include "support/platform/headlessservices.h"

namespace sulka {
namespace {

// Writes down, in model coordinates, what an interpret asks of a device.
class TMarkerRecordingDevice : public TDevice {
  SULKA_CLASS(TMarkerRecordingDevice, TDevice)
 public:
  TMarkerRecordingDevice() = default;
  // Hands out the stored pen itself, so a change made through the pointer leaves no entry in
  // calls; only SetPen is recorded.
  TDevicePen* GetPen() override { return &pen; }
  TDeviceBrush* GetBrush() override { return &brush; }
  // Colour is written as six hex digits, then width and style number: grey, one wide, style 0
  // reads "pen 808080 1 0".
  void SetPen(const TDevicePen& p) override {
    pen = p;
    calls.push_back(fmt::format("pen {:06X} {} {}", p.Color, p.Width, int(p.Style)));
  }
  void SetBrush(const TDeviceBrush& b) override {
    brush = b;
    calls.push_back(fmt::format("brush {:06X} {}", b.Color, int(b.Style)));
  }
  // The g format drops trailing zeros and keeps six significant digits, so expected texts must be
  // made with the same format to match.
  void MoveTo(double x, double y) override { calls.push_back(fmt::format("M {:g},{:g}", x, y)); }
  void LineTo(double x, double y) override { calls.push_back(fmt::format("L {:g},{:g}", x, y)); }
  // Writes -1 as the vertex count for an element that is no TAreaElement, and 0 holes when there
  // is no hole collection.
  void PolyPolygon(TElement* e) override {
    auto* a = e->As<TAreaElement>();
    int holes = 0;
    if (a && a->GetHoles()) holes = a->GetHoles()->GetCount();
    calls.push_back(fmt::format("area {} holes {}", a ? a->GetCoordsCount() : -1, holes));
    // Kept only to compare identity. The element may be gone once drawing ends, so it must not be
    // dereferenced later.
    areas.push_back(e);
  }
  std::vector<std::string> calls;
  std::vector<TElement*> areas;
  TDevicePen pen;
  TDeviceBrush brush;
};
SULKA_DEFINE_CLASS(TMarkerRecordingDevice, "T_Tests") {}

// A page of 200 x 200 pixels at 1000 pixels a metre, centred on (50, 50).
TMarkerRecordingDevice* MakeDevice(double scale) {
  // The page rectangle and resolution are set before Recalculate, which is given the page to work
  // from. The caller owns the device.
  auto* d = new TMarkerRecordingDevice();
  d->GetPage()->PageRect = {0, 0, 200, 200};
  d->GetPage()->SetResolution(1000, 1000);
  d->GetProjection()->Recalculate({50, 50}, d->GetPage(), scale);
  return d;
}

// Adds two children to the layer, a plain feature and the marker, both given the same geometry.
// Leaving errX and errY at 0 makes a marker with no located fault.
TErrorGeometryElement* Marker(TEntity* layer, TGeometry* g, double errX = 0, double errY = 0) {
  auto* feature = new TGeometryElement();
  feature->SetGeometry(g);
  layer->SetNextElement(feature);
  auto* m = new TErrorGeometryElement();
  m->SetName("chyba");
  m->ErrX = errX;
  m->ErrY = errY;
  m->SetGeometry(g);
  layer->SetNextElement(m);
  return m;
}

TPolyLineElement* Line(std::initializer_list<TPointRec> points) {
  auto* l = new TPolyLineElement();
  for (const TPointRec& p : points) l->AddXY(p.X, p.Y);
  l->RecalculateBoundsFromCoords();
  return l;
}

// Pass an interpret to keep its state, such as Color, across calls; with none, a new one is used
// and dropped. The calls are returned as a copy because the device is destroyed on return.
std::vector<std::string> Draw(TElement* marker, double scale, double& small, double& large,
                              TErrorGeometryElementInterpret* interpret = nullptr) {
  Owned<TMarkerRecordingDevice> d(MakeDevice(scale));
  Owned<TErrorGeometryElementInterpret> own;
  if (!interpret) {
    own.reset(new TErrorGeometryElementInterpret());
    interpret = own.get();
  }
  interpret->Start(d.get());
  // The sizes are read after Start because they depend on the device's projection: 4 and 6 page
  // pixels turned into model units.
  small = interpret->SmallSize();
  large = interpret->LargeSize();
  EXPECT_DOUBLE_EQ(small, d->GetProjection()->PageToModelLength(4));
  EXPECT_DOUBLE_EQ(large, d->GetProjection()->PageToModelLength(6));
  interpret->SetInput(marker);
  interpret->DoIt();
  interpret->Finish();
  return d->calls;
}

// Here s is half the side. The outline ends with a move back to the centre, so a highlight can go
// on from the vertex: after the square at (40, 40), "L 60,40" draws the next segment.
std::vector<std::string> Square(double x, double y, double s) {
  return {fmt::format("M {:g},{:g}", x + s, y + s), fmt::format("L {:g},{:g}", x - s, y + s),
          fmt::format("L {:g},{:g}", x - s, y - s), fmt::format("L {:g},{:g}", x + s, y - s),
          fmt::format("L {:g},{:g}", x + s, y + s), fmt::format("M {:g},{:g}", x, y)};
}

// The box brings its own pen, so the pen line belongs to it. For a single point all five positions
// coincide but are still recorded.
std::vector<std::string> Box(double minX, double minY, double maxX, double maxY) {
  return {"pen 0000FF 1 2", fmt::format("M {:g},{:g}", minX, minY), fmt::format("L {:g},{:g}", maxX, minY),
          fmt::format("L {:g},{:g}", maxX, maxY), fmt::format("L {:g},{:g}", minX, maxY),
          fmt::format("L {:g},{:g}", minX, minY)};
}

void Append(std::vector<std::string>& to, const std::vector<std::string>& more) {
  to.insert(to.end(), more.begin(), more.end());
}

class ErrorInterpret : public ::testing::Test {
 protected:
  // Declared before the layer so that it is destroyed after it, and the services are still there
  // when the markers are freed.
  ScopedHeadlessServices services;
  Owned<TGeometryElementCollection> layer = MakeOwned<TGeometryElementCollection>();
};

// A located line marker at two zooms: grey line with squares of 6 and 4
// device pixels, the red square at the fault and the dotted box; zooming
// out makes every size in model units grow with the scale.
TEST_F(ErrorInterpret, LineMarkerAtTwoZooms) {
  // The fault sits on the middle vertex, so that vertex gets both a small grey square and the red
  // one.
  TErrorGeometryElement* m = Marker(layer.get(), Line({{40, 40}, {60, 40}, {60, 55}}), 60, 40);
  double previousLarge = 0;
  for (const double scale : {100.0, 200.0}) {
    SCOPED_TRACE(scale);
    double s = 0, l = 0;
    const auto calls = Draw(m, scale, s, l);
    std::vector<std::string> expected = {"pen 808080 1 0", "brush FFFFFF 0"};
    // The first vertex gets the large square and the others the small one, which shows where the
    // line starts.
    Append(expected, Square(40, 40, l));
    expected.push_back("L 60,40");
    Append(expected, Square(60, 40, s));
    expected.push_back("L 60,55");
    Append(expected, Square(60, 55, s));
    expected.push_back("pen 0000FF 3 0");
    // Twice the large size, 12 page pixels from centre to edge, so it stands clear around the
    // vertex squares.
    Append(expected, Square(60, 40, 2 * l));
    Append(expected, Box(40, 40, 60, 55));
    EXPECT_EQ(calls, expected);
    // Skipped in the first round, where there is nothing to compare with. Doubling the scale from
    // 100 to 200 must double the size.
    if (previousLarge > 0) {
      EXPECT_DOUBLE_EQ(l, 2 * previousLarge);
    }
    previousLarge = l;
  }
}

// A one-vertex line gets no highlight; a fault at X = 0 or Y = 0 no square.
TEST_F(ErrorInterpret, OneVertexLineAndUnlocatedFaults) {
  // The fault is one unit above the vertex, so the red square and the collapsed box cannot be
  // mistaken for each other.
  TErrorGeometryElement* one = Marker(layer.get(), Line({{45, 45}}), 45, 46);
  double s = 0, l = 0;
  auto calls = Draw(one, 100, s, l);
  std::vector<std::string> expected = {"pen 0000FF 3 0"};
  Append(expected, Square(45, 46, 2 * l));
  Append(expected, Box(45, 45, 45, 45));
  EXPECT_EQ(calls, expected);

  // One zero coordinate is enough to drop the square, even if the other is set; only the dotted
  // box is left.
  for (const auto& [x, y] : {std::pair{0.0, 46.0}, std::pair{45.0, 0.0}}) {
    TErrorGeometryElement* m = Marker(layer.get(), Line({{45, 45}}), x, y);
    EXPECT_EQ(Draw(m, 100, s, l), Box(45, 45, 45, 45));
  }
}

TEST_F(ErrorInterpret, PointMarker) {
  auto* p = new TPointElement();
  p->SetMinX(50);
  p->SetMinY(52);
  TErrorGeometryElement* m = Marker(layer.get(), p);
  double s = 0, l = 0;
  const auto calls = Draw(m, 100, s, l);
  // A cross with arms of twice the large size, then two squares around the point. All of it uses
  // the grey pen, because this marker has no located fault.
  std::vector<std::string> expected = {"pen 808080 3 0",
                                       "brush FFFFFF 0",
                                       fmt::format("M {:g},52", 50 - 2 * l),
                                       fmt::format("L {:g},52", 50 + 2 * l),
                                       fmt::format("M 50,{:g}", 52 - 2 * l),
                                       fmt::format("L 50,{:g}", 52 + 2 * l)};
  Append(expected, Square(50, 52, l));
  Append(expected, Square(50, 52, 2 * l));
  Append(expected, Box(50, 52, 50, 52));
  EXPECT_EQ(calls, expected);
}

// Areas are hatched in the interpret's colour with a thick outline; a
// multi-area part by part, a line-bounded area through a plain copy of its
// ring and holes that is gone after drawing.
TEST_F(ErrorInterpret, AreaMarkersHatchedPartByPart) {
  // Starts at the lower left corner and does not repeat it, which is why each part is recorded
  // with 4 vertices.
  auto square = [](double x, double y, double side) {
    auto* a = new TAreaElement();
    a->AddXY(x, y);
    a->AddXY(x + side, y);
    a->AddXY(x + side, y + side);
    a->AddXY(x, y + side);
    a->RecalculateBoundsFromCoords();
    return a;
  };
  auto* multi = new TMultiAreaElement();
  multi->SetNextElement(square(40, 40, 5));
  multi->SetNextElement(square(50, 50, 5));
  multi->RecalculateBounds();
  TErrorGeometryElement* m = Marker(layer.get(), multi);
  auto interpret = MakeOwned<TErrorGeometryElementInterpret>();
  // Set before drawing, so that the hatch and outline come out in this colour and not in the
  // default grey.
  interpret->Color = 0x00FF00;
  double s = 0, l = 0;
  auto calls = Draw(m, 100, s, l, interpret.get());
  std::vector<std::string> expected = {"brush 00FF00 4", "pen 00FF00 3 0", "area 4 holes 0", "area 4 holes 0"};
  // One box spans both parts, from the first one's corner at 40 to the second one's at 55.
  Append(expected, Box(40, 40, 55, 55));
  EXPECT_EQ(calls, expected);

  auto* ringLine = Line({{40, 40}, {48, 40}, {48, 48}, {40, 48}, {40, 40}});
  auto* bounded = new TPolyLineAreaElement();
  bounded->AddLine(ringLine, true);
  bounded->RecalculateBounds();
  TErrorGeometryElement* b = Marker(layer.get(), bounded);
  // Runs the steps by hand because Draw returns only the texts, and this check needs the element
  // that was passed to the device.
  Owned<TMarkerRecordingDevice> d(MakeDevice(100));
  interpret->Start(d.get());
  interpret->SetInput(b);
  interpret->DoIt();
  interpret->Finish();
  // Stops the test here if nothing was drawn, since the next line reads the first entry.
  ASSERT_EQ(d->areas.size(), 1u);
  EXPECT_NE(d->areas[0], bounded) << "drawn through a copy";
}

// The default colour is grey and stays once given.
TEST_F(ErrorInterpret, DefaultColourIsGrey) {
  auto interpret = MakeOwned<TErrorGeometryElementInterpret>();
  // 0 stands for no colour given, and the first drawing replaces it with the default.
  EXPECT_EQ(interpret->Color, 0);
  double s = 0, l = 0;
  Draw(Marker(layer.get(), Line({{40, 40}, {45, 45}})), 100, s, l, interpret.get());
  EXPECT_EQ(interpret->Color, 0x808080);
  // A layer is no marker: the interpret neither claims it nor goes into its children.
  EXPECT_FALSE(interpret->IsItsClass(layer.get()));
  EXPECT_FALSE(interpret->QGoInside(layer.get()));
}

// The standard interpret script takes the markers' interpret by name: a
// layer of markers drawn by the universal interpret shows the grey line and
// the dotted red box.
TEST_F(ErrorInterpret, DrawnThroughTheStandardScript) {
  Marker(layer.get(), Line({{40, 40}, {60, 40}}), 50, 40);
  // Lives to the end of the test, because the script used below is taken from its output.
  auto creator = MakeOwned<TUniversalMavelScriptCreator>();
  creator->DoIt();
  auto* script = creator->GetOutput()->As<TInterpretScript>();
  ASSERT_NE(script, nullptr);
  testing::TRecordingCanvas canvas({0, 0, 200, 200});
  auto* device = new TCanvasDevice();
  device->GetPage()->PageRect = {0, 0, 200, 200};
  device->GetProjection()->Recalculate({50, 50}, device->GetPage(), 1000);
  device->SetCanvas(&canvas);
  auto universal = MakeOwned<TUniversalInterpret>();
  universal->SetDevice(device);
  universal->SetScript(script);
  universal->SetInput(layer.get());
  universal->DoIt();
  // The device is taken out before it is freed, so that the universal interpret, which is
  // destroyed later, keeps no pointer to it.
  universal->SetDevice(nullptr);
  device->Free();
  // Looks for the exact text anywhere in the recording, so these checks say nothing about order.
  const auto has = [&](const std::string& call) {
    return std::find(canvas.Calls.begin(), canvas.Calls.end(), call) != canvas.Calls.end();
  };
  EXPECT_TRUE(has("SetPen 808080 1")) << "the grey highlight";
  EXPECT_TRUE(has(fmt::format("SetPenStyle {}", int(TPenStyle::psDot)))) << "the dotted box";
  EXPECT_TRUE(has("SetPen 0000FF 3")) << "the red position square";
}

TEST_F(ErrorInterpret, TextDeviceInterpretWritesOnlyOnATextFile) {
  // The process id in the name keeps test runs going on at the same time out of each other's
  // directory.
  const auto dir = std::filesystem::temp_directory_path() / fmt::format("sulka-tdi-{}", ::getpid());
  std::filesystem::create_directories(dir);
  const auto path = dir / "seznam.txt";
  TErrorGeometryElement* m = Marker(layer.get(), Line({{1, 1}, {2, 2}}));
  m->SetName("Úhel 12");
  auto text = MakeOwned<TTextFileDevice>();
  text->SetFileName(path.string());
  auto tdi = MakeOwned<TTextDeviceInterpret>();
  tdi->Start(text.get());
  tdi->NotInside = true;
  tdi->SetInput(m);
  tdi->DoIt();
  tdi->Finish();
  // Drawing is ended before the file is read back below.
  text->EndDrawing();
  // Binary mode keeps the carriage return and the single-byte letter as they were written, so the
  // comparison sees the raw bytes.
  std::ifstream in(path, std::ios::binary);
  const std::string written{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // The accented letter is two bytes in a UTF-8 source but must arrive as the single byte DA. The
  // escape ends there because h is no hex digit.
  EXPECT_EQ(written, "TDI: \xDAhel 12\r\n");

  // The same interpret and marker on a device that is no text file must leave no trace.
  Owned<TMarkerRecordingDevice> other(MakeDevice(100));
  tdi->Start(other.get());
  tdi->SetInput(m);
  tdi->DoIt();
  tdi->Finish();
  EXPECT_TRUE(other->calls.empty());
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace sulka
