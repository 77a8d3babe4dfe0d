// The records of the block files against bytes built by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/base/strutil.h"
#include "exchange/block/blockfiles.h"

namespace sulka {
namespace {

using Bytes6 = real6::Bytes;

// Compile-time: the codec is usable in constant expressions.
static_assert(real6::Decode(Bytes6{129, 0, 0, 0, 0, 0}) == 1.0);
// The sign is the top bit of the last byte. The other 39 bits of the last five bytes hold the
// fraction, so -1.0 differs from 1.0 in that one bit.
static_assert(real6::Decode(Bytes6{129, 0, 0, 0, 0, 0x80}) == -1.0);
// A first byte of 0 means the value 0, whatever the other five bytes hold.
static_assert(real6::Decode(Bytes6{0, 1, 2, 3, 4, 5}) == 0.0);
// The first byte is the exponent plus 129, so doubling a value raises it by one: 129 for 1.0, 130
// for 2.0.
static_assert(real6::Encode(2.0).value() == Bytes6{130, 0, 0, 0, 0, 0});
// The format ends just below 2^127, about 1.7e38. A larger value gives an empty result, not a
// clamped one.
static_assert(!real6::Encode(1e39).has_value());

// Values the format holds exactly, so both directions are compared for equality without a
// tolerance.
TEST(Real6Test, EdgeValues) {
  struct Row {
    const char* name;
    double value;
    Bytes6 bytes;
  };
  // The fraction is stored low byte first. For 500000 = 2^18 * 1.9073486328125 the first byte is
  // 18 + 129 = 147; the fraction times 128 is 116.140625, giving 0x74 in the last byte, and
  // 0.140625 * 256 = 36 gives 0x24 before it. The smallest value has first byte 1, hence 2^-128,
  // and the largest has 255, hence exponent 126.
  const Row rows[] = {
      {"zero", 0.0, {0, 0, 0, 0, 0, 0}},
      {"one", 1.0, {129, 0, 0, 0, 0, 0}},
      {"minus one", -1.0, {129, 0, 0, 0, 0, 0x80}},
      {"one and a half", 1.5, {129, 0, 0, 0, 0, 0x40}},
      {"smallest", std::ldexp(1.0, -128), {1, 0, 0, 0, 0, 0}},
      {"largest", std::ldexp(2.0 - std::ldexp(1.0, -39), 126), {255, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}},
      {"last fraction bit", 1.0 + std::ldexp(1.0, -39), {129, 1, 0, 0, 0, 0}},
      {"S-JTSK Y", 500000.0, {147, 0, 0, 0, 0x24, 0x74}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const auto enc = real6::Encode(r.value);
    EXPECT_TRUE(enc.has_value());
    // A failed EXPECT does not end the test, so the result is read only when there is one, and the
    // remaining rows still run.
    if (enc) {
      EXPECT_EQ(*enc, r.bytes);
    }
    EXPECT_EQ(real6::Decode(r.bytes), r.value);
  }
}

TEST(Real6Test, RoundingAndRange) {
  struct Row {
    const char* name;
    double value;
    bool fits;
  };
  // Too small and too large are treated differently: 2^-129 is accepted and becomes 0, while
  // 1.8e38, infinity and NaN are refused.
  const Row rows[] = {
      {"below the smallest", std::ldexp(1.0, -129), true},  // becomes 0
      {"too large", 1.8e38, false},
      {"infinity", INFINITY, false},
      {"NaN", NAN, false},
      {"a tenth", 0.1, true},
      {"a coordinate", 1234567.891, true},
      {"negative", -98765.4321, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Bytes6 b{};
    EXPECT_EQ(real6::TryEncode(r.value, b), r.fits);
    if (r.fits) {
      // The same nearest value the rest of the program rounds to.
      EXPECT_EQ(real6::Decode(b), RoundReal6(r.value));
    }
  }
  // A half of the last fraction bit rounds upwards.
  const double half = 1.0 + std::ldexp(1.0, -40);
  // The value lies midway between 1.0 and the next one up, 1 + 2^-39. Rounding halves to even
  // would give 1.0 with fraction 0; the expected fraction of 1 pins rounding upwards.
  EXPECT_EQ(real6::Encode(half).value(), (Bytes6{129, 1, 0, 0, 0, 0}));
}

std::vector<uint8_t> Zeros(size_t n) { return std::vector<uint8_t>(n, 0); }
// Overwrites bytes from offset at onwards and does not grow the buffer, so at plus the number of
// bytes must stay within its size.
void Put(std::vector<uint8_t>& b, size_t at, std::initializer_list<uint8_t> bytes) {
  for (uint8_t v : bytes) b[at++] = v;
}
// 1.0, 2.0, -1.0 and 500000 as six-byte reals.
const std::initializer_list<uint8_t> kOne = {129, 0, 0, 0, 0, 0};
const std::initializer_list<uint8_t> kTwo = {130, 0, 0, 0, 0, 0};
const std::initializer_list<uint8_t> kMinusOne = {129, 0, 0, 0, 0, 0x80};
const std::initializer_list<uint8_t> k500000 = {147, 0, 0, 0, 0x24, 0x74};

TEST(BlockRecordTest, Coordinate) {
  auto b = Zeros(kCrdRecordSize);
  Put(b, 0, k500000);
  Put(b, 6, kTwo);
  // A span of fixed extent needs a count equal to that extent. Both come from the same constant
  // the buffer was sized with; the other record tests keep to this too.
  const CrdRecord r = CrdRecord::Decode(std::span<const uint8_t, kCrdRecordSize>(b.data(), kCrdRecordSize));
  EXPECT_EQ(r.Point, (FilePair{500000, 2}));
  auto out = Zeros(kCrdRecordSize);
  r.Encode(std::span<uint8_t, kCrdRecordSize>(out.data(), kCrdRecordSize));
  EXPECT_EQ(out, b);
}

TEST(BlockRecordTest, Line) {
  auto b = Zeros(kLinRecordSize);
  // Integers are stored low byte first, here and in the other records.
  Put(b, 0, {7, 0, 0, 0});            // number 7
  Put(b, 4, {12, 0});                 // kind 12
  b[6] = 3;                           // accuracy
  b[7] = 2;                           // flags: no node structure
  b[8] = 1;                           // selected
  // Colour is signed: 0xFFFE in two's complement is -2.
  Put(b, 9, {0xFE, 0xFF});            // colour -2
  Put(b, 11, {5, 0});                 // symbol 5
  // 0x07D5 = 7 * 256 + 213 = 2005. Bytes 15 to 18 after it stay zero, and the next field starts at
  // 19.
  Put(b, 13, {0xD5, 0x07});           // point symbol 2005
  Put(b, 19, {10, 0, 0, 0});          // vertices 10 ..
  Put(b, 23, {14, 0, 0, 0});          // .. 14
  // A link takes five bytes, a four-byte line number and a one-byte flag, so the four links fill
  // bytes 27 to 46. Number -1 stands for no line.
  Put(b, 27, {0xFF, 0xFF, 0xFF, 0xFF, 0});  // previous at start: none
  Put(b, 32, {8, 0, 0, 0, 1});              // next on the left: 8, starts there
  Put(b, 37, {9, 0, 0, 0, 0});              // next on the right: 9, ends there
  Put(b, 42, {0xFF, 0xFF, 0xFF, 0xFF, 0});  // previous at end: none
  Put(b, 47, {3, 0, 0, 0});                 // left area 3
  Put(b, 51, {0xFF, 0xFF, 0xFF, 0xFF});     // right area none
  Put(b, 55, kTwo);                         // length
  Put(b, 61, kTwo);                         // box: max first, second
  Put(b, 67, kTwo);
  Put(b, 73, kOne);  // min first, second
  Put(b, 79, kOne);
  Put(b, 85, k500000);  // reference point
  Put(b, 91, kOne);
  // The last field covers bytes 97 to 102, which makes a line record 103 bytes long.
  Put(b, 97, kMinusOne);  // angle
  const LinRecord r = LinRecord::Decode(std::span<const uint8_t, kLinRecordSize>(b.data(), kLinRecordSize));
  EXPECT_EQ(r.Cislo, 7);
  EXPECT_EQ(r.Druh, 12);
  EXPECT_EQ(r.Presnost, 3);
  EXPECT_EQ(r.Flags, 2);
  EXPECT_EQ(r.Vyber, 1);
  EXPECT_EQ(r.Barva, -2);
  EXPECT_EQ(r.Znacka, 5);
  EXPECT_EQ(r.Symbol, 2005);
  EXPECT_EQ(r.FirstVertex, 10);
  EXPECT_EQ(r.LastVertex, 14);
  EXPECT_EQ(r.PrevAtStart(), (LineLink{-1, false}));
  EXPECT_EQ(r.NextLeft(), (LineLink{8, true}));
  EXPECT_EQ(r.NextRight(), (LineLink{9, false}));
  EXPECT_EQ(r.PrevAtEnd(), (LineLink{-1, false}));
  EXPECT_EQ(r.LeftArea, 3);
  EXPECT_EQ(r.RightArea, -1);
  EXPECT_EQ(r.Length, 2);
  EXPECT_EQ(r.Box, (FileBox{{2, 2}, {1, 1}}));
  EXPECT_EQ(r.RefPoint, (FilePair{500000, 1}));
  EXPECT_EQ(r.Angle, -1);
  auto out = Zeros(kLinRecordSize);
  r.Encode(std::span<uint8_t, kLinRecordSize>(out.data(), kLinRecordSize));
  // Comparing the whole buffer also catches a field that decodes well but is written to another
  // offset, which the checks above cannot show.
  EXPECT_EQ(out, b);
  // The links travel as five words and come back unchanged.
  LinRecord copy;
  copy.SetLinkWords(r.LinkWords());
  EXPECT_EQ(copy.Links, r.Links);
  LinRecord empty;
  empty.ClearLinks();
  // A cleared link is FF FF FF FF 00. Four of them make 20 bytes with the zeros at 4, 9, 14 and
  // 19. Read as low-byte-first words, byte 4 is the lowest byte of the second word, byte 9 the
  // second byte of the third, and so on, which gives the moving 00.
  EXPECT_EQ(empty.LinkWords(), (std::array<uint32_t, 5>{0xFFFFFFFFu, 0xFFFFFF00u, 0xFFFF00FFu, 0xFF00FFFFu,
                                                        0x00FFFFFFu}));
}

TEST(BlockRecordTest, Area) {
  auto b = Zeros(kAreRecordSize);
  Put(b, 0, {5, 0, 0, 0});
  Put(b, 4, {0x6E, 0});  // kind 110
  b[6] = 0;
  b[7] = 1;
  Put(b, 8, {4, 0});
  Put(b, 10, {0x10, 0x27});  // 10000
  Put(b, 16, {2, 0, 0, 0});  // first line 2
  b[24] = 1;
  Put(b, 25, {1, 0, 0, 0});  // father 1
  // Here the reference point comes before the box; in a line record it follows the box.
  Put(b, 29, kOne);
  Put(b, 35, kTwo);
  Put(b, 41, kTwo);
  Put(b, 47, kTwo);
  Put(b, 53, kOne);
  Put(b, 59, kOne);
  Put(b, 65, k500000);
  const AreRecord r = AreRecord::Decode(std::span<const uint8_t, kAreRecordSize>(b.data(), kAreRecordSize));
  EXPECT_EQ(r.Cislo, 5);
  EXPECT_EQ(r.Druh, 110);
  EXPECT_EQ(r.Vyber, 1);
  EXPECT_EQ(r.Barva, 4);
  EXPECT_EQ(r.Znacka, 10000);
  EXPECT_EQ(r.LineNo, 2);
  EXPECT_EQ(r.HasChildren, 1);
  EXPECT_EQ(r.PaterNo, 1);
  EXPECT_EQ(r.RefPoint, (FilePair{1, 2}));
  EXPECT_EQ(r.Box, (FileBox{{2, 2}, {1, 1}}));
  EXPECT_EQ(r.Area, 500000);
  EXPECT_TRUE(r.IsValidArea());
  auto out = Zeros(kAreRecordSize);
  r.Encode(std::span<uint8_t, kAreRecordSize>(out.data(), kAreRecordSize));
  EXPECT_EQ(out, b);

  struct Row {
    uint8_t flags;
    double area;
    bool valid;
  };
  // Any of the flag bits 1, 2 and 4 makes an area invalid, while bit 8 does not. The size limit is
  // strict: 0.001 is refused and 0.0011 passes.
  const Row rows[] = {{0, 1.0, true}, {1, 1.0, false}, {2, 1.0, false}, {4, 1.0, false},
                      {8, 1.0, true}, {0, 0.001, false}, {0, 0.0011, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "flags " << int(row.flags) << " area " << row.area);
    AreRecord a;
    a.Flags = row.flags;
    a.Area = row.area;
    EXPECT_EQ(a.IsValidArea(), row.valid);
  }
}

TEST(BlockRecordTest, Point) {
  auto b = Zeros(kPntRecordSize);
  Put(b, 0, {9, 0, 0, 0});
  Put(b, 4, {1, 0});
  b[6] = 2;
  b[7] = 1;
  b[8] = 1;
  Put(b, 9, {3, 0});
  // 0x03E9 = 3 * 256 + 233 = 1001.
  Put(b, 11, {0xE9, 0x03});  // 1001
  Put(b, 17, k500000);
  Put(b, 23, kTwo);
  Put(b, 29, kMinusOne);
  const PntRecord r = PntRecord::Decode(std::span<const uint8_t, kPntRecordSize>(b.data(), kPntRecordSize));
  EXPECT_EQ(r.Cislo, 9);
  EXPECT_EQ(r.Druh, 1);
  EXPECT_EQ(r.Presnost, 2);
  EXPECT_EQ(r.Flags, 1);
  EXPECT_EQ(r.Vyber, 1);
  EXPECT_EQ(r.Barva, 3);
  EXPECT_EQ(r.Znacka, 1001);
  EXPECT_EQ(r.Point, (FilePair{500000, 2}));
  EXPECT_EQ(r.Rotation, -1);
  auto out = Zeros(kPntRecordSize);
  r.Encode(std::span<uint8_t, kPntRecordSize>(out.data(), kPntRecordSize));
  EXPECT_EQ(out, b);
}

TEST(BlockRecordTest, Text) {
  auto b = Zeros(kTbxRecordSize);
  Put(b, 0, {4, 0, 0, 0});
  Put(b, 4, {2, 0});
  b[6] = 1;
  // 0x0A is 0x08 + 0x02; both bits must come back under the two named masks.
  b[11] = 0x0A;  // confirmed and the fourth mark
  b[12] = 3;
  b[13] = 6;
  Put(b, 14, k500000);
  Put(b, 20, kOne);
  Put(b, 26, kTwo);
  Put(b, 32, kOne);
  Put(b, 38, kMinusOne);
  // A single byte stands between the reals, so the fields after it start at odd offsets.
  b[44] = 1;
  Put(b, 45, kTwo);
  Put(b, 51, kOne);
  Put(b, 57, {0xFF, 0xFF});
  Put(b, 59, {7, 0});
  const TbxRecord r = TbxRecord::Decode(std::span<const uint8_t, kTbxRecordSize>(b.data(), kTbxRecordSize));
  EXPECT_EQ(r.Cislo, 4);
  EXPECT_EQ(r.Druh, 2);
  EXPECT_EQ(r.Vyber, 1);
  EXPECT_EQ(r.TextAtrib, TbxRecord::kConfirmed | TbxRecord::kFourth);
  EXPECT_EQ(r.TextMode, 3);
  EXPECT_EQ(r.MavelFont, 6);
  EXPECT_EQ(r.Start, (FilePair{500000, 1}));
  EXPECT_EQ(r.Height, 2);
  EXPECT_EQ(r.WidthCoef, 1);
  EXPECT_EQ(r.Direction, -1);
  EXPECT_EQ(r.Written, 1);
  EXPECT_EQ(r.Slope, 2);
  EXPECT_EQ(r.Distance, 1);
  EXPECT_EQ(r.Barva, -1);
  EXPECT_EQ(r.Znacka, 7);
  auto out = Zeros(kTbxRecordSize);
  r.Encode(std::span<uint8_t, kTbxRecordSize>(out.data(), kTbxRecordSize));
  EXPECT_EQ(out, b);
}

TEST(BlockRecordTest, EncodingAValueNoRecordHoldsFails) {
  PntRecord r;
  // One coordinate out of range is enough: the other, 0, could be stored, yet the whole record is
  // refused with an exception.
  r.Point = {1e39, 0};
  auto out = Zeros(kPntRecordSize);
  EXPECT_THROW(r.Encode(std::span<uint8_t, kPntRecordSize>(out.data(), kPntRecordSize)), BlockFormatError);
}

TEST(BlockInfoTest, Keys) {
  struct Row {
    const char* text;
    bool gk;
    TCodePage page;
    std::array<double, 4> rect;
  };
  // Keys and values match whatever their case and inner spaces. A code page has two spellings, 852
  // or 2 and 867 or 1, and an unknown or unreadable one leaves cpIBM. Rectangle numbers may be
  // split by spaces or semicolons, and those not given stay 0.
  const Row rows[] = {
      {"", false, TCodePage::cpIBM, {0, 0, 0, 0}},
      {"SouradnySystem = gauss-kruger \r\n", true, TCodePage::cpIBM, {0, 0, 0, 0}},
      {"SOURADNYSYSTEM= GAUSS - KRUGER\r\n", true, TCodePage::cpIBM, {0, 0, 0, 0}},
      {"SOURADNYSYSTEM=S-JTSK\r\nCODEPAGE=852\r\n", false, TCodePage::cpLatin2, {0, 0, 0, 0}},
      {"CODEPAGE=2", false, TCodePage::cpLatin2, {0, 0, 0, 0}},
      {"codepage=1", false, TCodePage::cpKamenickych, {0, 0, 0, 0}},
      {"CODEPAGE=867", false, TCodePage::cpKamenickych, {0, 0, 0, 0}},
      {"CODEPAGE=1250", false, TCodePage::cpWindows, {0, 0, 0, 0}},
      {"CODEPAGE=1251", false, TCodePage::cpIBM, {0, 0, 0, 0}},
      {"CODEPAGE=abc", false, TCodePage::cpIBM, {0, 0, 0, 0}},
      {"OPSANYOBDELNIKBLOKU=500000.5 1100000 500100;1100200.25", false, TCodePage::cpIBM,
       {500000.5, 1100000, 500100, 1100200.25}},
      {"OPSANYOBDELNIKBLOKU=1 2", false, TCodePage::cpIBM, {1, 2, 0, 0}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    const BlockInfo info = BlockInfo::Parse(r.text);
    EXPECT_EQ(info.GaussKruger, r.gk);
    EXPECT_EQ(info.CodePage, r.page);
    EXPECT_EQ(info.Rect, r.rect);
  }
  BlockInfo info;
  info.GaussKruger = true;
  info.CodePage = TCodePage::cpWindows;
  info.Rect = {3500000.5, 5500000, 3500100, 5500100};
  // Format and Parse must agree with each other; the half metre in the rectangle shows that
  // fractions survive the text form.
  const BlockInfo back = BlockInfo::Parse(info.Format());
  EXPECT_TRUE(back.GaussKruger);
  EXPECT_EQ(back.CodePage, TCodePage::cpWindows);
  EXPECT_EQ(back.Rect, info.Rect);
}

TEST(BlockTextTest, CodePagesRoundTrip) {
  const std::string czech = "Lesní úsek Žďár – čtverec";
  for (TCodePage page : {TCodePage::cpWindows, TCodePage::cpLatin2, TCodePage::cpKamenickych}) {
    SCOPED_TRACE(static_cast<int>(page));
    // The long dash exists in the Windows page but not in the two DOS pages, where it is written
    // as a question mark. The Czech letters exist in all three.
    const std::string expected = page == TCodePage::cpWindows ? "Lesní úsek Žďár – čtverec" : "Lesní úsek Žďár ? čtverec";
    EXPECT_EQ(BlockTextToUtf8(Utf8ToBlockText(czech, page), page), expected);
  }
  EXPECT_EQ(BlockTextToUtf8("\x82\x94", TCodePage::cpIBM), "éö");
}

TEST(BlockIndexTest, EntriesAndBounds) {
  std::string index;
  EXPECT_TRUE(SetIndexEntry(index, 1, 1));
  EXPECT_TRUE(SetIndexEntry(index, 2, 2));
  EXPECT_TRUE(SetIndexEntry(index, 5, 3));
  // A number's entry sits at four times the number, so 5 as the highest makes six slots, 0 to 5,
  // and 24 bytes. The gaps at 0, 3 and 4 read back as -1.
  EXPECT_EQ(index.size(), 24u);
  struct Row {
    int32_t number;
    int32_t entry;
  };
  const Row rows[] = {{0, -1}, {1, 1}, {2, 2}, {3, -1}, {4, -1}, {5, 3}, {6, -1}, {-3, -1}, {2000000000, -1}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.number);
    EXPECT_EQ(IndexEntry(index, r.number), r.entry);
  }
  // A number from outside data cannot make the index grow without bound.
  EXPECT_FALSE(SetIndexEntry(index, 2000000000, 9));
  // A refused number must leave the index untouched, which the unchanged size below confirms.
  EXPECT_FALSE(SetIndexEntry(index, -1, 9));
  EXPECT_EQ(index.size(), 24u);
}

}  // namespace
}  // namespace sulka
