/*
 * Checks code look-ups against small tables, and the holder that opens code lists on request. The
 * look-up tests pass a table directly and compare the text or marker that comes back, also after
 * rows change and while a range is set. The holder tests write their files before asking for a
 * table, because the first request settles whether a list is open or stays null.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "codelists_fixture.h"
#include "core/elements/catalogue.h"
#include "core/elements/owned.h"
#include "forestdata/codelists/codes/ciselnik.h"
#include "forestdata/codelists/codes/databaseclass.h"
#include "tables/field.h"
#include "tables/table.h"

namespace sulka::testing {
namespace {

// The code-text look-up answers marked texts instead of failing.
TEST_F(CodeListsTest, LookupCodeTextAnswersTheTextOrAMarker) {
  // The table has no key and holds code 7 twice; the look-up must answer the first of the two
  // rows, "první".
  Table* t = CodeList("Cis_nale.db", {{"01", "naléhavé"}, {"ab", "malá písmena"}, {"Č1", "s háčkem"},
                                      {"7", "první"}, {"7", "druhý"}});
  // The marker tells the failures apart: *zz1* for no table, *zz2* for a key not found, *zz3* for
  // a missing result column. The key is judged before the column, so 5 with NENI gives *zz2*5
  // while 01 with NENI gives i2*zz3*01. A key must match as a whole: 1 finds neither 01 nor Č1.
  struct Case {
    Dataset* table;
    const char* key;
    const char* result;
    bool exact;
    const char* text;
  } cases[] = {
      {nullptr, "5", "POPIS", false, "*zz1*5"},
      {t, "5", "POPIS", false, "*zz2*5"},
      {t, "01", "NENI", false, "i2*zz3*01"},
      {t, "5", "NENI", false, "*zz2*5"},
      {t, "AB", "POPIS", false, "malá písmena"},
      {t, "AB", "POPIS", true, "*zz2*AB"},
      {t, "ab", "POPIS", true, "malá písmena"},
      {t, "č1", "POPIS", false, "s háčkem"},
      {t, "1", "POPIS", false, "*zz2*1"},
      {t, "7", "POPIS", false, "první"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(LookupCodeText(c.table, "KOD", c.key, c.result, c.exact), c.text) << c.key << " " << c.result;
  // A key column the table lacks finds nothing.
  EXPECT_EQ(LookupCodeText(t, "CKOD", "01", "POPIS"), "*zz2*01");
}

TEST_F(CodeListsTest, LookupsLeaveTheTablePositionAndRangeAsTheyWere) {
  Table* t = MakeTable("ciselnik/Kategori.db", {{"KOD", FieldType::String, 10}, {"POPIS", FieldType::String, 60}}, {"KOD"},
                       {{"10", "hospodářský"}, {"21a", "ochranný a"}, {"32a", "zvláštní a"}, {"32b", "zvláštní b"}});
  // Record 3 is the row 32a. The keys that follow lie before it, nowhere and after it, so a
  // look-up that stayed on its match or ran to the end would show.
  t->SetRecNo(3);
  for (const char* key : {"10", "99", "32b"}) {
    LookupCodeText(t, "KOD", key, "POPIS");
    LookupCodeText(t, "KOD", key, "NENI");
    IsCodeInTable(t, "KOD", key, true, false);
    EXPECT_EQ(t->FieldByName("KOD").AsString(), "32a") << key;
  }
  // Inside a range only its rows are searched, and the range stays.
  t->SetRangeText({"32"}, {"32z"});
  // The range holds 32a and 32b, and Next moves to 32b. Code 10 is in the file but outside the
  // range, so it counts as not found.
  t->Next();
  EXPECT_EQ(LookupCodeText(t, "KOD", "10", "POPIS"), "*zz2*10");
  EXPECT_EQ(LookupCodeText(t, "KOD", "32a", "POPIS"), "zvláštní a");
  EXPECT_TRUE(t->HasRange());
  EXPECT_EQ(t->RecordCount(), 2);
  EXPECT_EQ(t->FieldByName("KOD").AsString(), "32b");
}

TEST_F(CodeListsTest, LookupCodeTextFollowsChangedRows) {
  Table* t = CodeList("tvar.db", {{"1", "vysoký"}});
  // This look-up misses before the row exists, so a remembered miss would show up after the Post.
  EXPECT_EQ(LookupCodeText(t, "KOD", "2", "POPIS"), "*zz2*2");
  t->Append();
  t->FieldByName("KOD").SetAsString("2");
  t->FieldByName("POPIS").SetAsString("nízký");
  t->Post();
  EXPECT_EQ(LookupCodeText(t, "KOD", "2", "POPIS"), "nízký");
  // Another table object over the same file changes the text.
  Table other;
  // The edit goes through a second object and changes its first row, code 1. The look-up through t
  // must still give the new text.
  other.SetTableName(Folder() + "tvar.db");
  other.Open();
  other.Edit();
  other.FieldByName("POPIS").SetAsString("vysoký kmen");
  other.Post();
  EXPECT_EQ(LookupCodeText(t, "KOD", "1", "POPIS"), "vysoký kmen");
  other.Close();
}

TEST_F(CodeListsTest, IsCodeInTableAndCategoryNumbers) {
  Table* species = MakeTable("ciselnik/CIS_DREV.DB", {{"CKOD", FieldType::String, 6}}, {}, {{"SM"}, {"BK"}});
  // The last argument says whether an empty code is accepted, even without a table; a filled code
  // still fails there. The fourth asks for exact case, so bk finds BK only when it is false.
  EXPECT_TRUE(IsCodeInTable(nullptr, "CKOD", "", true, true));
  EXPECT_FALSE(IsCodeInTable(nullptr, "CKOD", "", true, false));
  EXPECT_FALSE(IsCodeInTable(nullptr, "CKOD", "SM", true, true));
  EXPECT_TRUE(IsCodeInTable(species, "CKOD", "BK", true, false));
  EXPECT_FALSE(IsCodeInTable(species, "CKOD", "bk", true, false));
  EXPECT_TRUE(IsCodeInTable(species, "CKOD", "bk", false, false));

  // The letter becomes a last digit by its place in the alphabet: 32a is 32 * 10 + 1 = 321 and 21c
  // is 21 * 10 + 3 = 213. Without a letter the last digit is 0.
  struct Case {
    const char* code;
    int value;
  } cases[] = {{"32a", 321}, {"32A", 321}, {"32", 320}, {"10", 100}, {"21c", 213}, {"", 0}};
  for (const Case& c : cases) EXPECT_EQ(KategorieToInt(c.code), c.value) << c.code;
}

// --- The holder -----------------------------------------------------------------------------

class HolderTest : public CodeListsTest {
 protected:
  void SetUp() override {
    CodeListsTest::SetUp();
    holder = new tciselnik();
    owned.push_back(holder);
  }
  tciselnik* holder = nullptr;
};

TEST_F(HolderTest, AMissingCodeListStaysNilAndIsNotTriedAgain) {
  // The file does not exist yet, and this first null answer is kept for as long as the holder
  // lives.
  EXPECT_EQ(holder->GetTable(CodeTable::Tb_LT), nullptr);
  CodeList("Cis_LT.db", {{"1A", "kamenitá"}});
  EXPECT_EQ(holder->GetTable(CodeTable::Tb_LT), nullptr);
  EXPECT_EQ(LookupCodeText(holder->GetTable(CodeTable::Tb_LT), "KOD", "1A", "POPIS"), "*zz1*1A");
  // A fresh holder opens it.
  Owned<tciselnik> fresh(new tciselnik());
  EXPECT_EQ(LookupCodeText(fresh->GetTable(CodeTable::Tb_LT), "KOD", "1a", "POPIS"), "kamenitá");
}

TEST_F(HolderTest, CodeListsOpenFromTheirOwnFiles) {
  CodeList("KU6.DB", {{"600001", "Abertamy"}});
  CodeList("KU.DB", {{"1", "Adamov"}});
  CodeList("ZVL_STAT.DB", {{"1", "statut"}});
  // The two slots read different files, KU6.DB for tb_KU6a and KU.DB for tb_KU6b.
  Table* a = holder->GetTable(CodeTable::tb_KU6a);
  Table* b = holder->GetTable(CodeTable::tb_KU6b);
  ASSERT_TRUE(a && b);
  EXPECT_NE(a, b);
  EXPECT_EQ(LookupCodeText(a, "KOD", "600001", "POPIS"), "Abertamy");
  EXPECT_EQ(LookupCodeText(b, "KOD", "1", "POPIS"), "Adamov");
  // Without the file of abbreviations the statute list stands in.
  EXPECT_EQ(LookupCodeText(holder->GetTable(CodeTable::tb_ZVL_StatZkr), "KOD", "1", "POPIS"), "statut");
  // Only the loaders fill these.
  EXPECT_EQ(holder->GetTable(CodeTable::Tb_PorKtg1), nullptr);
}

TEST_F(HolderTest, ALoadersTableIsAnsweredAndTheFileNeverOpened) {
  CodeList("Cis_nale.db", {{"1", "ze složky"}});
  // Both files hold code 1 with different texts, so "z dat" shows which table answered. The
  // fixture still owns the table given to the holder.
  Table* loaders = CodeList("CIS_NALEKomb.DB", {{"1", "z dat"}});
  holder->SetTable(CodeTable::tb_nal, loaders);
  EXPECT_EQ(holder->GetTable(CodeTable::tb_nal), loaders);
  EXPECT_EQ(LookupCodeText(holder->GetTable(CodeTable::tb_nal), "KOD", "1", "POPIS"), "z dat");
}

TEST_F(HolderTest, ClassesShowTheRowsOfTheirTables) {
  CodeList("Cis_nale.db", {{"1", "naléhavé"}, {"2", "odložitelné"}});
  holder->GetTable(CodeTable::tb_nal);
  TDatabaseClass* nal = holder->GetClass(CodeClass::Tb_NalClass);
  ASSERT_NE(nal, nullptr);
  // Repeated requests give the same object, which belongs to the holder and must not be freed by
  // the caller.
  EXPECT_EQ(nal, holder->GetClass(CodeClass::Tb_NalClass));
  EXPECT_EQ(nal->GetName(), "NALEHAVOST");
  EXPECT_TRUE(nal->IsOwnedBy(holder));
  EXPECT_EQ(nal->GetCount(), 2);
  TElement* row = nal->FindElementByName("2");
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->GetPropertyText("POPIS"), "odložitelné");
  // A loader's table outside the code-list folder is the program's own.
  holder->SetTable(CodeTable::tb_Majetky,
                   MakeTable("other/MAJETKY.DB", {{"MAJ_KOD", FieldType::String, 10}}, {}, {{"7"}}));
  EXPECT_EQ(holder->GetClass(CodeClass::Tb_MAjetkyClass)->GetCount(), 1);
  // A script that renames a class of the holder before it opened is held to
  // the folders as any other.
  TDatabaseClass* zjz = holder->GetClass(CodeClass::Tb_ZJZClass);
  MakeTable("other/SECRET.DB", {{"KOD", FieldType::String, 4}}, {}, {{"1"}});
  // This path lies in the same folder as MAJETKY.DB above. It is refused because it arrived as a
  // property text and not as an open table through SetTable.
  zjz->SetPropertyText("DataSource", dir.string() + "/other/SECRET.DB");
  EXPECT_EQ(zjz->GetCount(), 0);
  EXPECT_EQ(holder->GetClass(CodeClass::Tb_Mel_DrevClass)->ClassType().Name, "TDatabaseMel_DrevClass");
  // The species rows have no key: an element reads the row it was handed out for.
  MakeTable("ciselnik/CIS_DREV.DB", {{"CKOD", FieldType::String, 6}, {"POPIS_CS", FieldType::String, 30}}, {"CKOD"},
            {{"BK", "buk lesní"}, {"SM", "smrk ztepilý"}});
  // Elements count from 0, so this is the second row; reading the first one instead would give BK.
  TElement* spruce = holder->GetClass(CodeClass::Tb_DrevCisClass)->GetElement(1);
  ASSERT_NE(spruce, nullptr);
  EXPECT_EQ(spruce->GetName(), "SM");
  EXPECT_EQ(spruce->GetPropertyText("POPIS_CS"), "smrk ztepilý");
  // Before anything is loaded the class is empty, not broken.
  EXPECT_EQ(holder->GetClass(CodeClass::Tb_HSClass)->GetCount(), 0);
}

}  // namespace
}  // namespace sulka::testing
