#include <gtest/gtest.h>

#include "core/registration.h"
#include "forestdata/codelists/registration.h"
#include "forestdata/inventory/registration.h"
#include "forestdata/inventory/transfer/etazmaly.h"

namespace {
class ForestInventoryEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    sulka::RegisterCoreClasses();
    sulka::RegisterForestDataClasses();
    sulka::RegisterForestInventoryClasses();
    sulka::RegisterSmallStoreyModule();
  }
};
}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new ForestInventoryEnvironment);
  return RUN_ALL_TESTS();
}
