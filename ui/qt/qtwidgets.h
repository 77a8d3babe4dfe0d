#pragma once
// The Qt widgets behind the widget abstraction (ui/widgets.h). The program
// installs the factory with its window system; each control wraps one
// widget (a menu item one action) and dies with it.

#include <QObject>
#include <QMargins>
#include <QSize>

#include <string>

#include "ui/widgets.h"
#include "platform/services.h"

class QMimeData;
class QWidget;

namespace sulka {

// The Qt factory; the caller keeps a QApplication alive while it is installed.
ServiceSet QtWidgetServices();
IWidgetFactory& QtWidgetFactory();
// Whether a modal run nobody answered through the driver waits for a
// person. By default it does only on a real display: on the offscreen and
// minimal platforms nobody can answer, so the run takes the driver's
// default result instead of waiting for ever. Tests that play the user
// with timers turn waiting on.
void SetQtModalRunsWait(bool wait);
void ResetQtModalRunsWait();

// Makes the picture file (an XPM names its hot spot) screen cursor number
// `number` (1 and up) for every control set to it; false when the file is
// no picture.
bool LoadScreenCursor(int number, const std::string& path);
// Drags of elements inside the program (from the rows of a list or tree
// whose control answers OnDragElements): the data a drag carries for the
// handles; whether a drag carries elements; the live elements it carries
// (none when it comes from another process).
QMimeData* ElementsMimeData(const std::vector<int32_t>& handles);
bool CarriesElements(const QMimeData* data);
std::vector<TElement*> DraggedElements(const QMimeData* data);

// Puts a window about to be shown fully on its screen (shortened or
// narrowed where it is larger) and off the main window's menu.
void PlaceOnScreen(QWidget* window);
// The frame the window system puts around the window (before the window is
// first shown: the title bar it will put).
QMargins FrameMargins(const QWidget* window);
// The largest client area the window's screen holds, without its frame.
QSize ClientRoom(const QWidget* window);
// The width a window needs to show its title whole as window managers draw
// titles: bold and a tenth larger than the program's text, beside an icon
// and three buttons of about 30 pixels.
int WidthForTitle(const QString& title);

// The widget a control of the Qt factory wraps (nil for other controls and
// for menu items).
QWidget* WidgetOf(IControl* control);
// Whether the window is a form that shows the hints of its controls in a
// status bar of its own (OnHint), rather than the main window's.
bool ShowsOwnHints(QWidget* window);

// The Qt side of a control: a QObject child of its widget, so it ends with
// the widget. It also lays out the controls inside its widget by their
// alignment and anchors.
class QtControlObject : public QObject {
  Q_OBJECT
 public:
  explicit QtControlObject(QObject* target);
  virtual IControl* Control() = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Events of the wrapped widget (input, resize of children's container).
  virtual bool HandleEvent(QObject* watched, QEvent* event) = 0;
};

// Virtual key code of a Qt key (0 for keys without one).
uint16_t VirtualKeyOf(int qtKey);
// The shift state the input-event messages carry, from Qt's modifiers and
// the mouse buttons held.
uint8_t ShiftOf(Qt::KeyboardModifiers m, Qt::MouseButtons b);
// The mouse button of an input event: 0 left, 1 right, 2 middle.
uint8_t ButtonOf(Qt::MouseButton b);

}  // namespace sulka
