#pragma once

namespace sulka {
// Registers the classes of the spatial-engine modules in start-up order; safe
// to call more than once.
void RegisterSpatialClasses();
}  // namespace sulka
