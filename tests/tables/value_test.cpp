#include <gtest/gtest.h>

#include <string>
#include <vector>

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

// What a file would store alike: the sign of a zero and the type of a
// number count, as they reach the bytes.
TEST(TableValue, IdenticalValuesAreTheOnesAFileStoresAlike) {
  struct Case {
    TableValue a, b;
    bool same;
  };
  const Case cases[] = {
      {TableValue{}, TableValue{}, true},
      {0.0, 0.0, true},
      {0.0, -0.0, false},
      {2.5, 2.5, true},
      {int64_t(1), 1.0, false},
      {int64_t(7), int64_t(7), true},
      {std::string("Dub"), std::string("Dub"), true},
      {std::string("Dub"), std::string("dub"), false},
      {TableValue{}, std::string(), false},
      {TableDate{2024, 2, 29}, TableDate{2024, 2, 29}, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IdenticalValues(c.a, c.b), c.same) << ValueToText(c.a) << " / " << ValueToText(c.b);
    EXPECT_EQ(IdenticalValues(c.b, c.a), c.same);
  }
}

// A cell's text holds any bytes, short ones in itself and long ones apart,
// and copies, moves and compares as the same bytes in a std::string do.
TEST(TableValue, CellTextsKeepTheirBytesWhateverTheirLength) {
  std::vector<std::string> texts = {"", "a", "Smrk ztepilý", std::string(15, 'x'), std::string(16, 'y'),
                                    std::string("nul\0uvnitř", 12), std::string(300, 'z')};
  for (const std::string& t : texts) {
    SCOPED_TRACE(t.size());
    const TableText text(t);
    EXPECT_EQ(text.view(), t);
    EXPECT_EQ(text.size(), t.size());
    TableText copy = text;
    EXPECT_EQ(copy.str(), t);
    TableText moved = std::move(copy);
    EXPECT_EQ(moved.view(), t);
    EXPECT_TRUE(copy.empty());
    for (const std::string& other : texts) {
      TableText assigned(other);
      assigned = moved;
      EXPECT_EQ(assigned.view(), t);
      EXPECT_EQ(TableText(other) == text, other == t);
      EXPECT_EQ(TableText(other) < text, other < t);
    }
    const TableValue v = t;
    ASSERT_TRUE(std::holds_alternative<TableText>(v));
    EXPECT_EQ(std::get<TableText>(v).view(), t);
  }
  EXPECT_EQ(sizeof(TableValue), 24u);
}

}  // namespace
}  // namespace sulka
