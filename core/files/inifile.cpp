#include "core/files/inifile.h"
#include "core/elements/classbuilder.h"

#include "core/base/fileio.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unordered_set>

#include <fmt/format.h>

#include "core/elements/catalogue.h"
#include "core/base/exceptions.h"
#include "core/base/paths.h"
#include "core/base/text.h"
#include "core/elements/valueelements.h"
#include "platform/ui.h"

namespace sulka {

namespace fs = std::filesystem;

namespace {

const char kUnit[] = "E_IniFile";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

bool IsRegularFile(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::is_regular_file(path, ec);
}

// The section name of a header line; false for any other line.
bool HeaderName(std::string_view line, std::string_view& name) {
  line = Trim(line);
  if (line.empty() || line.front() != '[') return false;
  line.remove_prefix(1);
  const size_t close = line.find(']');
  name = Trim(line.substr(0, close));
  return true;
}

// The key and the raw value of a key line; false for blank and comment
// lines. A line without "=" is a key without a value.
bool KeyLine(std::string_view line, std::string_view& key, std::string_view& value) {
  line = Trim(line);
  if (line.empty() || line.front() == ';') return false;
  const size_t eq = line.find('=');
  key = Trim(line.substr(0, eq));
  value = eq == std::string_view::npos ? std::string_view() : Trim(line.substr(eq + 1));
  return true;
}

std::string Unquoted(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
    value = value.substr(1, value.size() - 2);
  return std::string(value);
}

// A line break inside a name or value would start a new line of the file
// and so a key or section nobody wrote.
std::string OneLine(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c == '\r' || c == '\n') c = ' ';
  return out;
}

// A section or key name as the file holds it. Line breaks become blanks
// before the blanks around the name go: the other way round, "a\r" would be
// written as the key "a " that no read finds (and a new line at every
// write), and "\r[x" would slip past the checks and read back as a header.
std::string StoredName(std::string_view name) { return std::string(Trim(OneLine(name))); }

// What the INI element and TIniFileTool share: each access opens the file
// anew.

std::string ReadKey(const std::string& file, std::string_view section, std::string_view key,
                    std::string_view def) {
  const IniFile ini(file);
  if (!ini.FileExists()) return {};
  return ini.ReadString(section, key, def);
}

// Only into a file that exists.
void WriteKey(const std::string& file, std::string_view section, std::string_view key, std::string_view value) {
  IniFile ini(file);
  if (!ini.FileExists()) return;
  ini.WriteString(section, key, value);
  ini.Save();
}

TStringListElement* ListToFill(TStringListElement* preset) { return preset ? preset : new TStringListElement(); }

// Nil when the file does not exist or the section has no key.
std::vector<std::pair<std::string, std::string>> SectionItems(const IniFile& ini, std::string_view section) {
  if (!ini.FileExists()) return {};
  return ini.ReadSection(section);
}

TStringListElement* SectionValues(const std::string& file, std::string_view section, TStringListElement* preset) {
  const IniFile ini(file);
  const auto items = SectionItems(ini, section);
  if (items.empty()) return nullptr;
  std::vector<std::string> values;
  values.reserve(items.size());
  for (const auto& item : items) values.push_back(item.second);
  TStringListElement* list = ListToFill(preset);
  list->NextStringList(values);
  return list;
}

// Creates the file.
void WriteItems(const std::string& file, std::string_view section, const TStringListElement* list) {
  if (!list || list->GetCount() == 0) return;
  IniFile ini(file);
  for (int i = 0; i < list->GetCount(); ++i) ini.WriteString(section, list->GetItemName(i), list->GetValue(i));
  ini.Save();
}


}  // namespace

// ---------------------------------------------------------------------------
// IniFile

IniFile::IniFile(std::string_view fileName) : path_(ResolvePath(fileName)) {
  exists_ = IsRegularFile(path_);
  if (!exists_) return;
  std::string bytes;
  if (!ReadFileBytes(path_, bytes)) {
    unreadable_ = true;
    return;
  }
  lines_ = SplitLines(Cp1250ToUtf8(bytes));
}

int IniFile::FindSection(std::string_view section) const {
  const std::string wanted = StoredName(section);
  std::string_view name;
  for (size_t i = 0; i < lines_.size(); ++i)
    if (HeaderName(lines_[i], name) && SameTextUpper(name, wanted)) return static_cast<int>(i);
  return -1;
}

size_t IniFile::SectionEnd(size_t header) const {
  std::string_view name;
  size_t i = header + 1;
  while (i < lines_.size() && !HeaderName(lines_[i], name)) ++i;
  return i;
}

bool IniFile::SectionExists(std::string_view section) const { return FindSection(section) >= 0; }

