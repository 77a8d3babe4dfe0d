#include "script/registration.h"

#include "core/elements/catalogue.h"
#include "script/condcompiler.h"

namespace sulka {

void RegisterScriptClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  // Core code creates the compilers by class name, as it cannot link to them.
  RegisterElementClass(TExpressionCreator::StaticClass());
  RegisterElementClass(TCondCreator::StaticClass());
}

}  // namespace sulka
