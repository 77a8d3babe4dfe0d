#pragma once
// The ways core code reaches the user: message boxes, questions, the beep,
// the wait cursor, the status line and the message pump. Core code calls
// Ui() and MessagePump(), which read the service registry
// (platform/services.h); the program installs the Qt implementations at
// start-up, tests and batch runs use the headless ones.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <thread>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/services.h"

namespace sulka {

enum class MsgKind : uint8_t { Information, Warning, Error, Confirmation };
// YesNoForAll: yes, no, yes to all, no to all; "no" is the default.
enum class MsgButtons : uint8_t { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel, AbortRetryIgnore, YesNoForAll };
enum class MsgResult : uint8_t { None, Ok, Cancel, Yes, No, Abort, Retry, Ignore, YesToAll, NoToAll };

// One report of a bad item (a record a reader skips, a line a script loop
// could not run).
struct ReportItem {
  std::string text;
  MsgKind kind = MsgKind::Error;
};

class IUserInterface {
 public:
  virtual ~IUserInterface() = default;

  // A modal message box; answers the button the user chose.
  virtual MsgResult MessageBox(std::string_view text, std::string_view caption, MsgKind kind,
                               MsgButtons buttons) = 0;
  virtual void Beep() = 0;
  // Nested on/off calls: the wait cursor shows while at least one is on.
  virtual void SetWaitCursor(bool on) = 0;
  virtual void SetStatusText(std::string_view text) = 0;
  // Reports gathered by a ReportScope, shown together: one box listing
  // them (the first kMaxReportLines of a long list, then their count).
  virtual void ShowReports(const std::vector<ReportItem>& reports);
  static constexpr size_t kMaxReportLines = 30;

  // Plain information box with an OK button.
  void ShowMessage(std::string_view text) { MessageBox(text, "", MsgKind::Information, MsgButtons::Ok); }
  void ShowError(std::string_view text) { MessageBox(text, "", MsgKind::Error, MsgButtons::Ok); }
  // Yes/no (or yes/no/cancel) question.
  MsgResult Ask(std::string_view text, std::string_view caption = "?", bool withCancel = false) {
    return MessageBox(text, caption, MsgKind::Confirmation,
                      withCancel ? MsgButtons::YesNoCancel : MsgButtons::YesNo);
  }
};

// One posted piece of work: the stand-in for a window message. A task that is
// dropped without running (the program ends first) cleans up in its destructor.
class PumpTask {
 public:
  virtual ~PumpTask() = default;
  virtual void Run() = 0;
};

// The application's message queue. Posting is safe from any thread; tasks run
// on the main thread, in the order they were posted, when messages are
// processed. ProcessMessages lets pending messages run, so that windows stay
// alive during long work; what they run may free anything, so a caller
// holds what it goes on with by handle and looks it up again afterwards.
// Repaint only paints what changed on the screen (a status line, a log
// line): it runs no task, no input and no deferred delete, so it frees
// nothing, and a status text or a log line calls it instead of
// ProcessMessages.
class IMessagePump {
 public:
  virtual ~IMessagePump() = default;
  virtual void Post(std::unique_ptr<PumpTask> task) = 0;
  // A nested message run (see NestedMessageRun).
  virtual void ProcessMessages() = 0;
  virtual void Repaint() {}
  // The outermost nested run has ended and memory waits: the pump sees that
  // its outermost loop returns it. This posts a task that does so when the
  // loop that takes it is the outermost one.
  virtual void NestedRunsEnded();
};

// A message run nested inside work that goes on after it: the pump's
// ProcessMessages, a modal dialog's or a box's own loop. What such a run
// frees is unlinked and marked at once (IsBeingFreed), but its memory is
// returned only when the outermost message loop has control again, so a
// pointer its caller held before still points to a live, marked object.
// Counted on the main thread only; elsewhere nothing nests.
class NestedMessageRun {
 public:
  NestedMessageRun();
  ~NestedMessageRun();
  NestedMessageRun(const NestedMessageRun&) = delete;
  NestedMessageRun& operator=(const NestedMessageRun&) = delete;

