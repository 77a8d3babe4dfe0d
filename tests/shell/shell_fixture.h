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
#include "support/platform/headlessservices.h"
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
    int32_t data = 0;
  };
  std::vector<Seen> seen;
  void HandleMessage(TFenraMessage*& msg, bool& handled) override {
    std::string text;
    if (auto* t = msg->As<TFenraTextMessage>()) text = t->Text;
    seen.push_back({msg->Message, msg->GetSenderHandle(), text, msg->GetData() ? HandleOf(msg->GetData()) : 0});
    TTechnology::HandleMessage(msg, handled);
  }
};

// An element with a property of each kind the editors deal with; its
// class is deliberately not in the catalogue.
class TEditTarget : public TOwnerEntity {
  SULKA_CLASS(TEditTarget, TOwnerEntity)
 public:
  TEditTarget() = default;
  int32_t Number = 0;
  double Width = 0;
  std::string Label;
  bool Shown = false;
  TElement* GetLink() const { return ElementByHandle(link_); }
  void SetLink(TElement* e) { link_ = e ? HandleOf(e) : 0; }

 private:
  int32_t link_ = 0;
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
  // A new container of the name, appended to the other one.
  static TOwnerEntity* Entity(const char* name, TEntity* into) {
    auto* x = new TOwnerEntity();
    x->SetName(name);
    into->SetNextElement(x);
    return x;
  }
  // Texts of the scripts the main tool was asked to run.
  std::vector<std::string> ScriptsRun() const {
    std::vector<std::string> out;
    for (const auto& s : main->seen)
      if (s.code == 112) out.push_back(s.text);
    return out;
  }

  ScopedHeadlessServices services;
  ScopedDialogDriver driver;
  TWorld* world = nullptr;
  TShellRecorder* main = nullptr;
};

}  // namespace sulka::testing
