#include <gtest/gtest.h>

#include "core/base/strutil.h"
#include "tables/store.h"
#include "tables/value.h"

namespace sulka {
namespace {

TEST(TableValue, DatesRoundTripThroughTheirSerial) {
  const TableDate dates[] = {{1, 1, 1}, {1899, 12, 30}, {2000, 2, 29}, {2024, 12, 31}, {9999, 12, 31}};
  for (const TableDate& d : dates) EXPECT_EQ(TableDate::FromSerial(d.ToSerial()), d) << d.Year;
  EXPECT_EQ((TableDate{1, 1, 1}).ToSerial(), 1);
  EXPECT_EQ((TableDate{1, 1, 2}).ToSerial(), 2);
}

// Whole numbers kept as doubles (identities, links) read as text exactly as
// any other double does.
TEST(TableValue, DoublesReadAsTextLikeTheGeneralConversion) {
  const double values[] = {0.0, -0.0, 1.0, -1.0, 42.0, 1234567.0, -987654321.0, 999999999999999.0, -999999999999999.0,
                           1e15, -1e15, 1e16, 2.5, -0.5, 1e-7, 123456789012.5, 1e300};
  for (double v : values) EXPECT_EQ(ValueToText(TableValue(v)), FloatToStr(v)) << v;
}

}  // namespace
}  // namespace sulka
