#pragma once
// The output page: the pixel raster a device draws on. The devices fill the
// page rectangle and the resolution from their canvas, printer or bitmap;
// the page projection derives its pixel sizes and origin from them.

#include <cstdint>

#include "core/elements/element.h"
#include "geometry/drawstyles.h"

namespace sulka {

// A pixel rectangle; Y grows downwards.
struct TPixelRect {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Right = 0;
  int32_t Bottom = 0;
  bool operator==(const TPixelRect&) const = default;
};

class T_Page : public TOwnerElement {
  SULKA_CLASS(T_Page, TOwnerElement)
 public:
  T_Page() = default;

  // The colour the device clears the page with.
  TColor Color = 0;
  // Pixels per metre of the medium (a 200 dpi device has 7874.0157480314965).
  double HRes = 0;
  double VRes = 0;
  // Written directly by the devices from their canvas or bitmap size.
  TPixelRect PageRect;
  TPixelRect DrawRect;
  // Drawing is limited to the draw rectangle, and the drawn model rectangle
  // is the draw rectangle's.
  bool UseDrawRect = false;
  // With UseDrawRect, the projection's centre pixel is the draw rectangle's
  // centre instead of the page's.
  bool CenterOnDrawRect = false;

  int32_t GetWidth() const { return PageRect.Right - PageRect.Left; }
  int32_t GetHeight() const { return PageRect.Bottom - PageRect.Top; }
  double GetHRes() const { return HRes; }
  double GetVRes() const { return VRes; }

  void SetColor(TColor color) { Color = color; }
  void SetDrawRect(const TPixelRect& rect) { DrawRect = rect; }
  void SetResolution(double hRes, double vRes) {
    HRes = hRes;
    VRes = vRes;
  }
  // Copies everything from another page; anything else is ignored.
  void Assign(const TElement* source);

  void ReadData(FilerReader& r, TEntity* loader) override;
  void WriteData(FilerWriter& w) override;
};

void RegisterPageModule();

}  // namespace sulka
