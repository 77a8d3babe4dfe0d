#include "forestdata/inventory/kev98/upgrade.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <fmt/format.h>

#include "core/base/text.h"
#include "forestdata/inventory/kev98/kevtables.h"
#include "platform/ui.h"
#include "tables/errors.h"
#include "tables/field.h"
#include "tables/table.h"
#include "tables/tablefiles.h"

namespace sulka {

namespace fs = std::filesystem;

namespace {

// Beside the tables: the new files being written, and per table the old
// files while the new one takes their place.
constexpr std::string_view kWorkFolder = ".sulka-upgrade";
constexpr std::string_view kBackupPrefix = ".sulka-upgrade-old-";
// Written into a backup folder once the new table is in place: such a
// folder is only cleaned away, never put back.
constexpr std::string_view kDoneMarker = "HOTOVO";

std::string Upper(const fs::path& p) { return AsciiUpperCase(p.string()); }

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

// The files of a table that a new layout makes wrong: its primary index and
// its secondary indexes (.Xnn, .Ynn, .XGn, .YGn) point into records of the
// old size. Memo files, validity checks and settings stay.
bool IsIndexOfNewLayout(const std::string& upperExt) {
  if (upperExt == ".PX") return true;
  if (upperExt.size() != 4 || (upperExt[1] != 'X' && upperExt[1] != 'Y')) return false;
  if (upperExt[2] == 'G') return upperExt[3] >= '0' && upperExt[3] <= '9';
  return IsHexDigit(upperExt[2]) && IsHexDigit(upperExt[3]);
}

// The table file and its indexes, as they are spelled on disk.
std::vector<fs::path> FamilyOf(const fs::path& dbPath) {
  std::vector<fs::path> family{dbPath};
  const std::string stem = Upper(dbPath.stem());
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dbPath.parent_path(), ec)) {
    if (!entry.is_regular_file(ec)) continue;
    const fs::path& p = entry.path();
    if (Upper(p.stem()) == stem && IsIndexOfNewLayout(Upper(p.extension()))) family.push_back(p);
  }
  return family;
}

void Tell(KevUpgradeResult& result, const std::string& text, MsgKind kind) {
  result.Messages.push_back(text);
  Report(text, kind);
}

// One table's restructuring: the columns it gets and where their values
// come from.
struct Change {
  FieldDefs Defs;
  std::vector<int> From;      // per new column, the old column it copies (-1: empty)
  std::vector<const KevUpgradeStep*> Steps;  // the steps that had something to do
};

Change PlanChange(const FieldDefs& current, const std::vector<const KevUpgradeStep*>& steps, const KevEditions& editions) {
  Change c;
  c.Defs = current;
  for (size_t i = 0; i < current.size(); ++i) c.From.push_back(int(i));
  for (const KevUpgradeStep* step : steps) {
    if (!editions.Has(step->Edition)) continue;
    const int tested = FindFieldDef(c.Defs, step->Tested);
    if (step->WidenTo > 0) {
      if (tested >= 0 && c.Defs[size_t(tested)].Type == FieldType::String && c.Defs[size_t(tested)].Size < step->WidenTo) {
        c.Defs[size_t(tested)].Size = step->WidenTo;
        c.Steps.push_back(step);
      }
      continue;
    }
    if (tested >= 0) continue;
    for (const KevColumn& col : step->Adds) {
      if (FindFieldDef(c.Defs, col.Name) >= 0) continue;
      c.Defs.push_back(KevFieldDef(col));
      c.From.push_back(step->CopyFrom.empty() ? -1 : FindFieldDef(current, step->CopyFrom));
    }
    c.Steps.push_back(step);
  }
  return c;
}

bool SameLayout(const FieldDefs& a, const FieldDefs& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (!SameTextAscii(a[i].Name, b[i].Name) || a[i].Type != b[i].Type ||
        (a[i].Type == FieldType::String && a[i].Size != b[i].Size))
      return false;
  return true;
}

// A value copied into a new text column, cut to its width.
TableValue FitText(const TableValue& v, int width) {
  if (IsNull(v)) return v;
  std::string text;
  if (auto* s = std::get_if<TableText>(&v)) text = *s;
  else if (auto* i = std::get_if<int64_t>(&v)) text = std::to_string(*i);
  else if (auto* d = std::get_if<double>(&v)) text = fmt::format("{}", *d);
  else return {};
  if (int(text.size()) > width) text.resize(size_t(width));
  return text;
}

void Stage(const KevUpgradeOptions& options, std::string_view table, std::string_view stage) {
  if (options.AtStage) options.AtStage(table, stage);
}

