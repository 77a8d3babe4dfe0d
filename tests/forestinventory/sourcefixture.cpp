#include "sourcefixture.h"

#include <atomic>
#include <filesystem>
#include <system_error>

#include <unistd.h>

#include "core/base/text.h"
#include "core/files/inifile.h"
#include "forestdata/inventory/unit/programfolder.h"
#include "tables/field.h"
#include "tables/table.h"

namespace sulka {

namespace fs = std::filesystem;

namespace {

std::string NewRoot() {
  static std::atomic<int> counter{0};
  const fs::path dir = fs::temp_directory_path() /
                       ("sulka-kev-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir.string();
}

std::string FolderOf(const KevSourceFixture& f, KevDatabase db) {
  switch (db) {
    case KevDatabase::Data: return f.Data();
    case KevDatabase::Phs: return f.Phs();
    case KevDatabase::CodeLists: return f.Program() + "CISELNIK";
  }
  return {};
}

bool Missing(const KevSourceOptions& o, std::string_view file) {
  for (const std::string& m : o.Missing)
    if (SameTextAscii(m, file)) return true;
  return false;
}

}  // namespace

KevSourceFixture::KevSourceFixture(const KevSourceOptions& options) : root_(NewRoot()) {
  program_ = root_ + "/prog/";
  data_ = root_ + "/kev/zdroj";
  phs_ = root_ + "/kev/PHS";
  for (const std::string& f : {program_ + "CISELNIK", data_, phs_}) fs::create_directories(f);
  SetInventoryProgramFolder(program_);
  SetGmr("DATA", "PATH=" + data_);
  if (options.ManagerNe) SetGmr("MANAGER", "NE");
  CreateTables(options);
}

KevSourceFixture::~KevSourceFixture() {
  SetInventoryProgramFolder("");
  std::error_code ec;
  fs::remove_all(root_, ec);
}

void KevSourceFixture::CreateTables(const KevSourceOptions& options) {
  KevLayoutOptions layout;
  layout.Kind = options.Layout;
  for (const KevTable& t : Kev98Tables()) {
    if (Missing(options, t.File)) continue;
    // Tables the program makes itself when they are missing are left to it
    // in the oldest layout.
    if (options.Layout == KevLayoutKind::Oldest && t.CreatedWhenMissing) continue;
    Table table;
    table.SetDatabaseName(FolderOf(*this, t.Database));
    table.SetTableName(t.File);
    if (t.ColumnsFixed) {
      table.CreateTable(KevLayout(t, layout), t.PrimaryKey);
    } else {
      // Tables whose columns the program leaves open: a code, a text and
      // the columns the cadastral lists are linked by.
      table.CreateTable({{"Kod", FieldType::String, 10}, {"POPIS", FieldType::String, 40},
                         {"identcis", FieldType::Integer}, {"KODOB", FieldType::Integer}});
    }
  }
}

void KevSourceFixture::SetGmr(std::string_view key, std::string_view value) {
  IniFile ini(program_ + "gmr.ini");
  ini.WriteString("DATABASE", key, value);
  ini.Save();
}

std::string KevSourceFixture::Gmr(std::string_view key) const {
  return IniFile(program_ + "gmr.ini").ReadString("DATABASE", key, "");
}

void KevSourceFixture::WritePhsIni(const std::vector<std::pair<std::string, std::string>>& keys) {
  IniFile ini(phs_ + "/phs.ini");
  for (const auto& [k, v] : keys) ini.WriteString("ObecneParametry", k, v);
  ini.Save();
}

void KevSourceFixture::AddRow(std::string_view file,
                              std::initializer_list<std::pair<std::string_view, TableValue>> values) {
  Table t;
  t.SetDatabaseName(data_);
  t.SetTableName(file);
  t.Open();
  t.Append();
  for (const auto& [name, value] : values) t.FieldByName(name).SetValue(value);
  t.Post();
}

void KevSourceFixture::AddSmallUnit() {
  AddRow("LHC.DB", {{"ID", 1.0}, {"LHC_KOD", 312.0}, {"LHC_NAZ", std::string("Hájenka Žďár")}});
  for (int i = 1; i <= 2; ++i) {
    const double id = i;
    AddRow("ODDELENI.DB", {{"VAZBA", 1.0}, {"ID", id}, {"ODD", int64_t{i}}});
    AddRow("DILEC.DB", {{"VAZBA", id}, {"ID", id}, {"DIL", std::string("a")}});
    AddRow("POROST.DB", {{"VAZBA", id}, {"ID", id}, {"POR", std::string("1")}});
    AddRow("PS.DB", {{"VAZBA", id}, {"ID", id}, {"PSK", std::string("1a")}, {"PSK_P", 2.5}});
    AddRow("ETAZ.DB", {{"VAZBA", id}, {"ID", id}, {"ETAZ", std::string("1")}, {"VEK", int64_t{40 * i}}});
    AddRow("DREVINA.DB", {{"VAZBA", id}, {"ID", id}, {"DR_ZKR", std::string(i == 1 ? "SM" : "BK")},
                          {"ZAST", int64_t{100}}});
  }
  for (const char* name : {"ODDELENI", "DILEC", "POROST", "PS", "ETAZ", "DREVINA"})
    AddRow("ID.DB", {{"Tabulka", std::string(name)}, {"ID", 2.0}});
}

int KevSourceFixture::RowCount(std::string_view file) const {
  Table t;
  t.SetDatabaseName(data_);
  t.SetTableName(file);
  t.ReadOnly = true;
  t.Open();
  return t.RecordCount();
}

int64_t KevSourceFixture::Counter(std::string_view name) const {
  Table t;
  t.SetDatabaseName(data_);
  t.SetTableName("ID.DB");
  t.ReadOnly = true;
  t.Open();
  for (t.First(); !t.Eof(); t.Next())
    if (t.FieldByName("Tabulka").AsString() == KevIdentityKey(name)) return t.FieldByName("ID").AsInteger();
  return -1;
}

}  // namespace sulka
