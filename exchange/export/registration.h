#pragma once

namespace sulka {

// Registers the exporters into blocks; call after every module before them,
// so that no class number moves.
void RegisterExportClasses();

}  // namespace sulka
