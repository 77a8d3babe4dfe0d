/*
 * Runs the geometry tests after a global environment has registered the core, geometry, sheet grid
 * and script classes; GoogleTest owns that environment, so main does not delete it.
 */
#include <gtest/gtest.h>

#include "core/registration.h"
#include "geometry/cadastralsheets.h"
#include "geometry/registration.h"
#include "script/registration.h"

namespace {
class GeometryEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    sulka::RegisterCoreClasses();
    sulka::RegisterGeometryClasses();
    sulka::RegisterCadastralSheetGridModule();
    sulka::RegisterScriptClasses();
  }
};
}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new GeometryEnvironment);
  return RUN_ALL_TESTS();
}
