// The check drawings of built areas on a recording canvas: what reaches the
// surface for each kind of area, and what is left out.

#include "render/drawing/areacheckinterprets.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/elements/owned.h"
#include "geometry/geometryclasses.h"
#include "platform/ui.h"
#include "recording_canvas.h"
#include "render/drawing/device.h"
#include "support/platform/headlessservices.h"

namespace sulka {
namespace {

using testing::TRecordingCanvas;

// The corners run anticlockwise from the lower left, and the expected Polygon strings spell out
// that order. The bounds are recalculated after the last corner because Centred reads them. The
// label point is not set here.
TAreaElement* Square(double minX, double minY, double side) {
  auto* a = new TAreaElement();
  a->AddXY(minX, minY);
  a->AddXY(minX + side, minY);
  a->AddXY(minX + side, minY + side);
  a->AddXY(minX, minY + side);
  a->RecalculateBoundsFromCoords();
  return a;
}

// Puts the label point in the middle of the bounds: for Square(-2, -2, 4) that is (0, 0), pixel
// 50,50, where the arms of the expected cross meet. It returns the same element so that a row can
// nest the call.
TAreaElement* Centred(TAreaElement* a) {
  a->SetAbsRefX((a->GetMinX() + a->GetMaxX()) / 2);
  a->SetAbsRefY((a->GetMinY() + a->GetMaxY()) / 2);
  return a;
}

// Page 100 x 100 pixels at 1 : 1000: a pixel is 0.1 model units, the page
// spans -5 .. 5 and its pixel 50,50 is the model origin.
TCanvasDevice* MakeDevice(TRecordingCanvas& canvas) {
  auto* device = new TCanvasDevice();
  device->GetPage()->PageRect = {0, 0, 100, 100};
  // At 10000 pixels a page unit and a scale of 1000, one pixel covers 1000 / 10000 = 0.1 model
  // units.
  device->GetPage()->SetResolution(10000, 10000);
  // The projection is worked out from the page, so the page's rectangle and resolution are set
  // first.
  device->GetProjection()->Recalculate({0, 0}, device->GetPage(), 1000);
  device->SetCanvas(&canvas);
  return device;
}

// The calls after the device's own start-up.
std::vector<std::string> Draw(TInterpret* interpret, TElement* input) {
  // The canvas outlives the device that draws on it: it is a local, and the device is freed before
  // the return.
  TRecordingCanvas canvas;
  TCanvasDevice* device = MakeDevice(canvas);
  interpret->Start(device);
  // Start has already reached the canvas by now. Without this clearing, its calls would stand in
  // front of those compared with the rows.
  canvas.Calls.clear();
  interpret->SetInput(input);
  interpret->DoIt();
  interpret->Finish();
  // The interpret lives on in the caller after this device is freed, so it must let go of the
  // pointer first.
  interpret->SetDevice(nullptr);
  device->Free();
  return canvas.Calls;
}

TEST(AreaCheckInterpretTest, WhatEachAreaDraws) {
  struct Row {
    const char* name;
    bool outline;
    // A factory rather than an element, so that each input is made inside the loop, once that
    // row's services exist.
    std::function<TElement*()> make;
    std::vector<std::string> calls;
  };
  // A model point lands on pixel (50 + 10x, 50 - 10y), so (-2, -2) becomes 30,70. Colours are
  // written blue, green, red: 0000FF is red and FFFF00 is cyan.
  const std::vector<std::string> square = {"SetPen 000000 1", "SetPenStyle 0", "Polygon 30,70 70,70 70,30 30,30"};
  // The square's label point is its centre, the model origin.
  const std::vector<std::string> cross = {"SetPen 0000FF 1", "SetPenStyle 0", "MoveTo 0,50",  "MoveTo 0,50",
                                          "LineTo 100,50",   "MoveTo 50,100", "MoveTo 50,100", "LineTo 50,0"};
  auto join = [](std::vector<std::vector<std::string>> parts) {
    std::vector<std::string> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  };
  // The call lists are compared whole, so order counts as well as content. The size limit is three
  // pixels, 0.3 model units here: a side of 0.29 is 2.9 pixels and is dropped, while 0.31 is 3.1
  // and ends at pixel 53.
  const std::vector<Row> rows = {
      {"plain area: cyan fill, black edge, red cross at its point", false, [] { return Centred(Square(-2, -2, 4)); },
       join({{"SetBrush FFFF00"}, square, cross})},
      {"outline only, in the area colour, no cross", true, [] { return Centred(Square(-2, -2, 4)); },
       {"SetBrush FFFF00 clear", "SetPen FFFF00 1", "SetPenStyle 0", "Polygon 30,70 70,70 70,30 30,30"}},
      {"area with a hole: both rings in one fill", false,
       [] {
         TAreaElement* a = Centred(Square(-2, -2, 4));
         // The hole runs the same way round as the outer ring and follows it in a single
         // PolyPolygon call.
         a->AddHole(Square(-1, -1, 2));
         return a;
       },
       join({{"SetBrush FFFF00", "SetPen 000000 1", "SetPenStyle 0",
              "PolyPolygon [ 30,70 70,70 70,30 30,30 ] [ 40,60 60,60 60,40 40,40 ]"},
             cross})},
      {"multi-area: part by part in the multi colour", false,
       [] {
         auto* m = new TMultiAreaElement();
         // Two parts in the same place give the whole sequence twice: brush, square and cross of
         // the first part come before anything of the second.
         m->AddElement(Centred(Square(-2, -2, 4)));
         m->AddElement(Centred(Square(-2, -2, 4)));
         return m;
       },
       join({{"SetBrush 0000FF"}, square, cross, {"SetBrush 0000FF"}, square, cross})},
      {"multi-area outline: parts in the area colour", true,
       [] {
         auto* m = new TMultiAreaElement();
         m->AddElement(Centred(Square(-2, -2, 4)));
         return m;
       },
       {"SetBrush FFFF00 clear", "SetPen FFFF00 1", "SetPenStyle 0", "Polygon 30,70 70,70 70,30 30,30"}},
      {"areas of a layer are found in it", true,
       [] {
         auto* layer = new TAreaString();
         layer->AddElement(Centred(Square(-2, -2, 4)));
         return layer;
       },
       {"SetBrush FFFF00 clear", "SetPen FFFF00 1", "SetPenStyle 0", "Polygon 30,70 70,70 70,30 30,30"}},
      {"under three pixels across: nothing", false, [] { return Square(0, 0, 0.29); }, {}},
      {"just over three pixels across: drawn", true, [] { return Square(0, 0, 0.31); },
       {"SetBrush FFFF00 clear", "SetPen FFFF00 1", "SetPenStyle 0", "Polygon 50,50 53,50 53,47 50,47"}},
      {"outside the page: nothing", false, [] { return Square(10, 10, 4); }, {}},
      {"a line is no area: nothing", false,
       [] {
         // The line crosses the middle of the page and is 20 pixels across, so neither its place
         // nor its size explains the empty result, which leaves its class.
         auto* l = new TPolyLineElement();
         l->AddXY(-1, -1);
         l->AddXY(1, 1);
         l->RecalculateBoundsFromCoords();
         return l;
       },
       {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // Made anew for each row, so the beep count starts from zero.
    ScopedHeadlessServices services;
    TAreaElementInterpret* interpret = r.outline ? new TAreaAsLineInterpret() : new TAreaElementInterpret();
    Owned<TElement> input(r.make());
    const std::vector<std::string> calls = Draw(interpret, input.get());
    EXPECT_EQ(calls, r.calls);
    EXPECT_EQ(services.ui.beeps, 0);
    // The checks above are EXPECTs, which carry on after a failure, so this line is reached and
    // the interpret is freed either way.
    interpret->Free();
  }
}

}  // namespace
}  // namespace sulka
