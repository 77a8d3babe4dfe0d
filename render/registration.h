#pragma once

namespace sulka {
// Registers the classes of the drawing modules in start-up order; safe to
// call more than once.
void RegisterRenderClasses();
}  // namespace sulka
