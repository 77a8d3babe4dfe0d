#pragma once
// Error markers on the map: each faulty feature highlighted, the located
// position of the fault, and the extent of the marker, drawn in model
// coordinates through whatever device draws the map (the map window, a
// view, a printout, a bitmap). The standard interpret script takes the
// marker interpret by its class name. The text-device interpret lists
// elements on a text-file device.

#include <cstdint>

#include "render/drawing/interpret.h"

namespace sulka {

class TErrorGeometryElement;

class TErrorGeometryElementInterpret : public TRectInterpret {
  SULKA_CLASS(TErrorGeometryElementInterpret, TRectInterpret)
 public:
  TErrorGeometryElementInterpret() = default;

  // A colour value; 0 until the first marker, which makes it grey.
  int32_t Color = 0;

  bool QGoInside(TElement*) override { return false; }
  bool QProcessBefore(TElement* e) override;
  void Process(TElement* e) override;
  bool IsItsClass(TElement* e) override;
  // The base start, then the marker sizes for the device's present scale.
  void Start(TDevice* device) override;
  bool GoInsideAfterProcess(TElement*) override { return false; }

  // Half-sizes of the squares in model units: 4 and 6 device pixels.
  double SmallSize() const { return small_; }
  double LargeSize() const { return large_; }

 private:
  void DrawMarker(TErrorGeometryElement* marker);
  double small_ = 0;
  double large_ = 0;
};

// Writes "TDI: " and the element's name on a text-file device.
class TTextDeviceInterpret : public TInterpret {
  SULKA_CLASS(TTextDeviceInterpret, TInterpret)
 public:
  TTextDeviceInterpret() = default;
  void Process(TElement* e) override;
};

void RegisterErrorInterpretModule();

}  // namespace sulka
