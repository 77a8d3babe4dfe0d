#include <gtest/gtest.h>

#include "core/registration.h"
#include "forestdata/codelists/registration.h"
#include "forestdata/records/registration.h"

namespace {
class ForestRecordsEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    sulka::RegisterCoreClasses();
    sulka::RegisterForestDataClasses();
    sulka::RegisterForestRecordClasses();
  }
};
}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new ForestRecordsEnvironment);
  return RUN_ALL_TESTS();
}
