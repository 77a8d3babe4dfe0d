/*
 * Registers the forest model's element classes module by module, once: a static flag set before
 * the first module turns later calls into no-ops.
 */
#include "forestmodel/registration.h"

#include "forestmodel/forestunits.h"
#include "forestmodel/owners.h"
#include "forestmodel/parcels.h"
#include "forestmodel/persons.h"
#include "forestmodel/selectors.h"

namespace sulka {

void RegisterForestModelClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterForestUnitModule();
  RegisterParcelModule();
  RegisterPersonModule();
  RegisterOwnerModule();
  RegisterSelectorModule();
}

}  // namespace sulka
