#include "support/platform/headlessservices.h"

namespace sulka {

ScopedHeadlessServices::ScopedHeadlessServices()
    : scope_(ServiceSet().With<UiService>(&ui).With<MessagePumpService>(&pump)) {}

}  // namespace sulka
