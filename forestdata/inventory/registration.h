#pragma once

namespace sulka {

// Registers the classes of the inventory databases; call right after
// RegisterForestRecordClasses().
void RegisterForestInventoryClasses();

}  // namespace sulka
