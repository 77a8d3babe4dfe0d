#pragma once
// The headless set of services a test runs with: a user interface that
// records its boxes and answers from a queue, and a message pump that runs
// posted tasks only when asked. One line per fixture:
//
//   ScopedHeadlessServices services;
//
// Every service (not only these two) is put back as it was when the object
// ends, so a test installs its own fakes with Services().Set<...>(...) and
// never restores them by hand.

#include "platform/services.h"
#include "platform/ui.h"

namespace sulka {

class ScopedHeadlessServices {
 public:
  ScopedHeadlessServices();
  ScopedHeadlessServices(const ScopedHeadlessServices&) = delete;
  ScopedHeadlessServices& operator=(const ScopedHeadlessServices&) = delete;
  HeadlessUi ui;
  HeadlessMessagePump pump;

 private:
  ScopedServices scope_;
};

// Runs what in the n-th run of messages from now (1: the next one), as a
// message handler would: a test frees an object there that a long run holds.
void AtMessageRun(HeadlessMessagePump& pump, int n, std::function<void()> what);

}  // namespace sulka
