#include "render/registration.h"

#include "render/colorpalette.h"

namespace sulka {

void RegisterRenderClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterPaletteModule();
}

}  // namespace sulka
