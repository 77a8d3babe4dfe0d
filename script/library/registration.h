#pragma once

namespace sulka {
// The script procedure library, the block-layer tools, the file selection
// and the tile template; registered after every module the program had
// before them, so that those keep their class numbers. Safe to call more
// than once.
void RegisterScriptLibraryClasses();
}  // namespace sulka
