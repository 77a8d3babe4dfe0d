/*
 * Draws the canvas's shapes either through a QPainter or, for thin lines and exclusive-mode
 * outlines on an unclipped, untransformed RGB888 picture, straight into the picture's bytes. The
 * setters only record pen and brush; Sync or ApplyFillOnly hands them over just before a painter
 * call, skipping what the painter already has. The shape methods ask WideXor and ThinLines which
 * way applies, fill first and then lay the outline over the fill. MoveTo, LineTo and Polyline
 * share the current point, and a pattern's phase runs on along the path. The bitmap class ties an
 * image, its painter and a canvas together, and must detach the canvas before the painter ends.
 */
#include "geometry/qt/qtcanvas.h"

#include <algorithm>
#include <vector>

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QPainterPath>
#include <QPen>
#include <QPolygon>
#include <QString>

namespace sulka {

namespace {
// Window colour values keep red in the low byte.
QColor ToQColor(TColor c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
// Alpha is dropped. Red 255, green 128, blue 0 gives 0x0080FF.
TColor FromQColor(QRgb c) { return qRed(c) | (qGreen(c) << 8) | (qBlue(c) << 16); }

Qt::PenStyle ToQtPenStyle(TPenStyle s) {
  switch (s) {
    case TPenStyle::psDash: return Qt::DashLine;
    case TPenStyle::psDot: return Qt::DotLine;
    case TPenStyle::psDashDot: return Qt::DashDotLine;
    case TPenStyle::psDashDotDot: return Qt::DashDotDotLine;
    case TPenStyle::psClear: return Qt::NoPen;
    default: return Qt::SolidLine;
  }
}

QPolygon ToPolygon(const TPixelPoint* points, size_t count) {
  QPolygon polygon;
  polygon.reserve(static_cast<qsizetype>(count));
  for (size_t i = 0; i < count; ++i) polygon << QPoint(points[i].X, points[i].Y);
  return polygon;
}

// Right and Bottom are exclusive, so the plain difference is the size: Left 2, Right 5 covers the
// three columns 2 to 4.
QRect ToQRect(const TPixelRect& r) { return QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top); }

// Both exclusive modes combine bits with what is already there, so the same drawing repeated
// restores it.
QPainter::CompositionMode ToCompositionMode(TPenMode mode) {
  switch (mode) {
    case TPenMode::pmXor: return QPainter::RasterOp_SourceXorDestination;
    case TPenMode::pmNotXor: return QPainter::RasterOp_NotSourceXorDestination;
    default: return QPainter::CompositionMode_SourceOver;
  }
}

// The runs of a one-pixel pattern, drawn and left out in turn, in pixels
// along the line: those of Qt's cosmetic pens, so that a pattern drawn in
// the exclusive modes looks as it does when copied.
struct DashRuns {
  // Runs at even indexes are drawn, those at odd ones left out. The period is the sum of the runs;
  // 0 stands for an unbroken line.
  const int32_t* runs = nullptr;
  int32_t count = 0;
  int32_t period = 0;
};

DashRuns DashPattern(TPenStyle style) {
  static constexpr int32_t kDot[] = {1, 2};
  static constexpr int32_t kDash[] = {4, 2};
  static constexpr int32_t kDashDot[] = {4, 2, 1, 2};
  static constexpr int32_t kDashDotDot[] = {4, 2, 1, 2, 1, 2};
  switch (style) {
    case TPenStyle::psDot: return {kDot, 2, 3};
    case TPenStyle::psDash: return {kDash, 2, 6};
    case TPenStyle::psDashDot: return {kDashDot, 4, 9};
    case TPenStyle::psDashDotDot: return {kDashDotDot, 6, 12};
    default: return {};
  }
}

// Reduces the step to one period, then takes off run after run until it falls inside one. For
// psDashDot, step 15 is 6 within the period of 9; less 4 and 2 that leaves 0, inside the third
// run, so it is drawn. Step 14 ends in the second run and is skipped.
bool DashOn(const DashRuns& dash, int64_t step) {
  if (dash.period == 0) return true;
  int64_t at = step % dash.period;
  for (int32_t k = 0; k < dash.count; ++k) {
    if (at < dash.runs[k]) return k % 2 == 0;
    at -= dash.runs[k];
  }
  return true;
}

// The steps of a line from its start to its end point.
int64_t LineSteps(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  // Widened before subtracting, since two 32-bit coordinates can lie further apart than 32 bits
  // hold. From (0, 0) to (7, 3) there are 7 steps.
  return std::max(std::abs(int64_t{x2} - x1), std::abs(int64_t{y2} - y1));
}
}  // namespace

// ---------------------------------------------------------------------------
// TQtCanvas

void TQtCanvas::Attach(QPainter* painter) {
  painter_ = painter;
  // Forgets what was last applied, because a painter that has just begun has its own default pen
  // and brush. Without this the comparison in ApplyPen could skip a pen the painter never got,
  // even when the same painter object is begun again.
  appliedPen_.reset();
  appliedBrush_.reset();
  ApplyPen();
  ApplyBrush();
}

void TQtCanvas::Sync() {
  ApplyPen();
  ApplyBrush();
}

void TQtCanvas::ApplyPen() {
  if (!painter_) return;
  const PenState state{penColor_, penWidth_, penStyle_, penMode_};
  if (appliedPen_ == state) return;
  appliedPen_ = state;
  QPen pen(ToQColor(penColor_));
  // Qt takes width 0 as a cosmetic pen that ignores the transform; the floor makes widths 0 and 1
  // draw alike.
  pen.setWidth(std::max(penWidth_, 1));
  pen.setStyle(ToQtPenStyle(penStyle_));
  painter_->setPen(pen);
  // The composition mode belongs to the painter, not the pen, so it also governs the fills, images
  // and texts drawn after a Sync.
  painter_->setCompositionMode(ToCompositionMode(penMode_));
}

void TQtCanvas::ApplyFillOnly() {
  if (!painter_) return;
  // Every pen of this mode draws as none once its style is clear.
  const PenState state{0, 0, TPenStyle::psClear, penMode_};
  // With colour and width zeroed in the state, shapes with different pens compare equal here and
  // successive fills touch nothing. The next ApplyPen for a visible pen sees a difference and puts
  // it back.
  if (appliedPen_ != state) {
    appliedPen_ = state;
    painter_->setPen(Qt::NoPen);
    painter_->setCompositionMode(ToCompositionMode(penMode_));
  }
  ApplyBrush();
}

void TQtCanvas::ApplyBrush() {
  if (!painter_) return;
  const BrushState state{brushColor_, brushStyle_, brushClear_};
  if (appliedBrush_ == state) return;
  appliedBrush_ = state;
  Qt::BrushStyle style = Qt::SolidPattern;
  switch (brushStyle_) {
    case TBrushStyle::bsHorizontal: style = Qt::HorPattern; break;
    case TBrushStyle::bsVertical: style = Qt::VerPattern; break;
    case TBrushStyle::bsFDiagonal: style = Qt::FDiagPattern; break;
    case TBrushStyle::bsBDiagonal: style = Qt::BDiagPattern; break;
    case TBrushStyle::bsCross: style = Qt::CrossPattern; break;
    case TBrushStyle::bsDiagCross: style = Qt::DiagCrossPattern; break;
    default: break;
  }
  // The clear flag wins over the brush style, which stays recorded for when the flag is lifted.
  painter_->setBrush(brushClear_ ? QBrush(Qt::NoBrush) : QBrush(ToQColor(brushColor_), style));
}

// Like the other setters this leaves the painter alone; the change takes effect at the next Sync
// or ApplyFillOnly.
void TQtCanvas::SetPenMode(TPenMode mode) { penMode_ = mode; }

void TQtCanvas::SetBrushStyle(TBrushStyle style) { brushStyle_ = style; }

void TQtCanvas::SetPen(TColor color, int32_t width) {
  penColor_ = color;
  penWidth_ = width;
}

void TQtCanvas::SetPenStyle(TPenStyle style) { penStyle_ = style; }

void TQtCanvas::SetBrush(TColor color, bool clear) {
  brushColor_ = color;
  brushClear_ = clear;
}

// After an exclusive-mode line from (0, 0) to (10, 0) on a picture, a move to (10, 0) keeps the
// step count at 10, so a dotted line goes on at 10 % 3 = 1, a gap. A move elsewhere starts the
// pattern afresh.
void TQtCanvas::MoveTo(int32_t x, int32_t y) {
  // A move to where the pen is goes on with the path: the devices move
  // before every piece of a line, and a dotted line keeps its pattern.
  if (position_ != QPoint(x, y)) dashStep_ = 0;
  position_ = QPoint(x, y);
}

// Each branch ends by moving the current point, also when nothing is drawn, so that the next piece
// starts where this one ended.
void TQtCanvas::LineTo(int32_t x, int32_t y) {
  const QPoint to(x, y);
  if (Reversible()) {
    if (penStyle_ == TPenStyle::psClear) {
      // draws nothing, as the painter's empty pen would
    } else if (QImage* image = XorLines()) {
      XorLine(*image, position_.x(), position_.y(), x, y);
    } else if (painter_) {
      Sync();
      const QPainter::CompositionMode mode = painter_->compositionMode();
      painter_->setCompositionMode(ToCompositionMode(penMode_));
      painter_->drawLine(position_, to);
      painter_->setCompositionMode(mode);
    }
    position_ = to;
    return;
  }
  if (QImage* image = ThinLines())
    ThinLine(*image, position_.x(), position_.y(), x, y);
  else if (painter_) {
    Sync();
    painter_->drawLine(position_, to);
  }
  position_ = to;
}

QImage* TQtCanvas::ThinLines() const {
  // A solid pen qualifies in every mode, a patterned one only in the exclusive modes. A clear pen,
  // or a patterned one when copying, yields nil and is left to the painter.
  if (penWidth_ > 1 || !(penStyle_ == TPenStyle::psSolid || (Reversible() && Dashed()))) return nullptr;
  return XorLines();
}

bool TQtCanvas::Dashed() const { return penWidth_ <= 1 && DashPattern(penStyle_).period != 0; }

QImage* TQtCanvas::XorLines() const {
  QImage* image = Image();
  // The pixel writers address bytes as red, green, blue and know neither clip nor transform, so
  // the picture must have that format and the painter neither of the two. Image has already ruled
  // out a null painter when the later tests run.
  return image && image->format() == QImage::Format_RGB888 && !painter_->hasClipping() &&
                 painter_->transform().isIdentity()
             ? image
             : nullptr;
}

void TQtCanvas::XorLine(QImage& image, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  // Strands side by side across the line's direction, centred on it: each
  // pixel belongs to one strand only.
  const int32_t width = std::max(penWidth_, 1);
  // The division truncates towards zero: width 3 gives offsets -1 to 1, width 4 gives -1 to 2, the
  // extra strand falling on the positive side.
  const int32_t first = -(width - 1) / 2;
  for (int32_t k = 0; k < width; ++k) ThinLine(image, x1, y1, x2, y2, true, first + k);
  // Counted on only after the last strand, so that all strands start at the same step.
  dashStep_ += LineSteps(x1, y1, x2, y2);
}

namespace {
// Calls plot(x, y, i) for step i of the line from (x1, y1) to (x2, y2)
// whose pixel lies on a picture of w x h, the end point left out with
// leaveEnd; offset shifts the line across its direction. Step i lies at
// major + i and minor + round(i * minor / major), halves away from the
// start: the same pixels for the same line anywhere.
template <class Plot>
void WalkLine(int64_t w, int64_t h, int32_t x1, int32_t y1, int32_t x2, int32_t y2, bool leaveEnd, int32_t offset,
              Plot&& plot) {
  const int64_t dx = int64_t{x2} - x1;
  const int64_t dy = int64_t{y2} - y1;
  const int64_t adx = dx < 0 ? -dx : dx;
  const int64_t ady = dy < 0 ? -dy : dy;
  const int64_t sx = dx < 0 ? -1 : 1;
  const int64_t sy = dy < 0 ? -1 : 1;
  // On an exact diagonal x is the major direction. The minor length is thus never greater than the
  // major one, which the stepping below relies on.
  const bool xMajor = adx >= ady;
  const int64_t major = xMajor ? adx : ady;
  const int64_t minor = xMajor ? ady : adx;
  // The steps whose major coordinate is on the picture.
  const int64_t start = xMajor ? x1 : y1;
  const int64_t step = xMajor ? sx : sy;
  const int64_t size = xMajor ? w : h;
  // Cuts the range of steps to those on the picture, so a long line costs only its visible part.
  // With x1 = -5, x2 = 200 and a width of 100, lo becomes 5 and hi 104, which are columns 0 and
  // 99.
  int64_t lo = 0, hi = major;
  if (step > 0) {
    lo = std::max<int64_t>(lo, -start);
    hi = std::min<int64_t>(hi, size - 1 - start);
  } else {
    lo = std::max<int64_t>(lo, start - (size - 1));
    hi = std::min<int64_t>(hi, start);
  }
  // A line of no length then has hi = -1 and plots nothing; with its end kept it plots its single
  // pixel.
  if (leaveEnd) hi = std::min<int64_t>(hi, major - 1);
  if (lo > hi) return;
  // Rounding is done in whole numbers over twice the major length: off is the rounded minor
  // distance and rem the remainder carried along. Starting rem at major adds the half that makes
  // halves round up.
  const int64_t den = 2 * major;
  int64_t off = 0;
  int64_t rem = major;
  if (major != 0 && lo != 0) {
    // Both lo and minor reach 2^32 on a line across the clamped range: the
    // product needs more than 64 bits. The quotient and remainder do not.
    const unsigned __int128 num = 2 * static_cast<unsigned __int128>(lo) * static_cast<uint64_t>(minor) +
                                  static_cast<uint64_t>(major);
    // Enters the walk at step lo with the state that stepping from 0 would have reached, so a cut
    // line keeps its pixels. With major 7, minor 3 and lo 4, num is 31 and den 14: off 2 and rem
    // 3, just as four steps give.
    off = static_cast<int64_t>(num / static_cast<uint64_t>(den));
    rem = static_cast<int64_t>(num % static_cast<uint64_t>(den));
  }
  for (int64_t i = lo; i <= hi; ++i) {
    const int64_t px = xMajor ? x1 + sx * i : x1 + sx * off + offset;
    const int64_t py = xMajor ? y1 + sy * off + offset : y1 + sy * i;
    // Only the major direction was cut beforehand; the minor one, with its offset, is tested per
    // pixel. The step handed on counts from the line's true start, so a pattern is not shifted by
    // the cut.
    if (px >= 0 && py >= 0 && px < w && py < h) plot(px, py, i);
    if (major != 0) {
      rem += 2 * minor;
      // One subtraction is enough, since 2 * minor never exceeds den.
      if (rem >= den) {
        rem -= den;
        ++off;
      }
    }
  }
}
}  // namespace

// Inverting the result of an XOR equals XOR with the inverted operand. For one byte, pen 0x0F on
// 0x3C gives 0x33, inverted 0xCC, and 0x3C ^ 0xF0 is 0xCC too. The inverted top byte does no harm,
// as the callers mask out three bytes.
TColor TQtCanvas::XorColour() const { return penMode_ == TPenMode::pmNotXor ? ~penColor_ : penColor_; }

void TQtCanvas::ThinLine(QImage& image, int32_t x1, int32_t y1, int32_t x2, int32_t y2, bool xorPixels,
                         int32_t minorOffset) {
  // Not-XOR is the XOR of the inverted colour.
  const TColor colour = xorPixels ? XorColour() : penColor_;
  const uint8_t r = colour & 0xFF;
  const uint8_t g = (colour >> 8) & 0xFF;
  const uint8_t b = (colour >> 16) & 0xFF;
  // A pattern counts its steps on from where the pen's path got to.
  const DashRuns dash = xorPixels && Dashed() ? DashPattern(penStyle_) : DashRuns{};
  uint8_t* bits = image.bits();
  // Qt pads rows to four bytes, so the stride can exceed three bytes a pixel: a row 5 pixels wide
  // takes 16 bytes, not 15.
  const int64_t stride = image.bytesPerLine();
  // An XOR line leaves out its end point, as the platform's lines do, so
  // that the sides of a band XOR each corner once.
  WalkLine(image.width(), image.height(), x1, y1, x2, y2, xorPixels, minorOffset,
           [&](int64_t px, int64_t py, int64_t i) {
             // The step count is only read here; XorLine and ThinRing advance it once the line is
             // done.
             if (dash.period != 0 && !DashOn(dash, dashStep_ + i)) return;
             uint8_t* pixel = bits + py * stride + 3 * px;
             if (xorPixels) {
               pixel[0] ^= r;
               pixel[1] ^= g;
               pixel[2] ^= b;
             } else {
               pixel[0] = r;
               pixel[1] = g;
               pixel[2] = b;
             }
           });
}

QImage* TQtCanvas::WideXor() const {
  return Reversible() && penWidth_ > 1 && penStyle_ != TPenStyle::psClear ? XorLines() : nullptr;
}

// Works in two passes: first it collects the pixels covered by sides and corners, each once, then
// it XORs the collected ones. XOR-ing while walking would undo pixels where strands, sides and
// corner squares overlap.
void TQtCanvas::WideXorRing(QImage& image, const TPixelPoint* points, size_t count, bool closed) {
  const int64_t w = image.width();
  const int64_t h = image.height();
  // One bit a pixel, rounded up to whole words: 100 x 50 pixels need 79 words.
  const size_t words = static_cast<size_t>((w * h + 63) / 64);
  // The buffer is kept while the word count stays the same, even for a picture of another shape.
  // That works only because every drawing leaves all bits clear.
  if (marks_.size() != words) marks_.assign(words, 0);
  marked_.clear();
  uint8_t* bits = image.bits();
  const int64_t stride = image.bytesPerLine();
  auto mark = [&](int64_t px, int64_t py, int64_t) {
    const uint64_t at = static_cast<uint64_t>(py * w + px);
    uint64_t& word = marks_[at >> 6];
    const uint64_t bit = uint64_t{1} << (at & 63);
    if (word & bit) return;
    word |= bit;
    // The byte offset is stored as well because the row padding keeps it from being simply three
    // times the bit index. The list lets the second pass visit the covered pixels instead of the
    // whole picture.
    marked_.push_back({at, static_cast<uint64_t>(py * stride + 3 * px)});
  };
  // Strands side by side across each side, and a square of the pen's width
  // on every corner so that the sides join without a notch.
  const int32_t width = penWidth_;
  const int32_t first = -(width - 1) / 2;
  auto side = [&](const TPixelPoint& a, const TPixelPoint& b) {
    for (int32_t k = 0; k < width; ++k) WalkLine(w, h, a.X, a.Y, b.X, b.Y, false, first + k, mark);
  };
  for (size_t i = 1; i < count; ++i) side(points[i - 1], points[i]);
  if (closed && count > 2) side(points[count - 1], points[0]);
  for (size_t i = 0; i < count; ++i)
    for (int32_t v = 0; v < width; ++v)
      for (int32_t u = 0; u < width; ++u) {
        // The square uses the same offsets as the strands, in both directions: width 3 covers the
        // vertex and one pixel on each side of it.
        const int64_t px = int64_t{points[i].X} + first + u, py = int64_t{points[i].Y} + first + v;
        if (px >= 0 && py >= 0 && px < w && py < h) mark(px, py, 0);
      }
  const TColor colour = XorColour();
  const uint8_t r = colour & 0xFF;
  const uint8_t g = (colour >> 8) & 0xFF;
  const uint8_t b = (colour >> 16) & 0xFF;
  for (const auto& [at, offset] : marked_) {
    uint8_t* pixel = bits + offset;
    pixel[0] ^= r;
    pixel[1] ^= g;
    pixel[2] ^= b;
    // Clearing the whole word loses nothing: its bits all belong to this ring, and the pass goes
    // by the list, not by the bits.
    marks_[at >> 6] = 0;
  }
  marked_.clear();
}

void TQtCanvas::ThinRing(QImage& image, const TPixelPoint* points, size_t count, bool closed) {
  // In XOR each segment leaves out its end point, which the next one starts
  // at: every corner of a ring is XOR-ed once.
  const bool xorPixels = Reversible();
  // Each ring starts its pattern anew, and the count then runs on round the corners from side to
  // side.
  dashStep_ = 0;
  auto segment = [&](const TPixelPoint& a, const TPixelPoint& b) {
    ThinLine(image, a.X, a.Y, b.X, b.Y, xorPixels);
    dashStep_ += LineSteps(a.X, a.Y, b.X, b.Y);
  };
  for (size_t i = 1; i < count; ++i) segment(points[i - 1], points[i]);
  // With two points the closing side would run back over the first and, in XOR, wipe out what lies
  // between them.
  if (closed && count > 2) segment(points[count - 1], points[0]);
}

// Callers must have checked the painter and that the brush is not clear; neither is tested here.
void TQtCanvas::FillPolygon(const TPixelPoint* points, size_t count) {
  ApplyFillOnly();
  fill_.resize(count);
  for (size_t i = 0; i < count; ++i) fill_[i] = QPoint(points[i].X, points[i].Y);
  painter_->drawPolygon(fill_.data(), static_cast<int>(count), Qt::OddEvenFill);
}

void TQtCanvas::Rectangle(const TPixelRect& rect) {
  // The right and bottom bounds lie outside the rectangle.
  if (!painter_) return;
  Sync();
  painter_->drawRect(QRect(QPoint(rect.Left, rect.Top), QPoint(rect.Right - 1, rect.Bottom - 1)));
}

void TQtCanvas::Ellipse(const TPixelRect& rect) {
  if (!painter_) return;
  Sync();
  // On a picture the outline is the pixel ring of the other shapes, so a
  // pattern runs on around it and XOR sets each pixel once.
  if (ThinLines() || WideXor()) {
    TCanvas::Ellipse(rect);
    return;
  }
  // On the painter's path an ellipse less than two pixels wide or high draws nothing.
  if (rect.Right - rect.Left < 2 || rect.Bottom - rect.Top < 2) return;
  painter_->drawEllipse(QRect(QPoint(rect.Left, rect.Top), QPoint(rect.Right - 1, rect.Bottom - 1)));
}

void TQtCanvas::Polygon(const TPixelPoint* points, size_t count) {
  if (!painter_ || !points || count == 0) return;
  if (QImage* image = WideXor()) {
    // The fill goes first, so that the outline ends up on top of it.
    if (!brushClear_) FillPolygon(points, count);
    WideXorRing(*image, points, count, true);
    return;
  }
  QImage* image = ThinLines();
  if (!image) {
    Sync();
    painter_->drawPolygon(ToPolygon(points, count), Qt::OddEvenFill);
    return;
  }
  if (!brushClear_) FillPolygon(points, count);
  ThinRing(*image, points, count, true);
}

void TQtCanvas::Polyline(const TPixelPoint* points, size_t count) {
  if (!painter_ || !points || count == 0) return;
  if (QImage* image = ThinLines())
    ThinRing(*image, points, count, false);
  else if (QImage* wide = WideXor())
    WideXorRing(*wide, points, count, false);
  else {
    Sync();
    painter_->drawPolyline(ToPolygon(points, count));
  }
  // A following LineTo goes on from the last vertex. The early return above leaves the current
  // point where it was.
  position_ = QPoint(points[count - 1].X, points[count - 1].Y);
}

// The points of all rings lie one after another: counts of 4 and 3 take points 0 to 3 and 4 to 6.
// The rings are filled as one path by the odd-even rule, so a ring inside another cuts a hole.
bool TQtCanvas::PolyPolygon(const TPixelPoint* points, const int32_t* counts, size_t rings) {
  if (!painter_ || !points || !counts) return false;
  QPainterPath path;
  path.setFillRule(Qt::OddEvenFill);
  const TPixelPoint* p = points;
  for (size_t r = 0; r < rings; ++r) {
    // The whole path is built before anything is drawn, so a negative count fails with the surface
    // untouched, and the casts in the outline loop further down rest on this test.
    if (counts[r] < 0) return false;
    if (counts[r] > 0) path.addPolygon(ToPolygon(p, static_cast<size_t>(counts[r])));
    path.closeSubpath();
    p += counts[r];
  }
  QImage* wide = WideXor();
  QImage* thin = wide ? nullptr : ThinLines();
  if (!thin && !wide) {
    Sync();
    painter_->drawPath(path);
    return true;
  }
  if (!brushClear_) {
    ApplyFillOnly();
    painter_->drawPath(path);
  }
  p = points;
  for (size_t r = 0; r < rings; ++r) {
    if (wide)
      WideXorRing(*wide, p, static_cast<size_t>(counts[r]), true);
    else
      ThinRing(*thin, p, static_cast<size_t>(counts[r]), true);
    p += counts[r];
  }
  return true;
}

void TQtCanvas::FillRect(const TPixelRect& rect) {
  if (!painter_ || brushClear_) return;
  // The colour is passed directly and a hatch style plays no part; Sync matters here for the
  // composition mode.
  Sync();
  painter_->fillRect(ToQRect(rect), ToQColor(brushColor_));
}

// Draws the frame in the brush's colour, not the pen's, and also when the brush is clear. The
// strips lie inside the bounds: with Left 2 and Right 6 the right one is column 5.
void TQtCanvas::FrameRect(const TPixelRect& rect) {
  if (!painter_ || rect.Right <= rect.Left || rect.Bottom <= rect.Top) return;
  Sync();
  const QColor c = ToQColor(brushColor_);
  const int w = rect.Right - rect.Left;
  const int h = rect.Bottom - rect.Top;
  painter_->fillRect(QRect(rect.Left, rect.Top, w, 1), c);
  painter_->fillRect(QRect(rect.Left, rect.Bottom - 1, w, 1), c);
  painter_->fillRect(QRect(rect.Left, rect.Top, 1, h), c);
  painter_->fillRect(QRect(rect.Right - 1, rect.Top, 1, h), c);
}

QImage* TQtCanvas::Image() const {
  // The device type has to be checked before the cast: a printer or PDF writer is a paint device
  // too, and for those the nil sends all drawing through the painter.
  if (!painter_ || !painter_->device() || painter_->device()->devType() != QInternal::Image) return nullptr;
  return static_cast<QImage*>(painter_->device());
}

TColor TQtCanvas::GetPixel(int32_t x, int32_t y) {
  QImage* image = Image();
  // The 0 returned off the picture, or without one, cannot be told from a black pixel.
  if (!image || !image->valid(x, y)) return 0;
  return FromQColor(image->pixel(x, y));
}

void TQtCanvas::SetPixel(int32_t x, int32_t y, TColor color) {
  QImage* image = Image();
  // Written into the image directly, so the pen mode has no effect on it.
  if (image && image->valid(x, y)) image->setPixelColor(x, y, ToQColor(color));
}

QFont TQtCanvas::MakeFont() const {
  QFont font(QString::fromStdString(Font.Name));
  // Sized in pixels, so Qt does not scale it by the device's resolution. Qt refuses sizes below 1,
  // hence the floor.
  font.setPixelSize(std::max(Font.PixelHeight(), 1));
  // Style is a set of bits, each at the position of its enum value.
  font.setBold(Font.Style & (1u << static_cast<int>(TFontStyle::fsBold)));
  font.setItalic(Font.Style & (1u << static_cast<int>(TFontStyle::fsItalic)));
  font.setUnderline(Font.Style & (1u << static_cast<int>(TFontStyle::fsUnderline)));
  font.setStrikeOut(Font.Style & (1u << static_cast<int>(TFontStyle::fsStrikeOut)));
  return font;
}

void TQtCanvas::TextOut(int32_t x, int32_t y, std::string_view text) {
  if (!painter_) return;
  // Must come before save: a pen applied after it would be lost at restore, while appliedPen_
  // still claimed the painter had it.
  Sync();
  const QFont font = MakeFont();
  painter_->save();
  painter_->setFont(font);
  painter_->setPen(ToQColor(Font.Color));
  const QFontMetrics metrics(font, painter_->device());
  // Moving the origin to the text's top left corner makes the rotation turn about that point; the
  // baseline then lies one ascent below it.
  painter_->translate(x, y);
  // Escapement counts tenths of a degree anticlockwise, while Qt turns clockwise: 900 becomes
  // rotate(-90).
  if (Font.Escapement != 0) painter_->rotate(-Font.Escapement / 10.0);
  painter_->drawText(QPoint(0, metrics.ascent()), QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
  painter_->restore();
}

int32_t TQtCanvas::TextWidth(std::string_view text) {
  // Measured for the device TextOut draws on, so that measured and drawn text agree.
  const QFontMetrics metrics(MakeFont(), painter_ ? painter_->device() : nullptr);
  return metrics.horizontalAdvance(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

int32_t TQtCanvas::TextHeight(std::string_view) {
  const QFontMetrics metrics(MakeFont(), painter_ ? painter_->device() : nullptr);
  return metrics.height();
}

int32_t TQtCanvas::TextDescent(std::string_view) {
  const QFontMetrics metrics(MakeFont(), painter_ ? painter_->device() : nullptr);
  return metrics.descent();
}

void TQtCanvas::Draw(int32_t x, int32_t y, const TBitmap& bitmap) {
  const auto* qt = dynamic_cast<const TQtBitmap*>(&bitmap);
  if (!painter_ || !qt) return;
  // Brings the composition mode up to date, so the image is combined as the pen mode says.
  Sync();
  painter_->drawImage(QPoint(x, y), qt->Image());
}

void TQtCanvas::StretchDraw(const TPixelRect& dest, const TBitmap& bitmap, const TPixelRect* source) {
  const auto* qt = dynamic_cast<const TQtBitmap*>(&bitmap);
  if (!painter_ || !qt) return;
  Sync();
  if (source)
    painter_->drawImage(ToQRect(dest), qt->Image(), ToQRect(*source));
  else
    painter_->drawImage(ToQRect(dest), qt->Image());
}

TPixelRect TQtCanvas::ClipRect() const {
  if (!painter_ || !painter_->device()) return {};
  // This is the whole device; a clip set on the painter is not taken into account.
  return {0, 0, painter_->device()->width(), painter_->device()->height()};
}

int32_t TQtCanvas::PixelsPerInchX() const {
  return painter_ && painter_->device() ? painter_->device()->logicalDpiX() : Font.PixelsPerInch;
}

int32_t TQtCanvas::PixelsPerInchY() const {
  return painter_ && painter_->device() ? painter_->device()->logicalDpiY() : Font.PixelsPerInch;
}

// ---------------------------------------------------------------------------
// TQtBitmap

TQtBitmap::TQtBitmap(int32_t width, int32_t height) : image_(width, height, QImage::Format_RGB888) {
  // When the memory is refused the painter is never begun and the canvas stays detached, so
  // drawing on it does nothing.
  if (image_.isNull()) return;
  image_.setDevicePixelRatio(1);
  painter_.begin(&image_);
  canvas_.Font.PixelsPerInch = image_.logicalDpiY();
  // Attach sets pen and brush at once, so the painter has to be active by now.
  canvas_.Attach(&painter_);
}

TQtBitmap::~TQtBitmap() {
  canvas_.Attach(nullptr);
  if (painter_.isActive()) painter_.end();
}

// Keeps the pixels common to both sizes and clears the new area: from 100 x 50 to 120 x 40 the
// last ten rows go and twenty columns of zeros come. If the copy fails, the old picture stays and
// is drawable again.
bool TQtBitmap::SetSize(int32_t width, int32_t height) {
  if (width == image_.width() && height == image_.height()) return true;
  if (width <= 0 || height <= 0) return false;
  canvas_.Attach(nullptr);
  // The image must not be replaced while a painter is active on it.
  if (painter_.isActive()) painter_.end();
  QImage resized = image_.copy(0, 0, width, height);
  const bool ok = !resized.isNull();
  if (ok) image_ = std::move(resized);
  if (!image_.isNull()) {
    painter_.begin(&image_);
    canvas_.Attach(&painter_);
  }
  return ok;
}

uint8_t* TQtBitmap::ScanLine(int32_t row) {
  if (row < 0 || row >= image_.height()) return nullptr;
  // The pointer leads into the image's own memory and does not outlast a change of size.
  return image_.scanLine(row);
}

namespace {
std::unique_ptr<TBitmap> MakeQtBitmap(int32_t width, int32_t height) {
  auto bitmap = std::make_unique<TQtBitmap>(width, height);
  if (bitmap->IsNull()) return nullptr;
  return bitmap;
}
}  // namespace

ServiceSet QtBitmapServices() { return ServiceSet().With<BitmapFactoryService>(&MakeQtBitmap); }

}  // namespace sulka
