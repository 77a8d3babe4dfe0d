#pragma once
// Two Kev 98 data folders compared table by table, row by row under each
// table's primary key, value by value as the table engine reads them (an
// empty field apart from 0 and from the empty text, a real with every
// digit it holds, a text with its blanks).

#include <map>
#include <set>
#include <string>
#include <vector>

#include "tables/value.h"

namespace sulka::testing {

std::string Exact(const TableValue& v);

// The rows of a table by their primary key (a table without one: by the
// whole row), each column's exact value by its upper-cased name.
struct KeyedTable {
  std::vector<std::string> Columns;
  std::multimap<std::string, std::map<std::string, std::string>> Rows;
};

KeyedTable ReadKeyed(const std::string& path);

// What differs between two data folders, one line per row or value (at
// most a few per table and column, with the count of the rest).
// except: "FILE COLUMN" entries not compared.
std::string Differences(const std::string& before, const std::string& after, const std::set<std::string>& except = {});

}  // namespace sulka::testing
