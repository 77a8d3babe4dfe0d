#pragma once
// The serial line over Qt SerialPort. The port lives on a thread of its own
// with an event loop, so that it reads and writes in the background while
// the program's threads call in from anywhere: every call runs on that
// thread and waits for its answer there, which never waits for anyone.
//
// What Qt SerialPort does not give is made up here: line errors are the
// growth of the driver's counters (TIOCGICOUNT) after each read, none on a
// driver without counters (pseudo-terminals among them).

#include <memory>

#include "platform/serialdevice.h"

namespace sulka {

std::unique_ptr<ISerialDevice> NewQtSerialDevice();

// The serial device service of the windowed program.
ServiceSet QtSerialServices();

}  // namespace sulka
