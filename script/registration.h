#pragma once

namespace sulka {
// Registers the classes of the scripting modules in start-up order; safe to
// call more than once.
void RegisterScriptClasses();
}  // namespace sulka
