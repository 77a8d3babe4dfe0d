/*
 * Installs the pump, headless user interface and protocol router for a test, and collects a port's
 * reports so that they can be searched by place.
 */
#include "serial/serial_fixture.h"


#include <algorithm>

#include "support/core/protocoltexts.h"
#include "core/elements/message.h"

namespace sulka::testing {

SerialServices::SerialServices()
    : scope_(ServiceSet()
                 .With<UiService>(&ui)
                 .With<MessagePumpService>(&pump)
                 .With<MessageRouterService>(&KeepProtocolText)) {
  // The texts outlive a single test, so leftovers would upset tests that index them from 0.
  ProtocolTexts().clear();
}

void RecordReports(TSerialPort& port, std::vector<PortReport>& reports) {
  port.OnProcessError = [&reports](TSerialPort*, int32_t place, int32_t code, const std::string& msg) {
    reports.push_back({place, code, msg});
  };
}

bool HasPlace(const std::vector<PortReport>& reports, int32_t place) {
  return std::any_of(reports.begin(), reports.end(), [place](const PortReport& r) { return r.place == place; });
}

}  // namespace sulka::testing
