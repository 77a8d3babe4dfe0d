/*
 * Runs the tests with one global environment, which registers the core classes, then the forest
 * data classes, then the test classes before the first test starts.
 */
#include <gtest/gtest.h>

#include "core/registration.h"
#include "forestdata/codelists/registration.h"
#include "records_fixture.h"

namespace {
class ForestDataEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    sulka::RegisterCoreClasses();
    sulka::RegisterForestDataClasses();
    sulka::testing::RegisterTestClasses();
  }
};
}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new ForestDataEnvironment);
  return RUN_ALL_TESTS();
}
