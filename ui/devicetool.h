#pragma once
// The device tool: a tool that owns an output device and so a page and a
// page projection with a scale. Every interactive graphic tool derives from
// it; it posts the input-event messages of its window.

#include <array>
#include <cstdint>

#include "core/tools/tool.h"

namespace sulka {

class TPageProjection;

class TDevice;

class TDeviceTool : public TTechnology {
  SULKA_CLASS(TDeviceTool, TTechnology)
 public:
  TDeviceTool() = default;

  TDevice* GetDevice() const;
  // The previous device leaves the children without being freed; the new
  // one becomes a child.
  virtual void SetDevice(TDevice* device);
  // The scale number of the device's projection; 0 without a device.
  double GetScale() const;
  void SetScale(double scale);

  // Windows call these on their own tool with that tool as receiver, so the
  // event comes back to it through the queue.
  virtual void PostMouseEvent(int32_t code, TElement* receiver, uint8_t button, uint8_t shift, int32_t x,
                              int32_t y, bool activated);
  virtual void PostKeyEvent(int32_t code, TElement* receiver, uint16_t key, uint8_t shift);

 protected:
  void Destroying() override;

 private:
  ElementRef<TDevice> device_;
};

// Multiplies the projection's scale number by the factor (below 1 zooms in)
// so that the model point under the pixel (x, y) stays under it: the wheel
// zooms around the cursor.
void ZoomAbout(TPageProjection* projection, double factor, int32_t x, int32_t y);

void RegisterDeviceToolModule();

}  // namespace sulka
