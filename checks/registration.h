#pragma once

namespace sulka {

// The checks, repairs and layer tools, after every module the program
// registered before them, so no earlier class changes its number.
void RegisterCheckClasses();

}  // namespace sulka