bool IniFile::ReadValue(std::string_view section, std::string_view key, std::string& value) const {
  const int header = FindSection(section);
  if (header < 0) return false;
  const size_t end = SectionEnd(static_cast<size_t>(header));
  const std::string wanted = StoredName(key);
  std::string_view k, v;
  for (size_t i = static_cast<size_t>(header) + 1; i < end; ++i) {
    if (KeyLine(lines_[i], k, v) && SameTextUpper(k, wanted)) {
      value = Unquoted(v);
      return true;
    }
  }
  return false;
}

std::string IniFile::ReadString(std::string_view section, std::string_view key, std::string_view def) const {
  std::string value(def);
  ReadValue(section, key, value);
  return value;
}

std::vector<std::pair<std::string, std::string>> IniFile::ReadSection(std::string_view section) const {
  std::vector<std::pair<std::string, std::string>> out;
  const int header = FindSection(section);
  if (header < 0) return out;
  const size_t end = SectionEnd(static_cast<size_t>(header));
  std::string_view k, v;
  // Keys seen, upper-cased: a section of many keys would otherwise cost
  // the square of their number.
  std::unordered_set<std::string> seen;
  for (size_t i = static_cast<size_t>(header) + 1; i < end; ++i) {
    if (!KeyLine(lines_[i], k, v)) continue;
    if (seen.insert(UpperCase(k)).second) out.emplace_back(std::string(k), Unquoted(v));
  }
  return out;
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  const std::string sectionName = StoredName(section);
  const std::string keyName = StoredName(key);
  const std::string text = OneLine(value);
  // The file has no way to quote these: a key starting with "[" would read
  // back as a section header (moving the keys after it into a section
  // nobody wrote), one starting with ";" as a comment, one holding "=" as a
  // shorter key; a section holding "]" as another section. Each write would
  // add a line that no read finds.
  if (sectionName.find(']') != std::string::npos)
    throw Exception(fmt::format("Sekci \"{}\" nelze zapsat do souboru {}", sectionName, path_));
  if (keyName.find('=') != std::string::npos || (!keyName.empty() && (keyName[0] == '[' || keyName[0] == ';')))
    throw Exception(fmt::format("Klíč \"{}\" nelze zapsat do souboru {}", keyName, path_));
  changed_ = true;
  const int header = FindSection(sectionName);
  if (header < 0) {
    if (!lines_.empty() && !Trim(lines_.back()).empty()) lines_.emplace_back();
    lines_.push_back("[" + sectionName + "]");
    lines_.push_back(keyName + "=" + text);
    return;
  }
  const size_t end = SectionEnd(static_cast<size_t>(header));
  std::string_view k, v;
  for (size_t i = static_cast<size_t>(header) + 1; i < end; ++i) {
    if (KeyLine(lines_[i], k, v) && SameTextUpper(k, keyName)) {
      lines_[i] = std::string(k) + "=" + text;  // the key keeps its spelling
      return;
    }
  }
  // After the section's last line that is not blank, so that the blank
  // line before the next section stays where it is.
  size_t at = end;
  while (at > static_cast<size_t>(header) + 1 && Trim(lines_[at - 1]).empty()) --at;
  lines_.insert(lines_.begin() + static_cast<long>(at), keyName + "=" + text);
}

bool IniFile::EraseSection(std::string_view section) {
  if (unreadable_) return false;
  for (int header = FindSection(section); header >= 0; header = FindSection(section)) {
    const size_t from = static_cast<size_t>(header);
    lines_.erase(lines_.begin() + static_cast<long>(from), lines_.begin() + static_cast<long>(SectionEnd(from)));
    changed_ = true;
  }
  return true;
}

void IniFile::Save() {
  if (!changed_) return;
  // Writing what little was understood of an unreadable file would lose the rest.
  if (unreadable_) throw Exception(fmt::format("Cannot read file \"{}\"", path_));
  std::string text;
  for (const std::string& line : lines_) {
    text += line;
    text += "\r\n";
  }
  ReplaceFileContents(path_, Utf8ToCp1250(text));
  exists_ = true;
  changed_ = false;
}

std::string LocateIniFile(std::string_view fileName) {
  if (fileName.empty() || IsRegularFile(ResolvePath(fileName))) return std::string(fileName);
  if (fileName.find_first_of("\\/:") != std::string_view::npos) return std::string(fileName);
  std::string candidate = GetWindowsDir();
  AddBackslash(candidate);
  candidate += fileName;
  return IsRegularFile(ResolvePath(candidate)) ? candidate : std::string(fileName);
}

// ---------------------------------------------------------------------------
// TIniFileTool

