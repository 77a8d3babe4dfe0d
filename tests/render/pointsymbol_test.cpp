/*
 * Tests symbols that come from vector font files, from the raw bytes up to the pixels drawn. Small
 * font files are built in memory, spoiled in chosen places and written to the test folder, where
 * the libraries look them up by name through the service directory. The pixel tests compare the
 * canvas with distances worked out by hand, and the failure tests count message boxes, since a bad
 * font is to be reported once however often it is used.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "geometry/geometryclasses.h"
#include "render/drawing/linesymbols.h"
#include "render/drawing/pointsymbols.h"
#include "render/drawing/strokefont.h"
#include "render/drawing/symbolfont.h"
#include "symbol_fixture.h"

namespace sulka {
namespace {

using testing::SymbolFixture;

// A font of two characters from code 65: a square around the point and a
// line character ending at its advance width.
std::string GoodFont() {
  // A point marked true is joined by a line to the one before it, a point marked false is reached
  // without ink. The second character thus draws a tick from the origin up to 4 and moves on to 8.
  return BuildSymbolFontFile(
      65, 10,
      {{{-5, -5, false}, {5, -5, true}, {5, 5, true}, {-5, 5, true}, {-5, -5, true}}, {{0, 4, true}, {8, 0, false}}},
      {0, 8});
}

void PutWord(std::string& f, size_t at, uint16_t v) {
  // Words are stored low byte first.
  f[at] = static_cast<char>(v & 0xFF);
  f[at + 1] = static_cast<char>(v >> 8);
}

TEST(SymbolFontDataTest, DamagedFilesAreRefusedWithoutReadingOutsideThem) {
  struct Row {
    const char* name;
    std::string bytes;
  };
  const std::string good = GoodFont();
  // Each damaged copy starts from the good file and differs in one place, so a refusal can be put
  // down to that place.
  std::string wrongMark = good;
  wrongMark[2] = 0;
  std::string manyChars = good;
  manyChars[128 + 1] = static_cast<char>(200);  // tables far past the end
  std::string strokesPast = good;
  PutWord(strokesPast, 128 + 5, 0xFFF0);
  std::string offsetPast = good;
  PutWord(offsetPast, 128 + 16 + 2, 0x7FFF);  // the second character's strokes
  std::string noEndPair = good.substr(0, good.size() - 2);
  const Row rows[] = {
      {"empty", ""},
      {"three bytes", good.substr(0, 3)},
      {"wrong mark", wrongMark},
      {"prefix only", good.substr(0, 128)},
      {"header cut", good.substr(0, 128 + 10)},
      {"tables past the end", manyChars},
      {"stroke data past the end", strokesPast},
      {"character offset past the end", offsetPast},
      {"last character without its end pair", noEndPair},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TSymbolFontData f;
    EXPECT_FALSE(f.LoadBytes(row.bytes));
    EXPECT_FALSE(f.Loaded());
    EXPECT_FALSE(f.Problem().empty());
    // The same codes that work in the good font must give nothing after a refusal, so no half-read
    // tables stay behind.
    EXPECT_TRUE(f.Strokes(65).empty());
    EXPECT_EQ(f.Advance(66), 0);
  }
  TSymbolFontData f;
  ASSERT_TRUE(f.LoadBytes(good));
  EXPECT_EQ(f.Strokes(65).size(), 5u);
  EXPECT_EQ(f.Advance(66), 8);
  EXPECT_TRUE(f.Strokes(64).empty());
  EXPECT_TRUE(f.Strokes(67).empty());
}

class PointSymbolTest : public SymbolFixture {
 protected:
  void SetUp() override {
    SymbolFixture::SetUp();
    saved = ServiceDirectory();
    // The libraries get bare file names such as zkus.sym, so the directory has to point at the
    // test folder before a library is built or drawn with.
    SetServiceDirectory(testing::TestFolder());
    testing::WriteTestBytes("zkus.sym", GoodFont());
  }
  void TearDown() override {
    SetServiceDirectory(saved);
    SymbolFixture::TearDown();
  }
  std::string saved;
};

TEST_F(PointSymbolTest, TheListOfSymbolFontsTable) {
  struct Row {
    const char* line;
    bool kept;
    int number;
    const char* name;
    int mode;
    double size, pen;
  };
  // The letter picks the size mode: M gives 2, d gives 1 and the unknown X gives 0. Entries
  // numbered 0 or with a size near 0 are dropped.
  const Row rows[] = {
      {"1 zkus.sym M 2 0.2", true, 1, "zkus.sym", 2, 2, 0.2},
      {"  7   jiny.sym   d 1.5   0.1", true, 7, "jiny.sym", 1, 1.5, 0.1},
      {"2 x.sym X 3 0.3", true, 2, "x.sym", 0, 3, 0.3},
      {"0 nula.sym M 2 0.2", false, 0, "", 0, 0, 0},
      {"3 maly.sym M 0.00005 0.2", false, 0, "", 0, 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    const auto list = ReadSymbolFontList(WriteFile("Fonty.txt", std::string(row.line) + "\n\n"));
    EXPECT_EQ(list.size(), row.kept ? 1u : 0u);
    if (list.empty()) continue;
    EXPECT_EQ(list[0].Number, row.number);
    EXPECT_EQ(list[0].Name, row.name);
    EXPECT_EQ(list[0].SizeMode, row.mode);
    EXPECT_DOUBLE_EQ(list[0].Size, row.size);
    EXPECT_DOUBLE_EQ(list[0].PenWidth, row.pen);
  }
}

TEST_F(PointSymbolTest, ASymbolIsDrawnAtItsPointInItsSize) {
  // Number 1 stands twice and the first entry wins: jiny.sym is not written here, yet the symbol
  // is drawn and one font file is read. Code 1065 means font 1, character 65.
  TMaveLSymbols lib(WriteFile("Fonty.txt", "1 zkus.sym M 2 0.1\n1 jiny.sym M 9 0.1\n"));
  lib.SetDevice(device);
  // 2 mm high over a capital height of 10: the square's side is 2 mm = 20 px.
  lib.DrawSymbol(0x0000FF, 1065, 0, MX(100), MY(75));
  lib.DrawSymbol(0x0000FF, 1065, 0, MX(50), MY(40));
  canvas.SaveIfAsked("point_symbols");
  // With the centre at (100,75) and a half side of 10 the outline runs from 90 to 110 and from 65
  // to 85. The inside stays white.
  EXPECT_EQ(canvas.At(90, 75), 0x0000FF);
  EXPECT_EQ(canvas.At(110, 70), 0x0000FF);
  EXPECT_EQ(canvas.At(100, 65), 0x0000FF);
  EXPECT_FALSE(canvas.Ink(100, 75));
  EXPECT_FALSE(canvas.Ink(100, 60));
  EXPECT_EQ(lib.FontFilesRead(), 1u);
  // Font 2 has no entry, 1999 no character: nothing.
  canvas = testing::TPixelCanvas(200, 150);
  lib.DrawSymbol(0, 2065, 0, MX(100), MY(75));
  lib.DrawSymbol(0, 1099, 0, MX(100), MY(75));
  EXPECT_EQ(canvas.LineCalls, 0);
}

TEST_F(PointSymbolTest, AFontThatCannotBeUsedIsReportedOnce) {
  testing::WriteTestBytes("spatny.sym", GoodFont().substr(0, 140));
  TMaveLSymbols lib(WriteFile("Fonty.txt", "1 spatny.sym M 2 0.1\n2 chybi.sym M 2 0.1\n"));
  lib.SetDevice(device);
  for (int i = 0; i < 3; ++i) {
    lib.DrawSymbol(0, 1065, 0, 0, 0);
    lib.DrawSymbol(0, 2065, 0, 0, 0);
  }
  EXPECT_EQ(BoxesWith("spatny.sym"), 1);
  EXPECT_EQ(BoxesWith("Nelze otevřít soubor vektorového fontu"), 1);
  EXPECT_EQ(canvas.LineCalls, 0);
}

TEST_F(PointSymbolTest, LineSymbolsLayFontCharactersAlongTheLine) {
  // Size 2 makes the advance of 8 units 20 px, and the gap of 1 adds 10, hence a step of 30.
  const std::string text =
      "[LINIOVAZNACKA]\nKOD=1001\n[RETEZ]\n[PETRKLIC]\nSOUBOR=zkus.sym\nKOD=66\nVELIKOST=2\nVZDALENOST=1\n[END]\n"
      "[END]\n[END]\n";
  TLinioveZnacky lib(WriteFile("linzn.txt", text), device);
  TLiniovaZnacka* s = lib.GetSymbol(1001);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->Chains.size(), 1u);
  ASSERT_EQ(s->Chains[0]->Segments.size(), 1u);
  s->DrawSymbol(*device, 0x00FF00, {-100, -100, 100, 100}, true, {{MX(20), MY(100)}, {MX(180), MY(100)}});
  canvas.SaveIfAsked("line_font_symbols");
  // A tick 4 font units of 8 (2 mm = 20 px): 10 px up at every 30 px.
  for (int x : {20, 50, 80, 110, 140}) {
    SCOPED_TRACE(x);
    EXPECT_TRUE(canvas.Ink(x, 95));
    EXPECT_FALSE(canvas.Ink(x + 10, 95));
  }
}

TEST_F(PointSymbolTest, ALineSymbolFontThatCannotBeUsedIsReportedOncePerLibrary) {
  testing::WriteTestBytes("kratky.sym", GoodFont().substr(0, 150));
  std::string text;
  // Three symbols name the same two bad fonts, so a message per symbol would count 3.
  for (int code : {1001, 1002, 1003})
    text += "[LINIOVAZNACKA]\nKOD=" + std::to_string(code) +
            "\n[RETEZ]\n[PETRKLIC]\nSOUBOR=kratky.sym\nKOD=65\nVELIKOST=2\n[END]\n[PETRKLIC]\nSOUBOR=chybi.sym\n"
            "KOD=65\nVELIKOST=2\n[END]\n[CLANEK]\nVELIKOST=1\n[END]\n[END]\n[END]\n";
  TLinioveZnacky lib(WriteFile("linzn.txt", text), device);
  for (int code : {1001, 1002, 1003}) {
    SCOPED_TRACE(code);
    TLiniovaZnacka* s = lib.GetSymbol(code);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Chains[0]->Segments.size(), 1u);  // only the plain segment
  }
  EXPECT_EQ(BoxesWith("kratky.sym"), 1);
  EXPECT_EQ(BoxesWith("chybi.sym"), 1);
}

TEST_F(PointSymbolTest, LineSymbolsWithAFontOutsideTheFontAreDropped) {
  // Code 120 lies outside 65 to 66. The font itself loads, yet the segment is left out and the
  // plain one stays.
  const std::string text =
      "[LINIOVAZNACKA]\nKOD=1001\n[RETEZ]\n[PETRKLIC]\nSOUBOR=zkus.sym\nKOD=120\nVELIKOST=2\n[END]\n"
      "[CLANEK]\nVELIKOST=1\nVZDALENOST=1\n[END]\n[END]\n[END]\n";
  TLinioveZnacky lib(WriteFile("linzn.txt", text), device);
  TLiniovaZnacka* s = lib.GetSymbol(1001);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->Chains[0]->Segments.size(), 1u);
}

}  // namespace
}  // namespace sulka
