/*
 * Builds a throwaway Kev source on disk for a test: a program folder with gmr.ini and code lists,
 * a data folder and a PHS folder under one temporary root. The constructor lays out the folders,
 * points the process-wide program folder at them and fills them with tables copied from templates
 * that are made once per layout. Tests then add rows through the table layer and read back row
 * counts, identity counters and settings. Destruction resets the program folder and deletes the
 * root, so fixtures that overlap in time would disturb each other's program folder.
 */
#include "sourcefixture.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <system_error>

#include <unistd.h>

#include "core/base/text.h"
#include "core/files/inifile.h"
#include "forestdata/inventory/unit/programfolder.h"
#include "tables/field.h"
#include "tables/table.h"

namespace sulka {

namespace fs = std::filesystem;

// Keeps both the bytes and the write time by file name, so comparing two snapshots can also reveal
// a file rewritten with the same content.
FolderFiles FilesOf(const std::string& folder) {
  FolderFiles files;
  for (const auto& e : fs::directory_iterator(folder)) {
    std::ifstream in(e.path(), std::ios::binary);
    files[e.path().filename().string()] = {std::string(std::istreambuf_iterator<char>(in), {}),
                                           fs::last_write_time(e.path())};
  }
  return files;
}

namespace {

std::string NewRoot() {
  // The process number separates test processes running side by side and the counter separates
  // calls within one, so the first two roots of process 4711 end in 4711-0 and 4711-1.
  static std::atomic<int> counter{0};
  const fs::path dir = fs::temp_directory_path() /
                       ("sulka-kev-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  // Process numbers are reused, so a folder left by an earlier run may already have this name.
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir.string();
}

}  // namespace

KevSourceFixture::KevSourceFixture(const KevSourceOptions& options) : root_(NewRoot()) {
  // This path ends in a slash because file names are appended to it directly; the data and PHS
  // paths have none, so their users add it.
  program_ = root_ + "/prog/";
  data_ = root_ + "/kev/zdroj";
  phs_ = root_ + "/kev/PHS";
  // Creating CISELNIK also creates the program folder above it, which must exist before gmr.ini is
  // saved there.
  for (const std::string& f : {program_ + "CISELNIK", data_, phs_}) fs::create_directories(f);
  SetInventoryProgramFolder(program_);
  SetGmr("DATA", "PATH=" + data_);
  if (options.ManagerNe) SetGmr("MANAGER", "NE");
  CreateTables(options);
}

KevSourceFixture::~KevSourceFixture() {
  SetInventoryProgramFolder("");
  // With an error code the removal reports failure instead of throwing, which would end the
  // process from inside a destructor.
  std::error_code ec;
  fs::remove_all(root_, ec);
}

namespace {

// The tables of every layout are made once per test process and copied for
// each fixture: making them anew costs far more than copying the files.
class Templates {
 public:
  ~Templates() {
    std::error_code ec;
    for (const auto& [kind, root] : roots_) fs::remove_all(root, ec);
  }
  // A folder holding "data", "phs" and "codes" in the layout.
  const std::string& For(KevLayoutKind kind, bool kev97) {
    // Layout kind and Kev version form the key together, so the same kind for Kev 97 and Kev 98
    // gives two separate template folders.
    auto it = roots_.find({kind, kev97});
    if (it != roots_.end()) return it->second;
    const std::string root = NewRoot();
    for (const char* f : {"/data", "/phs", "/codes"}) fs::create_directories(root + f);
    KevLayoutOptions layout;
    layout.Kind = kind;
    for (const KevTable& t : kev97 ? Kev97Tables() : Kev98Tables()) {
      // Tables the program makes itself when they are missing are left to
      // it in the oldest layout.
      if (kind == KevLayoutKind::Oldest && t.CreatedWhenMissing) continue;
      if (t.NeverOpened) continue;
      Table table;
      // A table that belongs to neither the data nor the PHS database goes to the code lists.
      table.SetDatabaseName(root + (t.Database == KevDatabase::Data  ? "/data"
                                    : t.Database == KevDatabase::Phs ? "/phs"
                                                                     : "/codes"));
      table.SetTableName(t.File);
      if (t.ColumnsFixed) {
        table.CreateTable(kev97 ? Kev97Layout(t, kind) : KevLayout(t, layout), t.PrimaryKey);
      } else {
        // Tables whose columns the program leaves open: a code, a text and
        // the columns the cadastral lists are linked by.
        table.CreateTable({{"Kod", FieldType::String, 10}, {"POPIS", FieldType::String, 40},
                           {"identcis", FieldType::Integer}, {"KODOB", FieldType::Integer}});
      }
    }
    // The returned reference stays valid when later layouts are added, since a map does not move
    // its elements.
    return roots_.emplace(std::make_pair(kind, kev97), root).first->second;
  }

