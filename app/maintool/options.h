#pragma once
// The application's settings: one element whose published properties are
// the options, read from and written to section "Options" of the options
// file. Scripts reach them as WORLD.MainTool.Options.<name>.

#include <string>
#include <string_view>

#include "core/elements/element.h"
#include "core/base/codepage.h"

namespace sulka {

class TBaseOptions : public TOwnerEntity {
  SULKA_CLASS(TBaseOptions, TOwnerEntity)
 public:
  TBaseOptions() = default;
};

class TOptions : public TBaseOptions {
  SULKA_CLASS(TOptions, TBaseOptions)
 public:
  TOptions() = default;

  std::string StartScript, EndScript, ImportScript;
  std::string ImportSkupinParcelScript, ImportParcelScript, ImportREVScript, ImportZAKScript, ImportDETScript,
      ImportDetLinesScript, ImportSLUScript, ImportSRFScript, ImportTEZScript;
  std::string ExportParScript, ExportSKPScript, ExportZAKScript, ExportDETScript, ExportSLUScript,
      ExportSRFScript, ExportTEZScript;
  std::string ExportScript, EditorScript, EditorDataScript, ExportControlDirectory;
  std::string DataDirectory, ScriptDirectory, TemplateDirectory;
  std::string ProjectFile;
  bool DontViewProjectIntroDialog = false;
  bool AutoOpenLastProject = false;
  bool EditorOn = false;
  bool NewEditor = false;
  bool NewVersion = false;
  bool AutoSave = false;
  int32_t AutoSaveInterval = 0;
  bool LOG = false;
  // Switched on while a project is open, the main tool takes the project's
  // statistics then, so that the log of the day has what changes from now.
  void SetLOG(bool v);
  std::string HelpScript;

  const std::string& GetServiceDirectory() const { return serviceDirectory_; }
  // Also the process-wide folder of the symbol files.
  void SetServiceDirectory(const std::string& v);
  const std::string& GetProjectDirectory() const { return projectDirectory_; }
  // Kept resolved against the base folder; empty gives the base folder.
  void SetProjectDirectory(const std::string& v);
  std::string GetPaletteFile() const;
  // Remembers the resolved name and loads that palette into the world's.
  void SetPaletteFile(const std::string& v);
  TCodePage GetCodePage() const { return codePage_; }
  void SetCodePage(TCodePage cp);
  int32_t GetCodePageOrd() const { return static_cast<int32_t>(codePage_); }
  void SetCodePageOrd(int32_t v) { SetCodePage(static_cast<TCodePage>(v & 3)); }

  // The process-wide ones: no field here.
  bool GetRASTER() const;
  void SetRASTER(bool v);
  bool GetBDETransLiterate() const;
  void SetBDETransLiterate(bool v);
  bool GetNo_BDE() const;
  void SetNo_BDE(bool v);
  bool GetSHP_AsMavel() const;
  void SetSHP_AsMavel(bool v);

 private:
  std::string serviceDirectory_;
  std::string projectDirectory_;
  TCodePage codePage_ = TCodePage::cpIBM;
};

// Every option from section "Options" of the INI file, a missing key
// keeping the option's current value; a file that is missing reads as all
// keys missing.
void ReadOptionsFile(TElement* options, std::string_view fileName);
// Every option as text under its name; raises Exception when the file
// cannot be written (the old file then stays).
void WriteOptionsFile(TElement* options, std::string_view fileName);

// The main window's place, section "MainForm" of the options file.
struct FormPlace {
  int32_t Left = 0, Top = 0, Width = 0, Height = 0;
};
// Keys that are missing or unreadable keep the given values.
FormPlace ReadFormPlace(std::string_view fileName, FormPlace current);
// Failures are ignored: a window's place is not worth a box at quit.
void WriteFormPlace(std::string_view fileName, const FormPlace& place);

void RegisterOptionsModule();

}  // namespace sulka
