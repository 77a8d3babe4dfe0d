/*
 * Runs Qt's file dialog modally for a request and hands back the chosen paths as UTF-8 strings.
 * Each call of Choose builds a fresh dialog, with NameFilters turning the request's filter text
 * into Qt's form, so nothing is kept between calls.
 */
#include "ui/qt/qtfilechooser.h"

#include <QFileDialog>
#include <QString>
#include <QWidget>

#include <string>
#include <vector>

#include "ui/filechooser.h"
#include "ui/qt/qtwidgets.h"
#include "ui/widgets.h"
#include "platform/ui.h"

namespace sulka {

namespace {

QString ChooserQ(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

class QtFileChooser : public IFileChooser {
 public:
  std::vector<std::string> Choose(IForm* parent, const FileRequest& request) override {
    QWidget* owner = parent ? WidgetOf(parent) : nullptr;
    QFileDialog dialog(owner, ChooserQ(request.caption), ChooserQ(request.directory));
    dialog.setObjectName("SelectFileDialog");
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Saving wins over multiSelect: AnyFile admits a name that does not exist yet.
    dialog.setFileMode(request.save          ? QFileDialog::AnyFile
                       : request.multiSelect ? QFileDialog::ExistingFiles
                                             : QFileDialog::ExistingFile);
    const QStringList filters = NameFilters(request.filter);
    if (!filters.isEmpty()) dialog.setNameFilters(filters);
    if (!request.fileName.empty()) dialog.selectFile(ChooserQ(request.fileName));
    std::vector<std::string> chosen;
    NestedMessageRun nested;
    // Cancelling gives an empty list, not an error.
    if (dialog.exec() != QDialog::Accepted) return chosen;
    for (const QString& file : dialog.selectedFiles()) chosen.push_back(file.toStdString());
    return chosen;
  }
};

}  // namespace

QStringList NameFilters(std::string_view filter) {
  QStringList result;
  const QStringList parts = ChooserQ(filter).split('|');
  // Steps by label and pattern pairs; a last label with no partner is dropped.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    // The label's own list of patterns gives way to the real one.
    QString label = parts[i].trimmed();
    // The open > 0 test keeps a label that is only "(*.fpr)" from becoming empty.
    if (const qsizetype open = label.lastIndexOf('('); open > 0 && label.endsWith(')'))
      label = label.left(open).trimmed();
    QStringList patterns;
    // "*.fpr" yields "*.fpr *.FPR", while "*.*" stays single because repeated variants are
    // skipped.
    for (const QString& p : parts[i + 1].split(';', Qt::SkipEmptyParts))
      for (const QString& variant : {p.trimmed(), p.trimmed().toLower(), p.trimmed().toUpper()})
        if (!variant.isEmpty() && !patterns.contains(variant)) patterns << variant;
    if (!patterns.isEmpty()) result << label + " (" + patterns.join(' ') + ")";
  }
  return result;
}

IFileChooser* QtFileChooserInstance() {
  // One shared instance, owned here: callers must not delete it.
  static QtFileChooser chooser;
  return &chooser;
}

}  // namespace sulka