 private:
  std::map<std::pair<KevLayoutKind, bool>, std::string> roots_;
};

void CopyFiles(const std::string& from, const std::string& to) {
  for (const auto& entry : fs::directory_iterator(from))
    fs::copy_file(entry.path(), to + "/" + entry.path().filename().string(), fs::copy_options::overwrite_existing);
}

}  // namespace

void KevSourceFixture::CreateTables(const KevSourceOptions& options) {
  // Created at the first fixture and destroyed at process exit, when its destructor removes the
  // template folders.
  static Templates templates;
  const std::string& from = templates.For(options.Layout, options.Kev97);
  CopyFiles(from + "/data", data_);
  CopyFiles(from + "/phs", phs_);
  CopyFiles(from + "/codes", program_ + "CISELNIK");
  // Tables are removed from the fixture's own copy after copying, so the shared template stays
  // complete for the next fixture. A name the description does not know is skipped.
  for (const std::string& missing : options.Missing) {
    const KevTable* t = options.Kev97 ? FindKev97Table(missing) : FindKevTable(missing);
    if (!t) continue;
    const std::string folder = t->Database == KevDatabase::Data ? data_
                               : t->Database == KevDatabase::Phs ? phs_
                                                                 : program_ + "CISELNIK";
    // The folder is searched instead of building the path, because the match ignores ASCII case.
    // Dropping the last two letters turns LHC.DB into LHC.PX for the index.
    for (const auto& entry : fs::directory_iterator(folder)) {
      const std::string name = entry.path().filename().string();
      // The table file and its primary index.
      if (SameTextAscii(name, missing) ||
          SameTextAscii(name, missing.substr(0, missing.size() - 2) + "PX"))
        fs::remove(entry.path());
    }
  }
}

void KevSourceFixture::SetGmr(std::string_view key, std::string_view value) {
  IniFile ini(program_ + "gmr.ini");
  ini.WriteString("DATABASE", key, value);
  ini.Save();
}

// Reads the file anew on each call, so it also sees what the program has written since the fixture
// was made.
std::string KevSourceFixture::Gmr(std::string_view key) const {
  return IniFile(program_ + "gmr.ini").ReadString("DATABASE", key, "");
}

void KevSourceFixture::WritePhsIni(const std::vector<std::pair<std::string, std::string>>& keys) {
  IniFile ini(phs_ + "/phs.ini");
  for (const auto& [k, v] : keys) ini.WriteString("ObecneParametry", k, v);
  ini.Save();
}

// The row always goes to a table in the data folder, and columns that are not named are left as
// the append made them.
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

// One LHC row with two branches, each a single chain from ODDELENI down to DREVINA. VAZBA holds
// the ID of the row above: in the second branch DILEC has VAZBA 2 and ID 2, the ETAZ row has VEK
// 80 and the DREVINA row is BK.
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
  // The counters hold 2, the highest ID given out above, so they agree with the rows. These names
  // have at most eight letters and need no cutting.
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

// The name is cut the same way as the stored keys, so ZVL_STATUT finds the row ZVL_STAT. Returns
// -1 when no row matches.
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
