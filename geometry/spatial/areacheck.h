#pragma once
// What the two check drawings of built areas show, apart from the device
// that shows it: filled areas with their holes and a cross at the reference
// point, or the outlines only. The interprets of the drawing layer hand each
// element to these routines with a surface of their own.

#include <cstdint>

#include "geometry/coordinate.h"

namespace sulka {

class TElement;
class TAreaElement;

// A surface in model coordinates. Colours are platform colour values (red
// in the low byte).
class IAreaCheckSurface {
 public:
  virtual ~IAreaCheckSurface() = default;
  virtual void SetBrush(int32_t color, bool clear) = 0;
  virtual void SetPen(int32_t color, int32_t width) = 0;
  // The area filled together with its holes.
  virtual void PolyPolygon(TAreaElement& area) = 0;
  virtual void MoveTo(double x, double y) = 0;
  virtual void LineTo(double x, double y) = 0;
  virtual void Beep() = 0;
};

struct TAreaCheckStyle {
  int32_t Color = 16776960;   // cyan
  int32_t MultiColor = 255;   // red
  bool Outline = false;       // outlines only, no fill and no cross
};

// Whether the check drawing handles the element (areas of every kind).
bool AreaCheckHandles(const TElement* e);
// Whether the area is drawn: its larger box side reaches the given model
// length (3 page pixels) and its box meets the visible rectangle.
bool AreaCheckVisible(TAreaElement* area, double minModelSize, const TRectRec& visible);
// Draws one area (a multi-area part by part); a failure only beeps.
void DrawAreaCheck(TAreaElement* area, const TAreaCheckStyle& style, IAreaCheckSurface& surface);

}  // namespace sulka
