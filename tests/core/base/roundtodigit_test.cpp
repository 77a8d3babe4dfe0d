#include "core/base/roundtodigit.h"

#include <gtest/gtest.h>

namespace sulka {
namespace {

TEST(RoundToDigit, RoundsHalvesAwayFromZeroAtEveryDigit) {
  struct Case {
    double x;
    int digit;
    double expected;
  };
  const Case cases[] = {
      {0.335, -2, 0.34},     {0.3349, -2, 0.33},  {-0.335, -2, -0.34}, {1.005, -2, 1.01},
      {0.123456, -4, 0.1235}, {0.00005, -4, 0.0001}, {1234.5, 0, 1235}, {1250, 2, 1300},
      {0.0, -2, 0.0},
      // Halves go away from zero on both sides.
      {2.5, 0, 3},           {-2.5, 0, -3},       {0.4999, 0, 0},      {-0.4999, 0, 0},
      {-1250, 2, -1300},     {-1234.5, 0, -1235},
      // Hundredths and ten-thousandths of a hectare, negative values too.
      {1.2345678, -2, 1.23}, {-1.2345678, -2, -1.23}, {-1.005, -2, -1.01}, {-0.3349, -2, -0.33},
      {0.12345, -4, 0.1235}, {-0.12345, -4, -0.1235}, {-0.123449, -4, -0.1234}, {-0.00005, -4, -0.0001},
      {0.00004, -4, 0.0},    {-0.00004, -4, 0.0},
  };
  for (const Case& c : cases) EXPECT_NEAR(RoundToDigit(c.x, c.digit), c.expected, 1e-12) << c.x << " " << c.digit;
}

}  // namespace
}  // namespace sulka
