#include "geometry/projection.h"
#include "core/elements/classbuilder.h"

#include <bit>
#include <cmath>
#include <limits>

#include "core/elements/catalogue.h"
#include "core/elements/filer.h"
#include "core/base/strutil.h"
#include "geometry/rectentity.h"

namespace sulka {

namespace {
const char* const kUnit = "G_Projection";

constexpr double kDefaultVirtualScale = 5000;
constexpr double kInt32Max = 2147483647.0;
constexpr double kInt32Min = -2147483648.0;

void PutDouble(unsigned char* out, double v) {
  const auto bits = std::bit_cast<uint64_t>(v);
  for (int i = 0; i < 8; ++i) out[i] = static_cast<unsigned char>(bits >> (8 * i));
}
double TakeDouble(const unsigned char* in) {
  uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits |= static_cast<uint64_t>(in[i]) << (8 * i);
  return std::bit_cast<double>(bits);
}

// A rounded pixel count stored in 32 bits: values beyond the range stop at
// its ends instead of wrapping round to some pixel on the page.
int32_t ToInt32(double v) {
  if (std::isnan(v)) return 0;
  if (v >= kInt32Max) return INT32_MAX;
  if (v <= kInt32Min) return INT32_MIN;
  return static_cast<int32_t>(RoundHalfEven(v));
}

int32_t Saturate32(int64_t v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// Model offset over pixel size, clamped and rounded; 0 without a pixel size
// or when the quotient is no number.
int32_t ClampedPixel(double offset, double pixel) {
  if (pixel == 0) return 0;
  const double v = offset / pixel;
  if (std::isnan(v) || std::isinf(v)) return 0;
  return ToInt32(v);
}

int32_t RoundedLength(double d, double pixel) {
  if (pixel == 0) return 0;
  return ToInt32(d / pixel);
}
}  // namespace

SULKA_DEFINE_CLASS(TProjection, kUnit) {
  using C = TProjection;
  b.Float<&C::GetScale, &C::SetScale>("Scale");
  b.Float<&C::GetAngle, &C::SetAngle>("Angle");
  b.Float<&C::GetRotateCenter_X, &C::SetRotateCenter_X>("RotateCenter_X");
  b.Float<&C::GetRotateCenter_Y, &C::SetRotateCenter_Y>("RotateCenter_Y");
  b.Float<&C::GetVirtualScale, &C::SetVirtualScale>("VirtualScale");
  b.Float<&C::GetCenter_X, &C::SetCenter_X>("Center_X");
  b.Float<&C::GetCenter_Y, &C::SetCenter_Y>("Center_Y");
  b.Boolean<&C::GetIsOK>("IsOK");
  b.Float<&C::GetModelMinX>("ModelMinX").Never();
  b.Float<&C::GetModelMinY>("ModelMinY").Never();
  b.Float<&C::GetModelMaxX>("ModelMaxX").Never();
  b.Float<&C::GetModelMaxY>("ModelMaxY").Never();
}

SULKA_DEFINE_CLASS(TPageProjection, kUnit) {}

void RegisterProjectionModule() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TProjection::StaticClass());
  RegisterElementClass(TPageProjection::StaticClass());
}

// ---------------------------------------------------------------------------
// TProjection

void TProjection::SetAngle(double angle) {
  angle_ = angle;
  if (rotateCenterX_ == 0 && rotateCenterY_ == 0) {
    rotateCenterX_ = centerX_;
    rotateCenterY_ = centerY_;
  }
}

double TProjection::GetVirtualScale() {
  if (virtualScale_ == 0) virtualScale_ = kDefaultVirtualScale;
  return virtualScale_;
}

bool TProjection::GetIsOK() const {
  return !(centerX_ == 0 && centerY_ == 0) && scale_ > 0 && scale_ < kEmptyBoxBound;
}

double TProjection::GetModelMinX() const {
  TRectRec r;
  GetPageModelRect(r);
  return r.MinX;
}
double TProjection::GetModelMinY() const {
  TRectRec r;
  GetPageModelRect(r);
  return r.MinY;
}
double TProjection::GetModelMaxX() const {
  TRectRec r;
  GetPageModelRect(r);
  return r.MaxX;
}
double TProjection::GetModelMaxY() const {
  TRectRec r;
  GetPageModelRect(r);
  return r.MaxY;
}

