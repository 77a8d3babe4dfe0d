// Rasters among the readers: every path of a raster layer goes to the raster
// store, which tells the images it reads by their bytes.

#include "core/elements/owned.h"
#include "core/elements/valueelements.h"
#include "exchange/raster/rasters.h"
#include "exchange/readers.h"

namespace sulka {

namespace {

ReadResult OpenRaster(const ReadRequest& request) {
  ReadResult result;
  // Rasters switched off are skipped on purpose.
  if (!RastersOn()) return result;
  TRaster* raster = OpenRasterFile(request.Path);
  if (!raster) {
    result.Problem = "rastr " + request.Path + " neexistuje";
    return result;
  }
  result.Element.reset(raster);
  // Kept with its error: the drawing names it in the protocol too.
  if (raster->Error > 0) result.Problem = "rastr " + request.Path + " nelze otevřít: " + raster->GetErrorText();
  if (request.Options && request.Options->FindItem("@COLOR"))
    raster->Color = request.Options->GetIntegerByName("@COLOR");
  return result;
}

}  // namespace

void RegisterRasterFormat() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterRasterClasses();
  ReaderFormat f;
  f.Name = "Rastr";
  f.Form = SourceForm::AnyPath;
  f.Kinds = {"RAS"};
  f.Extensions = {{".RAS", "RAS", false}, {".RAK", "RAS", false}, {".TIF", "RAS", false},
                  {".CIT", "RAS", false}, {".BMP", "RAS", false}};
  f.Open = OpenRaster;
  Readers().Add(std::move(f));
}

}  // namespace sulka
