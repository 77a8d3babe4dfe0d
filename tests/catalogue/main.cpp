/*
 * Runs the test program; a global environment registers the core, geometry, render and script
 * classes, in that order, before the first test runs, so tests can find classes by name.
 */
#include <gtest/gtest.h>

#include "core/registration.h"
#include "geometry/registration.h"
#include "render/registration.h"
#include "script/registration.h"

namespace {
// The modules register in the program's start-up order.
class ProgramEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    sulka::RegisterCoreClasses();
    sulka::RegisterGeometryClasses();
    sulka::RegisterRenderClasses();
    sulka::RegisterScriptClasses();
  }
};
}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new ProgramEnvironment);
  return RUN_ALL_TESTS();
}
