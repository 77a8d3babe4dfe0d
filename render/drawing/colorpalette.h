#pragma once
// Colour codes and the colour palette.
//
// Every colour stored in the model is a 16-bit colour code, never a window
// colour value: a negative code is a direct colour -(R5 << 10 | G5 << 5 | B5)
// holding the upper five bits of each component; a code of 0 or more indexes
// the one global palette, and an index past its end is black. Codes turn
// into window colour values only when something is drawn.
//
// The palette file is a code page 1250 text, one colour per line: red, green
// and blue from 0 to 63 (a quarter of the 8-bit component), separated by
// blanks, then the colour's name.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/elements/element.h"
#include "geometry/drawstyles.h"

namespace sulka {

using TColorCode = int16_t;

// A window colour value from its components.
constexpr TColor RGBColor(uint8_t red, uint8_t green, uint8_t blue) {
  return static_cast<TColor>(static_cast<uint32_t>(red) | static_cast<uint32_t>(green) << 8 |
                             static_cast<uint32_t>(blue) << 16);
}
constexpr uint8_t RedOf(TColor c) { return static_cast<uint8_t>(c & 0xFF); }
constexpr uint8_t GreenOf(TColor c) { return static_cast<uint8_t>((c >> 8) & 0xFF); }
constexpr uint8_t BlueOf(TColor c) { return static_cast<uint8_t>((c >> 16) & 0xFF); }

// The named colours of the palette: each child is an integer value element
// named after the colour and holding its window colour value; its position
// is its palette index.
class TColorPalette : public TOwnerEntity {
  SULKA_CLASS(TColorPalette, TOwnerEntity)
 public:
  TColorPalette() = default;

  void AddColor(TColor color, std::string_view name);
  // The colour at the index; callers compare the index with GetLastIndex
  // first (EListError otherwise).
  TColor GetColor(int index) const;
  // Appends a colour given as "red, green, blue, name"; missing components
  // are 0, a missing name is "Color". A component that is no integer raises
  // EConvertError.
  void SetNextRGBColor(const std::string& text);
  // Appends the colour named "Color " and the number of colours before it.
  void SetNextColor(int32_t color);
};

// The sixteen colours of a new palette, in index order.
const std::vector<TColor>& DefaultPaletteColors();

// The palette that gives palette codes their meaning; nil before the first
// CreateDefaultPalette and after its holder freed it.
TColorPalette* GlobalPalette();
// Frees the global palette and makes a new one with the default colours
// named "Color 0" to "Color 15".
TColorPalette* CreateDefaultPalette();

TColor ColorCodeToColor(TColorCode code);
// The direct code of a window colour. A colour with all three components
// below 8 gives 0, which is palette index 0.
TColorCode ColorToDirectCode(TColor color);
// A negative code unchanged, a palette code as the direct code of its colour.
TColorCode ColorCodeToDirect(TColorCode code);

// --- palette files ---------------------------------------------------------------

struct PaletteFileEntry {
  TColor color = 0;
  std::string name;  // empty when the line gives none
};

// A file value (0 to 63) as an 8-bit component, and back.
uint8_t PaletteFileToComponent(int value);
int ComponentToPaletteFile(uint8_t component);

// The colours of a palette file, in file order; lines that do not start with
// three integers are skipped. False when the file cannot be read.
bool ReadPaletteFile(std::string_view fileName, std::vector<PaletteFileEntry>& entries);
// One line of a palette file (UTF-8, without the line end); line breaks in
// the name become blanks.
std::string PaletteFileLine(TColor color, std::string_view name);
// Writes the entries (names as given). The old file stays untouched until
// the new one is complete; raises Exception when writing fails.
void WritePaletteFile(std::string_view fileName, const std::vector<PaletteFileEntry>& entries);

// Replaces the global palette's colours by those of the file; unnamed ones
// become "Color " and their index. An empty name does nothing; a file that
// cannot be read clears the remembered palette file name and leaves the
// palette alone.
void LoadPaletteFile(std::string_view fileName);

// The remembered palette file name (what the option PaletteFile reads).
const std::string& PaletteFileName();
void SetPaletteFileName(std::string_view name);
// What setting the option does: remembers the value expanded to a full path
// and loads that file (nothing for an empty value).
void SetPaletteFileOption(std::string_view value);

void RegisterPaletteModule();

}  // namespace sulka
