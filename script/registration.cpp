#include "script/registration.h"

namespace sulka {

void RegisterScriptClasses() {}

}  // namespace sulka
