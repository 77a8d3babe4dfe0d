// The older fixed-column plan records: columns cut from the line's bytes,
// the description file, the dBASE form, version names and the next version
// file, the loaders' rules one small file each, and the forest unit
// walking the version files (each compartment from the first version that
// holds it) and converted into Kev 98 tables.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/base/strutil.h"
#include "core/elements/owned.h"
#include "core/elements/propertytext.h"
#include "core/elements/valueelements.h"
#include "forestdata/codelists/base/lesniprvek.h"
#include "forestdata/codelists/util/routines.h"
#include "forestdata/inventory/older/lhp160.h"
#include "forestdata/inventory/older/lhp160source.h"
#include "forestdata/inventory/registration.h"
#include "forestdata/inventory/tools/convertlesnicelek.h"
#include "forestdata/inventory/unit/lesnicelek.h"
#include "forestdata/records/model/records.h"
#include "platform/services.h"
#include "platform/ui.h"
#include "recorddump.h"
#include "sourcefixture.h"
#include "support/forestinventory/lhp160unit.h"
#include "support/platform/headlessservices.h"
#include "tables/tablefiles.h"
#include "tables/store.h"
#include "tables/value.h"

namespace sulka {
namespace {

namespace fs = std::filesystem;

// Fetches item i of a list as T and gives null when the list is null, i is at or past the count,
// or the element there is of another class. Nested calls walk down from compartment to species,
// and the test asserts on the last pointer before using it.
template <class T>
T* ItemAt(TLesniMnozina* list, int i) {
  return list && i < list->GetPocetPrvku() ? dynamic_cast<T*>(list->GetElement(i)) : nullptr;
}

class Lhp160 : public ::testing::Test {
 protected:
  // Registration comes before any object is read or opened. The folder is made here because
  // opening a file for writing does not create its parent directories.
  void SetUp() override {
    RegisterForestInventoryClasses();
    folder = source.Root() + "/lhp";
    fs::create_directories(folder);
  }
  bool WasShown(std::string_view part) const { return CountShown(part) > 0; }
  // Counts shown texts, not occurrences: a text that holds the part twice still adds one. Tests
  // use an exact count of 1 to prove that a message is given and is not repeated.
  int CountShown(std::string_view part) const {
    int n = 0;
    for (const std::string& t : services.ui.Texts())
      if (t.find(part) != std::string::npos) ++n;
    return n;
  }
  std::string File(std::string_view name) const { return folder + "/" + std::string(name); }
  // Reads the first compartment of a one-file source.
  Owned<TOddeleni> ReadFirst(const std::vector<Lhp160Line>& lines, Owned<TUnivStareLHP>* keep = nullptr) {
    // Each call writes 123.01V, so a test that loops over cases works on the lines of the current
    // case.
    WriteLhp160File(File("123.01V"), lines);
    Owned<TUnivStareLHP> r = MakeOwned<TUnivStareLHP>();
    r->FileName = File("123.01V");
    r->Open();
    TOddeleni* odd = nullptr;
    // The loader fills the raw pointer it gets by reference, and the Owned made from it on return
    // takes over the release. It reads only as far as the first line of another compartment.
    NactiOddeleni_LHP160(odd, *r, {});
    // With keep the caller gets the reader where the loader left it, to check the position or load
    // the next compartment. Without it the reader is destroyed on return while the compartment
    // lives on.
    if (keep) *keep = std::move(r);
    return Owned<TOddeleni>(odd);
  }
  // Builds one species line, with defaults for what a test does not care about. Owner and group
  // texts keep the full width of their columns, zeros and spaces included, as in "000" and " 1 ".
  static Lhp160Line Line(int odd, std::string dil, std::string owner = "100", std::string owner2 = "000",
                         std::string group = " 1 ") {
    Lhp160Species s;
    s.Odd = odd;
    s.Dil = std::move(dil);
    s.Owner = std::move(owner);
    s.Owner2 = std::move(owner2);
    s.Group = std::move(group);
    return Lhp160SpeciesLine(s);
  }

