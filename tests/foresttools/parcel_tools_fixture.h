#pragma once
// The parcel tools' tests: a running world with headless services and a
// holder for the grid maps the tests draw (tests/support/foresttools).

#include <gtest/gtest.h>

#include "core/tools/tool.h"
#include "core/tools/world.h"
#include "platform/ui.h"
#include "support/foresttools/parcelgrid.h"
#include "support/platform/headlessservices.h"

namespace sulka::testing {

class ParcelToolsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world = new TWorld();
    main = new TTechnology();
    world->SetMainTool(main);
    holder = new TOwnerEntity();
    holder->SetName("DATA");
    world->GetObjectModel()->SetNextElement(holder);
  }
  void TearDown() override {
    services.pump.ProcessMessages();
    world->Free();
  }
  ParcelGrid Grid(const std::vector<std::string>& rows, double side = 10) {
    return MakeParcelGrid(holder, rows, side);
  }

  ScopedHeadlessServices services;
  TWorld* world = nullptr;
  TTechnology* main = nullptr;
  TOwnerEntity* holder = nullptr;
};

}  // namespace sulka::testing
