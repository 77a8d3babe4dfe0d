#include "script/library/registration.h"

#include "script/library/blocklayers.h"
#include "script/library/elementtools.h"
#include "script/library/filetools.h"
#include "script/library/linetools.h"
#include "script/library/numbertools.h"
#include "script/library/selectfile.h"
#include "script/library/stringtools.h"
#include "script/library/tiletemplate.h"

namespace sulka {

void RegisterScriptLibraryClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterSelectFileModule();
  RegisterElementToolsModule();
  RegisterNumberToolsModule();
  RegisterStringToolsModule();
  RegisterFileToolsModule();
  RegisterLineToolsModule();
  RegisterBlockLayersModule();
  RegisterTileTemplateModule();
}

}  // namespace sulka
