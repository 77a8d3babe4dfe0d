#pragma once

namespace sulka {

// Registers the forest-plan record classes and their collections; call
// right after RegisterForestDataClasses().
void RegisterForestRecordClasses();

}  // namespace sulka
