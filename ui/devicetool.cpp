/*
 * Ties a tool to its output device, reads and sets the scale through that device's projection, and
 * turns window input into queued messages. The device is both referenced and held as a child
 * element, and SetDevice keeps the two in step.
 */
#include "ui/devicetool.h"

#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "geometry/projection.h"
#include "render/drawing/device.h"
#include "ui/inputevents.h"

namespace sulka {

SULKA_DEFINE_CLASS(TDeviceTool, "T_DeviceTool") {
  b.Class().FreedOnMainThread = true;
  b.Float<&TDeviceTool::GetScale, &TDeviceTool::SetScale>("Scale");
}

TDevice* TDeviceTool::GetDevice() const { return device_.get(); }

void TDeviceTool::SetDevice(TDevice* device) {
  TDevice* old = device_.get();
  // Setting the same device again must stop here, or it would be marked for removal while still in
  // use.
  if (old == device) return;
  if (old) SetElementToRemove(old);
  device_ = device;
  // A device that is already a child is not added a second time.
  if (device && IndexOf(device) < 0) SetNextElement(device);
}

double TDeviceTool::GetScale() const {
  TDevice* d = device_.get();
  TPageProjection* p = d ? d->GetProjection() : nullptr;
  return p ? p->GetScale() : 0.0;
}

void TDeviceTool::SetScale(double scale) {
  TDevice* d = device_.get();
  if (TPageProjection* p = d ? d->GetProjection() : nullptr) p->SetScale(scale);
}

void ZoomAbout(TPageProjection* projection, double factor, int32_t x, int32_t y) {
  if (!projection || projection->GetScale() <= 0) return;
  double bx = 0, by = 0, ax = 0, ay = 0;
  // Taken before the scale changes; the centre then moves by the difference. If the pixel showed X
  // 10 with the centre at 0, a factor of 0.5 makes it show 5, and moving the centre by 5 brings it
  // back to 10.
  projection->PageToModelPoint(x, y, bx, by);
  projection->SetScale(projection->GetScale() * factor);
  projection->PageToModelPoint(x, y, ax, ay);
  projection->SetCenter({projection->GetCenter_X() + bx - ax, projection->GetCenter_Y() + by - ay});
}

void TDeviceTool::PostMouseEvent(int32_t code, TElement* receiver, uint8_t button, uint8_t shift, int32_t x,
                                 int32_t y, bool activated) {
  auto* m = new TFenraMouseEvent(code, this, receiver, nullptr);
  m->Button = button;
  m->Shift = shift;
  m->X = x;
  m->Y = y;
  m->Activated = activated;
  // Posted last, when the fields are filled in.
  m->Post();
}

void TDeviceTool::PostKeyEvent(int32_t code, TElement* receiver, uint16_t key, uint8_t shift) {
  auto* m = new TFenraKeyEvent(code, this, receiver, nullptr);
  m->Key = key;
  m->Shift = shift;
  m->Post();
}

void TDeviceTool::Destroying() {
  device_ = nullptr;
  TTechnology::Destroying();
}

// The event messages travel only through the queue; they are never
// created by name.
SULKA_DEFINE_CLASS(TFenraShiftEvent, "T_FenraEvents") {}
SULKA_DEFINE_CLASS(TFenraMouseEvent, "T_FenraEvents") {}
SULKA_DEFINE_CLASS(TFenraKeyEvent, "T_FenraEvents") {}
SULKA_DEFINE_CLASS(TFenraCursorEvent, "T_FenraEvents") {}
SULKA_DEFINE_CLASS(TFenraExternalDeviceEvent, "T_FenraEvents") {}

void RegisterDeviceToolModule() { RegisterElementClass(TDeviceTool::StaticClass()); }

}  // namespace sulka
