#pragma once

namespace sulka {

// The forest map's dialogs, after the forest model's classes.
void RegisterForestUiClasses();

}  // namespace sulka