// Puts the new file in the place of the table and its old indexes; on any
// failure the old files are back and the new one is gone.
void PutInPlace(const fs::path& dbPath, const fs::path& newFile, const KevUpgradeOptions& options, const std::string& name) {
  const fs::path backup = dbPath.parent_path() / (std::string(kBackupPrefix) + dbPath.filename().string());
  fs::create_directory(backup);
  std::vector<fs::path> moved;
  // The primary index the engine wrote beside the new file goes with it.
  std::vector<fs::path> newIndexes, placedIndexes;
  for (const fs::path& f : FamilyOf(newFile))
    if (f != newFile) newIndexes.push_back(f);
  bool placed = false;
  try {
    for (const fs::path& f : FamilyOf(dbPath)) {
      fs::rename(f, backup / f.filename());
      moved.push_back(f);
    }
    Stage(options, name, kKevStageMovedAside);
    for (const fs::path& f : newIndexes) {
      const fs::path target = dbPath.parent_path() / f.filename();
      fs::rename(f, target);
      placedIndexes.push_back(target);
    }
    fs::rename(newFile, dbPath);
    placed = true;
    Stage(options, name, kKevStagePlaced);
    std::ofstream(backup / std::string(kDoneMarker)).put('1');
    if (!fs::exists(backup / std::string(kDoneMarker))) throw EDatabaseError("značku dokončení nelze zapsat");
  } catch (...) {
    std::error_code ec;
    if (placed) fs::remove(dbPath, ec);
    for (const fs::path& f : placedIndexes) fs::remove(f, ec);
    for (auto it = moved.rbegin(); it != moved.rend(); ++it) fs::rename(backup / it->filename(), *it, ec);
    fs::remove_all(backup, ec);
    throw;
  }
  std::error_code ec;
  // A backup that cannot be removed now carries the done marker: the next
  // run cleans it away without putting it back.
  fs::remove_all(backup, ec);
}

enum class Outcome { Unchanged, Done, Failed, Stop };

// Runs one table's consecutive steps as one restructuring.
Outcome UpgradeTable(const std::string& folder, const KevTable& table, const std::vector<const KevUpgradeStep*>& steps,
                     const KevUpgradeOptions& options, KevUpgradeResult& result) {
  const std::string path = KevTablePath(folder, table.File);
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return Outcome::Unchanged;
  Change change;
  const fs::path work = fs::path(folder) / std::string(kWorkFolder);
  const fs::path newFile = work / fs::path(path).filename();
  try {
    const TableFileLayout layout = ReadTableLayout(path);
    change = PlanChange(layout.Defs, steps, options.Editions);
    if (change.Steps.empty()) return Outcome::Unchanged;
    if (IsTableFileOpen(path))
      throw EDatabaseError(fmt::format("Tabulka {} je otevřená, upravit ji nelze.", table.File));
    TableFileContent content = ReadTableFile(path);
    for (auto& row : content.Rows) {
      std::vector<TableValue> values(change.Defs.size());
      // From the last column back: the new columns copy their values
      // before the old ones are moved over.
      for (size_t i = values.size(); i-- > 0;) {
        const int from = change.From[i];
        if (from < 0 || size_t(from) >= row.size()) continue;
        values[i] = change.Defs[i].Type == FieldType::String && i >= layout.Defs.size()
                        ? FitText(row[size_t(from)], change.Defs[i].Size)
                        : std::move(row[size_t(from)]);
      }
      row = std::move(values);
    }
    const size_t rowCount = content.Rows.size();
    content.Defs = change.Defs;
    fs::create_directories(work);
    WriteTableFile(newFile.string(), content);
    content.Rows.clear();
    // What lies in the working folder must be the whole new table before
    // the old one goes.
    const TableFileLayout written = ReadTableLayout(newFile.string());
    if (!SameLayout(written.Defs, change.Defs) || size_t(written.RecordCount) != rowCount)
      throw EDatabaseError(fmt::format("Nová podoba tabulky {} se nezapsala celá.", table.File));
    Stage(options, table.File, kKevStageWritten);
    PutInPlace(path, newFile, options, table.File);
    TableFileReplaced(path);
  } catch (const std::exception& e) {
    fs::remove(newFile, ec);
    // The first step that had something to do is the one that failed: the
    // older program ran them one after another and stopped at the first.
    const KevUpgradeStep* decisive = change.Steps.empty() ? nullptr : change.Steps.front();
    const KevUpgradeFailure failure = decisive ? decisive->OnFailure : KevUpgradeFailure::Fatal;
    const std::string why = fmt::format("Tabulku {} nelze upravit: {} Tabulka zůstala, jak byla.", table.File, e.what());
    switch (failure) {
      case KevUpgradeFailure::Ignore: Tell(result, why, MsgKind::Warning); return Outcome::Failed;
      case KevUpgradeFailure::Stop:
        Tell(result, decisive && !decisive->FailureMessage.empty() ? decisive->FailureMessage + why : why, MsgKind::Error);
        result.Stopped = true;
        return Outcome::Stop;
      case KevUpgradeFailure::Fatal: throw EDatabaseError(why);
    }
  }
  result.Rewritten.push_back(table.File);
  for (const KevUpgradeStep* s : change.Steps)
    if (!s->Notice.empty()) Tell(result, s->Notice, MsgKind::Information);
  return Outcome::Done;
}

