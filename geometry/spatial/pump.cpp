#include "geometry/spatial/pump.h"

#include "platform/ui.h"

namespace sulka {

bool ThrottledPump::Due() {
  const auto now = std::chrono::steady_clock::now();
  if (!started_) {
    started_ = true;
    last_ = now;
    return false;
  }
  return now - last_ >= kInterval;
}

bool ThrottledPump::Look() {
  if (!Due()) return false;
  MessagePump().ProcessMessages();
  last_ = std::chrono::steady_clock::now();
  return true;
}

void ThrottledPump::PumpNow() {
  MessagePump().ProcessMessages();
  started_ = true;
  last_ = std::chrono::steady_clock::now();
}

}  // namespace sulka
