/*
 * Finds a text version block inside a program file, checks it and answers queries on it.
 * SetFileName drives the load: ReadBlock cuts out the lines between the two marks, Query finds
 * single lines, ParseHexWord turns their numbers into words, and error_ records how it ended. The
 * getters rest on that state, so they give 0 or an empty text until a load has succeeded.
 * GetProgramVersion runs the same path on the file that holds this code, and VersionBlockText
 * builds a block in the form ReadBlock looks for.
 */
#include "forestdata/codelists/util/fileversion.h"

#include <dlfcn.h>

#include <fstream>
#include <system_error>
#include <filesystem>

#include <fmt/format.h>

#include "core/base/text.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "programversion.h"

namespace sulka {

namespace {

// The marks are kept in lower case here and raised when used, so that the
// reader's own constants are never taken for a block in the file.
constexpr std::string_view kOpenLower = "\x02sulkaverinfo\x02";
// The literal is split because a hexadecimal escape takes every hex digit that follows: "\x02end"
// would swallow the "e" into the escape.
constexpr std::string_view kCloseLower = "\x02" "end\x02";
// Limits how far ReadBlock goes on reading for a closing mark. A longer block is still accepted
// when its end is already in memory.
constexpr size_t kMaxBlock = 64 * 1024;
constexpr size_t kFixedWords = 13;

// This build's own block; kept in the program file though nothing reads it
// from memory.
[[gnu::used]] const char kProgramBlock[] =
    "\x02SULKAVERINFO\x02"
    "\\=0xFEEF04BD,0x00010000," SULKA_VERSION_FIXED_MS "," SULKA_VERSION_FIXED_LS "," SULKA_VERSION_FIXED_MS
    "," SULKA_VERSION_FIXED_LS ",0x3F,0x0,0x40004,0x1,0x0,0x0,0x0\n"
    "\\VarFileInfo\\Translation=040504E2\n"
    "\\StringFileInfo\\040504E2\\CompanyName=Sulka\n"
    "\\StringFileInfo\\040504E2\\FileDescription=Sulka – GIS pro lesní hospodářství\n"
    "\\StringFileInfo\\040504E2\\FileVersion=" SULKA_VERSION_TEXT "\n"
    "\\StringFileInfo\\040504E2\\InternalName=sulka\n"
    "\\StringFileInfo\\040504E2\\LegalCopyright=\n"
    "\\StringFileInfo\\040504E2\\OriginalFilename=sulka\n"
    "\\StringFileInfo\\040504E2\\ProductName=Sulka\n"
    "\\StringFileInfo\\040504E2\\ProductVersion=" SULKA_VERSION_TEXT "\n"
    "\x02" "END\x02";

// Upper-cases a mark at run time, so the search text exists only on the heap and not as a constant
// in the program file. The \x02 bytes are not letters and stay as they are.
std::string Mark(std::string_view lower) { return AsciiUpperCase(lower); }

// None covers a file that cannot be opened as well as one without an opening mark. Truncated means
// an opening mark with no closing mark found.
enum class Found { None, Truncated, Whole };

// Looks for the block in the file without reading more than needed: the
// file is read in pieces, the block's lines are answered in `lines`.
Found ReadBlock(const std::string& file, std::string& lines) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return Found::None;
  const std::string open = Mark(kOpenLower);
  const std::string close = Mark(kCloseLower);
  std::string window;
  std::vector<char> piece(1 << 20);
  while (in) {
    in.read(piece.data(), static_cast<std::streamsize>(piece.size()));
    window.append(piece.data(), static_cast<size_t>(in.gcount()));
    const size_t at = window.find(open);
    if (at == std::string::npos) {
      // Keeps the last 13 bytes, one less than the 14-byte mark, so that a mark split between two
      // pieces is found once the next piece is appended. The window therefore never grows much
      // beyond one piece.
      if (window.size() >= open.size()) window.erase(0, window.size() - (open.size() - 1));
      continue;
    }
    std::string rest = window.substr(at + open.size());
    while (true) {
      const size_t end = rest.find(close);
      if (end != std::string::npos) {
        lines = rest.substr(0, end);
        return Found::Whole;
      }
      // Tested only after the search for the closing mark, so the last piece, whose short read
      // ends the stream, is still searched before the block counts as truncated.
      if (!in || rest.size() > kMaxBlock) return Found::Truncated;
      in.read(piece.data(), static_cast<std::streamsize>(piece.size()));
      rest.append(piece.data(), static_cast<size_t>(in.gcount()));
    }
  }
  return Found::None;
}

// Reads 1 to 8 hex digits after an optional 0x, so the value fits 32 bits without overflow. On
// failure, which includes "0x" alone, out keeps its old value.
bool ParseHexWord(std::string_view s, uint32_t& out) {
  if (s.starts_with("0x") || s.starts_with("0X")) s.remove_prefix(2);
  if (s.empty() || s.size() > 8) return false;
  uint32_t v = 0;
  for (char c : s) {
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else return false;
    v = v * 16 + static_cast<uint32_t>(d);
  }
  out = v;
  return true;
}

// The languages a version block of ours may name, as the system calls them.
const char* LanguageName(uint16_t id) {
  switch (id) {
    case 0x0405: return "Čeština";
    case 0x041B: return "Slovenčina";
    case 0x0407: return "Deutsch (Deutschland)";
    case 0x0409: return "English (United States)";
    case 0x0809: return "English (United Kingdom)";
    case 0x0415: return "Polski";
    // An unlisted id gives an empty text, which GetLanguage passes on as unknown.
    default: return "";
  }
}

}  // namespace

