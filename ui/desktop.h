#pragma once
// What the editors need of the desktop beyond the widgets: where the mouse
// is on the screen, how large the desktop is (object dialogs open at the
// mouse and stay wholly on it), a pop-up menu at a screen point, and the
// two system sounds with which a snap tells the user what it caught. The
// headless desktop (the default) records what it was asked and answers
// from what a test set; the Qt side installs its own (ui/qt).

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/services.h"

namespace sulka {

enum class DesktopSound : uint8_t { Asterisk, Exclamation };

struct ScreenPoint {
  int32_t X = 0;
  int32_t Y = 0;
};

class IDesktop {
 public:
  virtual ~IDesktop() = default;
  virtual ScreenPoint MousePosition() = 0;
  // The width and height of the desktop in screen pixels.
  virtual ScreenPoint Size() = 0;
  // Shows the items as a pop-up menu with its corner at the screen point
  // and waits for the choice: the item's index, -1 when none was chosen.
  virtual int32_t PopupMenu(const std::vector<std::string>& items, ScreenPoint at) = 0;
  // Plays the sound and returns at once.
  virtual void Play(DesktopSound sound) = 0;
};

// Stands in for the desktop where there is none (tests, batch runs).
class HeadlessDesktop : public IDesktop {
 public:
  struct Menu {
    std::vector<std::string> items;
    ScreenPoint at;
  };
  ScreenPoint MousePosition() override { return mouse; }
  ScreenPoint Size() override { return size; }
  // The next queued choice, else none.
  int32_t PopupMenu(const std::vector<std::string>& items, ScreenPoint at) override;
  void Play(DesktopSound sound) override { sounds.push_back(sound); }

  ScreenPoint mouse{0, 0};
  ScreenPoint size{1920, 1080};
  std::deque<int32_t> menuChoices;
  std::vector<Menu> menus;
  std::vector<DesktopSound> sounds;
};

// The installed desktop; the process's headless one when none is installed.
IDesktop& Desktop();
// The headless desktop the accessor falls back to (tests read and set it).
HeadlessDesktop& TheHeadlessDesktop();
// Nil: the headless one. Whoever installs one keeps it alive.
struct DesktopService {
  using Value = IDesktop*;
  static constexpr std::string_view kName = "Desktop";
};

// Opens a file the program wrote (a workbook) in the program the desktop
// has for its kind and tells the user where it is; false when none opened
// it. Nil where there is no display: the caller says where the file is.
using DocumentOpener = std::function<bool(const std::string& path)>;
struct DocumentOpenerService {
  using Value = DocumentOpener;
  static constexpr std::string_view kName = "DocumentOpener";
};

}  // namespace sulka
