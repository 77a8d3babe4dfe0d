// GeoTIFF tags: one input is a TIFF whose placement is read as the raster
// store reads it (pixel scale, tie points, transformation, keys), and then
// its header and pixels.
#include <cstdint>
#include <string>

#include "exchange/raster/rasterstore.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace sulka;
  const std::string folder = fuzz::FreshFolder();
  const std::string picture = fuzz::WriteFile(folder, "obraz.tif", {reinterpret_cast<const char*>(data), size});
  ReadGeoTiffPlacement(picture);
  RasterInfo info;
  std::string error;
  if (ReadRasterInfo(picture, info, error)) {
    RasterPixels pixels;
    DecodeRaster(picture, pixels, error);
  }
  return 0;
}
