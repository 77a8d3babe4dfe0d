#pragma once

namespace sulka {

// Registers the exporters into blocks; call after every module before them,
// so that no class number moves.
void RegisterExportClasses();
// The exporters of lines, areas, points and whole forest units; registered
// after the modules that came after RegisterExportClasses, for the same
// reason.
void RegisterBlockExportModule();

}  // namespace sulka