 private:
  bool counted_;
};
bool InNestedMessageRun();
// Keeps `object` until the outermost loop has control: `release` returns
// it then, in the order given. Only inside a nested message run.
void ReleaseAfterMessageRuns(void (*release)(void*), void* object);
// Returns what waits, unless a message run is nested; the outermost loop
// calls it (a task posted when the outermost nested run ends does).
void ReleaseDeferredObjects();
size_t DeferredObjectCount();

// Whether the caller runs on the program's main thread (the thread that
// started the program, unless SetMainThread moved it).
bool IsMainThread();
void SetMainThread(std::thread::id id);

// Where a failure that reaches the message loop goes (the world installs its
// handler); without one it is shown as an error box.
using UnhandledFailureHandler = void (*)(const std::string& message);
struct UnhandledFailureService {
  using Value = UnhandledFailureHandler;
  static constexpr std::string_view kName = "UnhandledFailure";
};
void ReportUnhandledFailure(const std::string& message);

// The application's help system: shows a topic of the current help file
// and answers whether it could. None is installed: the program has no help
// system, so every help question answers false and shows nothing.
struct HelpTopicService {
  using Value = std::function<bool(const std::string& topic)>;
  static constexpr std::string_view kName = "HelpTopic";
};
// Asks the help system for the topic; false without one.
bool ShowHelpTopic(const std::string& topic);

// The services themselves; without one installed (nullptr) the process-wide
// headless one serves. Whoever installs one keeps it alive while installed.
struct UiService {
  using Value = IUserInterface*;
  static constexpr std::string_view kName = "Ui";
};
struct MessagePumpService {
  using Value = IMessagePump*;
  static constexpr std::string_view kName = "MessagePump";
};
IUserInterface& Ui();
IMessagePump& MessagePump();

// Shows the wait cursor for the lifetime of the object.
class WaitCursor {
 public:
  WaitCursor() { Ui().SetWaitCursor(true); }
  ~WaitCursor() { Ui().SetWaitCursor(false); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

// Reports a bad item. Outside a ReportScope it is shown at once, as an error
// (or warning) box; inside one it waits for the end of the scope.
//
// Report and the calls below are the report channel: the way engine code
// (everything outside app/, shell/, platform/ and the qt folders) reaches the
// user. It never calls Ui() itself; the windowed program shows what the
// channel gets, batch runs write it to standard error, tests record it.
// An information the user is told (not a bad item) is a report of kind
// Information: the same box outside a scope.
void Report(std::string_view text, MsgKind kind = MsgKind::Error);
// The short sound for an item a drawing or a list operation skipped.
void ReportBeep();
// The wait cursor for work whose span is not one block of code (a reader
// that keeps it from its first read to its end); calls nest like WaitCursor.
void ShowWaitCursor(bool on);

// Gathers the reports made while it lives (on this thread) and shows them
// once when it ends, so that a reader or a long loop shows one box and not
// one per bad item. An inner scope hands its reports on to the outer one.
class ReportScope {
 public:
  ReportScope();
  ~ReportScope();
  ReportScope(const ReportScope&) = delete;
  ReportScope& operator=(const ReportScope&) = delete;
  const std::vector<ReportItem>& Reports() const { return reports_; }
  // Hands over the reports gathered so far: they are then neither shown
  // nor handed on, so that the caller may tell them its own way.
  std::vector<ReportItem> Take() { return std::exchange(reports_, {}); }

 private:
  friend void Report(std::string_view text, MsgKind kind);
  ReportScope* outer_;
  std::vector<ReportItem> reports_;
};

// The text of one box listing reports.
std::string ReportListText(const std::vector<ReportItem>& reports, size_t maxLines);

// A message box as a headless user interface recorded it.
struct ShownBox {
  std::string text;
  std::string caption;
  MsgKind kind;
  MsgButtons buttons;
  MsgResult answer;
};

// The boxes a headless run keeps: the first kFirst and the last kLast shown,
// in order. A batch run may show millions; keeping them all would let a
// script loop exhaust memory. Total counts every box shown, kept or not.
class ShownBoxes {
 public:
  static constexpr size_t kFirst = 500;
  static constexpr size_t kLast = 500;

  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = ShownBox;
    using difference_type = std::ptrdiff_t;
    using pointer = const ShownBox*;
    using reference = const ShownBox&;
    const_iterator() = default;
    const_iterator(const ShownBoxes* boxes, size_t at) : boxes_(boxes), at_(at) {}
    reference operator*() const { return (*boxes_)[at_]; }
    pointer operator->() const { return &(*boxes_)[at_]; }
    const_iterator& operator++() {
      ++at_;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator was = *this;
      ++at_;
      return was;
    }
    bool operator==(const const_iterator& o) const { return at_ == o.at_ && boxes_ == o.boxes_; }

   private:
    const ShownBoxes* boxes_ = nullptr;
    size_t at_ = 0;
  };

  void push_back(ShownBox box);
  void clear();
  // The kept boxes.
  size_t size() const { return first_.size() + last_.size(); }
  bool empty() const { return size() == 0; }
  const ShownBox& operator[](size_t i) const { return i < first_.size() ? first_[i] : last_[i - first_.size()]; }
  const ShownBox& front() const { return (*this)[0]; }
  const ShownBox& back() const { return (*this)[size() - 1]; }
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size()}; }
  // Every box shown since the start or the last clear.
  size_t Total() const { return total_; }
  // The boxes shown but no longer kept (between the first and the last ones).
  size_t Dropped() const { return total_ - size(); }

