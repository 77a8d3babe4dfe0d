#include "editing/registration.h"

#include "forestui/registration.h"

namespace sulka {

void RegisterEditingClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterForestUiClasses();
}

}  // namespace sulka
