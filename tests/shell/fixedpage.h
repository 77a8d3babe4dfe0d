#pragma once
// A device with a page of known size that draws nothing, for the tests of
// the map window and the graphic frame.

#include "geometry/page.h"
#include "geometry/projection.h"
#include "render/drawing/device.h"

namespace sulka::testing {

class TFixedPageDevice : public TDevice {
  SULKA_CLASS(TFixedPageDevice, TDevice)
 public:
  TFixedPageDevice() = default;
  void BeginDrawing() override {}
  void EndDrawing() override {}
  void UpdatePage(int32_t) override {}
};

// A page of width x height at 10,000 dots a metre, scale 1:1000 round 0, 0.
inline TFixedPageDevice* NewFixedPage(int32_t width, int32_t height) {
  auto* device = new TFixedPageDevice();
  device->GetPage()->PageRect = {0, 0, width, height};
  device->GetPage()->SetResolution(10000, 10000);
  device->GetProjection()->Recalculate({0, 0}, device->GetPage(), 1000);
  return device;
}

}  // namespace sulka::testing
