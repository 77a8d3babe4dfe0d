#pragma once

namespace sulka {

// Registers the forest record and collection base, the property-sum walker
// and the export-standard list; call after the forest tools.
void RegisterForestDataClasses();

}  // namespace sulka
