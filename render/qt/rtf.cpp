/*
 * Turns a text document into RTF and RTF back into a document. Writing walks the blocks and their
 * fragments, puts each fragment into a group of its own with its formatting, and collects the
 * colours used on the way, so the header can be put together only after the body. Reading is a
 * single pass over the bytes with a stack of states, one per open group; text gathers in a run
 * that is inserted whenever the format or the group is about to change.
 */
#include "render/qt/rtf.h"

#include <QColor>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <vector>

#include "core/base/text.h"

namespace sulka {

namespace {

void AppendEscaped(std::string& out, const QString& text) {
  const std::string utf8 = text.toStdString();
  size_t pos = 0;
  while (pos < utf8.size()) {
    const char32_t c = Utf8Next(utf8, pos);
    if (c == '\\' || c == '{' || c == '}') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\t') {
      // The space ends the control word and is swallowed by the reader; without it a tab before
      // "b" would read as the unknown word "tabb".
      out += "\\tab ";
    } else if (c == 0x2028 || c == '\n') {
      out += "\\line ";
    } else if (c >= 0x20 && c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      // Other control characters have no meaning in a text file.
    } else if (const int b = UnicodeToCp1250(c); b >= 0x80) {
      static const char* kHex = "0123456789abcdef";
      out += "\\'";
      out += kHex[b >> 4];
      out += kHex[b & 15];
    } else {
      // Signed 16-bit as RTF wants it; "?" for readers without Unicode.
      const int v = c > 0xFFFF ? '?' : (c > 0x7FFF ? static_cast<int>(c) - 0x10000 : static_cast<int>(c));
      out += "\\u" + std::to_string(v) + "?";
    }
  }
}

}  // namespace

std::string DocumentToRtf(const QTextDocument& document) {
  std::vector<QRgb> colors;
  // Returns the number of the colour in the table, adding it when it is new. Numbers start at 1
  // because the table is written with an empty entry 0, the lone ";" after \colortbl.
  const auto colorIndex = [&](const QColor& c) {
    const QRgb rgb = c.rgb();
    for (size_t i = 0; i < colors.size(); ++i)
      if (colors[i] == rgb) return static_cast<int>(i) + 1;
    colors.push_back(rgb);
    return static_cast<int>(colors.size());
  };
  // The body is built first, since walking it is what fills the colours that the header must list.
  std::string body;
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment f = it.fragment();
      if (!f.isValid()) continue;
      const QTextCharFormat fmt = f.charFormat();
      body += "{";
      if (fmt.foreground().style() != Qt::NoBrush)
        body += "\\cf" + std::to_string(colorIndex(fmt.foreground().color()));
      if (fmt.fontWeight() >= QFont::Bold) body += "\\b";
      if (fmt.fontItalic()) body += "\\i";
      if (fmt.fontUnderline()) body += "\\ul";
      body += ' ';
      AppendEscaped(body, f.text());
      body += "}";
    }
    // The break stands between paragraphs and not after the last one, so reading the file back
    // does not add an empty paragraph.
    if (block.next().isValid()) body += "\\par\n";
  }
  const QFont font = document.defaultFont();
  std::string out = "{\\rtf1\\ansi\\ansicpg1250\\deff0{\\fonttbl{\\f0\\fnil\\fcharset238 ";
  AppendEscaped(out, font.family());
  out += ";}}\n{\\colortbl;";
  for (QRgb c : colors)
    out += "\\red" + std::to_string(qRed(c)) + "\\green" + std::to_string(qGreen(c)) + "\\blue" +
           std::to_string(qBlue(c)) + ";";
  // RTF counts font sizes in half points, so 10 points is written as 20. A font set in pixels has
  // no point size (-1) and gets 20 too.
  out += "}\n\\f0\\fs" + std::to_string(font.pointSize() > 0 ? font.pointSize() * 2 : 20) + " ";
  out += body;
  out += "}\n";
  return out;
}

