#pragma once
// Projects: a forest-management-unit project is an object file (.FPR) whose
// root is a TFENRALHCProject; its data live in a data file (.fnr) in the
// project's data folder, with the backup ".FN_" that a failed read may be
// restored from, and its thematic maps in a map file (.FMP) beside the
// project file.

#include <string>
#include <string_view>

#include "core/elements/element.h"

namespace sulka {

class TFenraProject : public TOwnerEntity {
  SULKA_CLASS(TFenraProject, TOwnerEntity)
 public:
  TFenraProject() = default;
  std::string Author;
  std::string Comment;
};

class TFENRALHCProject : public TFenraProject {
  SULKA_CLASS(TFENRALHCProject, TFenraProject)
 public:
  TFENRALHCProject() = default;

  std::string ExternalParcelDirectory;
  std::string ExternalDataDirectory;
  std::string ExportParcelDirectory;
  std::string ExportDataDirectory;
  // Whether a folder "DET.BLK" exists inside ExternalDataDirectory (a
  // relative one taken from DataDirectory, the project's folder).
  bool GetExternalDataExists() const;
  std::string DataDirectory;
  std::string SymbolsDirectory;
  // DataDirectory, the project's name and ".fnr".
  std::string GetDataFileName() const;
  bool GetDataFileExists() const;
  bool GetModified() const { return modified_; }
  // Either value also clears LastChangesExported.
  void SetModified(bool v) {
    modified_ = v;
    LastChangesExported = false;
  }
  bool LastChangesExported = false;

 private:
  bool modified_ = false;
};

// The name of a project made into one file-name component: what would
// separate folders or climb out of one ("/", "\", ":", a leading "." ...)
// and control characters become "_"; an empty result answers empty.
std::string ProjectFileComponent(std::string_view name);
// Whether the name is one file-name component as it stands: the data file
// and its backups named after it stay inside the data folder.
bool IsProjectFileComponent(std::string_view name);

// A file name with its extension replaced ("x.fnr" + ".FN_" -> "x.FN_").
std::string ChangeFileExt(std::string_view fileName, std::string_view ext);

// Swaps the data file and its backup through the temporary name: the data
// file becomes tmp, the backup becomes the data file, tmp becomes the
// backup. Each rename is checked; when one fails, the ones done are undone
// and the text says what happened (empty on success).
std::string SwapDataAndBackup(const std::string& dataFile, const std::string& backupFile,
                              const std::string& tempFile);

void RegisterProjectModule();

}  // namespace sulka
