#include "render/registration.h"

#include "geometry/spatial/labelplacer.h"
#include "render/areacheckinterprets.h"
#include "render/colorpalette.h"
#include "render/desktop.h"
#include "render/device.h"
#include "render/featureinterprets.h"
#include "render/generalinterprets.h"
#include "render/guide.h"
#include "render/interpret.h"
#include "render/interpretscript.h"
#include "render/interpretzm.h"
#include "render/mapsheettemplate.h"
#include "render/modelbuilder.h"
#include "render/modelscript.h"
#include "render/rasterinterpret.h"
#include "render/textfiledevice.h"
#include "render/textmodel.h"
#include "render/universal.h"

namespace sulka {

void RegisterRenderClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterPaletteModule();
  RegisterDeviceModule();
  RegisterInterpretModule();
  RegisterInterpretScriptModule();
  RegisterInterpretZMModule();
  RegisterUniversalModule();
  RegisterLabelPlacerModule();
  RegisterTextFileDeviceModule();
  RegisterFeatureInterpretModule();
  RegisterAreaCheckInterpretModule();
  RegisterModelScriptModule();
  RegisterModelBuilderModule();
  RegisterDesktopModule();
  RegisterRasterInterpretModule();
}

void RegisterMapSheetClasses() {
  RegisterTextModelModule();
  RegisterGeneralInterpretModule();
  RegisterGuideModule();
  RegisterMapSheetTemplateModule();
}

}  // namespace sulka
