#pragma once
// Line symbols: repeating patterns of dashes, ticks and font symbols laid
// along a line, each chain optionally on a parallel offset line. A symbol
// is a list of chains; a chain is a list of segments walked edge by edge,
// carrying the unfinished rest of the pattern over each vertex.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "geometry/coordinate.h"
#include "geometry/drawstyles.h"
#include "render/drawing/paramreader.h"

namespace sulka {

class TDevice;
class TElement;
class TSymbolFontCache;

// Segment flag bits.
enum : uint16_t {
  kSegRotate = 0x0001,        // NATACET
  kSegBendAtVertex = 0x0002,  // LAMATZNACKU
  kSegShearOrFirst = 0x0004,  // KRESLITPRVNI; shear font symbols to the bisector
  kSegAccordion = 0x0008,     // LAMATMEZERU / HARMONIKA
  kSegCentre = 0x0010,        // CENTROVAT
  kSegDrawWhole = 0x0020,     // KRESLITPOSLEDNI
  kSegDrawRest = 0x0040,      // KRESLITZBYTEK
  kSegFirstPoint = 0x0100,    // PRVNIBOD
  kSegLastPoint = 0x0200,     // POSLEDNIBOD
  kSegBreakPoint = 0x0400,    // LOMBOD
  kSegBreakPoint0 = 0x0800,   // LOMBOD0
  kSegGapBackwards = 0x1000,  // LOMBOD1
};

struct TShapePoint {
  bool Draw = false;
  double X = 0, Y = 0;    // own frame: x along the line, y to the left
  double RX = 0, RY = 0;  // turned into the current line direction
};

// One segment of a pattern.
class TLinZnacka {
 public:
  TLinZnacka() = default;
  virtual ~TLinZnacka() = default;

  TColor TrueColor = 0;
  bool ByTrueColor = false;
  double Length = 0;  // model units
  double PenWidth = 1.0;
  int32_t Color = -1;
  double Angle = 0;  // radians
  double Gap = 0;    // model units; for a chain the offset of its line
  double GapX = 0, GapY = 0;
  uint16_t Flags = 0x004B;
  std::vector<TShapePoint> Shape;
  bool IsGap = false;
  bool Tiny = false;

  virtual std::unique_ptr<TLinZnacka> Clone() const { return std::make_unique<TLinZnacka>(*this); }
  virtual bool IsFontSymbol() const { return false; }
  virtual void SetLineAngle(double a);
  // Cuts the segment where an edge ends. With mode bit 2 the edge ends in
  // the gap, w along it: After is the rest of the gap. Otherwise the edge
  // ends w into the segment: Before and After are its two parts, sheared
  // to the bisector of the next vertex when kSegShearOrFirst is set.
  virtual void Split(std::unique_ptr<TLinZnacka>& before, std::unique_ptr<TLinZnacka>& after,
                     const std::vector<TPointRec>& line, size_t edge, int mode, double w) const;
  virtual void BuildShape();
  virtual void DrawSegment(TDevice& device, const TPointRec& start, TPointRec& end) const;

 protected:
  void ShearToBisector(TLinZnacka* before, TLinZnacka* after, const std::vector<TPointRec>& line, size_t edge) const;
};

// One character of a symbol font as a segment.
class TPetrklicZn : public TLinZnacka {
 public:
  TPetrklicZn() { Flags = 0x000F; }
  std::string FontFile;
  uint8_t Code = 0;

  std::unique_ptr<TLinZnacka> Clone() const override { return std::make_unique<TPetrklicZn>(*this); }
  bool IsFontSymbol() const override { return true; }
  void Split(std::unique_ptr<TLinZnacka>& before, std::unique_ptr<TLinZnacka>& after,
             const std::vector<TPointRec>& line, size_t edge, int mode, double w) const override;
  void BuildShape() override {}
  void DrawSegment(TDevice& device, const TPointRec& start, TPointRec& end) const override;
};

// A chain: its own pen, colour and offset line, and its segments.
class TRetezovaZnacka : public TLinZnacka {
 public:
  TRetezovaZnacka() { Flags = 0x0004; }
  int32_t BaseSymbol = 0;
  uint8_t Side = 1;  // 1 left
  double ClipTolerance = 0;
  std::vector<std::unique_ptr<TLinZnacka>> Segments;
  bool NoClip = false;

  std::unique_ptr<TLinZnacka> Clone() const override;
  void AddSegment(std::unique_ptr<TLinZnacka> segment) { Segments.push_back(std::move(segment)); }
  // Marks what is too small to draw at the device's scale.
  void PrepareForScale(TDevice& device);
  void DrawChain(TDevice& device, TColor colour, const TRectRec& visible, bool clip,
                 const std::vector<TPointRec>& line);
};

class TLiniovaZnacka {
 public:
  bool ByTrueColor = false;
  int32_t Substitute = 0;
  int32_t Code = -1;
  std::string Name;
  std::vector<std::unique_ptr<TRetezovaZnacka>> Chains;  // reverse file order
  bool NoClip = false;

  void DrawSymbol(TDevice& device, TColor colour, const TRectRec& visible, bool clip,
                  const std::vector<TPointRec>& line);
};

// The line-symbol library over one file: symbols are read when first drawn.
class TLinioveZnacky {
 public:
  TLinioveZnacky(std::string fileName, TDevice* device);
  ~TLinioveZnacky();
  const std::string& FileName() const { return fileName_; }
  void SetVisibleRect(const TRectRec& r) { visible_ = r; }
  const TRectRec& VisibleRect() const { return visible_; }
  // The cached symbol, else the one read from the file; a code the file
  // lacks is looked for once.
  TLiniovaZnacka* GetSymbol(int32_t code);
  TLiniovaZnacka* LoadSymbol(int32_t code);
  // Reads of the file so far, for the look-up-once rule.
  int FileReads() const { return fileReads_; }

 private:
  std::string fileName_;
  TDevice* device_;
  TRectRec visible_{};
  std::map<int32_t, std::unique_ptr<TLiniovaZnacka>> cache_;
  std::set<int32_t> missing_;
  int fileReads_ = 0;
  std::unique_ptr<TSymbolFontCache> fonts_;
};

}  // namespace sulka
