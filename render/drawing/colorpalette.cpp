/*
 * Converts between 16-bit colour codes and window colours and keeps the global palette that gives
 * the codes from 0 up their meaning. CreateDefaultPalette has to run first: without a palette such
 * codes give 0 and a loaded file changes no colours. A palette file passes from bytes through
 * decoding and line parsing into a list of entries, and the palette is emptied and refilled after
 * a successful read. A colour's index is its position, so the order of additions decides what
 * stored codes show.
 */
#include "render/drawing/colorpalette.h"
#include "core/elements/classbuilder.h"

#include "core/base/fileio.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <fmt/format.h>

#include "core/elements/catalogue.h"
#include "core/base/exceptions.h"
#include "core/base/numtext.h"
#include "core/base/paths.h"
#include "core/base/strutil.h"
#include "core/base/text.h"
#include "core/elements/valueelements.h"
#include "geometry/wcs.h"

namespace sulka {

namespace {

const char kUnit[] = "R_Palette";

// Can become null when the palette's holder frees it, so the functions below fetch the pointer
// anew and test it before use.
ElementRef<TColorPalette> gPalette;
std::string gPaletteFileName;

// Shown as the full component: the five stored bits of 255 read back as 248.
uint8_t FromFiveBits(unsigned bits) {
  // The mask drops the neighbouring fields, so callers pass the code merely shifted. For example
  // 16 gives 128, while 31 gives 248 and is returned as 255.
  const unsigned v = (bits & 31u) << 3;
  return static_cast<uint8_t>(v == 248 ? 255 : v);
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// A whole integer at pos after blanks: sign and digits, then a blank or the
// end of the line.
bool ReadLineInteger(std::string_view line, size_t& pos, int& value) {
  while (pos < line.size() && IsBlank(line[pos])) ++pos;
  size_t start = pos;
  // std::from_chars takes a minus but no plus, so the plus is stepped over here. Without the
  // second test "+-5" would be read as -5.
  if (pos < line.size() && line[pos] == '+') {
    start = ++pos;
    if (pos < line.size() && line[pos] == '-') return false;
  }
  const char* first = line.data() + start;
  const char* last = line.data() + line.size();
  auto [ptr, ec] = std::from_chars(first, last, value);
  // A number too large for an int also ends here and makes the whole line unreadable.
  if (ec != std::errc() || ptr == first) return false;
  pos = static_cast<size_t>(ptr - line.data());
  // Refuses "12a", where digits run straight into other text; pos already stands behind the number
  // for the next call.
  return pos == line.size() || IsBlank(line[pos]);
}

// The entry is written after all three numbers are read, so a refused line leaves it untouched.
// "63 0 32 Rust" gives the components 255, 0 and 128 and the name "Rust".
bool ParsePaletteLine(std::string_view line, PaletteFileEntry& entry) {
  size_t pos = 0;
  int rgb[3] = {0, 0, 0};
  for (int& v : rgb)
    if (!ReadLineInteger(line, pos, v)) return false;
  // The blanks that separate the name from the numbers are no part of it;
  // kept, a name saved again would gain one more leading blank each time.
  while (pos < line.size() && IsBlank(line[pos])) ++pos;
  entry.color = RGBColor(PaletteFileToComponent(rgb[0]), PaletteFileToComponent(rgb[1]),
                         PaletteFileToComponent(rgb[2]));
  entry.name = std::string(line.substr(pos));
  return true;
}


}  // namespace

SULKA_DEFINE_CLASS(TColorPalette, kUnit) {
  // Neither property has a getter: setting one appends a colour, so repeated settings build the
  // palette in their order.
  b.String<nullptr, &TColorPalette::SetNextRGBColor>("NextRGBColor").Never();
  b.Integer<nullptr, &TColorPalette::SetNextColor>("NextColor").Never();
}

void RegisterPaletteModule() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TColorPalette::StaticClass());
  Services().Set<WorldPaletteService>(
      {&TColorPalette::StaticClass, []() -> TOwnerEntity* { return CreateDefaultPalette(); }});
}

