#pragma once
// The version information of a program file: the numbers and text items
// the build writes into every executable as a version block (see
// programversion.h.in), read back from a file by name. The program shows
// its own version with it; the plug-in loader reads plug-ins' versions.
//
// The block is text: the opening mark, lines "<query path>=<value>" and
// the closing mark. The query paths are those of the version-information
// queries ("\" the fixed information as 13 words in hexadecimal separated
// by ",", "\VarFileInfo\Translation" the language and code page as
// 4 hexadecimal digits each, "\StringFileInfo\<lang><cp>\<item>" the text
// items).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/elements/element.h"

namespace sulka {

class TFileVersion : public TElement {
  SULKA_CLASS(TFileVersion, TElement)
 public:
  TFileVersion() = default;

  const std::string& GetFileName() const { return fileName_; }
  // Loads the version block of the file; failures only set Error.
  void SetFileName(const std::string& name);
  // Empty when a usable block is held, else the reason.
  const std::string& GetError() const { return error_; }

  uint16_t GetMajorVersion() const { return Word(2, true); }
  uint16_t GetMinorVersion() const { return Word(2, false); }
  uint16_t GetRelease() const { return Word(3, true); }
  uint16_t GetBuild() const { return Word(3, false); }
  uint32_t GetFileFlagsMask() const { return Fixed(6); }
  uint32_t GetFileFlags() const { return Fixed(7); }

  // The item of the first translation's string table; "No <item>" when it
  // is present but empty; empty when missing or while Error is not empty.
  std::string InfoString(std::string_view item) const;
  // The name of the first translation's language; empty when unknown.
  std::string GetLanguage() const;

  std::string GetCompanyName() const { return InfoString("CompanyName"); }
  std::string GetFileDescription() const { return InfoString("FileDescription"); }
  std::string GetFileVersion() const { return InfoString("FileVersion"); }
  std::string GetInternalName() const { return InfoString("InternalName"); }
  std::string GetLegalCopyright() const { return InfoString("LegalCopyright"); }
  std::string GetOriginalFilename() const { return InfoString("OriginalFilename"); }
  std::string GetProductName() const { return InfoString("ProductName"); }
  std::string GetProductVersion() const { return InfoString("ProductVersion"); }

  int32_t BlockSize() const { return static_cast<int32_t>(block_.size()); }

 private:
  void Release();
  // The value of a query path in the held block; false when it has none.
  bool Query(std::string_view path, std::string& value) const;
  uint32_t Fixed(int index) const;
  uint16_t Word(int index, bool high) const;

  std::string fileName_;
  std::string error_ = "Empty FileName";
  std::string block_;             // the block's lines; empty when none is held
  std::vector<uint32_t> fixed_;   // 13 words when usable
  uint16_t language_ = 0;
  uint16_t codePage_ = 0;
};

// The version block as a file holds it, for the build and for tests.
std::string VersionBlockText(std::string_view lines);
// The FileVersion text of the running program's own file.
std::string GetProgramVersion();

void RegisterFileVersionModule();

}  // namespace sulka
