/*
 * Gives the process its user interface and message pump, headless ones when none is installed, and
 * puts off two kinds of work. Reports made inside a ReportScope gather there, pass to the
 * enclosing scope when it ends, and are shown together by the outermost. Objects handed over for
 * release wait in a list until no nested message run is active; the end of the outermost nested
 * run posts a task that frees them.
 */
#include "platform/ui.h"
#include "platform/reportsnow.h"

#include <cstdio>
#include <algorithm>
#include <utility>
#include <vector>

namespace sulka {
namespace {

HeadlessUi& DefaultUi() {
  static HeadlessUi ui(/*echo=*/true);
  return ui;
}
HeadlessMessagePump& DefaultPump() {
  static HeadlessMessagePump pump;
  return pump;
}

MsgResult FirstButton(MsgButtons b) {
  switch (b) {
    case MsgButtons::Ok:
    case MsgButtons::OkCancel: return MsgResult::Ok;
    case MsgButtons::YesNo:
    case MsgButtons::YesNoCancel:
    case MsgButtons::YesNoForAll: return MsgResult::Yes;
    case MsgButtons::RetryCancel: return MsgResult::Retry;
    case MsgButtons::AbortRetryIgnore: return MsgResult::Abort;
  }
  return MsgResult::Ok;
}

}  // namespace

IUserInterface& Ui() {
  IUserInterface* ui = Services().Get<UiService>();
  return ui ? *ui : DefaultUi();
}
IMessagePump& MessagePump() {
  IMessagePump* pump = Services().Get<MessagePumpService>();
  return pump ? *pump : DefaultPump();
}

MsgResult HeadlessUi::MessageBox(std::string_view text, std::string_view caption, MsgKind kind,
                                 MsgButtons buttons) {
  // The first button answers only when no scripted answer is left. Each box uses one up: with {No}
  // queued, two YesNo boxes return No, then Yes.
  MsgResult answer = FirstButton(buttons);
  if (!answers.empty()) {
    answer = answers.front();
    answers.pop_front();
  }
  shown.push_back({std::string(text), std::string(caption), kind, buttons, answer});
  // A string_view need not end in a null, so the length is passed along.
  if (echo_) std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
  return answer;
}

namespace {
// Each thread has its own chain of scopes, so a worker's report is not gathered by a scope open on
// the main thread.
thread_local ReportScope* tReportScope = nullptr;

MsgKind WorstKind(const std::vector<ReportItem>& reports) {
  MsgKind worst = MsgKind::Information;
  for (const ReportItem& r : reports)
    if (r.kind == MsgKind::Error || (r.kind == MsgKind::Warning && worst != MsgKind::Error)) worst = r.kind;
  return worst;
}
}  // namespace

std::string ReportListText(const std::vector<ReportItem>& reports, size_t maxLines) {
  std::string text;
  // The limit counts reports, not lines of text. With 12 reports and a limit of 10, ten texts are
  // followed by a line giving the remaining 2.
  const size_t shown = std::min(reports.size(), maxLines);
  for (size_t i = 0; i < shown; ++i) {
    if (i > 0) text += '\n';
    text += reports[i].text;
  }
  if (shown < reports.size()) text += "\n… a další hlášení: " + std::to_string(reports.size() - shown);
  return text;
}

void IUserInterface::ShowReports(const std::vector<ReportItem>& reports) {
  if (reports.empty()) return;
  MessageBox(ReportListText(reports, kMaxReportLines), "", WorstKind(reports), MsgButtons::Ok);
}

void HeadlessUi::ShowReports(const std::vector<ReportItem>& reports) {
  if (reports.empty()) return;
  // The limit equals the number of reports, so the recorded box holds all of them.
  MessageBox(ReportListText(reports, reports.size()), "", WorstKind(reports), MsgButtons::Ok);
}

void Report(std::string_view text, MsgKind kind) {
  if (ReportScope* scope = tReportScope) {
    scope->reports_.push_back({std::string(text), kind});
    return;
  }
  Ui().MessageBox(text, "", kind, MsgButtons::Ok);
}

bool ReportScopeOpen() { return tReportScope != nullptr; }

void ShowReportsNow(const std::vector<ReportItem>& reports) {
  if (!reports.empty()) Ui().ShowReports(reports);
}

void ReportBeep() { Ui().Beep(); }
void ShowWaitCursor(bool on) { Ui().SetWaitCursor(on); }

ReportScope::ReportScope() : outer_(tReportScope) { tReportScope = this; }

ReportScope::~ReportScope() {
  // Restored before anything is shown, so a report made while the box is open does not land in the
  // list being shown.
  tReportScope = outer_;
  if (reports_.empty()) return;
  if (outer_) {
    // Appended behind what the outer scope already holds, which keeps the reports in the order
    // they were made.
    for (ReportItem& r : reports_) outer_->reports_.push_back(std::move(r));
    return;
  }
  try {
    Ui().ShowReports(reports_);
  } catch (...) {
    // Showing must not throw out of a destructor: a failing box loses the list, nothing more.
  }
}

// Keeps the first kFirst and the latest kLast boxes and drops those between, so a long run does
// not grow without end; total_ still counts every box.
void ShownBoxes::push_back(ShownBox box) {
  ++total_;
  if (first_.size() < kFirst) {
    first_.push_back(std::move(box));
    return;
  }
  if (last_.size() == kLast) last_.pop_front();
  last_.push_back(std::move(box));
}

void ShownBoxes::clear() {
  first_.clear();
  last_.clear();
  total_ = 0;
}

std::vector<std::string> HeadlessUi::Texts() const {
  std::vector<std::string> out;
  out.reserve(shown.size());
  for (const auto& s : shown) out.push_back(s.text);
  return out;
}

void HeadlessUi::Clear() {
  shown.clear();
  answers.clear();
  beeps = 0;
  waitDepth = 0;
  status.clear();
}

namespace {
class FunctionTask : public PumpTask {
 public:
  explicit FunctionTask(std::function<void()> f) : f_(std::move(f)) {}
  void Run() override { f_(); }

