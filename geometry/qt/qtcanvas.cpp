#include "geometry/qt/qtcanvas.h"

#include <algorithm>

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPen>
#include <QPolygon>
#include <QString>

namespace sulka {

namespace {
// Window colour values keep red in the low byte.
QColor ToQColor(TColor c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
}  // namespace

void TQtCanvas::SetPen(TColor color, int32_t width) {
  if (!painter_) return;
  QPen pen(ToQColor(color));
  pen.setWidth(std::max(width, 1));
  painter_->setPen(pen);
}

void TQtCanvas::SetBrush(TColor color, bool clear) {
  if (!painter_) return;
  painter_->setBrush(clear ? QBrush(Qt::NoBrush) : QBrush(ToQColor(color)));
}

void TQtCanvas::MoveTo(int32_t x, int32_t y) { position_ = QPoint(x, y); }

void TQtCanvas::LineTo(int32_t x, int32_t y) {
  const QPoint to(x, y);
  if (painter_) painter_->drawLine(position_, to);
  position_ = to;
}

void TQtCanvas::Rectangle(const TPixelRect& rect) {
  // The right and bottom bounds lie outside the rectangle.
  if (painter_) painter_->drawRect(QRect(QPoint(rect.Left, rect.Top), QPoint(rect.Right - 1, rect.Bottom - 1)));
}

void TQtCanvas::Polygon(const TPixelPoint* points, size_t count) {
  if (!painter_ || !points || count == 0) return;
  QPolygon polygon;
  polygon.reserve(static_cast<qsizetype>(count));
  for (size_t i = 0; i < count; ++i) polygon << QPoint(points[i].X, points[i].Y);
  painter_->drawPolygon(polygon);
}

void TQtCanvas::TextOut(int32_t x, int32_t y, std::string_view text) {
  if (!painter_) return;
  QFont font(QString::fromStdString(Font.Name));
  font.setPixelSize(std::max(Font.PixelHeight(), 1));
  font.setBold(Font.Style & (1u << static_cast<int>(TFontStyle::fsBold)));
  font.setItalic(Font.Style & (1u << static_cast<int>(TFontStyle::fsItalic)));
  font.setUnderline(Font.Style & (1u << static_cast<int>(TFontStyle::fsUnderline)));
  font.setStrikeOut(Font.Style & (1u << static_cast<int>(TFontStyle::fsStrikeOut)));
  painter_->save();
  painter_->setFont(font);
  painter_->setPen(ToQColor(Font.Color));
  const QFontMetrics metrics(font, painter_->device());
  painter_->drawText(QPoint(x, y + metrics.ascent()),
                     QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
  painter_->restore();
}

}  // namespace sulka
