#include "render/registration.h"

#include "render/colorpalette.h"
#include "render/device.h"

namespace sulka {

void RegisterRenderClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterPaletteModule();
  RegisterDeviceModule();
}

}  // namespace sulka
