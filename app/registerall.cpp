#include "app/registerall.h"

#include "core/registration.h"
#include "exchange/registration.h"
#include "geometry/registration.h"
#include "render/registration.h"
#include "script/registration.h"

namespace sulka {

void RegisterAllClasses() {
  RegisterCoreClasses();
  RegisterGeometryClasses();
  RegisterExchangeClasses();
  RegisterRenderClasses();
  RegisterScriptClasses();
}

}  // namespace sulka
