/*
 * Runs the cadastre tests under GoogleTest, with one global environment that registers the classes
 * and modules before the first test starts.
 */
#include <gtest/gtest.h>

#include "core/registration.h"
#include "exchange/dgn/dgnimport.h"
#include "exchange/registration.h"
#include "forestmodel/cadastre/dgnparcels.h"
#include "forestmodel/cadastre/isknparcels.h"
#include "forestmodel/registration.h"
#include "geometry/cadastralsheets.h"
#include "geometry/registration.h"
#include "geometry/spatial/registration.h"
#include "geometry/transformation.h"
#include "script/registration.h"

namespace {
class CadastreEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // Class numbers depend on registration order, so moving these calls can renumber classes.
    sulka::RegisterCoreClasses();
    sulka::RegisterGeometryClasses();
    sulka::RegisterSpatialClasses();
    sulka::RegisterExchangeClasses();
    sulka::RegisterScriptClasses();
    sulka::RegisterForestModelClasses();
    sulka::RegisterTransformationModule();
    sulka::RegisterCadastralSheetGridModule();
    sulka::RegisterDgnModule();
    sulka::RegisterCadastreDgnModule();
    sulka::RegisterCadastreIsknModule();
  }
};
}  // namespace

// GoogleTest takes ownership of the environment and deletes it, so it must come from new and be
// added before the run starts.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new CadastreEnvironment);
  return RUN_ALL_TESTS();
}