SULKA_DEFINE_CLASS(TFileVersion, "FileVersion") {
  using C = TFileVersion;
  // The only property with a setter: assigning it loads the file, and the others read what that
  // load left behind.
  b.String<&C::GetFileName, &C::SetFileName>("FileName");
  b.String<&C::GetError>("Error");
  b.Integer<&C::GetMajorVersion>("MajorVersion", OrdType::UWord);
  b.Integer<&C::GetMinorVersion>("MinorVersion", OrdType::UWord);
  b.Integer<&C::GetRelease>("Release", OrdType::UWord);
  b.Integer<&C::GetBuild>("Build", OrdType::UWord);
  b.Integer<&C::GetFileFlagsMask>("FileFlagsMask", OrdType::ULong);
  b.Integer<&C::GetFileFlags>("FileFlags", OrdType::ULong);
  b.String<&C::GetLanguage>("Language");
  b.String<&C::GetCompanyName>("CompanyName");
  b.String<&C::GetFileDescription>("FileDescription");
  b.String<&C::GetFileVersion>("FileVersion");
  b.String<&C::GetInternalName>("InternalName");
  b.String<&C::GetLegalCopyright>("LegalCopyright");
  b.String<&C::GetOriginalFilename>("OriginalFilename");
  b.String<&C::GetProductName>("ProductName");
  b.String<&C::GetProductVersion>("ProductVersion");
}

// Drops the loaded data but leaves fileName_ and error_ alone, so SetFileName can set the reason
// first and release afterwards.
void TFileVersion::Release() {
  block_.clear();
  fixed_.clear();
  language_ = codePage_ = 0;
}

// Each way out either sets error_ or, on full success, leaves it empty. The old data goes first,
// so a failed load never shows values of the previous file.
void TFileVersion::SetFileName(const std::string& name) {
  fileName_ = name;
  Release();
  std::string lines;
  switch (ReadBlock(name, lines)) {
    case Found::None:
      error_ = "InfoSize=0";
      return;
    case Found::Truncated:
      error_ = "No FileVersionInfo";
      return;
    case Found::Whole:
      break;
  }
  if (lines.empty()) {
    error_ = "InfoSize=0";
    return;
  }
  block_ = std::move(lines);
  std::string value;
  // A block without the root value cannot be used: it counts as one with
  // an empty root, so nothing reads a block that has no numbers.
  if (!Query("\\", value) || value.empty()) {
    error_ = "No FixedInfo";
    Release();
    return;
  }
  std::vector<uint32_t> words;
  size_t from = 0;
  // The <= lets a trailing comma yield one last empty piece, which ParseHexWord refuses. For
  // "0x3F,0x0" from goes 0, 5, 9 and stops past size 8 with two words.
  while (from <= value.size()) {
    const size_t comma = std::min(value.find(',', from), value.size());
    uint32_t w = 0;
    if (!ParseHexWord(std::string_view(value).substr(from, comma - from), w)) {
      // One bad word empties the list, so the count check below reports it as a bad size.
      words.clear();
      break;
    }
    words.push_back(w);
    from = comma + 1;
  }
  if (words.size() != kFixedWords) {
    error_ = "Bad size of FixedInfo";
    Release();
    return;
  }
  fixed_ = std::move(words);
  error_.clear();
  uint32_t pair = 0;
  // Only the first 8 digits count, so further translations are ignored. 040504E2 splits into
  // language 0x0405 and code page 0x04E2, which is 1250.
  if (!Query("\\VarFileInfo\\Translation", value) || value.size() < 8 ||
      !ParseHexWord(std::string_view(value).substr(0, 8), pair)) {
    error_ = "No Language Info";
    Release();
    return;
  }
  language_ = static_cast<uint16_t>(pair >> 16);
  codePage_ = static_cast<uint16_t>(pair & 0xFFFF);
}

