#include <gtest/gtest.h>

#include "app/registerall.h"

namespace {
// Every test starts with the whole catalogue registered, as the program has it.
class AppEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { sulka::RegisterAllClasses(); }
};
}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new AppEnvironment);
  return RUN_ALL_TESTS();
}
