/*
 * Runs the render tests after one global environment has registered the element classes and
 * interprets, so that tests and readers can create them by class name.
 */
#include <gtest/gtest.h>

#include "core/registration.h"
#include "exchange/registration.h"
#include "geometry/registration.h"
#include "render/drawing/nodeinterprets.h"
#include "render/registration.h"
#include "test_interprets.h"

namespace {
class RenderEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    sulka::RegisterCoreClasses();
    sulka::RegisterGeometryClasses();
    sulka::RegisterExchangeClasses();
    sulka::RegisterRenderClasses();
    sulka::RegisterMapSheetClasses();
    sulka::RegisterNodeInterpretModule();
    sulka::testing::RegisterTestInterprets();
  }
};
}  // namespace

// Googletest owns the environment and deletes it itself.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new RenderEnvironment);
  return RUN_ALL_TESTS();
}
