#include "core/registration.h"

#include "core/elements/attributes.h"
#include "core/elements/catalogue.h"
#include "core/commands/commandline.h"
#include "core/commands/threadtools.h"
#include "core/elements/element.h"
#include "core/files/filesystem.h"
#include "core/files/inifile.h"
#include "core/elements/model.h"
#include "core/files/objectfile.h"
#include "core/walk/operator.h"
#include "core/elements/sysreg.h"
#include "core/tools/tool.h"
#include "core/elements/valueelements.h"
#include "core/walk/walker.h"
#include "core/tools/world.h"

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
  RegisterThreadToolModule();
  RegisterIniFileModule();
  RegisterFileSystemModule();
}

}  // namespace sulka
