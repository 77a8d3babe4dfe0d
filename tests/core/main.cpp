#include <gtest/gtest.h>

#include "core/registration.h"
#include "platform/ui.h"
#include "test_classes.h"

namespace {
// Every test starts with headless services and the core classes registered.
class CoreEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    sulka::RegisterCoreClasses();
    sulka::testing::RegisterTestClasses();
  }
};
}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new CoreEnvironment);
  return RUN_ALL_TESTS();
}
