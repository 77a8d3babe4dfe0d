#pragma once
// Writing a georeferenced TIFF row by row: one strip buffer is all it holds,
// so a raster of any size is written in little memory. The image goes to a
// fresh file beside the target with its world file (".tfw"), and both
// replace the old files only when every row was written; a failure leaves
// the old raster as it was.
//
// Model coordinates are S-JTSK / Krovak East North (EPSG:5514), so the
// GeoTIFF keys name that system and the tie point and the world file carry
// model coordinates as they stand.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "exchange/raster/rasterstore.h"

namespace sulka {

// TIFF compression numbers the writer takes (0 is taken as 1, none).
constexpr int32_t kTiffNoCompression = 1, kTiffCcittG4 = 4, kTiffLzw = 5, kTiffDeflate = 8,
                  kTiffPackBits = 32773;

// Whether the writer writes this compression for the pixel kind; false with
// the reason in Czech (G4 is for one-bit rasters only).
bool TiffCompressionUsable(int32_t code, bool oneBit, std::string& error);

// Where the raster lies: the upper-left corner of the upper-left pixel and
// the size of a pixel, in model units.
struct GeoTiffOrigin {
  double MinX = 0, MaxY = 0;
  double PixelWidth = 1, PixelHeight = 1;
};

// The six lines of the world file for the placement (pixel centres).
std::string WorldFileText(const GeoTiffOrigin& place);

class GeoTiffRowWriter {
 public:
  // One-bit rasters: a set bit is white. Colour ones: three bytes a pixel,
  // red, green, blue. Raises Exception (Czech) for a compression it does
  // not write or a file it cannot create.
  GeoTiffRowWriter(const std::string& path, int32_t width, int32_t height, bool oneBit, int32_t compression,
                   const GeoTiffOrigin& place);
  // Without Commit nothing of the target or its world file changes.
  ~GeoTiffRowWriter();
  GeoTiffRowWriter(const GeoTiffRowWriter&) = delete;
  GeoTiffRowWriter& operator=(const GeoTiffRowWriter&) = delete;

  static size_t RowBytes(int32_t width, bool oneBit) {
    return oneBit ? (size_t(width) + 7) / 8 : size_t(width) * 3;
  }
  // The next row, top down; raises Exception with the reason when it
  // cannot be written.
  void WriteRow(const uint8_t* row);
  int32_t RowsWritten() const { return row_; }
  // Every row written: finishes the image and puts it and its world file in
  // place. Raises Exception when rows are missing or the files cannot be
  // finished.
  void Commit();

 private:
  struct State;
  std::unique_ptr<State> s_;
  int32_t width_, height_;
  int32_t row_ = 0;
};

}  // namespace sulka
