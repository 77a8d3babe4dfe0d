// The field maps hold together with the schema description and the record
// classes: every column they name is a column of the table, every property
// is published by the record class, and the conversions do what the tables
// of the maps say.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/base/text.h"
#include "core/elements/classinfo.h"
#include "core/elements/owned.h"
#include "core/elements/propertytext.h"
#include "forestdata/codelists/base/propertydesc.h"
#include "forestdata/codelists/util/routines.h"
#include "forestdata/inventory/kev98/fieldmaps.h"
#include "forestdata/inventory/kev98/schema.h"
#include "forestdata/inventory/kev98/kevtables.h"
#include "forestdata/records/model/records.h"
#include "tables/field.h"
#include "tables/table.h"
#include "tables/tablefiles.h"
#include "tests/support/forestinventory/kevunit.h"

namespace sulka {
namespace {

// The tables a map's columns must be found in: its own, or for the shared
// site and protection columns any of the four area tables.
std::vector<const KevTable*> TablesOf(const KevFieldMap& m) {
  if (m.Kind != KevMapKind::SiteProtection) return {FindKevTable(m.Table)};
  return {FindKevTable("PS.DB"), FindKevTable("BEZLESI.DB"), FindKevTable("JINE_POZ.DB"), FindKevTable("OST_POZ.DB")};
}

bool InSomeTable(const std::vector<const KevTable*>& tables, const std::string& column) {
  for (const KevTable* t : tables)
    if (t && t->FindColumn(column)) return true;
  return false;
}

// The class that holds a property an entry names: storey values carried in
// species proposal rows belong to the storey.
const ElementClass* HolderOf(const KevFieldMap& m, const KevFieldEntry& e) {
  if (e.Special == KevSpecial::StoreyValue) return &TEtaz::StaticClass();
  return KevMapRecordClass(m);
}

TEST(KevFieldMaps, EveryMapNamesASchemaTableAndARegisteredRecordClass) {
  std::set<std::string> names;
  for (const KevFieldMap& m : KevFieldMaps()) {
    EXPECT_TRUE(names.insert(AsciiUpperCase(m.Name)).second) << m.Name;
    EXPECT_NE(KevMapRecordClass(m), nullptr) << m.Name << " " << m.RecordClass;
    for (const KevTable* t : TablesOf(m)) EXPECT_NE(t, nullptr) << m.Name << " " << m.Table;
    EXPECT_EQ(FindKevFieldMap(m.Name), &m);
  }
  // Every record table of the data folder has a map, ID.DB excepted.
  for (const KevTable* t : KevDataTables()) {
    if (t->File == kKevIdentityTable) continue;
    bool mapped = false;
    for (const KevFieldMap& m : KevFieldMaps()) mapped = mapped || SameTextAscii(m.Table, t->File);
    EXPECT_TRUE(mapped) << t->File;
  }
}

TEST(KevFieldMaps, EveryMappedColumnIsInTheSchema) {
  for (const KevFieldMap& m : KevFieldMaps()) {
    const auto tables = TablesOf(m);
    for (const KevFieldEntry& e : m.Entries) {
      if (e.Column.empty()) {
        // Only fixed values come from no column.
        EXPECT_EQ(e.Special, KevSpecial::Constant) << m.Name << " " << e.Property;
        continue;
      }
      EXPECT_TRUE(InSomeTable(tables, e.Column)) << m.Name << " " << e.Column;
      EXPECT_NE(e.Directions(), static_cast<KevDir>(0)) << m.Name << " " << e.Column;
    }
    for (const KevColourPair& p : m.Colours) {
      EXPECT_TRUE(InSomeTable(tables, p.Column)) << m.Name << " " << p.Column;
      EXPECT_TRUE(SameTextAscii(p.Column.substr(p.Column.size() - 3), "_br")) << m.Name << " " << p.Column;
      EXPECT_FALSE(p.Properties.empty() && p.WriteProperty.empty()) << m.Name << " " << p.Column;
    }
  }
}

TEST(KevFieldMaps, EveryMappedPropertyIsPublishedByItsRecordClass) {
  for (const KevFieldMap& m : KevFieldMaps()) {
    for (const KevFieldEntry& e : m.Entries) {
      if (e.Property.empty()) {
        // Fixed values, and the other land's categories, which go into the
        // land's category list, no property.
        EXPECT_TRUE(e.Special == KevSpecial::Constant || e.Special == KevSpecial::Categories)
            << m.Name << " " << e.Column;
        continue;
      }
      const ElementClass* cls = HolderOf(m, e);
      ASSERT_NE(cls, nullptr) << m.Name;
      const PropInfo* p = cls->FindProp(e.Property);
      EXPECT_NE(p, nullptr) << m.Name << " " << e.Column << " -> " << cls->Name << "." << e.Property;
      if (!p) continue;
      // What the generic copy does must be possible through the property;
      // special entries are carried by code of their own.
      if (e.Special != KevSpecial::None) continue;
      if (HasDir(e.Directions(), KevDir::Read)) {
        EXPECT_TRUE(p->CanWrite()) << m.Name << " " << e.Property;
      }
      if (HasDir(e.Directions(), KevDir::Write)) {
        EXPECT_TRUE(p->CanRead()) << m.Name << " " << e.Property;
      }
    }
  }
}

TEST(KevFieldMaps, ColourPairsNameDataColumnsOfTheirTable) {
  for (const KevFieldMap& m : KevFieldMaps()) {
    for (const KevColourPair& p : m.Colours) {
      for (const KevTable* t : TablesOf(m)) {
        const KevColumn* c = t ? t->FindColumn(p.Column) : nullptr;
        if (!c) continue;
        EXPECT_EQ(c->Type, KevType::Long) << m.Name << " " << p.Column;
      }
    }
  }
}

bool RecordKeepsColour(TObecnyLesniPrvek& record, const std::string& name) {
  record.SetBarvaVlastnosti(name, CisloToBarva(5));
  const bool aqua = BarvaToCislo(record.GetBarvaVlastnosti(name)) == 5;
  record.SetBarvaVlastnosti(name, CisloToBarva(1));
  return aqua && BarvaToCislo(record.GetBarvaVlastnosti(name)) == 1;
}

// A colour read from a "_br" column is kept only under a name the record's
// field list has: under any other name it would be dropped without a word.
TEST(KevFieldMaps, EveryColourNameIsAFieldOfTheRecord) {
  for (const KevFieldMap& m : KevFieldMaps()) {
    for (const KevColourPair& p : m.Colours) {
      const ElementClass* cls = p.OnOwner ? &TEtaz::StaticClass() : KevMapRecordClass(m);
      // The shared site colours are checked on the stand group; treeless and
      // other land keep them under their class-named fields.
      if (m.Kind == KevMapKind::SiteProtection) cls = &TPorostniSkupina::StaticClass();
      Owned<TElement> e(cls->Create());
      auto* record = e ? e->As<TObecnyLesniPrvek>() : nullptr;
      ASSERT_NE(record, nullptr) << m.Name << " " << cls->Name;
      record->EnsureVlastnostiMN();
      std::vector<std::string> names = p.Properties;
      if (!p.WriteProperty.empty()) names.push_back(p.WriteProperty);
      for (const std::string& name : names) {
        EXPECT_TRUE(RecordKeepsColour(*record, name)) << m.Name << " " << p.Column << " -> " << cls->Name << "." << name;
      }
    }
  }
}

// --- through a table --------------------------------------------------------------------

// Entries whose two directions undo each other, so a value written and read
// back must come back unchanged. Setters are left out: they normalise and
// reach the record's neighbours, which a lone record does not have.
bool RoundTrips(const KevFieldEntry& e) {
  if (!KevIsPlainEntry(e) || e.Setter) return false;
  using C = KevConv;
  const std::pair<C, C> pair{e.Read, e.Write};
  return pair == std::pair{C::Integer, C::Integer} || pair == std::pair{C::Text, C::Text} ||
         pair == std::pair{C::RealRounded, C::Real} || pair == std::pair{C::AsHeld, C::Text} ||
         pair == std::pair{C::Date, C::Date} || pair == std::pair{C::TwoDigitYear, C::TwoDigitYear};
}

enum class Extent { Empty, Extreme };

// A value for the column: Czech text cut to the column's width, the
// largest number of its type, or empty and zero.
std::string ValueFor(const KevColumn& c, const PropInfo& p, Extent extent) {
  const bool empty = extent == Extent::Empty;
  switch (c.Type) {
    case KevType::Alpha:
      if (!p.IsString()) return empty ? "0" : "9";
      return empty ? "" : Utf8Substr("Příliš žluťoučký kůň úpěl ďábelské ódy. Šťastný Ďábel ŘEŽE", 0, size_t(c.Width));
    case KevType::Short: return empty ? "0" : "32767";
    case KevType::Long: return empty ? "0" : "2147483647";
    case KevType::Date: return empty ? "" : "29.2.2024";
    case KevType::Number:
      if (p.Kind == tkFloat) return empty ? "0" : "123456.123456";
      return empty ? "0" : "999999";
  }
  return {};
}

class KevFieldRoundTrip : public ::testing::TestWithParam<Extent> {};

TEST_P(KevFieldRoundTrip, EveryPlainColumnOfEveryMapComesBackAsWritten) {
  KevSourceFolders folders;
  for (const KevFieldMap& m : KevFieldMaps()) {
    if (m.Kind == KevMapKind::SiteProtection) continue;
    const KevTable* table = FindKevTable(m.Table);
    ASSERT_NE(table, nullptr);
    // A fresh table per map: the proposal views share NAVRH.DB.
    const std::string folder = folders.Data() + "/" + std::to_string(&m - &KevFieldMaps()[0]);
    std::filesystem::create_directories(folder);
    TableFileContent content;
    KevLayoutOptions every;
    every.Editions = KevEditions{true, true};
    content.Defs = KevLayout(*table, every);
    content.KeyFields = int(table->PrimaryKey.size());
    WriteTableFile(KevTablePath(folder, table->File), content);

    const ElementClass* cls = KevMapRecordClass(m);
    Owned<TElement> source(cls->Create());
    Owned<TElement> target(cls->Create());
    auto* from = source->As<TObecnyLesniPrvek>();
    auto* to = target->As<TObecnyLesniPrvek>();
    std::vector<const KevFieldEntry*> entries;
    for (const KevFieldEntry& e : m.Entries) {
      if (!RoundTrips(e) || e.Storey == KevStoreyLayout::Old) continue;
      const KevColumn* c = table->FindColumn(e.Column);
      ASSERT_NE(c, nullptr) << m.Name << " " << e.Column;
      const PropInfo* p = cls->FindProp(e.Property);
      ASSERT_NE(p, nullptr);
      SetPropText(from, p, ValueFor(*c, *p, GetParam()));
      entries.push_back(&e);
    }
    if (entries.empty()) continue;
    {
      Table t;
      t.SetDatabaseName(folder);
      t.SetTableName(table->File);
      t.Open();
      t.Append();
      for (const KevFieldEntry* e : entries) KevWriteEntry(*e, *from, t.FieldByName(e->Column));
      t.Post();
      t.Close();
    }
    Table t;
    t.SetDatabaseName(folder);
    t.SetTableName(table->File);
    t.Open();
    t.First();
    ASSERT_FALSE(t.Eof()) << m.Name;
    for (const KevFieldEntry* e : entries) {
      KevReadEntry(*e, t.FieldByName(e->Column), *to);
      EXPECT_EQ(GetPropTextByName(to, e->Property), GetPropTextByName(from, e->Property))
          << m.Name << " " << e->Column << " -> " << e->Property;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EmptyAndExtreme, KevFieldRoundTrip, ::testing::Values(Extent::Empty, Extent::Extreme));

// The conversions that change a value, each through a real table: what the
// record holds, what the column then holds, and what reading it gives.
TEST(KevFieldRoundTrip, ConvertingColumnsStoreAndReadBackAsTheMapsSay) {
  struct Case {
    const char* map;
    const char* column;
    const char* property;
    const char* held;    // set on the record before writing
    const char* stored;  // the column's text afterwards
    const char* read;    // the property after reading back; nullptr: not read
  };
  // Numbers show with the program's decimal comma.
  const std::vector<Case> cases = {
      {"LHC.DB", "Puv_Dat", "PUVOD_DAT", "0", "0", "KEV 98"},
      {"LHC.DB", "Puv_Dat", "PUVOD_DAT", "", "", "KEV 98"},
      {"LHC.DB", "Puv_Dat", "PUVOD_DAT", "ÚHÚL Brandýs n. L.", "ÚHÚL Brandýs n. L.",
       "ÚHÚL Brandýs n. L."},
      {"POROST.DB", "PAS_OHR", "PAS_OHR", " a", "A", "A"},
      {"POROST.DB", "OLH", "OLH_98", "12a", "12", "12"},
      {"POROST.DB", "SDR_POR", "SDR_POR", "Ž", "Ž", "Ž"},
      {"PS.DB", "PSK_P0", "PSK_P0", "1,23456", "1,23", "1,23"},
      {"PS.DB", "PSK_V", "PSK_V", "1,23456", "1,23456", "1,23456"},
      {"PS.DB", "TER_TYP", "TER_TYP", "0", "0", ""},
      {"PS.DB", "TER_TYP", "TER_TYP", "a1", "1", "1"},
      {"PS.DB", "TER_TYP", "TER_TYP", "", "0", ""},
      {"ETAZ.DB", "Rok_zjisteni_zasoby", "Rok_zjisteni_zasoby", "2050", "2050", "2050"},
      {"ETAZ.DB", "Rok_zjisteni_zasoby", "Rok_zjisteni_zasoby", "1987", "1987", "1987"},
      {"ETAZ.DB", "Rok_zjisteni_zasoby", "Rok_zjisteni_zasoby", "0", "", "0"},
      {"DREVINA.DB", "STAV_ZPRAC", "DR_STAV_ZPRAC", "7", "", ""},
      {"ZvlSt.DB", "IZVL_STAT", "ZVL_STATUT", "12a", "12", nullptr},
      {"JINE_POZ.DB", "DRUH_POZ", "DRUH_POZ_JP", "x3", "3", "3"},
  };
  KevSourceFolders folders;
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.map) + " " + c.column + " '" + c.held + "'");
    const KevFieldMap* m = FindKevFieldMap(c.map);
    ASSERT_NE(m, nullptr);
    const KevFieldEntry* e = nullptr;
    for (const KevFieldEntry& x : m->Entries)
      if (SameTextAscii(x.Column, c.column) && x.Property == c.property) e = &x;
    ASSERT_NE(e, nullptr);
    const KevTable* table = FindKevTable(m->Table);
    const std::string folder = folders.Data() + "/c" + std::to_string(n++);
    std::filesystem::create_directories(folder);
    TableFileContent content;
    content.Defs = KevLayout(*table);
    content.KeyFields = int(table->PrimaryKey.size());
    WriteTableFile(KevTablePath(folder, table->File), content);

    const ElementClass* cls = KevMapRecordClass(*m);
    Owned<TElement> source(cls->Create());
    Owned<TElement> target(cls->Create());
    auto* from = source->As<TObecnyLesniPrvek>();
    ASSERT_TRUE(SetPropTextByName(from, c.property, c.held));
    Table t;
    t.SetDatabaseName(folder);
    t.SetTableName(table->File);
    t.Open();
    t.Append();
    KevWriteEntry(*e, *from, t.FieldByName(c.column));
    t.Post();
    t.First();
    EXPECT_EQ(t.FieldByName(c.column).AsString(), c.stored);
    if (!c.read) continue;
    auto* to = target->As<TObecnyLesniPrvek>();
    EXPECT_TRUE(KevReadEntry(*e, t.FieldByName(c.column), *to));
    EXPECT_EQ(GetPropTextByName(to, c.property), c.read);
  }
}

TEST(KevFieldMaps, UnitGuardedBlocksKeepTheirOrder) {
  const KevFieldMap* unit = FindKevFieldMap("LHC.DB");
  ASSERT_NE(unit, nullptr);
  // Reading: a missing ETAT_TVYB ends the block there, so the columns after
  // it in this order stay unread.
  std::vector<std::string> readBlock;
  for (const KevFieldEntry& e : unit->Entries)
    if (e.ReadGuard == 1) readBlock.push_back(e.Column);
  EXPECT_EQ(readBlock, (std::vector<std::string>{"ETAT_TO", "ETAT_TV", "ETAT", "ETAT_TVYB", "LHP_Z_OD", "LHP_Z_DO",
                                                 "LHP_Z_TAX", "LHP_TAX", "TEZ_PROC", "NOR_PAS", "LHC_PN_PRO",
                                                 "LHC_IND", "LHC_MAX"}));
  // Writing walks every written column once, LHO last.
  std::multiset<std::string> written, ordered;
  for (const KevFieldEntry& e : unit->Entries)
    if (HasDir(e.Directions(), KevDir::Write)) written.insert(e.Column);
  for (const std::string& c : KevUnitWriteOrder()) ordered.insert(c);
  EXPECT_EQ(written, ordered);
  EXPECT_EQ(KevUnitWriteOrder().back(), "LHO");
  // Only the unit row's first columns are written outside the guard.
  for (const KevFieldEntry& e : unit->Entries) {
    const bool head = e.Column == "ID" || e.Column == "LHC_KOD" || e.Column == "LHC_NAZ" || e.Column == "LHP_OD" ||
                      e.Column == "LHP_DO" || e.Column == "Puv_Dat";
    if (HasDir(e.Directions(), KevDir::Write)) {
      EXPECT_EQ(e.WriteGuard, head ? 0 : 1) << e.Column;
    }
  }
}

// --- conversions ---------------------------------------------------------------------------

TEST(KevFieldConversions, SurveyYearKeepsWholeYearsAndWindowsTwoDigits) {
  struct Case {
    int32_t stored;
    int32_t read;
  };
  for (const Case& c : std::vector<Case>{{7, 2007}, {87, 1987}, {0, 2000}, {49, 2049}, {50, 1950}, {99, 1999},
                                         {100, 100}, {1995, 1995}, {2050, 2050}, {32767, 32767}})
    EXPECT_EQ(KevReadSurveyYear(c.stored), c.read) << c.stored;
  struct Write {
    int32_t year;
    std::optional<int32_t> stored;
  };
  for (const Write& w : std::vector<Write>{{2007, 2007}, {1987, 1987}, {2050, 2050}, {1000, 1000}, {1, 1},
                                          {0, std::nullopt}, {-5, std::nullopt}})
    EXPECT_EQ(KevWriteSurveyYear(w.year), w.stored) << w.year;
  // Every year a plan holds survives writing and reading back: 2050 no
  // longer comes back as 1950.
  for (int32_t year = 100; year <= 2200; ++year) EXPECT_EQ(KevReadSurveyYear(*KevWriteSurveyYear(year)), year);
}

TEST(KevFieldConversions, TextConversionsOfEachDirection) {
  struct Case {
    KevConv conv;
    const char* in;
    const char* out;
  };
  for (const Case& c : std::vector<Case>{
           {KevConv::PuvDat, "", "KEV 98"},
           {KevConv::PuvDat, "0", "KEV 98"},
           {KevConv::PuvDat, "00", "00"},
           {KevConv::PuvDat, "Ústav pro hospodářskou úpravu lesů", "Ústav pro hospodářskou úpravu lesů"},
           {KevConv::TerTyp, "0", ""},
           {KevConv::TerTyp, " 0 ", ""},
           {KevConv::TerTyp, "a1", "a1"},
           {KevConv::TerTyp, "", ""},
           {KevConv::DigitsOrZero, "a1", "1"},
           {KevConv::DigitsOrZero, "", "0"},
           {KevConv::DigitsOrZero, "0", "0"},
           {KevConv::UpperTrim, " ab", "AB"},
           {KevConv::UpperTrim, " čř ", "ČŘ"},
           {KevConv::UpperTrim, "", ""},
           {KevConv::NoBlanks, " 1 2 3 ", "123"},
           {KevConv::NoBlanks, "", ""},
           {KevConv::Imise, "0/1", "01"},
           {KevConv::Imise, "0/2", "0/2"},
           {KevConv::Imise, "01", "01"},
           {KevConv::Imise, "", ""},
           {KevConv::Trimmed, "  žluťoučký  ", "žluťoučký"},
           {KevConv::Empty, "7", ""},
           {KevConv::Text, " Příliš žluťoučký kůň ", " Příliš žluťoučký kůň "},
           {KevConv::AsHeld, " ab", " ab"},
       })
    EXPECT_EQ(KevConvertText(c.conv, c.in), c.out) << static_cast<int>(c.conv) << " '" << c.in << "'";
}

TEST(KevFieldConversions, DigitsAndProposalMarks) {
  struct Case {
    const char* text;
    int32_t value;
  };
  // OLH "12a" is held as read and written back as 12; ZpZadTV "x2" reads 2.
  for (const Case& c : std::vector<Case>{{"12a", 12}, {"x2", 2}, {"", 0}, {"abc", 0}, {"007", 7}})
    EXPECT_EQ(DigitsToInt(c.text), c.value) << c.text;
  struct Mark {
    double area;
    bool marks;
  };
  for (const Mark& m : std::vector<Mark>{{0, false}, {0.001, false}, {0.0011, true}, {12.5, true}, {-1, false}})
    EXPECT_EQ(KevProposalAreaMarks(m.area), m.marks) << m.area;
}

TEST(KevFieldConversions, ColourCodesSurviveTheColumnRoundTrip) {
  for (int32_t code : {0, 1, 2, 5, -1}) EXPECT_EQ(BarvaToCislo(CisloToBarva(code)), code) << code;
  // A code the tables do not know reads as black, which writes back as none.
  for (int32_t code : {3, 4, 99, -7}) EXPECT_EQ(BarvaToCislo(CisloToBarva(code)), -1) << code;
}

}  // namespace
}  // namespace sulka
