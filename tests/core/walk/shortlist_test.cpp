#include <gtest/gtest.h>

#include <vector>

#include "core/base/exceptions.h"
#include "core/walk/operator.h"

namespace sulka {
namespace {

// The variable list of conditions: places inside it are read and set in
// place, a place beyond it grows it (new places take the value too), and a
// place it cannot have is refused.
TEST(ShortListTest, PlacesInsideBeyondAndOutside) {
  TElement* const a = reinterpret_cast<TElement*>(0x10);
  TElement* const b = reinterpret_cast<TElement*>(0x20);
  struct Row {
    const char* name;
    int put;                          // place set to b, after a at place 1
    std::vector<TElement*> expected;  // the list afterwards
  };
  const std::vector<Row> rows = {
      {"first place", 0, {b, a}},
      {"last place", 1, {a, b}},
      {"next place", 2, {a, a, b}},
      {"beyond, filled with the value", 4, {a, a, b, b, b}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto* list = new TShortList();
    list->Put(1, a);
    list->Put(row.put, b);
    EXPECT_EQ(list->Count(), static_cast<int>(row.expected.size()));
    for (size_t i = 0; i < row.expected.size(); ++i) EXPECT_EQ(list->Get(static_cast<int>(i)), row.expected[i]) << i;
    list->Free();
  }
  auto* list = new TShortList();
  EXPECT_THROW(list->Get(0), EListError);
  list->Put(0, a);
  for (int bad : {-1, 1, 1000}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(list->Get(bad), EListError);
  }
  EXPECT_THROW(list->Put(-1, b), EListError);
  EXPECT_EQ(list->Count(), 1);
  EXPECT_EQ(list->Get(0), a);
  list->Free();
}

}  // namespace
}  // namespace sulka
