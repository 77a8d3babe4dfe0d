#include "core/registration.h"

#include "core/catalogue.h"
#include "core/element.h"
#include "core/model.h"
#include "core/tool.h"
#include "core/valueelements.h"
#include "core/walker.h"
#include "core/world.h"

namespace sulka {

void RegisterCoreClasses() {
  RegisterCatalogueModule();
  RegisterElementModule();
  RegisterValueElementModule();
  RegisterModelModule();
  RegisterToolModule();
  RegisterWalkerModule();
  RegisterWorldModule();
}

}  // namespace sulka
