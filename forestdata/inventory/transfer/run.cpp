#include "forestdata/inventory/transfer/run.h"

#include <exception>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "core/base/paths.h"
#include "core/base/text.h"
#include "core/elements/element.h"
#include "core/files/inifile.h"
#include "core/tools/world.h"
#include "forestdata/codelists/codes/ciselnik.h"
#include "forestdata/codelists/tables/plansets.h"
#include "forestdata/codelists/tables/transfer.h"
#include "forestdata/codelists/tables/yieldtables.h"
#include "forestdata/codelists/util/routines.h"
#include "forestdata/inventory/kev98/codelists.h"
#include "forestdata/inventory/kev98/datamodule.h"
#include "forestdata/inventory/kev98/kevtables.h"
#include "forestdata/inventory/kev98/reader.h"
#include "forestdata/inventory/kev98/writer.h"
#include "forestdata/inventory/transfer/dialogs.h"
#include "forestdata/inventory/transfer/mapvalues.h"
#include "forestdata/inventory/transfer/ochrprir.h"
#include "forestdata/inventory/transfer/lookups.h"
#include "forestdata/inventory/unit/lesnicelek.h"
#include "forestdata/inventory/unit/programfolder.h"
#include "forestdata/inventory/unit/sourcesearch.h"
#include "forestdata/records/model/records.h"
#include "forestmodel/forestunits.h"
#include "platform/ui.h"
#include "tables/field.h"
#include "tables/table.h"
#include "tables/fielddefs.h"
#include "tables/tablefiles.h"
#include "tables/value.h"

namespace sulka {

namespace fs = std::filesystem;

TransferLog StandardErrorTransferLog() {
  TransferLog log;
  log.Protocol = [](std::string_view text) { std::cerr << text << '\n'; };
  log.Status = [](std::string_view text) { std::cerr << text << '\n'; };
  return log;
}

namespace {

using Errors = TOznaceniPorSkupinyHlaskaChybyMN;
using Item = SPozadovaneNacteniZQaru;

std::string GmrPath() { return InventoryProgramFolder() + "gmr.ini"; }

void WriteGmr(std::string_view key, std::string_view value) {
  IniFile gmr(GmrPath());
  gmr.WriteString("DATABASE", key, value);
  gmr.Save();
}

std::string ReadGmr(std::string_view key, std::string_view def) {
  return IniFile(GmrPath()).ReadString("DATABASE", key, def);
}

// A process-wide switch of the data module set for one step and put back
// however the step ends.
class FlagScope {
 public:
  FlagScope(bool& flag, bool value) : flag_(flag), old_(flag) { flag = value; }
  ~FlagScope() { flag_ = old_; }
  FlagScope(const FlagScope&) = delete;
  FlagScope& operator=(const FlagScope&) = delete;

 private:
  bool& flag_;
  bool old_;
};

// The two data modules of a run. The unit holds the current one; the other
// waits here, so that making one current never frees the other. Both are
// freed, target first, when the run ends however it ends.
class RunModules {
 public:
  enum Which { None, Source, Target };
  explicit RunModules(TLesniCelek& unit) : unit_(unit) {}
  ~RunModules() {
    try {
      TakeBack();
      target_.reset();
      source_.reset();
    } catch (const std::exception& e) {
      // Closing tables while unwinding must not end the program; the
      // modules' own destructors close what they can.
      Report(std::string("Zdroje přenosu nelze zavřít: ") + e.what(), MsgKind::Warning);
    }
  }
  RunModules(const RunModules&) = delete;
  RunModules& operator=(const RunModules&) = delete;

  void SetSource(std::unique_ptr<TOvr98> m) { sourceRaw_ = m.get(), source_ = std::move(m); }
  void SetTarget(std::unique_ptr<TOvr98> m) { targetRaw_ = m.get(), target_ = std::move(m); }
  void FreeTarget() {
    if (current_ == Target) TakeBack();
    target_.reset();
    targetRaw_ = nullptr;
  }
  TOvr98& Src() const { return *sourceRaw_; }
  TOvr98& Tgt() const { return *targetRaw_; }
  TOvr98* SourceRaw() const { return sourceRaw_; }
  TOvr98* TargetRaw() const { return targetRaw_; }

