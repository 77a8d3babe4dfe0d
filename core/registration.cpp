#include "core/registration.h"

#include "core/attributes.h"
#include "core/catalogue.h"
#include "core/commandline.h"
#include "core/element.h"
#include "core/filesystem.h"
#include "core/inifile.h"
#include "core/model.h"
#include "core/objectfile.h"
#include "core/operator.h"
#include "core/sysreg.h"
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
  RegisterSystemRegisterModule();
  RegisterAttributeModule();
  RegisterWalkerModule();
  RegisterObjectFileModule();
  RegisterWorldModule();
  RegisterOperatorModule();
  RegisterCommandLineModule();
  RegisterIniFileModule();
  RegisterFileSystemModule();
}

}  // namespace sulka
