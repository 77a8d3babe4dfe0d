#pragma once
// The source search dialog "Vyhledávání souboru": whenever the program
// needs the folder of a plan-data source and has none, the user browses to
// it (drives, folders, the files of a mask, an edit line with the choice)
// or picks one of the recent sources (the wide layout). The folder of the
// edit line is the choice; the caller that opened it records it among the
// recent sources (RememberRecentSource), so a folder that did not open is
// never remembered. The
// dialog can also create a new source folder, which "Vybrat" then fills
// from the empty-source template beside the program.
//
// SourceSearchDialog is the dialog's state and behaviour without a window;
// the window (forestdata/inventory/qt) calls it for every user action, and
// tests play the user on it directly. VyhledejAdresar and its siblings run
// it modally through the installed runner; without one (batch runs) nobody
// confirms and the answer is "NicSeNevybralo".
//
// The same unit holds the folder helpers the transfer and the table
// upgrades use.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/tools/tool.h"

namespace sulka {

class TZdrojeMN;
class TZdroje;

// What a folder choice answers besides a folder.
inline constexpr std::string_view kNicSeNevybralo = "NicSeNevybralo";
inline constexpr std::string_view kAliasAnswer = "ALIAS";

// Layout modes: the plain one without the recent sources, and the wide one.
inline constexpr int32_t kPlainLayout = 1;
inline constexpr int32_t kPlainWidth = 360;
inline constexpr int32_t kWideWidth = 665;

// The recent-sources grid's columns: property, caption, width, centred.
struct RecentSourcesColumn {
  std::string_view property;
  std::string_view caption;
  int32_t width;
  bool centred;
};
inline constexpr RecentSourcesColumn kRecentSourcesColumns[] = {
    {"LHC_KOD", "LHC_KOD", 35, true},
    {"LHC_NAZ", "LHC_NAZ", 140, true},
    {"ZDROJ_ADR", "Adresář zdroje dat LHC", 511, false},
    {"SDateTime", "Poslední přihlášení", 140, true},
};

class SourceSearchDialog {
 public:
  // Loads the recent sources of the file (RecentSourcesFile() in the
  // program); its folder list stands at the root until OpenAt.
  explicit SourceSearchDialog(std::string recentSourcesFile);
  ~SourceSearchDialog();
  SourceSearchDialog(const SourceSearchDialog&) = delete;
  SourceSearchDialog& operator=(const SourceSearchDialog&) = delete;

  // --- set up by the caller ---
  std::string Caption = "Vyhledávání souboru";
  std::string FileMask = "*.db";
  bool AliasShown = false;
  bool NewFolderShown = false;
  void SetLayoutMode(int32_t mode) { mode_ = mode; }
  int32_t LayoutMode() const { return mode_; }
  bool RecentShown() const { return mode_ != kPlainLayout; }
  int32_t Width() const { return RecentShown() ? kWideWidth : kPlainWidth; }
  // The folder list opens at the folder when it exists, else at "C:\".
  void OpenAt(std::string_view startFolder);

  // --- the controls ---
  const std::string& Edit1() const { return edit1_; }
  void SetEdit1(std::string_view text) { edit1_ = std::string(text); }
  // The folder list's folder (a native path without a trailing "/" except
  // the root).
  const std::string& CurrentFolder() const { return folder_; }
  // Sub-folders and the files of the mask in the current folder, sorted.
  std::vector<std::string> SubFolders() const;
  std::vector<std::string> Files() const;
  // The folder list moves (also a drive chosen): the file list and the
  // edit line follow it. False, nothing changed, for a folder that is gone.
  bool ChooseFolder(std::string_view folder);
  // A file of the file list: the edit line shows its path.
  void ChooseFile(std::string_view name);

  // Activation clears the flags and refills the grid.
  void Activate();
  TZdrojeMN* Recent() const { return recent_; }
  int32_t RecentCount() const;
  TZdroje* RecentAt(int32_t row) const;
  // The grid's cell text (row and column of kRecentSourcesColumns).
  std::string RecentCell(int32_t row, int32_t column) const;
  // A click on a row: the edit line takes its folder and the folder list
  // moves there when the folder still exists.
  void ClickRecentRow(int32_t row);
  // "Uber řádek": the entry goes; the file is written only by a later
  // "Vybrat".
  void RemoveRecentRow(int32_t row);