void RtfToDocument(std::string_view rtf, QTextDocument& document) {
  document.clear();
  QTextCursor cursor(&document);
  struct State {
    QTextCharFormat format;
    int skip = 0;  // > 0 inside a group whose text is not shown
    int ucSkip = 1;
  };
  // The bottom state belongs to no group and is not popped, so stack.back() stays valid even when
  // the input has more closing than opening braces.
  std::vector<State> stack{State{}};
  std::vector<QColor> colors;
  bool inColorTable = false;
  size_t colorDepth = 0;
  int red = 0, green = 0, blue = 0;
  int pendingSkip = 0;  // characters to drop after \uN
  std::string run;
  // Inserts the gathered text with the format in force, so it has to run before a format changes
  // or a group opens or closes; called later, it would give old text the new look. Text of a
  // skipped group is gathered as well and dropped here.
  const auto flush = [&] {
    if (run.empty()) return;
    if (stack.back().skip == 0) cursor.insertText(QString::fromStdString(run), stack.back().format);
    run.clear();
  };
  const auto putChar = [&](char32_t c) {
    if (pendingSkip > 0) {
      --pendingSkip;
      return;
    }
    Utf8Append(run, c);
  };
  size_t i = 0;
  while (i < rtf.size()) {
    const char ch = rtf[i];
    if (ch == '{') {
      flush();
      // The new group starts as a copy of the outer state, so formatting and skipping carry
      // inwards, and the pop at the closing brace undoes whatever the group changed.
      State s = stack.back();
      stack.push_back(s);
      ++i;
      continue;
    }
    if (ch == '}') {
      flush();
      // The depth is compared before the pop, so only the brace closing the table's own group ends
      // it, not one of a group nested inside.
      if (inColorTable && stack.size() == colorDepth) inColorTable = false;
      if (stack.size() > 1) stack.pop_back();
      ++i;
      continue;
    }
    if (ch == '\r' || ch == '\n') {
      ++i;
      continue;
    }
    if (ch != '\\') {
      if (inColorTable) {
        if (ch == ';') {
          // A semicolon finishes an entry, even an empty one. For
          // "{\colortbl;\red255\green0\blue0;}" entry 0 becomes black and entry 1 red, which
          // matches the numbers the writer gives out.
          colors.emplace_back(red, green, blue);
          red = green = blue = 0;
        }
      } else {
        putChar(static_cast<unsigned char>(ch) < 0x80 ? static_cast<char32_t>(ch)
                                                      : Cp1250ToUnicode(static_cast<unsigned char>(ch)));
      }
      ++i;
      continue;
    }
    // A control word, symbol or hex byte.
    ++i;
    if (i >= rtf.size()) break;
    const char c = rtf[i];
    if (c == '\\' || c == '{' || c == '}') {
      putChar(static_cast<char32_t>(c));
      ++i;
      continue;
    }
    if (c == '\'') {
      if (i + 2 < rtf.size()) {
        const std::string hex(rtf.substr(i + 1, 2));
        char* end = nullptr;
        const long v = std::strtol(hex.c_str(), &end, 16);
        if (end == hex.c_str() + hex.size() && hex.size() == 2) putChar(Cp1250ToUnicode(static_cast<unsigned char>(v)));
      }
      i += 3;
      continue;
    }
    if (c == '*') {
      stack.back().skip++;
      ++i;
      continue;
    }
    if (c == '~') {
      putChar(0xA0);
      ++i;
      continue;
    }
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) {
      ++i;  // other control symbols
      continue;
    }
    size_t w = i;
    while (w < rtf.size() && ((rtf[w] >= 'a' && rtf[w] <= 'z') || (rtf[w] >= 'A' && rtf[w] <= 'Z'))) ++w;
    const std::string word(rtf.substr(i, w - i));
    bool hasParam = false;
    long param = 0;
    size_t p = w;
    bool negative = false;
    if (p < rtf.size() && rtf[p] == '-') {
      negative = true;
      ++p;
    }
    while (p < rtf.size() && rtf[p] >= '0' && rtf[p] <= '9' && p - w < 10) {
      param = param * 10 + (rtf[p] - '0');
      hasParam = true;
      ++p;
    }
    if (negative) param = -param;
    // A minus with no digit after it is not a parameter: the position goes back to the end of the
    // word and the minus is read as text.
    if (!hasParam) p = w;
    if (p < rtf.size() && rtf[p] == ' ') ++p;
    i = p;

    State& st = stack.back();
    if (word == "colortbl") {
      inColorTable = true;
      colorDepth = stack.size();
    } else if (inColorTable && word == "red") {
      red = static_cast<int>(param);
    } else if (inColorTable && word == "green") {
      green = static_cast<int>(param);
    } else if (inColorTable && word == "blue") {
      blue = static_cast<int>(param);
    } else if (word == "fonttbl" || word == "stylesheet" || word == "info" || word == "pict" || word == "header" ||
               word == "footer" || word == "object") {
      st.skip++;
    } else if (word == "par" || word == "line") {
      flush();
      if (st.skip == 0) cursor.insertText("\n", st.format);
    } else if (word == "tab") {
      putChar('\t');
    } else if (word == "u" && hasParam) {
      // Codes above 0x7FFF are stored as negative 16-bit numbers: -3913 + 65536 gives 61623, which
      // is 0xF0B7.
      putChar(static_cast<char32_t>(param < 0 ? param + 0x10000 : param));
      pendingSkip = st.ucSkip;
    } else if (word == "uc" && hasParam) {
      st.ucSkip = static_cast<int>(param);
    } else if (word == "cf") {
      flush();
      // Entry 0 of the colour table is the automatic colour.
      if (hasParam && param >= 1 && static_cast<size_t>(param) < colors.size())
        st.format.setForeground(colors[static_cast<size_t>(param)]);
      else
        st.format.clearForeground();
    } else if (word == "b") {
      flush();
      st.format.setFontWeight(hasParam && param == 0 ? QFont::Normal : QFont::Bold);
    } else if (word == "i") {
      flush();
      st.format.setFontItalic(!(hasParam && param == 0));
    } else if (word == "ul") {
      flush();
      st.format.setFontUnderline(true);
    } else if (word == "ulnone") {
      flush();
      st.format.setFontUnderline(false);
    } else if (word == "plain") {
      flush();
      st.format = QTextCharFormat();
    }
  }
  // Text after the last brace or control word is still waiting in the run.
  flush();
}

}  // namespace sulka
