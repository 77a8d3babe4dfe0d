#pragma once
// General interprets: draw texts taken from the elements' own properties.
// The elements drawn are chosen by class name (ProcessClassName) and the
// walk descends only into containers of InsideClassName. The text
// interpret writes a text composed of property values and literals; the
// block interpret writes a formatted text block whose variable texts are
// refilled from each drawn element.

#include <string>

#include "geometry/drawstyles.h"
#include "render/drawing/interpret.h"

namespace sulka {

class ElementClass;
class TColorPalette;
class TFormatedTextBlock;
class TGeometry;

class TGeneralInterpret : public TRectInterpret {
  SULKA_CLASS(TGeneralInterpret, TRectInterpret)
 public:
  TGeneralInterpret() = default;

  // Runs the configuration script with this interpret as the active
  // element. Reads back empty and is never stored, and the object-file
  // reader never sets it: opening a file must not run a script.
  std::string GetFileName() const { return {}; }
  void SetFileName(const std::string& name);
  std::string SymbolsFile;
  std::string GetInsideClassName() const;
  void SetInsideClassName(const std::string& name);
  std::string GetProcessClassName() const;
  void SetProcessClassName(const std::string& name);

  bool QGoInside(TElement* e) override;
  bool QProcessBefore(TElement* e) override { return IsItsClass(e); }
  bool IsItsClass(TElement* e) override;

 private:
  const ElementClass* inside_ = nullptr;
  const ElementClass* process_ = nullptr;
};

class TGeneralColorInterpret : public TGeneralInterpret {
  SULKA_CLASS(TGeneralColorInterpret, TGeneralInterpret)
 public:
  TGeneralColorInterpret() = default;
  TColor Color = 0;
  std::string PropColor;
  bool UseColor = false;
  bool ColorByMavel = false;
  bool ColorByPalette = false;
  TTool* GetToolColor() const { return toolColor_.get(); }
  void SetToolColor(TTool* t) { toolColor_ = t; }
  TColorPalette* GetPalette() const;
  // The palette held before is freed; the new one becomes a child.
  void SetPalette(TColorPalette* palette);

 private:
  ElementRef<TTool> toolColor_;
  ElementRef<TColorPalette> palette_;
};

class TGeneralXYInterpret : public TGeneralColorInterpret {
  SULKA_CLASS(TGeneralXYInterpret, TGeneralColorInterpret)
 public:
  TGeneralXYInterpret() = default;
  double ValX = 0, ValY = 0, ValHeight = 0;
  std::string PropX, PropY, PropHeight;
  TTool* GetToolX() const { return toolX_.get(); }
  void SetToolX(TTool* t) { toolX_ = t; }
  TTool* GetToolY() const { return toolY_.get(); }
  void SetToolY(TTool* t) { toolY_ = t; }
  TTool* GetToolHeight() const { return toolHeight_.get(); }
  void SetToolHeight(TTool* t) { toolHeight_ = t; }

 private:
  ElementRef<TTool> toolX_, toolY_, toolHeight_;
};

class TGeneralTextInterpret : public TGeneralXYInterpret {
  SULKA_CLASS(TGeneralTextInterpret, TGeneralXYInterpret)
 public:
  TGeneralTextInterpret() = default;
  std::string PropText, PropFont, ValFont;
  bool AbsSize = false;
  bool DontCenter = false;

  // The text PropText composes for the element: each item (a quoted
  // literal or a property name) followed by one blank. Raises for a
  // missing property.
  std::string ComposeText(TElement* e) const;
  void Process(TElement* e) override;

 private:
  void WriteAt(const std::string& text, double x, double y);
};

class TGeneralFormatedTextBlockInterpret : public TGeneralXYInterpret {
  SULKA_CLASS(TGeneralFormatedTextBlockInterpret, TGeneralXYInterpret)
 public:
  TGeneralFormatedTextBlockInterpret() = default;
  // Made on first read and kept as a child.
  TFormatedTextBlock* GetTextBlock();
  // The block held before is freed; the new one is kept, not taken as a child.
  void SetTextBlock(TFormatedTextBlock* block);
  bool AbsSize = false;

  void Process(TElement* e) override;

 private:
  void Draw(TElement* e);
  ElementRef<TFormatedTextBlock> block_;
};

void RegisterGeneralInterpretModule();

}  // namespace sulka
