#pragma once

namespace sulka {

// The forest map's dialogs, after the forest model's classes.
void RegisterForestUiClasses();
// The felling, hatching and point dialogs: registered by the program after
// every class it had before them, so that those keep their numbers.
void RegisterFellingDialogClasses();

}  // namespace sulka