void CreateIfMissing(const std::string& folder, const KevTable& table, const KevUpgradeOptions& options,
                     KevUpgradeResult& result) {
  if (KevTableExists(folder, table.File)) return;
  try {
    CreateKevTable(folder, table, {KevLayoutKind::Upgraded, options.Editions});
    result.Created.push_back(table.File);
  } catch (const std::exception& e) {
    // The source opens without the table; the user is told.
    Tell(result, fmt::format("{}\"{}\" ({})", kKevCreationFailed, table.CreationName, e.what()), MsgKind::Error);
  }
}

// The steps of one folder, consecutive steps of one table taken together;
// the tables as one generation describes them.
KevUpgradeResult RunSteps(const std::string& folder, KevDatabase db, const KevUpgradeOptions& options,
                          const std::vector<KevUpgradeStep>& steps,
                          const KevTable* (*findTable)(std::string_view), bool createMissing) {
  KevUpgradeResult result;
  result.Restored = RestoreInterruptedKevUpgrades(folder);
  // The working folder goes however the upgrades end.
  struct WorkFolder {
    fs::path Path;
    ~WorkFolder() {
      std::error_code ec;
      fs::remove_all(Path, ec);
    }
  } work{fs::path(folder) / std::string(kWorkFolder)};
  for (size_t i = 0; i < steps.size();) {
    const KevTable* table = findTable(steps[i].Table);
    size_t j = i;
    std::vector<const KevUpgradeStep*> group;
    while (j < steps.size() && SameTextAscii(steps[j].Table, steps[i].Table)) group.push_back(&steps[j++]);
    i = j;
    if (!table || table->Database != db) continue;
    if (createMissing && table->CreatedWhenMissing) CreateIfMissing(folder, *table, options, result);
    if (UpgradeTable(folder, *table, group, options, result) == Outcome::Stop) break;
  }
  if (createMissing && !result.Stopped)
    for (const KevTable* t : KevTablesCreatedWhenMissing())
      if (t->Database == db) CreateIfMissing(folder, *t, options, result);
  return result;
}

}  // namespace

std::vector<std::string> RestoreInterruptedKevUpgrades(const std::string& folder) {
  std::vector<std::string> restored;
  std::error_code ec;
  std::vector<fs::path> backups;
  for (const auto& entry : fs::directory_iterator(folder, ec))
    if (entry.is_directory(ec) && entry.path().filename().string().starts_with(kBackupPrefix)) backups.push_back(entry.path());
  for (const fs::path& backup : backups) {
    if (fs::exists(backup / std::string(kDoneMarker), ec)) {
      fs::remove_all(backup, ec);
      continue;
    }
    // The old table and its indexes: whatever took their names is the
    // unfinished new table. An index of the new table that the old one did
    // not have goes too, or it would describe rows that are not there.
    bool complete = true;
    const std::string tableFile = backup.filename().string().substr(kBackupPrefix.size());
    for (const fs::path& f : FamilyOf(fs::path(folder) / tableFile)) {
      std::error_code one;
      if (f.filename() != tableFile && !fs::exists(backup / f.filename(), one)) fs::remove(f, one);
    }
    for (const auto& entry : fs::directory_iterator(backup, ec)) {
      const fs::path target = fs::path(folder) / entry.path().filename();
      std::error_code one;
      fs::remove(target, one);
      fs::rename(entry.path(), target, one);
      if (one) complete = false;
    }
    if (!complete) continue;  // left for the next run; nothing here is lost
    fs::remove_all(backup, ec);
    const std::string name = backup.filename().string().substr(kBackupPrefix.size());
    restored.push_back(name);
    Report(fmt::format("Úprava tabulky {} byla přerušena; tabulka je vrácena do původní podoby.", name),
           MsgKind::Warning);
  }
  return restored;
}

KevUpgradeResult UpgradeKevPhsFolder(const std::string& phsFolder, const KevUpgradeOptions& options) {
  return RunSteps(phsFolder, KevDatabase::Phs, options, KevUpgradeSteps(), &FindKevTable, true);
}

