#pragma once
// Projections from model coordinates (metres, Y up) to page pixels (Y down)
// for a map scale and a model centre. TProjection is the part shared with
// the view projection of print desktops; TPageProjection converts for one
// output page. The conversions do not rotate: the devices turn geometry
// about the rotation centre before converting.
//
// The conversions run for every vertex drawn, so they read only the values
// derived when centre, scale or page last changed, never the page itself.

#include <cstdint>

#include "core/elements/element.h"
#include "geometry/coordinate.h"
#include "geometry/page.h"

namespace sulka {

class TRectangle;

// A page pixel as a projection answers it before it is clipped: far model
// points give coordinates outside the 32-bit range of the page.
struct TPagePoint {
  int64_t X = 0;
  int64_t Y = 0;
  bool operator==(const TPagePoint&) const = default;
};

class TProjection : public TOwnerElement {
  SULKA_CLASS(TProjection, TOwnerElement)
 public:
  TProjection() = default;

  // --- virtual operations ---
  virtual void GetPageModelRect(TRectRec& rect) const = 0;
  virtual void GetDrawModelRect(TRectRec& rect) const = 0;
  virtual void SetCenter(const TPointRec& center) = 0;
  virtual void SetCenter_X(double x) = 0;
  virtual void SetCenter_Y(double y) = 0;
  virtual void SetScale(double scale) = 0;
  // Chooses centre and scale so that the model rectangle fills the page.
  virtual void FitRect(const TRectRec& rect) = 0;
  virtual void SetDrawRectFromModel(const TRectRec& rect) = 0;

  // --- published values ---
  double GetScale() const { return scale_; }
  double GetAngle() const { return angle_; }
  // Rotation in radians. A projection without a rotation centre turns about
  // its present model centre from now on.
  void SetAngle(double angle);
  double GetRotateCenter_X() const { return rotateCenterX_; }
  double GetRotateCenter_Y() const { return rotateCenterY_; }
  void SetRotateCenter_X(double x) { rotateCenterX_ = x; }
  void SetRotateCenter_Y(double y) { rotateCenterY_ = y; }
  // The scale symbol sizes are computed at; 0 stands for (and becomes) 5000.
  double GetVirtualScale();
  void SetVirtualScale(double scale) { virtualScale_ = scale; }
  double GetCenter_X() const { return centerX_; }
  double GetCenter_Y() const { return centerY_; }
  // Centred somewhere and at a usable scale.
  bool GetIsOK() const;
  double GetModelMinX() const;
  double GetModelMinY() const;
  double GetModelMaxX() const;
  double GetModelMaxY() const;

  // --- derived values ---
  // Model metres per pixel on each axis, and the larger of the two.
  double GetPixelX() const { return pixelX_; }
  double GetPixelY() const { return pixelY_; }
  double GetPixel() const { return pixel_; }
  // The model X of pixel column 0 and the model Y of pixel row 0.
  double GetOriginX() const { return originX_; }
  double GetOriginY() const { return originY_; }

  // Centre and scale through the setters, the symbol scale and the derived
  // values; the rotation stays.
  virtual void Assign(const TElement* source);

  void ReadData(FilerReader& r, TEntity* loader) override;
  void WriteData(FilerWriter& w) override;

 protected:
  double angle_ = 0;
  double rotateCenterX_ = 0;
  double rotateCenterY_ = 0;
  double centerX_ = 0;
  double centerY_ = 0;
  double scale_ = 0;
  double virtualScale_ = 0;
  double pixelX_ = 0;
  double pixelY_ = 0;
  double pixel_ = 0;
  double originX_ = 0;
  double originY_ = 0;
};

class TPageProjection : public TProjection {
  SULKA_CLASS(TPageProjection, TProjection)
 public:
  TPageProjection() = default;

  // The page is not owned; a page freed elsewhere reads nil.
  T_Page* GetPage() const { return page_.get(); }
  void SetPage(T_Page* page);
  // Stores centre, page and scale and derives pixel sizes and origin. Every
  // setter of centre, scale or page ends here.
  void Recalculate(const TPointRec& center, T_Page* page, double scale);

  void GetPageModelRect(TRectRec& rect) const override;
  void GetDrawModelRect(TRectRec& rect) const override;
  void SetCenter(const TPointRec& center) override;
  void SetCenter_X(double x) override;
  void SetCenter_Y(double y) override;
  void SetScale(double scale) override;
  // A page without size or resolution leaves the projection as it was.
  void FitRect(const TRectRec& rect) override;
  void FitRectToPage(const TRectRec& rect, T_Page* page);
  void FitRectangleToPage(const TRectangle* rectangle, T_Page* page);
  void SetDrawRectFromModel(const TRectRec& rect) override;

  // --- pixel to model ---
  double PageXToModel(double px) const { return px * pixelX_ + originX_; }
  double PageYToModel(double py) const { return originY_ - py * pixelY_; }
  void PageToModelPoint(double px, double py, double& x, double& y) const {
    x = PageXToModel(px);
    y = PageYToModel(py);
  }
  // Min below max: the bottom row gives MinY.
  void PageToModelRect(int32_t left, int32_t top, int32_t right, int32_t bottom, TRectRec& rect) const;

  // --- model to pixel ---
  // Clamped to the 32-bit range, then rounded; 0 without a pixel size or
  // when the arithmetic fails.
  int32_t ModelXToPage(double x) const;
  int32_t ModelYToPage(double y) const;
  // Rounded without clamping; (0, 0) when either pixel size is 0.
  TPagePoint ModelToPagePoint(double x, double y) const;
  // Left and top from (MinX, MaxY), right and bottom from (MaxX, MinY).
  // A page rectangle holds 32-bit pixels: values beyond them stop at the
  // range's ends.
  TPixelRect ModelToPageRect(double minX, double minY, double maxX, double maxY) const;

  // --- lengths ---
  int32_t ModelToPageDX(double d) const;
  int32_t ModelToPageDY(double d) const;
  int32_t ModelToPageLength(double d) const { return ModelToPageDY(d); }
  double PageToModelDX(double n) const { return n * pixelX_; }
  double PageToModelLength(double n) const { return n * pixel_; }

  void ReadData(FilerReader& r, TEntity* loader) override;
  void WriteData(FilerWriter& w) override;

 private:
  ElementRef<T_Page> page_;
};

void RegisterProjectionModule();

}  // namespace sulka
