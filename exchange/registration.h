#pragma once

namespace sulka {

// Registers the classes of data exchange; call after the geometry classes.
void RegisterExchangeClasses();

}  // namespace sulka
