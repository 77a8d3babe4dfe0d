#include <gtest/gtest.h>

#include "core/registration.h"
#include "exchange/registration.h"
#include "forestmodel/builders/registration.h"
#include "forestmodel/registration.h"
#include "forestmodel/tools/registration.h"
#include "geometry/registration.h"
#include "geometry/spatial/registration.h"
#include "render/registration.h"
#include "script/registration.h"

namespace {
class ForestToolEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    sulka::RegisterCoreClasses();
    sulka::RegisterGeometryClasses();
    sulka::RegisterSpatialClasses();
    sulka::RegisterExchangeClasses();
    sulka::RegisterRenderClasses();
    sulka::RegisterScriptClasses();
    sulka::RegisterForestModelClasses();
    sulka::RegisterForestBuilderClasses();
    sulka::RegisterForestToolClasses();
    sulka::RegisterForestLineToolClasses();
  }
};
}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new ForestToolEnvironment);
  return RUN_ALL_TESTS();
}
