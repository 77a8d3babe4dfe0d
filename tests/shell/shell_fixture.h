#pragma once
// A running world whose main tool remembers the messages it gets, headless
// widgets and a fresh dialog driver.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/elements/message.h"
#include "core/tools/tool.h"
#include "core/tools/world.h"
#include "platform/ui.h"
#include "ui/widgets.h"

namespace sulka::testing {

class TShellRecorder : public TTechnology {
  SULKA_CLASS(TShellRecorder, TTechnology)
 public:
  TShellRecorder() = default;
  struct Seen {
    int32_t code;
    int32_t sender;
    std::string text;
  };
  std::vector<Seen> seen;
  void HandleMessage(TFenraMessage*& msg, bool& handled) override {
    std::string text;
    if (auto* t = msg->As<TFenraTextMessage>()) text = t->Text;
    seen.push_back({msg->Message, msg->GetSenderHandle(), text});
    TTechnology::HandleMessage(msg, handled);
  }
};

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world = new TWorld();
    main = new TShellRecorder();
    world->SetMainTool(main);
  }
  void TearDown() override {
    Deliver();
    world->Free();
  }
  void Deliver() { services.pump.ProcessMessages(); }
  // Texts of the scripts the main tool was asked to run.
  std::vector<std::string> ScriptsRun() const {
    std::vector<std::string> out;
    for (const auto& s : main->seen)
      if (s.code == 112) out.push_back(s.text);
    return out;
  }

  ScopedHeadlessServices services;
  ScopedHeadlessWidgets widgets;
  ScopedDialogDriver driver;
  TWorld* world = nullptr;
  TShellRecorder* main = nullptr;
};

}  // namespace sulka::testing
