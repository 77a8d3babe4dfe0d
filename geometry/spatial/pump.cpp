#include "geometry/spatial/pump.h"

#include "platform/ui.h"

namespace sulka {

bool ThrottledPump::Pump() {
  const auto now = std::chrono::steady_clock::now();
  if (now - last_ < kInterval) return false;
  MessagePump().ProcessMessages();
  last_ = std::chrono::steady_clock::now();
  return true;
}

void ThrottledPump::PumpNow() {
  MessagePump().ProcessMessages();
  last_ = std::chrono::steady_clock::now();
}

}  // namespace sulka
