/*
 * Runs the forest inventory window tests, first creating the QApplication that widgets need and
 * registering the core, forest data, inventory and small-storey classes.
 */
#include <gtest/gtest.h>

#include <QApplication>

#include "core/registration.h"
#include "forestdata/codelists/registration.h"
#include "forestdata/inventory/registration.h"
#include "forestdata/inventory/transfer/etazmaly.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  sulka::RegisterCoreClasses();
  sulka::RegisterForestDataClasses();
  sulka::RegisterForestInventoryClasses();
  sulka::RegisterSmallStoreyModule();
  return RUN_ALL_TESTS();
}
