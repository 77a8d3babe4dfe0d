#pragma once
// A running world with a recording main tool and headless services.

#include <gtest/gtest.h>

#include "core/tools/world.h"
#include "platform/ui.h"
#include "support/platform/headlessservices.h"
#include "test_classes.h"

namespace sulka::testing {

class WorldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world = new TWorld();
    main = new TRecorder();
    main->SetName("main");
    world->SetMainTool(main);
  }
  void TearDown() override {
    services.pump.ProcessMessages();
    world->Free();
    EXPECT_EQ(World(), nullptr);
  }
  // Routes everything posted so far.
  void Deliver() { services.pump.ProcessMessages(); }
  std::vector<int32_t> MainCodes() const {
    std::vector<int32_t> codes;
    for (const auto& s : main->seen) codes.push_back(s.code);
    return codes;
  }

  ScopedHeadlessServices services;
  TWorld* world = nullptr;
  TRecorder* main = nullptr;
};

}  // namespace sulka::testing
