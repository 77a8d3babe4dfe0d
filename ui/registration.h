#pragma once

namespace sulka {

// The device tool, the interface tool and the window tools, in start-up
// order after the drawing subsystem. Idempotent.
void RegisterUiClasses();

}  // namespace sulka
