#include <gtest/gtest.h>

#include <QCoreApplication>

#include "core/registration.h"
#include "exchange/registration.h"
#include "exchange/serial/serialport.h"
#include "exchange/serial/tablet.h"
#include "geometry/registration.h"

// The real serial line runs Qt SerialPort on a thread of its own, which
// needs the application object; the tests' pump is their own.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  sulka::RegisterCoreClasses();
  sulka::RegisterGeometryClasses();
  sulka::RegisterExchangeClasses();
  sulka::RegisterSerialPortModule();
  sulka::RegisterTabletModule();
  return RUN_ALL_TESTS();
}