  void MakeCurrent(Which which) {
    if (which == current_) return;
    TakeBack();
    if (which == None) return;
    unit_.SetOvr98(std::move(which == Source ? source_ : target_));
    current_ = which;
  }
  void TakeBack() {
    if (current_ == None) return;
    (current_ == Source ? source_ : target_) = unit_.ReleaseOvr98();
    current_ = None;
  }

 private:
  TLesniCelek& unit_;
  std::unique_ptr<TOvr98> source_, target_;
  TOvr98* sourceRaw_ = nullptr;
  TOvr98* targetRaw_ = nullptr;
  Which current_ = None;
};

// The unit's code-list holder is handed tables of the source module; they
// are taken back before the module is freed, so that the holder, which
// stays with the caller, never points at a freed table (it opens its own
// from the code-list folder again).
void ReleaseCodeTables(TLesniCelek& unit, const std::vector<TOvr98*>& modules) {
  auto* holder = dynamic_cast<tciselnik*>(unit.GetCiselnik());
  if (!holder) return;
  std::set<const Table*> owned;
  for (TOvr98* m : modules)
    if (m)
      for (const std::string& name : m->ComponentNames()) owned.insert(m->FindComponent(name));
  // Only the tables the module handed over are looked at: asking the
  // holder for any other would open it from the code folder for nothing.
  for (const CodeTable t : Ovr98CodeTables())
    if (owned.count(holder->GetTable(t))) holder->SetTable(t, nullptr);
}

TCiselFenra& CiselFenraOf(TLesniCelek& unit) {
  for (TElement* e : unit.Children())
    if (auto* f = e ? e->As<TCiselFenra>() : nullptr) return *f;
  auto* f = new TCiselFenra();
  f->SetName("CiselFenra");
  unit.SetNextElement(f);
  return *f;
}

std::string Canonical(std::string_view folder) {
  std::error_code ec;
  fs::path p = fs::path(ResolvePath(std::string(folder))).lexically_normal();
  fs::path c = fs::weakly_canonical(p, ec);
  if (ec) c = p;
  std::string s = c.string();
  while (s.size() > 1 && (s.back() == '/' || s.back() == '\\')) s.pop_back();
  return s;
}

// --- the map ---------------------------------------------------------------------------

// The map units of the object model's "DATA" -> "LHC".
std::vector<Tgis_LHC*> MapUnits(TElement* objectModel) {
  std::vector<Tgis_LHC*> units;
  if (!objectModel) objectModel = TransferObjectModel();
  TEntity* model = objectModel ? objectModel->AsEntity() : nullptr;
  TElement* data = model ? model->FindElementByName("DATA") : nullptr;
  TElement* found = data && data->AsEntity() ? data->AsEntity()->FindElementByName("LHC") : nullptr;
  TEntity* lhc = found ? found->AsEntity() : nullptr;
  if (!lhc) return units;
  for (TElement* e : lhc->Children())
    if (auto* u = e ? e->As<Tgis_LHC>() : nullptr) units.push_back(u);
  return units;
}

template <class T> std::vector<T*> UnitItemsOf(const Tgis_ItemsForestUnit* unit) {
  std::vector<T*> items;
  if (Tgis_ForestModelCollection* c = unit ? unit->GetItems() : nullptr)
    for (TElement* e : c->Children())
      if (auto* t = e ? e->As<T>() : nullptr) items.push_back(t);
  return items;
}

// Takes the texts of the stands below one sub-compartment's "Porosty".
void TakeStandTexts(std::string_view property, Tgis_Dilec& dilec, bool& taken, bool& uniform, std::string& value) {
  for (Tgis_Porost* stand : UnitItemsOf<Tgis_Porost>(&dilec)) {
    std::vector<std::string> texts;
    if (stand->GetItems()) {
      for (Tgis_PorostniSkupina* g : UnitItemsOf<Tgis_PorostniSkupina>(stand)) texts.push_back(g->GetPropertyText(property));
    } else if (stand->HasProperty(property)) {
      texts.push_back(stand->GetPropertyText(property));
    }
    for (const std::string& t : texts) {
      if (!taken) {
        value = t;
        taken = true;
      } else if (t != value) {
        uniform = false;
      }
    }
  }
}

struct StandTable {
  const char* property;  // compared across the map
  const char* column;    // the value column
};

// Writes the value as rows of the key: one row per part between commas,
// the IDs from 1.
void WriteValueRows(Table& table, const StandTable& kind, const std::string& value, int32_t odd, const std::string* dil,
                    const std::string* por) {
  std::string rest = value;
  int32_t id = 0;
  while (!rest.empty()) {
    const size_t comma = rest.find(',');
    const std::string part = comma == std::string::npos ? rest : rest.substr(0, comma);
    rest = comma == std::string::npos ? std::string() : rest.substr(comma + 1);
    table.Insert();
    table.FieldByName("ODDELENI").SetAsInteger(odd);
    if (dil) table.FieldByName("DILEC").SetAsString(*dil);
    if (por) table.FieldByName("POROST").SetAsString(*por);
    table.FieldByName("ID").SetAsInteger(++id);
    table.FieldByName(kind.column).SetAsString(part);
    table.Post();
  }
}

void WriteStandTable(Table& table, bool emptyFirst, const StandTable& kind, const TransferLog& log,
                     TElement* objectModel) {
  if (emptyFirst) {
    try {
      table.Close();
      table.Exclusive = true;
      table.EmptyTable();
      table.Open();
    } catch (const std::exception&) {
      // Said once; the first row written then fails with the engine's error.
      log.Line("V tabulce " + table.TableName() + " jsou problémy. ");
    }
  }
  for (Tgis_LHC* unit : MapUnits(objectModel))
    for (Tgis_LS* district : UnitItemsOf<Tgis_LS>(unit))
      for (Tgis_Oddeleni* odd : UnitItemsOf<Tgis_Oddeleni>(district)) {
        const int32_t number = odd->GetCislo();
        bool uniform = true;
        std::string value;
        UniformValueInOddeleni(kind.property, *odd, uniform, log, value);
        if (uniform) {
          WriteValueRows(table, kind, value, number, nullptr, nullptr);
          continue;
        }
        for (Tgis_Dilec* dilec : UnitItemsOf<Tgis_Dilec>(odd)) {
          const std::string dil = dilec->GetPropertyText("Dilec");
          UniformValueInDilec(kind.property, *dilec, uniform = true, log, value);
          if (uniform) {
            WriteValueRows(table, kind, value, number, &dil, nullptr);
            continue;
          }
          for (Tgis_Porost* stand : UnitItemsOf<Tgis_Porost>(dilec)) {
            const std::string por = stand->GetPropertyText("Porost");
            WriteValueRows(table, kind, stand->GetPropertyText(kind.property), number, &dil, &por);
          }
        }
      }
  // Shared again once written: the source module reads the same file when
  // both lie beside one management-set folder.
  if (emptyFirst && table.Exclusive) {
    table.Close();
    table.Exclusive = false;
    table.Open();
  }
}

// --- the folders after the run ----------------------------------------------------------------

bool IsFolder(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

}  // namespace

// ---------------------------------------------------------------------------------------------

void UniformValueInOddeleni(std::string_view property, Tgis_Oddeleni& compartment, bool& uniform,
                            const TransferLog& log, std::string& value) {
  bool taken = false;
  uniform = true;
  value.clear();
  for (Tgis_Dilec* dilec : UnitItemsOf<Tgis_Dilec>(&compartment)) {
    const bool hasStands = dilec->GetItems() != nullptr;
    if (!hasStands || dilec->ItemCount() == 0)
      log.Line("DILEC " + std::to_string(compartment.GetCislo()) + dilec->GetPropertyText("Dilec") +
               "  neobsahuje žádné porosty.");
    if (!hasStands) continue;
    TakeStandTexts(property, *dilec, taken, uniform, value);
  }
}

void UniformValueInDilec(std::string_view property, Tgis_Dilec& dilec, bool& uniform, const TransferLog& /*log*/,
                         std::string& value) {
  bool taken = false;
  uniform = true;
  value.clear();
  TakeStandTexts(property, dilec, taken, uniform, value);
}

void WritePorKtg(Table& table, bool emptyFirst, const TransferLog& log, TElement* objectModel) {
  WriteStandTable(table, emptyFirst, {"KATS", "KTG"}, log, objectModel);
}

void WritePorZvl(Table& table, bool emptyFirst, const TransferLog& log, TElement* objectModel) {
  WriteStandTable(table, emptyFirst, {"ZVL_STATUT", "ZVL_KOD"}, log, objectModel);
}

std::string TransferredDataFolder() {
  const std::string value = ReadGmr("DATA", "");
  const size_t eq = value.find('=');
  std::string folder = eq == std::string::npos ? value : value.substr(eq + 1);
  if (IsRelativePath(folder)) folder = ExpandPathFrom(InventoryProgramFolder(), folder);
  return folder;
}

bool SameFolder(std::string_view a, std::string_view b) { return Canonical(a) == Canonical(b); }

std::string NewFolderRun::P1() const {
  const size_t open = N.rfind('(');
  return (open == std::string::npos ? N : N.substr(0, open)) + "(1)";
}

void PrepareBackupQuestion(TFDotNaZal& dialog, const NewFolderRun& run) {
  const std::string p1 = run.P1();
  dialog.Label2 = "\"" + run.S + "\"";
  if (run.N != p1) {
    dialog.ButZal1 = "Původním zdrojem přemazat \"" + p1 + "\"";
    dialog.ButZalX = "Původní zdroj ponechat v \"" + run.N + "\"";
    dialog.ButZalXVisible = true;
  } else {
    dialog.ButZal1 = "Původní zdroj ponechat v \"" + p1 + "\"";
    dialog.ButZalXVisible = false;
  }
}

namespace {

// The tables of a folder by their names as one case spells them; the key
// table is no part of the data.
std::map<std::string, fs::path> TablesOf(const std::string& folder) {
  std::map<std::string, fs::path> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) {
    const std::string name = e.path().filename().string();
    if (AsciiUpperCase(e.path().extension().string()) == ".DB" && !IsKevKeyTableFile(name))
      out[AsciiUpperCase(name)] = e.path();
  }
  return out;
}

// Whether two tables hold the same rows, value by value, their columns
// matched by name.
bool SameRows(const fs::path& a, const fs::path& b) {
  // A value as the rows hold it; a whole number the same in a column of
  // either numeric type (the tables of two folders may differ in layout).
  auto same = [](const TableValue& x, const TableValue& y) {
    const auto* xi = std::get_if<int64_t>(&x);
    const auto* yi = std::get_if<int64_t>(&y);
    const auto* xd = std::get_if<double>(&x);
    const auto* yd = std::get_if<double>(&y);
    if ((xi || xd) && (yi || yd)) return (xi ? double(*xi) : *xd) == (yi ? double(*yi) : *yd);
    return IdenticalValues(x, y);
  };
  try {
    const TableFileContent x = ReadTableFile(a.string()), y = ReadTableFile(b.string());
    if (x.Defs.size() != y.Defs.size() || x.Rows.size() != y.Rows.size()) return false;
    // The columns by their names, in the first table's order.
    std::vector<size_t> at;
    for (const FieldDef& d : x.Defs) {
      const int i = FindFieldDef(y.Defs, d.Name);
      if (i < 0) return false;
      at.push_back(size_t(i));
    }
    for (size_t r = 0; r < x.Rows.size(); ++r)
      for (size_t c = 0; c < at.size(); ++c)
        if (c >= x.Rows[r].size() || at[c] >= y.Rows[r].size() || !same(x.Rows[r][c], y.Rows[r][at[c]]))
          return false;
  } catch (const std::exception&) {
    // A table that cannot be read is not known to be the same.
    return false;
  }
  return true;
}

}  // namespace

std::set<std::string> UnchangedTables(const std::string& a, const std::string& b) {
  std::set<std::string> out;
  const std::map<std::string, fs::path> first = TablesOf(a), second = TablesOf(b);
  for (const auto& [name, path] : first)
    if (auto other = second.find(name); other != second.end() && SameRows(path, other->second)) out.insert(name);
  return out;
}

namespace {

// Whether the tables left as they were are every table of both folders.
bool AllUnchanged(const std::string& a, const std::string& b, const std::set<std::string>& unchanged) {
  return TablesOf(a).size() == unchanged.size() && TablesOf(b).size() == unchanged.size();
}

}  // namespace

bool SameTables(const std::string& a, const std::string& b) { return AllUnchanged(a, b, UnchangedTables(a, b)); }

namespace {

// The key table (the users' passwords) stays with the data folder's name:
// it moves from the folder the old data went to, and is never copied.
void KeepKeyTable(const std::string& from, const std::string& to, const TransferLog& log) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(from, ec))
    if (IsKevKeyTableFile(e.path().filename().string())) files.push_back(e.path());
  for (const fs::path& file : files) {
    const fs::path target = fs::path(to) / file.filename();
    std::error_code moved;
    if (fs::exists(target, moved)) fs::remove(target, moved);
    if (!moved) fs::rename(file, target, moved);
    if (moved) log.Line("Soubor \"" + file.string() + "\" nelze přesunout do \"" + to + "\": " + moved.message());
  }
}


