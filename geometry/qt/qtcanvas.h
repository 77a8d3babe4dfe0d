#pragma once
// The drawing surface over a Qt painter, and the in-memory bitmap the
// devices draw on: a QImage of three bytes a pixel with its own painter.
// Every device of the program draws through this one surface, so fills,
// outlines and texts follow the same pixel rules everywhere (no
// antialiasing, device-pixel ratio 1).

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include <QImage>
#include <QPainter>
#include <QPoint>

#include "geometry/canvas.h"
#include "geometry/textdescent.h"
#include "platform/services.h"

namespace sulka {

class TQtCanvas final : public TCanvas, public ITextDescent {
 public:
  // The painter is not owned; nil draws nothing. The pen and brush set
  // before go over to the new painter.
  void Attach(QPainter* painter);
  QPainter* Painter() const { return painter_; }

  void SetPen(TColor color, int32_t width) override;
  void SetBrush(TColor color, bool clear) override;
  void MoveTo(int32_t x, int32_t y) override;
  void LineTo(int32_t x, int32_t y) override;
  void Rectangle(const TPixelRect& rect) override;
  void Polygon(const TPixelPoint* points, size_t count) override;
  void Ellipse(const TPixelRect& rect) override;
  void TextOut(int32_t x, int32_t y, std::string_view text) override;
  void SetPenStyle(TPenStyle style) override;
  void SetPenMode(TPenMode mode) override;
  void SetBrushStyle(TBrushStyle style) override;
  void Polyline(const TPixelPoint* points, size_t count) override;
  bool PolyPolygon(const TPixelPoint* points, const int32_t* counts, size_t rings) override;
  void FillRect(const TPixelRect& rect) override;
  void FrameRect(const TPixelRect& rect) override;
  TColor GetPixel(int32_t x, int32_t y) override;
  void SetPixel(int32_t x, int32_t y, TColor color) override;
  int32_t TextWidth(std::string_view text) override;
  int32_t TextHeight(std::string_view text) override;
  int32_t TextDescent(std::string_view text) override;
  void Draw(int32_t x, int32_t y, const TBitmap& bitmap) override;
  void StretchDraw(const TPixelRect& dest, const TBitmap& bitmap, const TPixelRect* source) override;
  TPixelRect ClipRect() const override;
  int32_t PixelsPerInchX() const override;
  int32_t PixelsPerInchY() const override;

 private:
  // Gives the painter the pen and brush last set, before it draws: the
  // picture's own pixel paths never need them.
  void Sync();
  void ApplyPen();
  void ApplyBrush();
  // The brush with no pen, for fills whose outline is set pixel by pixel:
  // the painter keeps that state from one fill to the next instead of
  // taking each shape's pen and giving it up again.
  void ApplyFillOnly();
  // Thin solid lines on a picture are set pixel by pixel, so that a line
  // gives the same pixels wherever the picture's edges cut it (a page
  // drawn in pieces then equals one drawn whole); so are thin patterned
  // lines in the exclusive modes, each pixel of a path XOR-ed once. The
  // picture they are set on, or nil.
  QImage* ThinLines() const;
  bool Reversible() const { return penMode_ != TPenMode::pmCopy; }
  // A dashed or dotted pen of one pixel; wider ones draw solid in the
  // exclusive modes, as the platform's pens do.
  bool Dashed() const;
  // With xorPixels the pen colour (in not-XOR its inverse) is XOR-ed into
  // the pixels, leaving out those the pattern skips; minorOffset
  // shifts the line across its direction (the strands of a wide XOR line).
  void ThinLine(QImage& image, int32_t x1, int32_t y1, int32_t x2, int32_t y2, bool xorPixels = false,
                int32_t minorOffset = 0);
  // A solid XOR line of the pen's width, each pixel XOR-ed exactly once, so
  // that the same line drawn again restores the picture.
  QImage* XorLines() const;
  void XorLine(QImage& image, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  void ThinRing(QImage& image, const TPixelPoint* points, size_t count, bool closed);
  // The colour XOR-ed into the pixels: the pen's, in not-XOR its inverse.
  TColor XorColour() const;
  // A line or ring of a wider pen in the exclusive modes on a picture:
  // every pixel its sides and corners cover is XOR-ed once, so the joins
  // of a path neither vanish nor double.
  QImage* WideXor() const;
  void WideXorRing(QImage& image, const TPixelPoint* points, size_t count, bool closed);
  // Fills without outline when the outline is drawn thin.
  void FillPolygon(const TPixelPoint* points, size_t count);
  QImage* Image() const;
  QFont MakeFont() const;

  QPainter* painter_ = nullptr;
  QPoint position_;
  TColor penColor_ = 0;
  int32_t penWidth_ = 1;
  TPenStyle penStyle_ = TPenStyle::psSolid;
  TPenMode penMode_ = TPenMode::pmCopy;
  TBrushStyle brushStyle_ = TBrushStyle::bsSolid;
  TColor brushColor_ = 0xFFFFFF;
  bool brushClear_ = false;
  // What the painter was last given: drawings that switch pens for every
  // piece (a highlight's dotted sides and solid vertex squares) would
  // otherwise build a new platform pen and brush each time. Every other
  // change of the painter's pen or mode is undone where it is made.
  struct PenState {
    TColor color;
    int32_t width;
    TPenStyle style;
    TPenMode mode;
    bool operator==(const PenState&) const = default;
  };
  struct BrushState {
    TColor color;
    TBrushStyle style;
    bool clear;
    bool operator==(const BrushState&) const = default;
  };
  std::optional<PenState> appliedPen_;
  std::optional<BrushState> appliedBrush_;
  // Steps of the pen's path since the last move, where a pattern goes on.
  int64_t dashStep_ = 0;
  // The pixels a wide ring covers, one bit each, and those marked so far
  // (bit index, byte offset); all clear between drawings.
  std::vector<uint64_t> marks_;
  std::vector<std::pair<uint64_t, uint64_t>> marked_;
  // The vertices of the shape being filled, kept between fills so that a
  // map of many small areas does not allocate for each.
  std::vector<QPoint> fill_;
};

class TQtBitmap final : public TBitmap {
 public:
  // Check IsNull: the memory may be refused.
  TQtBitmap(int32_t width, int32_t height);
  ~TQtBitmap() override;
  bool IsNull() const { return image_.isNull(); }

  int32_t Width() const override { return image_.width(); }
  int32_t Height() const override { return image_.height(); }
  bool SetSize(int32_t width, int32_t height) override;
  TCanvas& Canvas() override { return canvas_; }
  uint8_t* ScanLine(int32_t row) override;
  const QImage& Image() const { return image_; }

 private:
  QImage image_;
  QPainter painter_;
  TQtCanvas canvas_;
};

// The devices' bitmaps as Qt images.
ServiceSet QtBitmapServices();

}  // namespace sulka
