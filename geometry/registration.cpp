#include "geometry/registration.h"

#include "core/walk/walker.h"
#include "platform/services.h"

#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "geometry/mapsheets.h"
#include "geometry/mapszm.h"
#include "geometry/page.h"
#include "geometry/projection.h"
#include "geometry/rectentity.h"

namespace sulka {

namespace {
// A groupper's group that keeps a box grows by what is filed into it, and so
// do its boxed owners; the core's groupper cannot know rectangle entities.
bool ExtendBoxedGroup(TElement* group, TElement* member) {
  auto* box = group ? group->As<TRectEntity>() : nullptr;
  if (!box) return false;
  box->UpdateByElement(member);
  return true;
}
}  // namespace

void RegisterGeometryClasses() {
  // Every process that knows rectangle entities extends boxed groups, also
  // after a test or an exit put the services back.
  if (!Services().Get<GroupExtenderService>()) Services().Set<GroupExtenderService>(&ExtendBoxedGroup);
  static bool done = false;
  if (done) return;
  done = true;
  RegisterRectEntityModule();
  RegisterGeometryClassModule();
  RegisterFeatureModule();
  RegisterOverlayModule();
  RegisterPageModule();
  RegisterProjectionModule();
  RegisterMapsZMModule();
  RegisterMapSheetModule();
  RegisterZMSpaceModule();
}

}  // namespace sulka