// Takes the first line that is the path followed directly by "=". That is why the path "\" matches
// only the root line and not "\VarFileInfo...", although both begin with it. The comparison is
// exact in case, the value may itself contain "=", and value is untouched when nothing matches.
bool TFileVersion::Query(std::string_view path, std::string& value) const {
  size_t from = 0;
  while (from < block_.size()) {
    size_t end = block_.find('\n', from);
    if (end == std::string::npos) end = block_.size();
    const std::string_view line = std::string_view(block_).substr(from, end - from);
    if (line.size() > path.size() && line[path.size()] == '=' && line.substr(0, path.size()) == path) {
      value = std::string(line.substr(path.size() + 1));
      return true;
    }
    from = end + 1;
  }
  return false;
}

// The index is not checked, so callers must stay within 0 to 12.
uint32_t TFileVersion::Fixed(int index) const {
  return error_.empty() && fixed_.size() == kFixedWords ? fixed_[static_cast<size_t>(index)] : 0;
}

// Two 16-bit numbers share a word: 0x00030001 gives 3 for the high half and 1 for the low.
uint16_t TFileVersion::Word(int index, bool high) const {
  const uint32_t w = Fixed(index);
  return static_cast<uint16_t>(high ? w >> 16 : w & 0xFFFF);
}

std::string TFileVersion::InfoString(std::string_view item) const {
  if (!error_.empty() || block_.empty()) return {};
  std::string value;
  // The ids are written as four upper-case hex digits each, giving "040504E2" for this build's own
  // block. A block must spell them the same way, since Query compares exactly.
  if (!Query(fmt::format("\\StringFileInfo\\{:04X}{:04X}\\{}", language_, codePage_, item), value)) return {};
  // For example, this build's block has an empty LegalCopyright, so the answer is "No
  // LegalCopyright".
  if (value.empty()) return "No " + std::string(item);
  return value;
}

std::string TFileVersion::GetLanguage() const {
  if (!error_.empty() || block_.empty()) return {};
  return LanguageName(language_);
}

// ReadBlock gives the same lines back as long as they do not contain the closing mark themselves.
std::string VersionBlockText(std::string_view lines) {
  return Mark(kOpenLower) + std::string(lines) + Mark(kCloseLower);
}

std::string GetProgramVersion() {
  // The block lies in the file this code was linked into: the program, or
  // the shared library a build of shared libraries loads.
  Dl_info info{};
  // For the main program the name can be the one it was started with, which may not open from the
  // current folder. An empty version then leads on to the /proc link below.
  if (dladdr(static_cast<const void*>(kProgramBlock), &info) && info.dli_fname && *info.dli_fname) {
    TFileVersion version;
    version.SetFileName(info.dli_fname);
    if (std::string found = version.GetFileVersion(); !found.empty()) return found;
  }
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  TFileVersion version;
  // When the link cannot be read the name is empty, nothing loads and the version is empty.
  version.SetFileName(ec ? std::string() : exe.string());
  return version.GetFileVersion();
}

void RegisterFileVersionModule() {
  const ElementClass& cls = TFileVersion::StaticClass();
  // The check by name makes repeated calls harmless.
  if (!FindElementClass(cls.Name)) RegisterElementClass(cls);
}

}  // namespace sulka
