#pragma once

namespace sulka {

// The shell's dialogs, in start-up order after the interface tools.
// Idempotent.
void RegisterShellClasses();
// Thematic maps with their editor and the map manager, the view history,
// task models and message groups; registered after every module before
// them, so that no class number moves. Idempotent.
void RegisterThematicClasses();

}  // namespace sulka
