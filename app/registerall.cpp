#include "app/registerall.h"

#include "core/registration.h"
#include "exchange/registration.h"
#include "exchange/standardscript.h"
#include "exchange/textinterpret.h"
#include "geometry/registration.h"
#include "geometry/spatial/registration.h"
#include "render/paralleltool.h"
#include "render/registration.h"
#include "script/registration.h"

namespace sulka {

void RegisterAllClasses() {
  RegisterCoreClasses();
  RegisterGeometryClasses();
  RegisterSpatialClasses();
  RegisterExchangeClasses();
  RegisterRenderClasses();
  RegisterScriptClasses();
  RegisterBlockInterpretClasses();
  RegisterParallelToolClasses();
  RegisterTextInterpretModule();
  RegisterStandardScriptModule();
}

}  // namespace sulka
