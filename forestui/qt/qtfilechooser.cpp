/*
 * Offers the system's open-file dialog behind the chooser interface, translating the filter text
 * into Qt's form and the strings to and from UTF-8.
 */
#include <QFileDialog>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <string>

#include "forestui/filechooser.h"
#include "forestui/qt/forestuiqt.h"
#include "ui/qt/qtwidgets.h"
#include "ui/widgets.h"

namespace sulka {

namespace {

// "DB tabulky|*.DBF;*.DB" as Qt writes a filter; the patterns in both
// cases, as the files of those formats come named either way.
QString QtFilter(std::string_view filter) {
  const QString text = QString::fromUtf8(filter.data(), static_cast<qsizetype>(filter.size()));
  const qsizetype bar = text.indexOf('|');
  // Without a bar there are no patterns to convert, and the text goes to Qt unchanged.
  if (bar < 0) return text;
  QStringList patterns;
  for (const QString& p : text.mid(bar + 1).split(';', Qt::SkipEmptyParts)) {
    patterns << p.toUpper();
    // The sample above becomes "DB tabulky (*.DBF *.dbf *.DB *.db)"; a pattern without letters,
    // such as "*.*", is listed once.
    if (p.toLower() != p.toUpper()) patterns << p.toLower();
  }
  return text.left(bar) + " (" + patterns.join(' ') + ")";
}

class QtOpenFileChooser : public IOpenFileChooser {
 public:
  std::string ChooseOpenFile(IForm* parent, std::string_view filter, std::string_view start) override {
    QWidget* owner = parent ? WidgetOf(parent) : nullptr;
    const QString chosen = QFileDialog::getOpenFileName(
        owner, QString(), QString::fromUtf8(start.data(), static_cast<qsizetype>(start.size())), QtFilter(filter));
    // Qt returns a null string on cancel, which becomes an empty one here.
    return chosen.toStdString();
  }
};

}  // namespace

IOpenFileChooser* QtOpenFileChooserInstance() {
  // One shared object that lives until the program ends; callers must not delete it.
  static QtOpenFileChooser chooser;
  return &chooser;
}

}  // namespace sulka
