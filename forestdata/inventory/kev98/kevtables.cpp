/*
 * Locates a data folder's table files, creates empty ones from the schema, and holds a module's
 * table objects. Creation and the existence test build their path with the same function, so they
 * agree on the file meant. KevComponents owns its tables through a map by upper-cased name, while
 * a second list of plain pointers keeps the order of adding.
 */
#include "forestdata/inventory/kev98/kevtables.h"

#include <filesystem>

#include <fmt/format.h>

#include "core/base/paths.h"
#include "core/base/text.h"
#include "platform/ui.h"
#include "tables/database.h"
#include "tables/errors.h"
#include "tables/table.h"

namespace sulka {

std::string KevTablePath(const std::string& folder, std::string_view file) {
  std::string path = folder;
  AddBackslash(path);
  path += file;
  return ResolvePath(path);
}

bool IsKevKeyTableFile(std::string_view fileName) {
  const size_t slash = fileName.find_last_of("/\\");
  if (slash != std::string_view::npos) fileName.remove_prefix(slash + 1);
  // The folder part is already gone and the stem ends at the first dot, so "data.old/KLIC.DB.bak"
  // matches while "KLIC2.DB" does not.
  const std::string_view stem = fileName.substr(0, fileName.find('.'));
  return SameTextAscii(stem, "KLIC");
}

bool KevTableExists(const std::string& folder, std::string_view file) {
  std::error_code ec;
  // With the error code, a failed file query gives false instead of an exception.
  return std::filesystem::is_regular_file(KevTablePath(folder, file), ec);
}

void CreateKevTable(const std::string& folder, const KevTable& table, const KevLayoutOptions& options) {
  if (!table.ColumnsFixed)
    throw EDatabaseError(fmt::format("Tabulku {} nelze vytvořit: její sloupce určují dodané číselníky.", table.File));
  Table t;
  t.SetTableName(KevTablePath(folder, table.File));
  t.CreateTable(KevLayout(table, options), table.PrimaryKey);
}

KevComponents::KevComponents() = default;
KevComponents::~KevComponents() = default;

Table& KevComponents::Add(std::string_view name, std::string_view database, std::string_view file) {
  auto table = std::make_unique<Table>();
  table->SetDatabaseName(database);
  table->SetTableName(file);
  // Taken before the pointer moves into the map; the Table itself stays put, so references remain
  // valid as more tables are added.
  Table& ref = *table;
  tables_.emplace(AsciiUpperCase(name), std::move(table));
  order_.push_back(&ref);
  return ref;
}

Table* KevComponents::Find(std::string_view name) const {
  auto it = tables_.find(AsciiUpperCase(name));
  return it == tables_.end() ? nullptr : it->second.get();
}

Table& KevComponents::Get(std::string_view name, std::string_view module) const {
  Table* t = Find(name);
  if (!t) throw EDatabaseError(fmt::format("{} nemá tabulku {}.", module, name));
  return *t;
}

std::vector<std::string> KevComponents::Names() const {
  std::vector<std::string> names;
  // The map yields the upper-cased names in sorted order, not in the order of adding that Order()
  // gives.
  for (const auto& [name, table] : tables_) names.push_back(name);
  return names;
}

void OpenOrCreateKevOrgLevel(Table& table, std::string_view fillMessage) {
  try {
    table.Open();
    return;
  } catch (const EDatabaseError&) {
    // Made below.
  }
  // From here on errors reach the caller, so the message appears only once the new list is open.
  FieldDefs defs;
  defs.push_back({"KOD", FieldType::Integer, 0, 0, true});
  defs.push_back({"POPIS", FieldType::String, 20, 0, true});
  table.CreateTable(defs);
  table.Open();
  // The user fills the new list in the table form when one is installed;
  // without it the list stays empty and says so.
  Report(std::string(fillMessage), MsgKind::Information);
}

void RegisterKevTablePassword() {
  const std::string password = DefaultTablePassword();
  if (!password.empty()) AddTablePassword(password);
}

}  // namespace sulka
