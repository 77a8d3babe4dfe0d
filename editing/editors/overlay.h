#pragma once
// What an editor shows over the map while it works (the edited geometry,
// its markers, the snap circle) is drawn straight onto the picture of the
// window's device with a reversible pen (XOR or not-XOR), so that the same
// drawing again takes it away and the map beneath needs no redraw: an
// editor erases before every change and draws after it. Sizes the user
// sees are pixels, turned into model lengths through the page projection
// when they are used, so they look the same at every scale.

#include <cstdint>
#include <span>

#include "core/elements/element.h"
#include "core/elements/owned.h"
#include "geometry/coordinate.h"
#include "geometry/geometryclasses.h"
#include "render/drawing/device.h"

namespace sulka {

class TDeviceTool;

// The model length of the pixels at the device's present scale; 0 without
// a projection, and for a size that is negative or not finite.
double PixelsToModel(TDevice* device, double pixels);
// The pixels of a model length at the present scale, rounded; 0 likewise.
int32_t ModelToPixels(TDevice* device, double length);
// The model point of a window pixel; false without a projection.
bool PageToModel(TDevice* device, int32_t px, int32_t py, double& x, double& y);

// One drawing of an overlay on the tool's device. While it lasts the device
// draws with the reversible pen (and a clear brush); at its end the device
// has its own pen and brush back, so the map drawn later is not XOR-ed,
// and the tool's owners are told to show the picture (message 52).
class TOverlayDrawing {
 public:
  TOverlayDrawing(TDeviceTool* tool, TColor color, int32_t width, TPenStyle style = TPenStyle::psSolid,
                  TPenMode mode = TPenMode::pmXor);
  ~TOverlayDrawing();
  TOverlayDrawing(const TOverlayDrawing&) = delete;
  TOverlayDrawing& operator=(const TOverlayDrawing&) = delete;

  // Nil when the tool has no device: there is nothing to draw on.
  TDevice* Device() const { return device_.get(); }
  // Another pen within the same drawing; the mode stays.
  void SetPen(TColor color, int32_t width, TPenStyle style = TPenStyle::psSolid);
  void SetBrush(TColor color, TBrushStyle style);
  // The model length of the pixels now.
  double Pixels(double pixels) const { return PixelsToModel(device_.get(), pixels); }
  // A circle of the radius about the point, all in window pixels.
  void Circle(int32_t x, int32_t y, int32_t radius);
  // The square marker of the half-size in pixels about the model point:
  // the closed path (x + s, y + s), (x - s, y + s), (x - s, y - s),
  // (x + s, y - s) and back to the first corner, in the pen of the moment.
  void Square(double x, double y, double halfPixels);
  // The same marker about each of the points, those wholly off the page
  // left out: the same pixels as Square, in pen moves of the device, so
  // that a line of thousands of vertices keeps up with the mouse.
  void Squares(std::span<const TPointRec> centers, double halfPixels);

 private:
  ElementRef<TDeviceTool> tool_;
  // The path of the markers, made once for all of them.
  Owned<TPolyLineElement> square_;
  ElementRef<TDevice> device_;
  TPenMode mode_;
  TDevicePen pen_;
  TDeviceBrush brush_;
  bool hadPen_ = false;
  bool hadBrush_ = false;
};

// The circle about the mouse that shows how far snapping reaches: dotted,
// one pixel wide, in window pixels. Position (0, 0) stands for none.
class TSnapCircle {
 public:
  // Erases the circle shown, if any, and draws one about the pixel
  // position; (0, 0) only erases. The radius is the distance in pixels at
  // the scale of the moment, taken anew whenever no circle is shown.
  void Move(TDeviceTool* tool, int32_t x, int32_t y, double distance, TColor color);
  // After the window was redrawn the circle's pixels are gone: nothing is
  // erased on the next move.
  void Forget() { x_ = y_ = 0; }
  bool Shown() const { return x_ != 0 || y_ != 0; }
  int32_t Radius() const { return radius_; }

 private:
  int32_t x_ = 0;
  int32_t y_ = 0;
  int32_t radius_ = 0;
};

}  // namespace sulka
