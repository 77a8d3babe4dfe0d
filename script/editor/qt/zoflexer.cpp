/*
 * Colours script text in QScintilla by running TZOFHighlighter over the requested lines and
 * turning its tokens into one style byte for each byte of text. styleText reads the range state
 * left by the line before its first one and stores the state each line ends in, so styling can
 * begin in the middle of a text. The attribute sets supply colours and font styles. After a change
 * of these, of the base font or of the highlighting switch, Restyle has the text styled anew.
 */
#include "script/editor/qt/zoflexer.h"

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QPalette>

#include <algorithm>

namespace sulka {

namespace {

// The editor's text is Courier New 13 pixels high; QScintilla sizes fonts in
// points, at 96 pixels an inch.
QFont DefaultBaseFont() {
  QFont f(QStringLiteral("Courier New"));
  f.setStyleHint(QFont::TypeWriter);
  f.setFixedPitch(true);
  // 13 pixels come to 9.75 points, hence the fractional setter. The style hint lets Qt pick
  // another typewriter font where Courier New is missing.
  f.setPointSizeF(13.0 * 72.0 / 96.0);
  return f;
}

// Colours hold red in the lowest byte and blue in the third: 0x800000 gives red 0, green 0, blue
// 128. kDefaultColour is a marker that takes the palette's colour instead.
QColor ColourOf(int32_t c, QPalette::ColorRole fallback) {
  if (c == kDefaultColour) return QApplication::palette().color(QPalette::Active, fallback);
  return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

}  // namespace

// The colours must be in the sets before ApplyAttributes copies them into the styles. No editor is
// attached yet, so the restyling at its end does nothing.
QtZofLexer::QtZofLexer(QObject* parent) : QsciLexerCustom(parent), baseFont_(DefaultBaseFont()) {
  SetScriptEditorColours(highlighter_);
  ApplyAttributes();
}

const char* QtZofLexer::language() const { return "FENRA"; }

// The plain style has no attribute set and needs its own name here; a style past it gets an empty
// description.
QString QtZofLexer::description(int style) const {
  if (style == kPlainStyle) return QStringLiteral("plain");
  const HighlighterAttributes* a = highlighter_.Attribute(style);
  return a ? QString::fromUtf8(a->Name.data(), static_cast<qsizetype>(a->Name.size())) : QString();
}

QColor QtZofLexer::defaultColor(int style) const {
  const HighlighterAttributes* a = highlighter_.Attribute(style);
  return ColourOf(a ? a->Foreground : kDefaultColour, QPalette::Text);
}

QColor QtZofLexer::defaultPaper(int style) const {
  const HighlighterAttributes* a = highlighter_.Attribute(style);
  return ColourOf(a ? a->Background : kDefaultColour, QPalette::Base);
}

QFont QtZofLexer::defaultFont(int style) const {
  QFont f = baseFont_;
  if (const HighlighterAttributes* a = highlighter_.Attribute(style)) {
    f.setBold(a->Style & kFontBold);
    f.setItalic(a->Style & kFontItalic);
    f.setUnderline(a->Style & kFontUnderline);
    f.setStrikeOut(a->Style & kFontStrikeOut);
  }
  return f;
}

// The same characters as the highlighter's IsIdent, so what the editor takes for a word agrees
// with the identifiers coloured.
const char* QtZofLexer::wordCharacters() const {
  return "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz";
}

// Runs one past the attribute sets: the plain style gets the palette's text and base colours and
// the unaltered base font.
void QtZofLexer::ApplyAttributes() {
  for (int style = 0; style <= kPlainStyle; ++style) {
    setColor(defaultColor(style), style);
    setPaper(defaultPaper(style), style);
    setFont(defaultFont(style), style);
  }
  Restyle();
}

void QtZofLexer::SetBaseFont(const QFont& font) {
  baseFont_ = font;
  ApplyAttributes();
}

void QtZofLexer::SetHighlighting(bool on) {
  if (on == highlighting_) return;
  highlighting_ = on;
  Restyle();
}

// Everything counts as unstyled again; QScintilla asks for the lines as it
// shows them.
void QtZofLexer::Restyle() {
  if (QsciScintilla* ed = editor()) ed->SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0UL, 0L);
}

// Widens the range to whole lines, as the highlighter carries state only from line to line, and
// then styles it in one go.
void QtZofLexer::styleText(int start, int end) {
  QsciScintilla* ed = editor();
  if (!ed || end <= start) return;
  // Whole lines, from the start of the first one QScintilla asks for.
  const long first = ed->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, static_cast<long>(start));
  // The end is exclusive; without the -1, a range ending at a line's start would pull in the next
  // line.
  const long last = ed->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, static_cast<long>(end - 1));
  const long from = ed->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, first);
  const long length = ed->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
  long to = ed->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, last)
            + ed->SendScintilla(QsciScintillaBase::SCI_LINELENGTH, last);
  to = std::min(to, length);
  if (to <= from) return;
  startStyling(static_cast<int>(from));
  const auto count = static_cast<size_t>(to - from);
  // The styles of the whole range go to the control in one message: a
  // message per token would each be a change the control notifies and
  // repaints for.
  if (!highlighting_) {
    styles_.assign(count, static_cast<char>(kPlainStyle));
  } else {
    styles_.resize(count);
    // One copy of the lines into a buffer kept between calls.
    buffer_.resize(count + 1);
    // Writes a NUL behind the text, the reason buffer_ is one byte longer than count.
    ed->SendScintilla(QsciScintillaBase::SCI_GETTEXTRANGE, from, to, buffer_.data());
    const char* text = buffer_.data();
    TZOFHighlighter& h = highlighter_;
    // The first line starts in the normal state, a later one in the state stored for the line
    // before. The clamp keeps a stored number outside the enum from becoming a range.
    h.SetRange(first > 0 ? static_cast<ZofRange>(std::clamp<long>(
                               ed->SendScintilla(QsciScintillaBase::SCI_GETLINESTATE, first - 1), 0, kZofRangeCount - 1))
                         : ZofRange::Normal);
    long lineStart = from;
    for (long line = first; line <= last && lineStart < to; ++line) {
      const long lineEnd = std::min(to, lineStart + ed->SendScintilla(QsciScintillaBase::SCI_LINELENGTH, line));
      h.SetLine(std::string_view(text + (lineStart - from), static_cast<size_t>(lineEnd - lineStart)));
      // What the highlighter leaves (the line end) keeps the style before it.
      char style = 0;
      size_t at = static_cast<size_t>(lineStart - from);
      for (; !h.GetEol(); h.Next()) {
        // Lengths are in bytes, as the style buffer is, so a two-byte character gets two equal
        // styles. The lower bound of 0 keeps the -1 of a null token out of the buffer.
        style = static_cast<char>(std::max(0, TZOFHighlighter::AttributeIndexOf(h.GetTokenKind())));
        const size_t n = h.GetToken().size();
        std::fill_n(styles_.begin() + static_cast<std::ptrdiff_t>(at), n, style);
        at += n;
      }
      std::fill(styles_.begin() + static_cast<std::ptrdiff_t>(at),
                styles_.begin() + static_cast<std::ptrdiff_t>(lineEnd - from), style);
      ed->SendScintilla(QsciScintillaBase::SCI_SETLINESTATE, static_cast<unsigned long>(line),
                        static_cast<long>(h.GetRange()));
      lineStart = lineEnd;
    }
  }
  ed->SendScintilla(QsciScintillaBase::SCI_SETSTYLINGEX, static_cast<unsigned long>(count), styles_.data());
}

}  // namespace sulka

#include "moc_zoflexer.cpp"