SULKA_DEFINE_CLASS(TIniFileTool, kUnit) {
  b.String<&TIniFileTool::GetFileName, &TIniFileTool::SetFileName>("FileName");
  b.String<&TIniFileTool::Section, &TIniFileTool::Section>("Section");
  b.String<&TIniFileTool::Ident, &TIniFileTool::Ident>("Ident");
  b.String<&TIniFileTool::DefaultValue, &TIniFileTool::DefaultValue>("DefaultValue");
  // Reading and writing these touch the file, so they are never stored.
  b.String<&TIniFileTool::GetValue, &TIniFileTool::SetValue>("Value").Never();
  b.Object<TStringListElement, &TIniFileTool::GetIdentsElement>("IdentsElement").Never();
  b.Object<TStringListElement, &TIniFileTool::GetValuesElement, &TIniFileTool::SetValuesElement>("ValuesElement")
      .Never();
  b.Object<TStringListElement, &TIniFileTool::GetPreSetStringListElement,
           &TIniFileTool::SetPreSetStringListElement>("PreSetStringListElement");
}

void RegisterIniFileModule() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TIniFileTool::StaticClass());
}

std::string TIniFileTool::GetValue() const { return ReadKey(fileName_, Section, Ident, DefaultValue); }

void TIniFileTool::SetValue(std::string_view value) { WriteKey(fileName_, Section, Ident, value); }

TStringListElement* TIniFileTool::GetIdentsElement() const {
  const IniFile ini(fileName_);
  const auto items = SectionItems(ini, Section);
  if (items.empty()) return nullptr;
  TStringListElement* list = ListToFill(preset_.get());
  for (const auto& [key, value] : items) list->AddValue(key, value);
  return list;
}

TStringListElement* TIniFileTool::GetValuesElement() const { return SectionValues(fileName_, Section, preset_.get()); }

void TIniFileTool::SetValuesElement(TStringListElement* list) { WriteItems(fileName_, Section, list); }

// ---------------------------------------------------------------------------
// TIniFileElement

// Its published properties are only reached by C++ and by object files:
// by name, every one of them is a key of the section.
SULKA_DEFINE_CLASS(TIniFileElement, kUnit) {
  using C = TIniFileElement;
  b.String<&C::GetFileName, &C::SetFileName>("FileName");
  b.String<&C::GetSection, &C::SetSection>("Section");
  b.String<&C::GetIdent, &C::SetIdent>("Ident");
  b.String<&C::DefaultValue, &C::DefaultValue>("DefaultValue");
  b.String<&C::GetValue, &C::SetValue>("Value").Never();
  b.Object<TStringListElement, &C::GetIdentsElement>("IdentsElement").Never();
  b.Object<TStringListElement, &C::GetValuesElement, &C::SetValuesElement>("ValuesElement").Never();
  b.Object<TStringListElement, &C::GetPreSetStringListElement, &C::SetPreSetStringListElement>(
      "PreSetStringListElement");
}

void TIniFileElement::SetSection(std::string_view name) {
  section_ = std::string(name);
  if (!IniFile(fileName_).SectionExists(section_)) section_.clear();
}

std::string TIniFileElement::GetValue() const { return ReadKey(fileName_, section_, ident_, DefaultValue); }

void TIniFileElement::SetValue(std::string_view value) { WriteKey(fileName_, section_, ident_, value); }

TStringListElement* TIniFileElement::GetIdentsElement() const {
  const IniFile ini(fileName_);
  const auto items = SectionItems(ini, section_);
  if (items.empty()) return nullptr;
  TStringListElement* list = ListToFill(preset_.get());
  for (const auto& item : items) list->AddValue(item.first, {});
  for (int i = 0; i < list->GetCount(); ++i) list->SetValue(i, ini.ReadString(section_, list->GetItemName(i), ""));
  return list;
}

TStringListElement* TIniFileElement::GetValuesElement() const {
  return SectionValues(fileName_, section_, preset_.get());
}

void TIniFileElement::SetValuesElement(TStringListElement* list) { WriteItems(fileName_, section_, list); }

std::string TIniFileElement::GetPropertyText(std::string_view name) const {
  ident_ = std::string(name);
  return GetValue();
}

void TIniFileElement::SetPropertyText(std::string_view name, std::string_view text) {
  ident_ = std::string(name);
  // As a published property written by name: the failure is reported.
  try {
    SetValue(text);
  } catch (const std::exception& e) {
    Report(e.what());
  }
}

// ---------------------------------------------------------------------------
// T_IniFile, T_IniWrite, T_IniRead

SULKA_DEFINE_CLASS(T_IniFile, kUnit) {
  using C = T_IniFile;
  b.String<&C::GetFileName, &C::SetFileName>("FileName");
  b.String<&C::Section, &C::Section>("Section");
  b.String<&C::Ident, &C::Ident>("Ident");
  b.String<&C::DefaultValue, &C::DefaultValue>("DefaultValue");
  b.String<&C::GetValue, &C::SetValue>("Value").Never();
  b.Object<TEntity, &C::GetSectionElement, &C::SetSectionElement>("SectionElement").Never();
}

