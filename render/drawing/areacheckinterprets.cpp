/*
 * Draws a check picture of areas: the interpreter picks the elements it handles, and Process hands
 * an area, with the two colours and the outline choice, to DrawAreaCheck. That code draws on an
 * IAreaCheckSurface and not on a device, so a small adapter passes its strokes on to the TDevice.
 * The second class shares all of this and differs in its Outline answer.
 */
#include "render/drawing/areacheckinterprets.h"

#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "geometry/geometryclasses.h"
#include "geometry/spatial/areacheck.h"
#include "platform/ui.h"
#include "render/drawing/device.h"

namespace sulka {

namespace {
const char* const kUnit = "T_AreasFromLines";

// Hands the check drawing's strokes to a device, in model units.
class TDeviceSurface : public IAreaCheckSurface {
 public:
  explicit TDeviceSurface(TDevice& device) : device_(device) {}
  void SetBrush(int32_t color, bool clear) override {
    device_.SetBrush(TDeviceBrush{static_cast<TColor>(color), clear ? TBrushStyle::bsClear : TBrushStyle::bsSolid});
  }
  void SetPen(int32_t color, int32_t width) override {
    device_.SetPen(TDevicePen{static_cast<TColor>(color), width, TPenStyle::psSolid});
  }
  void PolyPolygon(TAreaElement& area) override { device_.PolyPolygon(&area); }
  void MoveTo(double x, double y) override { device_.MoveTo(x, y); }
  void LineTo(double x, double y) override { device_.LineTo(x, y); }
  void Beep() override { ReportBeep(); }

 private:
  TDevice& device_;
};
}  // namespace

bool TAreaElementInterpret::IsItsClass(TElement* e) { return AreaCheckHandles(e); }

bool TAreaElementInterpret::QGoInside(TElement* e) {
  return e && !e->Is<TAreaElement>() && TRectInterpret::QGoInside(e);
}

bool TAreaElementInterpret::QProcessBefore(TElement* e) {
  auto* area = e ? e->As<TAreaElement>() : nullptr;
  TDevice* d = GetDevice();
  TPageProjection* p = d ? d->GetProjection() : nullptr;
  if (!area || !p) return false;
  // Three page units become a model length, so the limit means the same on the page whatever the
  // scale; without a projection there is nothing to convert with, and the answer is no.
  return AreaCheckVisible(area, p->PageToModelLength(3),
                          TRectRec{visibleMinX_, visibleMinY_, visibleMaxX_, visibleMaxY_});
}

void TAreaElementInterpret::Process(TElement* e) {
  auto* area = e ? e->As<TAreaElement>() : nullptr;
  TDevice* d = GetDevice();
  if (!area || !d) return;
  TAreaCheckStyle style;
  style.Color = Color;
  style.MultiColor = MultiColor;
  // A virtual call: TAreaAsLineInterpret answers true here and so needs no Process of its own.
  style.Outline = Outline();
  TDeviceSurface surface(*d);
  DrawAreaCheck(area, style, surface);
}

SULKA_DEFINE_CLASS(TAreaElementInterpret, kUnit) {
  using C = TAreaElementInterpret;
  b.Integer<&C::Color, &C::Color>("Color");
  b.Integer<&C::MultiColor, &C::MultiColor>("MultiColor");
}
SULKA_DEFINE_CLASS(TAreaAsLineInterpret, kUnit) {}

void RegisterAreaCheckInterpretModule() {
  static bool done = false;
  // The flag makes a repeated call return without registering the classes twice.
  if (done) return;
  done = true;
  RegisterElementClass(TAreaElementInterpret::StaticClass());
  RegisterElementClass(TAreaAsLineInterpret::StaticClass());
}

}  // namespace sulka
