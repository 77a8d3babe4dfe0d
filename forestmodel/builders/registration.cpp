/*
 * Registers the four builder modules once, in a fixed order; new modules belong at the end so that
 * classes registered earlier keep their numbers.
 */
#include "forestmodel/builders/registration.h"

#include "forestmodel/builders/featurebuilders.h"
#include "forestmodel/builders/forestbuilder.h"
#include "forestmodel/builders/modelfromlayer.h"
#include "forestmodel/builders/parcelbuilder.h"

namespace sulka {

void RegisterForestBuilderClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterModelFromLayerModule();
  RegisterForestBuilderModule();
  RegisterFeatureBuilderModule();
  RegisterParcelBuilderModule();
}

}  // namespace sulka
