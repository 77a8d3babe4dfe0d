#pragma once
// The folder the inventory code takes for the program's own: "gmr.ini",
// the code-list folder "CISELNIK", the recent sources "ZdrojeAdr.Fnr" and
// the empty-source templates "PRAZDDATA" live there. The running program's
// folder unless another was set (tests set their own).

#include <string>
#include <string_view>

namespace sulka {

// With a trailing "/".
std::string InventoryProgramFolder();
// An empty folder returns to the program's.
void SetInventoryProgramFolder(std::string_view folder);

}  // namespace sulka
