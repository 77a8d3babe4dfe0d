#pragma once

namespace sulka {

// The model tools; the program registers them after the forest dialogs, so
// every class registered before keeps its number.
void RegisterForestToolClasses();

// The line tools of the forest map (boundary lines, the line join of
// units); the program registers them last, for the same reason.
void RegisterForestLineToolClasses();

}  // namespace sulka
