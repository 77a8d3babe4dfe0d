#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>

#include "core/elements/message.h"
#include "core/elements/classbuilder.h"
#include "core/qt/progressmonitor.h"
#include "core/tools/world.h"
#include "platform/ui.h"
#include "support/platform/headlessservices.h"

namespace sulka {
namespace {

// Stands in for the main tool: hands the progress messages to its monitor
// and notes every code it gets.
class TMainStandIn : public TTechnology {
  SULKA_CLASS(TMainStandIn, TTechnology)
 public:
  TMainStandIn() = default;
  std::vector<int32_t> codes;
  ElementRef<TProgressMonitor> monitor;
  // The range check needs the progress codes to lie together between ProgressStart and
  // ProgressText. Codes in that range go to the monitor if it still exists and never reach the
  // base class; others, such as the monitor's request to be closed, get the inherited handling.
  void HandleMessage(TFenraMessage*& msg, bool& handled) override {
    codes.push_back(msg->Message);
    if (msg->Message >= CodeOf(MessageCode::ProgressStart) && msg->Message <= CodeOf(MessageCode::ProgressText)) {
      if (TProgressMonitor* m = monitor.get()) m->HandleMessage(msg, handled);
      return;
    }
    TTechnology::HandleMessage(msg, handled);
  }
};
SULKA_DEFINE_CLASS(TMainStandIn, "T_Tests") {}

class ProgressMonitorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world = new TWorld();
    main = new TMainStandIn();
    world->SetMainTool(main);
    monitor = new TProgressMonitor();
    main->AddTool(monitor);
    main->monitor = monitor;
    // Plain tools that serve only as the senders by which processes are told apart. They get no
    // owner here, so TearDown frees them itself.
    for (TTool*& s : senders) s = new TTool();
  }
  // Queued messages may still name the senders, so the queue is emptied before these are freed,
  // and the world goes last.
  void TearDown() override {
    Deliver();
    for (TTool* s : senders) s->Free();
    world->Free();
  }
  // Runs until nothing is pending, since handling one message can post the next, as when the end
  // of the last process leads to the close request.
  void Deliver() {
    while (services.pump.Pending() > 0) services.pump.ProcessMessages();
  }
  // The handler gets the pointer by reference and may take the message over by clearing it, so it
  // is freed here only if it is still set. The message must come back handled even when its sender
  // has no process.
  void Feed(TFenraMessage* m) {
    bool handled = false;
    TFenraMessage* var = m;
    monitor->HandleMessage(var, handled);
    EXPECT_TRUE(handled);
    if (var) var->Free();
  }
  void Start(TElement* sender, const std::string& name, int32_t min, int32_t max) {
    auto* m = new TProgressMessage(MessageCode::ProgressStart, sender);
    m->ProcessName = name;
    m->MinProgress = min;
    m->MaxProgress = max;
    Feed(m);
  }
  void Position(TElement* sender, int32_t v) {
    auto* m = new TProgressMessage(MessageCode::ProgressPosition, sender);
    m->Progress = v;
    Feed(m);
  }
  void Maximum(TElement* sender, int32_t v) {
    auto* m = new TProgressMessage(MessageCode::ProgressMaximum, sender);
    m->MaxProgress = v;
    Feed(m);
  }
  void Text(TElement* sender, const std::string& text) {
    Feed(new TFenraTextMessage(MessageCode::ProgressText, sender, nullptr, text));
  }
  void End(TElement* sender) { Feed(new TFenraMessage(MessageCode::ProgressEnd, sender, nullptr, nullptr)); }
  // The lookup goes by message, so a probe that carries only the sender is made and freed again.
  // The result is null when that sender has no running process.
  TProcessMonitor* Process(TElement* sender) const {
    auto* probe = new TFenraMessage(MessageCode::None, sender, nullptr, nullptr);
    TProcessMonitor* p = monitor->FindProcess(probe);
    probe->Free();
    return p;
  }
  // Asks isHidden and not isVisible, because a gauge inside a window that is not on screen is
  // invisible without having been hidden itself.
  static bool GaugeShown(TProcessMonitor* p) { return !p->Form()->Gauge()->isHidden(); }

  ScopedHeadlessServices services;
  TWorld* world = nullptr;
  TMainStandIn* main = nullptr;
  TProgressMonitor* monitor = nullptr;
  TTool* senders[3] = {};
};

TEST_F(ProgressMonitorTest, ProcessWindowShowsWhatItsMessagesSay) {
  TTool* a = senders[0];
  Start(a, "Kontrola ploch", 5, 20);
  TProcessMonitor* p = Process(a);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->GetProcess(), a);
  EXPECT_EQ(p->GetProcessName(), "Kontrola ploch");
  EXPECT_EQ(p->GetMinProgress(), 5);
  EXPECT_EQ(p->GetMaxProgress(), 20);
  // A new process stands at its minimum, here 5, and not at 0.
  EXPECT_EQ(p->GetProgress(), 5);
  TProcessMonitorForm* f = p->Form();
  EXPECT_EQ(f->NameLabel()->text(), "Kontrola ploch");
  EXPECT_EQ(f->TextLabel()->text(), "...");
  EXPECT_TRUE(GaugeShown(p));
  // The process window is no window of its own: it sits inside the monitor's form.
  EXPECT_EQ(f->parentWidget()->window(), monitor->Form());
  EXPECT_TRUE(monitor->Form()->isVisible());

  Position(a, 12);
  Text(a, "Čtu vrstvy");
  EXPECT_EQ(p->GetProgress(), 12);
  EXPECT_EQ(f->Gauge()->value(), 12);
  EXPECT_EQ(f->TextLabel()->text(), "Čtu vrstvy");

  // Messages of a sender without a process change nothing.
  TTool* stranger = senders[1];
  Position(stranger, 1);
  Maximum(stranger, 99);
  Text(stranger, "cizí");
  EXPECT_EQ(p->GetProgress(), 12);
  EXPECT_EQ(p->GetMaxProgress(), 20);
  EXPECT_EQ(p->GetText(), "Čtu vrstvy");
  EXPECT_EQ(monitor->ToolCount(), 1);
}

