#include <gtest/gtest.h>

#include <QApplication>

#include "core/registration.h"
#include "forestdata/codelists/registration.h"
#include "forestdata/inventory/registration.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  sulka::RegisterCoreClasses();
  sulka::RegisterForestDataClasses();
  sulka::RegisterForestInventoryClasses();
  return RUN_ALL_TESTS();
}