void TProjection::Assign(const TElement* source) {
  auto* src = source ? const_cast<TElement*>(source)->As<TProjection>() : nullptr;
  if (!src || src == this) return;
  SetCenter({src->centerX_, src->centerY_});
  SetScale(src->scale_);
  virtualScale_ = src->GetVirtualScale();
  pixelX_ = src->pixelX_;
  pixelY_ = src->pixelY_;
  pixel_ = src->pixel_;
  originX_ = src->originX_;
  originY_ = src->originY_;
}

void TProjection::ReadData(FilerReader& r, TEntity* loader) {
  TOwnerElement::ReadData(r, loader);
  unsigned char raw[64];
  r.ReadBuffer(raw, sizeof raw);
  centerX_ = TakeDouble(raw);
  centerY_ = TakeDouble(raw + 8);
  scale_ = TakeDouble(raw + 16);
  virtualScale_ = TakeDouble(raw + 24);
  pixelX_ = TakeDouble(raw + 32);
  pixelY_ = TakeDouble(raw + 40);
  pixel_ = TakeDouble(raw + 48);
  originX_ = TakeDouble(raw + 56);
}

void TProjection::WriteData(FilerWriter& w) {
  TOwnerElement::WriteData(w);
  unsigned char raw[64];
  PutDouble(raw, centerX_);
  PutDouble(raw + 8, centerY_);
  PutDouble(raw + 16, scale_);
  PutDouble(raw + 24, virtualScale_);
  PutDouble(raw + 32, pixelX_);
  PutDouble(raw + 40, pixelY_);
  PutDouble(raw + 48, pixel_);
  PutDouble(raw + 56, originX_);
  w.WriteBuffer(raw, sizeof raw);
}

// ---------------------------------------------------------------------------
// TPageProjection

void TPageProjection::Recalculate(const TPointRec& center, T_Page* page, double scale) {
  centerX_ = center.X;
  centerY_ = center.Y;
  scale_ = scale;
  page_ = page;
  int32_t cx = 0;
  int32_t cy = 0;
  if (page) {
    // Halved in 64 bits: the extent of an extreme rectangle overflows 32.
    auto half = [](int32_t lo, int32_t hi) { return static_cast<int64_t>(hi) - lo; };
    if (page->UseDrawRect && page->CenterOnDrawRect) {
      const TPixelRect& d = page->DrawRect;
      cx = Saturate32(d.Left + half(d.Left, d.Right) / 2);
      cy = Saturate32(d.Top + half(d.Top, d.Bottom) / 2);
    } else {
      const TPixelRect& p = page->PageRect;
      cx = Saturate32(half(p.Left, p.Right) / 2);
      cy = Saturate32(half(p.Top, p.Bottom) / 2);
    }
    // A page without resolution has no pixel size; the conversions then
    // answer 0 instead of dividing by it.
    pixelX_ = page->HRes != 0 ? scale / page->HRes : 0;
    pixelY_ = page->VRes != 0 ? scale / page->VRes : 0;
    pixel_ = pixelX_ < pixelY_ ? pixelY_ : pixelX_;
  }
  originX_ = centerX_ - cx * pixelX_;
  originY_ = centerY_ + cy * pixelY_;
}

void TPageProjection::SetPage(T_Page* page) { Recalculate({centerX_, centerY_}, page, scale_); }

void TPageProjection::SetCenter(const TPointRec& center) { Recalculate(center, GetPage(), scale_); }

void TPageProjection::SetCenter_X(double x) { Recalculate({x, centerY_}, GetPage(), scale_); }

void TPageProjection::SetCenter_Y(double y) { Recalculate({centerX_, y}, GetPage(), scale_); }

void TPageProjection::SetScale(double scale) { Recalculate({centerX_, centerY_}, GetPage(), scale); }

void TPageProjection::PageToModelRect(int32_t left, int32_t top, int32_t right, int32_t bottom,
                                      TRectRec& rect) const {
  rect.MinX = PageXToModel(left);
  rect.MinY = PageYToModel(bottom);
  rect.MaxX = PageXToModel(right);
  rect.MaxY = PageYToModel(top);
}

