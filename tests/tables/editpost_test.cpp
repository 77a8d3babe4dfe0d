// After a row is posted, every row reads its own values again: the row just
// posted is remembered for the next read only while the cursor has not been
// placed anew.

#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>
#include <vector>

#include "engine_fixture.h"
#include "tables/field.h"

namespace sulka {
namespace {

class EditPost : public EngineTest {};

// The values of column KOD of every row, in order.
std::vector<int64_t> Codes(Table& t) {
  std::vector<int64_t> out;
  for (t.First(); !t.Eof(); t.Next()) out.push_back(t.FieldByName("KOD").AsInteger());
  return out;
}

TEST_P(EditPost, RowsReadTheirOwnValuesAfterAnEditIsPosted) {
  struct Case {
    const char* what;
    const char* field;  // the column the edit changes
  };
  // A column outside the order and the key column itself.
  const Case cases[] = {{"plain column", "NAZEV"}, {"key column", "KOD"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto t = MakeCodes(std::string("ep") + c.field, 3);
    t->Append();
    t->FieldByName("KOD").SetAsInteger(5);
    t->Post();
    t->Edit();
    if (std::string_view(c.field) == "KOD") {
      t->FieldByName("KOD").SetAsInteger(25);
    } else {
      t->FieldByName("NAZEV").SetAsString("x");
    }
    t->Post();
    // Compared as a set: a dBASE file keeps its rows in file order.
    std::vector<int64_t> codes = Codes(*t);
    std::sort(codes.begin(), codes.end());
    EXPECT_EQ(codes, (std::vector<int64_t>{std::string_view(c.field) == "KOD" ? 10 : 5, std::string_view(c.field) == "KOD" ? 20 : 10,
                                           std::string_view(c.field) == "KOD" ? 25 : 20, 30}));
    // An edit of the first row lands on the first row only.
    t->First();
    const int64_t first = t->FieldByName("KOD").AsInteger();
    t->Edit();
    t->FieldByName("NAZEV").SetAsString("prvni");
    t->Post();
    int named = 0;
    for (t->First(); !t->Eof(); t->Next())
      if (t->FieldByName("NAZEV").AsString() == "prvni") {
        ++named;
        EXPECT_EQ(t->FieldByName("KOD").AsInteger(), first);
      }
    EXPECT_EQ(named, 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Backends, EditPost, ::testing::Values(Backend::Paradox, Backend::DBase, Backend::Sqlite),
                         BackendName);

}  // namespace
}  // namespace sulka
