#pragma once
// A drawing surface in page pixels, as the printer and later the devices
// draw on it. The model libraries know only this interface; the Qt library
// implements it over a painter.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "geometry/drawstyles.h"
#include "geometry/page.h"

namespace sulka {

struct TPixelPoint {
  int32_t X = 0;
  int32_t Y = 0;
};

// The font texts are drawn with. Its pixel height follows from the point
// size and the pixels per inch of the surface it is used on.
struct TCanvasFont {
  std::string Name = "Arial";
  int32_t Size = 10;  // typographic points
  int32_t PixelsPerInch = 96;
  TColor Color = 0;
  TFontStyles Style = 0;
  // The character height in pixels, rounded as the platform does.
  int32_t PixelHeight() const;
};

class TCanvas {
 public:
  virtual ~TCanvas() = default;

  TCanvasFont Font;

  virtual void SetPen(TColor color, int32_t width) = 0;
  // A clear brush fills nothing.
  virtual void SetBrush(TColor color, bool clear) = 0;
  virtual void MoveTo(int32_t x, int32_t y) = 0;
  virtual void LineTo(int32_t x, int32_t y) = 0;
  virtual void Rectangle(const TPixelRect& rect) = 0;
  virtual void Polygon(const TPixelPoint* points, size_t count) = 0;
  // Text in UTF-8 with its top left corner at the point.
  virtual void TextOut(int32_t x, int32_t y, std::string_view text) = 0;
};

}  // namespace sulka
