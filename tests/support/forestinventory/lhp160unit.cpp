/*
 * Turns column maps into the older plan records: text lines of fixed-width columns, description
 * records with length-prefixed texts, and the same columns as a dBASE table. Lhp160SpeciesLine
 * fills a map with defaults and the caller's values; tests may change single columns in the map
 * before it is written. Lhp160LineBytes then lays the map out by column width, and the file
 * writers join the results. The sample and the benchmark folder are both built from these same
 * steps, so a change to the defaults reaches both.
 */
#include "support/forestinventory/lhp160unit.h"

#include <filesystem>
#include <fstream>

#include <fmt/format.h>

#include "core/base/text.h"
#include "forestdata/inventory/older/lhp160.h"
#include "tables/field.h"
#include "tables/fielddefs.h"
#include "tables/table.h"

namespace sulka {

namespace {

// Pads with leading zeros. The width is a minimum: a number with more digits keeps them all here,
// so values must fit their column.
std::string Num(int value, int width) { return fmt::format("{:0{}d}", value, width); }

}  // namespace

Lhp160Line Lhp160SpeciesLine(const Lhp160Species& s) {
  Lhp160Line l;
  l[1] = "Obora";
  l[2] = "0";
  l[3] = "00";
  l[4] = "12";
  l[5] = "3";
  l[6] = "01";
  // Right-aligned with blanks, not zeros: compartment 1 becomes "  1".
  l[7] = fmt::format("{:>3}", s.Odd);
  l[8] = s.Dil;
  l[9] = "10";
  l[10] = s.Owner;
  l[13] = "2";
  l[14] = "C";
  l[16] = s.Group;
  l[17] = Num(s.Area, 4);
  l[18] = Num(s.Age, 3);
  l[19] = "111";
  l[20] = "10010";
  l[21] = "5S1";
  l[22] = "09";
  l[23] = s.Species;
  l[24] = Num(s.Share, 3);
  l[25] = Num(s.Area * s.Share / 100, 4);
  // The species' part of the group's area, in whole hundredths of a hectare with the rest dropped:
  // area 250 and share 70 give "0175", share 33 gives "0082".
  l[26] = "24";
  l[27] = "30";
  l[28] = "28";
  l[30] = "0310";
  l[31] = s.Owner2;
  l[32] = Num(s.Volume, 5);
  l[38] = "01";
  l[45] = "B";
  l[46] = "2";
  l[59] = "0";
  l[60] = "03";
  l[61] = "2";
  l[62] = "1";
  l[64] = "02";
  return l;
}

std::string Lhp160LineBytes(const Lhp160Line& line) {
  // The highest column given decides where the line ends. It stays 0 for an empty map, which gives
  // an empty line.
  int last = 0;
  for (const auto& [i, v] : line) last = std::max(last, i);
  std::string bytes;
  for (int i = 1; i <= kLhp160Columns; ++i) {
    if (i > last && last < kLhp160Columns) break;
    std::string v;
    // Converted before it is sized, because the width counts 1250 bytes and an accented letter
    // takes two bytes in UTF-8. Columns missing before the last one become blanks, so later ones
    // keep their positions.
    if (auto it = line.find(i); it != line.end()) v = Utf8ToCp1250(it->second);
    v.resize(size_t(Lhp160ColumnWidth(i)), ' ');
    bytes += v;
  }
  return bytes;
}

void WriteLhp160File(const std::string& path, const std::vector<Lhp160Line>& lines, const std::string& eol) {
  // Binary mode keeps the given line end as it is on every platform. The folder must already
  // exist.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (const Lhp160Line& l : lines) out << Lhp160LineBytes(l) << eol;
}

std::string TlhRecordBytes(const std::vector<std::string>& texts) {
  std::string record(size_t(kTlhRecordSize), ' ');
  for (size_t i = 0; i < texts.size() && i < size_t(kTlhTexts); ++i) {
    std::string t = Utf8ToCp1250(texts[i]);
    // One byte of each slot is kept for the length, so a text is cut to the slot size less one.
    t.resize(std::min<size_t>(t.size(), kTlhTextSize - 1));
    const size_t at = i * kTlhTextSize;
    // The slot starts with the length, then the text; blanks fill the rest. "1a" is stored as a
    // byte of value 2, then "1a".
    record[at] = char(t.size());
    record.replace(at + 1, t.size(), t);
  }
  // Slots without a text need a zero length, since the blank they were filled with would read as
  // length 32.
  for (size_t i = texts.size(); i < size_t(kTlhTexts); ++i) record[i * kTlhTextSize] = 0;
  return record;
}

void WriteTlhFile(const std::string& path, const std::vector<std::vector<std::string>>& records) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (const auto& r : records) out << TlhRecordBytes(r);
}

