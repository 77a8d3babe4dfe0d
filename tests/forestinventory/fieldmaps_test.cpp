// The field maps hold together with the schema description and the record
// classes: every column they name is a column of the table, every property
// is published by the record class, and the conversions do what the tables
// of the maps say.

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/base/text.h"
#include "core/elements/classinfo.h"
#include "forestdata/codelists/base/propertydesc.h"
#include "forestdata/codelists/util/routines.h"
#include "forestdata/inventory/kev98/fieldmaps.h"
#include "forestdata/inventory/kev98/schema.h"
#include "forestdata/records/model/records.h"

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
        EXPECT_EQ(e.Special, KevSpecial::Constant) << m.Name << " " << e.Column;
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
