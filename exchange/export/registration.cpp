#include "exchange/export/registration.h"

#include "core/elements/catalogue.h"
#include "exchange/export/exportelements.h"

namespace sulka {

void RegisterExportClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  // The exporter bases and their table children are made by code only.
  RegisterElementClass(TExpBlockName::StaticClass());
}

}  // namespace sulka
