#include "core/registration.h"

#include "core/catalogue.h"
#include "core/element.h"

namespace sulka {

void RegisterCoreClasses() {
  RegisterCatalogueModule();
  RegisterElementModule();
}

}  // namespace sulka
