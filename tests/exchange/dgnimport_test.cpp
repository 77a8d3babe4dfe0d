// The DGN reader: the number formats, each element type from small files
// the test writer makes, the faults of damaged files, and Debian's seed
// files when they are installed.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/elements/owned.h"
#include "exchange/block/blockelements.h"
#include "exchange/dgn/dgnformat.h"
#include "exchange/dgn/dgnimport.h"
#include "exchange/tmptext.h"
#include "exchange_fixture.h"
#include "geometry/geometryclasses.h"
#include "geometry/geomath.h"
#include "support/exchange/dgnwriter.h"

namespace sulka::testing {

using namespace GeoMath;
namespace {

using Attr = DgnWriter::Attr;

// --- number formats and tables ---------------------------------------------

TEST(DgnFormat, LongIsHighWordFirst) {
  // The 16-bit words come high one first, but the bytes inside each word run low one first. Here
  // the high word is 1 and the low word 2, so the value is 1 * 65536 + 2 = 65538. The negative
  // case reads 0xFFFF and 0xFFFE, which is -2 in two's complement.
  const uint8_t b[] = {0x01, 0x00, 0x02, 0x00};
  EXPECT_EQ(dgn::Long(b), 65538);
  const uint8_t neg[] = {0xFF, 0xFF, 0xFE, 0xFF};
  EXPECT_EQ(dgn::Long(neg), -2);
}

// Range values use the same word order as Long, with the top bit flipped: 0x80000005 becomes 5 and
// 0x7FFFFFFF becomes -1. Four zero bytes would turn into the smallest 32-bit number by that rule,
// so they are read as plain 0 instead.
TEST(DgnFormat, RangeValueInvertsTheSignBitExceptForZero) {
  struct Case {
    uint8_t bytes[4];
    int32_t value;
  } cases[] = {
      {{0x00, 0x80, 0x05, 0x00}, 5},
      {{0xFF, 0x7F, 0xFF, 0xFF}, -1},
      {{0x00, 0x00, 0x00, 0x00}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(dgn::RangeValue(c.bytes), c.value);
}

TEST(DgnFormat, DFloatConversion) {
  // The exponent sits in the eight bits under the sign and is biased by 128, over a fraction that
  // starts at one half. 0x4080 holds exponent 129, so it is 0.5 * 2 = 1.0; 0x4100 holds 130 and
  // gives 2.0; 0x4000 holds 128 and gives 0.5.
  struct Case {
    uint16_t words[4];
    double value;
  } cases[] = {
      {{0, 0, 0, 0}, 0.0},
      {{0x4080, 0, 0, 0}, 1.0},
      {{0xC080, 0, 0, 0}, -1.0},
      {{0x4100, 0, 0, 0}, 2.0},
      {{0x4000, 0, 0, 0}, 0.5},
  };
  for (const Case& c : cases) {
    uint8_t b[8];
    // Each word is laid down low byte first, so 0x4080 becomes the bytes 80 40 whatever the byte
    // order of the machine running the test.
    for (int i = 0; i < 4; ++i) {
      b[2 * i] = uint8_t(c.words[i] & 0xFF);
      b[2 * i + 1] = uint8_t(c.words[i] >> 8);
    }
    EXPECT_EQ(dgn::DFloat(b), c.value) << c.words[0];
  }
  // The writer's inverse round-trips what the conversion can give.
  for (double v : {1234.567, -2082328.47 * 1000, 1e-30, 3.25e20}) {
    // Exact equality is fair here: the format's fraction is wider than that of a double, and all
    // four values lie well inside its exponent range, so nothing is rounded on the way out or
    // back.
    uint8_t b[8];
    dgn::PutDFloat(v, b);
    EXPECT_EQ(dgn::DFloat(b), v) << v;
  }
}

TEST(DgnFormat, AnglesAreReducedIntoOneTurn) {
  // The shared conversion of degrees is good to about 1e-11.
  EXPECT_NEAR(dgn::AngleRadians(90 * 360000), kPi / 2, 1e-9);
  // Angles are stored as 360000 units a degree. Minus 90 degrees must come back as 270 and 450 as
  // 90, so callers get a value from 0 up to, but not including, a full turn.
  EXPECT_NEAR(dgn::AngleRadians(-90 * 360000), 3 * kPi / 2, 1e-9);
  EXPECT_NEAR(dgn::AngleRadians(450 * 360000), kPi / 2, 1e-9);
  // A full turn must give exactly 0, not a value just under or at two pi. The next line ties this
  // to DegToRad, so both conversions have to keep the same reduction.
  EXPECT_EQ(dgn::AngleRadians(360 * 360000), 0);
  EXPECT_EQ(dgn::AngleRadians(360 * 360000), DegToRad(360));
}

TEST(DgnFormat, Radix50KeepsTrailingBlanks) {
  // Three characters share one word in base 40: 1683 = 1 * 1600 + 2 * 40 + 3, which is A, B, C. A
  // zero word is three blanks, and they are kept, so names compare at their full six characters.
  EXPECT_EQ(dgn::Radix50(1683) + dgn::Radix50(0), "ABC   ");
  EXPECT_EQ(dgn::Radix50(27 * 1600 + 28 * 40 + 39), "$.9");
  EXPECT_EQ(dgn::Radix50(29 * 1600), "   ");  // 29 is no character
}

TEST(DgnFormat, ColourTable) {
  const std::pair<int, int> cases[] = {{0, 15}, {1, 8}, {5, 12}, {9, 0}, {12, 9}, {24, 15}, {48, 0}, {69, 5},
                                       {112, 7}, {145, 5}, {160, 13}, {182, 14}, {254, 0}, {255, 0}, {253, 5}};
  for (auto [index, code] : cases) EXPECT_EQ(dgn::ColourCode(index), code) << index;
  // An index one past the last table entry must fall back to 0 and not read outside the table.
  EXPECT_EQ(dgn::ColourCode(256), 0);
}

TEST(DgnFormat, FontTable) {
  // The divisor goes with the mapped font, not with the DGN number: fonts 1, 3, 23 and 32 all map
  // to 8 and so share 20. Fonts 99 and 127 come out the same as font 0.
  struct Case {
    int dgn, mavel;
    double slope, divisor;
  } cases[] = {{0, 5, 0, 6},  {1, 8, 0, 20},  {2, 4, 0, 20},  {3, 8, 0, 20},   {7, 9, 0, 40},   {23, 8, 8, 20},
               {30, 5, -15, 6}, {31, 5, 15, 6}, {32, 8, 0, 20}, {42, 1, 0, 53}, {43, 6, 0, 25}, {50, 5, 0, 6},
               {127, 5, 0, 6}, {99, 5, 0, 6}};
  for (const Case& c : cases) {
    const dgn::FontInfo f = dgn::FontOf(c.dgn);
    EXPECT_EQ(f.MavelFont, c.mavel) << c.dgn;
    EXPECT_EQ(f.SlopeDegrees, c.slope) << c.dgn;
    EXPECT_EQ(dgn::HeightDivisor(f.MavelFont), c.divisor) << c.dgn;
  }
}

TEST(DgnFormat, FieldsOutsideTheElementThrow) {
  const uint8_t b[40] = {};
  const dgn::ElementBytes e(b, 40);
  // A long takes four bytes, so offset 36 is the last that fits into 40 bytes and 37 would need a
  // forty-first.
  EXPECT_NO_THROW(e.Long(36));
  EXPECT_THROW(e.Long(37), dgn::FieldOutside);
  // Offset plus length wraps round here: 10 + SIZE_MAX is 9, which a check on the plain sum would
  // accept. The bounds check has to hold without that addition.
  EXPECT_THROW(e.At(10, SIZE_MAX), dgn::FieldOutside);
}

// --- reading files ------------------------------------------------------------

class DgnReaderTest : public ExchangeTest {
 protected:
  void SetUp() override {
    ExchangeTest::SetUp();
    RegisterDgnModule();
  }
  // The output and the reader must go before the base class tears down its services. Left to the
  // member destructors, they would be freed only after that.
  void TearDown() override {
    out.reset();
    reader.reset();
    ExchangeTest::TearDown();
  }
  // Reads the writer's file; the output stays in `out`.
  TRectEntity* Read(DgnWriter& w, bool tmp = false, bool end = true) {
    if (end) w.End();
    const std::string path = w.Save(Folder("t.dgn"));
    reader.reset(new TDGNImport());
    reader->FileName = path;
    reader->AsTMPText = tmp;
    reader->DoIt();
    out.reset(reader->GetOutput());
    return reader->GetOutput() ? reader->GetOutput()->As<TRectEntity>() : nullptr;
  }
  std::vector<std::string> Names(TEntity* e) {
    std::vector<std::string> n;
    for (TElement* c : e->Children()) n.push_back(c->GetName());
    return n;
  }
  // Levels are looked up by name because the empty ones are missing from the output, so a child's
  // index says nothing about its level number. The result is null when that level is not there.
  TEntity* LevelOf(TRectEntity* o, int k) {
    TElement* e = o->FindElementByName("Level " + std::to_string(k));
    return e ? e->AsEntity() : nullptr;
  }
  // These are the lines the reader's diagnostics kept, one for each report, as opposed to the
  // message boxes collected in services.ui.
  std::vector<std::string> Damaged() { return reader->Diagnostics().Kept(); }

  Owned<TDGNImport> reader;
  Owned<TElement> out;
};

TEST_F(DgnReaderTest, OnlyTheLevelsWithElementsStayWithTheirNumbers) {
  DgnWriter w;
  Attr a;
  a.Level = 7;
  w.Line(a, 1, 2, 3, 4);
  TRectEntity* o = Read(w);
  ASSERT_NE(o, nullptr);
  // One name in the list proves two things: the levels without elements were dropped, and the
  // remaining one was not renumbered to 1.
  EXPECT_EQ(Names(o), std::vector<std::string>{"Level 7"});
  EXPECT_TRUE(services.ui.shown.empty());
  auto* line = LevelOf(o, 7)->GetElement(0)->As<TMavelLineElement>();
  ASSERT_NE(line, nullptr);
  auto* g = line->GetGeometry()->As<TPolyLineElement>();
  ASSERT_EQ(g->GetCoordsCount(), 2);
  EXPECT_DOUBLE_EQ(g->GetCoordX(0), 1);
  EXPECT_DOUBLE_EQ(g->GetCoordY(1), 4);
  EXPECT_EQ(line->Cislo, 1);
  // Plain line work gets Presnost 9, while the stroked arcs further down are expected with 5.
  EXPECT_EQ(line->Presnost, 9);
  EXPECT_DOUBLE_EQ(o->GetMaxX(), 3);
}

TEST_F(DgnReaderTest, UnitsDivideEveryCoordinate) {
  DgnWriter w;  // 10 subunits a master unit, 100 units a subunit
  {
    // The raw longs are put in by hand, past the writer's own scaling, so that the reader's
    // division is tested alone: 1234567 / (10 * 100) = 1234.567. A line has 36 bytes before its
    // points, then four longs, hence 52.
    DgnWriter::Bytes b = w.Element(3, Attr{}, 52);
    DgnWriter::PutLong(b, 36, 1234567);
    DgnWriter::PutLong(b, 40, 0);
    w.Add(std::move(b));
  }
  TRectEntity* o = Read(w);
  auto* g = LevelOf(o, 1)->GetElement(0)->As<TMavelLineElement>()->GetGeometry()->As<TPolyLineElement>();
  EXPECT_DOUBLE_EQ(g->GetCoordX(0), 1234.567);
  EXPECT_EQ(reader->UnitsPerMaster(), 1000);
}

TEST_F(DgnReaderTest, LineAttributesFromClassAndColourTable) {
  DgnWriter w;
  Attr a;
  a.Class = 3;
  a.Colour = 5;
  // The closed shape already repeats its first vertex, so four points go in and four must come
  // out; the reader may not add another closing point. The single-point string written below is
  // kept as a line of one vertex.
  w.LineString(a, {{0, 0}, {1, 0}, {1, 1}, {0, 0}}, 6);
  a.Colour = 160;
  w.LineString(a, {{5, 5}}, 11);
  TRectEntity* o = Read(w);
  auto* shape = LevelOf(o, 1)->GetElement(0)->As<TMavelLineElement>();
  EXPECT_EQ(shape->Druh, 4);
  EXPECT_EQ(shape->Barva, 12);
  EXPECT_EQ(shape->GetGeometry()->As<TPolyLineElement>()->GetCoordsCount(), 4);
  auto* single = LevelOf(o, 1)->GetElement(1)->As<TMavelLineElement>();
  EXPECT_EQ(single->Barva, 13);
  EXPECT_EQ(single->GetGeometry()->As<TPolyLineElement>()->GetCoordsCount(), 1);
}

TEST_F(DgnReaderTest, DeletedElementsProduceNothing) {
  DgnWriter w;
  Attr a;
  a.Level = 5;
  a.Deleted = true;
  w.Line(a, 0, 0, 100, 100);
  a.Level = 6;
  a.Deleted = false;
  w.Line(a, 1, 1, 2, 2);
  TRectEntity* o = Read(w);
  EXPECT_EQ(Names(o), std::vector<std::string>{"Level 6"});
  // The deleted line reached to 100, so a maximum of 2 shows that it left no trace in the extent
  // either.
  EXPECT_DOUBLE_EQ(o->GetMaxX(), 2);
}

TEST_F(DgnReaderTest, NamedCellsBecomePoints) {
  DgnWriter w;
  w.Cell(Attr{}, 10, 20, 1683, 0);
  TRectEntity* o = Read(w);
  auto* p = LevelOf(o, 1)->GetElement(0)->As<TMavelPointElement>();
  ASSERT_NE(p, nullptr);
  // The two name words decode to six characters, and the trailing blanks stay part of the point's
  // name.
  EXPECT_EQ(p->GetName(), "ABC   ");
  EXPECT_DOUBLE_EQ(p->GetGeometry()->GetX(), 10);
  EXPECT_DOUBLE_EQ(p->GetGeometry()->GetY(), 20);
}

TEST_F(DgnReaderTest, FullArcIsAClosedEllipseWhereverItStarts) {
  for (double start : {0.0, 90.0}) {
    DgnWriter w;
    w.Arc(Attr{}, 100, 200, 10, 5, start, 360);
    TRectEntity* o = Read(w);
    auto* f = LevelOf(o, 1)->GetElement(0)->As<TMavelLineElement>();
    EXPECT_EQ(f->Presnost, 5);
    auto* g = f->GetGeometry()->As<TPolyLineElement>();
    const int n = g->GetCoordsCount();
    ASSERT_GT(n, 50) << start;
    EXPECT_NEAR(g->GetCoordX(0), g->GetCoordX(n - 1), 1e-9);
    EXPECT_NEAR(g->GetCoordY(0), g->GetCoordY(n - 1), 1e-9);
    // Vertices lie on the ellipse, chords within 0.01 of it.
    EXPECT_NEAR(g->GetMaxX(), 110, 0.011);
    EXPECT_NEAR(g->GetMinY(), 195, 0.011);
    // Chords within a centimetre of the curve.
    const double step = 2 * std::acos((10 - 0.01) / 10);
    // The step follows from the longer axis and a chord error of 0.01: 2 * acos(0.999) is about
    // 0.08945 radians, so a full turn needs 70.2 steps, rounded up to 71, which makes 72 vertices.
    // The start angle must not change that count.
    EXPECT_EQ(n, int(std::ceil(kTwoPi / step)) + 1) << start;
  }
}

// With 5 on the primary and 10 on the secondary axis, a quarter sweep runs from (5, 0) to (0, 10).
// Exchanging the axes without adjusting the angles would start the curve on the wrong one, which
// the end points would show.
TEST_F(DgnReaderTest, LongerSecondaryAxisSwapsTheAxes) {
  DgnWriter w;
  w.Arc(Attr{}, 0, 0, 5, 10, 0, 90);
  TRectEntity* o = Read(w);
  auto* g = LevelOf(o, 1)->GetElement(0)->As<TMavelLineElement>()->GetGeometry()->As<TPolyLineElement>();
  const int n = g->GetCoordsCount();
  EXPECT_NEAR(g->GetCoordX(0), 5, 1e-9);
  EXPECT_NEAR(g->GetCoordY(0), 0, 1e-9);
  EXPECT_NEAR(g->GetCoordX(n - 1), 0, 1e-9);
  EXPECT_NEAR(g->GetCoordY(n - 1), 10, 1e-9);
}

// A start of 90 and a sweep of -90 cover the quarter between 0 and 90 degrees. The vertices are
// expected by growing angle, so the first is (10, 0), where the sweep ends, and the last is (0,
// 10), where it starts.
TEST_F(DgnReaderTest, NegativeSweepRunsBackFromTheStart) {
  DgnWriter w;
  w.Arc(Attr{}, 0, 0, 10, 10, 90, -90);
  TRectEntity* o = Read(w);
  auto* g = LevelOf(o, 1)->GetElement(0)->As<TMavelLineElement>()->GetGeometry()->As<TPolyLineElement>();
  const int n = g->GetCoordsCount();
  EXPECT_NEAR(g->GetCoordX(0), 10, 1e-9);
  EXPECT_NEAR(g->GetCoordY(n - 1), 10, 1e-9);
}

TEST_F(DgnReaderTest, TextFeatures) {
  DgnWriter w;
  DgnWriter::TextFields s;
  s.Font = 30;
  s.HeightMultiplier = 2000;
  s.LengthMultiplier = 3000;
  s.RotationDeg = 45;
  Attr a;
  a.Colour = 3;
  // The literal is split because a hex escape takes every hex digit after it: written in one
  // piece, A, B and C would be swallowed by \x9E.
  w.Text(a, 10, 20, "\x8A\x9E" "ABC", s);  // "Šž" in code page 1250
  s.Font = 3;
  w.Text(a, 0, 0, "x", s);
  TRectEntity* o = Read(w);
  auto* t = LevelOf(o, 1)->GetElement(0)->As<TMavelTextElement>();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->GetText(), "ŠžABC");
  EXPECT_EQ(t->CodePage, TCodePage::cpWindows);
  EXPECT_EQ(t->MavelFont, 5);
  // A slope of -15 degrees is stored as 345, because the shared conversion reduces it into one
  // turn; the next line checks that value separately.
  EXPECT_DOUBLE_EQ(t->Slope, DegToRad(-15));
  EXPECT_NEAR(t->Slope, 345 * kPi / 180, 1e-9);
  // Six over the font's divisor, times the multiplier in master units, over 1000: 6 / 6 * 2 / 1000
  // = 0.002. Font 3 below has divisor 20, so the same multiplier gives 0.0006.
  EXPECT_DOUBLE_EQ(t->Height, std::fabs((6.0 / 6) * (2000 / 1000.0) / 1000));
  // The width is the length multiplier over the height multiplier, 3000 / 2000 = 1.5. Font 3 is
  // widened by a further 1.2, to 1.8.
  EXPECT_DOUBLE_EQ(t->WidthCoef, 1.5);
  EXPECT_NEAR(t->Direction, kPi / 4, 1e-9);
  EXPECT_EQ(t->Barva, 11);
  EXPECT_EQ(t->TextMode, 1);
  EXPECT_DOUBLE_EQ(t->GetStartPoint()->GetX(), 10);
  EXPECT_DOUBLE_EQ(t->GetGeometry()->GetY(), 20);
  auto* t3 = LevelOf(o, 1)->GetElement(1)->As<TMavelTextElement>();
  EXPECT_EQ(t3->MavelFont, 8);
  EXPECT_DOUBLE_EQ(t3->WidthCoef, 1.5 * 1.2);
  EXPECT_DOUBLE_EQ(t3->Height, (6.0 / 20) * 2 / 1000);
}

TEST_F(DgnReaderTest, TextNodeCollectsItsLinesAsOneTemporaryText) {
  DgnWriter w;
  DgnWriter::TextFields s;
  s.HeightMultiplier = 500000;
  s.BoxMinX = 10;
  s.BoxMinY = 20;
  s.BoxMaxX = 16;
  s.BoxMaxY = 29;
  Attr a;
  a.Level = 12;
  w.TextNode(a, 11, 21, s);
  // The complex bit marks the texts as components of the node before them; the node itself was
  // written without it.
  a.Complex = true;
  for (const char* line : {"125", "3", "x"}) w.Text(a, 11, 21, line, s);
  TRectEntity* o = Read(w, true);
  TEntity* level = LevelOf(o, 12);
  ASSERT_EQ(level->GetCount(), 1);
  auto* t = level->GetElement(0)->As<TtmpText>();
  ASSERT_NE(t, nullptr);
  // The lines are joined by CR LF with none after the last. The extent comes from the box fields,
  // 10 to 16 and 20 to 29, while GetX and GetY give the insertion point (11, 21).
  EXPECT_EQ(t->Text, "125\r\n3\r\nx");
  EXPECT_EQ(t->GetName(), t->Text);
  EXPECT_DOUBLE_EQ(t->GetMinX(), 10);
  EXPECT_DOUBLE_EQ(t->GetMaxY(), 29);
  EXPECT_DOUBLE_EQ(t->GetX(), 11);
  EXPECT_DOUBLE_EQ(t->GetY(), 21);
  EXPECT_DOUBLE_EQ(t->TextHeight, 3);
  EXPECT_EQ(t->FontName, "Arial");
}

// Only the lines of a text node join it: a text of a cell, or a component
// text after another element, stands on its own however many there are.
TEST_F(DgnReaderTest, TextsJoinOnlyTheirTextNode) {
  using Step = std::function<void(DgnWriter&)>;
  DgnWriter::TextFields s;
  s.HeightMultiplier = 500000;
  s.BoxMaxX = 5;
  s.BoxMaxY = 5;
  Attr top, part;
  part.Complex = true;
  const Step text = [&](DgnWriter& w) { w.Text(top, 1, 1, "A", s); };
  // `chars` is captured by value because the returned step runs long after this call has ended;
  // the surrounding locals outlive the steps and can be captured by reference. `node` below does
  // the same with its line count.
  const auto component = [&](const std::string& chars) {
    return Step([&, chars](DgnWriter& w) { w.Text(part, 1, 1, chars, s); });
  };
  const Step cell = [&](DgnWriter& w) { w.Cell(top, 1, 1, 0, 0); };
  const auto node = [&](int lines) {
    return Step([&, lines](DgnWriter& w) {
      // The line count is set on a copy, so the component texts written from `s` do not carry it.
      DgnWriter::TextFields n = s;
      n.NodeLines = lines;
      w.TextNode(part, 1, 1, n);
    });
  };
  const Step line = [&](DgnWriter& w) { w.Line(part, 0, 0, 1, 1); };
  struct Case {
    const char* what;
    std::vector<Step> steps;
    std::vector<std::string> texts;
  };
  // A declared count closes the node after that many texts, so the third text behind node(2)
  // stands alone. With a count of 0 the node stays open until another element comes, here the
  // line.
  std::vector<Case> cases = {
      {"a text, then a cell with a text", {text, cell, component("B")}, {"A", "B"}},
      {"a text, then a component text", {text, component("B")}, {"A", "B"}},
      {"a node of two lines, then a third text of its cell",
       {cell, node(2), component("1"), component("2"), component("3")}, {"1\r\n2", "3"}},
      {"a node without its count, a line, a component text",
       {node(0), component("1"), line, component("2")}, {"1", "2"}},
      {"a node of three lines", {node(3), component("125"), component("3"), component("x")}, {"125\r\n3\r\nx"}},
  };
  // Thousands of texts of cells after one text: each its own, read in
  // time that grows with their number.
  Case many{"6,000 texts of cells after one text", {text}, {"A"}};
  for (int i = 0; i < 6000; ++i) {
    many.steps.push_back(cell);
    many.steps.push_back(component(std::to_string(i)));
    many.texts.push_back(std::to_string(i));
  }
  cases.push_back(std::move(many));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DgnWriter w;
    for (const Step& step : c.steps) step(w);
    TRectEntity* o = Read(w, true);
    std::vector<std::string> texts;
    // Other kinds of element may lie on the same level, such as the line of one case, so only the
    // temporary texts are compared, in file order.
    for (TElement* e : LevelOf(o, 1)->Children())
      if (auto* t = e->As<TtmpText>()) {
        EXPECT_EQ(t->GetName(), t->Text);
        texts.push_back(t->Text);
      }
    EXPECT_EQ(texts, c.texts);
  }
}

TEST_F(DgnReaderTest, TemporaryTextStyleAndColour) {
  // A style list whose child "0" is no paragraph style is not used.
  Owned<TOwnerEntity> styles(new TOwnerEntity());
  auto* notAStyle = new TOwnerEntity();
  notAStyle->SetName("0");
  styles->SetNextElement(notAStyle);
  DgnWriter w;
  w.Text(Attr{}, 1, 1, "7", DgnWriter::TextFields{});
  w.End();
  const std::string path = w.Save(Folder("s.dgn"));
  // Read() is not used because colour and styles have to be set before DoIt, and Read() makes a
  // fresh reader itself.
  reader.reset(new TDGNImport());
  reader->FileName = path;
  reader->AsTMPText = true;
  reader->TMPTextColor = 0x00FF00;
  reader->SetTextStyles(styles.get());
  reader->DoIt();
  out.reset(reader->GetOutput());
  auto* t = LevelOf(reader->GetOutput()->As<TRectEntity>(), 1)->GetElement(0)->As<TtmpText>();
  EXPECT_EQ(t->TextColor, 0x00FF00);
  EXPECT_EQ(t->FontName, "Arial");
  EXPECT_EQ(t->TextSize, 0);
}

TEST_F(DgnReaderTest, ThreeDimensionalFiles) {
  DgnWriter::Options opt;
  opt.Is3D = true;
  DgnWriter w(opt);
  w.Line(Attr{}, 1, 2, 3, 4);
  w.Text(Attr{}, 1, 1, "skipped", DgnWriter::TextFields{});
  TRectEntity* o = Read(w, true);
  EXPECT_TRUE(reader->Is3D());
  TEntity* level = LevelOf(o, 1);
  // Of the two elements only the line survives: in a 3D file the text is left out.
  ASSERT_EQ(level->GetCount(), 1);
  EXPECT_NE(level->GetElement(0)->As<TMavelLineElement>(), nullptr);
}

TEST_F(DgnReaderTest, GlobalOriginIsTakenOff) {
  // A hundred units a master unit keep the stored values of Debian's
  // origin within a long.
  DgnWriter::Options opt;
  // With the default 1000 units a master unit, the Y origin alone would be about -5.58e9, outside
  // the 32-bit range of about 2.15e9; at 100 it is about -5.58e8.
  opt.SubunitsPerMaster = 1;
  opt.UorPerSubunit = 100;
  opt.OriginX = -2082328.47;
  opt.OriginY = -5579064.25;
  DgnWriter w(opt);
  w.Line(Attr{}, 10, 20, 30, 40);
  w.Arc(Attr{}, 10, 20, 1, 1, 0, 90);
  TRectEntity* o = Read(w);
  auto* g = LevelOf(o, 1)->GetElement(0)->As<TMavelLineElement>()->GetGeometry()->As<TPolyLineElement>();
  EXPECT_NEAR(g->GetCoordX(0), 10, 1e-6);
  EXPECT_NEAR(g->GetCoordY(0), 20, 1e-6);
  auto* arc = LevelOf(o, 1)->GetElement(1)->As<TMavelLineElement>()->GetGeometry()->As<TPolyLineElement>();
  // The origin comes off the centre but not off the axes: the arc begins at 10 + 1 = 11.
  EXPECT_NEAR(arc->GetCoordX(0), 11, 1e-6);
  EXPECT_NEAR(arc->GetCoordY(0), 20, 1e-6);
}

// --- damaged files ----------------------------------------------------------

TEST_F(DgnReaderTest, DamagedElementsAreReportedOnceAndSkipped) {
  // One unit of resolution a master unit: a stored long can lie beyond
  // every map.
  DgnWriter w(DgnWriter::Options{false, 1, 1});
  // Reports name an element by its byte offset, so the size is taken before the line is appended.
  const size_t lineAt = w.Data().size();
  w.Line(Attr{}, 1e9, 0, 0, 0);  // beyond every map
  {
    DgnWriter::Bytes b = w.Element(4, Attr{}, 46);
    // The element has room for one vertex of 8 bytes after the count word at 36; 5000 would need
    // 40000 bytes.
    DgnWriter::PutWord(b, 36, 5000);  // far more vertices than the element holds
    w.Add(std::move(b));
  }
  w.Arc(Attr{}, 0, 0, 0, 0, 0, 90);  // no axes
  w.Arc(Attr{}, 0, 0, 1e12, 1, 0, 90);  // an axis too long to step
  {
    DgnWriter::Bytes b = w.Element(17, Attr{}, 60);
    b[58] = 200;  // characters past the element
    w.Add(std::move(b));
  }
  w.Line(Attr{}, 0, 0, 1, 1);
  TRectEntity* o = Read(w);
  // Five elements fail on their own: the line, the line string, both arcs and the text. The good
  // line after them is still read, and the user sees one box with the total instead of five.
  EXPECT_EQ(reader->ElementsFailed(), 5);
  EXPECT_EQ(LevelOf(o, 1)->GetCount(), 1);
  ASSERT_EQ(services.ui.shown.size(), 1u);
  const std::string box = services.ui.Texts().front();
  EXPECT_NE(box.find("počet chyb při čtení: 5"), std::string::npos) << box;
  EXPECT_NE(box.find("Chyba importu: LINE_ELM   " + std::to_string(lineAt)), std::string::npos) << box;
  EXPECT_NE(box.find("Chyba importu: ARC_ELM"), std::string::npos) << box;
}

TEST_F(DgnReaderTest, ArcStepsAreBoundedForHugeAxes) {
  DgnWriter w;
  w.Arc(Attr{}, 0, 0, 1e7, 1e7, 0, 360);
  TRectEntity* o = Read(w);
  auto* g = LevelOf(o, 1)->GetElement(0)->As<TMavelLineElement>()->GetGeometry()->As<TPolyLineElement>();
  // At a radius of 1e7 the 0.01 chord rule would ask for about 70,000 steps. The reader stops near
  // 10,000, and the bounds leave a little room for rounding at the closing vertex.
  EXPECT_LE(g->GetCoordsCount(), 10'002);
  EXPECT_GE(g->GetCoordsCount(), 9'999);
}

TEST_F(DgnReaderTest, TruncatedFileEndsAtItsLastWholeElement) {
  DgnWriter w;
  w.Line(Attr{}, 0, 0, 1, 1);
  const size_t cut = w.Data().size();
  w.Line(Attr{}, 2, 2, 3, 3);
  // Twenty bytes of the second line stay, enough to name its type and offset in the report but not
  // to read it.
  w.Data().resize(cut + 20);
  TRectEntity* o = Read(w, false, false);
  EXPECT_EQ(LevelOf(o, 1)->GetCount(), 1);
  ASSERT_EQ(Damaged().size(), 1u);
  EXPECT_NE(Damaged()[0].find("LINE_ELM   " + std::to_string(cut)), std::string::npos);
}

TEST_F(DgnReaderTest, FileWithoutEndMarkerEndsAtItsLastElement) {
  DgnWriter w;
  w.Line(Attr{}, 0, 0, 1, 1);
  TRectEntity* o = Read(w, false, false);
  EXPECT_EQ(LevelOf(o, 1)->GetCount(), 1);
  EXPECT_TRUE(Damaged().empty());
}

// GDAL's 2D sample (its elements end at byte 9130 with the end mark, the
// last element starting at 8730) cut short: a cut inside an element, the
// end mark included, is told with the element's offset and sets Error (the
// elements before it are read); a cut at an element's end leaves a file
// without its end mark, which is whole as GDAL's own 3D seed is.
TEST_F(DgnReaderTest, ACutDesignFileIsToldWhereItEnds) {
  std::string seed;
  {
    std::ifstream in(std::filesystem::path(SULKA_SOURCE_DIR) / "tests/fuzz/seeds/dgn/gdal-seed_2d.dgn",
                     std::ios::binary);
    seed.assign(std::istreambuf_iterator<char>(in), {});
  }
  // The offsets below hold only for this exact seed, so another file fails here and not in the
  // cases.
  ASSERT_EQ(seed.size(), 9216u);
  const struct {
    const char* what;
    size_t size;
    const char* told;  // nullptr: whole
  } cases[] = {
      {"whole", 9216, nullptr},
      {"the padding after the end mark cut", 9132, nullptr},
      {"inside the last element", 8730 + 100, "Chyba importu: MICROSTATION_ELM   8730 (element přesahuje konec souboru)"},
      {"two bytes before the last element's end", 9128,
       "Chyba importu: MICROSTATION_ELM   8730 (element přesahuje konec souboru)"},
      {"inside the end mark", 9131, "9130 (neúplný element na konci souboru)"},
      {"inside an element's header", 8730 + 3, "8730 (neúplný element na konci souboru)"},
      {"at the last element's end, before the end mark", 9130, nullptr},
      {"at an earlier element's end", 8730, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = Folder("cut.dgn");
    {
      std::ofstream f(path, std::ios::binary | std::ios::trunc);
      f.write(seed.data(), std::streamsize(c.size));
    }
    out.reset();
    reader.reset(new TDGNImport());
    reader->FileName = path;
    reader->DoIt();
    out.reset(reader->GetOutput());
    // `told` serves as the flag too: a null one means no error and no diagnostic, any other means
    // Error 1 and exactly one line containing the text.
    EXPECT_EQ(reader->Error, c.told ? 1 : 0);
    ASSERT_EQ(Damaged().size(), c.told ? 1u : 0u);
    if (c.told) {
      EXPECT_NE(Damaged()[0].find(c.told), std::string::npos) << Damaged()[0];
    }
  }
}

TEST_F(DgnReaderTest, ZeroLengthElementsCannotStallTheWalk) {
  DgnWriter w;
  // Each raw element is a bare four-byte header that announces no words after it. The walk has to
  // move on by at least the header, or it would never reach the real line.
  for (int i = 0; i < 1000; ++i) w.Raw({0x01, 0x03, 0x00, 0x00});
  w.Line(Attr{}, 0, 0, 1, 1);
  TRectEntity* o = Read(w);
  EXPECT_EQ(LevelOf(o, 1)->GetCount(), 1);
}

TEST_F(DgnReaderTest, ElementsBeforeTheHeaderAreCounted) {
  // The false leaves out the header, which Tcb() writes only after two lines. Without its units
  // the earlier coordinates cannot be scaled, so those lines are counted and dropped, and one
  // diagnostic gives their number.
  DgnWriter w(DgnWriter::Options{}, false);
  w.Line(Attr{}, 0, 0, 1, 1);
  w.Line(Attr{}, 0, 0, 1, 1);
  w.Tcb();
  w.Line(Attr{}, 0, 0, 1, 1);
  TRectEntity* o = Read(w);
  EXPECT_EQ(reader->ElementsBeforeHeader(), 2);
  EXPECT_EQ(LevelOf(o, 1)->GetCount(), 1);
  ASSERT_EQ(Damaged().size(), 1u);
  EXPECT_NE(Damaged()[0].find("2 elementů před hlavičkou"), std::string::npos);
}

TEST_F(DgnReaderTest, UnreadableFilesThrowWithTheirName) {
  struct Case {
    const char* name;
    DgnWriter::Bytes bytes;
    const char* text;
  };
  // Zero subunits make 0 * 100 = 0 units a master unit, by which no coordinate can be divided, so
  // the file is refused as a whole.
  DgnWriter zero(DgnWriter::Options{false, 0, 100});
  zero.Line(Attr{}, 0, 0, 1, 1);
  zero.End();
  const Case cases[] = {
      {"v8.dgn", {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1}, "je DGN verze 8, čte se jen verze 7"},
      {"zero.dgn", zero.Data(), "jednotek rozlišení"},
  };
  for (const Case& c : cases) {
    const std::string path = Folder(c.name);
    {
      std::ofstream f(path, std::ios::binary);
      f.write(reinterpret_cast<const char*>(c.bytes.data()), std::streamsize(c.bytes.size()));
    }
    Owned<TDGNImport> r(new TDGNImport());
    r->FileName = path;
    try {
      r->DoIt();
      ADD_FAILURE() << c.name;
    } catch (const std::exception& e) {
      EXPECT_NE(std::string(e.what()).find(c.text), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    }
    // The busy flag must be cleared on the way out of the exception too. An output may exist by
    // then, but only an empty one, and it is the caller's to free.
    EXPECT_FALSE(r->GetBusy());
    if (TElement* o = r->GetOutput()) {
      EXPECT_TRUE(o->IsEmpty());
      o->Free();
    }
  }
  Owned<TDGNImport> missing(new TDGNImport());
  missing->FileName = Folder("none.dgn");
  EXPECT_THROW(missing->DoIt(), std::exception);
}

TEST_F(DgnReaderTest, EmptyFileNameProducesNothing) {
  Owned<TDGNImport> r(new TDGNImport());
  r->DoIt();
  EXPECT_EQ(r->GetOutput(), nullptr);
  EXPECT_TRUE(services.ui.shown.empty());
}

TEST_F(DgnReaderTest, SecondRunAddsToTheLevelsByName) {
  DgnWriter w;
  Attr a;
  a.Level = 3;
  w.Line(a, 0, 0, 1, 1);
  TRectEntity* o = Read(w);
  // The same reader runs again on the same file, so `o` stays valid: the second line joins the
  // existing Level 3 instead of opening another level of that name.
  reader->DoIt();
  EXPECT_EQ(Names(o), std::vector<std::string>{"Level 3"});
  EXPECT_EQ(LevelOf(o, 3)->GetCount(), 2);
}

// The progress start lets messages in, and so does the read every 100 ms
// (here a clock that moves a second at every look, a look every 256
// elements): they may free the levels read into, one of them, or the reader
// itself. The read ends there, a freed output is said, and nothing is added
// to what was freed.
TEST_F(DgnReaderTest, WhatTheReadsMessagesFreeEndsTheRead) {
  enum class Freed { Output, Level, Reader };
  struct Case {
    const char* name;
    Freed freed;
    int run;
  };
  constexpr int kLines = 1000;
  for (const Case& c : {Case{"the output at the start", Freed::Output, 1}, Case{"a level at the start", Freed::Level, 1},
                        Case{"the reader at the start", Freed::Reader, 1},
                        Case{"the output later", Freed::Output, 3}, Case{"a level later", Freed::Level, 2},
                        Case{"the reader later", Freed::Reader, 3}}) {
    SCOPED_TRACE(c.name);
    services.ui.Clear();
    DgnWriter w;
    for (int i = 0; i < kLines; ++i) w.Line(Attr{}, i, 0, i, 10);
    w.End();
    reader.reset(new TDGNImport());
    reader->FileName = w.Save(Folder("t.dgn"));
    auto now = std::chrono::steady_clock::time_point{};
    // Every look at the clock adds a second, so each one passes the 100 ms limit and lets messages
    // in. Run 1 is the progress start; runs 2 and 3 fall inside the 1000 elements, as a look comes
    // every 256.
    reader->SetClock([&now] { return now += std::chrono::seconds(1); });
    // GetLevels() makes the output before the run, so the test can own it and free it from inside
    // the read.
    TRectEntity* o = reader->GetLevels();
    out.reset(o);
    TDGNImport* running = reader.get();
    int32_t readWhenFreed = -1;
    AtMessageRun(services.pump, c.run, [&] {
      readWhenFreed = running->ElementsRead();
      // release() gives up ownership first, so `out` or `reader` does not free the same object a
      // second time later.
      if (c.freed == Freed::Output) out.release()->Free();
      else if (c.freed == Freed::Level) o->GetElement(1)->Free();
      else reader.release()->Free();
    });
    running->DoIt();
    // The count must stand where it was at the moment of the freeing. `running` can still be asked
    // after its own Free() because the destruction is deferred until the outermost message loop.
    EXPECT_EQ(running->ElementsRead(), readWhenFreed);
    EXPECT_LT(readWhenFreed, kLines);
    if (c.run > 1) EXPECT_GT(readWhenFreed, 0);
    if (c.freed != Freed::Reader) {
      EXPECT_EQ(running->Error, 1);
      EXPECT_FALSE(running->GetBusy());
      EXPECT_FALSE(running->GetInProgress());
      ASSERT_EQ(services.ui.shown.size(), 1u);
      EXPECT_NE(services.ui.Texts()[0].find("zrušen během čtení"), std::string::npos) << services.ui.Texts()[0];
    }
    // The outermost loop is where the deferred objects are really destroyed; a count of 0 shows
    // that the ended read held none of them back.
    services.pump.RunAsOutermostLoop();
    EXPECT_EQ(DeferredObjectCount(), 0u);
    out.reset();
  }
}

TEST_F(DgnReaderTest, DebianSeedFilesReadWithoutAReport) {
  int read = 0;
  for (const char* seed : {"/usr/share/gdal/seed_2d.dgn", "/usr/share/gdal/seed_3d.dgn"}) {
    if (!std::filesystem::exists(seed)) continue;
    Owned<TDGNImport> r(new TDGNImport());
    r->FileName = seed;
    r->DoIt();
    EXPECT_EQ(r->ElementsFailed(), 0) << seed;
    EXPECT_EQ(r->ElementsBeforeHeader(), 0) << seed;
    EXPECT_GT(r->UnitsPerMaster(), 0) << seed;
    if (TElement* o = r->GetOutput()) o->Free();
    ++read;
  }
  EXPECT_TRUE(services.ui.shown.empty());
  // With neither file present the loop checks nothing, so the test is marked as skipped rather
  // than passed.
  if (read == 0) GTEST_SKIP() << "gdal-data is not installed";
}

}  // namespace
}  // namespace sulka::testing
