/*
 * Registers the file selection module on the first call and ignores later ones.
 */
#include "script/library/registration.h"

#include "script/library/selectfile.h"

namespace sulka {

void RegisterScriptLibraryClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterSelectFileModule();
}

}  // namespace sulka
