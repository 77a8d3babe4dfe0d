#pragma once
// The one drawing surface in page pixels that the printer, the windows, the
// in-memory bitmaps and the band pieces share. The model libraries know only
// this interface; the Qt library implements it over a painter, so the same
// pixel rules hold on every device.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "geometry/drawstyles.h"
#include "geometry/page.h"
#include "platform/services.h"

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
  // The direction of the text base line, in tenths of a degree counter-
  // clockwise on the screen.
  int32_t Escapement = 0;
  // The character height in pixels, rounded as the platform does.
  int32_t PixelHeight() const;
};

class TBitmap;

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
  // Text in UTF-8 with its top left corner at the point, turned about that
  // corner by the font's escapement.
  virtual void TextOut(int32_t x, int32_t y, std::string_view text) = 0;

  // The pen style; psClear draws no outline.
  virtual void SetPenStyle(TPenStyle) {}
  // Copy, XOR or not-XOR, for pen and brush alike.
  virtual void SetPenMode(TPenMode) {}
  // Hatched brushes; canvases that cannot hatch fill solid.
  virtual void SetBrushStyle(TBrushStyle) {}
  // An open line through the points.
  virtual void Polyline(const TPixelPoint* points, size_t count);
  // All rings filled at once, even-odd, so inner rings are holes; every
  // ring is outlined. False when the surface could not draw them.
  virtual bool PolyPolygon(const TPixelPoint* points, const int32_t* counts, size_t rings);
  // The ellipse that fills the rectangle (right and bottom outside),
  // outlined with the pen and filled with the brush; a circle of radius r
  // about (x, y) is {x - r, y - r, x + r + 1, y + r + 1}. Nothing when the
  // rectangle is not at least two pixels each way. Drawn as a polygon of
  // short edges unless the surface has its own.
  virtual void Ellipse(const TPixelRect& rect);
  // The rectangle (right and bottom outside) in the brush colour, no outline.
  virtual void FillRect(const TPixelRect&) {}
  // A one-pixel frame of the rectangle in the brush colour.
  virtual void FrameRect(const TPixelRect&) {}
  virtual TColor GetPixel(int32_t, int32_t) { return 0; }
  virtual void SetPixel(int32_t, int32_t, TColor) {}
  virtual int32_t TextWidth(std::string_view) { return 0; }
  virtual int32_t TextHeight(std::string_view) { return 0; }
  // The picture with its top left corner at the point.
  virtual void Draw(int32_t, int32_t, const TBitmap&) {}
  // The picture (or the given part of it) stretched into the rectangle.
  virtual void StretchDraw(const TPixelRect&, const TBitmap&, const TPixelRect* = nullptr) {}
  // The drawable surface in pixels and its resolution.
  virtual TPixelRect ClipRect() const { return {}; }
  virtual int32_t PixelsPerInchX() const { return Font.PixelsPerInch; }
  virtual int32_t PixelsPerInchY() const { return Font.PixelsPerInch; }
};

// An in-memory picture of three bytes a pixel with a canvas to draw on it.
class TBitmap {
 public:
  virtual ~TBitmap() = default;
  virtual int32_t Width() const = 0;
  virtual int32_t Height() const = 0;
  // Keeps what lies in both sizes; false when the memory was refused.
  virtual bool SetSize(int32_t width, int32_t height) = 0;
  virtual TCanvas& Canvas() = 0;
  // The pixel row, three bytes a pixel; nil outside the picture.
  virtual uint8_t* ScanLine(int32_t row) = 0;
  const uint8_t* ScanLine(int32_t row) const { return const_cast<TBitmap*>(this)->ScanLine(row); }
  // Bytes of one row without the padding.
  int32_t RowBytes() const { return 3 * Width(); }
};

// Makes the bitmaps of the devices; the Qt library installs its own.
// Answers nil when the memory for the picture cannot be had.
using BitmapFactory = std::unique_ptr<TBitmap> (*)(int32_t width, int32_t height);
struct BitmapFactoryService {
  using Value = BitmapFactory;
  static constexpr std::string_view kName = "BitmapFactory";
};
// Nil without a factory, for an empty size, or when the memory is refused.
std::unique_ptr<TBitmap> CreateBitmap(int32_t width, int32_t height);

}  // namespace sulka
