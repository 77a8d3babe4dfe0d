#pragma once
// Script tools over the block format's texts and points: boxes of the texts
// measured with the stroke font, stand labels typed as one text split into
// their pieces, and texts and point symbols turned into plain lines or into
// one rectangular area each, for systems that know neither the stroke fonts
// nor the symbol library.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/elements/element.h"
#include "core/tools/tool.h"
#include "editing/annotation/bgiftool.h"

namespace sulka {

class TDevice;
class TEntity;
class TMaveLSymbols;
class TMavelTextElement;
class TMavelPointElement;
class TPolyLine_Device;

// A label cut from the left: the leading run of dashes and underscores, the
// letters, the body up to the next blank or dash, and the trailing run of
// dashes and underscores, blanks between them skipped. Whatever follows the
// trailing run is the rest.
struct LabelPieces {
  std::string Prefix;
  std::string Letters;
  std::string Body;
  std::string Suffix;
  std::string Rest;
};
LabelPieces CutLabel(std::string_view text);
// Blanks and NUL characters off both ends.
std::string TrimLabel(std::string_view text);
// A label is split when it does not start with a digit or holds a dash or
// an underscore anywhere.
bool LabelWantsSplit(std::string_view trimmed);

class TCheckMavelTextRectangle : public TBGIFTool {
  SULKA_CLASS(TCheckMavelTextRectangle, TBGIFTool)
 public:
  TCheckMavelTextRectangle() = default;

  // The style of the text's kind is applied and its attributes written
  // back into the text; with ColorByDruh its colour too.
  bool InfoByDruh = false;
  bool ColorByDruh = false;

  std::string GetArgumentName(int index) override;
  // The input is one block text or a container of elements.
  void DoIt() override;
  bool ChangedData() const override { return worked_; }

  // The box of the text's geometry from the stroke font and its reference
  // point at the start point. Nothing without a text geometry or a device.
  void MeasureText(TMavelTextElement* text);
  // The font text takes the block text's attributes, position, code page
  // and string; false without a text geometry or a device.
  bool LoadFontText(TMavelTextElement* text);

 protected:
  // Measures with the given renderer (the stroking tools draw through a
  // capturing device of their own).
  void MeasureWith(TBGIFont* font, TMavelTextElement* text);
  // The last run reached its input: the texts took their boxes and
  // attributes, or the output its lines or shapes.
  bool worked_ = false;
};

class TSeparateNoNumberTexts : public TCheckMavelTextRectangle {
  SULKA_CLASS(TSeparateNoNumberTexts, TCheckMavelTextRectangle)
 public:
  TSeparateNoNumberTexts() = default;

  // Only texts of these four kinds are examined.
  int32_t Style = 0;
  int32_t Style1 = 0;
  int32_t AltStyle = 0;
  int32_t AltStyle1 = 0;
  // The kind of the letters split off a text of Style or Style1, and of
  // AltStyle or AltStyle1.
  int32_t NStyle = 0;
  int32_t NAltStyle = 0;
  // The gap after a dash run and after the body.
  double LinkDistance = 0;
  // Texts changed by the last run.
  int32_t NModify = 0;

  // The list "LIN" of the dash texts, a child of the tool made on first use.
  TEntity* GetLins();
  // The texts the last run left whole because something followed their
  // trailing dashes.
  const std::vector<std::string>& NotSplit() const { return notSplit_; }

  std::string GetArgumentName(int) override { return {}; }
  void DoIt() override;
  bool ChangedData() const override { return NModify > 0; }

 private:
  void Separate(TMavelTextElement* text, TEntity* input);
  // A new text of the piece at (x, y), measured.
  TMavelTextElement* NewPiece(TMavelTextElement* source, const std::string& piece, int32_t kind, double x,
                              double y);

  ElementRef<TEntity> lins_;
  std::vector<std::string> notSplit_;
};

class TMavelTextToLines : public TCheckMavelTextRectangle {
  SULKA_CLASS(TMavelTextToLines, TCheckMavelTextRectangle)
 public:
  TMavelTextToLines() = default;

  std::string GetArgumentName(int index) override;
  // Every stroke of the input's block texts becomes a block line of the
  // output (kind 1, colour 13, symbol 0).
  void DoIt() override;
};

class TMavelTextToShapes : public TMavelTextToLines {
  SULKA_CLASS(TMavelTextToShapes, TMavelTextToLines)
 public:
  TMavelTextToShapes() = default;

  // Each area goes into a feature carrying the text's attributes.
  bool CreateGeometryElements = false;

  std::string GetArgumentName(int index) override;
  // Every block text becomes the area of its turned box.
  void DoIt() override;
};

class TMavelPointToLines : public TTool {
  SULKA_CLASS(TMavelPointToLines, TTool)
 public:
  // The symbol library of "Fonty.txt" in the service folder.
  TMavelPointToLines();
  ~TMavelPointToLines() override;

  TDevice* GetDevice() const;
  // Stored and handed to the symbol library.
  void SetDevice(TDevice* device);
  std::string Comment;

  std::string GetArgumentName(int index) override;
  // Every stroke of the input's point symbols becomes a block line of the
  // output (kind 1, colour 13, symbol 0).
  void DoIt() override;

 protected:
  TMaveLSymbols* Symbols() const { return symbols_.get(); }

 private:
  ElementRef<TDevice> device_;
  std::unique_ptr<TMaveLSymbols> symbols_;
};

class TMavelPointToShapes : public TMavelPointToLines {
  SULKA_CLASS(TMavelPointToShapes, TMavelPointToLines)
 public:
  TMavelPointToShapes() = default;

  bool CreateGeometryElements = false;

  std::string GetArgumentName(int index) override;
  // Every point becomes the area of its symbol's drawn box, named by its
  // kind and symbol ("5:2003").
  void DoIt() override;
};

// After every module registered before it, so that no earlier class
// changes its number.
void RegisterTextToolsModule();

}  // namespace sulka
