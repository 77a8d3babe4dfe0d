#include "forestmodel/tools/registration.h"

namespace sulka {

void RegisterForestToolClasses() {
  static bool done = false;
  if (done) return;
  done = true;
}

}  // namespace sulka
