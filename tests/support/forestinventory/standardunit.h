#pragma once
// National-standard folders of our own: data files (".FST") in code page
// 852 with their header (value separator, multi-value separator, field
// count, names, row count). Tests, benchmarks and the sample folder in
// data/samples/ishul98/ are made with it.

#include <string>
#include <vector>

namespace sulka {

struct FstFile {
  std::vector<std::string> Fields;
  std::vector<std::vector<std::string>> Rows;  // UTF-8 values, one per field
};

// ";" between values, "|" between several values of one field.
void WriteFstFile(const std::string& path, const FstFile& file);
// A 1998 folder (LHC.FST, KATALOG.FST "1998") or a 1997 one (no LHC.FST,
// JP.FST without POR) from its three data files.
void WriteStandardFolder(const std::string& folder, bool edition98, const FstFile& pp, const FstFile& bzl,
                         const FstFile& jp);

// The sample folder: unit 123, three compartments with stands, treeless
// and other land, afforestation and damage, owners and code lists.
void WriteStandardSample(const std::string& folder);
// The benchmark folder: PP.FST of the rows given (50 compartments), BZL.FST
// and JP.FST of 5,000 rows each.
void WriteLargeStandard(const std::string& folder, int ppRows);

}  // namespace sulka
