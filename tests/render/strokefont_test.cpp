/*
 * Builds small stroke fonts byte by byte, writes them to a temporary folder and checks how
 * TBGIFont loads them and then draws and measures texts. Drawing goes to a recording device:
 * StrokeString turns a text into MoveTo and LineTo calls, and the tests read back the points or
 * count the lines. Size, slant, angle and position come from the TBGIText given to the font, so a
 * test sets them before it draws or measures. Later tests read text styles from Styly.txt and
 * check the fonts and styles in the source tree's data folder. Errors are seen through the
 * headless services, which record the message boxes shown.
 */
#include "render/drawing/strokefont.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "core/base/codepage.h"
#include "core/base/text.h"
#include "platform/ui.h"
#include "render/drawing/device.h"
#include "support/platform/headlessservices.h"

namespace sulka {
namespace {

// Records the model points of every move and line.
class TPenDevice : public TDevice {
 public:
  // A line starts at the point of the step before it, so a step holds just its end point.
  struct Step {
    bool Draw;
    double X, Y;
  };
  void MoveTo(double x, double y) override { Steps.push_back({false, x, y}); }
  void LineTo(double x, double y) override { Steps.push_back({true, x, y}); }
  void SetPen(const TDevicePen& pen) override { Pen = pen; }
  TDevicePen* GetPen() override { return &Pen; }
  std::vector<Step> Steps;
  TDevicePen Pen;
  // Moves count as 0 and lines as 1, so the five steps of "AB" give 2.
  int Lines() const {
    int n = 0;
    for (const auto& s : Steps) n += s.Draw;
    return n;
  }
};

// A font file: characters first..first+glyphs.size()-1, each given as its
// stroke bytes (the end pair is added), advance = first stroke byte count.
struct FontPlan {
  int First = 'A';
  int CapHeight = 10;
  std::vector<std::vector<uint8_t>> Glyphs;
  // May be shorter than Glyphs: BuildFont writes 6 for a missing entry.
  std::vector<int> Advances;
};

// The layout is a 128-byte prefix, a 16-byte header, a two-byte offset per glyph, a one-byte
// advance per glyph, then the stroke bytes. With two glyphs the tables end at 16 + 3 * 2 = 22, so
// the strokes begin at byte 150 of the file. The damaged-file test patches bytes by these
// positions.
std::string BuildFont(const FontPlan& plan) {
  const int n = static_cast<int>(plan.Glyphs.size());
  std::string strokes;
  std::vector<int> offsets;
  for (const auto& g : plan.Glyphs) {
    // Taken before the glyph is appended, so it is the glyph's start counted from the beginning of
    // the stroke data: 0 for 'A' and 6 for 'B' in TwoLetters.
    offsets.push_back(static_cast<int>(strokes.size()));
    strokes.append(g.begin(), g.end());
    // A move to 0,0 would be the same two zero bytes, so a glyph in a plan must not contain one.
    strokes.append(2, '\0');
  }
  std::string data(16, '\0');
  data[1] = static_cast<char>(n);
  data[4] = static_cast<char>(plan.First);
  // Counted from the end of the 128-byte prefix and stored low byte first, as are the glyph
  // offsets.
  const int strokeOff = 16 + 3 * n;
  data[5] = static_cast<char>(strokeOff & 0xFF);
  data[6] = static_cast<char>(strokeOff >> 8);
  data[8] = static_cast<char>(plan.CapHeight);
  for (int o : offsets) {
    data += static_cast<char>(o & 0xFF);
    data += static_cast<char>(o >> 8);
  }
  for (int i = 0; i < n; ++i)
    data += static_cast<char>(i < static_cast<int>(plan.Advances.size()) ? plan.Advances[i] : 6);
  std::string file(128, '\0');
  file[0] = 'P';
  file[1] = 'K';
  file[2] = 8;
  file[3] = 8;
  return file + data + strokes;
}

// The top bit of the y byte tells a line from a move and the low seven bits hold y: Draw(10) is
// 0x8A and Move(10) is 0x0A.
uint8_t Draw(int y) { return static_cast<uint8_t>((y & 0x7F) | 0x80); }
uint8_t Move(int y) { return static_cast<uint8_t>(y & 0x7F); }

// 'A': a vertical line 0,0 -> 0,10 and a move to the advance 6,0.
// 'B': a line to 4,10 and a move to 6,0.
FontPlan TwoLetters() {
  FontPlan f;
  f.Glyphs = {{0, Draw(10), 6, Move(0)}, {4, Draw(10), 6, Move(0)}};
  // Equal to the x of each glyph's closing move, so the drawn and the measured widths agree.
  f.Advances = {6, 6};
  return f;
}

// Each test gets its own device, font and text, already joined. Tests that need a font with no
// history, such as an error already shown, make another one and give it the same device and text.
class StrokeFontTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process number keeps test programs that run side by side out of each other's files.
    dir = std::filesystem::temp_directory_path() / ("sulka-strokefont-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    SetServiceDirectory(dir.string());
    device = new TPenDevice();
    device->GetProjection()->Recalculate({0, 0}, device->GetPage(), 1000);
    font = new TBGIFont();
    text = new TBGIText();
    font->SetDevice(device);
    font->SetText(text);
    // Model size: one model unit per font unit.
    text->SizeMode = kSizeModeD;
    text->Height = 1;
    text->WidthFactor = 1;
  }
  void TearDown() override {
    // The font goes first, while the device and text it was given still exist.
    font->Free();
    text->Free();
    device->Free();
    std::filesystem::remove_all(dir);
  }
  std::string Write(const std::string& name, const std::string& bytes) {
    const std::string path = (dir / name).string();
    // The unnamed stream is destroyed at the end of this statement, so the bytes are in the file
    // before the path is handed to a loader.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  // As a member it exists before SetUp and outlives TearDown, so messages raised while the font is
  // made or freed are caught too.
  ScopedHeadlessServices services;
  std::filesystem::path dir;
  TPenDevice* device = nullptr;
  TBGIFont* font = nullptr;
  TBGIText* text = nullptr;
};

// The number picks the face and the code page picks the extension. Numbers 11, 200 and -1 give
// Simp just as 0 does, so an odd number still leads to a file name.
TEST_F(StrokeFontTest, FontFileNamesByNumberAndCodePage) {
  struct Row {
    int number;
    TCodePage page;
    const char* name;
  } rows[] = {
      {0, TCodePage::cpIBM, "Simp.CHR"},      {1, TCodePage::cpLatin2, "Bold.LVF"},
      {8, TCodePage::cpWindows, "Simp.KVF"},  {9, TCodePage::cpKamenickych, "Trip.KVF"},
      {10, TCodePage::cpWindows, "Tscr.KVF"}, {11, TCodePage::cpWindows, "Simp.KVF"},
      {200, TCodePage::cpLatin2, "Simp.LVF"}, {-1, TCodePage::cpIBM, "Simp.CHR"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(StrokeFontBaseName(r.number) + StrokeFontExtension(r.page), r.name);
  }
}

TEST_F(StrokeFontTest, StrokesAreTranslatedSlantedAndTurned) {
  ASSERT_TRUE(font->LoadFontFile(Write("t.KVF", BuildFont(TwoLetters())), 0, TCodePage::cpWindows));
  text->GetPosition()->SetX(100);
  text->GetPosition()->SetY(200);
  text->SetVeta("AB");
  font->StrokeString(text->GetVeta());
  // Move to the anchor, line up, move to the advance, then B from (106, 200).
  ASSERT_EQ(device->Steps.size(), 5u);
  EXPECT_DOUBLE_EQ(device->Steps[1].X, 100);
  EXPECT_DOUBLE_EQ(device->Steps[1].Y, 210);
  EXPECT_TRUE(device->Steps[1].Draw);
  // A's closing move leaves the pen at 100 + 6, and B's line goes 4 further right, to 110.
  EXPECT_DOUBLE_EQ(device->Steps[3].X, 110);
  EXPECT_DOUBLE_EQ(device->Steps[3].Y, 210);

  // Slant 30 degrees: the top of the capital leans right by H tan 30.
  device->Steps.clear();
  // Slanting shifts a point sideways by its height times the tangent and keeps its height: 10 *
  // 0.577 puts the top at about 105.77.
  text->Slant = M_PI / 6;
  font->StrokeString("A");
  EXPECT_NEAR(device->Steps[1].X, 100 + 10 * std::tan(M_PI / 6), 1e-9);
  EXPECT_NEAR(device->Steps[1].Y, 210, 1e-9);

  // Turned a quarter: the upright stroke points left.
  device->Steps.clear();
  // Cleared so that the angle alone moves the stroke.
  text->Slant = 0;
  // A quarter turn about the anchor takes (0, 10) to (-10, 0), hence (90, 200). The cosine of this
  // angle is not exactly 0 in a double, so the checks allow a tiny difference.
  text->Angle = M_PI / 2;
  font->StrokeString("A");
  EXPECT_NEAR(device->Steps[1].X, 90, 1e-9);
  EXPECT_NEAR(device->Steps[1].Y, 200, 1e-9);
}

// Drawing and measuring must pass over the same characters, or a text would not fit its measured
// width. In "A~B" the '~' adds neither a line nor an advance, which leaves 6 + 6 = 12.
TEST_F(StrokeFontTest, CharactersOutsideTheFontAndLongTextsStayInTheData) {
  ASSERT_TRUE(font->LoadFontFile(Write("t.KVF", BuildFont(TwoLetters())), 0, TCodePage::cpWindows));
  // The Ž is written as its two UTF-8 bytes, and the literal is split after them because the A
  // would otherwise be read as one more hex digit of the escape.
  struct Row {
    std::string text;
    int lines;
    int32_t advance;
  } rows[] = {
      {"AB", 2, 12},
      {"A~B", 2, 12},  // '~' lies after the font's last character
      {"@A", 1, 6},    // '@' before its first
      {"\xC5\xBD"
       "A",
       1, 6},                                 // a letter the file's code page has but the font lacks
      {std::string(300, 'A'), 255, 255 * 6},  // cut at 255 characters
  };
  for (const Row& r : rows) {
    // Ten bytes are enough to tell the rows apart without printing 300 letters.
    SCOPED_TRACE(r.text.substr(0, 10));
    device->Steps.clear();
    font->StrokeString(r.text);
    EXPECT_EQ(device->Lines(), r.lines);
    EXPECT_EQ(font->SumAdvance(r.text), r.advance);
  }
}

TEST_F(StrokeFontTest, DamagedFontFilesAreRefusedAndReportedOnce) {
  const std::string good = BuildFont(TwoLetters());
  // Returns a changed copy, so each row damages one byte of an otherwise sound file.
  auto withByte = [&](size_t at, char v) {
    std::string s = good;
    s[at] = v;
    return s;
  };
  // Positions after 128 are those of the header and tables. Byte 1 is the character count: 100
  // would need 316 bytes of tables where the sound file has 34 bytes in all. Bytes 5 and 6 are the
  // stroke offset: 4 falls inside the tables, which end at 22, and a high byte of 0x40 gives
  // 16406. Byte 17 is the high half of A's offset, so 0x30 gives 12288. A first code of 0xFF with
  // two characters would reach 256.
  struct Row {
    const char* name;
    std::string bytes;
    bool loads;
  } rows[] = {
      {"sound", good, true},
      {"short prefix", good.substr(0, 100), false},
      {"header cut", good.substr(0, 128 + 10), false},
      {"offset table cut", good.substr(0, 128 + 18), false},
      {"no characters", withByte(128 + 1, 0), false},
      {"character count past the end", withByte(128 + 1, 100), false},
      {"stroke data offset past the end", withByte(128 + 6, 0x40), false},
      {"stroke data inside the tables", withByte(128 + 5, 4), false},
      {"character offset past the end", withByte(128 + 17, 0x30), false},
      {"capital height 0", withByte(128 + 8, 0), false},
      {"codes past 255", withByte(128 + 4, static_cast<char>(0xFF)), false},
      // The last character loses its end pair: its strokes stop at the data's end.
      {"no end pair", good.substr(0, good.size() - 2), true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // Boxes are counted for each row alone.
    services.ui.Clear();
    // A new font for each row, since a font remembers that it has already reported a file.
    TBGIFont* f = new TBGIFont();
    f->SetDevice(device);
    f->SetText(text);
    const std::string path = Write(std::string(r.name) + ".KVF", r.bytes);
    EXPECT_EQ(f->LoadFontFile(path, 0, TCodePage::cpWindows), r.loads);
    // Drawing with a refused file neither draws nor reports again.
    f->LoadFontFile(path, 0, TCodePage::cpWindows);
    device->Steps.clear();
    text->SetVeta("ABAB");
    f->StrokeString(text->GetVeta());
    // "ABAB" has one line a letter, so a file that loads gives 4.
    EXPECT_EQ(device->Lines(), r.loads ? 4 : 0);
    EXPECT_EQ(services.ui.shown.Total(), r.loads ? 0u : 1u);
    // A failed EXPECT does not stop the test, so the list is checked before its first entry is
    // taken.
    if (!r.loads && !services.ui.Texts().empty()) {
      EXPECT_NE(services.ui.Texts().front().find("Chyba v načtení vektorového fontu"), std::string::npos);
    }
    // The next row goes on with the same device and text: freeing the font must leave both alive.
    f->Free();
  }
}

// DrawText finds the file itself, from the font number and the text's code page, where the other
// tests load by path. No Goth.KVF was written, so the first call shows the box and the second
// stays silent.
TEST_F(StrokeFontTest, MissingFontFileIsReportedOnce) {
  text->FontNumber = 3;
  text->SetVeta("A");
  text->Height = 10;
  font->DrawText();
  font->DrawText();
  EXPECT_EQ(services.ui.shown.Total(), 1u);
  ASSERT_FALSE(services.ui.Texts().empty());
  EXPECT_NE(services.ui.Texts().front().find("Nelze otevřít soubor vektorového fontu: "), std::string::npos);
  EXPECT_NE(services.ui.Texts().front().find("Goth.KVF"), std::string::npos);
  EXPECT_TRUE(font->OpenErrorShown());
  EXPECT_TRUE(device->Steps.empty());
}

TEST_F(StrokeFontTest, SizeModesScaleHeightAndWidth) {
  ASSERT_TRUE(font->LoadFontFile(Write("t.KVF", BuildFont(TwoLetters())), 0, TCodePage::cpWindows));
  // Differs from the 1000 given to Recalculate, so a size mode that used the wrong one of the two
  // scales would give another number.
  device->GetProjection()->SetVirtualScale(5000);
  const double scale = device->GetProjection()->GetScale();
  // Widths are the 12 font units of "AB" times the size of one unit, plus a single spacing, as two
  // letters have one gap. Styled model size divides the height by the capital's 10 units: 2 / 10 =
  // 0.2, so 12 * 0.2 + 1 = 3.4. Without kT30 the height is the size of one unit: 12 * 2 + 1 = 25.
  // In millimetres at 1 : 5000 the height is 10 model units, a font unit is 1 and the spacing is
  // 5.
  struct Row {
    const char* name;
    uint8_t attributes;
    uint8_t mode;
    double height, width;  // "AB", spacing 1, width factor 1
  } rows[] = {
      {"points, styled", kT30, kSizeModeS, scale * 0.000376 * 2, 12 * scale * 0.000376 * 2 / 10 + scale * 0.000376},
      {"model, styled", kT30, kSizeModeD, 2, 12 * 0.2 + 1},
      {"millimetres, styled", kT30, kSizeModeM, 5000 * 2 / 1000.0, 12 * 1.0 + 5.0},
      {"model per font unit", 0, kSizeModeD, 2 * 10, 12 * 2 + 1},
      {"points per capital", 0, kSizeModeS, scale * 0.000376 * 2, 12 * scale * 0.000376 * 2 / 10 + scale * 0.000376},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    text->Attributes = r.attributes;
    text->SizeMode = r.mode;
    text->Height = 2;
    text->Spacing = 1;
    EXPECT_NEAR(font->GetTextHeight(), r.height, 1e-9);
    EXPECT_NEAR(font->GetTextWidth("AB"), r.width, 1e-9);
  }
}

TEST_F(StrokeFontTest, TextBoxFollowsSlantAndAngle) {
  ASSERT_TRUE(font->LoadFontFile(Write("Simp.KVF", BuildFont(TwoLetters())), 0, TCodePage::cpWindows));
  text->Attributes = kT30;
  text->SizeMode = kSizeModeD;
  // Equal to the capital height of the test font, so a font unit is one model unit and "AB" is 12
  // wide.
  text->Height = 10;
  text->SetVeta("AB");
  text->GetPosition()->SetX(5);
  text->Angle = M_PI / 2;
  TPointRec a, b, c, d;
  font->GetTextCorners(a, b, c, d);
  EXPECT_NEAR(b.X, 5, 1e-9);
  EXPECT_NEAR(b.Y, 12, 1e-9);  // width 12 along the turned baseline
  // The top of the text lies 10 to the left of its baseline at x = 5.
  EXPECT_NEAR(d.X, -5, 1e-9);
  // Has to come before the questions below, which go to the text and not to the font.
  font->GetTextBounds();
  EXPECT_TRUE(text->Overlaps(-5, 0, -5, 0));  // a touching corner overlaps
  // The turned text ends at its baseline, x = 5, so a box that starts at 6 misses it.
  EXPECT_FALSE(text->Overlaps(6, 0, 7, 1));
  TRectRec box;
  text->GetBounds(box);
  // The corners span x from -5 and y up to 12. The box is wider by 10 here, as much as the text
  // height: -5 - 10 = -15 and 12 + 10 = 22.
  EXPECT_NEAR(box.MinX, -15, 1e-9);
  EXPECT_NEAR(box.MaxY, 22, 1e-9);
}

// Block marks, keys and mode letters are read in either case, and numbers with a decimal comma or
// point. A block counts once its end mark is read, so three of the four remain.
TEST_F(StrokeFontTest, TextStylesFile) {
  const std::string styles =
      "DRUH=99\r\n"  // before any block: ignored
      "[styl]\r\nNAZEV=Porost\r\nDRUH=5\r\nrezim=s\r\nFONT=2\r\nVYSKA=2,5\r\nSIRKA=0.8\r\nSKLON=15\r\n"
      "ROZESTUPY=1\r\nBARVA=3\r\nDRUHCARY=4\r\nSILAPERA=0,35\r\n[End]\r\n"
      "[STYL]\r\nDRUH=6\r\nREZIM=X\r\n[END]\r\n"
      "[STYL]\r\nDRUH=7\r\n[END]\r\n"
      "[STYL]\r\nDRUH=8\r\n";  // never closed
  // Written before the font is made, so the file is there whenever the styles are read.
  Write("Styly.txt", styles);
  TBGIFont* f = new TBGIFont();
  TTextStyles* s = f->GetStyles();
  ASSERT_EQ(s->GetCount(), 3);
  struct Row {
    int druh;
    // An unknown mode letter, the X of kind 6, gives the model mode, while a block with no REZIM,
    // kind 7, gets kSizeModeS.
    uint8_t mode;
  } rows[] = {{5, kSizeModeS}, {6, kSizeModeD}, {7, kSizeModeS}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.druh);
    TBGITextStyle* st = s->FindByDruh(r.druh);
    ASSERT_NE(st, nullptr);
    EXPECT_EQ(st->SizeMode, r.mode);
  }
  EXPECT_EQ(s->FindByDruh(99), nullptr);
  EXPECT_EQ(s->FindByDruh(8), nullptr);
  TBGITextStyle* st = s->FindByDruh(5);
  EXPECT_EQ(st->GetName(), "Porost");
  EXPECT_EQ(st->FontNumber, 2);
  EXPECT_DOUBLE_EQ(st->Height, 2.5);
  EXPECT_DOUBLE_EQ(st->WidthFactor, 0.8);
  EXPECT_DOUBLE_EQ(st->PenWidth, 0.35);
  // The unclosed block is reported.
  EXPECT_EQ(services.ui.shown.Total(), 1u);

  // Applying the style fills the text.
  f->SetDevice(device);
  f->SetText(text);
  // Copies the style into the text set just before, so a text must be set first.
  f->ApplyStyle(5);
  EXPECT_EQ(text->FontNumber, 2);
  // The file gives degrees and the text holds radians: 15 degrees is pi / 12.
  EXPECT_NEAR(text->Slant, M_PI / 12, 1e-12);
  EXPECT_EQ(text->GetBarva(), 3);
  EXPECT_EQ(text->GetZnacka(), 4);
  f->Free();
}

// Reading ends at the number it cannot parse: style 1 is kept, while the sound block of style 3
// after it is not reached. The lines here end in a bare line feed, which is accepted too.
TEST_F(StrokeFontTest, StylesFileWithABadIntegerStopsThere) {
  Write("Styly.txt", "[STYL]\nDRUH=1\n[END]\n[STYL]\nDRUH=x2\n[END]\n[STYL]\nDRUH=3\n[END]\n");
  TBGIFont* f = new TBGIFont();
  EXPECT_EQ(f->GetStyles()->GetCount(), 1);
  EXPECT_EQ(services.ui.shown.Total(), 1u);
  f->Free();
}

// The fonts the program ships: every Czech and Slovak letter has strokes in
// the variant its code page loads.
TEST(DefaultStrokeFont, HoldsEveryCzechLetter) {
  ScopedHeadlessServices services;
  const std::string letters = "ÁÄČĎÉĚÍĹĽŇÓÔÖŔŘŠŤÚŮÜÝŽáäčďéěíĺľňóôöŕřšťúůüýž";
  const std::string ascii = "AZaz09.,-";
  struct Row {
    const char* file;
    CodePage page;
    // False for the .CHR variant, which is checked for the plain characters alone.
    bool czech;
  } rows[] = {{"Simp.KVF", CodePage::Kamenicky, true},
              {"Simp.LVF", CodePage::Cp852, true},
              {"Simp.CHR", CodePage::Cp852, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.file);
    std::ifstream in(std::string(SULKA_SOURCE_DIR) + "/data/fonts/" + r.file, std::ios::binary);
    // The extra parentheses around the first iterator keep the line from being read as a function
    // declaration.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    StrokeFontData font;
    // Load returns the error text, which is empty on success.
    EXPECT_EQ(font.Load(bytes), "");
    EXPECT_EQ(font.CapitalHeight(), 12);
    const std::string all = r.czech ? letters + ascii : ascii;
    size_t pos = 0;
    std::vector<StrokeFontData::Stroke> strokes;
    while (pos < all.size()) {
      std::string one;
      // Utf8Next moves pos past one whole character, which ends the loop, and the character is
      // encoded again on its own.
      Utf8Append(one, Utf8Next(all, pos));
      const std::string b = Utf8ToCodePage(one, r.page);
      SCOPED_TRACE(one);
      ASSERT_EQ(b.size(), 1u);
      // A plain char may be signed, and codes above 127 would turn negative without the cast.
      const auto code = static_cast<uint8_t>(b[0]);
      font.Strokes(code, strokes);
      int lines = 0;
      // A glyph made of moves alone would be blank, so only lines count.
      for (const auto& s : strokes) lines += s.Draw;
      EXPECT_GT(lines, 0);
      EXPECT_GT(font.Advance(code), 0);
    }
  }
}

// Every letter of the shipped fonts stands at its own advance: texts are
// laid out by each character's closing move and measured by its advance
// width, so the two agree; an accented letter is as wide as its plain one;
// and no letter keeps an empty strip on its left above the line (a "j" whose
// stem stood four units in showed "Hájenka" as "Há jenka").
TEST(DefaultStrokeFont, EveryLetterSitsAtItsOwnAdvance) {
  ScopedHeadlessServices services;
  // Accented letters with their plain ones; the small carons written beside
  // the letter (ď ľ ť Ľ) make it a little wider.
  const std::vector<std::pair<std::string, std::string>> accented = {
      {"Á", "A"}, {"Ä", "A"}, {"Č", "C"}, {"Ď", "D"}, {"É", "E"}, {"Ě", "E"}, {"Í", "I"}, {"Ĺ", "L"},
      {"Ň", "N"}, {"Ó", "O"}, {"Ô", "O"}, {"Ö", "O"}, {"Ŕ", "R"}, {"Ř", "R"}, {"Š", "S"}, {"Ť", "T"},
      {"Ú", "U"}, {"Ů", "U"}, {"Ü", "U"}, {"Ý", "Y"}, {"Ž", "Z"}, {"á", "a"}, {"ä", "a"}, {"č", "c"},
      {"é", "e"}, {"ě", "e"}, {"ĺ", "l"}, {"ň", "n"}, {"ó", "o"}, {"ô", "o"}, {"ö", "o"}, {"ŕ", "r"},
      {"ř", "r"}, {"š", "s"}, {"ú", "u"}, {"ů", "u"}, {"ü", "u"}, {"ý", "y"}, {"ž", "z"}};
  const std::vector<std::pair<std::string, std::string>> beside = {{"Ľ", "L"}, {"ď", "d"}, {"ľ", "l"}, {"ť", "t"}};
  // The í is added here because it is in neither list of pairs: it is checked for its place but
  // its width is not compared with i.
  std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyzí";
  for (const auto& [a, plain] : accented) letters += a;
  for (const auto& [a, plain] : beside) letters += a;
  const char* fonts[] = {"Simp", "Bold", "Euro", "Goth", "Lcom", "Litt", "Sans", "Scri", "Trip", "Tscr"};
  // The same letter has a different byte in each variant, so the page must match the extension.
  const std::pair<const char*, CodePage> variants[] = {{".KVF", CodePage::Kamenicky}, {".LVF", CodePage::Cp852}};
  std::vector<StrokeFontData::Stroke> strokes;
  for (const char* name : fonts) {
    for (const auto& [ext, page] : variants) {
      const std::string file = std::string(name) + ext;
      SCOPED_TRACE(file);
      std::ifstream in(std::string(SULKA_SOURCE_DIR) + "/data/fonts/" + file, std::ios::binary);
      std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      StrokeFontData font;
      ASSERT_EQ(font.Load(bytes), "");
      // Uses EXPECT because ASSERT cannot be used in a function that returns a value. A letter
      // with no byte goes on as code 0, with the failure already noted.
      const auto code = [&](const std::string& letter) {
        const std::string b = Utf8ToCodePage(letter, page);
        EXPECT_EQ(b.size(), 1u) << letter;
        return static_cast<uint8_t>(b.empty() ? 0 : b[0]);
      };
      size_t pos = 0;
      while (pos < letters.size()) {
        std::string one;
        Utf8Append(one, Utf8Next(letters, pos));
        SCOPED_TRACE(one);
        const uint8_t c = code(one);
        font.Strokes(c, strokes);
        ASSERT_FALSE(strokes.empty());
        // The next letter starts where this last move ends, so it must be a move, and must end on
        // the line exactly one advance to the right.
        EXPECT_FALSE(strokes.back().Draw);
        EXPECT_EQ(strokes.back().X, font.Advance(c));
        EXPECT_EQ(strokes.back().Y, 0);
        // The leftmost ink on or above the line, where the letters of a
        // word face each other (a descender may reach under its neighbour).
        double left = 1e9;
        for (size_t i = 0; i < strokes.size(); ++i) {
          const auto& s = strokes[i];
          // A move leaves no ink; a line runs from the previous step's point to this one.
          if (!s.Draw) continue;
          const auto& p = strokes[i - 1];
          if (s.Y >= 0) left = std::min<double>(left, s.X);
          if (p.Y >= 0) left = std::min<double>(left, p.X);
          // A line that crosses the baseline also counts at the crossing, found by proportion:
          // from (2, -4) to (6, 4) it is 2 + 4 * 4 / 8 = 4. The two heights lie on opposite sides,
          // so the divisor cannot be 0.
          if ((s.Y < 0) != (p.Y < 0))
            left = std::min(left, p.X + (s.X - p.X) * (0.0 - p.Y) / static_cast<double>(s.Y - p.Y));
        }
        // A letter with no ink on or above the line keeps the starting 1e9 and fails here.
        EXPECT_LE(left, 3.0);
        EXPECT_GE(left, 0.0);
      }
      for (const auto& [a, plain] : accented) EXPECT_EQ(font.Advance(code(a)), font.Advance(code(plain))) << a;
      // The mark may add from 0 to 3 units: beside a plain letter 10 wide, 10 to 13 is accepted.
      for (const auto& [a, plain] : beside) {
        EXPECT_GE(font.Advance(code(a)), font.Advance(code(plain))) << a;
        EXPECT_LE(font.Advance(code(a)), font.Advance(code(plain)) + 3) << a;
      }
    }
  }
}

}  // namespace
}  // namespace sulka

namespace sulka {
namespace {

// The list is used without a font here, takes its path directly and is freed by the test.
TEST(DefaultTextStyles, ReadWithoutComplaint) {
  ScopedHeadlessServices services;
  TTextStyles* styles = new TTextStyles();
  styles->SetFileName(std::string(SULKA_SOURCE_DIR) + "/data/Styly.txt");
  EXPECT_EQ(styles->GetCount(), 6);
  // An unclosed block or an unreadable number would have shown a box, so none means the whole file
  // was understood.
  EXPECT_EQ(services.ui.shown.Total(), 0u);
  struct Row {
    int druh;
    const char* name;
    double height;
  } rows[] = {{1, "Číslo porostu", 2.5}, {3, "Číslo oddělení", 5}, {4, "Vodní tok", 3}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    TBGITextStyle* s = styles->FindByDruh(r.druh);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetName(), r.name);
    EXPECT_EQ(s->SizeMode, kSizeModeM);
    EXPECT_DOUBLE_EQ(s->Height, r.height);
  }
  styles->Free();
}

}  // namespace
}  // namespace sulka
