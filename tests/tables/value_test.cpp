#include <gtest/gtest.h>

#include "tables/value.h"

namespace sulka {
namespace {

TEST(TableValue, DatesRoundTripThroughTheirSerial) {
  const TableDate dates[] = {{1, 1, 1}, {1899, 12, 30}, {2000, 2, 29}, {2024, 12, 31}, {9999, 12, 31}};
  for (const TableDate& d : dates) EXPECT_EQ(TableDate::FromSerial(d.ToSerial()), d) << d.Year;
  EXPECT_EQ((TableDate{1, 1, 1}).ToSerial(), 1);
  EXPECT_EQ((TableDate{1, 1, 2}).ToSerial(), 2);
}

}  // namespace
}  // namespace sulka
