#pragma once

namespace sulka {
// Registers the classes of the geometry modules in start-up order; safe to
// call more than once.
void RegisterGeometryClasses();
}  // namespace sulka
