#pragma once
// What a block folder holds as the program reads it back: the features of
// its layers by kind ("ARE", "LIN", "PNT", "TXT") and its attribute tables,
// each with its columns and its rows. The record number ("CISLO") is left
// out of the rows, since an export numbers the features anew. Reading
// needs a running world: the reader enters the block in its register.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "app/qt/blockmap.h"
#include "core/base/text.h"
#include "core/elements/element.h"
#include "core/elements/owned.h"
#include "tables/dbase/dbffile.h"

namespace sulka::testing {

struct BlockSummary {
  std::map<std::string, int> features;
  // Table file name in upper case -> its columns as "NAME type width decimals, ...".
  std::map<std::string, std::string> columns;
  // Table file name in upper case -> its rows as "NAME=value|...", sorted.
  std::map<std::string, std::vector<std::string>> rows;
  bool operator==(const BlockSummary&) const = default;
};

inline void PrintTo(const BlockSummary& s, std::ostream* os) {
  for (const auto& [kind, n] : s.features) *os << kind << "=" << n << " ";
  for (const auto& [table, columns] : s.columns) {
    *os << "\n" << table << ": " << columns;
    if (auto it = s.rows.find(table); it != s.rows.end())
      for (const std::string& row : it->second) *os << "\n  " << row;
  }
}

inline BlockSummary SummaryOfBlock(const std::filesystem::path& folder) {
  BlockSummary s;
  Owned<TElement> map = ReadBlockMap(folder.string());
  if (TEntity* data = map ? map->AsEntity() : nullptr)
    for (TElement* layer : data->Children()) {
      const std::string name = layer->GetName();
      if (layer->AsEntity()) s.features[name.substr(name.find_last_of(' ') + 1)] += layer->AsEntity()->GetCount();
    }
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const std::string name = UpperCase(entry.path().filename().string());
    if (name.size() < 4 || name.substr(name.size() - 4) != ".DBF") continue;
    DbfTable table;
    std::string error;
    if (!table.Load(entry.path().string(), error)) {
      s.columns[name] = "nečitelná: " + error;
      continue;
    }
    std::string columns;
    for (const DbfField& f : table.Fields())
      columns += (columns.empty() ? "" : ", ") + f.Name + " " + f.Type + " " + std::to_string(f.Width) + " " +
                 std::to_string(f.Decimals);
    s.columns[name] = columns;
    std::vector<std::string>& rows = s.rows[name];
    for (int r = 1; r <= table.RecordCount(); ++r) {
      if (table.IsDeleted(r)) continue;
      std::string row;
      for (size_t f = 0; f < table.Fields().size(); ++f)
        if (UpperCase(table.Fields()[f].Name) != "CISLO")
          row += table.Fields()[f].Name + "=" + table.GetText(r, static_cast<int>(f)) + "|";
      rows.push_back(row);
    }
    std::sort(rows.begin(), rows.end());
  }
  return s;
}

// A block written from the sample's layers holds what the sample block
// holds, and besides a table for each of the two kinds of boundary lines
// (7 compartment and 14 stand boundaries), which the sample block lacks
// and the control folder has templates for.
inline void ExpectLikeTheSample(BlockSummary written, const BlockSummary& sample) {
  const std::pair<const char*, size_t> boundaries[] = {{"L0001.DBF", 7}, {"L0002.DBF", 14}};
  for (auto [table, lines] : boundaries) {
    SCOPED_TRACE(table);
    EXPECT_EQ(written.columns[table], "CISLO N 6 0, DELKA N 10 2");
    ASSERT_EQ(written.rows[table].size(), lines);
    for (const std::string& row : written.rows[table]) EXPECT_NE(row, "DELKA=|");
    written.columns.erase(table);
    written.rows.erase(table);
  }
  EXPECT_EQ(written, sample);
}

}  // namespace sulka::testing
