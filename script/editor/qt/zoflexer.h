#pragma once
// The Zof highlighter behind QScintilla: a container lexer that styles the
// lines QScintilla asks for, and only those. Each line starts in the range
// state the line before ended in, which QScintilla keeps per line
// (SCI_SETLINESTATE), so a comment that spans lines is drawn right when the
// editor shows any part of the text first. Styles 0 to 7 are the
// highlighter's attribute sets; with highlighting off every character gets
// the one plain style.

#include <Qsci/qscilexercustom.h>

#include <QFont>

#include <string>

#include "script/editor/zofhighlighter.h"

namespace sulka {

class QtZofLexer final : public QsciLexerCustom {
  Q_OBJECT
 public:
  // The style of all text while highlighting is off.
  static constexpr int kPlainStyle = TZOFHighlighter::kAttributeCount;

  explicit QtZofLexer(QObject* parent = nullptr);

  const char* language() const override;
  QString description(int style) const override;
  QColor defaultColor(int style) const override;
  QColor defaultPaper(int style) const override;
  QFont defaultFont(int style) const override;
  const char* wordCharacters() const override;
  void styleText(int start, int end) override;

  TZOFHighlighter& Highlighter() { return highlighter_; }
  // Takes the attribute sets' colours and styles again (after they were
  // changed) and restyles the editor's text.
  void ApplyAttributes();
  // The font every style is drawn in, made bold or italic by its set.
  void SetBaseFont(const QFont& font);
  QFont BaseFont() const { return baseFont_; }
  bool Highlighting() const { return highlighting_; }
  void SetHighlighting(bool on);

 private:
  void Restyle();

  TZOFHighlighter highlighter_;
  std::string buffer_;
  std::string styles_;
  QFont baseFont_;
  bool highlighting_ = true;
};

}  // namespace sulka