// The files of one table as they are spelled in a folder: the table, its
// indexes, memos, checks and view settings.
std::vector<fs::path> TableFamily(const std::string& folder, const std::string& upperName) {
  const std::string stem = AsciiUpperCase(fs::path(upperName).stem().string());
  std::vector<fs::path> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) {
    if (!e.is_regular_file(ec)) continue;
    const fs::path& p = e.path();
    if (AsciiUpperCase(p.stem().string()) != stem) continue;
    const std::string ext = AsciiUpperCase(p.extension().string());
    const bool index = ext.size() == 4 && (ext[1] == 'X' || ext[1] == 'Y');
    if (ext == ".DB" || ext == ".PX" || ext == ".MB" || ext == ".VAL" || ext == ".TV" || index) out.push_back(p);
  }
  return out;
}

// The tables the run left as they were go back into the data folder as
// the files they were, bytes and times, and the old data's folder takes
// the run's copies of them (the same rows). One table at a time, each
// wholly or not at all: either copy serves both folders, but a table's
// files must stay together.
void KeepUnchangedTables(const std::string& data, const std::string& old, const std::set<std::string>& unchanged,
                         const TransferLog& log) {
  if (unchanged.empty()) return;
  const fs::path work = fs::path(old) / ".sulka-vymena";
  for (const std::string& name : unchanged) {
    std::error_code ec;
    fs::create_directories(work, ec);
    if (ec) {
      log.Line("Tabulky beze změny nelze vrátit do \"" + data + "\": " + ec.message());
      return;
    }
    const std::vector<fs::path> written = TableFamily(data, name), kept = TableFamily(old, name);
    std::vector<std::pair<fs::path, fs::path>> moves;
    for (const fs::path& f : written) moves.push_back({f, work / f.filename()});
    for (const fs::path& f : kept) moves.push_back({f, fs::path(data) / f.filename()});
    for (const fs::path& f : written) moves.push_back({work / f.filename(), fs::path(old) / f.filename()});
    std::vector<std::pair<fs::path, fs::path>> done;
    for (const auto& [from, to] : moves) {
      if (fs::exists(to, ec) || ec) {
        if (!ec) ec = std::make_error_code(std::errc::file_exists);
      } else {
        fs::rename(from, to, ec);
      }
      if (ec) break;
      done.push_back({from, to});
    }
    if (!ec) continue;
    log.Line("Tabulku " + name + " beze změny nelze vrátit do \"" + data + "\": " + ec.message());
    for (auto it = done.rbegin(); it != done.rend(); ++it) {
      std::error_code back;
      fs::rename(it->second, it->first, back);
      if (back)
        log.Line("Soubor \"" + it->second.string() + "\" nelze vrátit na \"" + it->first.string() + "\": " +
                 back.message());
    }
  }
  std::error_code ec;
  fs::remove(work, ec);
}

}  // namespace

