#pragma once
// A digitiser tablet on a serial port. Its text configuration file (read
// anew at every activation) gives the port settings, the initialisation
// string sent to the tablet and the layout of its records; every record
// that moved by more than MoveTolerance, or changed its button, goes to the
// one point handler (the tablet manager's).

#include <cstdint>
#include <functional>
#include <string>

#include "exchange/serial/serialport.h"
#include "exchange/serial/tabletrecords.h"

namespace sulka {

class TTablet : public TSerialPort {
  SULKA_CLASS(TTablet, TSerialPort)
 public:
  using PointHandler = std::function<void(int32_t button, bool changed, double x, double y)>;

  TTablet() = default;

  // The spacing of the parts of the initialisation string.
  static constexpr int32_t kInitSpacingMs = 100;

  void SetPointHandler(PointHandler handler) { handler_ = std::move(handler); }
  // Activation reads the configuration, opens the port and sends the
  // initialisation string; a file that is missing or wrong leaves the
  // tablet off.
  void SetActive(bool value) override;
  // Decodes every waiting cluster, unless a point handler is running.
  void HandleRxCluster() override;

  // Reads ConfigFile; false (and reported) when it is missing or wrong.
  bool LoadConfig();
  void SendInitString();
  const TabletConfig& Config() const { return decoder_.Config(); }
  TabletDecoder& Decoder() { return decoder_; }

  // --- published ---
  std::string ConfigFile;
  int32_t GetMoveTolerance() const { return moveTolerance_; }
  void SetMoveTolerance(int32_t v);

 private:
  TabletDecoder decoder_;
  int32_t moveTolerance_ = 1;
  PointHandler handler_;
  bool busy_ = false;
};

void RegisterTabletModule();

}  // namespace sulka
