#pragma once
// The progress monitor: one small window per running process, stacked in
// one always-on-top monitor window that goes away with the last process.
// Tools report progress with the progress messages (10 start, 11 position,
// 12 new maximum, 13 end, 14 text); whoever receives them hands them to the
// monitor's HandleMessage. A process is known by the element that sent its
// messages.

#include <cstdint>
#include <string>

#include <QPointer>

#include "core/qt/fenraform.h"
#include "core/tools/tool.h"

class QLabel;
class QProgressBar;
class QVBoxLayout;

namespace sulka {

// The window of one process. It refuses to close until its process monitor
// allows it, which happens only when the process is over.
class TProcessMonitorForm : public TFENRAForm {
  Q_OBJECT
 public:
  explicit TProcessMonitorForm(QWidget* parent = nullptr);
  QLabel* NameLabel() const { return name_; }
  QLabel* TextLabel() const { return text_; }
  QProgressBar* Gauge() const { return gauge_; }

 protected:
  void closeEvent(QCloseEvent* e) override;

 private:
  QLabel* name_ = nullptr;
  QLabel* text_ = nullptr;
  QProgressBar* gauge_ = nullptr;
};

// The window holding the process windows, the newest along its bottom edge.
class TProgressMonitorForm : public TFENRAForm {
  Q_OBJECT
 public:
  explicit TProgressMonitorForm(QWidget* parent = nullptr);
  int ClientHeight() const;
  void SetClientHeight(int height);
  void Dock(TProcessMonitorForm* form);

 private:
  QWidget* site_ = nullptr;
  QVBoxLayout* layout_ = nullptr;
};

class TProcessMonitor : public TTool {
  SULKA_CLASS(TProcessMonitor, TTool)
 public:
  // Creates the process window.
  TProcessMonitor();

  // The sender that identifies the process; the handle stays comparable
  // after the sender is gone.
  TElement* GetProcess() const { return ElementByHandle(process_); }
  void SetProcess(TElement* e) { process_ = HandleOf(e); }
  int32_t ProcessHandle() const { return process_; }
  void SetProcessHandle(int32_t handle) { process_ = handle; }
  std::string GetProcessName() const { return processName_; }
  void SetProcessName(const std::string& name);
  std::string GetText() const { return text_; }
  void SetText(const std::string& text);
  int32_t GetMinProgress() const { return min_; }
  void SetMinProgress(int32_t v);
  int32_t GetMaxProgress() const { return max_; }
  void SetMaxProgress(int32_t v);
  int32_t GetProgress() const { return progress_; }
  void SetProgress(int32_t v);
  void SetGaugeVisible(bool v);

  TProcessMonitorForm* Form() const { return form_.data(); }

 protected:
  void Destroying() override;

 private:
  void UpdateGauge();

  int32_t process_ = 0;
  std::string processName_;
  std::string text_;
  int32_t min_ = 0;
  int32_t max_ = 0;
  int32_t progress_ = 0;
  QPointer<TProcessMonitorForm> form_;
};

class TProgressMonitor : public TTechnology {
  SULKA_CLASS(TProgressMonitor, TTechnology)
 public:
  // Creates the monitor window (hidden until the first process starts).
  TProgressMonitor();

  // Takes the progress messages; every other code goes to the tool.
  void HandleMessage(TFenraMessage*& msg, bool& handled) override;
  // The process the message's sender started; nil when there is none.
  TProcessMonitor* FindProcess(const TFenraMessage* msg) const;
  TProgressMonitorForm* Form() const { return form_.data(); }

  // Height of one process in the monitor window.
  static constexpr int kProcessHeight = 105;

 protected:
  void ChildrenFreed() override;

 private:
  void StartProcess(TFenraMessage* msg);
  void EndProcess(TFenraMessage* msg);

  QPointer<TProgressMonitorForm> form_;
};

}  // namespace sulka
