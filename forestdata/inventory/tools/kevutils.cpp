#include "forestdata/inventory/tools/kevutils.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "core/base/paths.h"
#include "core/base/text.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/tools/world.h"
#include "forestdata/codelists/base/lesniprvek.h"
#include "forestdata/codelists/tables/planrows.h"
#include "forestdata/codelists/tables/plansets.h"
#include "forestdata/inventory/kev98/codelists.h"
#include "forestdata/inventory/kev98/kevtables.h"
#include "forestdata/inventory/unit/lesnicelek.h"
#include "forestdata/records/model/switches.h"
#include "platform/ui.h"
#include "tables/errors.h"
#include "tables/field.h"
#include "tables/fielddefs.h"
#include "tables/table.h"

namespace sulka {

namespace fs = std::filesystem;

void AddUnitToObjectModel(TTool& tool, TLesniCelek* unit) {
  TWorld* world = World();
  if (TObjectModel* model = world ? world->GetObjectModel() : nullptr)
    model->SetNextElement(unit);
  else
    tool.SetNextElement(unit);
}

// ---------------------------------------------------------------------------

SULKA_DEFINE_CLASS(TCreateLesniCelek, "t_KEVUtils") {
  using C = TCreateLesniCelek;
  b.String<&C::Directory, &C::Directory>("Directory");
  b.Boolean<&C::RW, &C::RW>("RW");
}

std::string TCreateLesniCelek::GetArgumentName(int index) {
  switch (index) {
    case 0: return "Directory";
    case 1: return "RW";
    default: return {};
  }
}

namespace {

// The unit a run left for its caller. It keeps its source's tables and
// connections open under the connections' one name each, so a later run
// takes it back before it opens a unit of its own: the names are its own.
ElementRef<TLesniCelek>& UnitLeftByLastRun() {
  static ElementRef<TLesniCelek> unit;
  return unit;
}

}  // namespace

void TCreateLesniCelek::DoIt() {
  SetOutput(nullptr);
  if (TLesniCelek* left = UnitLeftByLastRun().get()) left->Free();
  UnitLeftByLastRun() = nullptr;
  auto* unit = new TLesniCelek();
  AddUnitToObjectModel(*this, unit);
  const ElementRef<TLesniCelek> held(unit);
  try {
    unit->DetectDataKind(false, Directory, false);
    if (unit->GetTypDat() == kTypDatNeurceno) {
      Report(kNejsouDataLHP, MsgKind::Warning);
      unit->Free();
      return;
    }
    // A kind whose records cannot be loaded here has been told; there is
    // no unit to export.
    if (!unit->Reload()) {
      unit->Free();
      return;
    }
    unit->RememberChosenSource();
    TCiselFenra* fenra = unit->GetCiselFenra();
    fenra->LoadFromDir(unit->GetPHSNazev(), false);
    // The management-set tables of a Kev 98 source; a source of another
    // kind must not get a Kev 98 module (its folder would be upgraded).
    if (unit->GetTypDat() == kTypDatKev98) NactiCiselniky_DB98(*fenra, *unit->GetOvr98());
    // The export rebuilds the minimum shares from the records.
    if (TMZDHospSoubMN* mzd = fenra->MZDHospSoubMN.get()) mzd->FreeAll();
    SetCollectMZDOnExport(true);
  } catch (const EDatabaseError& e) {
    // Tables the folder lacks or cannot give are the user's data, not the
    // script's fault: said once, and the script sees no unit.
    if (TLesniCelek* left = held.get()) left->Free();
    Report("Lesní celek ve složce " + Directory + " nelze otevřít: " + e.what(), MsgKind::Error);
    return;
  } catch (...) {
    // The messages the read let run may have closed it already.
    if (TLesniCelek* left = held.get()) left->Free();
    throw;
  }
  UnitLeftByLastRun() = unit;
  SetOutput(unit);
}

// ---------------------------------------------------------------------------

SULKA_DEFINE_CLASS(TConvert_DB_to_DBF_InDirectory, "t_KEVUtils") {
  using C = TConvert_DB_to_DBF_InDirectory;
  b.String<&C::Directory, &C::Directory>("Directory");
  b.String<&C::OutDirectory, &C::OutDirectory>("OutDirectory");
  b.String<&C::Comment, &C::Comment>("Comment");
}

std::string TConvert_DB_to_DBF_InDirectory::GetArgumentName(int index) {
  switch (index) {
    case 0: return "Directory";
    case 1: return "OutDirectory";
    default: return {};
  }
}

namespace {

// The Paradox tables of the folder, by name; the key table's passwords
// are not converted.
std::vector<fs::path> ParadoxTables(const fs::path& folder) {
  std::vector<fs::path> tables;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec))
    if (AsciiUpperCase(e.path().extension().string()) == ".DB" && !IsKevKeyTableFile(e.path().filename().string()))
      tables.push_back(e.path());
  std::sort(tables.begin(), tables.end());
  return tables;
}

void CopyToDbf(const fs::path& source, const fs::path& target) {
  Table from;
  from.SetTableName(source.string());
  from.ReadOnly = true;
  from.Open();
  FieldDefs defs = from.Fields();
  for (FieldDef& d : defs) d.Required = false;
  Table to;
  to.SetTableName(target.string());
  to.CreateTable(defs);
  to.EmptyTable();
  to.Exclusive = true;
  to.Open();
  for (from.First(); !from.Eof(); from.Next()) {
    to.Append();
    for (const FieldDef& d : defs) to.FieldByName(d.Name).SetAsString(from.FieldByName(d.Name).AsString());
    to.Post();
  }
  to.Close();
}

}  // namespace

void TConvert_DB_to_DBF_InDirectory::DoIt() {
  Error = 0;
  std::error_code ec;
  // The folders come from scripts, written the program's own way; a
  // relative output folder lies below the tables' folder.
  const std::string directory = Directory.empty() ? std::string() : ResolvePath(Directory);
  if (directory.empty() || !fs::is_directory(directory, ec)) {
    Error = 1;
    return;
  }
  StartProgress(Comment + " " + Directory, 0, 0);
  if (OutDirectory.empty()) OutDirectory = "DBF";
  fs::path out(IsRelativePath(OutDirectory) ? ResolvePath(directory + "/" + OutDirectory) : ResolvePath(OutDirectory));
  OutDirectory = out.string();
  const std::vector<fs::path> tables = ParadoxTables(directory);
  SetProgressMax(static_cast<int32_t>(tables.size()));
  fs::create_directories(out);
  // The tables encrypted by older data open with the engine's password.
  RegisterKevTablePassword();
  int32_t left = static_cast<int32_t>(tables.size());
  for (const fs::path& table : tables) {
    ProgressText(table.filename().string());
    SetProgress(left--);
    CopyToDbf(table, out / (table.filename().string() + "f"));
  }
  EndProgress();
}

// ---------------------------------------------------------------------------

void RegisterKevToolsModule() {
  for (const ElementClass* c : {&TCreateLesniCelek::StaticClass(), &TConvert_DB_to_DBF_InDirectory::StaticClass()})
    if (!FindElementClass(c->Name)) RegisterElementClass(*c);
}

}  // namespace sulka