  // "Vytvoř nový adresář" after the name question: the folder is created
  // in the current one with its missing parents and the list moves there.
  // False, nothing changed, when it cannot be created or entered.
  bool CreateNewFolder(std::string_view name);

  // The buttons.
  void Vybrat();
  void Opustit();
  void Alias();

  bool Closed() const { return closed_; }
  bool Confirmed() const { return confirmed_; }
  bool AliasChosen() const { return aliasChosen_; }
  bool NewFolderCreated() const { return newFolderCreated_; }
  // "NicSeNevybralo" when not confirmed, "ALIAS" for the alias answer,
  // otherwise the folder the edit line named when "Vybrat" was pressed (the
  // folder of a file; the folder list's folder when the line was empty).
  std::string Result() const;

 private:
  std::string file_;
  TZdrojeMN* recent_ = nullptr;
  int32_t mode_ = 0;
  std::string edit1_, folder_, chosen_;
  bool closed_ = false, confirmed_ = false, aliasChosen_ = false, newFolderCreated_ = false, rowsRemoved_ = false;
};

// How a dialog is shown modally: the windowed program shows its window,
// which calls the dialog's operations until one of them closes it; tests
// play the user. Empty: nobody answers and the dialog closes unconfirmed.
struct SourceSearchRunService {
  using Value = std::function<void(SourceSearchDialog&)>;
  static constexpr std::string_view kName = "SourceSearchRun";
};

// A folder, "ALIAS" or "NicSeNevybralo".
std::string VyhledejAdresar(bool newFolderButton, std::string_view startFolder, std::string_view caption,
                            int32_t layoutMode, bool aliasButton, std::string_view fileMask);
// With the mask "*.DB" and no "ALIAS".
std::string VyhledejAdresarDB(bool newFolderButton, std::string_view startFolder, std::string_view caption,
                              int32_t layoutMode);
// Neither "ALIAS" nor the new-folder button: a folder or "NicSeNevybralo".
std::string VyberAdresar(std::string_view startFolder, std::string_view caption, std::string_view fileMask,
                         int32_t layoutMode);

// Records a folder that was opened as a source among the recent sources
// (the file RecentSourcesFile()), with the unit number and name of its unit
// table; a folder without a unit table is not recorded. False when nothing
// was recorded (an unreadable unit table or file is reported).
bool RememberRecentSource(std::string_view folder);
// Records a source folder without a unit table under the unit's number
// and name as read from it.
bool RememberRecentSource(std::string_view folder, int32_t kod, std::string_view naz);

// Fills a new source folder from the template "PRAZDDATA/ZDROJ" beside the
// program, after asking when it holds compartment data already; a missing
// management-set folder "PHS" beside it is made from a folder the user
// picks. False when the user kept the folder as it was.
bool PrepareNewSource(std::string_view folder);
// Copies every file (not folder) of the source folder but the key table
// (the users' passwords) into the target, replacing files there; failures
// of single files are passed over.
void CopyAllFiles(std::string_view source, std::string_view target);
// Deletes every file of the folder; failures of single files are passed over.
void DeleteAllFiles(std::string_view folder);
// The base followed by "(n)" for the first n from 1 that names no folder.
std::string UniqueFolderName(std::string_view base);

// The dialog for command scripts: set the properties, run, read Vysledek.
class TS_VyhlSoub1 : public TTool {
  SULKA_CLASS(TS_VyhlSoub1, TTool)
 public:
  TS_VyhlSoub1() = default;
  void DoIt() override;

  bool NovyAdresar = false;
  std::string PocatecniAdresar;
  std::string Titulek = "Vyhledávání souboru";
  int32_t Rezim = 0;
  bool TlacitkoAlias = false;
  std::string Maska = "*.*";
  std::string Vysledek;
};

void RegisterSourceSearchModule();

}  // namespace sulka
