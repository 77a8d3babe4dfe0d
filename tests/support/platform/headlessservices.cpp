#include "support/platform/headlessservices.h"

#include <utility>

namespace sulka {

ScopedHeadlessServices::ScopedHeadlessServices()
    : scope_(ServiceSet().With<UiService>(&ui).With<MessagePumpService>(&pump)) {}

void AtMessageRun(HeadlessMessagePump& pump, int n, std::function<void()> what) {
  // Posted again in each run until its own: tasks posted while messages run
  // wait for the next run.
  pump.Queue([&pump, n, what = std::move(what)]() mutable {
    if (n <= 1) what();
    else AtMessageRun(pump, n - 1, std::move(what));
  });
}

}  // namespace sulka
