// Pictures (TIFF, PNG, JPEG, BMP, told by their first bytes) and world files.
#include <cstdint>
#include <string>

#include "exchange/raster/rasterstore.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace sulka;
  const std::string folder = fuzz::FreshFolder();
  const auto pieces = fuzz::Pieces(data, size, 2);
  const std::string picture = fuzz::WriteFile(folder, "obraz.img", pieces[0]);
  if (pieces.size() > 1) fuzz::WriteFile(folder, "obraz.wld", pieces[1]);
  RasterInfo info;
  std::string error;
  ReadRasterInfo(picture, info, error);
  RasterPixels pixels;
  DecodeRaster(picture, pixels, error);
  WorldFile world;
  ParseWorldFile(pieces.back(), world, error);
  return 0;
}
