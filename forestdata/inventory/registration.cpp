#include "forestdata/inventory/registration.h"

#include "forestdata/inventory/unit/sourcesearch.h"
#include "forestdata/records/registration.h"

namespace sulka {

void RegisterForestInventoryClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterForestRecordClasses();
  RegisterSourceSearchModule();
}

}  // namespace sulka
