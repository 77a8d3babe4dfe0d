#pragma once
// Reading back what a drawing left in a window-system bitmap.

#include <cstdint>

#include "geometry/canvas.h"
#include "geometry/drawstyles.h"

namespace sulka::testing {

// The colour at (x, y) of a 24-bit bitmap; -1, which no colour equals, when
// the bitmap has no such row.
inline TColor PixelAt(TBitmap& bitmap, int32_t x, int32_t y) {
  const uint8_t* row = bitmap.ScanLine(y);
  if (!row) return -1;
  const uint8_t* p = row + 3 * x;  // red, green, blue
  return p[0] | (p[1] << 8) | (p[2] << 16);
}

}  // namespace sulka::testing
