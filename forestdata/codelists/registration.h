#pragma once

namespace sulka {

// Registers the forest record and collection base, the property-sum walker,
// the export-standard list, the column search, the table-backed classes and
// the code-list holder; call after the forest tools.
void RegisterForestDataClasses();

}  // namespace sulka
