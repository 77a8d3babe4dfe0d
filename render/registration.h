#pragma once

namespace sulka {
// Registers the classes of the drawing modules in start-up order; safe to
// call more than once.
void RegisterRenderClasses();
// The text model, the general interprets, the guide and the map-sheet
// templates; registered after the modules that came before them, so the
// class numbers of those stay.
void RegisterMapSheetClasses();
}  // namespace sulka
