/*
 * Drives QtZofLexer inside a real QsciScintilla widget and reads back what Scintilla stored: the
 * style of a byte, the state a line ends in and how far styling has come. A test builds an Editor
 * from UTF-8 text and then takes one of two ways: it colours the whole text by a direct call, or
 * it shows the widget and lets painting do the styling while the event loop runs. Texts are looked
 * up by byte offset, so the expectations hold for accented letters too.
 */
#include <gtest/gtest.h>

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QPixmap>

#include <filesystem>
#include <string>

#include "script/editor/qt/zoflexer.h"
#include "support/qt/rununtil.h"

namespace sulka {
namespace {

using testing::RunUntil;

// A script with every kind of token; its lines are what the screenshot shows.
const char* const kSample =
    "; Vybarví porosty podle dřeviny\n"
    "* Hvězdičkový komentář\n"
    "  přes více řádků\n"
    "*\n"
    "PROGRAM Barvy;\n"
    "VAR i: Integer; Plocha: Float;\n"
    "BEGIN\n"
    "  (* počítadlo\n"
    "     přes řádky *)\n"
    "  i := 1..5 + 1.5e3; // konec\n"
    "  Nazev := 'Smrk' + \"ztepilý\" # $ |;\n"
    "  { složené } DoIt(x[1], @y)\n"
    "  property P read F write G;\n"
    "  asm mov ax, 1 end\n"
    "END.\n";

// The widget is declared before the lexer because members are built in that order and the lexer's
// initializer takes the widget's address.
struct Editor {
  QsciScintilla widget;
  QtZofLexer* lexer = new QtZofLexer(&widget);