void TPageProjection::GetPageModelRect(TRectRec& rect) const {
  const T_Page* page = GetPage();
  const TPixelRect p = page ? page->PageRect : TPixelRect{};
  PageToModelRect(p.Left, p.Top, p.Right, p.Bottom, rect);
}

void TPageProjection::GetDrawModelRect(TRectRec& rect) const {
  const T_Page* page = GetPage();
  if (page && page->UseDrawRect) {
    const TPixelRect& d = page->DrawRect;
    PageToModelRect(d.Left, d.Top, d.Right, d.Bottom, rect);
  } else {
    GetPageModelRect(rect);
  }
}

void TPageProjection::FitRect(const TRectRec& rect) {
  T_Page* page = GetPage();
  if (!page) return;
  // The page's right and bottom bounds are its size: it starts at pixel 0.
  const double width = page->PageRect.Right / page->HRes;
  const double height = page->PageRect.Bottom / page->VRes;
  if (!(std::isfinite(width) && std::isfinite(height)) || width == 0 || height == 0) return;
  const double sx = (rect.MaxX - rect.MinX) / width;
  const double sy = (rect.MaxY - rect.MinY) / height;
  const double scale = sx > sy ? sx : sy;
  const TPointRec center{rect.MinX + (rect.MaxX - rect.MinX) / 2, rect.MinY + (rect.MaxY - rect.MinY) / 2};
  if (!std::isfinite(scale) || !std::isfinite(center.X) || !std::isfinite(center.Y)) return;
  // A box without size (a point) or turned inside out (an empty box) gives
  // no scale: the view only moves to its centre, or stays.
  if (scale <= 0) {
    if (sx == 0 && sy == 0) Recalculate(center, page, scale_);
    return;
  }
  Recalculate(center, page, scale);
}

void TPageProjection::FitRectToPage(const TRectRec& rect, T_Page* page) {
  SetPage(page);
  FitRect(rect);
}

void TPageProjection::FitRectangleToPage(const TRectangle* rectangle, T_Page* page) {
  SetPage(page);
  if (!rectangle) return;
  FitRect({rectangle->GetMinX(), rectangle->GetMinY(), rectangle->GetMaxX(), rectangle->GetMaxY()});
}

void TPageProjection::SetDrawRectFromModel(const TRectRec& rect) {
  if (T_Page* page = GetPage()) page->SetDrawRect(ModelToPageRect(rect.MinX, rect.MinY, rect.MaxX, rect.MaxY));
}

int32_t TPageProjection::ModelXToPage(double x) const { return ClampedPixel(x - originX_, pixelX_); }

int32_t TPageProjection::ModelYToPage(double y) const { return ClampedPixel(originY_ - y, pixelY_); }

TPagePoint TPageProjection::ModelToPagePoint(double x, double y) const {
  if (pixelX_ == 0 || pixelY_ == 0) return {};
  return {RoundHalfEven((x - originX_) / pixelX_), RoundHalfEven((originY_ - y) / pixelY_)};
}

TPixelRect TPageProjection::ModelToPageRect(double minX, double minY, double maxX, double maxY) const {
  const TPagePoint topLeft = ModelToPagePoint(minX, maxY);
  const TPagePoint bottomRight = ModelToPagePoint(maxX, minY);
  return {Saturate32(topLeft.X), Saturate32(topLeft.Y), Saturate32(bottomRight.X), Saturate32(bottomRight.Y)};
}

int32_t TPageProjection::ModelToPageDX(double d) const { return RoundedLength(d, pixelX_); }

int32_t TPageProjection::ModelToPageDY(double d) const { return RoundedLength(d, pixelY_); }

void TPageProjection::ReadData(FilerReader& r, TEntity* loader) {
  TProjection::ReadData(r, loader);
  TElement* e = ReadReference(r, loader);
  T_Page* page = e ? e->As<T_Page>() : nullptr;
  page_ = page;
  // The file does not carry the origin's Y; it follows from the page.
  if (page) Recalculate({centerX_, centerY_}, page, scale_);
}

void TPageProjection::WriteData(FilerWriter& w) {
  TProjection::WriteData(w);
  WriteReference(w, GetPage());
}

}  // namespace sulka
