#include <gtest/gtest.h>

#include "core/elements/catalogue.h"
#include "editing/registration.h"

namespace sulka {
namespace {

// Registering twice must not enter any class a second time: the program and
// the test start-ups both reach the editing module through their callers.
TEST(EditingRegistration, RegistersOnce) {
  const auto before = CatalogueVersion();
  RegisterEditingClasses();
  EXPECT_EQ(CatalogueVersion(), before);
}

}  // namespace
}  // namespace sulka
