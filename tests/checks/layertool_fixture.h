#pragma once
// The layer tools' tests: a running world with headless services and a
// holder "DATA" in the object model for the layers the tests make.

#include <gtest/gtest.h>

#include <string>

#include "core/tools/world.h"
#include "support/platform/headlessservices.h"

namespace sulka::testing {

class LayerToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world = new TWorld();
    holder = new TOwnerEntity();
    holder->SetName("DATA");
    world->GetObjectModel()->SetNextElement(holder);
  }
  void TearDown() override {
    services.pump.ProcessMessages();
    world->Free();
  }
  std::string LastBox() const { return services.ui.shown.empty() ? std::string() : services.ui.shown.back().text; }

  ScopedHeadlessServices services;
  TWorld* world = nullptr;
  TOwnerEntity* holder = nullptr;
};

}  // namespace sulka::testing