KevUpgradeResult UpgradeKevDataFolder(const std::string& dataFolder, const KevUpgradeOptions& options) {
  return RunSteps(dataFolder, KevDatabase::Data, options, KevUpgradeSteps(), &FindKevTable, true);
}

KevUpgradeResult RepairKev97DataFolder(const std::string& dataFolder, const KevUpgradeOptions& options) {
  return RunSteps(dataFolder, KevDatabase::Data, options, Kev97RepairSteps(), &FindKev97Table, false);
}

bool PridejProcHS(const std::string& dataFolder, Table& etaz, const Dataset& dilec) {
  if (!etaz.Active() || !dilec.Active() || dilec.IsEmpty()) return true;
  if (etaz.FindField("PROC_HS")) return true;
  const KevTable* table = FindKevTable("ETAZ.DB");
  // The writer's own message replaces the upgrade's: it is not the opening
  // of the source that failed.
  KevUpgradeStep step;
  for (const KevUpgradeStep& s : KevUpgradeSteps())
    if (SameTextAscii(s.Table, table->File) && SameTextAscii(s.Tested, "PROC_HS")) step = s;
  step.OnFailure = KevUpgradeFailure::Ignore;
  step.FailureMessage.clear();
  // Closing would drop an edit not yet posted: it is posted first.
  if (etaz.State() == DatasetState::Edit || etaz.State() == DatasetState::Insert) etaz.Post();
  Field* id = etaz.FindField("ID");
  const TableValue row = id && !etaz.IsEmpty() ? id->Value() : TableValue{};
  etaz.Close();
  KevUpgradeResult result;
  bool ok = true;
  {
    ReportScope quiet;
    ok = UpgradeTable(dataFolder, *table, {&step}, {}, result) != Outcome::Failed;
    quiet.Take();
  }
  if (!ok)
    Report(fmt::format("Do tabulky etaz nelze přidat kolonku PROC_HS. {}", result.Messages.empty() ? "" : result.Messages.back()),
           MsgKind::Error);
  etaz.Open();
  if (!IsNull(row)) {
    for (etaz.First(); !etaz.Eof(); etaz.Next())
      if (CompareValues(etaz.FieldByName("ID").Value(), row) == 0) break;
    if (!etaz.Eof()) etaz.Edit();
  }
  return ok;
}

bool AddKevWriterColumns(const std::string& folder, std::string_view file, std::string* why) {
  const KevTable* table = FindKevTable(file);
  if (!table) {
    if (why) *why = fmt::format("Tabulka {} není popsána.", file);
    return false;
  }
  KevUpgradeStep step;
  step.Table = table->File;
  step.OnFailure = KevUpgradeFailure::Ignore;
  for (const KevColumn& c : table->Columns)
    if (c.Since == KevSince::Writer) step.Adds.push_back(c);
  if (step.Adds.empty()) return true;
  // Tested is a column the step adds: the step runs while the table lacks it.
  step.Tested = step.Adds.front().Name;
  KevUpgradeResult result;
  Outcome outcome;
  {
    ReportScope quiet;
    outcome = UpgradeTable(folder, *table, {&step}, {}, result);
    quiet.Take();
  }
  // The working folder holds nothing once the table is in place or given up.
  std::error_code ec;
  fs::remove(fs::path(folder) / std::string(kWorkFolder), ec);
  if (outcome == Outcome::Failed && why) *why = result.Messages.empty() ? std::string() : result.Messages.back();
  return outcome != Outcome::Failed;
}

bool PridejLHO(const std::string& dataFolder, Table& lhc) {
  if (lhc.Active() && lhc.FindField("LHO")) return true;
  const KevTable* table = FindKevTable("LHC.DB");
  const KevColumn* column = table->FindColumn("LHO");
  KevUpgradeStep step;
  step.Table = table->File;
  step.Tested = column->Name;
  step.Adds = {*column};
  step.OnFailure = KevUpgradeFailure::Ignore;
  if (lhc.State() == DatasetState::Edit || lhc.State() == DatasetState::Insert) lhc.Post();
  const bool wasOpen = lhc.Active();
  lhc.Close();
  KevUpgradeResult result;
  bool ok = true;
  {
    ReportScope quiet;
    ok = UpgradeTable(dataFolder, *table, {&step}, {}, result) != Outcome::Failed;
    quiet.Take();
  }
  // The working folder holds nothing once the table is in place or given up.
  std::error_code ec;
  fs::remove(fs::path(dataFolder) / std::string(kWorkFolder), ec);
  if (wasOpen) lhc.Open();
  return ok;
}

}  // namespace sulka
