#include "checks/registration.h"

#include "checks/framework/kevqar.h"
#include "editing/registration.h"

namespace sulka {

void RegisterCheckClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterEditingClasses();
  RegisterKevQarModule();
}

}  // namespace sulka
