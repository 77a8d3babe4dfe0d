#pragma once
// Interprets of the map's own features: filled and hatched areas, polylines
// with their vertex marks, and the coordinate-cross and line grids laid over
// the visible part of the map.

#include <cstdint>

#include "render/interpret.h"

namespace sulka {

class TPlosneZnacky;
class TAreaElement;

// The model of the area interprets: the forest and cadastral ones choose
// only the feature class and where colour and symbol come from.
class TGeometryAreaElementInterpret : public TRectInterpret {
  SULKA_CLASS(TGeometryAreaElementInterpret, TRectInterpret)
 public:
  TGeometryAreaElementInterpret();
  ~TGeometryAreaElementInterpret() override;

  int32_t GetColor() const { return color_; }
  void SetColor(int32_t v) { color_ = v; }
  bool GetUseColor() const { return useColor_; }
  void SetUseColor(bool v) { useColor_ = v; }
  int32_t GetSymbol() const { return symbol_; }
  void SetSymbol(int32_t v) { symbol_ = v; }
  bool GetUseSymbol() const { return useSymbol_; }
  void SetUseSymbol(bool v) { useSymbol_ = v; }

  // The feature class drawn; its subclasses are left to their own interprets.
  virtual const ::sulka::ElementClass* ElementClass() const;
  // A colour code.
  virtual int32_t ElementColor(TElement* element);
  // An area-symbol number; from 1000 up a hatching pattern.
  virtual int32_t ElementSymbol(TElement* element);

  // Reads every symbol of the library while the interpret runs.
  void PreloadSymbols();
  TPlosneZnacky* Symbols() const { return symbols_; }

  bool IsItsClass(TElement* e) override;
  bool QProcessBefore(TElement* e) override;
  bool QGoInside(TElement* e) override;
  void Process(TElement* e) override;
  bool GoInsideAfterProcess(TElement* e) override;
  void Start(TDevice* device) override;
  void Finish() override;

 private:
  bool MeetsVisible(TElement* e) const;
  void DrawArea(TAreaElement* area, int32_t colour, int32_t symbol);

  int32_t color_ = 0;
  bool useColor_ = false;
  int32_t symbol_ = 0;
  bool useSymbol_ = false;
  TPlosneZnacky* symbols_ = nullptr;  // owned while started
};

class TPolyLineElementInterpret : public TRectInterpret {
  SULKA_CLASS(TPolyLineElementInterpret, TRectInterpret)
 public:
  TPolyLineElementInterpret() = default;

  int32_t Color = 0;  // device colour
  bool LinePoints = false;

  bool IsItsClass(TElement* e) override;
  bool QProcessBefore(TElement* e) override;
  bool QGoInside(TElement*) override { return false; }
  bool GoInsideAfterProcess(TElement*) override { return false; }
  void Process(TElement* e) override;
};

// A grid of coordinate crosses; spacing, bar length and pen in model units.
class TCross : public TElement {
  SULKA_CLASS(TCross, TElement)
 public:
  TCross() = default;
  double Width = 0;
  double Height = 0;
  double Size = 0;
  int32_t Color = 0;  // device colour
  double PenWidth = 0;
  void SetStep(double v) {
    Width = v;
    Height = v;
  }
};

// A grid of lines; spacing and pen in model units.
class TLines : public TElement {
  SULKA_CLASS(TLines, TElement)
 public:
  TLines() = default;
  double Width = 0;
  double Height = 0;
  int32_t Color = 0;  // device colour
  int32_t PenWidth = 0;
};

// Both grid interprets cover the whole page, whatever part of it the device
// is asked to draw.
class TGridInterpret : public TInterpret {
  SULKA_CLASS(TGridInterpret, TInterpret)
 public:
  TGridInterpret() = default;
  void DoIt() override;
  double MinX = 0, MinY = 0, MaxX = 0, MaxY = 0;

 protected:
  // False, after telling the user, for a spacing that is not positive or
  // would give more than 1000 lines across the visible rectangle.
  bool SpacingFits(TElement* e, double width, double height) const;
};

class TInterpretKrizku : public TGridInterpret {
  SULKA_CLASS(TInterpretKrizku, TGridInterpret)
 public:
  TInterpretKrizku() = default;
  bool IsItsClass(TElement* e) override;
  bool QProcessBefore(TElement* e) override;
  void Process(TElement* e) override;
  double HalfBar = 0;
};

class TLinesInterpret : public TGridInterpret {
  SULKA_CLASS(TLinesInterpret, TGridInterpret)
 public:
  TLinesInterpret() = default;
  bool IsItsClass(TElement* e) override;
  bool QProcessBefore(TElement* e) override;
  void Process(TElement* e) override;
};

void RegisterFeatureInterpretModule();

}  // namespace sulka