 private:
  std::function<void()> f_;
};

std::thread::id& MainThreadId() {
  // Set on the first call, so another static initialiser that asks early still gets a valid id.
  static std::thread::id id = std::this_thread::get_id();
  return id;
}
// Taken while the program starts, on the thread that runs main.
const std::thread::id gStartThread = MainThreadId();
}  // namespace

bool ShowHelpTopic(const std::string& topic) {
  const auto& help = Services().Get<HelpTopicService>();
  return help && help(topic);
}

void ReportUnhandledFailure(const std::string& message) {
  if (UnhandledFailureHandler handler = Services().Get<UnhandledFailureService>()) handler(message);
  else Ui().ShowError(message);
}

bool IsMainThread() { return std::this_thread::get_id() == MainThreadId(); }
void SetMainThread(std::thread::id id) { MainThreadId() = id; }

HeadlessMessagePump::~HeadlessMessagePump() { Discard(); }

void HeadlessMessagePump::Post(std::unique_ptr<PumpTask> task) {
  std::lock_guard<std::mutex> lock(mutex_);
  tasks_.push_back(std::move(task));
}

void HeadlessMessagePump::Queue(std::function<void()> task) {
  Post(std::make_unique<FunctionTask>(std::move(task)));
}

size_t HeadlessMessagePump::Pending() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return tasks_.size();
}

void HeadlessMessagePump::ProcessMessages() {
  NestedMessageRun nested;
  ++calls;
  RunWaiting(false);
}

void HeadlessMessagePump::RunAsOutermostLoop() {
  RunWaiting(true);
  ReleaseDeferredObjects();
}

void HeadlessMessagePump::RunWaiting(bool outermost) {
  std::deque<std::unique_ptr<PumpTask>> now;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Tasks run without the lock and may post. What they post waits for the next call, so a task
    // that posts itself again cannot keep this loop going.
    now.swap(tasks_);
  }
  for (auto& t : now) {
    t->Run();
    // The finished task and what it captured go before the deferred objects are released.
    t.reset();
    if (outermost) ReleaseDeferredObjects();
  }
}

namespace {
// Main thread only.
int gNestedRuns = 0;
struct DeferredObject {
  void (*release)(void*);
  void* object;
};
// Never destroyed: what waits at the end stays reachable, not leaked.
std::vector<DeferredObject>& gDeferred = *new std::vector<DeferredObject>();
bool gReleasePosted = false;

// Posted when the outermost nested run ends: it runs when a loop takes
// the next message, and returns what waits only if that loop is the
// outermost one; a nested run that takes it first leaves the work to the
// task its own end posts.
class ReleaseDeferredTask : public PumpTask {
 public:
  ~ReleaseDeferredTask() override {
    // A task discarded without running must lower the flag too, or no later nested run would post
    // another.
    if (IsMainThread()) gReleasePosted = false;
  }
  void Run() override {
    // When a nested run takes this task, the release below returns at once; the lowered flag lets
    // the end of that run post a new one.
    gReleasePosted = false;
    ReleaseDeferredObjects();
  }
};
}  // namespace

// Whether this run was counted is remembered, so the destructor decrements exactly when the
// constructor incremented.
NestedMessageRun::NestedMessageRun() : counted_(IsMainThread()) {
  if (counted_) ++gNestedRuns;
}

void IMessagePump::NestedRunsEnded() {
  if (gReleasePosted) return;
  gReleasePosted = true;
  Post(std::make_unique<ReleaseDeferredTask>());
}

NestedMessageRun::~NestedMessageRun() {
  // The order matters: an uncounted run must not touch the counter. Going from depth 2 to 1 stops
  // here; from 1 to 0 goes on if objects wait.
  if (!counted_ || --gNestedRuns > 0 || gDeferred.empty()) return;
  MessagePump().NestedRunsEnded();
}

bool InNestedMessageRun() { return gNestedRuns > 0 && IsMainThread(); }

void ReleaseAfterMessageRuns(void (*release)(void*), void* object) { gDeferred.push_back({release, object}); }

void ReleaseDeferredObjects() {
  if (gNestedRuns > 0 || !IsMainThread()) return;
  // Releasing may free more (a destructor's own work): the list grows while
  // it is walked, and what is added goes the same way.
  for (size_t i = 0; i < gDeferred.size(); ++i) {
    // Copied, not referenced: a release that adds an object may reallocate the vector.
    const DeferredObject d = gDeferred[i];
    d.release(d.object);
  }
  gDeferred.clear();
}

size_t DeferredObjectCount() { return IsMainThread() ? gDeferred.size() : 0; }

void HeadlessMessagePump::Discard() {
  // Declared outside the locked block, so the tasks are destroyed with the mutex free; a task
  // destructor that posts would otherwise deadlock.
  std::deque<std::unique_ptr<PumpTask>> dropped;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    dropped.swap(tasks_);
  }
}

}  // namespace sulka
