#pragma once
// Script tools over files and folders: paths made absolute and relative,
// starting programs and opening documents, deleting, copying and testing
// files and folders, making folders, opening help and creating dBASE
// tables. Paths from scripts may be written the Windows way; every access
// goes through ResolvePath.

#include <cstdint>
#include <string>

#include "core/tools/tool.h"

namespace sulka {

class TStringListElement;

// Result: Path joined to RootPath (the program's folder when empty) unless
// it is absolute.
class TGetAbsoluteFilePath : public TResultTool {
  SULKA_CLASS(TGetAbsoluteFilePath, TResultTool)
 public:
  TGetAbsoluteFilePath() = default;
  std::string Path;
  std::string RootPath;
  void DoIt() override;
  std::string GetArgumentName(int index) override;
};

// Result: an absolute Path without the base RootPath (the program's folder
// when empty) when it begins with it, compared without regard to case and
// with "\" and "/" alike; otherwise Path as it is. A path is absolute when
// it holds ":" (a drive) or begins with "/".
class TGetRelativeFilePath : public TGetAbsoluteFilePath {
  SULKA_CLASS(TGetRelativeFilePath, TGetAbsoluteFilePath)
 public:
  TGetRelativeFilePath() = default;
  void DoIt() override;
};

// Starts the program FileName with Params as its one argument, without
// waiting; without FileName opens Params (an existing file or folder, or a
// URL with a scheme) with the desktop's program for it. Never a shell.
class TRunProcess : public TTool {
  SULKA_CLASS(TRunProcess, TTool)
 public:
  TRunProcess() = default;
  std::string FileName;
  std::string Params;
  void DoIt() override;
  std::string GetArgumentName(int index) override;
};

// Deletes the file FileName when it exists.
class TDeleteFile : public TResultTool {
  SULKA_CLASS(TDeleteFile, TResultTool)
 public:
  TDeleteFile() = default;
  std::string FileName;
  void DoIt() override;
  std::string GetArgumentName(int) override { return "FileName"; }
};

// Copies FileName to FileName1. Result and Error: "" and 0 on success, "1"
// for a missing source, "2" when the source cannot be read, "3" when the
// target cannot be written (or is the source itself). The copy goes to a
// temporary file beside the target, renamed over it when whole; files
// larger than ProgressSize bytes show progress.
class TCopyFile : public TDeleteFile {
  SULKA_CLASS(TCopyFile, TDeleteFile)
 public:
  TCopyFile() = default;
  std::string FileName1;
  int32_t ProgressSize = 0;
  void DoIt() override;
  std::string GetArgumentName(int index) override;
};

// Result: "true" when the file FileName exists, else "false".
class TFileExists : public TDeleteFile {
  SULKA_CLASS(TFileExists, TDeleteFile)
 public:
  TFileExists() = default;
  void DoIt() override;
};

// Result: "true" when the folder FileName exists, else "false".
class TDirectoryExists : public TDeleteFile {
  SULKA_CLASS(TDirectoryExists, TDeleteFile)
 public:
  TDirectoryExists() = default;
  void DoIt() override;
};

// Copies the folder Directory with everything in it into the existing
// folder Directory1 (as Directory1/<name of Directory>). Result: "0" done,
// "1" no source, "2" no target, "3" a target inside the source, "4" a tree
// larger than a folder listing holds (nothing copied), "5" a file that could
// not be copied (the rest is copied).
class TCopyDirectory : public TResultTool {
  SULKA_CLASS(TCopyDirectory, TResultTool)
 public:
  TCopyDirectory() = default;
  std::string Directory;
  std::string Directory1;
  void DoIt() override;
  std::string GetArgumentName(int index) override;
};

// Result: "0" when Directory exists or could be made with its missing
// parents, else "1".
class TForceDirectories : public TResultTool {
  SULKA_CLASS(TForceDirectories, TResultTool)
 public:
  TForceDirectories() = default;
  std::string Directory;
  void DoIt() override;
  std::string GetArgumentName(int) override { return "Directory"; }
};

// Opens the compiled help file FileName with the desktop's help viewer.
class THTMLHelp : public TResultTool {
  SULKA_CLASS(THTMLHelp, TResultTool)
 public:
  THTMLHelp() = default;
  std::string FileName;
  void DoIt() override;
  std::string GetArgumentName(int) override { return "FileName"; }
};

// Creates the dBASE table TableName from the field definitions given as
// NextFieldDef ("NAME,C,20" or "NAME,N,10,2"), kept in the child list
// "DBF_Def", or from the structure of the template CRTFileName (a text
// naming ".DBF" or ".CRT" given as NextFieldDef becomes the template).
// Result: Error as text: 0 done, 1 no table name or no fields, 2 the
// template failed, 3 a definition dBASE cannot hold.
class TCreateTable : public TResultTool {
  SULKA_CLASS(TCreateTable, TResultTool)
 public:
  TCreateTable() = default;
  std::string TableName;
  std::string CRTFileName;
  const std::string& GetNextFieldDef() const { return lastDef_; }
  void SetNextFieldDef(const std::string& text);
  TStringListElement* GetDefinitions();
  void DoIt() override;
  std::string GetArgumentName(int index) override { return index == 0 ? "TableName" : "NextFieldDef"; }

 private:
  std::string lastDef_;
};

void RegisterFileToolsModule();

}  // namespace sulka
