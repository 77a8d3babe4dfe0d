#pragma once
// The program started on the map of a block folder or of a project: the
// main window shows the map, or, on a machine without a display, the map
// is written to a PNG file whose path the program prints. A project's map
// is its data as the map window draws them (the same interpret script).

#include <string>

#include "core/elements/owned.h"

namespace sulka {

class TElement;

// Whether windows can be shown: a display (DISPLAY or WAYLAND_DISPLAY) and
// no windowless Qt platform (QT_QPA_PLATFORM offscreen or minimal).
bool HasDisplay();

// The layers of the block folder (areas, lines, points, texts) in one
// rectangle entity named "DATA" whose box holds them all. Damaged records
// go to the protocol of the running world's main tool.
Owned<TElement> ReadBlockMap(const std::string& folder);

// The data of a project file (.FPR: its data file beside it), as the
// program opens them, or what another object file holds; nil when the file
// holds nothing or the project has no data file.
Owned<TElement> ReadProjectMap(const std::string& file);

// Arguments after the program's name: --map <block folder or project file>
// [--png <file>].
// The symbol, font and style files come from the folder "data" of the
// current folder. Without a display the map goes to the given PNG file (a
// new private folder under the temporary folder when none is given).
// Answers the exit status.
int RunBlockMap(int argc, char** argv);

}  // namespace sulka
