#pragma once
// Point symbols: characters of symbol fonts, addressed by one code, the
// symbol font number times 1000 plus the character. The symbol-font list
// ("Fonty.txt") gives each font number its file, size and pen width.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "geometry/drawstyles.h"

namespace sulka {

class TDevice;
class TElement;
class TSymbolFontCache;

// One line of the symbol-font list.
struct TBGIFontFile {
  std::string Name;  // relative to the service directory
  int32_t Number = 0;
  double Size = 0;
  uint8_t SizeMode = 0;  // 0 points at the output scale, 1 model units, 2 millimetres at the virtual scale
  double PenWidth = 0;   // millimetres at the virtual scale
};

// Reads the list's lines; entries numbered below 1 or smaller than 0.0001
// are dropped.
std::vector<TBGIFontFile> ReadSymbolFontList(const std::string& fileName);

class TMaveLSymbols {
 public:
  // An empty name or a missing file leaves the library empty.
  explicit TMaveLSymbols(const std::string& fileName);
  ~TMaveLSymbols();

  void SetDevice(TDevice* device) { device_ = device; }
  bool Empty() const { return entries_.empty(); }
  const std::vector<TBGIFontFile>& Entries() const { return entries_; }
  // The first entry with the number, or nil.
  const TBGIFontFile* FindFontFile(int32_t number) const;
  // Draws the code at the model point turned by the angle (radians).
  void DrawSymbol(TColor colour, int32_t code, double angle, double x, double y);
  // At a point geometry's reference point, turned by its angle, in the pen
  // colour the caller set; a failure draws nothing.
  void DrawPointSymbol(TElement* geometry, int32_t code);
  // Symbol-font files read so far.
  size_t FontFilesRead() const;

 private:
  void Stroke(int32_t code, double angle, double x, double y, const TColor* colour);

  std::vector<TBGIFontFile> entries_;
  TDevice* device_ = nullptr;
  std::unique_ptr<TSymbolFontCache> fonts_;
};

}  // namespace sulka
