#include "forestdata/records/registration.h"

#include "forestdata/records/model/records.h"

namespace sulka {

void RegisterForestRecordClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterRecordModule();
}

}  // namespace sulka
