#pragma once

namespace sulka {

// The model tools; the program registers them after the forest dialogs, so
// every class registered before keeps its number.
void RegisterForestToolClasses();

}  // namespace sulka
