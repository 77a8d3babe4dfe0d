#pragma once

namespace sulka {

// Registers the classes of every module in start-up order: the order gives
// the class numbers, so the program and its catalogue test share it.
void RegisterAllClasses();

}  // namespace sulka
