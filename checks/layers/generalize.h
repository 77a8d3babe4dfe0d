#pragma once
// Simpler or new elements derived from line layers: vertices thinned in
// place within a chord tolerance, symbolised line work drawn onto a
// capturing device and kept as plain lines, and a point feature at every
// line that carries a line symbol.

#include <cstdint>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/tools/tool.h"
#include "geometry/coordinate.h"

namespace sulka {

class TDevice;
class TPolyLineElement;

// Which vertices the backward chord thinning keeps (1) and drops (0): from
// the last vertex back, each kept vertex is the farthest one the previous
// kept vertex can reach by a chord that passes every vertex in between at
// most the tolerance away from the straight line through its ends. The
// first and the last vertex always stay.
std::vector<char> ChordThinning(std::span<const TPointRec> points, double tolerance);

// Thins the vertices of the lines of Input (block line features and bare
// lines) in place.
class TGeneralizeLines : public TTool {
  SULKA_CLASS(TGeneralizeLines, TTool)
 public:
  TGeneralizeLines() = default;

  // 0 or less stands for 0.001 at the run.
  double Tolerance = 0;
  std::string Comment;

  void DoIt() override;
  std::string GetArgumentName(int index) override;
  // The last run dropped vertices.
  bool ChangedData() const override { return thinned_; }

 private:
  bool thinned_ = false;
  // Lines of one run already thinned: a line shared by two features (or by
  // two multi-lines) is thinned once, so that no dropped vertex lies
  // farther than the tolerance from its original chord.
  void Thin(TPolyLineElement* line, double tolerance, std::unordered_set<int32_t>& done);
};

// The elements of Input drawn by an interpret onto a device that keeps
// every pen stroke as a line, the strokes stored as plain block lines
// (Druh 1, Barva 13, Znacka 0) in Output. Error 1 when Device or an entity
// Input is missing or Output is not an entity.
class TCopyAsSimpleLines : public TTool {
  SULKA_CLASS(TCopyAsSimpleLines, TTool)
 public:
  TCopyAsSimpleLines() = default;

  // The device whose page and projection the drawing uses; not held.
  TDevice* GetDevice() const;
  void SetDevice(TDevice* d);
  std::string Comment;
  // The class of the interpret to draw with; empty: the universal
  // interpret with the standard interpret script. A name no interpret
  // class answers draws nothing and is told to the protocol.
  std::string InterpretName;

  void DoIt() override;
  std::string GetArgumentName(int index) override;

 private:
  ElementRef<TDevice> device_;
};

// A block point at the reference point of every block line of Input whose
// Symbol is above 0, turned a right angle from the line, with the line's
// Barva, its Symbol as Znacka and Group as Druh. Output: a new point layer
// held by the tool when none is given.
class TExtractSymbolsFromLines : public TTool {
  SULKA_CLASS(TExtractSymbolsFromLines, TTool)
 public:
  TExtractSymbolsFromLines() = default;

  int32_t Group = 0;

  void DoIt() override;
};

void RegisterGeneralizeModule();

}  // namespace sulka
