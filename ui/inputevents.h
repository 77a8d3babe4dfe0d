#pragma once
// The messages a window makes of its mouse, key, wheel, drag, cursor and
// external-device events. A window posts them to its own tool, which
// dispatches them by code to one handler each (ui/interfacetool.h).

#include <array>
#include <cstdint>
#include <cstring>

#include "core/elements/message.h"

namespace sulka {

class TFenraShiftEvent : public TFenraMessage {
  SULKA_CLASS(TFenraShiftEvent, TFenraMessage)
 public:
  TFenraShiftEvent() = default;
  uint8_t Shift = 0;  // TShiftBit bits (ui/widgets.h)
};

class TFenraMouseEvent : public TFenraShiftEvent {
  SULKA_CLASS(TFenraMouseEvent, TFenraShiftEvent)
 public:
  TFenraMouseEvent() = default;
  uint8_t Button = 0;  // 0 left, 1 right, 2 middle
  int32_t X = 0;       // window pixels
  int32_t Y = 0;
  // False for the first click after the window lost the focus.
  bool Activated = false;
};

class TFenraKeyEvent : public TFenraShiftEvent {
  SULKA_CLASS(TFenraKeyEvent, TFenraShiftEvent)
 public:
  TFenraKeyEvent() = default;
  uint16_t Key = 0;  // virtual key code
};

class TFenraCursorEvent : public TFenraMessage {
  SULKA_CLASS(TFenraCursorEvent, TFenraMessage)
 public:
  TFenraCursorEvent() = default;
  int32_t CursorNumber = 0;  // screen cursor; 0 the default one
};

// Position and button data of an external pointing device (the tablet).
class TFenraExternalDeviceEvent : public TFenraMessage {
  SULKA_CLASS(TFenraExternalDeviceEvent, TFenraMessage)
 public:
  TFenraExternalDeviceEvent() = default;
  std::array<int32_t, 5> Values{};
  // A tablet point's parts (below): the button's action and the exact
  // model point.
  int32_t Action() const { return Values[0]; }
  double X() const;
  double Y() const;
  void SetTabletPoint(int32_t action, double x, double y);
};

// A tablet point (message 80): the puck button in the first value, the
// point in model coordinates in the other four, X and Y each as the two
// halves of a double, so that no precision is lost on the way.
inline std::array<int32_t, 5> TabletPointValues(int32_t button, double x, double y) {
  std::array<int32_t, 5> v{button, 0, 0, 0, 0};
  std::memcpy(&v[1], &x, sizeof x);
  std::memcpy(&v[3], &y, sizeof y);
  return v;
}
inline void ReadTabletPoint(const std::array<int32_t, 5>& v, int32_t& button, double& x, double& y) {
  button = v[0];
  std::memcpy(&x, &v[1], sizeof x);
  std::memcpy(&y, &v[3], sizeof y);
}

inline double TFenraExternalDeviceEvent::X() const {
  int32_t action = 0;
  double x = 0, y = 0;
  ReadTabletPoint(Values, action, x, y);
  return x;
}
inline double TFenraExternalDeviceEvent::Y() const {
  int32_t action = 0;
  double x = 0, y = 0;
  ReadTabletPoint(Values, action, x, y);
  return y;
}
inline void TFenraExternalDeviceEvent::SetTabletPoint(int32_t action, double x, double y) {
  Values = TabletPointValues(action, x, y);
}

// Virtual key codes the tools test.
namespace vk {
constexpr uint16_t Back = 8, Tab = 9, Return = 13, Shift = 16, Control = 17, Menu = 18, Escape = 27,
                   Space = 32, Prior = 33, Next = 34, End = 35, Home = 36, Left = 37, Up = 38, Right = 39,
                   Down = 40, Insert = 45, Delete = 46, F1 = 112, F5 = 116, F6 = 117, F12 = 123;
}  // namespace vk

}  // namespace sulka
