/*
 * Defines the project element classes and the file-name rules around a project: where its data
 * file lies, which names can be used for files, and how data and backup trade places. The
 * questions about files rest on DataDirectory and the element's name, so both must be set before
 * they are asked. File system errors come back as false or as a message text, because the
 * std::filesystem calls here use the error_code overloads.
 */
#include "app/maintool/project.h"
#include "core/elements/classbuilder.h"

#include <filesystem>
#include <system_error>

#include <fmt/format.h>

#include "core/base/paths.h"
#include "core/elements/catalogue.h"

namespace sulka {

SULKA_DEFINE_CLASS(TFenraProject, "T_Project") {
  b.String<&TFenraProject::Author, &TFenraProject::Author>("Author");
  b.String<&TFenraProject::Comment, &TFenraProject::Comment>("Comment");
}

// The order of the properties is the layout of project files.
SULKA_DEFINE_CLASS(TFENRALHCProject, "T_Project") {
  using C = TFENRALHCProject;
  b.String<&C::ExternalParcelDirectory, &C::ExternalParcelDirectory>("ExternalParcelDirectory");
  b.String<&C::ExternalDataDirectory, &C::ExternalDataDirectory>("ExternalDataDirectory");
  b.String<&C::ExportParcelDirectory, &C::ExportParcelDirectory>("ExportParcelDirectory");
  b.String<&C::ExportDataDirectory, &C::ExportDataDirectory>("ExportDataDirectory");
  // Has no setter: the answer is worked out from the disk at each read.
  b.Boolean<&C::GetExternalDataExists>("ExternalDataExists").Never();
  b.String<&C::DataDirectory, &C::DataDirectory>("DataDirectory");
  b.String<&C::SymbolsDirectory, &C::SymbolsDirectory>("SymbolsDirectory");
  b.String<&C::GetDataFileName>("DataFileName").Never();
  b.Boolean<&C::GetDataFileExists>("DataFileExists").Never();
  // Must stay ahead of LastChangesExported. SetModified clears that flag, so assigning the
  // properties in the opposite order would lose a stored true.
  b.Boolean<&C::GetModified, &C::SetModified>("Modified");
  b.Boolean<&C::LastChangesExported, &C::LastChangesExported>("LastChangesExported");
}

void RegisterProjectModule() {
  // Makes repeated calls harmless: the classes are registered on the first one only.
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TFenraProject::StaticClass());
  RegisterElementClass(TFENRALHCProject::StaticClass());
}

namespace {
bool IsFolder(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_directory(ResolvePath(path), ec);
}
bool IsFile(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(ResolvePath(path), ec);
}
}  // namespace

bool TFENRALHCProject::GetExternalDataExists() const {
  std::string dir = ExternalDataDirectory;
  if (dir.empty()) return false;
  // A relative folder lies beside the project file (its data folder once
  // the project is open), not wherever the program was started.
  if (IsRelativePath(dir) && !DataDirectory.empty()) dir = ExpandPathFrom(DataDirectory, dir);
  AddBackslash(dir);
  return IsFolder(dir + "DET.BLK");
}

// With DataDirectory "/p" and the name "Les" this gives Les.fnr in /p. The project's name decides,
// not the name of the project file.
std::string TFENRALHCProject::GetDataFileName() const {
  std::string dir = DataDirectory;
  AddBackslash(dir);
  return ExpandPath(dir + GetName() + ".fnr");
}

bool TFENRALHCProject::GetDataFileExists() const { return IsFile(GetDataFileName()); }

std::string ProjectFileComponent(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  // Unsigned on purpose: where char is signed, the bytes of UTF-8 letters are negative, would pass
  // as control characters and turn into "_".
  for (unsigned char c : name) {
    const bool bad = c < 0x20 || c == 0x7f || c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' ||
                     c == '"' || c == '<' || c == '>' || c == '|';
    out += bad ? '_' : static_cast<char>(c);
  }
  // Trailing blanks and dots vanish on Windows; leading dots hide the file
  // or name the folder itself ("..").
  while (!out.empty() && (out.back() == ' ' || out.back() == '.')) out.pop_back();
  // Runs after the trailing cut, so a name of dots alone is already empty here. "..a/b. " becomes
  // "..a_b" and then "__a_b".
  for (char& c : out) {
    if (c != '.') break;
    c = '_';
  }
  return out;
}

// A name passes when cleaning leaves it unchanged: "Les 1" does, "Les." does not, as it would
// become "Les".
bool IsProjectFileComponent(std::string_view name) {
  return !name.empty() && ProjectFileComponent(name) == name;
}

std::string ChangeFileExt(std::string_view fileName, std::string_view ext) {
  const size_t sep = fileName.find_last_of("/\\");
  const size_t dot = fileName.find_last_of('.');
  std::string base(fileName);
  // A dot counts only after the last separator: "a.b/x" with ".LCK" gives "a.b/x.LCK", not
  // "a.LCK".
  if (dot != std::string_view::npos && (sep == std::string_view::npos || dot > sep)) base.resize(dot);
  return base + std::string(ext);
}

std::string SwapDataAndBackup(const std::string& dataFile, const std::string& backupFile,
                              const std::string& tempFile) {
  namespace fs = std::filesystem;
  const fs::path data = ResolvePath(dataFile), backup = ResolvePath(backupFile), temp = ResolvePath(tempFile);
  std::error_code ec;
  // On POSIX a rename replaces an existing target without asking, so tempFile must be a name whose
  // content nobody needs.
  fs::rename(data, temp, ec);
  if (ec) return fmt::format("Soubor {} nelze přejmenovat na {}: {}", dataFile, tempFile, ec.message());
  fs::rename(backup, data, ec);
  if (ec) {
    const std::string why = ec.message();
    std::error_code back;
    // The undo reports into its own error code, and the text returned names the failure that
    // stopped the swap.
    fs::rename(temp, data, back);
    return fmt::format("Soubor {} nelze přejmenovat na {}: {}", backupFile, dataFile, why);
  }
  fs::rename(temp, backup, ec);
  if (ec) {
    const std::string why = ec.message();
    std::error_code back;
    fs::rename(data, backup, back);
    // Only once the old backup has left the data name; otherwise this rename would overwrite it
    // with the old data file.
    if (!back) fs::rename(temp, data, back);
    return fmt::format("Soubor {} nelze přejmenovat na {}: {}", tempFile, backupFile, why);
  }
  return {};
}

}  // namespace sulka
