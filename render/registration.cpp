#include "render/registration.h"

#include "render/colorpalette.h"
#include "render/desktop.h"
#include "render/device.h"
#include "render/featureinterprets.h"
#include "render/interpret.h"
#include "render/interpretscript.h"
#include "render/interpretzm.h"
#include "render/labelplacer.h"
#include "render/modelbuilder.h"
#include "render/modelscript.h"
#include "render/textfiledevice.h"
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
  RegisterModelScriptModule();
  RegisterModelBuilderModule();
  RegisterDesktopModule();
}

}  // namespace sulka
