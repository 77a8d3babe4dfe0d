/*
 * Runs the spatial tests after a global environment has registered the core, geometry and spatial
 * classes, in that order, once before the first test starts.
 */
#include <gtest/gtest.h>

#include "core/registration.h"
#include "geometry/registration.h"
#include "geometry/spatial/registration.h"

namespace {
class SpatialEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    sulka::RegisterCoreClasses();
    sulka::RegisterGeometryClasses();
    sulka::RegisterSpatialClasses();
  }
};
}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new SpatialEnvironment);
  return RUN_ALL_TESTS();
}
