#pragma once
// What the shell's windows need of the window system beyond the widget
// abstraction: double click or Enter on an item of a list or grid, a menu
// shown as the context menu of controls, a repeating timer, and which window
// is the active one. The headless implementation (the default) never fires
// anything and calls every window active; tests drive the tools' own
// operations instead. The Qt side installs its own (shell/qt).

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/services.h"

namespace sulka {

class IControl;
class IForm;

// A running timer; it stops when the object is destroyed.
class ShellTimer {
 public:
  virtual ~ShellTimer() = default;
};

class IShellWindowing {
 public:
  virtual ~IShellWindowing() = default;
  // Calls back with the column and row when the user double-clicks an
  // item of the list or grid or presses Enter on it; on a drop-down list,
  // when the user double-clicks it (row: its selected entry).
  virtual void OnItemActivated(IControl* control, std::function<void(int32_t column, int32_t row)> f) = 0;
  // The menu's items become the context menu of the targets; the menu
  // itself is not shown.
  virtual void UseAsPopupMenu(IControl* menu, const std::vector<IControl*>& targets) = 0;
  // A timer running the tick every interval until the answer is destroyed.
  virtual std::unique_ptr<ShellTimer> StartTimer(int32_t intervalMs, std::function<void()> tick) = 0;
  virtual bool IsActiveWindow(IForm* form) = 0;
  virtual void ActivateWindow(IForm* form) = 0;
};

// The installed implementation; the headless one when none is installed.
IShellWindowing& ShellWindowing();
// Nil: the headless one. Whoever installs one keeps it alive.
struct ShellWindowingService {
  using Value = IShellWindowing*;
  static constexpr std::string_view kName = "ShellWindowing";
};

}  // namespace sulka
