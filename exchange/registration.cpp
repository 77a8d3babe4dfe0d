#include "exchange/registration.h"

#include "exchange/blockelements.h"
#include "exchange/blockreader.h"
#include "exchange/dbtable.h"
#include "exchange/rasters.h"
#include "exchange/registers.h"
#include "exchange/shapefile.h"
#include "exchange/shapewriter.h"

namespace sulka {

void RegisterExchangeClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterRegisterClasses();
  RegisterBlockElementClasses();
  RegisterImportSourceClasses();
  RegisterShapefileClasses();
  RegisterShapeWriterClasses();
  RegisterRasterClasses();
  RegisterDBTableClasses();
}

}  // namespace sulka
