#include <gtest/gtest.h>

#include "core/registration.h"

namespace {
class StructuredEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { sulka::RegisterCoreClasses(); }
};
}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new StructuredEnvironment);
  return RUN_ALL_TESTS();
}