// ---------------------------------------------------------------------------
// TColorPalette

void TColorPalette::AddColor(TColor color, std::string_view name) {
  SetNextElement(TIntegerElement::CreateNamed(name, color));
}

TColor TColorPalette::GetColor(int index) const {
  const TElement* e = GetElement(index);
  const auto* v = e ? e->As<TTypeElement>() : nullptr;
  // A child that is not a value element counts as black.
  return v ? v->GetAsInteger() : 0;
}

void TColorPalette::SetNextRGBColor(const std::string& text) {
  int32_t rgb[3] = {0, 0, 0};
  std::string name = "Color";
  std::string rest = text;
  // Stops at the first missing comma: "10,20" leaves blue at 0 and the name at "Color". What
  // follows the third comma is the name, further commas included.
  for (int i = 0; i < 3; ++i) {
    std::string head, tail;
    const bool more = SplitAtChar(rest, U',', head, tail);
    rgb[i] = StrToInt(head);
    if (!more) break;
    rest = tail;
    if (i == 2 && !tail.empty()) name = tail;
  }
  // Components wrap instead of being clamped as in palette files: 300 becomes 44 and -1 becomes
  // 255.
  AddColor(RGBColor(static_cast<uint8_t>(rgb[0] & 0xFF), static_cast<uint8_t>(rgb[1] & 0xFF),
                    static_cast<uint8_t>(rgb[2] & 0xFF)),
           name);
}

void TColorPalette::SetNextColor(int32_t color) { AddColor(color, fmt::format("Color {}", GetCount())); }

// ---------------------------------------------------------------------------
// The global palette and the conversions

const std::vector<TColor>& DefaultPaletteColors() {
  static const std::vector<TColor> colors = {
      RGBColor(255, 255, 255), RGBColor(0, 0, 128),   RGBColor(0, 128, 0),     RGBColor(0, 128, 128),
      RGBColor(128, 0, 0),     RGBColor(128, 0, 128), RGBColor(128, 64, 64),   RGBColor(128, 128, 128),
      RGBColor(0, 0, 255),     RGBColor(0, 255, 0),   RGBColor(0, 255, 255),   RGBColor(255, 0, 0),
      RGBColor(255, 0, 255),   RGBColor(0, 0, 0),     RGBColor(255, 255, 0),   RGBColor(192, 192, 192)};
  return colors;
}

TColorPalette* GlobalPalette() { return gPalette.get(); }

TColorPalette* CreateDefaultPalette() {
  if (TColorPalette* old = gPalette.get()) {
    // Cleared before the old palette is freed, so that nothing running during Free, and no
    // exception from it, leaves the global reference on a dying object.
    gPalette = nullptr;
    try {
      old->Free();
    } catch (...) {
      // The old palette is already out of use; the new one is made regardless.
    }
  }
  auto* palette = new TColorPalette();
  for (TColor c : DefaultPaletteColors()) palette->SetNextColor(c);
  // Set once the default colours are in, so a half-filled palette is never the global one.
  gPalette = palette;
  return palette;
}

TColor ColorCodeToColor(TColorCode code) {
  if (code < 0) {
    // -31744 gives n = 31744, which is 31 in the red field, hence pure red. The widest case,
    // -32768, gives 32768, whose three fields are all 0, hence black.
    const auto n = static_cast<uint16_t>(-static_cast<int32_t>(code));
    return RGBColor(FromFiveBits(n >> 10), FromFiveBits(n >> 5), FromFiveBits(n));
  }
  TColorPalette* palette = gPalette.get();
  if (!palette || code > palette->GetLastIndex()) return 0;
  return palette->GetColor(code);
}

