#pragma once

namespace sulka {

// Registers the classes of data exchange; call after the geometry classes.
void RegisterExchangeClasses();

// The interprets of the block format's elements, registered after the
// drawing and script classes so that the earlier class numbers stay.
void RegisterBlockInterpretClasses();

}  // namespace sulka
