/*
 * Runs the registration functions of the render modules one after another in two groups, each a
 * plain list of calls whose order is part of the result. The first group runs once per process;
 * the second keeps no flag of its own and passes each call on to its modules.
 */
#include "render/registration.h"

#include "geometry/spatial/labelplacer.h"
#include "render/drawing/areacheckinterprets.h"
#include "render/drawing/colorpalette.h"
#include "render/layout/desktop.h"
#include "render/drawing/device.h"
#include "render/drawing/featureinterprets.h"
#include "render/drawing/generalinterprets.h"
#include "render/layout/guide.h"
#include "render/drawing/interpret.h"
#include "render/drawing/interpretscript.h"
#include "render/drawing/interpretzm.h"
#include "render/layout/mapsheettemplate.h"
#include "render/models/modelbuilder.h"
#include "render/models/modelscript.h"
#include "render/drawing/rasterinterpret.h"
#include "render/drawing/textfiledevice.h"
#include "render/drawing/textmodel.h"
#include "render/drawing/universal.h"

namespace sulka {

void RegisterRenderClasses() {
  static bool done = false;
  if (done) return;
  // Set before the calls below, so that a nested call during registration returns at once instead
  // of starting the list again.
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
