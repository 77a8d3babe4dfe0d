#pragma once

namespace sulka {

// The shell's dialogs, in start-up order after the interface tools.
// Idempotent.
void RegisterShellClasses();
// Thematic maps with their editor and the map manager, the view history,
// task models and message groups; registered after every module before
// them, so that no class number moves. Idempotent.
void RegisterThematicClasses();

// The control tools scripts build windows from, the tree and list views
// and the page tools; registered after every module before them, so that
// no class number moves. Idempotent.
void RegisterScriptControlClasses();

}  // namespace sulka
