#pragma once
// What the forest dialogs need of the window system beyond the widget
// abstraction: which control has the focus, tab stops, the Enter key of a
// control (moving the cursor through the fields instead of closing the
// dialog), a hatched brush over a panel, and a grid without headers. The headless implementation
// (the default) keeps the focus and the handlers as plain values, so tests
// press Enter and read the focused control; the Qt side installs its own
// (forestui/qt).

#include <cstdint>
#include <functional>
#include <string_view>

#include "platform/services.h"

namespace sulka {

class IControl;
class IForm;

// Brushes of a hatched panel.
enum class THatchBrush : uint8_t { None, DiagCross, FDiagonal };

class IFormFocus {
 public:
  virtual ~IFormFocus() = default;
  // The control of the form that has the focus; nil when none has.
  virtual IControl* Focused(IForm* form) = 0;
  // Gives the control the focus; false when it cannot take it (hidden,
  // disabled, no window of its own, its form not shown).
  virtual bool SetFocus(IControl* control) = 0;
  virtual bool TabStop(IControl* control) = 0;
  virtual void SetTabStop(IControl* control, bool stop) = 0;
  // The Enter key in the control runs the handler first; when it answers
  // true the key is used up, otherwise the form handles it as usual (a
  // dialog's default button). Nil removes it.
  virtual void OnEnterKey(IControl* control, std::function<bool()> handler) = 0;
  // What the user's Enter key in the control does: true when a handler
  // used it up.
  virtual bool PressEnter(IControl* control) = 0;
  // The panel's background is hatched with the brush in the colour.
  virtual void SetHatch(IControl* panel, THatchBrush brush, int32_t color) = 0;
  virtual THatchBrush Hatch(IControl* panel) = 0;
  // A grid of plain rows: no header row or column, rows of the height.
  virtual void SetPlainGrid(IControl* grid, int32_t rowHeight) = 0;
};

// The installed implementation; the headless one when none is installed.
IFormFocus& FormFocus();
// Nil: the headless one. Whoever installs one keeps it alive.
struct FormFocusService {
  using Value = IFormFocus*;
  static constexpr std::string_view kName = "FormFocus";
};

}  // namespace sulka
