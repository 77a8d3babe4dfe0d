#include "render/registration.h"

#include "core/elements/owned.h"
#include "geometry/spatial/areasfromlines.h"
#include "render/areacheckinterprets.h"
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
#include "render/rasterinterpret.h"
#include "render/textfiledevice.h"
#include "render/universal.h"

namespace sulka {

namespace {
void PlaceAreaLabelPoints(TElement* areas) {
  Owned<TMultiAreaPointPlacer> placer(new TMultiAreaPointPlacer());
  placer->SetInput(areas);
  placer->DoIt();
}
}  // namespace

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
  SetAreaLabelPointPlacer(&PlaceAreaLabelPoints);
  RegisterTextFileDeviceModule();
  RegisterFeatureInterpretModule();
  RegisterAreaCheckInterpretModule();
  RegisterModelScriptModule();
  RegisterModelBuilderModule();
  RegisterDesktopModule();
  RegisterRasterInterpretModule();
}

}  // namespace sulka
