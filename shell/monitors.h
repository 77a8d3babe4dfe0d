#pragma once
// The coordinate and scale monitors: small frames in a map window's tool
// bars that follow the window. The coordinate monitor shows the model
// coordinates under the mouse (or the positive S-JTSK ones, or WGS84
// latitude and longitude, as its labels are clicked); the scale monitor
// shows the scale number and the symbol scale of the window's projection
// at every redraw and sets the one typed when its check button is pressed.
//
// A monitor sees the window's messages as one of the tools of the
// window's "MONITORS" technology and reads the projection through its own
// device, which must be the window's: a tool group gives it that device
// when it makes the monitor from a tool model. Without a device a monitor
// shows nothing and changes nothing. Monitors only watch: they leave every
// message of the window to the window.

#include <cstdint>
#include <memory>
#include <string>

#include "ui/formtool.h"

namespace sulka {

class TCoordMonitorFrame;
class TScaleMonitorFrame;

// A number as "0.##" shows it: at most two decimals, none when they are
// zero, the program's decimal separator.
std::string FormatUpToTwoDecimals(double value);
// A number as "0" shows it: rounded to a whole number.
std::string FormatWhole(double value);

// The coordinate monitor's frame: two captions and two values. A click on
// a caption switches the geographic display; a click on a value switches
// the second display (positive S-JTSK, or seconds in the geographic one).
class TCoordMonitor_Frame {
 public:
  static constexpr int32_t kWidth = 240;
  static constexpr int32_t kHeight = 18;

  // Builds the free-standing frame; its clicks reach the tool by handle.
  explicit TCoordMonitor_Frame(TCoordMonitorFrame* tool);
  IControl* Control() const { return frame_.get(); }

  bool Geographic() const { return geographic_; }
  bool Second() const { return second_; }
  // Each switches and shows the captions of the new display at once; the
  // values follow at the next move of the mouse.
  void ToggleGeographic();
  void ToggleSecond();
  void ShowValues(const std::string& x, const std::string& y);

 private:
  void UpdateCaptions();

  ControlRef frame_;
  bool geographic_ = false;
  bool second_ = false;
};

class TCoordMonitorFrame : public TFenraFrame {
  SULKA_CLASS(TCoordMonitorFrame, TFenraFrame)
 public:
  TCoordMonitorFrame() = default;
  explicit TCoordMonitorFrame(RawInit r) : TFenraFrame(r) {}

  void CreateFrame() override;
  void HandleMessage(TFenraMessage*& msg, bool& handled) override;
  // The frame's state and labels; nil before the frame was made.
  TCoordMonitor_Frame* MonitorFrame() const { return monitor_.get(); }

  // --- published ---
  int32_t iX = 0;
  int32_t iY = 0;
  double rX = 0;
  double rY = 0;

 protected:
  void Destroying() override;

 private:
  // The pointer is at the pixel: the values and the frame follow.
  void PointerAt(int32_t x, int32_t y);

  std::unique_ptr<TCoordMonitor_Frame> monitor_;
};

// The scale monitor's frame: the scale number and the symbol scale, each
// a combo box of the usual scales with a check button that sets it.
class TScaleMonitor_Frame {
 public:
  static constexpr int32_t kWidth = 230;
  static constexpr int32_t kHeight = 21;

  TScaleMonitor_Frame();
  IControl* Control() const { return frame_.get(); }
  // The tool the check buttons act for (held by handle).
  void SetTool(TScaleMonitorFrame* tool);

  std::string ScaleText() const;
  std::string VirtualScaleText() const;
  void ShowScales(const std::string& scale, const std::string& virtualScale);

 private:
  ControlRef frame_;
};

class TScaleMonitorFrame : public TFenraFrame {
  SULKA_CLASS(TScaleMonitorFrame, TFenraFrame)
 public:
  TScaleMonitorFrame() = default;
  explicit TScaleMonitorFrame(RawInit r) : TFenraFrame(r) {}

  void CreateFrame() override;
  void HandleMessage(TFenraMessage*& msg, bool& handled) override;
  TScaleMonitor_Frame* MonitorFrame() const { return monitor_.get(); }

  // The check buttons: the typed text becomes the projection's "Scale" or
  // "VirtualScale", then the window redraws (36) and its monitors see the
  // new projection (56).
  void ConfirmScale();
  void ConfirmVirtualScale();

 protected:
  void Destroying() override;

 private:
  void ShowProjection();
  void Confirm(const char* property, const std::string& text);

  std::unique_ptr<TScaleMonitor_Frame> monitor_;
};

void RegisterMonitorsModule();

}  // namespace sulka
