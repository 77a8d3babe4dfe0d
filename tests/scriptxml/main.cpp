/*
 * Runs the XML script tests, registering the core classes and then the XML ones in a global
 * environment before any test starts.
 */
#include <gtest/gtest.h>

#include "core/registration.h"
#include "script/xml/registration.h"

namespace {
class ScriptXmlEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    sulka::RegisterCoreClasses();
    sulka::RegisterScriptXmlClasses();
  }
};
}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new ScriptXmlEnvironment);
  return RUN_ALL_TESTS();
}
