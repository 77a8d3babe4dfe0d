#pragma once
// The drawing surface over a Qt painter.

#include <QPoint>

#include "geometry/canvas.h"

class QPainter;

namespace sulka {

class TQtCanvas final : public TCanvas {
 public:
  // The painter is not owned; nil draws nothing.
  void Attach(QPainter* painter) { painter_ = painter; }
  QPainter* Painter() const { return painter_; }

  void SetPen(TColor color, int32_t width) override;
  void SetBrush(TColor color, bool clear) override;
  void MoveTo(int32_t x, int32_t y) override;
  void LineTo(int32_t x, int32_t y) override;
  void Rectangle(const TPixelRect& rect) override;
  void Polygon(const TPixelPoint* points, size_t count) override;
  void TextOut(int32_t x, int32_t y, std::string_view text) override;

 private:
  QPainter* painter_ = nullptr;
  QPoint position_;
};

}  // namespace sulka