  // Members are destroyed in reverse order, so the services outlast the source fixture, and both
  // outlast the objects a test body creates.
  ScopedHeadlessServices services;
  KevSourceFixture source;
  std::string folder;
};

// Reads columns straight through D, without building a compartment, from lines of the usual
// length, shorter and longer. A column past the end of a short line gives an empty text, and extra
// bytes after the last column change nothing.
TEST_F(Lhp160, ColumnsAreCutFromTheLinesBytes) {
  Lhp160Line full = Line(12, "b");
  // Column 1 is five characters wide: these four letters come back with one space after them. In
  // UTF-8 they take seven bytes, so the columns behind them keep their places only because the
  // file stores one byte for each letter.
  full[1] = "Žďár";
  full[65] = "9";
  Lhp160Line digits = full;
  digits[1] = "7ž3 9";
  Lhp160Line cut = full;
  // Taking out columns 46 to 65 and keeping 120 bytes gives a line that ends before column 46.
  // Column 45 must still read "B ", while 46 and 64 read as empty.
  for (int i = 46; i <= 65; ++i) cut.erase(i);
  struct Case {
    std::string name;
    std::string bytes;
    std::vector<std::pair<int, std::string>> expected;
  };
  const std::vector<Case> cases = {
      {"160 bytes", Lhp160LineBytes(full), {{1, "Žďár "}, {7, " 12"}, {8, "b"}, {45, "B "}, {46, "2"}, {65, "9"}}},
      {"120 bytes", Lhp160LineBytes(cut).substr(0, 120), {{7, " 12"}, {45, "B "}, {46, ""}, {64, ""}}},
      {"300 bytes", Lhp160LineBytes(full) + std::string(140, 'x'), {{64, "02"}, {65, "9"}}},
      {"a Czech letter in a column", Lhp160LineBytes(full), {{2, "0"}, {3, "00"}, {16, " 1 "}}},
      {"digits among letters", Lhp160LineBytes(digits), {{1, "7ž3 9"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      // The inner block closes the stream, so the bytes are on disk before the reader opens the
      // file.
      std::ofstream out(File("123.01V"), std::ios::binary | std::ios::trunc);
      out << c.bytes;  // no line end
    }
    Owned<TUnivStareLHP> r = MakeOwned<TUnivStareLHP>();
    r->FileName = File("123.01V");
    r->Open();
    ASSERT_FALSE(r->Eof());
    // The column number is added to the failure text because one case checks several columns.
    for (const auto& [column, text] : c.expected) EXPECT_EQ(r->D(column), text) << "D" << column;
    EXPECT_EQ(GetPropTextByName(r.get(), "D7"), r->D(7));
    // The numbers read from the bytes are those of the converted texts.
    for (int i = 0; i <= 66; ++i) EXPECT_EQ(r->Digits(i), DigitsToInt(r->D(i))) << "D" << i;
    // The only line has no line end and still counts as a line: it is read first, and one step
    // then reaches the end.
    r->Next();
    EXPECT_TRUE(r->Eof());
  }
}

TEST_F(Lhp160, EmptyLinesAreToldOnceAndPassedOver) {
  {
    // The bytes hold three empty lines: one before the first record and two after it, the last
    // ended by LF alone. The single message therefore stands for all three, and both line ends are
    // understood. The block closes the file before it is read.
    std::ofstream out(File("123.01V"), std::ios::binary | std::ios::trunc);
    out << "\r\n" << Lhp160LineBytes(Line(1, "a")) << "\r\n\r\n\n" << Lhp160LineBytes(Line(2, "a"));
  }
  Owned<TUnivStareLHP> r = MakeOwned<TUnivStareLHP>();
  r->FileName = File("123.01V");
  r->Open();
  std::vector<std::string> read;
  // Column 7 is three characters wide with the number at its right, hence "  1" and not "1".
  for (; !r->Eof(); r->Next()) read.push_back(r->D(7));
  EXPECT_EQ(read, (std::vector<std::string>{"  1", "  2"}));
  EXPECT_EQ(CountShown("Prázdný řádek"), 1);
}

// A name is the unit's digits, a dot, the version's digits and V, with or without a directory
// before it. Leading zeros of the version do not count, so 01 gives 1. Numbers too large for 32
// bits are refused, not wrapped round.
TEST_F(Lhp160, VersionNames) {
  struct Case {
    std::string name;
    bool ok;
    int32_t unit, version;
  };
  for (const Case& c : std::vector<Case>{{"123.01V", true, 123, 1},
                                         {"123.3V", true, 123, 3},
                                         {"/data/lhp/123.12V", true, 123, 12},
                                         {"123.XV", false, 0, 0},
                                         {"12a.01V", false, 0, 0},
                                         {"123V", false, 0, 0},
                                         {"99999999999.01V", false, 0, 0},
                                         {"123.99999999999V", false, 0, 0}}) {
    SCOPED_TRACE(c.name);
    int32_t unit = 0, version = 0;
    EXPECT_EQ(ParseVersionFileName(c.name, unit, version), c.ok);
    // The outputs are compared only for accepted names; what a refused name leaves in them is not
    // part of the contract tested here.
    if (c.ok) {
      EXPECT_EQ(std::pair(unit, version), std::pair(c.unit, c.version));
    }
  }
  // The description's name joins unit and version as they are written: 123.03V gives 12303, with
  // the version's zero kept.
  EXPECT_EQ(fs::path(Lhp160DescriptionName("/x/123.03V")).filename(), "12303.tlh");
}

// The next version is the smallest number above the current one, not the current one plus 1: with
// 3, 7 and 9 present, 3 leads to 7. After the highest the answer is -1.
TEST_F(Lhp160, TheNextVersionFile) {
  struct Case {
    std::vector<int> present;
    int current, next;
  };
  for (const Case& c : std::vector<Case>{{{1, 3, 4}, 3, 4}, {{3, 7, 9}, 3, 7}, {{3, 7, 9}, 9, -1}, {{1}, 1, -1}}) {
    std::map<int32_t, std::string> versions;
    for (int v : c.present) versions[v] = "x";
    EXPECT_EQ(NextLhp160Version(versions, c.current), c.next) << c.current;
  }
  // Version files are those of the unit, whatever their case; others are not.
  for (std::string name : {"123.01V", "123.3v", "124.02V", "123.XV", "12a.01V", "123.05X", "123.99999999999V"})
    std::ofstream(File(name)) << "";
  // The files are empty, so the choice rests on their names alone. 123.01V and 123.3v remain; the
  // others fail by unit, by a letter among the digits, by their last letter or by a number that
  // overflows.
  const auto found = Lhp160VersionFiles(folder, 123);
  std::vector<int32_t> versions;
  for (const auto& [v, path] : found) versions.push_back(v);
  EXPECT_EQ(versions, (std::vector<int32_t>{1, 3}));
}

// The first two lines differ only in their group, so they end up as two groups of one stand. The
// line of compartment 2 ends the loading.
TEST_F(Lhp160, ACompartmentStopsAtTheNextOne) {
  Owned<TUnivStareLHP> r;
  Owned<TOddeleni> odd = ReadFirst({Line(1, "a"), Line(1, "a", "100", "000", " 2 "), Line(2, "a")}, &r);
  ASSERT_TRUE(odd);
  EXPECT_EQ(odd->GetODD(), 1);
  // The name keeps the column's padding, while GetODD gives the plain number.
  EXPECT_EQ(odd->GetName(), "  1");
  EXPECT_FALSE(r->Eof());
  // The line that ended the loading is still the current one. If the loader stepped past it, the
  // next load would lose the first line of compartment 2.
  EXPECT_EQ(r->D(7), "  2");
  auto* stand = ItemAt<TPorost>(ItemAt<TDilec>(odd->GetDilecMN(), 0)->GetPorostMN(), 0);
  ASSERT_TRUE(stand);
  EXPECT_EQ(stand->GetPorostniSkupinaMN()->GetPocetPrvku(), 2);
}

// Within a sub-compartment a stand belongs to one pair of owner columns and gets its letter by
// first appearance: 105/012 becomes a, 203/000 becomes b. The third line repeats the first pair
// and goes back into stand a, although stand b came in between.
TEST_F(Lhp160, OwnersMakeStandsAndAnEarlierOwnerJoinsItsStand) {
  Owned<TOddeleni> odd = ReadFirst({Line(1, "a", "105", "012", " 1 "), Line(1, "a", "203", "000", " 2 "),
                                    Line(1, "a", "105", "012", " 3 ")});
  ASSERT_TRUE(odd);
  TPorostMN* stands = ItemAt<TDilec>(odd->GetDilecMN(), 0)->GetPorostMN();
  ASSERT_EQ(stands->GetPocetPrvku(), 2);
  auto* a = ItemAt<TPorost>(stands, 0);
  auto* b = ItemAt<TPorost>(stands, 1);
  EXPECT_EQ(a->GetPOR(), "a");
  EXPECT_EQ(a->MAJ_KOD, "51200");
  // MAJ_DRUH agrees with the first digit of the owner column: 1 for 105 and 2 for 203.
  EXPECT_EQ(a->MAJ_DRUH, 1);
  EXPECT_EQ(b->GetPOR(), "b");
  EXPECT_EQ(b->MAJ_KOD, "30");
  EXPECT_EQ(b->MAJ_DRUH, 2);
  // Stand a holds groups 1 and 3, stand b only group 2.
  EXPECT_EQ(a->GetPorostniSkupinaMN()->GetPocetPrvku(), 2);
  EXPECT_EQ(b->GetPorostniSkupinaMN()->GetPocetPrvku(), 1);
  EXPECT_EQ(a->GetOrg_UrovenMN()->GetPocetPrvku(), 2);
  EXPECT_EQ(GetPropTextByName(ItemAt<TKategorie1>(a->GetKategorie1MN(), 0), "KATEGORIE"), "10");
}

// Areas are written in hundredths and added up over the species lines of a storey: 0080 and 0020
// give 0.8 + 0.2 = 1.0 for thinning. Regeneration is set on the first line only, so 0040 stays
// 0.4.
TEST_F(Lhp160, ProposalsAndTheUrgencyRule) {
  Lhp160Line l = Line(1, "a");
  l[42] = "0080";  // thinning area
  l[39] = "0040";  // regeneration area
  l[47] = "0000";
  // With 3 in column 46, thinning comes out as TV_NAL 1 and TV_POC 2, whereas regeneration takes
  // the 3 over unchanged as TO_NAL. The same column therefore reads differently for each kind of
  // proposal.
  l[46] = "3";
  Lhp160Line second = Line(1, "a");
  // Only the species, the thinning area and the urgency are set here, so the line adds a second
  // species to the same storey.
  second[23] = "BK ";
  second[42] = "0020";
  second[46] = "3";
  Owned<TOddeleni> odd = ReadFirst({l, second});
  auto* stand = ItemAt<TPorost>(ItemAt<TDilec>(odd->GetDilecMN(), 0)->GetPorostMN(), 0);
  auto* e = ItemAt<TEtaz>(ItemAt<TPorostniSkupina>(stand->GetPorostniSkupinaMN(), 0)->GetEtazMN(), 0);
  ASSERT_TRUE(e);
  EXPECT_NEAR(e->TV_P, 1.0, 1e-9);
  EXPECT_EQ(GetPropTextByName(e, "TV_NAL"), "1");
  EXPECT_EQ(GetPropTextByName(e, "TV_POC"), "2");
  EXPECT_NEAR(e->TO_P, 0.4, 1e-9);
  EXPECT_EQ(GetPropTextByName(e, "TO_NAL"), "3");
  EXPECT_EQ(e->TO_DUVOD, "1");
  // No cleaning area: no urgency.
  EXPECT_EQ(e->PRO_NAL, "");
  EXPECT_EQ(e->GetDrevinaMN()->GetPocetPrvku(), 2);
}

// The area has two implied decimals, so 0200 is 2 ha. Volume 5 gives 2.5 and rounds to 2; volume 7
// gives 3.5 and rounds to 4. Both cases are needed: rounding halves up would fail the first,
// cutting off the fraction the second. A zero area gives 0 in place of a division by zero.
TEST_F(Lhp160, StockPerHectare) {
  struct Case {
    std::string area;
    int volume;
    int expected;
  };
  // 1 ha: the volume itself; halves to even; no area: 0.
  for (const Case& c : std::vector<Case>{{"0100", 500, 500}, {"0200", 5, 2}, {"0200", 7, 4}, {"0000", 500, 0}}) {
    Lhp160Line l = Line(1, "a");
    l[17] = c.area;
    // Zeros fill the number up to five digits, the width of its column, so 5 is written as 00005.
    l[32] = fmt::format("{:05d}", c.volume);
    Owned<TOddeleni> odd = ReadFirst({l});
    auto* stand = ItemAt<TPorost>(ItemAt<TDilec>(odd->GetDilecMN(), 0)->GetPorostMN(), 0);
    auto* e = ItemAt<TEtaz>(ItemAt<TPorostniSkupina>(stand->GetPorostniSkupinaMN(), 0)->GetEtazMN(), 0);
    auto* sp = ItemAt<TDrevina>(e->GetDrevinaMN(), 0);
    ASSERT_TRUE(sp);
    EXPECT_EQ(GetPropTextByName(sp, "DR_ZAS_HA"), std::to_string(c.expected)) << c.area << " " << c.volume;
  }
}

// Columns 48 to 50 and 51 to 53 are two afforestation entries on one line, each with a species
// number, a kind and an area. Both become records of the storey, which itself has no species.
TEST_F(Lhp160, AfforestationAndDamage) {
  Lhp160Line l = Line(1, "a");
  l[18] = "000";  // a storey without trees: the line is afforestation only
  l[48] = "01";
  l[49] = "1";
  l[50] = "0060";
  l[51] = "07";  // no species has this old number
  l[52] = "2";
  l[53] = "0040";
  l[47] = "0100";
  Lhp160Line damaged = Line(2, "a");
  // Damage is given as a kind and a degree: 07 reads as 7 without its zero, while the degree 03
  // becomes 30, ten times the written number.
  damaged[33] = "07";
  damaged[34] = "03";
  Owned<TUnivStareLHP> r;
  Owned<TOddeleni> odd = ReadFirst({l, damaged}, &r);
  auto* e = ItemAt<TEtaz>(
      ItemAt<TPorostniSkupina>(ItemAt<TPorost>(ItemAt<TDilec>(odd->GetDilecMN(), 0)->GetPorostMN(), 0)->GetPorostniSkupinaMN(), 0)
          ->GetEtazMN(),
      0);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->GetDrevinaMN()->GetPocetPrvku(), 0);
  ASSERT_EQ(e->GetZalesneniMN()->GetPocetPrvku(), 2);
  auto* z1 = ItemAt<TZalesneni>(e->GetZalesneniMN(), 0);
  auto* z2 = ItemAt<TZalesneni>(e->GetZalesneniMN(), 1);
  EXPECT_NE(TrimSpaces(GetPropTextByName(z1, "ZAL_DR")), "");
  // An old number that matches no species leaves ZAL_DR blank but does not drop the entry.
  EXPECT_EQ(TrimSpaces(GetPropTextByName(z2, "ZAL_DR")), "");
  EXPECT_NEAR(StrToFloatAny(GetPropTextByName(z1, "ZAL_P")), 0.6, 1e-9);
  EXPECT_EQ(GetPropTextByName(z1, "ZAL_DR_P"), "60");
  // Here the cleaning area in column 47 is not zero, so the line's urgency, 2 by default, reaches
  // PRO_NAL. With a zero area it stays empty.
  EXPECT_EQ(e->PRO_NAL, "2");
  EXPECT_EQ(e->PRO_POC, 1);

  TOddeleni* second = nullptr;
  // Continues with the reader that ReadFirst handed back, which already stands on the line of
  // compartment 2. Its own Owned then takes the new compartment.
  NactiOddeleni_LHP160(second, *r, {});
  Owned<TOddeleni> keep(second);
  auto* sp = ItemAt<TDrevina>(
      ItemAt<TEtaz>(ItemAt<TPorostniSkupina>(ItemAt<TPorost>(ItemAt<TDilec>(second->GetDilecMN(), 0)->GetPorostMN(), 0)
                                         ->GetPorostniSkupinaMN(),
                                     0)
                    ->GetEtazMN(),
                0)
          ->GetDrevinaMN(),
      0);
  ASSERT_TRUE(sp);
  auto* d = ItemAt<TPoskozeni>(sp->GetPoskozeniMN(), 0);
  ASSERT_TRUE(d);
  EXPECT_EQ(GetPropTextByName(d, "POSKOZ_D"), "7");
  EXPECT_EQ(GetPropTextByName(d, "POSKOZ_R"), "30");
  EXPECT_TRUE(r->Eof());
}

// Sub-compartment 1a returns after 1b. Unlike a returning owner, it is not joined to the earlier
// one: the message comes once for its two lines, and the reader moves on to compartment 2, ready
// for the next load.
TEST_F(Lhp160, ARepeatedSubCompartmentIsPassedOverAndLoadingEnds) {
  Owned<TUnivStareLHP> r;
  Owned<TOddeleni> odd = ReadFirst({Line(1, "a"), Line(1, "b"), Line(1, "a", "100", "000", " 2 "),
                                    Line(1, "a", "100", "000", " 3 "), Line(2, "a")},
                                   &r);
  ASSERT_TRUE(odd);
  EXPECT_EQ(odd->GetDilecMN()->GetPocetPrvku(), 2);
  EXPECT_EQ(CountShown("nelze přidat stejný dílec 1a"), 1);
  EXPECT_EQ(r->D(7), "  2");
}

// Each record holds nine length-prefixed texts: the sub-compartment's name and eight lines of
// description. The lines go to the stand with a label or an indent of 22 spaces in front, and the
// name is left out.
TEST_F(Lhp160, TheDescriptionFile) {
  WriteTlhFile(File("12301.tlh"), {{"1a", "Smrková kmenovina.", "druhý", "třetí", "zdravý", "probírka", "sedm",
                                    "přestavba", "devět"},
                                   {"1b", "Bučina."}});
  // A length byte above 88 reads as 88.
  {
    // Opened for both reading and writing so that the existing content is kept. The offset skips
    // the whole first record, then the name and first text of the second, and lands on the length
    // byte of the second text of 1b.
    std::fstream f(File("12301.tlh"), std::ios::binary | std::ios::in | std::ios::out);
    f.seekp(kTlhRecordSize + 2 * kTlhTextSize);
    f.put(char(200));
  }
  Owned<TUnivStareLHP> r;
  Owned<TOddeleni> odd = ReadFirst({Line(1, "a"), Line(1, "b"), Line(1, "c")}, &r);
  TDilecMN* dils = odd->GetDilecMN();
  ASSERT_EQ(dils->GetPocetPrvku(), 3);
  const std::vector<std::string>& a = ItemAt<TPorost>(ItemAt<TDilec>(dils, 0)->GetPorostMN(), 0)->POR_TEXT;
  // Eight lines, one fewer than the record's texts, since the name is not among them. The
  // assertion stops the test before the indexed checks below.
  ASSERT_EQ(a.size(), 8u);
  EXPECT_EQ(a[0], "Popis porostu: Smrková kmenovina.");
  EXPECT_EQ(a[1], std::string(22, ' ') + "druhý");
  EXPECT_EQ(a[3], "Zdravotní stav: zdravý");
  EXPECT_EQ(a[4], "Plán hosp.opatření: probírka");
  EXPECT_EQ(a[6], "Perspektivní záměr: přestavba");
  const std::vector<std::string>& b = ItemAt<TPorost>(ItemAt<TDilec>(dils, 1)->GetPorostMN(), 0)->POR_TEXT;
  EXPECT_EQ(b[0], "Popis porostu: Bučina.");
  // 22 spaces of indent and the 88 characters the limit allows, 110 together, although the length
  // byte says 200.
  EXPECT_EQ(b[1].size(), 22u + 88u);
  // The file holds two records: the third sub-compartment keeps the second's, said once.
  EXPECT_EQ(ItemAt<TPorost>(ItemAt<TDilec>(dils, 2)->GetPorostMN(), 0)->POR_TEXT[0], "Popis porostu: Bučina.");
  EXPECT_EQ(CountShown("Nešel načíst popis file"), 1);
}

// The same reader class takes a dBASE table, and the same loader builds the compartments from it.
// The expected owner code 51200 is the one the line form gives for 105 and 012.
TEST_F(Lhp160, TheTableFormReadsTheSameColumns) {
  const std::vector<Lhp160Line> lines = {Line(1, "a", "105", "012"), Line(2, "b")};
  WriteLhp160Dbf(File("stare.DBF"), lines, {45, 46});
  // A description lies beside the table under the same base name, to prove that the table form
  // does not use it: the stand's text must stay empty.
  WriteTlhFile(File("stare.tlh"), {{"x", "nečte se"}});
  Owned<TUnivStareLHP> r = MakeOwned<TUnivStareLHP>();
  r->FileName = File("stare.DBF");
  r->Open();
  ASSERT_FALSE(r->Eof());
  EXPECT_FALSE(r->DescriptionUsed());
  EXPECT_EQ(TrimSpaces(r->D(7)), "1");
  EXPECT_EQ(r->D(10), "105");
  // Column 45 is one of the two named to the writer above. It reads as empty here, where a line's
  // bytes give "B ".
  EXPECT_EQ(r->D(45), "");
  TOddeleni* odd = nullptr;
  NactiOddeleni_LHP160(odd, *r, {});
  Owned<TOddeleni> keep(odd);
  auto* stand = ItemAt<TPorost>(ItemAt<TDilec>(odd->GetDilecMN(), 0)->GetPorostMN(), 0);
  EXPECT_EQ(stand->MAJ_KOD, "51200");
  EXPECT_TRUE(stand->POR_TEXT.empty());
  // As with lines, the loader leaves the reader on the first row of the next compartment.
  EXPECT_EQ(TrimSpaces(r->D(7)), "2");
  r->Next();
  EXPECT_TRUE(r->Eof());
}

// The unit's header is loaded twice from the same reader, first without the code list and then
// with it. Without it the name is made from the old record and the start of validity falls back on
// today's date.
TEST_F(Lhp160, TheUnitRecordAndThePlansDates) {
  WriteLhp160File(File("123.01V"), {Line(1, "a")});
  Owned<TUnivStareLHP> r = MakeOwned<TUnivStareLHP>();
  r->FileName = File("123.01V");
  r->Open();
  {
    TLHC lhc;
    NactiLHC_LHP160(lhc, *r);
    EXPECT_EQ(lhc.LHC_KOD, 123);
    EXPECT_EQ(lhc.LHC_NAZ, "Ze staré věty :000123  Obora");
    EXPECT_EQ(lhc.PUVOD_DAT, "LHP 160");
    // The value is the current day, so only its presence can be checked.
    EXPECT_FALSE(lhc.LHP_OD.empty());
    EXPECT_TRUE(WasShown("Nebudou načteny položky LHP_OD,LHP_DO,LHC_NAZ z číselníku LHC"));
    EXPECT_EQ(CountShown("nebyla v číselníku nalezena. Za začátek platnosti se bere dnešní datum"), 1);
  }
  TableFileContent t;
  t.Defs = {{"LHC_KOD", FieldType::String, 6}, {"A", FieldType::String, 1}, {"LHP_OD", FieldType::String, 10},
            {"LHP_DO", FieldType::String, 10}, {"LHC_NAZ", FieldType::String, 40}};
  // Two rows share the unit's code. The one marked X in column A comes first but is not taken; the
  // dates and name expected below are those of the second row.
  t.Rows = {{std::string("123"), std::string("X"), std::string("1.1.1990"), std::string("31.12.1999"), std::string("Jiný")},
            {std::string("123"), std::string(), std::string("1.1.1995"), std::string("31.12.2004"), std::string("Obora Žďár")}};
  WriteTableFile(source.Program() + "CISELNIK/SEZLHC00.DB", t);
  TLHC lhc;
  NactiLHC_LHP160(lhc, *r);
  EXPECT_EQ(lhc.LHP_OD, "1.1.1995");
  EXPECT_EQ(lhc.LHP_DO, "31.12.2004");
  EXPECT_EQ(lhc.LHC_NAZ, "Obora Žďár");
  // Still one message in total, the one from the first load: the second found its row and had
  // nothing to report.
  EXPECT_EQ(CountShown("nebyla v číselníku nalezena. Za začátek platnosti se bere dnešní datum"), 1);
}

// --- The forest unit over version files ----------------------------------------------------------

std::vector<int> Walk(TLesniCelek& unit) {
  std::vector<int> read;
  // A failed Reload gives an empty list, which differs from any expected walk and so fails the
  // comparison.
  if (!unit.Reload()) return read;
  // Reload already leaves the first compartment loaded, so its number is taken before the first
  // step. LoadOddeleni moves the unit on and returns false when none is left.
  do read.push_back(unit.GetLHC()->GetOddeleni()->GetODD());
  while (unit.LoadOddeleni(false));
  return read;
}

// Opened for its window, the unit tells what its header lacks before the
// window shows, once: choosing compartments in the window, which reads the
// header again, says nothing more, and the script that opened it says
// nothing when it ends.
TEST_F(Lhp160, WhatTheHeaderLacksIsToldOnceBeforeTheWindow) {
  WriteLhp160File(File("123.01V"), {Line(1, "a"), Line(2, "a")});
  // Counts occurrences inside the texts as well, unlike CountShown: two messages gathered into one
  // shown text count as two, so a repetition cannot hide there.
  const auto times = [](const std::vector<std::string>& texts, std::string_view part) {
    int n = 0;
    for (const std::string& t : texts)
      for (size_t at = t.find(part); at != std::string::npos; at = t.find(part, at + 1)) ++n;
    return n;
  };
  const char* const lacks[] = {"Nebudou načteny položky LHP_OD,LHP_DO,LHC_NAZ z číselníku LHC",
                               "Platnost plánu LHC 123 nebyla v číselníku nalezena."};
  std::vector<std::string> atWindow;
  // Stands in for the window. It keeps a copy of what was shown up to that moment, then loads two
  // compartments by name as a user would.
  Services().Set<ForestUnitBrowseService>([&](TLesniCelek& unit) {
    atWindow = services.ui.Texts();
    EXPECT_TRUE(LoadOddeleniByName(unit, "2"));
    EXPECT_TRUE(LoadOddeleniByName(unit, "1"));
  });
  {
    // The block sets the moment the script ends: the tool goes first, then the report scope. The
    // counts after it therefore include whatever closing them might show.
    ReportScope script;
    Owned<TOtevreniLesnihoCelku> tool = MakeOwned<TOtevreniLesnihoCelku>();
    tool->Adresar = folder;
    tool->DoIt();
    EXPECT_TRUE(tool->Otevreno);
  }
  // The service outlives this test body, and the function given to it refers to local variables,
  // so it has to be taken out before they go.
  Services().Set<ForestUnitBrowseService>(nullptr);
  for (const char* text : lacks) {
    SCOPED_TRACE(text);
    // One occurrence at the window and one at the end together prove that the message came before
    // the window and that nothing was added afterwards.
    EXPECT_EQ(times(atWindow, text), 1);
    EXPECT_EQ(times(services.ui.Texts(), text), 1);
  }
}

// The list of compartments is sorted by number, but the walk follows the files: 1 and 3 from
// version 1, 4 from version 2, then 2 from version 4. Version 3 does not exist and is stepped
// over.
TEST_F(Lhp160, TheUnitWalksTheVersionsAndTheFirstFileWins) {
  WriteLhp160File(File("123.01V"), {Line(1, "a"), Line(3, "a")});
  WriteLhp160File(File("123.02V"), {Line(3, "a"), Line(3, "b"), Line(4, "a")});
  WriteLhp160File(File("123.04V"), {Line(2, "a")});
  std::vector<std::string> status;
  Owned<TLesniCelek> unitOwned = MakeOwned<TLesniCelek>();
  TLesniCelek& unit = *unitOwned;
  // The callback writes into status, which is declared before the unit and so is still there when
  // the unit is destroyed.
  unit.StatusControl = [&](std::string_view t) { status.emplace_back(t); };
  unit.DetectDataKind(false, folder, false);
  ASSERT_EQ(unit.GetTypDat(), kTypDatStare);
  const std::vector<int> read = Walk(unit);
  EXPECT_EQ(*unit.GetSeznamOddeleni(), (std::vector<std::string>{"  1", "  2", "  3", "  4"}));
  // The first listed compartment, then on through the files; 3 of version 02 is passed over.
  EXPECT_EQ(read, (std::vector<int>{1, 3, 4, 2}));
  // Compartment 3 has two lines in version 2, but it is reported as one repeated compartment, not
  // once for each line.
  EXPECT_EQ(CountShown("Oddělení 3 se opakuje"), 1);
  EXPECT_EQ(unit.JakBylNacten, "LHP160");
  EXPECT_EQ(unit.GetLHC()->PUVOD_DAT, "LHP 160");
  auto* index = dynamic_cast<TStringListElement*>(unit.FindElementByName("SeznamLHP160_elem"));
  ASSERT_TRUE(index);
  std::vector<std::string> items;
  for (int i = 0; i < index->GetCount(); ++i) items.push_back(index->GetItemName(i) + "=" + index->GetValue(i));
  // The index maps each compartment to the version that supplies it. Compartment 3 points to
  // version 1, although version 2 holds it too.
  EXPECT_EQ(items, (std::vector<std::string>{"1=1", "2=4", "3=1", "4=2"}));
  EXPECT_NE(std::find(status.begin(), status.end(), "Z lhp načítám oddělení   4"), status.end());
  // A second Reload walks the same again.
  EXPECT_EQ(Walk(unit), read);
  // The plain number is enough to find a compartment, although the list holds it padded as "  4".
  EXPECT_TRUE(LoadOddeleniByName(unit, "4"));
  EXPECT_EQ(unit.GetLHC()->GetOddeleni()->GetODD(), 4);
}

// The properties written to a dump, by class. Both sides of a conversion are dumped with this one
// table, so a property absent from it, such as DR_KVAL, is not compared. A new column has to be
// added here to be covered.
const RecordDumpProps kLhp160Props = {
    {"TDilec", {"DIL"}},
    {"TPorost", {"POR", "MAJ_KOD", "MAJ_DRUH", "PAS_OHR", "SDR_POR", "POR_TEXT_Vse"}},
    {"TPorostniSkupina", {"PSK", "LT", "SLT", "PRIB_VZD", "PSK_P", "TER_TYP"}},
    {"TEtaz",
     {"ETAZ", "VEK", "HS", "ZAKM", "OBMYTI", "OBN_DOBA", "PRO_P", "PRO_NAL", "PRO_POC", "TV_P", "TV_NAL", "TV_POC",
      "TO_P", "TO_NAL", "TO_DUVOD"}},
    {"TZalesneni", {"ZAL_DR", "ZAL_DRUH", "ZAL_P"}},
    {"TDrevina",
     {"DR_ZKR", "ZAST", "VYSKA", "TLOUSTKA", "BON_A", "DR_ZAS_HA", "ZAS_TAB_HA", "DR_ZAS_CEL", "DR_TV", "DR_TO"}},
    {"TPoskozeni", {"POSKOZ_D", "POSKOZ_R"}},
};


TEST_F(Lhp160, TheSampleConvertsIntoKev98AndReadsBackEqual) {
  WriteLhp160Sample(folder);
  const std::vector<std::string> older = DumpUnitRecords(folder, kTypDatStare, kLhp160Props);
  // Guards the comparison below: two dumps that are both empty would be equal and prove nothing.
  ASSERT_GT(older.size(), 10u);
  Owned<TConvertLesniCelek> convert = MakeOwned<TConvertLesniCelek>();
  convert->KEVDirectory = folder;
  convert->KEVOutputDirectory = source.Data();
  convert->DoIt();
  const std::vector<std::string> kev = DumpUnitRecords(source.Data(), kTypDatKev98, kLhp160Props);
  // An assertion, not an expectation, because the loop below uses one index for both dumps.
  ASSERT_EQ(kev.size(), older.size());
  for (size_t i = 0; i < older.size(); ++i) EXPECT_EQ(kev[i], older[i]);
  // Nothing is written into the source folder.
  std::vector<std::string> files;
  for (const auto& e : fs::directory_iterator(folder)) files.push_back(e.path().filename().string());
  // A directory is listed in no fixed order, so the names are sorted before they are compared.
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"123.01V", "123.02V", "12301.tlh"}));
}

