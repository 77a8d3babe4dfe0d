/*
 * Starts GoogleTest and, before the first test runs, registers the core, geometry, exchange,
 * script and kind classes through a global environment; GoogleTest takes ownership of that object
 * and deletes it itself.
 */
#include <gtest/gtest.h>

#include "core/registration.h"
#include "exchange/block/mavelkinds.h"
#include "exchange/registration.h"
#include "geometry/registration.h"
#include "script/registration.h"

namespace {
class ExchangeEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    sulka::RegisterCoreClasses();
    sulka::RegisterGeometryClasses();
    sulka::RegisterExchangeClasses();
    sulka::RegisterScriptClasses();
    sulka::RegisterMavelKindModule();
  }
};
}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new ExchangeEnvironment);
  return RUN_ALL_TESTS();
}