TEST_F(ProgressMonitorTest, GaugeShowsOnlyWithAPositiveMaximum) {
  TTool* a = senders[0];
  Start(a, "Bez měřítka", 0, 0);
  TProcessMonitor* p = Process(a);
  ASSERT_NE(p, nullptr);
  EXPECT_FALSE(GaugeShown(p));
  struct Case {
    int32_t max;
    int32_t stored;
    bool shown;
  };
  // A negative maximum is stored as 0, so -5 hides the gauge just as 0 does. The order makes the
  // gauge appear, vanish, stay away and appear again on the same process.
  const Case cases[] = {{50, 50, true}, {-5, 0, false}, {0, 0, false}, {1, 1, true}};
  for (const Case& c : cases) {
    Maximum(a, c.max);
    EXPECT_EQ(p->GetMaxProgress(), c.stored) << c.max;
    EXPECT_EQ(GaugeShown(p), c.shown) << c.max;
  }
}

TEST_F(ProgressMonitorTest, OverlappingProcessesStackAndTheLastEndCloses) {
  TTool* a = senders[0];
  TTool* b = senders[1];
  Start(a, "A", 0, 10);
  // Each process adds 105 to the height, so two stacked ones need 210, and the form shrinks back
  // to 105 when one ends.
  EXPECT_EQ(monitor->Form()->ClientHeight(), 105);
  Start(b, "B", 0, 10);
  EXPECT_EQ(monitor->Form()->ClientHeight(), 210);
  // Turns null by itself when the window is deleted. Nothing is delivered between the end message
  // and the check, so the window must be gone at once and not through a deferred delete.
  QPointer<TProcessMonitorForm> windowA = Process(a)->Form();

  End(a);
  EXPECT_EQ(Process(a), nullptr);
  EXPECT_TRUE(windowA.isNull());
  ASSERT_NE(Process(b), nullptr);
  EXPECT_EQ(monitor->Form()->ClientHeight(), 105);
  EXPECT_TRUE(monitor->Form()->isVisible());
  // With B still running the owner must hear nothing; work done is reported only after the last
  // end.
  EXPECT_TRUE(main->codes.empty());

  // Taken while the monitor lives: its pointer can't be used after the owner has freed it, but a
  // lookup by handle can show that it is gone.
  const int32_t handle = monitor->Handle();
  End(b);
  EXPECT_TRUE(monitor->Form()->isHidden());
  // Work done went to the owner at once; the close request follows and the
  // owner frees the monitor.
  EXPECT_EQ(main->codes, std::vector<int32_t>{CodeOf(MessageCode::WorkDone)});
  Deliver();
  EXPECT_EQ(ElementByHandle(handle), nullptr);
  EXPECT_EQ(main->codes, (std::vector<int32_t>{CodeOf(MessageCode::WorkDone), CodeOf(MessageCode::ToolFinished)}));
  EXPECT_EQ(main->ToolCount(), 0);
}

TEST_F(ProgressMonitorTest, EndOfAnUnknownSender) {
  TTool* a = senders[0];
  Start(a, "A", 0, 0);
  // An end from a sender without a process leaves the running one alone and reports nothing to the
  // owner, as A is still there.
  End(senders[2]);
  EXPECT_NE(Process(a), nullptr);
  EXPECT_EQ(monitor->ToolCount(), 1);
  EXPECT_TRUE(main->codes.empty());

  End(a);
  // With nothing left, an unknown end still closes the monitor.
  EXPECT_EQ(main->codes, std::vector<int32_t>{CodeOf(MessageCode::WorkDone)});
  Deliver();
  EXPECT_EQ(main->ToolCount(), 0);
}

TEST_F(ProgressMonitorTest, UserCannotCloseARunningProcessWindow) {
  Start(senders[0], "A", 0, 10);
  TProcessMonitorForm* f = Process(senders[0])->Form();
  QCloseEvent close;
  QCoreApplication::sendEvent(f, &close);
  EXPECT_FALSE(close.isAccepted());
  // The refused close must also post nothing, so no close request is waiting that could end the
  // monitor later.
  EXPECT_EQ(services.pump.Pending(), 0u);
  EXPECT_NE(Process(senders[0]), nullptr);
}

TEST_F(ProgressMonitorTest, ToolFreedWhileItsProgressRunsEndsItsProcess) {
  // Through the ordinary path: the tool posts, the world routes to the main
  // tool, which feeds the monitor.
  auto* worker = new TTool();
  // These calls only post; the process exists for the monitor after Deliver has run them through
  // the world and the main tool.
  worker->StartProgress("Výpočet", 0, 10);
  worker->SetProgress(3);
  worker->ProgressText("krok 1");
  Deliver();
  TProcessMonitor* p = Process(worker);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->GetProgress(), 3);
  EXPECT_EQ(p->GetText(), "krok 1");

  const int32_t handle = monitor->Handle();
  worker->Free();  // its end message arrives after it is gone
  Deliver();
  // The worker was the only process, so its end closes the monitor as well.
  EXPECT_EQ(ElementByHandle(handle), nullptr);
  EXPECT_EQ(main->ToolCount(), 0);
}

}  // namespace
}  // namespace sulka
