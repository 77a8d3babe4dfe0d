/*
 * Runs the four tool module registrations once, setting its flag first so that even a nested call
 * returns at once.
 */
#include "ui/registration.h"

#include "ui/devicetool.h"
#include "ui/formtool.h"
#include "ui/interactivetool.h"
#include "ui/interfacetool.h"

namespace sulka {

void RegisterUiClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterDeviceToolModule();
  RegisterInterfaceToolModule();
  RegisterFormToolModule();
  RegisterInteractiveToolModule();
}

}  // namespace sulka
