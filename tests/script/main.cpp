/*
 * Registers the core and script classes before the tests run, so that elements can be created by
 * class name and scripts can name them.
 */
#include <gtest/gtest.h>

#include "core/registration.h"
#include "script/registration.h"

namespace {
class ScriptEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    sulka::RegisterCoreClasses();
    sulka::RegisterScriptClasses();
    sulka::RegisterScriptToolClasses();
  }
};
}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new ScriptEnvironment);
  return RUN_ALL_TESTS();
}
