#include "forestdata/codelists/registration.h"

#include "forestdata/codelists/base/lesniprvek.h"
#include "forestdata/codelists/base/propertydesc.h"
#include "forestdata/codelists/tables/sums.h"

namespace sulka {

void RegisterForestDataClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterLesniPrvekModule();
  RegisterSumsModule();
  RegisterPropertyDescModule();
}

}  // namespace sulka
