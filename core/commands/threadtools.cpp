#include "core/commands/threadtools.h"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <string>
#include <mutex>
#include <thread>
#include <unordered_set>
#include <vector>

#include "core/base/paths.h"
#include "core/commands/commandline.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/element.h"
#include "platform/ui.h"

namespace sulka {

SULKA_DEFINE_CLASS(TFree_, "T_ThreadTools") {}

SULKA_DEFINE_CLASS(TZOF_, "T_ThreadTools") { b.String<&TZOF_::FileName, &TZOF_::FileName>("FileName"); }

void RegisterThreadToolModule() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TFree_::StaticClass());
  RegisterElementClass(TZOF_::StaticClass());
}

namespace {

// The notice every job ends with; the main tool's box.
class ThreadEndNotice : public PumpTask {
 public:
  void Run() override { Report(kThreadEndText, MsgKind::Information); }
};

void PostThreadEnd(IMessagePump& pump) { pump.Post(std::make_unique<ThreadEndNotice>()); }

// The workers still running, so that shut-down and tests can wait for them.
class Workers {
 public:
  static Workers& Get() {
    static Workers* w = new Workers();  // workers may outlive static destruction
    return *w;
  }
  void Started() {
    std::lock_guard lock(mutex_);
    ++running_;
  }
  void Finished() {
    {
      std::lock_guard lock(mutex_);
      --running_;
    }
    idle_.notify_all();
  }
  void WaitIdle() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return running_ == 0; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable idle_;
  int running_ = 0;
};

// What went wrong while a worker freed its tree, reported on the main
// thread: the user interface is the main thread's.
class WorkerReports : public PumpTask {
 public:
  explicit WorkerReports(std::vector<ReportItem> reports) : reports_(std::move(reports)) {}
  void Run() override {
    ReportScope scope;
    for (const ReportItem& r : reports_) Report(r.text, r.kind);
  }

 private:
  std::vector<ReportItem> reports_;
};

// The worker of TFree_: frees one tree that nothing outside it holds and
// posts the notice. The pump is the one the tool ran under, taken on the
// main thread. What the freeing reports, and a failure that ends it, are
// gathered here (a report scope is the worker's own) and posted.
class TFree_Thread {
 public:
  static void Start(TElement* tree, IMessagePump& pump) {
    Workers::Get().Started();
    std::thread([tree, &pump] {
      std::vector<ReportItem> reports;
      if (tree) {
        ReportScope scope;
        try {
          tree->Free();
        } catch (const std::exception& ex) {
          Report(std::string(kFreeFailedText) + ex.what());
        } catch (...) {
          Report(std::string(kFreeFailedText) + "neznámá chyba");
        }
        reports = scope.Take();
      }
      if (!reports.empty()) pump.Post(std::make_unique<WorkerReports>(std::move(reports)));
      PostThreadEnd(pump);
      Workers::Get().Finished();
    }).detach();
  }
};

// Frees an element on the main thread as a message of its own, so that the
// tool that asked for it has returned first.
class FreeLater : public PumpTask {
 public:
  explicit FreeLater(TElement* e) : target_(e) {}
  void Run() override {
    if (TElement* e = target_.get()) e->Free();
    Report(kThreadEndText, MsgKind::Information);
  }

 private:
  ElementRef<TElement> target_;
};

// Takes the element out of every container that keeps it in its owner list.
// False when some owner cannot let it go.
bool Detach(TElement* e) {
  for (int i = e->GetOwnersCount(); i-- > 0;) {
    if (i >= e->GetOwnersCount()) continue;
    TElement* o = e->GetOwner(i);
    if (TEntity* owner = o ? o->AsEntity() : nullptr) owner->SetElementToRemove(e);
  }
  return e->GetOwnersCount() == 0;
}

// The tree below the root, root first, when nothing outside it holds any of
// its elements (as an owner, or as the container an envelope stands in);
// empty otherwise. Kinds without an owner list sit in one container only,
// the one that holds them here.
std::vector<TElement*> ClosedTree(TElement* root, const TElement* tool) {
  std::vector<TElement*> tree{root};
  std::unordered_set<const TElement*> in{root};
  for (size_t i = 0; i < tree.size(); ++i) {
    TEntity* entity = tree[i]->AsEntity();
    if (!entity) continue;
    for (TElement* c : entity->Children())
      if (c && in.insert(c).second) tree.push_back(c);
  }
  if (in.count(tool)) return {};
  for (TElement* e : tree) {
    for (int i = 0; i < e->GetOwnersCount(); ++i)
      if (!in.count(e->GetOwner(i))) return {};
    if (e->Is<TEnvelopeEntity>()) {
      const TElement* target = static_cast<TEnvelopeEntity*>(e)->Target();
      if (target && !in.count(target)) return {};
    }
  }
  return tree;
}

// The script job of TZOF_: a new interpreter runs the file and is freed.
class TTool_Thread : public PumpTask {
 public:
  explicit TTool_Thread(std::string fileName) : fileName_(std::move(fileName)) {}
  void Run() override {
    try {
      auto* cl = new TCommandLine();
      const int32_t handle = cl->Handle();
      cl->SetFileName(ExpandPath(fileName_));
      cl->DoIt();
      // A script may free its own interpreter.
      if (TElement* still = ElementByHandle(handle)) still->Free();
    } catch (...) {
      // The interpreter reports script errors itself.
    }
    Report(kThreadEndText, MsgKind::Information);
  }

 private:
  std::string fileName_;
};

}  // namespace

void WaitForBackgroundThreads() { Workers::Get().WaitIdle(); }

void TFree_::DoIt() {
  IMessagePump& pump = MessagePump();
  TElement* e = GetInput();
  SetInput(nullptr);
  if (!e || e->IsBeingFreed()) {
    TFree_Thread::Start(nullptr, pump);
    return;
  }
  std::vector<TElement*> tree;
  if (Detach(e)) tree = ClosedTree(e, this);
  // A window, a control or a device dies on the main thread.
  const bool mainThreadOnly = std::any_of(tree.begin(), tree.end(), [](const TElement* t) {
    return t->ClassType().FreedOnMainThread;
  });
  if (tree.empty() || mainThreadOnly) {
    pump.Post(std::make_unique<FreeLater>(e));
    return;
  }
  for (TElement* t : tree) RetireHandle(t);
  TFree_Thread::Start(e, pump);
}

void TZOF_::DoIt() { MessagePump().Post(std::make_unique<TTool_Thread>(FileName)); }

}  // namespace sulka
