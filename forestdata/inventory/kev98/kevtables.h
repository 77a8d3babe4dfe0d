#pragma once
// Kev 98 table files made from the schema: where a table of a folder lies,
// and a new empty table with its primary key.

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "forestdata/inventory/kev98/schema.h"

namespace sulka {

class Table;

// The table's file in the folder: the spelling found on disk (names are
// matched without regard to case), the schema's spelling when it is missing.
std::string KevTablePath(const std::string& folder, std::string_view file);
bool KevTableExists(const std::string& folder, std::string_view file);
// Whether a file of a data folder belongs to the key table (KLIC.DB, its
// index and other files of that name): it holds the users' passwords,
// which stay where they are and go into no copy or conversion.
bool IsKevKeyTableFile(std::string_view fileName);

// Creates the table empty in the folder, in the layout asked for, keyed on
// its primary key; an existing file is replaced. Tables whose columns the
// program does not fix cannot be created. Raises EDatabaseError.
void CreateKevTable(const std::string& folder, const KevTable& table, const KevLayoutOptions& options = {});

// The table components of a data module, found by name without regard to
// case, kept in the order they were added (the order they close in).
class KevComponents {
 public:
  KevComponents();
  ~KevComponents();
  KevComponents(const KevComponents&) = delete;
  KevComponents& operator=(const KevComponents&) = delete;
  Table& Add(std::string_view name, std::string_view database, std::string_view file);
  Table* Find(std::string_view name) const;
  // Raises EDatabaseError naming the module for a name it has not.
  Table& Get(std::string_view name, std::string_view module) const;
  std::vector<std::string> Names() const;
  const std::vector<Table*>& Order() const { return order_; }

 private:
  std::map<std::string, std::unique_ptr<Table>, std::less<>> tables_;
  std::vector<Table*> order_;
};

// Opens the organisation-level list of the component (ORGUR1.DB "Zapiš
// čiselník správ( lesních závodů )." or ORGUR2.DB "Zapiš čiselník
// revírů"); one that cannot be opened is made empty (KOD, POPIS), opened,
// and the user told to fill it. Creating it raises as the engine does.
void OpenOrCreateKevOrgLevel(Table& table, std::string_view fillMessage);
inline constexpr std::string_view kKevOrgLevel1Message = "Zapiš čiselník správ( lesních závodů ).";
inline constexpr std::string_view kKevOrgLevel2Message = "Zapiš čiselník revírů";

// Registers the engine's table-password setting, so that tables of older
// data written encrypted can be opened and, when an upgrade rewrites them,
// stay encrypted the same way. The password is a setting of the engine
// (tables.ini or the environment), not a secret, and is never shown.
void RegisterKevTablePassword();

}  // namespace sulka
