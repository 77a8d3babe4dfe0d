#pragma once
// Area symbols: a background colour and layers of parallel hatch lines,
// solid or dashed, horizontal, vertical or diagonal. Hatching is done in
// device pixels by our own scan lines over the area's rings (holes
// included), one device line per inside span, dash or diagonal run; each
// area's hatch is anchored at its own upper-left corner.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "geometry/canvas.h"
#include "geometry/drawstyles.h"

namespace sulka {

class TDevice;
class TElement;

// One hatch line style; sizes in pixels.
struct TSrafa {
  bool UseElementColour = false;
  int32_t Width = 0;
  int32_t ColorCode = 0;
  int32_t Spacing = 0;
  bool Dashed = false;
  int32_t D1 = 0;
  int32_t DashLength = 0;
  int32_t D2 = 0;
  int32_t Period = 0;
};

// One hatch layer: a direction (0 horizontal, 2 vertical, 1 and 3 the
// diagonals) and its styles in the order they repeat.
struct TVrstvaSraf {
  uint8_t Direction = 0;
  std::vector<TSrafa> Styles;
};

class TPlosnaZnacka {
 public:
  TColor TrueColor = 0;
  bool ByTrueColor = false;
  TColor ElementColour = 0;  // set before each drawing
  int32_t Code = -1;
  std::string Name;
  int32_t Background = 0;  // colour code; -1 none, -2 the element colour
  int32_t BaseSymbol = 0;
  int32_t Substitute = 0;
  std::vector<TVrstvaSraf> Layers;  // reverse file order
  bool BackgroundOnly = false;

  // Fills and hatches an area given as device points of all its rings and
  // its model bounding corner.
  void DrawArea(TDevice& device, const std::vector<TPixelPoint>& points, const std::vector<int32_t>& counts,
                double minX, double maxY);
  // The hatch alone, on a canvas, anchored at the given pixel.
  void Hatch(TCanvas& canvas, const std::vector<TPixelPoint>& points, const std::vector<int32_t>& counts,
             int32_t originColumn, int32_t originRow) const;
};

// The library of one area-symbol file; symbols are read when first asked
// for, with the pixel sizes of the device at that time.
class TPlosneZnacky {
 public:
  TPlosneZnacky(std::string fileName, TDevice* device) : fileName_(std::move(fileName)), device_(device) {}
  const std::string& FileName() const { return fileName_; }
  // The cached symbol, else the one read from the file; a code the file
  // lacks is looked for once.
  TPlosnaZnacka* GetSymbol(int32_t code);
  TPlosnaZnacka* LoadSymbol(int32_t code);
  // The value of every KOD line of the file.
  void GetCodeList(std::vector<std::string>& list) const;
  void LoadAll();
  // Hatches an area geometry with the symbol: nothing for a hole or an
  // unknown code.
  void HatchArea(TElement* geometry, int32_t code, TColor colour);
  int FileReads() const { return fileReads_; }

 private:
  std::string fileName_;
  TDevice* device_;
  std::map<int32_t, std::unique_ptr<TPlosnaZnacka>> cache_;
  std::set<int32_t> missing_;
  int fileReads_ = 0;
};

}  // namespace sulka
