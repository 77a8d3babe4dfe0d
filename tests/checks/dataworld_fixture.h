#pragma once
// A running world with headless services and a holder "DATA" in its object
// model, where the checks' and layer tools' tests put their layers.

#include <gtest/gtest.h>

#include <string>

#include "core/elements/element.h"
#include "core/tools/world.h"
#include "support/platform/headlessservices.h"

namespace sulka::testing {

class DataWorldTest : public ::testing::Test {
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