// The proposals a unit's lines carry, converted and read back: both species
// of a group with thinning and the urgent mark, a regeneration of one
// species among two, thinning and regeneration of a lone species, a storey
// that proposes nothing.
TEST_F(Lhp160, ProposalsSurviveTheConversionIntoKev98) {
  auto line = [](int odd, std::string dil, std::string group, std::string species, int share, int volume) {
    Lhp160Species s;
    s.Odd = odd;
    s.Dil = std::move(dil);
    s.Group = std::move(group);
    s.Species = std::move(species);
    s.Share = share;
    s.Volume = volume;
    s.Age = 70;
    return Lhp160SpeciesLine(s);
  };
  // The later steps use these positions: 0 and 1 are the two species of 1a1, 2 and 3 those of 1a2,
  // 4 is the lone species of 1b, and 5, in compartment 2, gets no proposal.
  std::vector<Lhp160Line> lines = {line(1, "a", " 1 ", "SM ", 60, 600), line(1, "a", " 1 ", "BK ", 40, 300),
                                   line(1, "a", " 2 ", "BO ", 50, 200), line(1, "a", " 2 ", "MD ", 50, 220),
                                   line(1, "b", " 1 ", "DB ", 100, 640), line(2, "a", " 1 ", "SM ", 100, 400)};
  // Thinning on both species of 1a1, the urgent mark on both lines.
  for (int i : {0, 1}) {
    // Both lines carry 1.2 ha, which add up to the 2.4 expected as TV_P. The volumes 72 and 36
    // stay with their own species.
    lines[size_t(i)][42] = "0120";
    lines[size_t(i)][43] = "12";
    lines[size_t(i)][44] = i == 0 ? "0072" : "0036";
    lines[size_t(i)][46] = "3";
  }
  // Regeneration of one species among two in 1a2, with its urgency.
  lines[3][39] = "0080";
  lines[3][40] = "00110";
  lines[3][46] = "2";
  // Thinning and regeneration on the one species of 1b.
  lines[4][42] = "0200";
  lines[4][43] = "10";
  lines[4][44] = "0064";
  lines[4][39] = "0150";
  lines[4][40] = "00320";
  lines[4][46] = "1";
  WriteLhp160File(File("123.01V"), lines);
  const std::vector<std::string> older = DumpUnitRecords(folder, kTypDatStare, kLhp160Props);
  // What the lines say, before any conversion.
  auto has = [&](std::string_view part) {
    // The line is taken by value because its commas are turned into points here. The checks then
    // hold whichever decimal sign the dump uses.
    return std::any_of(older.begin(), older.end(), [&](std::string l) {
      std::replace(l.begin(), l.end(), ',', '.');
      return l.find(part) != std::string::npos;
    });
  };
  // Read from the source lines alone. If these values were lost while loading, both dumps would
  // lack them and the final comparison would still pass.
  EXPECT_TRUE(has("TV_P=2.4 TV_NAL=1 TV_POC=2"));
  EXPECT_TRUE(has("TO_P=0.8 TO_NAL=2 TO_DUVOD=1"));
  EXPECT_TRUE(has("TV_P=2 TV_NAL=1 TV_POC=1 TO_P=1.5 TO_NAL=1 TO_DUVOD=1"));
  EXPECT_TRUE(has("DR_ZKR=BK ZAST=40"));
  EXPECT_TRUE(has("DR_TV=36 DR_TO=0"));
  EXPECT_TRUE(has("DR_TV=0 DR_TO=110"));
  Owned<TConvertLesniCelek> convert = MakeOwned<TConvertLesniCelek>();
  convert->KEVDirectory = folder;
  convert->KEVOutputDirectory = source.Data();
  convert->DoIt();
  // The lines' quality letter has no place in the numeric column: told once,
  // and the rest of each species (its proposals with it) is written.
  EXPECT_EQ(CountShown("se nehodí do pole DR_KVAL (SmallInt) tabulky DREVINA.DB. Sloupec zůstává prázdný"), 1);
  const std::vector<std::string> kev = DumpUnitRecords(source.Data(), kTypDatKev98, kLhp160Props);
  ASSERT_EQ(kev.size(), older.size());
  for (size_t i = 0; i < older.size(); ++i) EXPECT_EQ(kev[i], older[i]);
}