std::string MoveFoldersAfterTransfer(std::string_view answer, const NewFolderRun& run, const TransferLog& log) {
  const std::string& S = run.S;
  const std::string& N = run.N;
  const std::string p1 = run.P1();
  const std::string aside = S + "FF";
  // Each answer as renames only: a folder to be deleted is first set aside
  // and deleted once every rename has succeeded, so a failure can always be
  // undone and never leaves both the old and the transferred data lost.
  std::vector<std::pair<std::string, std::string>> renames;
  std::string doomed;
  std::string old;  // where the source's data go
  if (answer == kBezZal) {
    renames = {{S, aside}, {N, S}};
    doomed = old = aside;
  } else if (answer == kZal1 && N != p1) {
    const std::string p1Aside = p1 + "FF";
    renames = {{p1, p1Aside}, {S, p1}, {N, S}};
    doomed = p1Aside;
    old = p1;
  } else {
    renames = {{S, aside}, {N, S}, {aside, N}};
    old = N;
  }
  std::vector<std::pair<std::string, std::string>> done;
  for (const auto& [from, to] : renames) {
    std::error_code ec;
    // A folder of the new name would be replaced by the rename (an empty
    // one) or make it fail halfway: neither is wanted.
    if (fs::exists(to, ec) || ec) {
      ec = std::make_error_code(std::errc::file_exists);
    } else {
      fs::rename(from, to, ec);
    }
    if (ec) {
      log.Line("Adresář \"" + from + "\" nelze přejmenovat na \"" + to + "\": " + ec.message());
      bool undone = true;
      for (auto it = done.rbegin(); it != done.rend(); ++it) {
        std::error_code back;
        fs::rename(it->second, it->first, back);
        if (back) {
          undone = false;
          log.Line("Adresář \"" + it->second + "\" nelze vrátit na \"" + it->first + "\": " + back.message());
        }
      }
      if (undone) {
        log.Line("Adresáře zůstaly, jak byly: převedená data jsou v \"" + N + "\", původní v \"" + S + "\".");
        return N;
      }
      // Something could not be put back: say where each copy is now.
      log.Line("Převedená data jsou v \"" + (IsFolder(N) ? N : S) + "\"; zkontrolujte adresáře \"" + S + "\", \"" +
               N + "\" a \"" + aside + "\".");
      return IsFolder(N) ? N : S;
    }
    done.push_back({from, to});
  }
  KeepKeyTable(old, S, log);
  KeepUnchangedTables(S, old, run.Unchanged, log);
  if (!doomed.empty()) {
    DeleteAllFiles(doomed);
    std::error_code ec;
    fs::remove(doomed, ec);
    if (ec || IsFolder(doomed))
      log.Line("Starý adresář \"" + doomed + "\" nelze smazat" + (ec ? ": " + ec.message() : std::string()) +
               "; zůstal na disku.");
  }
  return S;
}

