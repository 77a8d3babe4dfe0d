#pragma once
// Rounding to a power of ten, as areas are kept: -2 gives hundredths of a
// hectare, -4 ten-thousandths.

#include <cmath>

namespace sulka {

// X rounded to a multiple of 10^digit, halves away from zero. The half is
// taken a hair larger than 0.5, so that a half held a little below its value
// in binary (1.005 is 1.00499999...) still rounds away from zero.
inline double RoundToDigit(double x, int digit) {
  const double unit = std::pow(10.0, digit);
  const double scaled = x / unit;
  const double half = 0.500000001;
  return std::trunc(x < 0 ? scaled - half : scaled + half) * unit;
}

}  // namespace sulka
