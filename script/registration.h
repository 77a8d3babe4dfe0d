#pragma once

namespace sulka {
// Registers the classes of the scripting modules in start-up order; safe to
// call more than once.
void RegisterScriptClasses();
// The tools scripts build trees and run scripts with, the condition recursor
// and the interpret tables; registered after every module the program had
// before them, so that those keep their class numbers.
void RegisterScriptToolClasses();
}  // namespace sulka
