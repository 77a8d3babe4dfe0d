// The tablet's configuration file and the decoding of its records.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exchange/serial/tabletrecords.h"

namespace sulka {
namespace {

// A whole configuration file around a record-format line.
std::string ConfigText(const std::string& format, const std::string& init = "'!%;#027A; \\'",
                       const std::string& extra = "'1' 'Sejmout'\r\n'2' 'Zru\x9Ait'\r\n") {
  return "'COM1'\r\n9600\r\n'E'\r\n7\r\n2\r\n" + init + "\r\n" + format + "\r\n'!Q'\r\n" + extra;
}

const char* const kTemplate = "'XXXXX,YYYYY,B'";

struct Collected {
  std::vector<TabletPoint> points;
  std::vector<bool> changed;
  TabletDecoder::Sink Sink() {
    return [this](const TabletPoint& p, bool c) {
      points.push_back(p);
      changed.push_back(c);
    };
  }
};

TEST(TabletConfigFile, ReadsTheItemsLineByLine) {
  const TabletConfig c = ParseTabletConfig(ConfigText(kTemplate));
  EXPECT_EQ(c.Port, "COM1");
  EXPECT_EQ(c.BaudRate, 9600u);
  EXPECT_EQ(c.Parity, 2);
  EXPECT_EQ(c.DataBits, 7);
  EXPECT_EQ(c.StopBits, 2);
  // Both ! and #027 become the escape character and the backslash a carriage return; semicolons
  // and blanks stay, as the tablet splits the string later, when sending. The literal is broken
  // before A, which would otherwise count as a further hex digit.
  EXPECT_EQ(c.InitString, "\x1b%;\x1b" "A; \r");
  EXPECT_EQ(c.ControlString, "\x1bQ");
  EXPECT_FALSE(c.Binary);
  EXPECT_EQ(c.RecordLength, 13u);
  // The runs are half-open ranges of character positions: X takes 0 to 4, the comma stands at 5, Y
  // takes 6 to 10 and B is the 13th character, at 12.
  EXPECT_EQ(c.XFrom, 0u);
  EXPECT_EQ(c.XTo, 5u);
  EXPECT_EQ(c.YFrom, 6u);
  EXPECT_EQ(c.YTo, 11u);
  EXPECT_EQ(c.BFrom, 12u);
  EXPECT_TRUE(c.OneCharButton);
  ASSERT_EQ(c.Buttons.size(), 2u);
  EXPECT_EQ(c.Buttons[1].first, '2');
  EXPECT_EQ(c.Buttons[1].second, "Zrušit");
}

TEST(TabletConfigFile, ParityAndStopBitsOtherwiseLeaveThePortAsItIs) {
  const TabletConfig c = ParseTabletConfig("'COM3'\nspeed 4800 baud\n'N'\n8\n3\n''\n'XX YY B'\n''\n");
  EXPECT_EQ(c.BaudRate, 4800u);
  EXPECT_EQ(c.Parity, -1);
  EXPECT_EQ(c.StopBits, -1);
  EXPECT_TRUE(c.Buttons.empty());
}

TEST(TabletConfigFile, ControlStrings) {
  struct Case {
    const char* raw;
    std::string decoded;
  };
  // A # needs three decimal digits after it; where they are missing the whole string comes out
  // empty, text before the # included. A full number that does not fit a byte, such as 256, throws
  // instead.
  for (const Case& c : {Case{"#027", "\x1b"}, Case{"!", "\x1b"}, Case{"\\", "\r"}, Case{"a#2x7b", ""},
                        Case{"ab#02", ""}, Case{"#065#066", "AB"}, Case{"plain", "plain"}})
    EXPECT_EQ(DecodeControlString(c.raw), c.decoded) << c.raw;
  EXPECT_THROW(DecodeControlString("#256"), TabletConfigError);
}

TEST(TabletConfigFile, BinaryDescription) {
  TabletConfig c;
  // Read in sections: B sync mask 064, P proximity mask 032, T byte 1 with mask 007, S with X from
  // 1, Y from 4 and 2 bytes of 7 bits, A for the order of the bytes, F first and last byte masks,
  // Z sign byte and mask for X then Y, and a closing A for the sense of the sign.
  ParseRecordFormat("B064P032T1007S1427AF127063Z30646064A'rest'", c);
  EXPECT_TRUE(c.Binary);
  EXPECT_EQ(c.SyncMask, 64);
  EXPECT_EQ(c.ProximityMask, 32);
  EXPECT_EQ(c.ButtonByte, 1);
  EXPECT_EQ(c.ButtonMask, 7);
  EXPECT_EQ(c.XStart, 1);
  EXPECT_EQ(c.YStart, 4);
  EXPECT_EQ(c.BytesPerCoordinate, 2);
  EXPECT_EQ(c.BitsPerByte, 7);
  EXPECT_TRUE(c.MostSignificantLast);
  EXPECT_EQ(c.FirstByteMask, 127);
  EXPECT_EQ(c.LastByteMask, 63);
  EXPECT_TRUE(c.HasSign);
  EXPECT_EQ(c.XSignByte, 3);
  EXPECT_EQ(c.XSignMask, 64);
  EXPECT_EQ(c.YSignByte, 6);
  EXPECT_TRUE(c.SetSignNegative);
  EXPECT_EQ(c.Rest, "");

  // A letter not at its place: that character is passed over and the
  // section takes zeros; a missing sync mask is 64.
  TabletConfig d;
  // P uses up the T, T the 1 and S the first 0, so the later sections no longer meet their
  // letters.
  ParseRecordFormat("BxxxT1007S1427A", d);
  EXPECT_EQ(d.SyncMask, 64);
  EXPECT_EQ(d.ProximityMask, 0);
  EXPECT_EQ(d.ButtonByte, 0) << "T stood where P belongs and was passed over";
  EXPECT_EQ(d.XStart, 0);
  TabletConfig e;
  // A mask of 000 counts as missing, so sync falls back to 64. The blank after S1427 stands where
  // A would and is used up; the Z standing in the place of F is not, so the sign section still
  // finds it.
  ParseRecordFormat("B000P000T0000S1427 Z30646064 ", e);
  EXPECT_EQ(e.SyncMask, 64);
  EXPECT_FALSE(e.MostSignificantLast);
  EXPECT_EQ(e.FirstByteMask, 0) << "no F: the character is tested for Z";
  EXPECT_TRUE(e.HasSign);
  EXPECT_FALSE(e.SetSignNegative);
}

TEST(TabletConfigFile, BadFilesAreRefusedNamingTheLine) {
  struct Case {
    std::string text;
    const char* line;
  };
  const std::string longLine(kMaxTabletConfigLine + 1, 'x');
  // An empty expected line matches any message. The second text has an explicit length so that its
  // zero byte is kept, and the literal is split there because \0 followed by 00 would be read as
  // one octal escape.
  for (const Case& c : {
           Case{"", ""},
           Case{std::string("'COM1'\n96\0" "00\n", 11), "řádek 2"},
           Case{"'COM1'\n9600\n'E'\n", "řádek 4"},
           Case{"COM1\n9600\n'E'\n8\n1\n''\n'XX,YY,B'\n''\n", "řádek 1"},
           Case{"'COM1\n9600\n'E'\n8\n1\n''\n'XX,YY,B'\n''\n", "řádek 1"},
           Case{"'COM1'\nfast\n'E'\n8\n1\n''\n'XX,YY,B'\n''\n", "řádek 2"},
           Case{"'COM1'\n9600\n'E'\n8\n1\n'" + longLine + "'\n'XX,YY,B'\n''\n", "řádek 6"},
           Case{ConfigText(kTemplate, "'#300'"), "řádek 6"},
           Case{ConfigText("'XXXXX,YYYYY'"), "řádek 7"},
           Case{ConfigText("'XXXXX,,B'"), "řádek 7"},
           Case{ConfigText("'no template"), "řádek 7"},
           Case{ConfigText("B064P000T0000S1448"), "řádek 7"},
           Case{ConfigText("B064P000T0000S1091"), "řádek 7"},
           Case{ConfigText("B064P000T0000S1407"), "řádek 7"},
           Case{ConfigText("B999P000T0000S1427"), "řádek 7"},
           Case{ConfigText(kTemplate, "'!'", "'1' Sejmout\n"), "řádek 9"},
       }) {
    try {
      ParseTabletConfig(c.text);
      ADD_FAILURE() << "taken: " << c.text.substr(0, 60);
    } catch (const TabletConfigError& e) {
      EXPECT_NE(std::string(e.what()).find(c.line), std::string::npos) << e.what();
    }
  }
}

TEST(TabletTextRecords, DecodesTheRunsAndDropsWhatIsNoPoint) {
  TabletConfig c = ParseTabletConfig(ConfigText(kTemplate));
  TabletPoint p;
  ASSERT_TRUE(DecodeTextRecord(c, "01234,00567,2", p));
  EXPECT_EQ(p.X, 1234);
  EXPECT_EQ(p.Y, 567);
  EXPECT_EQ(p.Button, 2);
  ASSERT_TRUE(DecodeTextRecord(c, "-0012, 12.5,x", p));
  EXPECT_EQ(p.X, -12);
  EXPECT_EQ(p.Y, 12.5);
  EXPECT_EQ(p.Button, 0) << "a button that is no number is 0";
  EXPECT_FALSE(DecodeTextRecord(c, "0123x,00567,2", p));
  EXPECT_FALSE(DecodeTextRecord(c, "01234,     ,2", p));
  EXPECT_FALSE(DecodeTextRecord(c, "01234,00567,", p)) << "wrong length";
  EXPECT_FALSE(DecodeTextRecord(c, "1e999,00567,2", p)) << "not finite";
}

TEST(TabletTextRecords, ToleranceRepeatsAndButtonChanges) {
  TabletDecoder d;
  d.SetConfig(ParseTabletConfig(ConfigText(kTemplate)));
  d.SetTolerance(2);
  Collected got;
  // Five records give three points: the repeat and 1235 lie within 2 of the reported 1234, 1237 is
  // 3 away, and the last has not moved but its button went from 2 to 3.
  d.Feed("01234,00567,2\r\n01234,00567,2\r\n01235,00567,2\r\n01237,00567,2\r\n01237,00567,3\r\n", got.Sink());
  ASSERT_EQ(got.points.size(), 3u);
  EXPECT_EQ(got.points[0].X, 1234);
  EXPECT_TRUE(got.changed[0]);
  EXPECT_EQ(got.points[1].X, 1237);
  EXPECT_FALSE(got.changed[1]);
  EXPECT_EQ(got.points[2].Button, 3);
  EXPECT_TRUE(got.changed[2]);
  d.SetTolerance(0);
  // 1238 is 1 away from 1237, which does not exceed a tolerance of 1; a true 0 would have let it
  // through.
  d.Feed("01238,00567,3\r", got.Sink());
  EXPECT_EQ(got.points.size(), 3u) << "a tolerance of 0 is 1";
}

TEST(TabletTextRecords, LinesCutByTheBlocksOfBytes) {
  TabletDecoder d;
  d.SetConfig(ParseTabletConfig(ConfigText(kTemplate)));
  Collected got;
  // The carriage return opens the next block: the line still ends there.
  d.Feed("01234,00567,1", got.Sink());
  EXPECT_TRUE(got.points.empty());
  d.Feed("\r\n02000,00100,1\r", got.Sink());
  ASSERT_EQ(got.points.size(), 2u);
  EXPECT_EQ(got.points[0].X, 1234);
  EXPECT_EQ(got.points[1].X, 2000);
  // A line split anywhere.
  d.Feed("030", got.Sink());
  d.Feed("00,00", got.Sink());
  d.Feed("100,1\n", got.Sink());
  ASSERT_EQ(got.points.size(), 3u);
  EXPECT_EQ(got.points[2].X, 3000);
}

// A block dropped for its line errors loses the record it cut, start and
// rest alike, and never the whole record after it.
TEST(TabletTextRecords, ABlockDroppedForErrorsLosesOnlyTheRecordItCut) {
  struct Case {
    const char* before;   // fed before the drop
    const char* dropped;  // the block with errors
    const char* after;    // fed after the drop
    std::vector<double> xs;
  };
  const Case cases[] = {
      {"", "\n05000,05000,1\r", "\n06000,06000,1\r", {6000}},
      {"", "\n05000,05000,1\r", "06000,06000,1\r", {6000}},
      {"01234,", "00567,1\r", "06000,06000,1\r", {6000}},
      {"", "01234,005", "67,1\r06000,06000,1\r", {6000}},
      {"01234,00", "5", "67,1\r", {}},
      {"01234,00567,1\r030", "00,", "00100,1\r06000,06000,1\r", {1234, 6000}},
  };
  for (const Case& c : cases) {
    TabletDecoder d;
    d.SetConfig(ParseTabletConfig(ConfigText(kTemplate)));
    Collected got;
    d.Feed(c.before, got.Sink());
    // The decoder is shown the dropped bytes because their ending matters: after a carriage return
    // the next record is whole, otherwise the bytes up to the next line end belong to the cut one,
    // as with 67,1 in the fourth case.
    d.SkipDropped(c.dropped);
    d.Feed(c.after, got.Sink());
    std::vector<double> xs;
    for (const TabletPoint& p : got.points) xs.push_back(p.X);
    EXPECT_EQ(xs, c.xs) << c.before << "|" << c.dropped << "|" << c.after;
  }
  TabletDecoder b;
  TabletConfig bc;
  ParseRecordFormat("B128P000T1007S1427A", bc);
  b.SetConfig(bc);
  Collected got;
  const std::string rec = {char(0x81), 0x05, 0x00, 0x7F, 0x01};
  b.Feed(rec.substr(0, 2), got.Sink());
  b.SkipDropped(rec.substr(2, 1));
  // The two bytes left of the cut record carry no sync bit and are skipped. The full record behind
  // them is held until the next sync byte, 0x82, shows where it ends.
  b.Feed(rec.substr(3) + rec, got.Sink());
  EXPECT_EQ(got.points.size(), 0u) << "the cut record waits for its sync byte";
  b.Feed(std::string(1, char(0x82)), got.Sink());
  ASSERT_EQ(got.points.size(), 1u);
  EXPECT_EQ(got.points[0].Button, 1);
}

TEST(TabletTextRecords, NoiseGivesNoPointAndKeepsLittle) {
  TabletDecoder d;
  d.SetConfig(ParseTabletConfig(ConfigText(kTemplate)));
  Collected got;
  std::string noise;
  uint32_t x = 12345;
  for (int i = 0; i < 200000; ++i) {
    x = x * 1103515245u + 12345u;
    // The generator has a fixed start, so every run sees the same noise. Its characters go from 0
    // to W and include no line end; the high bits are taken because the low ones of such a
    // generator repeat quickly.
    noise.push_back(static_cast<char>('0' + (x >> 16) % 40));
  }
  d.Feed(noise, got.Sink());
  EXPECT_LE(d.Pending(), 64u);
  d.Feed(std::string(1 << 20, '7'), got.Sink());
  EXPECT_LE(d.Pending(), 64u) << "a megabyte without a line end";
  d.Feed("\r\n01234,00567,2\r\n", got.Sink());
  ASSERT_FALSE(got.points.empty()) << "the line after the noise counts";
  EXPECT_EQ(got.points.back().X, 1234);
}

TEST(TabletBinaryRecords, AssemblesTheCoordinates) {
  TabletConfig c;
  ParseRecordFormat("B128P000T1007S1427A", c);
  // Bytes 1 and 2 hold X, 4 and 5 Y, seven bits each, the second the most
  // significant.
  const std::string rec = {char(0x80 | 3), 0x05, 0x00, 0x7F, 0x01};
  TabletPoint p;
  ASSERT_TRUE(DecodeBinaryRecord(c, rec, p));
  EXPECT_EQ(p.Button, 3);
  // Positions count from 1, so byte 1 serves sync, button and X at once: with no F section its
  // sync bit stays in, giving 640 + 131 = 771.
  EXPECT_EQ(p.X, 5 * 128 + 0x83);
  EXPECT_EQ(p.Y, 1 * 128 + 0x7F);
  EXPECT_FALSE(DecodeBinaryRecord(c, rec.substr(0, 4), p)) << "too short for Y";

  TabletConfig f;
  ParseRecordFormat("B128P000T1112S1427 F127063Z30016002 ", f);
  const std::string signedRec = {char(0x9C), 0x05, 0x00, 0x7F, 0x41, 0x02};
  ASSERT_TRUE(DecodeBinaryRecord(f, signedRec, p));
  EXPECT_EQ(p.Button, 1) << "mask 112 shifted down";
  // Byte 1 is 0x9C & 127 = 28 and here the most significant, so the amount is 28 * 128 + 5 = 3589;
  // byte 3 is 0, so the sign bit of X is clear.
  EXPECT_EQ(p.X, -(0x1C * 128 + 5)) << "first byte masked, a clear sign bit without A is negative";
  EXPECT_EQ(p.Y, (0x7F * 128) + 1) << "last byte masked to 63, sign bit set";
}

TEST(TabletBinaryRecords, RecordsOverTwoBlocksAndNoise) {
  TabletDecoder d;
  TabletConfig c;
  ParseRecordFormat("B128P000T1007S1427A", c);
  d.SetConfig(c);
  Collected got;
  const std::string a = {char(0x81), 0x05, 0x00, 0x7F, 0x01};
  const std::string b = {char(0x82), 0x06, 0x00, 0x7F, 0x02};
  d.Feed(std::string("\x01\x02") + a.substr(0, 2), got.Sink());
  d.Feed(a.substr(2) + b.substr(0, 1), got.Sink());
  ASSERT_EQ(got.points.size(), 1u) << "completed by the next block";
  EXPECT_EQ(got.points[0].Button, 1);
  d.Feed(b.substr(1) + a.substr(0, 1), got.Sink());
  ASSERT_EQ(got.points.size(), 2u);
  EXPECT_EQ(got.points[1].Button, 2);
  // None of these bytes has the sync bit, so they can start no record and must not pile up.
  d.Feed(std::string(1 << 16, '\x05'), got.Sink());
  EXPECT_LE(d.Pending(), 33u);
}

}  // namespace
}  // namespace sulka
