// After a row is posted, every row reads its own values again: the row just
// posted is remembered for the next read only while the cursor has not been
// placed anew.

#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>
#include <vector>

#include "engine_fixture.h"
#include "tables/errors.h"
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

// The key index follows every post: a row edited under its own key, or
// given a new one, is found by its key afterwards, and only by it.
TEST_P(EditPost, KeysStayUniqueThroughEdits) {
  // dBASE files hold no primary index.
  if (GetParam() == Backend::DBase) GTEST_SKIP();
  auto t = MakeCodes("epkeys", 3);
  t->SetIndexFieldNames("KOD");
  struct Step {
    const char* what;
    int64_t row;  // edited (found by its key), or 0 for a new row
    int64_t code;  // the key it is given, or 0 to change only the name
    bool refused;
  };
  const Step steps[] = {
      {"name of 20 changed", 20, 0, false},
      {"new row under 20", 0, 20, true},
      {"20 becomes 25", 20, 25, false},
      {"new row under 25", 0, 25, true},
      {"new row, freed 20", 0, 20, false},
      {"10 takes key 30", 10, 30, true},
      {"10 keeps its key", 10, 10, false},
      {"new row under 10", 0, 10, true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    if (step.row) {
      ASSERT_TRUE(t->FindKey({step.row}));
      t->Edit();
    } else {
      t->Append();
    }
    if (step.code) t->FieldByName("KOD").SetAsInteger(step.code);
    t->FieldByName("NAZEV").SetAsString(step.what);
    if (step.refused) {
      EXPECT_THROW(t->Post(), EDatabaseError);
      t->Cancel();
    } else {
      EXPECT_NO_THROW(t->Post());
    }
  }
  EXPECT_EQ(Codes(*t), (std::vector<int64_t>{10, 20, 25, 30}));
  for (int64_t code : {10, 20, 25, 30}) EXPECT_TRUE(t->FindKey({code})) << code;
  EXPECT_FALSE(t->FindKey({int64_t(15)}));
}

// The whole row at once answers what each field does: browsing, editing,
// inserting, just after a post, on an empty range and on a closed table.
TEST_P(EditPost, TheCurrentRowsValuesAreEachFieldsValue) {
  auto t = MakeCodes("epvalues", 3);
  auto same = [&](const char* when) {
    SCOPED_TRACE(when);
    const std::vector<TableValue>* row = t->CurrentValues();
    for (int i = 0; i < t->FieldCount(); ++i) {
      const TableValue& one = t->CurrentValue(i);
      if (!row) {
        EXPECT_TRUE(IsNull(one)) << i;
      } else {
        ASSERT_LT(size_t(i), row->size());
        EXPECT_EQ((*row)[size_t(i)], one) << i;
      }
    }
  };
  t->First();
  same("first row");
  t->Next();
  same("second row");
  t->Edit();
  t->FieldByName("NAZEV").SetAsString("upraveno");
  same("editing");
  t->Post();
  same("after a post");
  t->Append();
  t->FieldByName("KOD").SetAsInteger(35);
  same("inserting");
  t->Post();
  same("after an insert");
  if (GetParam() != Backend::DBase) {  // a dBASE table has no key to range over
    t->SetRange({int64_t(100)}, {int64_t(200)});
    t->First();
    same("no row in the range");
    t->CancelRange();
  }
  t->Close();
  EXPECT_EQ(t->CurrentValues(), nullptr);
  same("closed");
}

// An edit reads its row until it changes a value. Another table posting a
// change to that row, or removing it, leaves the edit the values it was
// given; posted, it writes them back, and a removed row is refused.
TEST_P(EditPost, AnEditKeepsTheValuesItTookWhenAnotherTableChangesTheRow) {
  struct Case {
    const char* what;
    bool remove;
  };
  const Case cases[] = {{"changed", false}, {"removed", true}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = "epsnapshot" + std::to_string(n++);
    auto t = MakeCodes(name, 3);
    auto other = NewTable(name);
    other->Open();
    t->First();
    const int64_t code = t->FieldByName("KOD").AsInteger();
    const std::string taken = t->FieldByName("NAZEV").AsString();
    t->Edit();
    // Found by walking: a dBASE file has no key to find it by.
    auto seek = [&] {
      for (other->First(); !other->Eof(); other->Next())
        if (other->FieldByName("KOD").AsInteger() == code) return true;
      return false;
    };
    ASSERT_TRUE(seek());
    if (c.remove) {
      other->Delete();
    } else {
      other->Edit();
      other->FieldByName("NAZEV").SetAsString("jinak");
      other->Post();
    }
    EXPECT_EQ(t->FieldByName("KOD").AsInteger(), code);
    EXPECT_EQ(t->FieldByName("NAZEV").AsString(), taken);
    if (GetParam() == Backend::Sqlite) {
      t->Cancel();  // each SQL table reads the server on its own
      continue;
    }
    if (c.remove) {
      EXPECT_THROW(t->Post(), EDatabaseError);
      t->Cancel();
    } else {
      t->Post();
      ASSERT_TRUE(seek());
      EXPECT_EQ(other->FieldByName("NAZEV").AsString(), taken);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Backends, EditPost, ::testing::Values(Backend::Paradox, Backend::DBase, Backend::Sqlite),
                         BackendName);

}  // namespace
}  // namespace sulka