// The shipped sample's first version file (five lines of 159 columns with
// CR LF: compartment 1 on lines 1 to 4, compartment 2 on line 5) cut short.
// A cut inside a line (no line end, fewer than 160 columns) fails the
// compartment of that line, naming the file and the line, and the conversion
// with it; a cut at a line's end is a file of fewer lines, which this format
// without a count allows.
TEST_F(Lhp160, AFileCutInsideALineFailsItsCompartment) {
  const fs::path sample = fs::path(SULKA_SOURCE_DIR) / "data" / "samples" / "lhp160";
  const struct {
    const char* what;
    size_t size;   // the bytes of 123.01V kept
    int cutLine;   // 0: read as a whole file
    int written;   // compartments converted, of those listed
    int listed;
  } cases[] = {
      {"inside the last line", 805 - 40, 5, 1, 3},
      {"just before the last line's CR", 805 - 2, 5, 1, 3},
      {"inside the third line", 2 * 161 + 30, 3, 0, 2},
      {"inside the first line's compartment number", 14, 1, 0, 2},
      {"between the last CR and its LF", 805 - 1, 0, 3, 3},
      {"at the end of the fourth line", 4 * 161, 0, 2, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The folder is made anew for each case, since the one before has shortened the file.
    fs::remove_all(folder);
    fs::create_directories(folder);
    for (const char* name : {"123.01V", "123.02V", "12301.tlh"}) fs::copy_file(sample / name, File(name));
    // The sizes in the table are offsets into a file of exactly this length. If the sample
    // changes, this stops the test before they cut somewhere else.
    ASSERT_EQ(fs::file_size(File("123.01V")), 805u);
    fs::resize_file(File("123.01V"), c.size);
    // The texts of earlier cases are dropped so that the counts below belong to this case alone.
    services.ui.shown.clear();
    Owned<TConvertLesniCelek> convert = MakeOwned<TConvertLesniCelek>();
    convert->KEVDirectory = folder;
    convert->KEVOutputDirectory = source.Data();
    convert->DoIt();
    EXPECT_EQ(convert->Error, c.cutLine ? 1 : 0);
    const std::string told =
        fmt::format("Soubor LHP160 \"{}\" končí uprostřed řádku {}, záznam není celý", File("123.01V"), c.cutLine);
    EXPECT_EQ(CountShown(told), c.cutLine ? 1 : 0);
    // Counted again without the file and line number, so that a message naming another place would
    // raise the count and fail.
    EXPECT_EQ(CountShown("končí uprostřed řádku"), c.cutLine ? 1 : 0);
    // A unit whose first compartment cannot be read is not converted at all.
    if (c.written > 0 && c.written < c.listed) {
      // Checked only for a conversion that stopped part way, such as 1 of 3: compartment 1 was
      // written before the cut line of compartment 2 was reached.
      EXPECT_EQ(CountShown(fmt::format("Konverze nebyla dokončena: zapsáno {} z {} oddělení", c.written, c.listed)),
                1);
    }
  }
}

}  // namespace
}  // namespace sulka

