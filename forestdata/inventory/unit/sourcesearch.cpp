#include "forestdata/inventory/unit/sourcesearch.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/base/paths.h"
#include "core/base/strutil.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/message.h"
#include "core/elements/owned.h"
#include "forestdata/inventory/kev98/kevtables.h"
#include "forestdata/inventory/unit/programfolder.h"
#include "forestdata/inventory/unit/recentsources.h"
#include "forestdata/inventory/unit/sourcequestion.h"
#include "platform/services.h"
#include "platform/ui.h"
#include "tables/errors.h"
#include "tables/field.h"
#include "tables/table.h"

namespace sulka {

namespace fs = std::filesystem;

namespace {

bool IsSourceFolder(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::is_directory(path, ec);
}

bool IsFile(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::is_regular_file(path, ec);
}

// A folder written either way as a native path without a trailing "/".
std::string NativeFolder(std::string_view folder) {
  std::string path = ResolvePath(folder);
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// "*" and "?" over ASCII letters of either case; "*.*" is every file, as
// on the systems the masks come from.
bool MatchesMask(std::string_view name, std::string_view mask) {
  if (mask.empty() || mask == "*.*" || mask == "*") return true;
  size_t n = 0, m = 0, starN = std::string_view::npos, starM = std::string_view::npos;
  while (n < name.size()) {
    if (m < mask.size() && (mask[m] == '?' || LowerAscii(mask[m]) == LowerAscii(name[n]))) {
      ++n;
      ++m;
    } else if (m < mask.size() && mask[m] == '*') {
      starM = m++;
      starN = n;
    } else if (starM != std::string_view::npos) {
      m = starM + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  return m == mask.size();
}

// Several masks may be given separated by ";".
bool MatchesMasks(std::string_view name, std::string_view masks) {
  size_t start = 0;
  while (true) {
    const size_t end = masks.find(';', start);
    if (MatchesMask(name, masks.substr(start, end == std::string_view::npos ? end : end - start))) return true;
    if (end == std::string_view::npos) return false;
    start = end + 1;
  }
}

std::vector<std::string> Entries(const std::string& folder, bool folders) {
  std::vector<std::string> out;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code kindEc;
    if (it->is_directory(kindEc) == folders) out.push_back(it->path().filename().string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

// ---------------------------------------------------------------------------
// The dialog

SourceSearchDialog::SourceSearchDialog(std::string recentSourcesFile)
    : file_(std::move(recentSourcesFile)), recent_(LoadRecentSources(file_)), folder_("/") {}

SourceSearchDialog::~SourceSearchDialog() {
  if (recent_) recent_->Free();
}

void SourceSearchDialog::OpenAt(std::string_view startFolder) {
  const std::string start = NativeFolder(startFolder);
  if (!startFolder.empty() && IsSourceFolder(start))
    ChooseFolder(start);
  else
    ChooseFolder(NativeFolder("C:\\"));
}

std::vector<std::string> SourceSearchDialog::SubFolders() const { return Entries(folder_, true); }

std::vector<std::string> SourceSearchDialog::Files() const {
  std::vector<std::string> files;
  for (std::string& name : Entries(folder_, false))
    if (MatchesMasks(name, FileMask)) files.push_back(std::move(name));
  return files;
}

bool SourceSearchDialog::ChooseFolder(std::string_view folder) {
  const std::string path = NativeFolder(folder);
  if (!IsSourceFolder(path)) return false;
  folder_ = path;
  edit1_ = path;
  return true;
}

void SourceSearchDialog::ChooseFile(std::string_view name) {
  edit1_ = folder_ == "/" ? "/" + std::string(name) : folder_ + "/" + std::string(name);
}

void SourceSearchDialog::Activate() {
  confirmed_ = false;
  aliasChosen_ = false;
  newFolderCreated_ = false;
  closed_ = false;
}

int32_t SourceSearchDialog::RecentCount() const { return recent_ ? recent_->Count() : 0; }

TZdroje* SourceSearchDialog::RecentAt(int32_t row) const { return recent_ ? recent_->EntryAt(row) : nullptr; }

std::string SourceSearchDialog::RecentCell(int32_t row, int32_t column) const {
  TZdroje* entry = RecentAt(row);
  if (!entry || column < 0 || column >= static_cast<int32_t>(std::size(kRecentSourcesColumns))) return {};
  return entry->GetPropertyText(kRecentSourcesColumns[column].property);
}

void SourceSearchDialog::ClickRecentRow(int32_t row) {
  TZdroje* entry = RecentAt(row);
  if (!entry) return;
  edit1_ = entry->ZDROJ_ADR;
  const std::string path = NativeFolder(entry->ZDROJ_ADR);
  // A source folder that has gone since keeps the list where it stands;
  // "Vybrat" then finds no unit table there and remembers nothing.
  if (IsSourceFolder(path)) folder_ = path;
}

void SourceSearchDialog::RemoveRecentRow(int32_t row) {
  if (!recent_ || !RecentAt(row)) return;
  recent_->FreeElementAt(row);
  rowsRemoved_ = true;
}

bool SourceSearchDialog::CreateNewFolder(std::string_view name) {
  const std::string trimmed = TrimSpaces(name);
  if (trimmed.empty()) return false;
  const std::string path = NativeFolder(folder_ + "/" + trimmed);
  std::error_code ec;
  fs::create_directories(path, ec);
  if (!IsSourceFolder(path)) return false;
  newFolderCreated_ = true;
  ChooseFolder(path);
  return true;
}

void SourceSearchDialog::Vybrat() {
  if (newFolderCreated_) PrepareNewSource(edit1_);
  confirmed_ = true;
  // The edit line is the choice, whether the lists or the user's typing
  // put it there; a file names its folder.
  const std::string text = TrimSpaces(edit1_);
  std::string chosen = text.empty() ? folder_ : NativeFolder(text);
  if (IsFile(chosen)) {
    const size_t cut = chosen.find_last_of('/');
    chosen = cut == 0 ? "/" : chosen.substr(0, cut);
  }
  chosen_ = chosen;
  // Rows the user removed go now; the chosen folder is recorded once its
  // caller has opened it.
  if (rowsRemoved_ && recent_) SaveRecentSources(recent_, file_);
  closed_ = true;
}

void SourceSearchDialog::Opustit() {
  confirmed_ = false;
  closed_ = true;
}

void SourceSearchDialog::Alias() {
  confirmed_ = true;
  aliasChosen_ = true;
  closed_ = true;
}

std::string SourceSearchDialog::Result() const {
  if (!confirmed_) return std::string(kNicSeNevybralo);
  if (aliasChosen_) return std::string(kAliasAnswer);
  return chosen_;
}

bool RememberRecentSource(std::string_view folderText) {
  const std::string folder = NativeFolder(TrimSpaces(folderText));
  if (folder.empty() || !IsFile(ResolvePath(folder + "/LHC.DB"))) return false;
  int32_t kod = 0;
  std::string naz;
  try {
    Table unit;
    unit.SetDatabaseName(folder);
    unit.SetTableName("LHC.DB");
    unit.ReadOnly = true;
    unit.Open();
    unit.First();
    if (!unit.Eof()) {
      if (Field* f = unit.FindField("LHC_KOD")) kod = static_cast<int32_t>(f->AsInteger());
      if (Field* f = unit.FindField("LHC_NAZ")) naz = f->AsString();
    }
    unit.Close();
  } catch (const std::exception& ex) {
    Report("Tabulku jednotky v adresáři \"" + folder + "\" nelze přečíst, zdroj se mezi posledními nezapíše: " +
           ex.what());
    return false;
  }
  return RememberRecentSource(folder, kod, naz);
}

bool RememberRecentSource(std::string_view folderText, int32_t kod, std::string_view naz) {
  const std::string folder = NativeFolder(TrimSpaces(folderText));
  if (folder.empty()) return false;
  const std::string file = RecentSourcesFile();
  Owned<TZdrojeMN> recent(LoadRecentSources(file));
  TZdroje* entry = recent ? recent->EntryToRecord(folder) : nullptr;
  if (!entry) return false;
  entry->LHC_KOD = kod;
  entry->LHC_NAZ = std::string(naz);
  entry->MDateTime = NowAsDateTime();
  return SaveRecentSources(recent.get(), file);
}

// ---------------------------------------------------------------------------
// The modal choices

namespace {

std::string RunDialog(bool newFolderButton, std::string_view startFolder, std::string_view caption,
                      int32_t layoutMode, bool aliasButton, std::string_view fileMask) {
  SourceSearchDialog dialog(RecentSourcesFile());
  dialog.SetLayoutMode(layoutMode);
  dialog.Caption = std::string(caption);
  dialog.FileMask = std::string(fileMask);
  dialog.AliasShown = aliasButton;
  dialog.OpenAt(startFolder);
  dialog.NewFolderShown = newFolderButton;
  dialog.Activate();
  if (auto& run = Services().Get<SourceSearchRunService>()) run(dialog);
  return dialog.Result();
}

}  // namespace

std::string VyhledejAdresar(bool newFolderButton, std::string_view startFolder, std::string_view caption,
                            int32_t layoutMode, bool aliasButton, std::string_view fileMask) {
  return RunDialog(newFolderButton, startFolder, caption, layoutMode, aliasButton, fileMask);
}

std::string VyhledejAdresarDB(bool newFolderButton, std::string_view startFolder, std::string_view caption,
                              int32_t layoutMode) {
  return RunDialog(newFolderButton, startFolder, caption, layoutMode, false, "*.DB");
}

std::string VyberAdresar(std::string_view startFolder, std::string_view caption, std::string_view fileMask,
                         int32_t layoutMode) {
  return RunDialog(false, startFolder, caption, layoutMode, false, fileMask);
}

// ---------------------------------------------------------------------------
// Folder helpers

bool PrepareNewSource(std::string_view folderText) {
  const std::string folder = NativeFolder(folderText);
  if (IsFile(ResolvePath(folder + "/oddeleni.db"))) {
    SourceQuestion question;
    question.caption = "Dotaz na přepsání zdroje";
    question.lines = {"Adresář " + std::string(folderText) + " už obsahuje .DB soubory.", "Mám je přepsat ?"};
    question.buttons = {"Ano", "Ne"};
    if (AskSourceQuestion(question) != 0) return false;
  }
  const std::string phs = fs::path(folder).parent_path().string() + "/PHS";
  if (!IsSourceFolder(ResolvePath(phs))) {
    const std::string chosen = VyberAdresar(InventoryProgramFolder() + "PRAZDDATA/PHS",
                                            "U nově založeného zdroje chybí adresář PHS. Vyhledej PHS", "*.*",
                                            kPlainLayout);
    std::error_code ec;
    fs::create_directories(phs, ec);
    if (chosen != kNicSeNevybralo) CopyAllFiles(chosen, phs);
  }
  CopyAllFiles(InventoryProgramFolder() + "PRAZDDATA/ZDROJ", folder);
  return true;
}

void CopyAllFiles(std::string_view source, std::string_view target) {
  const std::string from = NativeFolder(source);
  const std::string to = NativeFolder(target);
  for (const std::string& name : Entries(from, false)) {
    // The users' passwords stay where they are.
    if (IsKevKeyTableFile(name)) continue;
    std::error_code ec;
    // A file that cannot be copied is passed over; the others still go.
    fs::copy_file(from + "/" + name, to + "/" + name, fs::copy_options::overwrite_existing, ec);
  }
}

void DeleteAllFiles(std::string_view folderText) {
  const std::string folder = NativeFolder(folderText);
  for (const std::string& name : Entries(folder, false)) {
    std::error_code ec;
    // A file that cannot be deleted is passed over; the others still go.
    fs::remove(folder + "/" + name, ec);
  }
}

std::string UniqueFolderName(std::string_view base) {
  for (int n = 1;; ++n) {
    std::string name = std::string(base) + "(" + std::to_string(n) + ")";
    if (!IsSourceFolder(ResolvePath(name))) return name;
  }
}

// ---------------------------------------------------------------------------
// The tool

void TS_VyhlSoub1::DoIt() {
  Vysledek = VyhledejAdresar(NovyAdresar, PocatecniAdresar, Titulek, Rezim, TlacitkoAlias, Maska);
  // A script opens nothing itself: the folder it was given counts as used.
  if (Vysledek != kNicSeNevybralo && Vysledek != kAliasAnswer) RememberRecentSource(Vysledek);
}

SULKA_DEFINE_CLASS(TS_VyhlSoub1, "S_VyhlSoub") {
  b.Boolean<&TS_VyhlSoub1::NovyAdresar, &TS_VyhlSoub1::NovyAdresar>("NovyAdresar");
  b.String<&TS_VyhlSoub1::PocatecniAdresar, &TS_VyhlSoub1::PocatecniAdresar>("PocatecniAdresar");
  b.String<&TS_VyhlSoub1::Titulek, &TS_VyhlSoub1::Titulek>("Titulek");
  b.Integer<&TS_VyhlSoub1::Rezim, &TS_VyhlSoub1::Rezim>("Rezim");
  b.Boolean<&TS_VyhlSoub1::TlacitkoAlias, &TS_VyhlSoub1::TlacitkoAlias>("TlacitkoAlias");
  b.String<&TS_VyhlSoub1::Maska, &TS_VyhlSoub1::Maska>("Maska");
  b.String<&TS_VyhlSoub1::Vysledek, &TS_VyhlSoub1::Vysledek>("Vysledek");
}

void RegisterSourceSearchModule() {
  RegisterRecentSourcesModule();
  if (!FindElementClass(TS_VyhlSoub1::StaticClass().Name)) RegisterElementClass(TS_VyhlSoub1::StaticClass());
}

}  // namespace sulka
