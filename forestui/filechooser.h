#pragma once
// Asking the user for a file to open, for forms built on the widget layer.
// The headless implementation (the default) chooses nothing; the Qt side
// (forestui/qt) shows the window system's file dialog.

#include <string>
#include <string_view>

#include "platform/services.h"

namespace sulka {

class IForm;

class IOpenFileChooser {
 public:
  virtual ~IOpenFileChooser() = default;
  // The path of the file chosen, empty when the user cancelled. The filter
  // is "Caption|*.EXT;*.EXT".
  virtual std::string ChooseOpenFile(IForm* parent, std::string_view filter, std::string_view start) = 0;
};

// The installed implementation; the headless one when none is installed.
IOpenFileChooser& OpenFileChooser();
// Nil: the headless one. Whoever installs one keeps it alive.
struct OpenFileChooserService {
  using Value = IOpenFileChooser*;
  static constexpr std::string_view kName = "OpenFileChooser";
};

}  // namespace sulka
