/*
 * Tests how forest code-list data gets out of memory and back: a set of transfer items kept as
 * ANO/NE lines in an ini section, stand-group errors written to a database table, and decision and
 * map-block rows stored as objects or reached from scripts. A progress state is tested at the end.
 * The file tests build their data in memory, save it and compare what a new read returns. The
 * program's own item set is shared state, so the test that changes it clears it again before it
 * ends.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "codelists_fixture.h"
#include "core/files/inifile.h"
#include "forestdata/codelists/tables/ownerrows.h"
#include "forestdata/codelists/tables/plansets.h"
#include "forestdata/codelists/tables/smallforms.h"
#include "forestdata/codelists/tables/transfer.h"
#include "support/core/roundtrip.h"
#include "support/core/scriptworld.h"
#include "tables/errors.h"
#include "tables/field.h"
#include "tables/table.h"

namespace sulka::testing {
namespace {

namespace fs = std::filesystem;
using Item = SPozadovaneNacteniZQaru;

// The keys in the order a new file holds them, as a user's file shows them.
const std::vector<std::string> kKeysInFileOrder = {
    "PLOCHAdoPlocha0PSK", "VYMERAdoVymeraPSK", "PLOCHAdoPlocha0BZL", "VYMERAdoVymeraBZL", "PLOCHAdoPlocha0JP",
    "VYMERAdoVymeraJP", "PLOCHAdoPlocha0OST", "VYMERAdoVymeraOST", "MAJ_KODdoMAJ_KOD", "MAJ_DRUHdoMAJ_DRUH",
    "LS_KODDoOrgUr", "PAS_OHRdoPAS_OHR", "KVAL_PdoPSK_KVAL_Vypocet", "KVAL_PdoBZL_KVAL_Vypocet",
    "KVAL_PdoJP_KVAL_Vypocet", "KVAL_PdoOST_KVAL_Vypocet", "KU_KODdoKU_KODPSK", "KU_KODdoORPzKU6PSK",
    "SK_PARCdoSKUPPARCPSK", "KATPAR_KODdoPOT_VLASTPSK", "KU_KODdoKU_KODBZL", "KU_KODdoORPzKU6BZL",
    "SK_PARCdoSKUPPARCBZL", "KATPAR_KODdoPOT_VLASTBZL", "KU_KODdoKU_KODJP", "KU_KODdoORPzKU6JP",
    "SK_PARCdoSKUPPARCJP", "KATPAR_KODdoPOT_VLASTJP", "KU_KODdoKU_KODOST", "KU_KODdoORPzKU6OST",
    "SK_PARCdoSKUPPARCOST", "KATPAR_KODdoPOT_VLASTOST", "ZVL_STATUTdoZvlStVcetnePrekryvu",
    "KATSdoKategorieVcetnePrekryvu", "KATSdoTB_PorKtg", "ZVL_STATUTdoTB_PorZvl", "LTdoLTPsk", "SLTDoSLTPsk",
    "LTdoLTBzlJPOst", "SLTDoSLTBzlJPOst", "LES_OBLDoLES_OBL", "LO_CASTDoLES_PODOBL", "DalsiLTdoPSK_TEXT",
    "PocetCastiDoPocetCasti", "PocetCastiDoPSK_TEXT", "LVSdoLVSPSK", "LVSdoLVSBzlJPOst", "LVdoCislo_Tel",
    "DoplnBezlJinOSTKdyzNeni", "SmazADoplnBezlJinOST", "BLABLABLAdoBZL_DRUH", "KULTURAdoDRUH_POZJP",
    "KULTURAdoDRUH_POZOST",
};

class TransferTest : public CodeListsTest {
 protected:
  std::string Ini() const { return (dir / "nacti.ini").string(); }
  void WriteFile(const std::string& text) {
    // Binary mode keeps the \r\n of the test texts as written. The stream is a temporary, so the
    // file is flushed and closed when the statement ends and can be read right after.
    std::ofstream(Ini(), std::ios::binary) << text;
  }
  std::vector<std::pair<std::string, std::string>> Section() const { return IniFile(Ini()).ReadSection("nactKont"); }
  // Notes e in the fixture's owned list and hands it back with its type, so that creating and
  // registering stay one expression. The tests use it for the top element of a tree; elements put
  // under a parent with SetNextElement are not registered a second time.
  template <class T> T* Own(T* e) {
    owned.push_back(e);
    return e;
  }
};

TEST_F(TransferTest, EveryItemHasItsOwnKeyAndWritesInTheOrderOfANewFile) {
  ASSERT_EQ(kKeysInFileOrder.size(), 53u);
  TPozadovaneNacteni all;
  // Items go in by number, while the file is compared with kKeysInFileOrder, so the written order
  // must come from the save and not from the order of inclusion.
  for (int n = 0; n < kPocetPozadovanychNacteni; ++n) all.Include(static_cast<Item>(n));
  SavePozadovaneNacteni(Ini(), all);
  const auto entries = Section();
  // Must hold before the loop below, which uses the same index for the entries and the expected
  // keys.
  ASSERT_EQ(entries.size(), 53u);
  for (size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].first, kKeysInFileOrder[i]) << i;
    EXPECT_EQ(entries[i].second, "ANO");
  }
  // Each key names one item and back, in any case.
  for (int n = 0; n < kPocetPozadovanychNacteni; ++n) {
    // The start value equals item 0, so for n = 0 the number alone would prove nothing; the
    // asserted return value shows that the key was really found.
    Item found{};
    std::string lower(PozadovaneNacteniKey(static_cast<Item>(n)));
    // The cast to unsigned char is needed because tolower is undefined for negative char values.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    ASSERT_TRUE(PozadovaneNacteniFromKey(lower, found)) << n;
    EXPECT_EQ(static_cast<int>(found), n);
  }
  EXPECT_EQ(ReadPozadovaneNacteni(Ini()), all);
}

TEST_F(TransferTest, EachItemAloneRoundTripsAndLeavesTheOthersOut) {
  for (int n = 0; n < kPocetPozadovanychNacteni; ++n) {
    SCOPED_TRACE(n);
    TPozadovaneNacteni one;
    one.Include(static_cast<Item>(n));
    // Item n is bit n mod 8 of byte n div 8 of the stored set.
    EXPECT_EQ(one.Bytes()[n / 8], 1 << (n % 8));
    SavePozadovaneNacteni(Ini(), one);
    // Items outside the set are written as NE, not left out, so the loop sees the full section
    // even for a set of one.
    for (const auto& [key, value] : Section())
      EXPECT_EQ(value, key == PozadovaneNacteniKey(static_cast<Item>(n)) ? "ANO" : "NE") << key;
    EXPECT_EQ(ReadPozadovaneNacteni(Ini()), one);
  }
}

TEST_F(TransferTest, OwnerKindWithoutBufferZoneRestoresExactlyThatSet) {
  TPozadovaneNacteni set;
  set.Include(Item::MAJ_DRUHdoMAJ_DRUH);
  // The accessor returns a reference to the program's set, which the one-argument save below
  // writes to the file.
  PozadovaneNacteni() = set;
  SavePozadovaneNacteni(Ini());
  const IniFile ini(Ini());
  EXPECT_EQ(ini.ReadString("nactKont", "MAJ_DRUHdoMAJ_DRUH", "?"), "ANO");
  EXPECT_EQ(ini.ReadString("nactKont", "PAS_OHRdoPAS_OHR", "?"), "NE");
  // Loading replaces the program's set, it does not add to it.
  PozadovaneNacteni().Clear();
  // A different item is put in on purpose: if loading merged instead of replacing,
  // PAS_OHRdoPAS_OHR would survive and the comparison below would fail.
  PozadovaneNacteni().Include(Item::PAS_OHRdoPAS_OHR);
  LoadPozadovaneNacteni(Ini());
  EXPECT_EQ(PozadovaneNacteni(), set);
  // The set outlives this test, so it is emptied for whatever runs next in the same process.
  PozadovaneNacteni().Clear();
}

TEST_F(TransferTest, OnlyTheExactYesJoinsTheSet) {
  struct Row {
    const char* line;
    bool in;
  } rows[] = {
      {"MAJ_KODdoMAJ_KOD=ANO", true},     {"MAJ_KODdoMAJ_KOD=ano", false},  {"MAJ_KODdoMAJ_KOD=Ano", false},
      {"MAJ_KODdoMAJ_KOD=ANO1", false},   {"MAJ_KODdoMAJ_KOD=", false},     {"MAJ_KODdoMAJ_KOD=1", false},
      {"MAJ_KODdoMAJ_KOD=TRUE", false},   {"MAJ_KODdoMAJ_KOD=NE", false},   {"MAJ_KODdoMAJ_KOD", false},
      // Blanks and one pair of quotes go as the profile functions drop them.
      {"MAJ_KODdoMAJ_KOD = ANO ", true},  {"MAJ_KODdoMAJ_KOD=\"ANO\"", true},
      // Keys are matched without regard to case.
      {"maj_koddomaj_kod=ANO", true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.line);
    // The same key stands with ANO in a foreign section before the tested one, so a reader that
    // ignored sections would fail the rows that expect no item. The upper-case header also shows
    // that the section name matches in any case.
    WriteFile(std::string("[jine]\r\nMAJ_KODdoMAJ_KOD=ANO\r\n[NACTKONT]\r\n") + r.line + "\r\n");
    const TPozadovaneNacteni set = ReadPozadovaneNacteni(Ini());
    EXPECT_EQ(set.Contains(Item::MAJ_KODdoMAJ_KOD), r.in);
    TPozadovaneNacteni expected;
    if (r.in) expected.Include(Item::MAJ_KODdoMAJ_KOD);
    // Comparing whole sets shows that the line brought in no other item either.
    EXPECT_EQ(set, expected);
  }
}

TEST_F(TransferTest, MissingFileOrSectionGivesTheEmptySet) {
  EXPECT_TRUE(ReadPozadovaneNacteni((dir / "none.ini").string()).Empty());
  // A known key with a valid yes, but in a section that is not read.
  WriteFile("[jine]\r\nLTdoLTPsk=ANO\r\n");
  EXPECT_TRUE(ReadPozadovaneNacteni(Ini()).Empty());
  // The reader's spellings of items 34 and 36 find the written entries.
  WriteFile("[nactKont]\r\nLTdoLTPSK=ANO\r\nSLTDoSLTPSK=ANO\r\n");
  TPozadovaneNacteni expected;
  expected.Include(Item::LTdoLTPsk);
  expected.Include(Item::SLTDoSLTPsk);
  EXPECT_EQ(ReadPozadovaneNacteni(Ini()), expected);
}

TEST_F(TransferTest, SavingKeepsTheRestOfTheFileAndReplacesOldValues) {
  // The old entry has its key in lower case. The 53 entries counted below show that saving reuses
  // it; a second entry differing in case would make 54.
  WriteFile("[Cesty]\r\nData=C:\\les\r\n[nactKont]\r\nvymeradovymerapsk=ANO\r\n");
  // An empty set still writes a full section, which is how the old ANO turns into NE.
  SavePozadovaneNacteni(Ini(), TPozadovaneNacteni{});
  const IniFile ini(Ini());
  EXPECT_EQ(ini.ReadString("Cesty", "Data", ""), "C:\\les");
  const auto entries = Section();
  EXPECT_EQ(entries.size(), 53u);
  for (const auto& [key, value] : entries) EXPECT_EQ(value, "NE") << key;
}

// --- stand-group errors -----------------------------------------------------

struct ErrorRow {
  int odd;
  std::string dil, por, psk;
  int cislo;
  std::string text;
};

// Adds helpers for both ends of the error table: Errors builds the rows in memory and Read returns
// what the table on disk holds.
class ErrorTableTest : public TransferTest {
 protected:
  // Builds a collection with one error element per row, in the given order. The collection is
  // registered with Own, the elements just hang under it. An empty list of rows gives an empty
  // collection.
  TOznaceniPorSkupinyHlaskaChybyMN* Errors(const std::vector<ErrorRow>& rows) {
    auto* m = Own(new TOznaceniPorSkupinyHlaskaChybyMN());
    int n = 0;
    for (const ErrorRow& r : rows) {
      auto* e = new TOznaceniPorSkupinyHlaskaChyby();
      e->Odd = r.odd;
      e->Dil = r.dil;
      e->Por = r.por;
      e->Psk = r.psk;
      e->cisloChyby = r.cislo;
      e->HlaskaChyby = r.text;
      // The counter is raised before use, so the names run from "HlChyPSK 1" and no two elements
      // of a collection share one.
      e->SetName("HlChyPSK " + std::to_string(++n));
      m->SetNextElement(e);
    }
    return m;
  }
  // Opens the table under its path with a new Table object, so the result does not depend on the
  // state of the one that saved it. Fields come back as text in column order: the number 0 reads
  // as "0", an empty string as "".
  static std::vector<std::vector<std::string>> Read(const std::string& path) {
    Table t;
    t.SetTableName(path);
    t.Open();
    std::vector<std::vector<std::string>> out;
    for (t.First(); !t.Eof(); t.Next()) {
      std::vector<std::string> row;
      for (int i = 0; i < t.FieldCount(); ++i) row.push_back(t.FieldAt(i).AsString());
      out.push_back(row);
    }
    return out;
  }
};

TEST_F(ErrorTableTest, ANewTableIsMadeInItsMissingFolderWithTheRowsInOrder) {
  // Neither of the two folder levels exists yet, so the save has to create both.
  const std::string path = (dir / "chyby" / "psk" / "ChybyPSK.DB").string();
  Table table;
  table.SetTableName(path);
  Errors({{12, "A", "1", "2b", 7, "Chybí zásoba dřevin ŘÍZ"}, {3, "B", "", "", 0, ""}})->SaveToTable(table);
  // The save leaves the table open, which lets the checks below look at its fields without opening
  // it again.
  EXPECT_TRUE(table.Active());
  // Guards the loop below, which reads fields 0 to 5.
  ASSERT_EQ(table.FieldCount(), 6);
  const std::vector<std::pair<std::string, FieldType>> fields = {
      {"ODDELENI", FieldType::Integer}, {"DILEC", FieldType::String},    {"POROST", FieldType::String},
      {"SKUPINA", FieldType::String},   {"CislChyb", FieldType::Integer}, {"TextChyb", FieldType::String}};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(table.FieldAt(i).FieldName(), fields[i].first);
    EXPECT_EQ(table.FieldAt(i).DataType(), fields[i].second);
  }
  // Closed before Read opens the same file through another Table object.
  table.Close();
  const std::vector<std::vector<std::string>> expected = {{"12", "A", "1", "2b", "7", "Chybí zásoba dřevin ŘÍZ"},
                                                          {"3", "B", "", "", "0", ""}};
  EXPECT_EQ(Read(path), expected);
}

TEST_F(ErrorTableTest, AnExistingTableKeepsItsColumnsAndGetsOnlyTheNewRows) {
  const std::string path = (dir / "Chyby.DB").string();
  // Six columns as in a new table plus Poznamka, which the error rows know nothing about. If the
  // save made the table anew, that column would be gone from the rows read back.
  FieldDefs wider = {{"ODDELENI", FieldType::Integer}, {"DILEC", FieldType::String, 2},
                     {"POROST", FieldType::String, 2}, {"SKUPINA", FieldType::String, 20},
                     {"CislChyb", FieldType::Integer}, {"TextChyb", FieldType::String, 80},
                     {"Poznamka", FieldType::String, 10}};
  MakeTable("Chyby.DB", wider, {}, {{"1", "A", "1", "", "1", "stará", "x"}, {"2", "B", "2", "", "2", "stará", "y"}})
      ->Close();
  // Round 0 starts with the two old rows and a closed table, round 1 with the row left by round 0
  // and an open one. Both must end with one row, so a save empties the table before it writes.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    Table table;
    table.SetTableName(path);
    if (round == 1) table.Open();  // an open table is emptied as well
    Errors({{5, "C", "3", "1a", 2, "nová"}})->SaveToTable(table);
    table.Close();
    const std::vector<std::vector<std::string>> expected = {{"5", "C", "3", "1a", "2", "nová", ""}};
    EXPECT_EQ(Read(path), expected);
  }
}

TEST_F(ErrorTableTest, ALongErrorTextIsCutToItsColumnAndBadDataReachesTheCaller) {
  const std::string path = (dir / "Chyby.DB").string();
  // 70 letters and 10 accented ones make 80 characters, then come 6 too many. In UTF-8 each
  // accented letter takes two bytes, so a cut after 80 bytes would lose half of them; the text
  // must be cut by characters.
  const std::string longText = std::string(70, 'x') + "ěščřžýáíéú" + "ZBYTEK";
  Table table;
  table.SetTableName(path);
  Errors({{1, "A", "1", "", 9, longText}})->SaveToTable(table);
  table.Close();
  EXPECT_EQ(Read(path).at(0).at(5), std::string(70, 'x') + "ěščřžýáíéú");
  // A sub-compartment wider than its column is no error text: refused.
  Table again;
  again.SetTableName(path);
  // The table already exists from the save above, so the refusal comes from writing the row and
  // not from creating the table.
  EXPECT_THROW(Errors({{1, "ABC", "1", "", 9, "x"}})->SaveToTable(again), EDatabaseError);
}

// --- decisions, map-block links, names --------------------------------------

TEST_F(TransferTest, DecisionDesignationsAndUniqueType) {
  struct Row {
    int odd;
    const char *dil, *por, *psk, *druh;
    int typ;
    const char *plain, *minus, *unique;
  } rows[] = {
      {5, "A", "b", "", "", 3, "   5Ab", "---5Ab", "S3"},
      {1234, "B", "1", "2a", "R", 12, "1234B12a", "1234B12a", "R12"},
      {12345, "", "", "", " P ", 0, "12345", "12345", "P0"},
  };
  // The number is padded to four places, with blanks or minus signs: 5 gives "   5" or "---5".
  // 1234 fills the width and 12345 runs over it uncut. The unique type joins the kind and the
  // number: an empty kind counts as S, and blanks around it are dropped, so " P " with 0 gives
  // "P0".
  for (const Row& r : rows) {
    SCOPED_TRACE(r.plain);
    TRadekRozhodnuti& d = *Own(new TRadekRozhodnuti());
    d.ODD = r.odd;
    d.DIL = r.dil;
    d.POR = r.por;
    d.PSK = r.psk;
    d.SetPropertyText("DruhRozh", r.druh);
    d.TypRozh = r.typ;
    EXPECT_EQ(d.GetPropertyText("OddDilPorPsk"), r.plain);
    EXPECT_EQ(d.GetPropertyText("OddDilPorPskMinus"), r.minus);
    EXPECT_EQ(d.GetPropertyText("JedinecnyTyp"), r.unique);
  }
  TRadekRozhodnuti fresh;
  EXPECT_EQ(fresh.GetPropertyText("DruhRozh"), "S");
}

TEST_F(TransferTest, DecisionTypeTextComesFromThePlanSettingHolder) {
  // The row finds the plan settings through the tree: they are put under the same unit as the
  // row's collection, so the unit is needed as their common parent.
  auto* unit = Own(new TObecnyLesniPrvek());
  auto* decisions = new TRadekRozhodnutiMN();
  unit->SetNextElement(decisions);
  decisions->SetNovyPrvek("1");
  auto* row = decisions->GetAktualniPrvek()->As<TRadekRozhodnuti>();
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(decisions->GetAktualniPrvek()->GetName(), "R_ROZHOD 1");
  row->TypRozh = 4;
  // The three fallback texts tell the cases apart: "nil" while there is no TCiselFenra under the
  // unit, "*0" when its list of types is empty, and "*" when the list has entries but none fits.
  EXPECT_EQ(row->GetPropertyText("TypRozh_nazev"), "nil");

  auto* fenra = new TCiselFenra();
  fenra->SetName("CiselFenra");
  unit->SetNextElement(fenra);
  EXPECT_EQ(row->GetPropertyText("TypRozh_nazev"), "*0");
  // Two entries share the number 4 and differ in kind, so a match needs both. The number " 4" has
  // a leading blank and must still match TypRozh 4.
  for (const auto& [typ, kod, popis] : std::vector<std::tuple<std::string, std::string, std::string>>{
           {"S", "1", "Výjimka"}, {"R", "4", "Rozhodnutí o změně"}, {"S", " 4", "Souhlas se změnou"}}) {
    auto* t = new TTypRozhodnuti();
    t->Typ_Dokum = typ;
    t->Kod = kod;
    t->Popis = popis;
    t->SetName("TypRozh " + typ + kod);
    fenra->TypRozhodnutiMN->SetNextElement(t);
  }
  // The row still has its default kind S, so it takes the third entry although the second has the
  // same number.
  EXPECT_EQ(row->GetPropertyText("TypRozh_nazev"), "Souhlas se změnou");
  row->SetPropertyText("DruhRozh", "R");
  EXPECT_EQ(row->GetPropertyText("TypRozh_nazev"), "Rozhodnutí o změně");
  row->TypRozh = 9;
  EXPECT_EQ(row->GetPropertyText("TypRozh_nazev"), "*");
}

TEST_F(TransferTest, DecisionsAndMapBlockLinksSurviveAnObjectFile) {
  auto* decisions = Own(new TRadekRozhodnutiMN());
  decisions->SetNovyPrvek("7");
  auto* d = decisions->GetAktualniPrvek()->As<TRadekRozhodnuti>();
  // The values include what a careless format would spoil: leading zeros in "00042", a slash,
  // accented letters and dates kept as text.
  const std::vector<std::pair<const char*, const char*>> values = {
      {"ODD", "7"},           {"DIL", "C"},           {"POR", "2"},
      {"PSK", "1b"},          {"MAJ_KOD", "00042"},   {"MAJ_DRUH", "3"},
      {"CisJedn", "ŽP/12"},   {"TypRozh", "5"},       {"DruhRozh", "R"},
      {"Vec", "Těžba"},       {"Zadatel", "Obec Lhota"}, {"Datum_Podani", "1.2.2024"},
      {"Datum_vydani", "3.2.2024"}, {"Datum_Doruceni", "4.2.2024"}, {"Datum_Odvolani", "5.2.2024"},
      {"Datum_Vyrizeni_Odvolani", "6.2.2024"}, {"Datum_Pravni_moc", "7.2.2024"}, {"Platnost_OD", "2024"},
      {"Platnost_DO", "2033"}, {"Poznamka", "řádek"}};
  for (const auto& [name, value] : values) d->SetPropertyText(name, value);
  auto* links = Own(new TOddDilPorSkABlokMapyMN());
  links->SetNovyPrvek("1");
  auto* link = links->GetAktualniPrvek();
  EXPECT_EQ(link->GetName(), "OddSkBlMap 1");
  for (const auto& [name, value] : std::vector<std::pair<const char*, const char*>>{
           {"SOdd", "12"}, {"SDil", "A"}, {"SPor", "1"}, {"SPsk", "2"}, {"SDirMavelu", "/mapy/b1"}, {"SDirFnru", "/fnr/b1"}})
    link->SetPropertyText(name, value);

  TElement* back = RoundTrip(decisions);
  ASSERT_NE(back, nullptr);
  // The element read back is a separate object, so it is registered too, once it is known not to
  // be null.
  owned.push_back(back);
  auto* d2 = back->As<TRadekRozhodnutiMN>()->GetElement(0);
  for (const auto& [name, value] : values) EXPECT_EQ(d2->GetPropertyText(name), value) << name;
  TElement* linksBack = RoundTrip(links);
  ASSERT_NE(linksBack, nullptr);
  owned.push_back(linksBack);
  EXPECT_EQ(linksBack->As<TEntity>()->GetElement(0)->GetPropertyText("SDirMavelu"), "/mapy/b1");
  EXPECT_EQ(linksBack->As<TEntity>()->GetElement(0)->GetPropertyText("SOdd"), "12");
}

// Duplicates are dropped by whole name, not by part of a name. In the second row "A" comes after
// "AB", where a plain text search for "A" in the list so far would wrongly find it.
TEST_F(TransferTest, DistinctNamesListKeepsTheFirstOfEachName) {
  struct Row {
    std::vector<std::string> names;
    const char* list;
  } rows[] = {
      {{"A", "B", "A", "AB"}, "A,B,AB"},
      {{"AB", "A", "B", "B"}, "AB,A,B"},  // "A" is no part of ",AB,"
      {{"SM"}, "SM"},
      {{}, ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.list);
    auto* list = Own(new TOwnerEntity());
    for (const std::string& n : r.names) {
      auto* child = new TOwnerEntity();
      child->SetName(n);
      list->SetNextElement(child);
    }
    EXPECT_EQ(DistinctNamesList(list), r.list);
  }
  // No list at all gives the same empty text as a list without children.
  EXPECT_EQ(DistinctNamesList(nullptr), "");
}

TEST_F(TransferTest, ScriptsReachTheRowsByName) {
  ScriptWorld script;
  // The lines depend on their order: CREATEELEMENT binds the name, NovyPrvek adds a row, and
  // AktualniPrvek then means that row. The class names go without their leading T.
  for (const char* line : {"CREATEELEMENT(RadekRozhodnutiMN, R)", "R.NovyPrvek = '3'", "R.AktualniPrvek.ODD = '3'",
                           "R.AktualniPrvek.DIL = 'A'", "R.AktualniPrvek.TypRozh = '2'",
                           "CREATEELEMENT(OddDilPorSkABlokMapyMN, B)", "B.NovyPrvek = '1'",
                           "B.AktualniPrvek.SDirFnru = 'blok1'", "CREATEELEMENT(OznaceniPorSkupinyHlaskaChybyMN, E)",
                           "E.NovyPrvek = '1'", "E.AktualniPrvek.HlaskaChyby = 'chyba'"})
    script.One(line);
  EXPECT_EQ(script.One("R.AktualniPrvek.OddDilPorPsk"), "   3A");
  // The script never sets the kind, so the S is the row's default.
  EXPECT_EQ(script.One("R.AktualniPrvek.JedinecnyTyp"), "S2");
  EXPECT_EQ(script.One("B.AktualniPrvek.SDirFnru"), "blok1");
  // Here the name comes from NovyPrvek, with the prefix that the Errors helper above writes by
  // hand.
  EXPECT_EQ(script.One("E.AktualniPrvek.Name"), "HlChyPSK 1");
  EXPECT_EQ(script.One("E.AktualniPrvek.HlaskaChyby"), "chyba");
}

TEST(GaugeState, ProgressFollowsTheRangeAndCloseIsNoted) {
  struct Row {
    int max, progress, expected;
  } rows[] = {{100, 40, 40}, {0, 40, 0}, {-5, 40, 0}, {10, 40, 10}, {100, -3, 0}};
  // The value is held between 0 and the maximum: 40 of 10 gives 10 and -3 gives 0. With a maximum
  // of -5 the result is 0, not -5.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.max);
    TGaugeState g;
    EXPECT_EQ(g.GetMaxValue(), 100);
    g.SetMaxValue(r.max);
    g.SetProgress(r.progress);
    EXPECT_EQ(g.GetProgress(), r.expected);
  }
  TGaugeState g;
  g.SetProgress(80);
  // Lowering the maximum pulls a progress already set down with it, from 80 to 50.
  g.SetMaxValue(50);
  EXPECT_EQ(g.GetProgress(), 50);
  EXPECT_FALSE(g.GetDoCloseQuery());
  EXPECT_TRUE(g.CloseQuery());
  EXPECT_TRUE(g.GetDoCloseQuery());
}

}  // namespace
}  // namespace sulka::testing