namespace sulka {
namespace {

// The sample folder data/samples/lhp160: with SULKA_WRITE_SAMPLE set the
// first test writes it anew; the second checks that the shipped files hold
// what the generator writes.
const std::filesystem::path kLhp160Sample = std::filesystem::path(SULKA_SOURCE_DIR) / "data" / "samples" / "lhp160";

TEST(Lhp160Sample, WrittenByTheGenerator) {
  // Without the variable the test ends here and the shipped files are left untouched.
  if (!std::getenv("SULKA_WRITE_SAMPLE")) GTEST_SKIP() << "SULKA_WRITE_SAMPLE not set";
  // The old folder goes first, so a file the generator no longer writes does not stay behind.
  std::filesystem::remove_all(kLhp160Sample);
  WriteLhp160Sample(kLhp160Sample.string());
}

TEST(Lhp160Sample, HoldsWhatTheGeneratorWrites) {
  KevSourceFixture fresh;
  WriteLhp160Sample(fresh.Root() + "/lhp");
  // Binary mode keeps CR LF and every other byte as stored. A file that cannot be opened gives an
  // empty text, so a missing sample file differs from the generated one.
  auto bytes = [](const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  };
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(fresh.Root() + "/lhp")) {
    SCOPED_TRACE(e.path().filename().string());
    EXPECT_EQ(bytes(kLhp160Sample / e.path().filename()), bytes(e.path()));
    ++files;
  }
  // Ensures the loop really compared something: an empty generated folder would otherwise pass. It
  // has to change along with the number of files the generator writes.
  EXPECT_EQ(files, 3);
}

}  // namespace
}  // namespace sulka
