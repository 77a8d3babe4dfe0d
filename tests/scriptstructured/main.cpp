/*
 * Starts the structured script tests, first registering the core classes and the test element's
 * class once for the whole run, so that programs can declare variables of them.
 */
#include <gtest/gtest.h>

#include "core/elements/catalogue.h"
#include "core/registration.h"
#include "zoftestelement.h"

namespace {
class StructuredEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    sulka::RegisterCoreClasses();
    // Programs may declare variables of its class.
    sulka::RegisterElementClass(sulka::TZofTestElement::StaticClass());
  }
};
}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new StructuredEnvironment);
  return RUN_ALL_TESTS();
}
