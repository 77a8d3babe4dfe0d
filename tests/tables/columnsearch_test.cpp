/*
 * Checks a sequential search over one string column of a small table: which row it lands on, what
 * it returns and where it leaves the cursor. The fixture builds a fresh six-row table for each
 * test and points the search at it. The tests then move the cursor, search, and read ID to see
 * which row is current.
 */
#include <gtest/gtest.h>

#include "engine_fixture.h"
#include "tables/columnsearch.h"
#include "tables/field.h"

namespace sulka {
namespace {

// Species codes in file order: SM, BK, SM, DB, SM, JD.
class ColumnSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    table_.SetDatabaseName(folder_.Path());
    table_.SetTableName("DREVINY.DB");
    table_.CreateTable({{"ID", FieldType::Integer}, {"DR_ZKR", FieldType::String, 4}});
    table_.Open();
    // IDs run from 1 in append order, so Id() equals the record number SetRecNo takes.
    int id = 1;
    for (const char* code : {"SM", "BK", "SM", "DB", "SM", "JD"}) {
      table_.Append();
      table_.FieldByName("ID").SetAsInteger(id++);
      table_.FieldByName("DR_ZKR").SetAsString(code);
      table_.Post();
    }
    table_.First();
    find_.DataSource = &table_;
    find_.DataField = "DR_ZKR";
  }
  int64_t Id() { return table_.FieldByName("ID").AsInteger(); }

  // Destroyed in reverse order: the search that points at the table, the table, then the folder
  // holding its file.
  TempFolder folder_;
  Table table_;
  SequentialFind find_;
};

TEST_F(ColumnSearch, CaseMattersOnlyForExactSearches) {
  find_.FindStyle = TFindStyle::FromTop;
  struct Case {
    const char* text;
    bool exact, found;
  } cases[] = {{"sm", false, true}, {"sm", true, false}, {"SM", true, true}, {"jd", false, true}, {"S", false, false}};
  for (const Case& c : cases) {
    table_.First();
    EXPECT_EQ(find_.Find(c.text, c.exact), c.found) << c.text << " " << c.exact;
  }
}

TEST_F(ColumnSearch, FromNextStartsAtTheFirstRowOfAFreshDatasetElseAfterTheCurrentOne) {
  find_.FindStyle = TFindStyle::FromNext;
  ASSERT_TRUE(find_.Find("SM", true));
  EXPECT_EQ(Id(), 1);
  // Row 3 is itself SM, so landing on 5 shows the current row is skipped.
  table_.SetRecNo(3);
  ASSERT_TRUE(find_.Find("SM", true));
  EXPECT_EQ(Id(), 5);
}

TEST_F(ColumnSearch, AFailedSearchOrToBackLeavesTheDatasetWhereItStood) {
  table_.SetRecNo(2);
  EXPECT_FALSE(find_.Find("XX", true));
  EXPECT_EQ(Id(), 2);
  find_.ToBack = true;
  EXPECT_TRUE(find_.Find("JD", true));
  // Found, yet still on row 2: with ToBack only the return value tells of the match.
  EXPECT_EQ(Id(), 2);
  find_.ToBack = false;
  EXPECT_TRUE(find_.Find("JD", true));
  EXPECT_EQ(Id(), 6);
}

TEST_F(ColumnSearch, CountEqualCountsTheWholeTableAndStaysOnItsRow) {
  // Starts on a matching row, a non-matching one and the last.
  for (int row : {1, 4, 6}) {
    table_.SetRecNo(row);
    EXPECT_EQ(find_.CountEqual("SM"), 3);
    EXPECT_EQ(find_.CountEqual("sm"), 0);
    EXPECT_EQ(Id(), row);
  }
}

TEST_F(ColumnSearch, NoDatasetOrNoSuchFieldAnswersNothing) {
  find_.DataField = "CHYBI";
  EXPECT_FALSE(find_.Find("SM", true));
  EXPECT_EQ(find_.CountEqual("SM"), 0);
  find_.DataSource = nullptr;
  EXPECT_FALSE(find_.Find("SM", true));
}

}  // namespace
}  // namespace sulka
