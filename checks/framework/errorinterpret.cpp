#include "checks/framework/errorinterpret.h"

#include "checks/framework/checktool.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "render/drawing/device.h"
#include "render/drawing/textfiledevice.h"

namespace sulka {

namespace {
constexpr const char* kMarkerUnit = "i_ErrorElement";
constexpr const char* kTextUnit = "I_TXTDev";
}  // namespace

bool TErrorGeometryElementInterpret::QProcessBefore(TElement* e) {
  return e && e->Is<TErrorGeometryElement>();
}

bool TErrorGeometryElementInterpret::IsItsClass(TElement* e) {
  return e && e->Is<TErrorGeometryElement>();
}

void TErrorGeometryElementInterpret::Start(TDevice* device) {
  TRectInterpret::Start(device);
}

void TErrorGeometryElementInterpret::Process(TElement* e) {
  if (auto* marker = e ? e->As<TErrorGeometryElement>() : nullptr) DrawMarker(marker);
}

void TErrorGeometryElementInterpret::DrawMarker(TErrorGeometryElement*) {}

void TTextDeviceInterpret::Process(TElement*) {}

SULKA_DEFINE_CLASS(TErrorGeometryElementInterpret, kMarkerUnit) {
  using C = TErrorGeometryElementInterpret;
  b.Integer<&C::Color, &C::Color>("Color");
}

SULKA_DEFINE_CLASS(TTextDeviceInterpret, kTextUnit) {}

void RegisterErrorInterpretModule() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TErrorGeometryElementInterpret::StaticClass());
  RegisterElementClass(TTextDeviceInterpret::StaticClass());
}

}  // namespace sulka
