#pragma once
// The forest-map tools' tests: a running world with headless services, a
// main tool that keeps the progress reports and project-modified messages
// it is sent, a holder "DATA" for the maps the tests draw
// (tests/support/foresttools), and a command line that reaches the tools
// as scripts do.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/commands/commandline.h"
#include "core/elements/message.h"
#include "core/elements/messagecodes.h"
#include "core/tools/tool.h"
#include "core/tools/world.h"
#include "support/foresttools/detailgrid.h"
#include "support/foresttools/parcelgrid.h"
#include "support/platform/headlessservices.h"

namespace sulka::testing {

class ToolsMainTool : public TTechnology {
 public:
  void HandleMessage(TFenraMessage*& msg, bool& handled) override {
    if (msg && msg->Message == MessageCode::ProgressStart) {
      ++starts;
      if (auto* p = msg->As<TProgressMessage>()) started.push_back(p->ProcessName);
    }
    if (msg && msg->Message == MessageCode::ProgressText)
      if (auto* t = msg->As<TFenraTextMessage>()) texts.push_back(t->Text);
    if (msg && msg->Message == MessageCode::ProgressEnd) ++ends;
    if (msg && msg->Message == MessageCode::ProjectModified) ++modified;
    TTechnology::HandleMessage(msg, handled);
  }
  int starts = 0;
  int ends = 0;
  int modified = 0;
  std::vector<std::string> started;  // the process names
  std::vector<std::string> texts;
};

// A command line on the input, run line by line as a script runs; One
// gives the line's first result.
class ScriptRunner {
 public:
  explicit ScriptRunner(TElement* input) : cl_(new TCommandLine()) {
    cl_->ByDDE = true;
    cl_->SetInput(input);
  }
  ~ScriptRunner() { cl_->Free(); }
  ScriptRunner(const ScriptRunner&) = delete;
  ScriptRunner& operator=(const ScriptRunner&) = delete;

  std::string One(const std::string& line) {
    cl_->Line = line;
    cl_->DoIt();
    cl_->Line.clear();
    return cl_->Results().empty() ? std::string("<none>") : cl_->Results().front();
  }
  void Run(const std::vector<std::string>& lines) {
    for (const std::string& l : lines) {
      SCOPED_TRACE(l);
      One(l);
    }
  }

 private:
  TCommandLine* cl_;
};

class ToolsWorldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world = new TWorld();
    main = new ToolsMainTool();
    world->SetMainTool(main);
    holder = new TOwnerEntity();
    holder->SetName("DATA");
    world->GetObjectModel()->SetNextElement(holder);
  }
  void TearDown() override {
    services.pump.ProcessMessages();
    world->Free();
  }
  void Deliver() { services.pump.ProcessMessages(); }
  std::string LastBox() const { return services.ui.shown.empty() ? std::string() : services.ui.shown.back().text; }

  // As a script run by a window message would: frees the element which()
  // answers when pending window messages run for the call-th time from
  // now. The answer reads true once that has happened.
  std::shared_ptr<bool> FreeOnPumpCall(int call, std::function<TElement*()> which) {
    auto freed = std::make_shared<bool>(false);
    QueueFreeStep(call, std::move(which), freed);
    return freed;
  }

  ScopedHeadlessServices services;
  TWorld* world = nullptr;
  ToolsMainTool* main = nullptr;
  TOwnerEntity* holder = nullptr;

 private:
  // Each run of the messages takes one step; a task queued while they run
  // waits for the next run.
  void QueueFreeStep(int left, std::function<TElement*()> which, std::shared_ptr<bool> freed) {
    services.pump.Queue([this, left, which = std::move(which), freed]() mutable {
      if (left > 1) {
        QueueFreeStep(left - 1, std::move(which), freed);
        return;
      }
      if (TElement* e = which()) e->Free();
      *freed = true;
    });
  }
};

// The line tests draw their maps in four-character tokens.
class ForestToolsTest : public ToolsWorldTest {
 protected:
  DetailGrid Grid(const std::vector<std::string>& rows, double side = 10) {
    return MakeDetailGridOfTokens(holder, rows, side);
  }
};

// The forest-model tools draw theirs in three-character cells.
class ForestModelToolsTest : public ToolsWorldTest {
 protected:
  DetailGrid Grid(const std::vector<std::string>& rows, double side = 10) {
    return MakeDetailGrid(holder, rows, side);
  }
};

class ParcelToolsTest : public ToolsWorldTest {
 protected:
  ParcelGrid Grid(const std::vector<std::string>& rows, double side = 10) {
    return MakeParcelGrid(holder, rows, side);
  }
};

// A fixture whose tests run script lines; its SetUp starts the script on
// the input the lines name their elements from.
template <class Fixture>
class ScriptTest : public Fixture {
 protected:
  void TearDown() override {
    script.reset();
    Fixture::TearDown();
  }
  std::string One(const std::string& line) { return script->One(line); }
  void Run(const std::vector<std::string>& lines) { script->Run(lines); }

  std::optional<ScriptRunner> script;
};

}  // namespace sulka::testing
