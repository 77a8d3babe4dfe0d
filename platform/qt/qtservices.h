#pragma once
// The Qt implementations of the user-interface services and of the message
// queue. Installed by the program once the QApplication exists.

#include <functional>
#include <memory>

#include <QObject>

class QWidget;

#include "platform/ui.h"

namespace sulka {

class IProgramLauncher;

// Programs started by path, documents opened with the desktop's programs
// (QDesktopServices).
IProgramLauncher* QtProgramLauncherInstance();

// Called from another thread than the main one, it hands the beep, the
// wait cursor and the status text to the main thread without waiting, and
// refuses a message box (std::logic_error): a box waits for an answer.
// What is still queued when the service goes is dropped.
// Called before a window of the program is shown. When it opens from a
// window that stays on top of the others (the active window), or is modal
// while such a window is shown, it stays on top as well: a dialog or box
// never opens hidden behind the window it came from. A window shown
// already is left as it is (changing its flags would hide it).
void KeepAboveStayOnTop(QWidget* window, bool modal);

class QtUi : public IUserInterface {
 public:
  MsgResult MessageBox(std::string_view text, std::string_view caption, MsgKind kind, MsgButtons buttons) override;
  void Beep() override;
  void SetWaitCursor(bool on) override;
  void SetStatusText(std::string_view text) override;
  // The main window shows the status text here once it exists.
  std::function<void(const std::string&)> statusSink;
  // Title of boxes shown without a caption.
  std::string applicationTitle = "SULKA";

 private:
  int waitDepth_ = 0;
  // Lives on the main thread: calls handed over from other threads run
  // there, and die with the service.
  QObject context_;
};

// Posted tasks travel as events to one receiver object on the main thread;
// an event that Qt drops at exit frees its task (and so its message).
class QtMessagePump : public QObject, public IMessagePump {
  Q_OBJECT
 public:
  QtMessagePump();
  void Post(std::unique_ptr<PumpTask> task) override;
  void ProcessMessages() override;
  // Paints the windows' pending updates and dispatches nothing else.
  void Repaint() override;

 protected:
  bool event(QEvent* e) override;
};

// Installs both Qt services for the lifetime of the object; every service
// is as it was before when it ends.
class ScopedQtServices {
 public:
  ScopedQtServices();
  ScopedQtServices(const ScopedQtServices&) = delete;
  ScopedQtServices& operator=(const ScopedQtServices&) = delete;
  QtUi ui;
  QtMessagePump pump;

 private:
  ScopedServices scope_;
};

}  // namespace sulka
