#include <gtest/gtest.h>

#include "app/registerall.h"

namespace {
// The modules register in the program's start-up order.
class ProgramEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { sulka::RegisterAllClasses(); }
};
}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new ProgramEnvironment);
  return RUN_ALL_TESTS();
}
