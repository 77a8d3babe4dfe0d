/*
 * Runs Qt's modal colour dialog for the chooser interface, converting between QColor and a packed
 * integer on the way in and out. A cancelled dialog gives no value rather than the old colour.
 */
#include "ui/qt/qtcolourchooser.h"

#include <QApplication>
#include <QColor>
#include <QColorDialog>
#include <QDialog>
#include <QWidget>

#include <optional>

#include "ui/colourchooser.h"
#include "ui/qt/qtwidgets.h"
#include "ui/widgets.h"
#include "platform/ui.h"

namespace sulka {

namespace {

class QtColourChooser : public IColourChooser {
 public:
  std::optional<int32_t> Choose(IForm* parent, int32_t colour) override {
    // Without a form of its own the dialog stands over the window in use.
    QWidget* owner = parent ? WidgetOf(parent) : QApplication::activeWindow();
    // Red sits in the lowest byte, then green, then blue: 0x0000FF opens as red, 0xFF0000 as blue.
    // Bits above these 24 are ignored.
    QColorDialog dialog(QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF), owner);
    dialog.setObjectName("ColorDialog");
    NestedMessageRun nested;
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QColor chosen = dialog.selectedColor();
    if (!chosen.isValid()) return std::nullopt;
    return static_cast<int32_t>(chosen.red() | (chosen.green() << 8) | (chosen.blue() << 16));
  }
};

}  // namespace

IColourChooser* QtColourChooserInstance() {
  // Built at the first call and kept until exit; callers must not delete it.
  static QtColourChooser chooser;
  return &chooser;
}

}  // namespace sulka
