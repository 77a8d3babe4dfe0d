#pragma once

namespace sulka {

// The model builders; the program registers them after the forest model
// classes, so every class registered before keeps its number.
void RegisterForestBuilderClasses();

}  // namespace sulka