 private:
  std::vector<ShownBox> first_;
  std::deque<ShownBox> last_;
  size_t total_ = 0;
};

// Records what is shown (a bounded number of boxes, see ShownBoxes) and
// answers from a queue of prepared answers. With an empty queue a box is
// answered by its first button (OK or Yes).
class HeadlessUi : public IUserInterface {
 public:
  using Shown = ShownBox;

  // With echo, every box is also written to standard error (batch runs).
  explicit HeadlessUi(bool echo = false) : echo_(echo) {}

  MsgResult MessageBox(std::string_view text, std::string_view caption, MsgKind kind,
                       MsgButtons buttons) override;
  void Beep() override { ++beeps; }
  void SetWaitCursor(bool on) override { waitDepth += on ? 1 : -1; }
  void SetStatusText(std::string_view text) override { status = std::string(text); }
  // Recorded as one box with every report; a batch run writes them all to
  // standard error.
  void ShowReports(const std::vector<ReportItem>& reports) override;

  void QueueAnswer(MsgResult r) { answers.push_back(r); }
  // Texts of the boxes kept, in order.
  std::vector<std::string> Texts() const;
  void Clear();

  ShownBoxes shown;
  std::deque<MsgResult> answers;
  int beeps = 0;
  int waitDepth = 0;
  std::string status;

 private:
  bool echo_;
};

// Runs queued tasks when asked to process messages; deterministic for tests.
class HeadlessMessagePump : public IMessagePump {
 public:
  ~HeadlessMessagePump() override;
  void Post(std::unique_ptr<PumpTask> task) override;
  // Runs the tasks that were waiting when it was called; tasks posted while
  // they run wait for the next call, as new window messages would.
  void ProcessMessages() override;
  // The same as the program's outermost loop: the tasks run nested in
  // nothing, and what nested runs freed is returned afterwards.
  void RunAsOutermostLoop();
  // Nothing to paint: counted only.
  void Repaint() override { ++repaints; }
  // RunAsOutermostLoop returns the memory; nothing is posted for it.
  void NestedRunsEnded() override {}
  void Queue(std::function<void()> task);
  size_t Pending() const;
  // Drops waiting tasks without running them.
  void Discard();
  int calls = 0;
  int repaints = 0;

 private:
  void RunWaiting(bool outermost);
  mutable std::mutex mutex_;
  std::deque<std::unique_ptr<PumpTask>> tasks_;
};


}  // namespace sulka
