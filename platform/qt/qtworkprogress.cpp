/*
 * Shows one modal progress dialog from Begin to End while a job reports through Step. The job has
 * to call Stopped regularly, because that lets Qt handle waiting events; a click on the cancel
 * button then reaches AskStop, which calls the stop callback at most once.
 */
#include "platform/qt/qtworkprogress.h"

#include <algorithm>
#include <string>
#include <utility>

#include <QApplication>
#include <QPointer>
#include <QProgressDialog>

#include "platform/ui.h"

namespace sulka {

namespace {

class QtWorkProgress final : public IWorkProgress {
 public:
  void Begin(std::string_view title, std::function<void()> stop) override {
    End();
    stopped_ = false;
    stop_ = std::move(stop);
    auto* dialog = new QProgressDialog(QString::fromUtf8(title.data(), int(title.size())), "Storno", 0, 1000,
                                       QApplication::activeWindow());
    dialog->setObjectName("WorkProgress");
    dialog->setWindowTitle("Průběh");
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->setMinimumDuration(0);
    // Without these two a full bar would reset and close the dialog by itself; taking it down is
    // End's work.
    dialog->setAutoClose(false);
    dialog->setAutoReset(false);
    dialog->setMinimumWidth(420);
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    QObject::connect(dialog, &QProgressDialog::canceled, [this] { AskStop(); });
    dialog_ = dialog;
    dialog->show();
    NestedMessageRun nested;
    QApplication::processEvents();
  }

  void Step(int64_t done, int64_t total, std::string_view text) override {
    if (!dialog_) return;
    // For example, 250 of 2000 gives 125; a total of 0 or less shows an empty bar.
    const int permille = total > 0 ? int(std::clamp<int64_t>(done * 1000 / total, 0, 1000)) : 0;
    dialog_->setValue(permille);
    dialog_->setLabelText(QString::fromUtf8(text.data(), int(text.size())));
  }

  bool Stopped() override {
    NestedMessageRun nested;
    QApplication::processEvents();
    return stopped_;
  }

  void End() override {
    stop_ = nullptr;
    if (QProgressDialog* d = dialog_.data()) {
      dialog_ = nullptr;
      d->hide();
      // Deletion is deferred because the stop callback may call End from inside the dialog's own
      // signal.
      d->deleteLater();
    }
  }

 private:
  void AskStop() {
    if (stopped_) return;
    stopped_ = true;
    if (QProgressDialog* d = dialog_.data()) d->setLabelText("Zastavuje se…");
    // stop_ is emptied before the call, so the callback may call End or Begin without destroying
    // itself while it runs.
    if (auto stop = std::exchange(stop_, nullptr)) stop();
  }

  QPointer<QProgressDialog> dialog_;
  std::function<void()> stop_;
  bool stopped_ = false;
};

}  // namespace

IWorkProgress* QtWorkProgressInstance() {
  static QtWorkProgress progress;
  return &progress;
}

}  // namespace sulka
