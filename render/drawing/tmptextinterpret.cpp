#include "render/drawing/tmptextinterpret.h"

#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "exchange/tmptext.h"
#include "geometry/geomath.h"
#include "geometry/textdescent.h"
#include "render/drawing/device.h"

namespace sulka {

using namespace GeoMath;

SULKA_DEFINE_CLASS(TTMPTextInterpret, "R_TmpText") {}

namespace {

constexpr TColor kCrossColour = 255;    // red
constexpr TColor kBoxColour = 65280;    // green
constexpr double kCrossHalf = 0.5;      // model units
constexpr int kSmallStrokePixels = 5;
// Arial's descent over its cell height (0.212 / 1.117 of the em), for a
// surface that does not measure its font.
constexpr double kDescentShare = 0.19;

bool IsTmpText(const TElement* e) { return e && &e->ClassType() == &TtmpText::StaticClass(); }

std::vector<std::string_view> SplitCrLf(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t from = 0;
  for (;;) {
    const size_t at = text.find("\r\n", from);
    if (at == std::string_view::npos) {
      lines.push_back(text.substr(from));
      return lines;
    }
    lines.push_back(text.substr(from, at - from));
    from = at + 2;
  }
}

}  // namespace

bool TTMPTextInterpret::IsItsClass(TElement* e) { return IsTmpText(e); }
bool TTMPTextInterpret::QProcessBefore(TElement* e) { return IsTmpText(e); }

void TTMPTextInterpret::Process(TElement* e) {
  auto* t = IsTmpText(e) ? static_cast<TtmpText*>(e) : nullptr;
  TDevice* d = GetDevice();
  if (!t || !d) return;
  const double x = t->GetX(), y = t->GetY();
  d->SetPen(TDevicePen{kCrossColour, 1, TPenStyle::psSolid});
  d->MoveTo(x - kCrossHalf, y);
  d->LineTo(x + kCrossHalf, y);
  d->MoveTo(x, y - kCrossHalf);
  d->LineTo(x, y + kCrossHalf);
  d->SetPen(TDevicePen{kBoxColour, 1, TPenStyle::psSolid});
  d->MoveTo(t->GetMinX(), t->GetMinY());
  d->LineTo(t->GetMaxX(), t->GetMinY());
  d->LineTo(t->GetMaxX(), t->GetMaxY());
  d->LineTo(t->GetMinX(), t->GetMaxY());
  d->LineTo(t->GetMinX(), t->GetMinY());

  TCanvas* canvas = d->GetHandle();
  if (t->TextSize == 0) {
    const int32_t ppi = canvas && canvas->PixelsPerInchY() > 0 ? canvas->PixelsPerInchY() : 96;
    t->TextSize = t->TextHeight / (10000.0 / (ppi * 1000.0 / 25.4));
  }
  const TPageProjection* projection = d->GetProjection();
  const double scale = projection ? projection->GetScale() : 0;
  if (!(scale > 0)) return;
  const double size = std::round(t->TextSize * 10000.0 / scale);
  if (!std::isfinite(size)) return;
  if (std::fabs(size) < 2) {
    d->SetPen(TDevicePen{static_cast<TColor>(t->TextColor), 1, TPenStyle::psSolid});
    d->MoveTo(x, y);
    d->LineTo(x + projection->PageToModelLength(kSmallStrokePixels), y);
    return;
  }
  if (!canvas) return;
  auto setFont = [&] {
    TCanvasFont f = canvas->Font;
    f.Name = t->FontName.empty() ? std::string("Arial") : t->FontName;
    f.Size = static_cast<int32_t>(std::fabs(size) > 10000 ? 10000 : size);
    f.Color = static_cast<TColor>(t->TextColor);
    f.Style = t->FontStyle;
    f.Escapement = 0;
    d->SetFont(f);
  };
  setFont();
  const double degrees = t->TextAngle * 180.0 / kPi;
  const std::vector<std::string_view> lines = SplitCrLf(t->Text);
  const double breaks = static_cast<double>(lines.size() - 1);

  // Height and descent of the font upright and at the angle: the block
  // stands on the reference point whatever the surface makes of the angle.
  // The surface gives the cell height and, where it measures its font, the
  // part of it below the base line; elsewhere the share of the cell that
  // the window fonts of drawings (Arial and its kin) keep under it.
  auto* measured = dynamic_cast<ITextDescent*>(canvas);
  auto metrics = [&](double& h, double& descent) {
    h = d->TextHeight(t->Text);
    descent = measured ? projection->PageToModelLength(measured->TextDescent(t->Text))
                       : h * kDescentShare;
  };
  double h0, d0, h1, d1;
  d->SetFontAngle(0);
  metrics(h0, d0);
  d->SetFontAngle(degrees);
  metrics(h1, d1);
  const double lift = h1 - d1 - (h0 - d0);

  const double up = DegToRad(degrees + 90);
  const double down = DegToRad(degrees - 90);
  TPointRec p{x, y};
  auto move = [&](double angle, double distance) {
    const TPointRec from = p;
    PolarPoint(from, p, angle, distance);
  };
  move(down, d0);
  move(up, (breaks + 1) * h0 + lift);
  for (size_t i = 0; i < lines.size(); ++i) {
    d->SetFontAngle(degrees);
    d->TextOut(lines[i], p.X, p.Y);
    if (i + 1 < lines.size()) {
      setFont();
      move(down, h0);
    }
  }
}

void RegisterTmpTextInterpretModule() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TTMPTextInterpret::StaticClass());
}

}  // namespace sulka
