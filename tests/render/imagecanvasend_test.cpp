// An image device that ends its drawing lets window messages run; one of
// them may close its window and free the device.
#include <gtest/gtest.h>

#include "core/elements/element.h"
#include "render/drawing/bitmapdevice.h"
#include "support/platform/headlessservices.h"

namespace sulka {
namespace {

TEST(ImageCanvasDeviceEnd, ADeviceFreedByTheMessagesItLetsInIsNotTouchedAgain) {
  for (const bool freed : {false, true}) {
    SCOPED_TRACE(freed ? "freed" : "kept");
    ScopedHeadlessServices services;
    auto* device = new TImageCanvasDevice();
    const int32_t handle = device->Handle();
    if (freed) AtMessageRun(services.pump, 1, [device] { device->Free(); });
    device->EndDrawing();
    EXPECT_EQ(ElementByHandle(handle) == nullptr, freed);
    if (!freed) device->Free();
  }
}

}  // namespace
}  // namespace sulka
