#pragma once
// INI files: "[Section]" lines, "Key=value" lines and ";" comment lines.
// The files are shared with Windows programs, so they are code page 1250 on
// disk, lines end CR LF when written (CR LF or LF are read), and section and
// key names compare without regard to case. Values lose the blanks around
// them and one pair of enclosing quotes when read, as Windows reads them.
//
// Scripts reach INI files through TIniFileTool; other code uses IniFile.

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/tools/tool.h"
#include "core/elements/valueelements.h"

namespace sulka {

// One INI file read whole into memory. Changes stay in memory until Save,
// which writes a complete new file beside the old one and only then puts it
// in the old one's place.
class IniFile {
 public:
  // The name may be written the Windows way; it is resolved (ResolvePath).
  // A missing file reads as an empty one.
  explicit IniFile(std::string_view fileName);

  // Whether the file existed (as a file, not a folder) when it was read.
  bool FileExists() const { return exists_; }
  const std::string& Path() const { return path_; }

  bool SectionExists(std::string_view section) const;
  // False (value untouched) when the section or the key is missing.
  bool ReadValue(std::string_view section, std::string_view key, std::string& value) const;
  std::string ReadString(std::string_view section, std::string_view key, std::string_view def) const;
  // The keys of the section in file order, each once, with the value
  // ReadValue gives for it.
  std::vector<std::pair<std::string, std::string>> ReadSection(std::string_view section) const;

  // Replaces the first line of the key, or adds one at the end of the
  // section; a missing section is added at the end of the file. Raises
  // Exception for a key the file cannot hold (starting with "[" or ";", or
  // holding "=") and for a section name holding "]".
  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  // Takes the section out with every line of it (all its headers when it
  // is there more than once); false when the file could not be read, as
  // the rest of it would be lost with the section.
  bool EraseSection(std::string_view section);
  // Whether the file exists but could not be read.
  bool Unreadable() const { return unreadable_; }
  // Writes the file when something changed. Raises Exception when it
  // cannot; the file on disk then stays as it was.
  void Save();

 private:
  // Index of the first line of the section's header, -1 when missing.
  int FindSection(std::string_view section) const;
  // One past the section's last line (the next header or the end).
  size_t SectionEnd(size_t header) const;

  std::string path_;
  std::vector<std::string> lines_;  // UTF-8, without line ends
  bool exists_ = false;
  bool unreadable_ = false;  // the file exists but could not be read
  bool changed_ = false;
};

// The file an INI name stands for: a name that names no existing file and
// has no folder part is taken from the Windows folder (GetWindowsDir) when
// the file exists there; any other name is kept.
std::string LocateIniFile(std::string_view fileName);

class TIniFileTool : public TTool {
  SULKA_CLASS(TIniFileTool, TTool)
 public:
  TIniFileTool() = default;

  const std::string& GetFileName() const { return fileName_; }
  void SetFileName(std::string_view name) { fileName_ = LocateIniFile(name); }

  // Empty when the file does not exist; DefaultValue for a missing key.
  std::string GetValue() const;
  // Writes the key into an existing file; never creates the file.
  void SetValue(std::string_view value);

  // The section's keys as items named by key and holding the value; the
  // values alone as lines of a list. Nil when the file does not exist or
  // the section has no keys. The list is PreSetStringListElement when one
  // is set, otherwise a new element that the caller owns.
  TStringListElement* GetIdentsElement() const;
  TStringListElement* GetValuesElement() const;
  // Writes every item as key (item name) = value; creates the file.
  void SetValuesElement(TStringListElement* list);

  TStringListElement* GetPreSetStringListElement() const { return preset_.get(); }
  void SetPreSetStringListElement(TStringListElement* list) { preset_ = list; }

  // The tool only answers its properties.
  void DoIt() override {}

  std::string Section;
  std::string Ident;
  std::string DefaultValue;

