#pragma once
// What the serial tests share: a message pump the test waits on (tasks run
// on the test's thread as they arrive, until a condition holds or the time
// is up), the scripted line, and a pair of pseudo-terminals joined by socat.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "exchange/serial/serialport.h"
#include "platform/serialdevice.h"
#include "platform/services.h"
#include "platform/ui.h"
#include "support/platform/socatpair.h"
#include "support/platform/waitingpump.h"

namespace sulka::testing {


// One report of a port.
struct PortReport {
  int32_t place;
  int32_t code;
  std::string msg;
};

// The pump, the headless user interface and the protocol router.
class SerialServices {
 public:
  SerialServices();
  WaitingPump pump;
  HeadlessUi ui;

 private:
  ScopedServices scope_;
};

// Records every report of the port.
void RecordReports(TSerialPort& port, std::vector<PortReport>& reports);
bool HasPlace(const std::vector<PortReport>& reports, int32_t place);


}  // namespace sulka::testing
