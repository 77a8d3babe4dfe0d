// Whole table files: what is written reads back row for row across block
// boundaries, the engine goes on adding and deleting rows in such a file,
// and the layout read from the header alone is the file's.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "tables/errors.h"
#include "tables/field.h"
#include "tables/table.h"
#include "tables/tablefiles.h"

namespace sulka {
namespace {

std::vector<TableValue> NumberedRow(int i) {
  return {int64_t(i), std::string("řádek č. ") + std::to_string(i), i % 3 ? TableValue(i * 0.25) : TableValue{},
          TableDate{2000 + i % 20, 1 + i % 12, 1 + i % 28}};
}

TEST(TableFiles, WholeFilesReadBackAcrossBlocks) {
  const std::string path = ::testing::TempDir() + "/sulka-whole-file.DB";
  // A record of 212 bytes: 77 to a block of 16 KB.
  TableFileContent content;
  content.Defs = {{"ID", FieldType::Integer}, {"TEXT", FieldType::String, 196}, {"F", FieldType::Float}, {"D", FieldType::Date}};
  content.KeyFields = 1;
  for (int count : {0, 1, 77, 78, 500}) {
    SCOPED_TRACE(count);
    content.Rows.clear();
    for (int i = 0; i < count; ++i) content.Rows.push_back(NumberedRow(i));
    WriteTableFile(path, content);
    const TableFileLayout layout = ReadTableLayout(path);
    EXPECT_EQ(layout.RecordCount, count);
    EXPECT_EQ(layout.KeyFields, 1);
    EXPECT_EQ(layout.Defs, content.Defs);
    const TableFileContent back = ReadTableFile(path);
    ASSERT_EQ(back.Rows.size(), size_t(count));
    for (int i = 0; i < count; ++i) EXPECT_EQ(back.Rows[size_t(i)], NumberedRow(i)) << i;
    // The engine adds to and deletes from such a file as from any other.
    Table t;
    t.SetTableName(path);
    t.Open();
    t.Append();
    t.FieldByName("ID").SetAsInteger(100000);
    t.Post();
    if (count > 0) {
      t.First();
      t.Delete();
    }
    t.Close();
    t.Open();
    EXPECT_EQ(t.RecordCount(), count + 1 - (count > 0 ? 1 : 0));
    t.Last();
    EXPECT_EQ(t.FieldByName("ID").AsInteger(), 100000);
    t.Close();
  }
  std::remove(path.c_str());
}

TEST(TableFiles, ATextTooLongLeavesTheFileAsItWas) {
  const std::string path = ::testing::TempDir() + "/sulka-too-long.DB";
  TableFileContent content;
  content.Defs = {{"T", FieldType::String, 3}};
  content.Rows = {{std::string("abc")}};
  WriteTableFile(path, content);
  content.Rows = {{std::string("žluť")}};
  EXPECT_THROW(WriteTableFile(path, content), EFieldValueError);
  EXPECT_EQ(std::get<TableText>(ReadTableFile(path).Rows.at(0).at(0)), "abc");
  std::remove(path.c_str());
}

}  // namespace
}  // namespace sulka
