#pragma once

namespace sulka {

// The editors, selectors and editing devices, after every module the
// program registered before them, so no earlier class changes its number.
void RegisterEditingClasses();

}  // namespace sulka