void WriteLhp160Dbf(const std::string& path, const std::vector<Lhp160Line>& lines, const std::vector<int>& without) {
  FieldDefs defs;
  // The column numbers that got a field; values for the ones left out are skipped instead of being
  // looked up by a missing name.
  std::vector<int> columns;
  for (int i = 1; i <= kLhp160Columns; ++i) {
    if (std::find(without.begin(), without.end(), i) != without.end()) continue;
    defs.push_back({"D" + std::to_string(i), FieldType::String, Lhp160ColumnWidth(i)});
    columns.push_back(i);
  }
  // Clears the table of an earlier run; a missing file is no error here.
  std::filesystem::remove(path);
  Table t;
  t.SetTableName(path);
  t.CreateTable(defs);
  t.Open();
  for (const Lhp160Line& l : lines) {
    t.Append();
    for (int i : columns)
      if (auto it = l.find(i); it != l.end()) t.FieldByName("D" + std::to_string(i)).SetAsString(it->second);
    t.Post();
  }
  t.Close();
}

void WriteLhp160Sample(const std::string& folder) {
  std::filesystem::create_directories(folder);
  auto line = [](int odd, std::string dil, std::string group, int age, std::string species, int share, int volume,
                 std::string owner = "100") {
    Lhp160Species s;
    s.Odd = odd;
    s.Dil = std::move(dil);
    s.Group = std::move(group);
    s.Age = age;
    s.Species = std::move(species);
    s.Share = share;
    s.Volume = volume;
    s.Owner = std::move(owner);
    // The area stays at its default of 250, so D25 follows from the share alone. D1 is replaced
    // afterwards by a name with accented letters.
    Lhp160Line l = Lhp160SpeciesLine(s);
    l[1] = "Žďár";
    return l;
  };
  // The column changes below address these lines by index: 0 is the spruce of 1a, 2 its pine, 3
  // the oak of 1b. Keep the order when adding lines.
  std::vector<Lhp160Line> v1 = {line(1, "a", " 1 ", 85, "SM ", 70, 900), line(1, "a", " 1 ", 85, "BK ", 30, 380),
                                line(1, "a", " 2 ", 25, "BO ", 100, 150), line(1, "b", " 1 ", 110, "DB ", 100, 640),
                                line(2, "a", " 1 ", 60, "SM ", 100, 700, "301")};
  // Thinning with the urgent mark, damage and an afforestation on the young group.
  v1[2][42] = "0080";
  v1[2][43] = "10";
  v1[2][44] = "0015";
  v1[2][46] = "3";
  v1[2][48] = "01";
  v1[2][49] = "1";
  v1[2][50] = "0020";
  v1[0][33] = "07";
  v1[0][34] = "02";
  v1[3][39] = "0120";
  v1[3][40] = "00210";
  WriteLhp160File(folder + "/123.01V", v1);
  // The first text of a record is the compartment number and sub-compartment letter, one record
  // for each such pair in the lines above.
  WriteTlhFile(folder + "/12301.tlh",
               {{"1a", "Smrková kmenovina s bukem, zápoj mírně rozvolněný.", "Okraje porostu s náletem buku.",
                 "Podrost jedle ojediněle.", "Zdravý, ojedinělé loupání jelení zvěří.", "Probírka ve skupině 2.",
                 "", "Přestavba na smíšený porost.", ""},
                {"1b", "Dubová kmenovina na svahu nad potokem.", "", "", "Bez poškození.", "Obnovní seč clonná.",
                 "", "Dub s příměsí lípy.", ""},
                {"2a", "Smrková tyčovina obecního lesa.", "", "", "Zdravý.", "Bez zásahu.", "", "", ""}});
  std::vector<Lhp160Line> v2 = {line(3, "a", " 1 ", 40, "MD ", 60, 200), line(3, "a", " 1 ", 40, "BŘ ", 40, 90),
                                line(3, "b", " 1 ", 0, "   ", 0, 0)};
  v2[2][47] = "0050";
  v2[2][48] = "02";
  v2[2][49] = "1";
  v2[2][50] = "0050";
  WriteLhp160File(folder + "/123.02V", v2);
}

void WriteLargeLhp160(const std::string& folder, int lines) {
  std::filesystem::create_directories(folder);
  // The remainder is dropped: 10,003 lines give four files of 2,500.
  const int perFile = lines / 4;
  int odd = 1;
  for (int v = 1; v <= 4; ++v) {
    std::vector<Lhp160Line> file;
    std::vector<std::vector<std::string>> tlh;
    for (int i = 0; i < perFile; ++i) {
      Lhp160Species s;
      s.Odd = odd + i / 2000;
      s.Dil = std::string(1, char('a' + (i / 200) % 10));
      s.Group = fmt::format("{:>2} ", (i / 4) % 50 + 1);
      if ((i % 200) == 0) tlh.push_back({"x", "Popis dílce " + s.Dil, "Řádek"});
      file.push_back(Lhp160SpeciesLine(s));
    }
    // Moves past every compartment number this file used, so files never share one: 2,500 lines
    // use two numbers and add two. An exact multiple of 2,000 leaves one number unused.
    odd += perFile / 2000 + 1;
    WriteLhp160File(fmt::format("{}/123.{:02d}V", folder, v), file);
    WriteTlhFile(fmt::format("{}/123{:02d}.tlh", folder, v), tlh);
  }
}

}  // namespace sulka
