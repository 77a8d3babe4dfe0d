#pragma once
// The forest-model tools' tests: a running world whose main tool counts the
// progress reports, headless services, and a holder "DATA" for the detail
// maps the tests draw (tests/support/foresttools).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/tools/world.h"
#include "skp_fixture.h"
#include "support/foresttools/detailgrid.h"
#include "support/platform/headlessservices.h"

namespace sulka::testing {

// Counts the progress reports and the project-modified messages.
class ForestMainTool : public ProgressCounter {
 public:
  void HandleMessage(TFenraMessage*& msg, bool& handled) override {
    if (msg && msg->Message == MessageCode::ProjectModified) ++modified;
    ProgressCounter::HandleMessage(msg, handled);
  }
  int modified = 0;
};

class ForestModelToolsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world = new TWorld();
    main = new ForestMainTool();
    world->SetMainTool(main);
    holder = new TOwnerEntity();
    holder->SetName("DATA");
    world->GetObjectModel()->SetNextElement(holder);
  }
  void TearDown() override {
    services.pump.ProcessMessages();
    world->Free();
  }
  DetailGrid Grid(const std::vector<std::string>& rows, double side = 10) {
    return MakeDetailGrid(holder, rows, side);
  }
  std::string LastBox() const { return services.ui.shown.empty() ? std::string() : services.ui.shown.back().text; }

  ScopedHeadlessServices services;
  TWorld* world = nullptr;
  ForestMainTool* main = nullptr;
  TOwnerEntity* holder = nullptr;
};

}  // namespace sulka::testing