  explicit Editor(const std::string& text) {
    widget.setUtf8(true);
    widget.setLexer(lexer);
    widget.resize(720, 420);
    widget.setText(QString::fromUtf8(text.c_str()));
  }
  long Send(unsigned int msg, unsigned long w = 0, long l = 0) { return widget.SendScintilla(msg, w, l); }
  int StyleAt(long pos) { return static_cast<int>(Send(QsciScintillaBase::SCI_GETSTYLEAT, static_cast<unsigned long>(pos))); }
  // The byte position of the first occurrence of a text.
  long Find(const std::string& needle) {
    // Scintilla counts positions in bytes, so the search runs on UTF-8: the "í" of the first line
    // takes two bytes, and an index counted in characters would be one short after it. A text that
    // is absent gives -1.
    const QByteArray all = widget.text().toUtf8();
    return all.indexOf(needle.c_str());
  }
  // An end of -1 means the end of the document. A widget that was never shown is not painted, so
  // without this call its text would stay unstyled.
  void StyleAll() { Send(QsciScintillaBase::SCI_COLOURISE, 0, -1); }
};

TEST(ZofLexerQt, EveryTokenGetsTheStyleOfItsSet) {
  Editor e(kSample);
  e.StyleAll();
  struct Expect {
    const char* text;
    int style;
  };
  // The style is read at the first byte of the first match, case-sensitively. So "1..5" checks the
  // digit and "..5" the dots, which shows that a range is not read as a decimal number, and the
  // row starting with blanks shows that blanks inside a comment have the comment's style.
  const Expect expects[] = {
      {"; Vybarví", kCommentAttributes},  {"* Hvězdičkový", kCommentAttributes}, {"přes více", kCommentAttributes},
      {"PROGRAM", kKeyAttributes},         {"Barvy", kIdentifierAttributes},    {"1..5", kNumberAttributes},
      {"..5", kSymbolAttributes},          {"1.5e3", kNumberAttributes},        {"// konec", kCommentAttributes},
      {"'Smrk'", kStringAttributes},       {"\"ztepilý\"", kStringAttributes},  {"# $", kSymbolAttributes},
      {"{ slo", kKeyAttributes},           {"DoIt(", kKeyAttributes},            {"write G", kKeyAttributes},
      {"read F", kIdentifierAttributes},   {"mov ax", kAsmAttributes},           {"end\n", kKeyAttributes},
      {"     přes řádky", kCommentAttributes}, {"END.", kKeyAttributes},
  };
  for (const Expect& x : expects) {
    const long at = e.Find(x.text);
    // Stops here when the text is missing, since -1 would turn into a huge unsigned position in
    // StyleAt.
    ASSERT_GE(at, 0) << x.text;
    EXPECT_EQ(e.StyleAt(at), x.style) << x.text;
  }
  // Blanks have the space set.
  EXPECT_EQ(e.StyleAt(e.Find(" := ")), kSpaceAttributes);
  // The state each line ends in is kept per line.
  EXPECT_EQ(e.Send(QsciScintillaBase::SCI_GETLINESTATE, 1), static_cast<long>(ZofRange::StarComment));
  EXPECT_EQ(e.Send(QsciScintillaBase::SCI_GETLINESTATE, 3), static_cast<long>(ZofRange::Normal));
  EXPECT_EQ(e.Send(QsciScintillaBase::SCI_GETLINESTATE, 7), static_cast<long>(ZofRange::ParenComment));
  EXPECT_EQ(e.Send(QsciScintillaBase::SCI_GETLINESTATE, 12), static_cast<long>(ZofRange::Property));
  EXPECT_EQ(e.Send(QsciScintillaBase::SCI_GETLINESTATE, 13), static_cast<long>(ZofRange::Normal));
  // The styles' names, colours and fonts come from the attribute sets.
  EXPECT_EQ(e.lexer->description(kKeyAttributes), "reserved word");
  EXPECT_EQ(e.lexer->description(QtZofLexer::kPlainStyle), "plain");
  EXPECT_TRUE(e.lexer->description(QtZofLexer::kPlainStyle + 1).isEmpty());
  EXPECT_EQ(e.lexer->color(kStringAttributes), QColor(255, 0, 0));
  EXPECT_EQ(e.lexer->color(kSymbolAttributes), QColor(0, 0, 128));
  EXPECT_EQ(e.lexer->color(kCommentAttributes), QColor(128, 128, 128));
  EXPECT_TRUE(e.lexer->font(kCommentAttributes).italic());
  EXPECT_TRUE(e.lexer->font(kKeyAttributes).bold());
  EXPECT_FALSE(e.lexer->font(kIdentifierAttributes).bold());
  EXPECT_STREQ(e.lexer->language(), "FENRA");
}

TEST(ZofLexerQt, AnEditFarAboveRestylesTheLinesBelow) {
  Editor e("x := 1;\ny := 2;\nz := 3;\n");
  e.StyleAll();
  EXPECT_EQ(e.StyleAt(e.Find("z")), kIdentifierAttributes);
  // A comment opened on the first line covers the lines below it.
  e.Send(QsciScintillaBase::SCI_INSERTTEXT, 0, reinterpret_cast<long>("(* "));
  e.StyleAll();
  EXPECT_EQ(e.StyleAt(e.Find("z")), kCommentAttributes);
  EXPECT_EQ(e.StyleAt(e.Find("y")), kCommentAttributes);
  // Closed again on the second line: the third is code again.
  e.Send(QsciScintillaBase::SCI_INSERTTEXT, static_cast<unsigned long>(e.Find("y := 2;") + 7),
         reinterpret_cast<long>(" *)"));
  e.StyleAll();
  // The 7 added above is the length of "y := 2;", so the closing mark lands just before the line
  // break: y stays inside the comment and z falls outside it.
  EXPECT_EQ(e.StyleAt(e.Find("z")), kIdentifierAttributes);
  EXPECT_EQ(e.StyleAt(e.Find("y")), kCommentAttributes);
}

TEST(ZofLexerQt, WithHighlightingOffEverythingIsPlain) {
  Editor e(kSample);
  e.lexer->SetHighlighting(false);
  e.StyleAll();
  const long length = e.Send(QsciScintillaBase::SCI_GETLENGTH);
  // An assertion rather than an expectation, so a failure reports the first wrong byte and not all
  // of them.
  for (long p = 0; p < length; ++p) ASSERT_EQ(e.StyleAt(p), QtZofLexer::kPlainStyle) << p;
  e.lexer->SetHighlighting(true);
  e.StyleAll();
  EXPECT_EQ(e.StyleAt(e.Find("PROGRAM")), kKeyAttributes);
}

TEST(ZofLexerQt, OnlyWhatIsShownIsStyled) {
  // 100,000 lines of which a window shows a few dozen: styling stops near
  // the window's end, and reaches the text's end once that is shown.
  std::string text;
  for (int i = 0; i < 100000; ++i) text += "  Plocha := Plocha + x" + std::to_string(i) + "; (* soucet *)\n";
  Editor e(text);
  e.widget.show();
  ASSERT_TRUE(RunUntil([&] { return e.Send(QsciScintillaBase::SCI_GETENDSTYLED) > 0; }));
  const long length = e.Send(QsciScintillaBase::SCI_GETLENGTH);
  // A hundredth of the text is about 1,000 lines, far more than the window shows, yet small enough
  // to catch styling of the whole text.
  EXPECT_LT(e.Send(QsciScintillaBase::SCI_GETENDSTYLED), length / 100);
  e.Send(QsciScintillaBase::SCI_DOCUMENTEND);
  ASSERT_TRUE(RunUntil([&] { return e.Send(QsciScintillaBase::SCI_GETENDSTYLED) == length; }));
  // The text ends in "*)" and a line break, so the third byte from the end is the comment's star.
  EXPECT_EQ(e.StyleAt(length - 3), kCommentAttributes);
}

TEST(ZofLexerQt, ScreenshotShowsEveryKindInItsColours) {
  Editor e(kSample);
  e.widget.setMarginType(0, QsciScintilla::NumberMargin);
  e.widget.setMarginWidth(0, 50);
  e.widget.show();
  // No StyleAll here: the sample's 15 lines fit the window, so painting alone must style them to
  // the end.
  ASSERT_TRUE(RunUntil(
      [&] { return e.Send(QsciScintillaBase::SCI_GETENDSTYLED) == e.Send(QsciScintillaBase::SCI_GETLENGTH); }));
  const std::string png = (std::filesystem::temp_directory_path() / "sulka_zof_highlighting.png").string();
  const QPixmap shot = e.widget.grab();
  ASSERT_TRUE(shot.save(QString::fromStdString(png)));
  // Red for strings, navy for symbols and grey for comments are on it.
  const QImage image = shot.toImage();
  bool red = false, navy = false, grey = false;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      // Colours are compared exactly, so blended pixels at the edges of letters do not count; one
      // pixel of the full colour is enough.
      const QColor c = image.pixelColor(x, y);
      red |= c == QColor(255, 0, 0);
      navy |= c == QColor(0, 0, 128);
      grey |= c == QColor(128, 128, 128);
    }
  EXPECT_TRUE(red);
  EXPECT_TRUE(navy);
  EXPECT_TRUE(grey);
}

}  // namespace
}  // namespace sulka
