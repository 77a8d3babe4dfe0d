#include <gtest/gtest.h>

#include "core/elements/catalogue.h"
#include "forestmodel/tools/registration.h"

namespace sulka {
namespace {

// The program and every test program call the registration; a second call
// must not enter the classes again (their numbers would move).
TEST(ForestToolRegistration, ASecondRegistrationChangesNothing) {
  RegisterForestToolClasses();
  const uint64_t before = CatalogueVersion();
  RegisterForestToolClasses();
  EXPECT_EQ(CatalogueVersion(), before);
}

TEST(ForestToolRegistration, ASecondRegistrationOfTheLineToolsChangesNothing) {
  RegisterForestLineToolClasses();
  const uint64_t before = CatalogueVersion();
  RegisterForestLineToolClasses();
  EXPECT_EQ(CatalogueVersion(), before);
}

}  // namespace
}  // namespace sulka
