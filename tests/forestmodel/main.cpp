/*
 * Runs the forest model tests after an environment has called the six class registrations, once
 * for the whole program.
 */
#include <gtest/gtest.h>

#include "core/registration.h"
#include "exchange/registration.h"
#include "forestmodel/registration.h"
#include "geometry/registration.h"
#include "geometry/spatial/registration.h"
#include "script/registration.h"

namespace {
class ForestModelEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    sulka::RegisterCoreClasses();
    sulka::RegisterGeometryClasses();
    sulka::RegisterSpatialClasses();
    sulka::RegisterExchangeClasses();
    sulka::RegisterScriptClasses();
    sulka::RegisterForestModelClasses();
  }
};
}  // namespace

// GoogleTest takes ownership of the environment, so nothing here deletes it; its SetUp runs inside
// RUN_ALL_TESTS.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new ForestModelEnvironment);
  return RUN_ALL_TESTS();
}
