#pragma once

namespace sulka {
// Registers the classes of the core modules in start-up order. Safe to call
// more than once: each module registers its classes only the first time.
void RegisterCoreClasses();
}  // namespace sulka
