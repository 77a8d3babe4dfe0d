#pragma once

namespace sulka {

// The shell's dialogs, in start-up order after the interface tools.
// Idempotent.
void RegisterShellClasses();

}  // namespace sulka