void T_IniFile::SetFileName(std::string_view name) {
  ini_.reset();
  fileName_ = ExpandPath(name);
  ini_ = std::make_unique<IniFile>(fileName_);
}

std::string T_IniFile::GetValue() const {
  if (!ini_) return DefaultValue;
  return ini_->ReadString(Section, Ident, DefaultValue);
}

void T_IniFile::SaveOrReport() {
  try {
    ini_->Save();
  } catch (const Exception& e) {
    Report(fmt::format("Do souboru INI \"{}\" nelze zapisovat: {}", fileName_, e.what()));
    ini_ = std::make_unique<IniFile>(fileName_);
  }
}

void T_IniFile::SetValue(std::string_view value) {
  if (!ini_) return;
  try {
    ini_->WriteString(Section, Ident, value);
  } catch (const Exception& e) {
    Report(e.what());
    return;
  }
  SaveOrReport();
}

TStringListElement* T_IniFile::SectionList() {
  auto* list = dynamic_cast<TStringListElement*>(FindElementByName("SLE"));
  if (!list) {
    list = new TStringListElement();
    list->SetName("SLE");
    SetNextElement(list);
  }
  return list;
}

TEntity* T_IniFile::GetSectionElement() {
  TStringListElement* list = SectionList();
  list->FreeAll();
  if (ini_)
    for (const auto& [key, value] : ini_->ReadSection(Section)) list->AddValue(key, value);
  return list;
}

void T_IniFile::SetSectionElement(TEntity* element) {
  TStringListElement* list = SectionList();
  // The items are taken before the list is emptied: the element given may
  // be the list itself.
  std::vector<std::pair<std::string, std::string>> items;
  if (auto* source = dynamic_cast<TStringListElement*>(element)) {
    for (int i = 0; i < source->GetCount(); ++i) items.emplace_back(source->GetItemName(i), source->GetValue(i));
  } else if (element) {
    for (TElement* child : element->ChildElements())
      if (child) items.emplace_back(child->GetName(), std::string());
  }
  list->FreeAll();
  if (!ini_) return;
  if (!ini_->EraseSection(Section)) Report(fmt::format("Ini section {} error!", Section));
  for (const auto& [key, value] : items) list->AddValue(key, value);
  try {
    for (const auto& [key, value] : items) ini_->WriteString(Section, key, value);
  } catch (const Exception& e) {
    // Nothing of the section is saved: a part of it would be worse.
    Report(e.what());
    ini_ = std::make_unique<IniFile>(fileName_);
    return;
  }
  SaveOrReport();
}

SULKA_DEFINE_CLASS(T_IniWrite, kUnit) {
  using C = T_IniWrite;
  b.String<&C::Section, &C::Section>("Section");
  b.String<&C::Ident, &C::Ident>("Ident");
  b.String<&C::Value, &C::Value>("Value");
}

std::string T_IniWrite::GetArgumentName(int index) {
  static const char* const kNames[] = {"Section", "Ident", "Value"};
  return index >= 0 && index < 3 ? kNames[index] : std::string();
}

void T_IniWrite::DoIt() {
  auto* ini = dynamic_cast<T_IniFile*>(GetInput());
  if (!ini) return;
  ini->Section = Section;
  ini->Ident = Ident;
  ini->SetValue(Value);
}

SULKA_DEFINE_CLASS(T_IniRead, kUnit) {
  using C = T_IniRead;
  b.String<&C::Section, &C::Section>("Section");
  b.String<&C::Ident, &C::Ident>("Ident");
  b.String<&C::Value, &C::Value>("Value");
  b.String<&C::DefaultValue, &C::DefaultValue>("DefaultValue");
}

std::string T_IniRead::GetArgumentName(int index) {
  static const char* const kNames[] = {"Section", "Ident", "DefaultValue"};
  return index >= 0 && index < 3 ? kNames[index] : std::string();
}

void T_IniRead::DoIt() {
  auto* ini = dynamic_cast<T_IniFile*>(GetInput());
  if (!ini) return;
  ini->Section = Section;
  ini->Ident = Ident;
  ini->DefaultValue = DefaultValue;
  Result = ini->GetValue();
}

void RegisterIniElementModule() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TIniFileElement::StaticClass());
  RegisterElementClass(T_IniFile::StaticClass());
  RegisterElementClass(T_IniWrite::StaticClass());
  RegisterElementClass(T_IniRead::StaticClass());
}

}  // namespace sulka
