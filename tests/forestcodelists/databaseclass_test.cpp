/*
 * Checks classes that show the rows of a table as elements, along with the look-ups for stands and
 * the column search used from scripts. A class gets its source either as plain names, which are
 * held to the permitted folders, or from a table the test made, followed by TrustSource. Rows
 * reach the caller through an element that may be reused, so the order of GetElement calls
 * matters. The stand look-ups write into a string they are given and must leave the table's range
 * and row as they found them.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "codelists_fixture.h"
#include "core/commands/commandline.h"
#include "core/elements/catalogue.h"
#include "core/elements/owned.h"
#include "core/tools/tool.h"
#include "core/tools/world.h"
#include "forestdata/codelists/codes/databaseclass.h"
#include "forestdata/codelists/codes/sekvenfind.h"
#include "forestdata/codelists/codes/standlookups.h"
#include "support/core/scriptworld.h"
#include "tables/field.h"
#include "tables/table.h"

namespace sulka::testing {
namespace {

class DatabaseClassTest : public CodeListsTest {
 protected:
  // A class as a script or an object file makes it.
  TDatabaseClass* Untrusted(const std::string& folder, const std::string& file) {
    // The class is made by its catalogue name and TrustSource is not called, so its folder is
    // checked when it opens. release passes the element from Owned to the owned list.
    Owned<TElement> e = CreateElementByName("DatabaseClass");
    auto* c = e.release()->As<TDatabaseClass>();
    owned.push_back(c);
    c->DataSourcePath = folder;
    c->DataSource = file;
    c->AdressField = "KOD";
    c->NameField = "KOD";
    return c;
  }
  TDatabaseClass* Over(Table* t) {
    auto* c = new TDatabaseClass();
    owned.push_back(c);
    // The full path goes into DataSource, so DataSourcePath stays unset.
    c->DataSource = t->FilePath();
    c->AdressField = "KOD";
    c->NameField = "KOD";
    c->TrustSource();
    return c;
  }
  // "<nil>" keeps a missing row apart from a row with an empty code.
  std::string Kod(TElement* row) { return row ? row->GetPropertyText("KOD") : "<nil>"; }
};

TEST_F(DatabaseClassTest, RowsAreHandedOutStepByStep) {
  TDatabaseClass* c = Over(CodeList("Cis_Dan.db", {{"1", "a"}, {"2", "b"}, {"3", "c"}, {"4", "d"}, {"5", "e"},
                                                    {"6", "f"}}));
  EXPECT_EQ(c->GetCount(), 6);
  EXPECT_EQ(c->GetPropertyCount(), 2);
  // The record size is the sum of the field widths: 10 for KOD and 60 for POPIS.
  EXPECT_EQ(c->GetRecordSize(), 70);
  TElement* first = c->GetElement(0);
  EXPECT_EQ(first->GetName(), "1");
  // An address is the value of the address field followed by a semicolon, the form GetFieldText
  // expects as well.
  EXPECT_EQ(first->GetPropertyText("ElementAdress"), "1;");
  EXPECT_EQ(first->GetPropertyText("POPIS"), "a");
  EXPECT_EQ(Kod(c->GetElement(1)), "2");
  EXPECT_EQ(Kod(c->GetElement(2)), "3");
  EXPECT_EQ(Kod(c->GetElement(5)), "6");
  // The element nobody took is reused.
  EXPECT_EQ(c->GetElement(0), first);
  // One a container holds keeps its row.
  Owned<TOwnerEntity> keeper(new TOwnerEntity());
  keeper->SetNextElement(first);
  TElement* next = c->GetElement(1);
  EXPECT_NE(next, first);
  EXPECT_EQ(Kod(first), "1");
  EXPECT_EQ(Kod(next), "2");
  EXPECT_EQ(c->IndexOf(c->FindElementByName("4")), 1);
  EXPECT_EQ(c->FindElementByName("9"), nullptr);
}

TEST_F(DatabaseClassTest, FieldTextByKeyAndByScan) {
  // Only the first table has a key. The rows of the second run downwards from 13, so a search that
  // relied on sorted rows would miss there.
  Table* keyed = MakeTable("ciselnik/keyed.db", {{"KOD", FieldType::String, 4}, {"POPIS", FieldType::String, 20}},
                           {"KOD"}, {{"11", "jedenáct"}, {"12", "dvanáct"}, {"13", "třináct"}});
  Table* plain = CodeList("plain.db", {{"13", "třináct"}, {"12", "dvanáct"}, {"11", "jedenáct"}});
  for (Table* t : {keyed, plain}) {
    TDatabaseClass* c = Over(t);
    EXPECT_EQ(c->GetFieldText("POPIS", "12;"), "dvanáct") << t->TableName();
    EXPECT_EQ(c->GetFieldText("POPIS", "99;"), "") << t->TableName();
  }
}

TEST_F(DatabaseClassTest, AClassOverNothingIsEmpty) {
  // The first kind names a file that does not exist and the second has no source at all. Both must
  // answer with zeros and nulls.
  for (TDSType kind : {TDSType::dstTable, TDSType::dstQBE}) {
    TDatabaseClass* c = Untrusted(Folder(), kind == TDSType::dstTable ? "NENI.DB" : "");
    c->DataSourceType = kind;
    EXPECT_EQ(c->GetCount(), 0);
    EXPECT_TRUE(c->IsEmpty());
    EXPECT_EQ(c->GetRecordSize(), 0);
    EXPECT_EQ(c->GetElement(0), nullptr);
    EXPECT_EQ(c->FindElementByName("1"), nullptr);
  }
}

// Names from scripts and object files reach only the code lists and the
// opened unit's tables.
TEST_F(DatabaseClassTest, ScriptMadeClassesOpenOnlyTheCodeListAndUnitFolders) {
  CodeList("Cis_Dan.db", {{"1", "daň"}});
  MakeTable("unit/ORGUR1.DB", {{"KOD", FieldType::String, 4}}, {}, {{"1"}});
  MakeTable("other/SECRET.DB", {{"KOD", FieldType::String, 4}}, {}, {{"1"}});
  const std::string d = dir.string();
  // The unit's folder is open to classes only while it is in this list; the code-list folder was
  // set by the fixture.
  SetOpenedUnitFolders({d + "/unit"});
  struct Case {
    // CIS_DAN.DB differs in case from the file written above and must still open. The paths with
    // ".." start in a permitted folder but lead to "other", with either slash, so the way a path
    // begins is not enough to judge it.
    std::string folder, file;
    bool opens;
  } cases[] = {
      {Folder(), "Cis_Dan.db", true},
      {"", d + "/ciselnik/CIS_DAN.DB", true},
      {d + "/unit", "ORGUR1.DB", true},
      {d + "/other", "SECRET.DB", false},
      {"", d + "/other/SECRET.DB", false},
      {Folder(), "../other/SECRET.DB", false},
      {d + "/unit", "..\\other\\SECRET.DB", false},
  };
  for (const Case& c : cases) {
    // Beeps add up over the loop, so the count is taken before each class. A refusal must beep and
    // an opened table must stay silent.
    const int beeps = services.ui.beeps;
    TDatabaseClass* cls = Untrusted(c.folder, c.file);
    EXPECT_EQ(cls->GetCount(), c.opens ? 1 : 0) << c.folder << " " << c.file;
    EXPECT_EQ(services.ui.beeps > beeps, !c.opens) << c.file;
  }
  // A query names its tables itself.
  TDatabaseClass* sql = Untrusted(Folder(), "");
  sql->DataSourceType = TDSType::dstSQL;
  // The class's own folder is permitted, but the statement names a file elsewhere by its full
  // path, so checking DataSourcePath alone would let it through.
  sql->SQL = {"select * from \"" + d + "/other/SECRET.DB\""};
  EXPECT_EQ(sql->GetCount(), 0);
  // After the unit closes its folder is closed too.
  SetOpenedUnitFolders({});
  EXPECT_EQ(Untrusted(d + "/unit", "ORGUR1.DB")->GetCount(), 0);
}

TEST_F(DatabaseClassTest, AmelioratingSpeciesColumns) {
  FieldDefs defs{{"Cislo_HS", FieldType::String, 4}, {"LT", FieldType::String, 40}};
  // Columns Mel_DR1 to Mel_DR10 are added after the two fixed ones; the rows below fill only the
  // first few.
  for (int i = 1; i <= 10; ++i) defs.push_back({"Mel_DR" + std::to_string(i), FieldType::String, 4});
  Table* t = MakeTable("ciselnik/MEL_DREV.DB", defs, {},
                       {{"1", "5B 5D  6B X", "BK", "", "DB"}, {"2", "3A", "", "JD"}});
  auto* c = new TDatabaseMel_DrevClass();
  owned.push_back(c);
  c->DataSource = t->FilePath();
  c->AdressField = c->NameField = "Cislo_HS";
  c->TrustSource();
  // The two getters work on the row handed out last, so GetElement has to come first.
  ASSERT_NE(c->GetElement(0), nullptr);
  // The first species column is taken as it stands and each later filled one is added with & in
  // front. BK, empty, DB gives BK&DB, and in the next row empty, JD gives &JD.
  EXPECT_EQ(c->GetDR_ZKR(), "BK&DB");
  // The double space adds no empty part, and the lone X is left out.
  EXPECT_EQ(c->GetLT_SLT(), "5B&5D&6B");
  c->GetElement(1);
  EXPECT_EQ(c->GetDR_ZKR(), "&JD");
  EXPECT_EQ(c->GetPropertyText("LT_SLT"), "3");
}

TEST(ExtractListItem, Items) {
  // Items count from 1. An item past the end is an empty text, so a caller cannot tell it from an
  // item that is there but empty: A;B; with 3 and A;B with 4 both give "".
  struct Case {
    const char* text;
    int n;
    const char* item;
  } cases[] = {{"A;B;", 2, "B"}, {"A;B;", 3, ""}, {"A", 1, "A"}, {"A;B", 2, "B"}, {"", 1, ""}, {"A;B", 4, ""}};
  for (const Case& c : cases) EXPECT_EQ(ExtractListItem(c.text, c.n), c.item) << c.text << " " << c.n;
}

// --- Stand look-ups ---------------------------------------------------------------------------

class StandLookupsTest : public CodeListsTest {
 protected:
  Table* PltTable(const std::vector<std::vector<std::string>>& rows) {
    return MakeTable("unit/PLT_LT.DB",
                     {{"LT", FieldType::String, 10}, {"PLO", FieldType::String, 6}, {"PLT", FieldType::String, 10}},
                     {"LT", "PLO"}, rows);
  }
  Table* Categories(const std::vector<std::vector<std::string>>& rows) {
    // The key ends in ID, so the rows of one place stand together in ID order, which is also the
    // order in which their texts are joined.
    Table* t = MakeTable("unit/KATEGPOR.DB",
                         {{"ODD", FieldType::Integer},
                          {"DIL", FieldType::String, 2},
                          {"POR", FieldType::String, 2},
                          {"ID", FieldType::Integer},
                          {"Kategorie", FieldType::String, 4},
                          {"Poznamka", FieldType::String, 30},
                          {"Org_Uroven2", FieldType::String, 4}},
                         {"ODD", "DIL", "POR", "ID"}, rows);
    return t;
  }
};

TEST_F(StandLookupsTest, TheBestNaturalForestTypeWins) {
  // The two 3B rows are written in both orders, and the answer must not depend on which came
  // first.
  for (bool subFirst : {true, false}) {
    std::vector<std::vector<std::string>> rows{{"3B", "10", "obl"}, {"3B", "10a", "pod"}, {"3C", "10a", "jiny"}};
    if (!subFirst) std::swap(rows[0], rows[1]);
    Table* t = PltTable(rows);
    std::string plt;
    // A row matching the third argument wins over one matching the second, without regard to case:
    // 10A finds 10a, "pod". For 10b there is no such row, so 10 answers with "obl". With the
    // second argument empty nothing is found, although 10a has a row.
    FindPltForLt("3b", "10", "10A", plt, t);
    EXPECT_EQ(plt, "pod");
    FindPltForLt("3B", "10", "10b", plt, t);
    EXPECT_EQ(plt, "obl");
    FindPltForLt("3B", "", "10a", plt, t);
    EXPECT_EQ(plt, "");
    FindPltForLt("9Z", "10", "10a", plt, t);
    EXPECT_EQ(plt, "");
    EXPECT_FALSE(t->HasRange());
    // The next pass writes PLT_LT.DB again, so the table is closed and dropped here; t is dangling
    // afterwards.
    t->Close();
    tables.pop_back();
  }
  // The starting "x" shows that the string is emptied even when there is no table.
  std::string plt = "x";
  FindPltForLt("3B", "10", "10a", plt, nullptr);
  EXPECT_EQ(plt, "");
}

TEST_F(StandLookupsTest, CategoriesComeFromTheNearestLevelWithRows) {
  // Three rows share the place 1, A, 1. Their categories 32A, 10, 32A give 32A/10 because repeats
  // are dropped, the notes get one semicolon each even where one is already there, and the 0 among
  // 5, 0, 5 is ignored.
  Table* t = Categories({{"1", "A", "1", "1", "32A", "pozn1", "5"},
                         {"1", "A", "1", "2", "10", "", "0"},
                         {"1", "A", "1", "3", "32A", "pozn2;", "5"},
                         {"1", "A", "", "1", "21B", "dílec", "7"},
                         {"1", "", "", "1", "0", "oddělení", ""},
                         {"1", "", "", "2", "31C", "", "8"},
                         {"0", "", "", "1", "32E", "celek", "9"}});
  // The search widens one step at a time. 1, A, 2 has no rows and takes those with an empty POR;
  // 1, B, 1 takes those with an empty DIL as well, where category 0 is passed over for 31C; 2, A,
  // 1 ends at the row with ODD 0.
  struct Case {
    const char *odd, *dil, *por, *kategorie, *texty, *zvlst;
  } cases[] = {
      {"1", "A", "1", "32A/10", "pozn1;pozn2;", "5"},
      {"1", "A", "2", "21B", "dílec;", "7"},
      {"1", "B", "1", "31C", "oddělení;", "8"},
      {"2", "A", "1", "32E", "celek;", "9"},
  };
  // This range covers the six rows with ODD 1. The last case needs the row with ODD 0, so the
  // look-ups have to see past the caller's range and then restore it together with the current
  // row.
  t->SetRangeText({"1"}, {"1"});
  t->Next();
  const std::string before = t->FieldByName("ID").AsString();
  for (const Case& c : cases) {
    std::string text;
    GetKategorieVcetnePrekryvuZTabulky(c.odd, c.dil, c.por, text, t);
    EXPECT_EQ(text, c.kategorie) << c.odd << c.dil << c.por;
    GetTextyZKategPorZTabulky(c.odd, c.dil, c.por, text, t);
    EXPECT_EQ(text, c.texty) << c.odd << c.dil << c.por;
    GetZvlStVcetnePrekryvuZTabulky(c.odd, c.dil, c.por, text, t);
    EXPECT_EQ(text, c.zvlst) << c.odd << c.dil << c.por;
  }
  EXPECT_EQ(t->RecordCount(), 6);
  EXPECT_EQ(t->FieldByName("ID").AsString(), before);
}

TEST_F(StandLookupsTest, NoRowsAtAllGiveTheCommercialCategory) {
  // The only row belongs to ODD 5 and none has ODD 0 to fall back on, so this table answers just
  // as a null one does.
  Table* t = Categories({{"5", "", "", "1", "32A", "", "3"}});
  Table* none = nullptr;
  for (Table* table : {t, none}) {
    std::string text;
    GetKategorieVcetnePrekryvuZTabulky("1", "A", "1", text, table);
    EXPECT_EQ(text, "10");
    GetTextyZKategPorZTabulky("1", "A", "1", text, table);
    EXPECT_EQ(text, "");
    GetZvlStVcetnePrekryvuZTabulky("1", "A", "1", text, table);
    EXPECT_EQ(text, "");
  }
}

// --- The column search from scripts ---------------------------------------------------------

class SekvenFindScriptTest : public CodeListsTest {
 protected:
  void SetUp() override {
    CodeListsTest::SetUp();
    script = std::make_unique<ScriptWorld>();
    world = script->world;
    data = script->data;
    cl = script->cl;
  }
  void TearDown() override {
    // The script world goes first, while the tables and the folder still exist. world, data and cl
    // point into it and are invalid from here on.
    script.reset();
    CodeListsTest::TearDown();
  }
  std::string One(const std::string& line) { return script->One(line); }

  std::unique_ptr<ScriptWorld> script;
  TWorld* world = nullptr;
  TOwnerEntity* data = nullptr;
  TCommandLine* cl = nullptr;
};

TEST_F(SekvenFindScriptTest, ScriptsSearchAColumn) {
  CodeList("Cis_Posk.DB", {{"1", "zvěř"}, {"2", "hmyz"}, {"1", "vítr"}});
  // A class made by a script is held to the permitted folders, so its path must be the code-list
  // folder or the search would have no rows.
  const std::vector<std::string> lines{"CREATEELEMENT(DatabaseClass, D)",
                                       "D.DataSource = 'Cis_Posk.DB'",
                                       "D.DataSourcePath = '" + Folder() + "'",
                                       "CREATEELEMENT(KSekvenFind, F)",
                                       "F.DataSource = D",
                                       "F.DataField = 'POPIS'",
                                       "F.FindStyle = FromTop",
                                       "F.Text = 'HMYZ'"};
  for (const std::string& line : lines)
    One(line);
  // HMYZ finds hmyz while Exact is off; once it is on, the same text finds nothing.
  EXPECT_EQ(One("F.Find"), "True");
  One("F.Exact = 'True'");
  EXPECT_EQ(One("F.Find"), "False");
  One("F.DataField = 'KOD'");
  One("F.Text = '1'");
  // Code 1 stands in the first and the third row.
  EXPECT_EQ(One("F.CountEqual"), "2");
  EXPECT_EQ(One("D.Count"), "3");
}

TEST_F(SekvenFindScriptTest, FindOverADatasetOfTheProgram) {
  Table* t = CodeList("Cis_Posk.DB", {{"1", "zvěř"}, {"2", "hmyz"}});
  Owned<TKSekvenFind> f(new TKSekvenFind());
  f->SetDataset(t);
  f->DataField = "POPIS";
  t->Last();
  // The table stands on its last row, so a search onwards from there does not meet zvěř in the
  // first.
  EXPECT_FALSE(f->Find("zvěř", true));  // from the current row
  f->FindStyle = TFindStyle::FromTop;
  f->ToBack = true;
  t->Last();
  EXPECT_TRUE(f->Find("ZVĚŘ", false));
  // The match is in the row with code 1, but ToBack returns the table to the row it stood on
  // before the search.
  EXPECT_EQ(t->FieldByName("KOD").AsString(), "2");
  // A column the table lacks gives False and a count of 0.
  f->DataField = "NENI";
  EXPECT_FALSE(f->Find("1", false));
  EXPECT_EQ(f->CountEqual("1"), 0);
}

}  // namespace
}  // namespace sulka::testing