 private:
  std::string fileName_;
  ElementRef<TStringListElement> preset_;
};

// One section of one INI file as an element: every property read or
// written on it by name (the path language, scripts) reads or writes the
// key of that name, the names of its published properties included; C++
// callers use the members. The file is opened anew for every access.
class TIniFileElement : public TElement {
  SULKA_CLASS(TIniFileElement, TElement)
 public:
  TIniFileElement() = default;

  const std::string& GetFileName() const { return fileName_; }
  // As TIniFileTool: a bare name missing here is taken from the settings
  // folder when the file is there.
  void SetFileName(std::string_view name) { fileName_ = LocateIniFile(name); }
  const std::string& GetSection() const { return section_; }
  // Kept only when the file has the section; otherwise empty.
  void SetSection(std::string_view name);
  const std::string& GetIdent() const { return ident_; }
  void SetIdent(std::string_view name) { ident_ = std::string(name); }

  // Empty when the file does not exist; DefaultValue for a missing key.
  std::string GetValue() const;
  // Writes the key into an existing file; never creates the file.
  void SetValue(std::string_view value);
  // The section's keys as items valued by the keys' values (items of
  // PreSetStringListElement not among the keys get the values of the keys
  // named like them); nil when the file does not exist or the section has
  // no key. A new list is the caller's.
  TStringListElement* GetIdentsElement() const;
  TStringListElement* GetValuesElement() const;
  // Writes every item as key = value; creates the file.
  void SetValuesElement(TStringListElement* list);
  TStringListElement* GetPreSetStringListElement() const { return preset_.get(); }
  void SetPreSetStringListElement(TStringListElement* list) { preset_ = list; }

  // Every name is a key.
  std::string GetPropertyText(std::string_view name) const override;
  void SetPropertyText(std::string_view name, std::string_view text) override;

  std::string DefaultValue;

 private:
  std::string fileName_;
  std::string section_;
  mutable std::string ident_;
  ElementRef<TStringListElement> preset_;
};

// An open INI file for scripts; T_IniWrite and T_IniRead take it as their
// input. The file is read when FileName is set and kept until the next
// FileName; every write saves it whole at once. A write the file system
// refuses (the program folder is read-only where the program is installed)
// is reported once and leaves the file as it was.
class T_IniFile : public TTool {
  SULKA_CLASS(T_IniFile, TTool)
 public:
  T_IniFile() = default;

  const std::string& GetFileName() const { return fileName_; }
  // A relative name is taken in the program folder.
  void SetFileName(std::string_view name);

  // DefaultValue without an open file.
  std::string GetValue() const;
  void SetValue(std::string_view value);
  // The section as the list "SLE", items named by key and valued by value.
  TEntity* GetSectionElement();
  // Replaces the section whole by the items of a string list (or by the
  // names of another container's children, without values), in one save.
  void SetSectionElement(TEntity* element);

  void DoIt() override {}

  std::string Section;
  std::string Ident;
  std::string DefaultValue;

 private:
  // The child list "SLE", made on first use.
  TStringListElement* SectionList();
  // Saves the file; a refusal is reported and the file read again, so the
  // tool answers what the file holds.
  void SaveOrReport();

  std::string fileName_;
  std::unique_ptr<IniFile> ini_;
};

// Writes Value to Ident in Section of the T_IniFile that is its input.
class T_IniWrite : public TTool {
  SULKA_CLASS(T_IniWrite, TTool)
 public:
  T_IniWrite() = default;
  void DoIt() override;
  std::string GetArgumentName(int index) override;

  std::string Section;
  std::string Ident;
  std::string Value;
};

// Reads Ident in Section of the T_IniFile that is its input into Result.
class T_IniRead : public TResultTool {
  SULKA_CLASS(T_IniRead, TResultTool)
 public:
  T_IniRead() = default;
  void DoIt() override;
  std::string GetArgumentName(int index) override;

  std::string Section;
  std::string Ident;
  std::string Value;  // kept, never used
  std::string DefaultValue;
};

void RegisterIniFileModule();
// The INI element and the INI tools; registered after every earlier class
// so that their numbers stay.
void RegisterIniElementModule();

}  // namespace sulka
