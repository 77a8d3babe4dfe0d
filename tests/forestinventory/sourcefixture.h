#pragma once
// A Kev 98 source made for a test from the tables' description: a program
// folder with "gmr.ini" and the code lists "CISELNIK", a data folder
// "kev/zdroj" and its management-set folder "kev/PHS", all in a temporary
// folder that goes with the fixture. The program folder of the inventory
// code points at it while the fixture lives.

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "forestdata/inventory/kev98/schema.h"
#include "tables/value.h"

namespace sulka {

class Table;

// Every file of a folder with its bytes and time of writing, by name.
using FolderFiles = std::map<std::string, std::pair<std::string, std::filesystem::file_time_type>>;
FolderFiles FilesOf(const std::string& folder);

struct KevSourceOptions {
  KevLayoutKind Layout = KevLayoutKind::Current;
  // Tables left out (file names).
  std::vector<std::string> Missing;
  // "gmr.ini": the data folder is named there and never asked for.
  bool ManagerNe = true;
  // The tables of the older Kev 97 generation (Oldest: without the columns
  // the land-table repairs add).
  bool Kev97 = false;
};

class KevSourceFixture {
 public:
  explicit KevSourceFixture(const KevSourceOptions& options = {});
  ~KevSourceFixture();
  KevSourceFixture(const KevSourceFixture&) = delete;
  KevSourceFixture& operator=(const KevSourceFixture&) = delete;

  const std::string& Root() const { return root_; }
  const std::string& Program() const { return program_; }  // with a trailing "/"
  const std::string& Data() const { return data_; }
  const std::string& Phs() const { return phs_; }

  // Writes the key of "gmr.ini" section "DATABASE".
  void SetGmr(std::string_view key, std::string_view value);
  std::string Gmr(std::string_view key) const;
  void WritePhsIni(const std::vector<std::pair<std::string, std::string>>& keys);

  // Appends a row to a table of the data folder (by file name), column by
  // column; answers nothing.
  void AddRow(std::string_view file, std::initializer_list<std::pair<std::string_view, TableValue>> values);
  // A small unit: compartments 1 and 2, each with one sub-compartment,
  // stand, stand group, storey (IDs 1, 2) and one species; the counters of
  // ID.DB follow the rows.
  void AddSmallUnit();
  // The number of rows of a data-folder table, read afresh.
  int RowCount(std::string_view file) const;
  // The ID.DB counter of a name; -1 when there is no row.
  int64_t Counter(std::string_view name) const;

 private:
  void CreateTables(const KevSourceOptions& options);
  std::string root_, program_, data_, phs_;
};

// The program's own spellings of a folder: scripts and settings write
// backslashes, and the case of a letter may differ from the disk's.
inline std::string Backslashed(std::string path) {
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}
inline std::string Upper(std::string path) {
  std::transform(path.begin(), path.end(), path.begin(), [](unsigned char c) { return std::toupper(c); });
  return path;
}

}  // namespace sulka
