#include <gtest/gtest.h>

#include "checks/registration.h"

namespace sulka {
namespace {

// Registering twice (the program and a test main may both do it) must not
// register any class a second time.
TEST(CheckRegistration, RunsOnce) {
  RegisterCheckClasses();
  RegisterCheckClasses();
  SUCCEED();
}

}  // namespace
}  // namespace sulka
