#include "platform/qt/qtservices.h"

#include <stdexcept>
#include <string>

#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QThread>

namespace sulka {

namespace {

QString Q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

const QEvent::Type kTaskEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

class TaskEvent : public QEvent {
 public:
  explicit TaskEvent(std::unique_ptr<PumpTask> task) : QEvent(kTaskEvent), task(std::move(task)) {}
  std::unique_ptr<PumpTask> task;
};

QMessageBox::StandardButtons ButtonsOf(MsgButtons b) {
  switch (b) {
    case MsgButtons::Ok: return QMessageBox::Ok;
    case MsgButtons::OkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    case MsgButtons::YesNo: return QMessageBox::Yes | QMessageBox::No;
    case MsgButtons::YesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case MsgButtons::RetryCancel: return QMessageBox::Retry | QMessageBox::Cancel;
    case MsgButtons::AbortRetryIgnore: return QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
    case MsgButtons::YesNoForAll:
      return QMessageBox::Yes | QMessageBox::No | QMessageBox::YesToAll | QMessageBox::NoToAll;
  }
  return QMessageBox::Ok;
}

MsgResult ResultOf(int button) {
  switch (button) {
    case QMessageBox::Ok: return MsgResult::Ok;
    case QMessageBox::Cancel: return MsgResult::Cancel;
    case QMessageBox::Yes: return MsgResult::Yes;
    case QMessageBox::No: return MsgResult::No;
    case QMessageBox::Abort: return MsgResult::Abort;
    case QMessageBox::Retry: return MsgResult::Retry;
    case QMessageBox::Ignore: return MsgResult::Ignore;
    case QMessageBox::YesToAll: return MsgResult::YesToAll;
    case QMessageBox::NoToAll: return MsgResult::NoToAll;
    default: return MsgResult::None;
  }
}

// Widgets live on the thread of the application object only.
bool OnGuiThread() {
  QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

// Runs work on the GUI thread: at once there, queued from any other. The
// caller does not wait, so a worker never blocks on a main thread that may
// itself be waiting for the worker. Work still queued when the context
// object goes is dropped.
void OnGuiThreadLater(QObject* context, std::function<void()> work) {
  if (OnGuiThread()) {
    work();
    return;
  }
  // Without an application there is no screen to show anything on.
  if (!QCoreApplication::instance()) return;
  QMetaObject::invokeMethod(context, std::move(work), Qt::QueuedConnection);
}

}  // namespace

void KeepAboveStayOnTop(QWidget* window, bool modal) {
  if (!window || window->isVisible() || (window->windowFlags() & Qt::WindowStaysOnTopHint)) return;
  auto staysOnTop = [window](const QWidget* w) {
    return w && w != window && w->isVisible() && (w->windowFlags() & Qt::WindowStaysOnTopHint);
  };
  bool above = staysOnTop(QApplication::activeWindow());
  if (!above && modal)
    for (QWidget* top : QApplication::topLevelWidgets())
      if (staysOnTop(top)) above = true;
  if (above) window->setWindowFlag(Qt::WindowStaysOnTopHint, true);
}

MsgResult QtUi::MessageBox(std::string_view text, std::string_view caption, MsgKind kind, MsgButtons buttons) {
  // A box waits for its answer; a worker waiting on the main thread could
  // wait for ever while the main thread waits for the worker. Work off the
  // main thread reports through the report channel instead, which posts.
  if (!OnGuiThread())
    throw std::logic_error("Zprávu lze ukázat jen z hlavního vlákna programu: " + std::string(text));
  QMessageBox::Icon icon = QMessageBox::Information;
  switch (kind) {
    case MsgKind::Information: icon = QMessageBox::Information; break;
    case MsgKind::Warning: icon = QMessageBox::Warning; break;
    case MsgKind::Error: icon = QMessageBox::Critical; break;
    case MsgKind::Confirmation: icon = QMessageBox::Question; break;
  }
  // Plain text always: each line of the text is a line of the box (rich
  // text would run the lines together), and names from files or scripts
  // are shown as they are, never read as markup.
  QString body = Q(text);
  body.replace("\r\n", "\n");
  QMessageBox box(icon, caption.empty() ? Q(applicationTitle) : Q(caption), QString(), ButtonsOf(buttons),
                  QApplication::activeWindow());
  KeepAboveStayOnTop(&box, true);
  box.setTextFormat(Qt::PlainText);
  box.setText(body);
  if (buttons == MsgButtons::YesNoForAll) box.setDefaultButton(QMessageBox::No);
  NestedMessageRun nested;
  return ResultOf(box.exec());
}

void QtUi::Beep() {
  OnGuiThreadLater(&context_, [] { QApplication::beep(); });
}

void QtUi::SetWaitCursor(bool on) {
  if (!OnGuiThread()) {
    OnGuiThreadLater(&context_, [this, on] { SetWaitCursor(on); });
    return;
  }
  if (on) {
    if (waitDepth_++ == 0) QApplication::setOverrideCursor(Qt::WaitCursor);
  } else if (waitDepth_ > 0) {
    if (--waitDepth_ == 0) QApplication::restoreOverrideCursor();
  }
}

void QtUi::SetStatusText(std::string_view text) {
  OnGuiThreadLater(&context_, [this, t = std::string(text)] {
    if (statusSink) statusSink(t);
  });
}

QtMessagePump::QtMessagePump() = default;

void QtMessagePump::Post(std::unique_ptr<PumpTask> task) {
  // Safe from any thread: Qt queues the event for this object's thread.
  QCoreApplication::postEvent(this, new TaskEvent(std::move(task)));
}

void QtMessagePump::ProcessMessages() {
  NestedMessageRun nested;
  QCoreApplication::processEvents();
}

void QtMessagePump::Repaint() {
  // A widget whose look changed asks its window to paint by a posted update
  // request; sending only those paints the changes at once, while posted
  // tasks, input, timers and deferred deletes wait for the event loop.
  if (!OnGuiThread()) return;
  QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
}

bool QtMessagePump::event(QEvent* e) {
  if (e->type() != kTaskEvent) return QObject::event(e);
  auto* te = static_cast<TaskEvent*>(e);
  std::unique_ptr<PumpTask> task = std::move(te->task);
  // Nothing may escape into Qt's event loop.
  try {
    task->Run();
  } catch (const std::exception& ex) {
    ReportUnhandledFailure(ex.what());
  } catch (...) {
    ReportUnhandledFailure("?");
  }
  return true;
}

ScopedQtServices::ScopedQtServices()
    : scope_(ServiceSet().With<UiService>(&ui).With<MessagePumpService>(&pump)) {}

}  // namespace sulka

#include "moc_qtservices.cpp"
