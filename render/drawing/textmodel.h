#pragma once
// Window-font texts for map collars and legends: text and paragraph styles,
// plain, formatted and variable texts, paragraphs and formatted text
// blocks. A block is a list of paragraphs, each a line of text runs; a
// variable text takes its content from the drawn element's property that
// bears the variable text's name. Scripts build them through the write-only
// properties (NextParagraphName, NextTextName, NewStyle ...).

#include <string>
#include <vector>

#include "core/files/filesystem.h"
#include "geometry/canvas.h"

namespace sulka {

class TStringListElement;

class TTextStyle : public TOwnerElement {
  SULKA_CLASS(TTextStyle, TOwnerElement)
 public:
  TTextStyle() = default;
  TColor TextColor = 0;
  // Paper units; 0 selects pixel mode (TextSize pixels).
  double TextHeight = 0;
  int32_t TextSize = 0;
  std::string FontName;
  TFontStyles FontStyle = 0;
};

class TParagraphStyle : public TTextStyle {
  SULKA_CLASS(TParagraphStyle, TTextStyle)
 public:
  TParagraphStyle() = default;
  double LineHeight = 0;
  int32_t LineSize = 0;
};

// Lines of text read from a file.
class TPlainTextBlock : public TFileBasedEntity {
  SULKA_CLASS(TPlainTextBlock, TFileBasedEntity)
 public:
  TPlainTextBlock() = default;
  // Made on first use.
  TStringListElement* GetLines();
  // Copies the given list.
  void SetLines(TStringListElement* lines);
  std::vector<std::string> LineTexts() const;
  void ReadFile(std::string_view name) override;

 private:
  ElementRef<TStringListElement> lines_;
};

class TPlainText : public TOwnerEntity {
  SULKA_CLASS(TPlainText, TOwnerEntity)
 public:
  TPlainText() = default;
  std::string Text;
  virtual TTextStyle* GetTextStyle() const { return nullptr; }
  virtual void SetTextStyle(TTextStyle*) {}
  virtual void SetNewStyle(bool) {}
};

class TFormatedText : public TPlainText {
  SULKA_CLASS(TFormatedText, TPlainText)
 public:
  TFormatedText() = default;
  TTextStyle* GetTextStyle() const override { return style_.get(); }
  // The style held before is freed; the new one becomes a child.
  void SetTextStyle(TTextStyle* style) override;
  void SetNewStyle(bool value) override;

 protected:
  virtual TTextStyle* MakeStyle() const { return new TTextStyle(); }

 private:
  ElementRef<TTextStyle> style_;
};

// Refilled from the drawn element's property of the same name.
class TVariableText : public TFormatedText {
  SULKA_CLASS(TVariableText, TFormatedText)
 public:
  TVariableText() = default;
};

// One line: its own Text first, then its formatted-text children.
class TParagraph : public TFormatedText {
  SULKA_CLASS(TParagraph, TFormatedText)
 public:
  TParagraph() = default;
  virtual TParagraphStyle* GetParagraphStyle() const;
  virtual void SetParagraphStyle(TParagraphStyle* style) { SetTextStyle(style); }
  void SetNextText(TFormatedText* text);
  void SetNextTextName(const std::string& name);

 protected:
  TTextStyle* MakeStyle() const override { return new TParagraphStyle(); }
};

class TFormatedTextBlock : public TParagraph {
  SULKA_CLASS(TFormatedTextBlock, TParagraph)
 public:
  TFormatedTextBlock() = default;
  void SetNextParagraphName(const std::string& name);
  void SetNextParagraph(TParagraph* p);
  void SetFindParagraphName(const std::string& name);
  TParagraph* GetActualParagraph() const { return actual_.get(); }

 private:
  ElementRef<TParagraph> actual_;
};

void RegisterTextModelModule();

}  // namespace sulka
