#include "exchange/serial/tablet.h"

#include <string>
#include <vector>

#include "core/base/fileio.h"
#include "core/base/paths.h"
#include "core/base/strutil.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "platform/ui.h"

namespace sulka {

namespace {

// A configuration file is a few lines; a file far bigger is read no
// further than this, and its reader names the line that is too long.
constexpr uint64_t kMaxConfigBytes = 8 * 1024 * 1024;

}  // namespace

SULKA_DEFINE_CLASS(TTablet, "d_Tablet") {
  using C = TTablet;
  b.String<&C::ConfigFile, &C::ConfigFile>("ConfigFile");
  b.Integer<&C::GetMoveTolerance, &C::SetMoveTolerance>("MoveTolerance");
}

void TTablet::SetMoveTolerance(int32_t v) {
  moveTolerance_ = v < 1 ? 1 : v;
  decoder_.SetTolerance(moveTolerance_);
}

bool TTablet::LoadConfig() {
  const std::string path = ResolvePath(ExpandPath(ConfigFile));
  std::string bytes;
  if (ConfigFile.empty() || !ReadRegularFile(path, bytes, kMaxConfigBytes)) {
    // No file chosen yet is said as such: a bare "není:" named nothing to look for.
    const std::string text = ConfigFile.empty()
                                 ? std::string("konfigurační soubor tabletu není zvolen: zvolte ho v nastavení "
                                               "tabletu (Konfigurační soubor)")
                                 : "konfigurační soubor tabletu není: " + ConfigFile;
    ProcessError(0, 0, 0, text);
    Report(text);
    return false;
  }
  TabletConfig config;
  try {
    config = ParseTabletConfig(bytes);
  } catch (const TabletConfigError& e) {
    const std::string text = "konfigurační soubor tabletu " + ConfigFile + " nelze použít, " + e.what();
    ProcessError(0, 0, 0, text);
    Report(text);
    return false;
  }
  SetCommPort(config.Port);
  SetBaudRate(config.BaudRate);
  if (config.Parity >= 0) SetParityType(static_cast<uint8_t>(config.Parity));
  SetDataBits(config.DataBits);
  if (config.StopBits >= 0) SetStopBits(static_cast<uint8_t>(config.StopBits));
  decoder_.SetConfig(config);
  return true;
}

void TTablet::SetActive(bool value) {
  if (!value) {
    TSerialPort::SetActive(false);
    return;
  }
  decoder_.ClearAccumulators();
  SetMoveTolerance(moveTolerance_);
  if (!LoadConfig()) return;
  TSerialPort::SetActive(true);
  if (GetActive()) SendInitString();
}

void TTablet::SendInitString() {
  if (!GetActive()) return;
  std::vector<std::string> parts;
  const std::string& init = decoder_.Config().InitString;
  size_t start = 0;
  for (;;) {
    const size_t sep = init.find(';', start);
    std::string part = init.substr(start, sep == std::string::npos ? std::string::npos : sep - start);
    while (!part.empty() && part.front() == ' ') part.erase(part.begin());
    while (!part.empty() && part.back() == ' ') part.pop_back();
    parts.push_back(std::move(part));
    if (sep == std::string::npos) break;
    start = sep + 1;
  }
  // Each part after its pause, by the port's timer: the main thread never
  // sleeps, and a port closed meanwhile sends nothing more.
  int32_t at = 0;
  for (std::string& part : parts) {
    at += kInitSpacingMs;
    if (part.empty()) continue;
    PostAfter(at, [part = std::move(part)](TSerialPort& port) { port.SendData(part); });
  }
}

void TTablet::HandleRxCluster() {
  // A handler that lets messages run meets the next cluster here: it waits
  // in the list, and so does the half-received record, until the handler
  // is done.
  if (busy_) return;
  busy_ = true;
  const int32_t self = HandleOf(this);
  while (ElementByHandle(self) && NextClusterSize() >= 0) {
    const bool failed = NextClusterError() > 0;
    const std::string bytes = ReadNextCluster();
    if (failed) {
      decoder_.SkipDropped(bytes);
      continue;
    }
    decoder_.Feed(bytes, [this, self](const TabletPoint& p, bool changed) {
      if (handler_ && ElementByHandle(self)) handler_(p.Button, changed, p.X, p.Y);
    });
  }
  if (ElementByHandle(self)) busy_ = false;
}

void RegisterTabletModule() { RegisterElementClass(TTablet::StaticClass()); }

}  // namespace sulka
