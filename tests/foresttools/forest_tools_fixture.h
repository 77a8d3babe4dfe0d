#pragma once
// The forest-map tools' tests: a running world with headless services, a
// main tool that keeps the progress reports it is sent, and a holder
// "DATA" for the maps the tests draw.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/elements/message.h"
#include "core/elements/messagecodes.h"
#include "core/tools/tool.h"
#include "core/tools/world.h"
#include "support/foresttools/forestgrid.h"
#include "support/platform/headlessservices.h"

namespace sulka::testing {

class ProgressLog : public TTechnology {
 public:
  void HandleMessage(TFenraMessage*& msg, bool& handled) override {
    if (auto* p = msg ? msg->As<TProgressMessage>() : nullptr; p && p->Message == MessageCode::ProgressStart)
      started.push_back(p->ProcessName);
    if (auto* t = msg ? msg->As<TFenraTextMessage>() : nullptr;
        t && t->Message == CodeOf(MessageCode::ProgressText))
      texts.push_back(t->Text);
    if (msg && msg->Message == MessageCode::ProgressEnd) ++ends;
    TTechnology::HandleMessage(msg, handled);
  }
  std::vector<std::string> started;
  std::vector<std::string> texts;
  int ends = 0;
};

class ForestToolsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world = new TWorld();
    main = new ProgressLog();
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
  ForestGrid Grid(const std::vector<std::string>& rows, double side = 10) {
    return MakeForestGrid(holder, rows, side);
  }

  ScopedHeadlessServices services;
  TWorld* world = nullptr;
  ProgressLog* main = nullptr;
  TOwnerEntity* holder = nullptr;
};

}  // namespace sulka::testing
