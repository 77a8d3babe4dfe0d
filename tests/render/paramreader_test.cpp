/*
 * Checks the parameter file reader item by item against a table, then its answers for input it
 * cannot use. The first test writes a file, reads one item per line and compares flags, text and
 * key with the table. The number and boolean calls belong to the item read last, so they come
 * right after ReadItem in the loop.
 */
#include "render/drawing/paramreader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "symbol_fixture.h"

namespace sulka {
namespace {

TEST(ParamReaderTest, ItemsTable) {
  // The last line has no line end, so the table also checks that such a line is still delivered.
  const std::string path = testing::WriteTestFile(
      "param.txt",
      "[Sekce]\n  klíč = hodnota s mezerou  \n; poznámka\n\n[A[B]C]\nJEN_KLIC\nCISLO=2.5\nCELE=-17\n"
      "PRAVDA=ano\nDLOUHA=" +
          std::string(300, 'x') + "\n[END]");
  TCteniParametru r(path);
  ASSERT_TRUE(r.Ok());
  struct Row {
    bool section, value;
    std::string text, key;
  };
  const std::vector<Row> rows = {
      {true, false, "SEKCE", ""},     {false, true, "hodnota s mezerou", "KLÍČ"},
      {false, false, "", ""},         {false, false, "", ""},
      {true, false, "A[B]C", ""},     {false, false, "", "JEN_KLIC"},
      {false, true, "2.5", "CISLO"},  {false, true, "-17", "CELE"},
      {false, true, "ano", "PRAVDA"}, {false, true, std::string(250, 'x'), "DLOUHA"},
      {true, false, "END", ""},
  };
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    TParamItem it;
    EXPECT_TRUE(r.ReadItem(it));
    EXPECT_EQ(it.IsSection, rows[i].section);
    EXPECT_EQ(it.IsValue, rows[i].value);
    EXPECT_EQ(it.Text, rows[i].text);
    EXPECT_EQ(it.Key, rows[i].key);
    // AtEnd comes with the last item itself, so a caller must use the item before it stops.
    EXPECT_EQ(it.AtEnd, i + 1 == rows.size());
    if (rows[i].key == "CISLO") {
      EXPECT_DOUBLE_EQ(r.ReadFloat(), 2.5);
    }
    if (rows[i].key == "CELE") {
      EXPECT_EQ(r.ReadInteger(), -17);
    }
    if (rows[i].key == "PRAVDA") {
      EXPECT_TRUE(r.ReadBoolean());
    }
  }
  // Past the end the reader says so instead of repeating the last line.
  TParamItem it;
  EXPECT_FALSE(r.ReadItem(it));
  EXPECT_TRUE(it.AtEnd);
  EXPECT_FALSE(r.ReadItem(it));
}

TEST(ParamReaderTest, MissingEmptyAndUnreadableNumbers) {
  EXPECT_FALSE(TCteniParametru(testing::TestFolder() + "neni.txt").Ok());
  EXPECT_FALSE(TCteniParametru(testing::WriteTestFile("prazdny.txt", "")).Ok());
  TCteniParametru r(testing::WriteTestFile("cislo.txt", "X=abc\n"));
  TParamItem it;
  ASSERT_TRUE(r.ReadItem(it));
  // An unreadable number also gives 0, so Error is what tells it from a real 0.
  EXPECT_EQ(r.ReadInteger(), 0);
  EXPECT_TRUE(r.Error());
}

}  // namespace
}  // namespace sulka