TColorCode ColorToDirectCode(TColor color) {
  // Moves the upper five bits of red to bits 10-14, of green to bits 5-9 and of blue to bits 0-4.
  // RGB 255, 128, 0 gives 31744 + 512 + 0, so the code is -32256. The sum is at most 32767 and its
  // negative fits the 16-bit code.
  const int v = ((RedOf(color) & 0xF8) << 7) + ((GreenOf(color) & 0xF8) << 2) + ((BlueOf(color) & 0xF8) >> 3);
  return static_cast<TColorCode>(-v);
}

TColorCode ColorCodeToDirect(TColorCode code) {
  if (code < 0) return code;
  return ColorToDirectCode(ColorCodeToColor(code));
}

// ---------------------------------------------------------------------------
// Palette files

uint8_t PaletteFileToComponent(int value) {
  // Values outside the file's range would spill into the neighbouring
  // component of the window colour value.
  const int v = std::clamp(value, 0, 63) * 4;
  // The added 3 lets the top value 63 reach 255 instead of 252; 32 stays 128 and 33 becomes 135.
  return static_cast<uint8_t>(v > 128 ? v + 3 : v);
}

// Integer division drops the 3 added on reading, 135 / 4 = 33, so a file value survives reading
// and writing unchanged. Other components are approximated: 192 is written as 48 and reads back as
// 195.
int ComponentToPaletteFile(uint8_t component) { return component / 4; }

bool ReadPaletteFile(std::string_view fileName, std::vector<PaletteFileEntry>& entries) {
  entries.clear();
  if (fileName.empty()) return false;
  const std::string path = ResolvePath(fileName);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return false;
  std::string bytes;
  if (!ReadFileBytes(path, bytes)) return false;
  for (const std::string& line : SplitLines(Cp1250ToUtf8(bytes))) {
    PaletteFileEntry entry;
    if (ParsePaletteLine(line, entry)) entries.push_back(entry);
  }
  // True even if no line held a colour; LoadPaletteFile then leaves the palette empty.
  return true;
}

std::string PaletteFileLine(TColor color, std::string_view name) {
  // A line break inside a name would start a line of its own, read back as
  // one more colour that shifts every code after it.
  std::string oneLine(name);
  std::replace_if(oneLine.begin(), oneLine.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
  return fmt::format("{:>3} {:>3} {:>3} {}", ComponentToPaletteFile(RedOf(color)),
                     ComponentToPaletteFile(GreenOf(color)), ComponentToPaletteFile(BlueOf(color)), oneLine);
}

void WritePaletteFile(std::string_view fileName, const std::vector<PaletteFileEntry>& entries) {
  std::string text;
  for (const PaletteFileEntry& e : entries) {
    text += PaletteFileLine(e.color, e.name);
    text += "\r\n";
  }
  // The full text is built and encoded before the file is replaced in one call.
  ReplaceFileContents(ResolvePath(fileName), Utf8ToCp1250(text));
}

void LoadPaletteFile(std::string_view fileName) {
  if (fileName.empty()) return;
  std::vector<PaletteFileEntry> entries;
  if (!ReadPaletteFile(fileName, entries)) {
    // fileName may be a view of this very string, as when SetPaletteFileOption calls, so it must
    // not be used after the clear.
    gPaletteFileName.clear();
    return;
  }
  TColorPalette* palette = gPalette.get();
  if (!palette) return;
  // Emptying first restarts GetCount at 0, so an unnamed third colour is called "Color 2",
  // matching its index.
  palette->FreeAll();
  for (const PaletteFileEntry& e : entries)
    palette->AddColor(e.color, e.name.empty() ? fmt::format("Color {}", palette->GetCount()) : e.name);
}

const std::string& PaletteFileName() { return gPaletteFileName; }
void SetPaletteFileName(std::string_view name) { gPaletteFileName = std::string(name); }

void SetPaletteFileOption(std::string_view value) {
  // Stored before loading because a failed load clears the name; in the reverse order the
  // unreadable file would stay remembered.
  gPaletteFileName = ExpandPath(value);
  // The file loaded is the one remembered, so that the editor saves back to
  // the file the colours came from.
  if (!value.empty()) LoadPaletteFile(gPaletteFileName);
}

}  // namespace sulka
