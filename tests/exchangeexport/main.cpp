/*
 * Registers the core, geometry, spatial, exchange, script and block export classes in a global
 * gtest environment, set up before the first test runs. main starts gtest, hands it the
 * environment, which gtest then owns, and returns the run's result.
 */
#include <gtest/gtest.h>

#include "core/registration.h"
#include "exchange/export/registration.h"
#include "exchange/registration.h"
#include "geometry/registration.h"
#include "geometry/spatial/registration.h"
#include "script/registration.h"

namespace {
class ExportEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    sulka::RegisterCoreClasses();
    sulka::RegisterGeometryClasses();
    sulka::RegisterSpatialClasses();
    sulka::RegisterExchangeClasses();
    sulka::RegisterScriptClasses();
    sulka::RegisterBlockExportModule();
  }
};
}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new ExportEnvironment);
  return RUN_ALL_TESTS();
}
