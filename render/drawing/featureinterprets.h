#pragma once
// Interprets of the map's own features: filled and hatched areas, polylines
// with their vertex marks, and the coordinate-cross and line grids laid over
// the visible part of the map.

#include <cstdint>
#include <set>

#include "render/drawing/interpret.h"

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

 protected:
  // Whether a plain symbol fills the area with its colour; otherwise the
  // colour goes to the area's outline and what lies under it stays seen.
  virtual bool FillsArea() const { return true; }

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
  // False for a spacing that is not positive or would give more than 1000
  // lines across the visible rectangle. The user is told once per element
  // until its spacing fits again, not at every redraw.
  bool SpacingFits(TElement* e, double width, double height) const;

 private:
  mutable std::set<int32_t> toldUnfit_;  // handles of the elements the user was told of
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

// The frames of the state map-sheet series, each series in its colour, with
// the sheet names where the scale lets them be read.
class TSMO_Interpret : public TRectInterpret {
  SULKA_CLASS(TSMO_Interpret, TRectInterpret)
 public:
  TSMO_Interpret() = default;
  bool IsItsClass(TElement* e) override;
  bool QProcessBefore(TElement* e) override { return IsItsClass(e); }
  // Sheets hold their sub-sheets, which lie inside them.
  bool QGoInside(TElement* e) override;
  bool GoInsideAfterProcess(TElement*) override { return false; }
  void Process(TElement* e) override;
};

// The area interprets of the forest and cadastral map features: the feature
// class is found by name (it belongs to the forest model), and colour and
// symbol are the feature's own Barva and Znacka.
class TFeatureByNameInterpret : public TGeometryAreaElementInterpret {
  SULKA_CLASS(TFeatureByNameInterpret, TGeometryAreaElementInterpret)
 public:
  TFeatureByNameInterpret() = default;
  // Nil while no class of that name is registered: nothing is drawn then.
  const ::sulka::ElementClass* ElementClass() const override;
  int32_t ElementColor(TElement* element) override;
  int32_t ElementSymbol(TElement* element) override;
  // A unit of the forest or parcel model holds the units of the level below
  // it (a stand its stand groups): the interpret draws the unit itself, and
  // the walk goes on into its children, each drawn by the interpret of its
  // own class.
  bool QGoInside(TElement* e) override;
  bool GoInsideAfterProcess(TElement* e) override;

 protected:
  virtual const char* FeatureClassName() const { return ""; }

 private:
  mutable const ::sulka::ElementClass* class_ = nullptr;
};

#define SULKA_FEATURE_INTERPRET(Cls, Parent, Feature)     \
  class Cls : public Parent {                             \
    SULKA_CLASS(Cls, Parent)                              \
   public:                                                \
    Cls() = default;                                      \
                                                          \
   protected:                                             \
    const char* FeatureClassName() const override { return Feature; } \
  };

SULKA_FEATURE_INTERPRET(Tgis_ForestUnitInterpret, TFeatureByNameInterpret, "Tgis_ForestUnit")
SULKA_FEATURE_INTERPRET(Tgis_LSInterpret, Tgis_ForestUnitInterpret, "Tgis_LS")
SULKA_FEATURE_INTERPRET(Tgis_OddeleniInterpret, Tgis_ForestUnitInterpret, "Tgis_Oddeleni")
SULKA_FEATURE_INTERPRET(Tgis_PorostInterpret, Tgis_ForestUnitInterpret, "Tgis_Porost")
SULKA_FEATURE_INTERPRET(Tgis_PorostniSkupinaInterpret, Tgis_ForestUnitInterpret, "Tgis_PorostniSkupina")
SULKA_FEATURE_INTERPRET(TSRFPlochaInterpret, Tgis_ForestUnitInterpret, "TSRFPlocha")
SULKA_FEATURE_INTERPRET(TTezPlochaInterpret, Tgis_ForestUnitInterpret, "TTEZPlocha")
SULKA_FEATURE_INTERPRET(Tgis_UserAreaElementInterpret, Tgis_ForestUnitInterpret, "Tgis_UserAreaElement")
SULKA_FEATURE_INTERPRET(Tgis_LTInterpret, Tgis_ForestUnitInterpret, "Tgis_LT")
SULKA_FEATURE_INTERPRET(Tgis_KatastralElementInterpret, TFeatureByNameInterpret, "Tgis_KatastralElement")
SULKA_FEATURE_INTERPRET(Tgis_KatastrInterpret, Tgis_KatastralElementInterpret, "Tgis_Katastr")
// Parcel groups cover the forest they belong to: their colour (one per
// cadastral territory, or the colour the groups were built with) is drawn
// as their outline, so the stand groups' colours under them stay seen.
class Tgis_SkupinaParcelInterpret : public Tgis_KatastralElementInterpret {
  SULKA_CLASS(Tgis_SkupinaParcelInterpret, Tgis_KatastralElementInterpret)
 public:
  Tgis_SkupinaParcelInterpret() = default;

 protected:
  const char* FeatureClassName() const override { return "Tgis_SkupinaParcel"; }
  bool FillsArea() const override { return false; }
};
SULKA_FEATURE_INTERPRET(Tgis_ParcelaInterpret, Tgis_KatastralElementInterpret, "Tgis_Parcela")
SULKA_FEATURE_INTERPRET(Tgis_ParcelaCastInterpret, Tgis_KatastralElementInterpret, "Tgis_ParcelaCast")

#undef SULKA_FEATURE_INTERPRET

void RegisterFeatureInterpretModule();
// The map-sheet interpret and the forest and cadastral area interprets; the
// program registers them after every module it had before them, so that
// the class numbers of the others stay.
void RegisterSheetAndForestInterpretModule();

}  // namespace sulka