// ---------------------------------------------------------------------------------------------

Owned<Errors> RunKevTransfer(TLesniCelek& unit, const CompartmentTransfer& step, bool withTables,
                             const TransferLog& log, TElement* objectModel) {
  // 1.
  Owned<Errors> errors = MakeOwned<Errors>();
  unit.BezBarevnychSloupcu = false;
  const TPozadovaneNacteni& set = PozadovaneNacteni();
  const std::string managerBefore = ReadGmr("MANAGER", "ANO");
  const auto status = unit.StatusControl ? unit.StatusControl : log.Status;

  RunModules modules(unit);
  std::string S, N;
  bool newFolder = false;
  try {
    // 2. The source.
    {
      FlagScope source(TOvr98::RezimZdroje, true), asked(TOvr98::AdresarDatZnam, false),
          button(TOvr98::TlacitkoNovyAdresar, false);
      modules.SetSource(std::make_unique<TOvr98>());
    }
    modules.MakeCurrent(RunModules::Source);
    TOvr98& src = modules.Src();
    // 3.
    src.TB_LHC->First();
    NactiLHC_DB98(*unit.GetLHC(), src);
    // 4.
    if (auto* holder = dynamic_cast<tciselnik*>(unit.GetCiselnik())) InitFromOvr98(*holder, src);
    TCiselFenra& fenra = CiselFenraOf(unit);
    fenra.LoadFromDir(unit.GetPHSNazev(), false);
    NactiCiselniky_DB98(fenra, src);
    // 5. Its connections take names of their own before the target opens
    // under the usual ones.
    S = Canonical(src.DejAdresarDat());
    src.PrejmenujDatabazi(src.DB_zr98, "Bp_txP");
    src.PrejmenujDatabazi(src.Db_cisel98, "Bp_CisP");
    src.PrejmenujDatabazi(src.DB_ph98, "Bp_PHSP");
    // 6. The target.
    {
      FlagScope target(TOvr98::RezimZdroje, false), asked(TOvr98::AdresarDatZnam, false),
          button(TOvr98::TlacitkoNovyAdresar, true);
      modules.SetTarget(std::make_unique<TOvr98>());
    }
    modules.MakeCurrent(RunModules::Target);
    // 7. The source folder itself: the run writes into a new one beside it.
    if (SameFolder(modules.Tgt().DejAdresarDat(), S)) {
      N = UniqueFolderName(S);
      std::error_code ec;
      fs::create_directories(N, ec);
      if (ec) throw Exception("Nový adresář \"" + N + "\" nelze založit: " + ec.message());
      newFolder = true;
      if (!PrepareNewSource(N)) throw Exception("Nový zdroj \"" + N + "\" nebyl připraven.");
      WriteGmr("DATA", "PATH=" + N);
      WriteGmr("MANAGER", "NE");
      modules.FreeTarget();
      {
        FlagScope target(TOvr98::RezimZdroje, false), asked(TOvr98::AdresarDatZnam, false),
            button(TOvr98::TlacitkoNovyAdresar, false);
        modules.SetTarget(std::make_unique<TOvr98>());
      }
      modules.Tgt().PostAZavriTabulky();
      modules.MakeCurrent(RunModules::Target);
      WriteGmr("MANAGER", "ANO");
    }
    TOvr98& tgt = modules.Tgt();
    // 8.
    if (set.Contains(Item::DoplnBezlJinOSTKdyzNeni) || set.Contains(Item::SmazADoplnBezlJinOST)) LoadSpodniMeze();
    // 9. A target the user keeps is not written into: its compartments
    // would stand twice.
    if (!tgt.VymazZdroj(true)) throw Exception("Cílový zdroj nebyl vymazán, přenos se neprovedl.");
    // 10.
    UlozLHC_DB98(*unit.GetLHC(), tgt);
    // 11. The source's handles on the two tables are closed first: when
    // source and target share their management-set folder they are the
    // same files, which the writers empty for exclusive use.
    if (withTables) {
      for (const char* name : {"TB_PorKtg", "Tb_PorZvl"})
        if (Table* t = src.FindComponent(name)) t->Close();
      if (set.Contains(Item::KATSdoTB_PorKtg)) WritePorKtg(tgt.Component("TB_PorKtg"), true, log, objectModel);
      if (set.Contains(Item::ZVL_STATUTdoTB_PorZvl)) WritePorZvl(tgt.Component("Tb_PorZvl"), true, log, objectModel);
    }
    // 12.
    tgt.PrejmenujDatabazi(tgt.DB_zr98, "Bp_txV");
    tgt.PrejmenujDatabazi(tgt.Db_cisel98, "Bp_CisV");
    tgt.PrejmenujDatabazi(tgt.DB_ph98, "Bp_PHSV");
    // 13.
    modules.MakeCurrent(RunModules::Source);
    src.TB_ODD->First();
    const int total = src.TB_ODD->RecordCount();
    int done = 0;
    log.Step(done, total);
    while (!src.TB_ODD->Eof()) {
      TOddeleni* odd = nullptr;
      NactiOddeleni_DB98(odd, src, unit.BezBarevnychSloupcu);
      if (!odd) break;
      const std::string number = std::to_string(odd->GetODD());
      ShowStatusText("Z kevu 98 načteno oddělení " + number, status);
      unit.GetLHC()->GetOddeleniMN()->SetNextElement(odd);
      step(*odd, *errors, log);
      modules.MakeCurrent(RunModules::Target);
      ShowStatusText("Ukládám oddělení " + number, status);
      UlozOddeleni_DB98(*odd, tgt, unit.BezBarevnychSloupcu);
      modules.MakeCurrent(RunModules::Source);
      log.Step(++done, total);
    }
  } catch (...) {
    // The source was only read. A new folder holds an incomplete transfer:
    // the settings name the source again, as before the run.
    if (newFolder) {
      try {
        WriteGmr("DATA", "PATH=" + S);
        WriteGmr("MANAGER", managerBefore);
        log.Line("Přenos nebyl dokončen; neúplná data zůstala v \"" + N + "\".");
      } catch (const std::exception& e) {
        log.Line(std::string("gmr.ini nelze zapsat: ") + e.what());
      }
    }
    modules.TakeBack();
    ReleaseCodeTables(unit, {modules.SourceRaw(), modules.TargetRaw()});
    throw;
  }
  // 14.
  modules.TakeBack();
  ReleaseCodeTables(unit, {modules.SourceRaw(), modules.TargetRaw()});
  modules.FreeTarget();
  modules.SetSource(nullptr);
  // 15.
  std::set<std::string> unchanged;
  if (newFolder) unchanged = UnchangedTables(S, N);
  if (newFolder && AllUnchanged(S, N, unchanged)) {
    // Nothing changed: the source stays as it is, and no copy of it is made.
    WriteGmr("DATA", "PATH=" + S);
    DeleteAllFiles(N);
    std::error_code ec;
    fs::remove(N, ec);
    log.Line("Přenos nic nezměnil, data zůstala, jak byla.");
    log.Show("Přenos nic nezměnil.");
    return errors;
  }
  if (newFolder) {
    WriteGmr("DATA", "PATH=" + S);
    NewFolderRun run{S, N, std::move(unchanged)};
    TFDotNaZal question;
    PrepareBackupQuestion(question, run);
    const std::string answer = AskBackup(question);
    const std::string holder = MoveFoldersAfterTransfer(answer, run, log);
    if (holder != S) WriteGmr("DATA", "PATH=" + holder);
  }
  return errors;
}

void CloseUnitSource(TLesniCelek& unit) {
  std::unique_ptr<TOvr98> module = unit.ReleaseOvr98();
  if (module) ReleaseCodeTables(unit, {module.get()});
}

Owned<Errors> TransferQarToKev(TLesniCelek& unit, const TransferLog& log, const TransferChoices& choices) {
  return RunKevTransfer(
      unit,
      [&choices](TOddeleni& odd, Errors& errors, const TransferLog& l) {
        TransferOddeleni(odd, errors, l.Protocol, l.Status, choices);
      },
      true, log, choices.ObjectModel);
}

Owned<Errors> TransferOchrPrirToKev(TLesniCelek& unit, int kind, const TransferLog& log, TElement* objectModel) {
  return RunKevTransfer(
      unit,
      [kind, objectModel](TOddeleni& odd, Errors& errors, const TransferLog& l) {
        TransferOchrPrirOddeleni(odd, errors, l.Protocol, OchrPrirDruh(kind), l.Status, objectModel);
      },
      false, log, objectModel);
}

}  // namespace sulka
