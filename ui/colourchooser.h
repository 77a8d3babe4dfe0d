#pragma once
// Asking the user for a colour in the window system's colour dialog, for
// script tools and forms built on the widget layer. The headless
// implementation (the default) chooses nothing, so a batch run keeps the
// colour it had; a test installs an answering chooser, the Qt side (ui/qt)
// shows the window system's colour dialog.

#include <cstdint>
#include <deque>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/services.h"

namespace sulka {

class IForm;

class IColourChooser {
 public:
  virtual ~IColourChooser() = default;
  // The colour the user chose, the dialog opened on `colour`; both are
  // system colour values (red in the low byte, then green, then blue).
  // Nothing when the user cancelled. parent may be nil.
  virtual std::optional<int32_t> Choose(IForm* parent, int32_t colour) = 0;
};

// The installed implementation; the headless one when none is installed.
IColourChooser& ColourChooser();
// Nil: the headless one. Whoever installs one keeps it alive.
struct ColourChooserService {
  using Value = IColourChooser*;
  static constexpr std::string_view kName = "ColourChooser";
};

// A chooser that answers from a queue (tests): each question takes the next
// answer, an empty queue chooses nothing. It remembers the colour each
// question opened on.
class AnsweringColourChooser : public IColourChooser {
 public:
  std::optional<int32_t> Choose(IForm* parent, int32_t colour) override;
  std::deque<std::optional<int32_t>> answers;
  std::vector<int32_t> asked;
};

}  // namespace sulka
