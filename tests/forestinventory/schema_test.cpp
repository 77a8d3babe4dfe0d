// The description of the Kev 98 tables holds together: every name it uses
// is one the tables have, and what the upgrades add is what the tables lack
// in their oldest layout.

#include <gtest/gtest.h>

#include <set>

#include "core/base/text.h"
#include "forestdata/inventory/kev98/schema.h"

namespace sulka {
namespace {

// Column names, colour links, the key and the parent link are checked together, with the file name
// in the message so a failure points at its table.
TEST(KevSchema, EveryFixedTableHasUniqueColumnsWithItsKeyFirst) {
  for (const KevTable& t : Kev98Tables()) {
    if (!t.ColumnsFixed) continue;
    std::set<std::string> names;
    for (const KevColumn& c : t.Columns) {
      // Names are upper-cased before they enter the set, so Kod and KOD count as one column and
      // the second insert fails.
      EXPECT_TRUE(names.insert(AsciiUpperCase(c.Name)).second) << t.File << " " << c.Name;
      EXPECT_LE(c.Name.size(), 25u) << t.File << " " << c.Name;
      if (c.Type == KevType::Alpha) {
        EXPECT_TRUE(c.Width >= 1 && c.Width <= 255) << t.File << " " << c.Name;
      }
      if (!c.Colour.empty()) {
        EXPECT_NE(t.FindColumn(c.Colour), nullptr) << t.File << " " << c.Colour;
      }
      if (!c.ColourOf.empty()) {
        EXPECT_NE(t.FindColumn(c.ColourOf), nullptr) << t.File << " " << c.ColourOf;
      }
    }
    // The key must be the leading columns in the same order: a key of two fields has to match
    // columns 0 and 1.
    for (size_t i = 0; i < t.PrimaryKey.size(); ++i)
      EXPECT_TRUE(SameTextAscii(t.Columns.at(i).Name, t.PrimaryKey[i])) << t.File;
    // An empty parent means a top table with nothing to link. The link column is looked up in the
    // child, not in the parent.
    if (!t.Parent.empty()) {
      EXPECT_NE(FindKevTable(t.Parent), nullptr) << t.File;
      EXPECT_NE(t.FindColumn(t.LinkColumn), nullptr) << t.File;
    }
  }
}

TEST(KevSchema, UpgradesNameTablesAndColumnsOfTheDescription) {
  for (const KevUpgradeStep& s : KevUpgradeSteps()) {
    const KevTable* t = FindKevTable(s.Table);
    // The assertion leaves the test here, because the lines below dereference the pointer.
    ASSERT_NE(t, nullptr) << s.Table;
    EXPECT_NE(t->FindColumn(s.Tested), nullptr) << s.Table << " " << s.Tested;
    for (const KevColumn& c : s.Adds) {
      const KevColumn* known = t->FindColumn(c.Name);
      ASSERT_NE(known, nullptr) << s.Table << " " << c.Name;
    }
  }
}

// The description keeps the full identity name and the cut happens when the key is formed: ten
// letters become eight, while PS is short enough to stay whole.
TEST(KevSchema, IdentityNamesAreCutToTheCounterWidth) {
  EXPECT_EQ(KevIdentityKey("ZVL_STATUT"), "ZVL_STAT");
  EXPECT_EQ(KevIdentityKey("PS"), "PS");
  EXPECT_EQ(FindKevTable("zvlst.db")->IdentityName, "ZVL_STATUT");
  EXPECT_TRUE(FindKevTable("POSKOZ.DB")->IdentityName.empty());
}

}  // namespace
}  // namespace sulka
