/*
 * Drives TDBTableElement through opening, walking, appending, editing, posting and emptying
 * tables, and checks the results on disk by loading the dBASE file again with DbfTable. The NoBde
 * setting in force while an element is constructed decides how it reaches tables, and the DBTable
 * tests run once for each way. A write takes a fixed path: SetAppend or SetEdit, then new values
 * in the elements of GetFields(), then SetStoreFields to move them into the record and SetPost to
 * bring them to the file. The DBTableOfEngine tests cover Paradox tables, the mapping of column
 * types and access through text properties.
 */
#include "exchange/dbf/dbtable.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/base/appsettings.h"
#include "core/elements/catalogue.h"
#include "core/elements/owned.h"
#include "core/elements/valueelements.h"
#include "platform/ui.h"
#include "support/platform/headlessservices.h"
#include "tables/dbase/dbffile.h"
#include "tables/field.h"
#include "tables/table.h"

namespace sulka {
namespace {

namespace fs = std::filesystem;

// Sets the way to tables while an element is created, and puts it back.
class NoBdeScope {
 public:
  // old_ is initialised before the body changes the setting, so the destructor puts back the value
  // found here, also when creating the element throws.
  explicit NoBdeScope(bool on) : old_(NoBde()) { SetNoBde(on); }
  ~NoBdeScope() { SetNoBde(old_); }

 private:
  bool old_;
};

// The setting is already restored when the caller gets the element, so the element has to remember
// the choice made at its construction. The first DBTable test checks this through UsesPlainDbf.
Owned<TDBTableElement> NewElement(bool plain) {
  NoBdeScope scope(plain);
  return Owned<TDBTableElement>(new TDBTableElement());
}

const char* TypeName(TType type) {
  switch (type) {
    case TType::_Integer: return "Integer";
    case TType::_Boolean: return "Boolean";
    case TType::_Float: return "Float";
    case TType::_String: return "String";
    // An unexpected type shows up as "?" in the field list and fails the comparison there.
    default: return "?";
  }
}

// Callers use the result without checking it, so i must be the index of an existing value element
// in an open table.
TTypeElement* FieldAt(TDBTableElement& t, int i) { return t.GetFields()->GetElement(i)->As<TTypeElement>(); }

// Name and type of every value element, "NAZEV:String,KOD:Integer".
std::string FieldList(TDBTableElement& t) {
  std::string out;
  for (int i = 0; i < t.GetFields()->GetCount(); ++i) {
    TTypeElement* f = FieldAt(t, i);
    if (!out.empty()) out += ',';
    out += f->GetName() + ":" + std::string(TypeName(f->GetTyp()));
  }
  return out;
}

// A folder of its own for each test, removed at its end.
struct TestFolder {
  // The process number keeps test processes running side by side apart. Tests within one process
  // use the same path in turn, so the constructor first clears whatever is left there. Two of
  // these objects alive at once in one process would delete each other's files.
  fs::path root = fs::temp_directory_path() / ("sulka-dbtable-" + std::to_string(::getpid()));
  TestFolder() {
    fs::remove_all(root);
    fs::create_directories(root);
  }
  ~TestFolder() { fs::remove_all(root); }
};

// The parameter is true for the plain dBASE code and false for the engine.
class DBTable : public ::testing::TestWithParam<bool> {
 protected:
  // Also called from within a test to get the table back to its two records, so it must work when
  // the file already exists.
  void SetUp() override {
    path_ = (root_ / "porosty.dbf").string();
    DbfTable::Create(path_, {{"NAZEV", 'C', 12, 0}, {"KOD", 'N', 5, 0}, {"PLOCHA", 'N', 8, 2}, {"LES", 'L', 1, 0}});
    DbfTable t;
    std::string error;
    ASSERT_TRUE(t.Load(path_, error)) << error;
    const char* rows[][4] = {{"Smrčina", "12", "3.25", "T"}, {"Bučina", "7", "0.50", "F"}};
    for (const auto& r : rows) {
      const int rec = t.AppendRecord();
      for (int f = 0; f < 4; ++f) t.SetText(rec, f, r[f]);
    }
    t.Save(path_);
  }
  bool Plain() const { return GetParam(); }
  // Does not check whether opening succeeded; tests that depend on it assert GetActive themselves.
  Owned<TDBTableElement> Opened(const std::string& path) {
    Owned<TDBTableElement> t = NewElement(Plain());
    t->SetFileName(path);
    t->SetActive(true);
    return t;
  }
  // Gives -1 for a file that cannot be loaded, so that it is not taken for an empty table with 0
  // rows.
  static int RowsInFile(const std::string& path) {
    DbfTable check;
    std::string error;
    return check.Load(path, error) ? check.RecordCount() : -1;
  }

  // The order of the members matters: root_ refers into folder_, which must be constructed before
  // it.
  TestFolder folder_;
  const fs::path& root_ = folder_.root;
  std::string path_;
  ScopedHeadlessServices services_;
};

TEST_P(DBTable, OpensWithTypedFieldsAndWalksTheRecords) {
  Owned<TDBTableElement> t = NewElement(Plain());
  EXPECT_EQ(t->UsesPlainDbf(), Plain());
  t->SetFileName(path_);
  EXPECT_EQ(t->Error, 0);
  EXPECT_EQ(t->GetName(), "porosty.dbf");
  t->SetActive(true);
  ASSERT_TRUE(t->GetActive());
  EXPECT_EQ(t->GetRecordCount(), 2);
  EXPECT_EQ(FieldList(*t), "NAZEV:String,KOD:Integer,PLOCHA:Float,LES:Boolean");
  // Expected texts of a field in the first and the second record. PLOCHA is left out because it is
  // compared as a number below.
  struct Row {
    int field;
    const char* first;
    const char* second;
  } rows[] = {{0, "Smrčina", "Bučina"}, {1, "12", "7"}, {3, "true", "false"}};
  for (const Row& row : rows) EXPECT_EQ(FieldAt(*t, row.field)->GetAsString(), row.first) << row.field;
  EXPECT_DOUBLE_EQ(FieldAt(*t, 2)->GetAsFloat(), 3.25);
  // False does not move, but refreshes.
  FieldAt(*t, 1)->SetAsInteger(99);
  // The 99 was set in the value element but not stored, so the refresh replaces it with the
  // record's 12.
  t->SetNext(false);
  EXPECT_EQ(t->GetRecNo(), 1);
  EXPECT_EQ(FieldAt(*t, 1)->GetAsInteger(), 12);
  t->SetNext(true);
  for (const Row& row : rows) EXPECT_EQ(FieldAt(*t, row.field)->GetAsString(), row.second) << row.field;
  // Standing on the last record is not yet the end; it takes one more step.
  EXPECT_FALSE(t->GetEOF());
  // RecNo moves without refreshing.
  t->SetRecNo(1);
  EXPECT_EQ(t->GetRecNo(), 1);
  EXPECT_EQ(FieldAt(*t, 0)->GetAsString(), "Bučina");
  // The first step goes from record 1 to 2, the second past the last record, which sets EOF.
  t->SetNext(true);
  t->SetNext(true);
  EXPECT_TRUE(t->GetEOF());
  // The fields keep their name.
  t->GetFields()->SetName("JINAK");
  EXPECT_EQ(t->GetFields()->GetName(), "FIELDS");
  t->SetActive(false);
  EXPECT_FALSE(t->GetActive());
}

TEST_P(DBTable, AppendedAndPostedValuesReachTheFile) {
  Owned<TDBTableElement> t = Opened(path_);
  ASSERT_TRUE(t->GetActive());
  // Appending also empties the value elements, so nothing of the record shown before gets into the
  // new one.
  t->SetAppend(true);
  // Inserting is no edit state.
  EXPECT_FALSE(t->GetEdit());
  EXPECT_EQ(FieldAt(*t, 0)->GetAsString(), "");
  FieldAt(*t, 0)->SetAsString("Jedlina");
  FieldAt(*t, 1)->SetAsInteger(3);
  FieldAt(*t, 2)->SetAsFloat(1.75);
  FieldAt(*t, 3)->SetAsBoolean(true);
  t->SetStoreFields(true);
  t->SetPost(true);
  EXPECT_FALSE(t->GetEdit());
  // The file is loaded while t is still open, so the values must be on the disk after the post and
  // not only after closing.
  DbfTable check;
  std::string error;
  ASSERT_TRUE(check.Load(path_, error)) << error;
  ASSERT_EQ(check.RecordCount(), 3);
  const char* expected[] = {"Jedlina", "3", "1.75", "T"};
  for (int f = 0; f < 4; ++f) EXPECT_EQ(check.GetText(3, f), expected[f]) << f;
  EXPECT_EQ(t->GetRecordCount(), 3);
}

// Posts one after another: after each the file holds what the table shows,
// records appended in between and an older record changed in between alike.
// Steps: "a" appends a record and posts it, "A" appends without a post, "e"
// stores KOD 99 into the first record without a post, "p" posts.
TEST_P(DBTable, EachPostLeavesTheFileAsTheTableShowsIt) {
  struct Case {
    const char* steps;
    std::vector<std::string> kods;  // KOD of the file's records at the end
  };
  // In "AAp" the first new record is neither posted nor lost when the second is appended, and the
  // one post brings both to the file. In "aeap" the second append follows an unposted edit, and
  // the file must still end with 99 in the first record and 1 and 2 at the end.
  const Case cases[] = {
      {"aaa", {"12", "7", "1", "2", "3"}},
      {"AAp", {"12", "7", "1", "2"}},
      {"aeap", {"99", "7", "1", "2"}},
      {"eaa", {"99", "7", "1", "2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.steps);
    // The previous case changed the file, so it is built anew. This relies on the table being
    // closed at the end of each round.
    SetUp();
    Owned<TDBTableElement> t = Opened(path_);
    ASSERT_TRUE(t->GetActive());
    int next = 0;
    // Follows the steps as a model of the table: appends add to its end and "e" replaces the first
    // entry. After each post the file's KOD column must equal it.
    std::vector<std::string> shown = {"12", "7"};
    for (const char* step = c.steps; *step; ++step) {
      if (*step == 'a' || *step == 'A') {
        t->SetAppend(true);
        FieldAt(*t, 0)->SetAsString("Nová " + std::to_string(++next));
        FieldAt(*t, 1)->SetAsInteger(next);
        t->SetStoreFields(true);
        shown.push_back(std::to_string(next));
      }
      if (*step == 'e') {
        t->SetRecNo(1);
        t->SetEdit(true);
        FieldAt(*t, 1)->SetAsInteger(99);
        t->SetStoreFields(true);
        shown[0] = "99";
      }
      if (*step == 'a' || *step == 'p') {
        t->SetPost(true);
        DbfTable check;
        std::string error;
        ASSERT_TRUE(check.Load(path_, error)) << error;
        std::vector<std::string> kods;
        for (int r = 1; r <= check.RecordCount(); ++r) kods.push_back(check.GetText(r, 1));
        EXPECT_EQ(kods, shown) << step - c.steps;
        EXPECT_EQ(check.GetText(check.RecordCount(), 0), next ? "Nová " + std::to_string(next) : "Bučina");
      }
    }
    // Compares the model with the values written out in the case, so that a mistake in the model
    // does not go unnoticed.
    EXPECT_EQ(shown, c.kods);
    t->SetActive(false);
  }
}

TEST_P(DBTable, EditedRecordIsWrittenInItsPlace) {
  Owned<TDBTableElement> t = Opened(path_);
  t->SetNext(true);
  t->SetEdit(true);
  // Unlike appending, editing does count as an edit state.
  EXPECT_TRUE(t->GetEdit());
  FieldAt(*t, 1)->SetAsInteger(8);
  t->SetStoreFields(true);
  t->SetPost(true);
  DbfTable check;
  std::string error;
  ASSERT_TRUE(check.Load(path_, error)) << error;
  // Still two records: the post replaced the second one instead of adding a third, and the first
  // keeps its 12.
  ASSERT_EQ(check.RecordCount(), 2);
  EXPECT_EQ(check.GetText(1, 1), "12");
  EXPECT_EQ(check.GetText(2, 1), "8");
}

TEST_P(DBTable, OnlyTrueEmptiesTheTable) {
  struct Case {
    bool value;
    // Both cases use the same file, so false must come first, while the two rows are still there.
    int rows;
  } cases[] = {{false, 2}, {true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    Owned<TDBTableElement> t = Opened(path_);
    ASSERT_TRUE(t->GetActive());
    t->SetEmptyTable(c.value);
    // Reading the property tells whether the table has no rows; it does not return the value last
    // set.
    EXPECT_EQ(t->GetEmptyTable(), c.rows == 0);
    t->SetActive(false);
    EXPECT_EQ(RowsInFile(path_), c.rows);
    // Emptying removes the rows but keeps the four field definitions.
    EXPECT_EQ(DbfTable::ReadFields(path_).size(), 4u);
  }
}

TEST_P(DBTable, MissingAndUnreadableTablesSayWhy) {
  const fs::path damaged = root_ / "poskozena.dbf";
  {
    // A header that promises more rows than the file holds.
    std::string bytes;
    std::ifstream in(path_, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
    // Bytes 4 to 6 of the row count, lowest first, make 0x0F4240, or 1,000,000 rows, where the
    // file has two.
    bytes[4] = char(0x40), bytes[5] = char(0x42), bytes[6] = char(0x0F);
    // The temporary stream closes at the end of the statement, so the file is complete before a
    // table opens it.
    std::ofstream(damaged, std::ios::binary) << bytes;
  }
  const fs::path notTable = root_ / "nic.txt";
  std::ofstream(notTable) << "Žádná tabulka";
  // nameError is the error right after SetFileName. A missing name or file is noticed there, while
  // the last two files exist and fail only when opened. Opening then sets kNotOpened in all four
  // cases, in place of the earlier error.
  struct Row {
    std::string file;
    int32_t nameError;
    std::string named;  // what the message names
  } rows[] = {
      {"", TFileBasedEntity::kNoName, ""},
      {(root_ / "chybi.dbf").string(), TFileBasedEntity::kNoFile, "chybi.dbf"},
      {damaged.string(), 0, "poskozena.dbf"},
      {notTable.string(), 0, "nic.txt"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.file);
    Owned<TDBTableElement> t = NewElement(Plain());
    t->SetFileName(row.file);
    EXPECT_EQ(t->Error, row.nameError);
    // Set up after SetFileName, so the single report counted below comes from the attempt to open.
    ReportScope scope;
    t->SetActive(true);
    EXPECT_FALSE(t->GetActive());
    EXPECT_EQ(t->Error, TDBTableElement::kNotOpened);
    EXPECT_EQ(t->GetFields()->GetCount(), 0);
    ASSERT_EQ(scope.Reports().size(), 1u);
    const std::string& text = scope.Reports()[0].text;
    // rfind with position 0 tests whether the text starts with "DB: ". The search after it finds
    // an empty `named` in any text, so for the first row only the prefix is tested.
    EXPECT_EQ(text.rfind("DB: ", 0), 0u) << text;
    EXPECT_NE(text.find(row.named), std::string::npos) << text;
  }
}

TEST_P(DBTable, AnOpenTableKeepsItsFileName) {
  Owned<TDBTableElement> t = Opened(path_);
  ASSERT_TRUE(t->GetActive());
  // A copy of a good table, so the new name can be refused only because the table is open. Error
  // tells of the refusal, while the table stays open under its old name.
  const fs::path other = root_ / "jina.dbf";
  fs::copy_file(path_, other);
  t->SetFileName(other.string());
  EXPECT_EQ(t->Error, TFileBasedEntity::kReadFailed);
  EXPECT_TRUE(t->GetActive());
  EXPECT_EQ(t->GetName(), "porosty.dbf");
}

INSTANTIATE_TEST_SUITE_P(EngineAndPlain, DBTable, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "PlainDbf" : "Engine"; });

// Not parameterised: these tests need the engine or choose the way to tables themselves.
class DBTableOfEngine : public ::testing::Test {
 protected:
  TestFolder folder_;
  const fs::path& root_ = folder_.root;
  ScopedHeadlessServices services_;
};

TEST_F(DBTableOfEngine, FieldsFollowTheTypesOfTheTable) {
  // The shipped code lists are read from copies: opening a table may write it.
  auto CodeList = [&](const char* name) {
    const fs::path copy = root_ / name;
    fs::copy_file(fs::path(SULKA_SOURCE_DIR) / "data" / "ciselnik" / name, copy);
    return copy.string();
  };
  const std::string paradox = (root_ / "PLOCHY.DB").string();
  {
    // The inner block destroys the Table before an element opens the same file.
    Table made;
    made.SetTableName(paradox);
    made.CreateTable({{"NAZEV", FieldType::String, 20}, {"KOD", FieldType::Integer}, {"PLOCHA", FieldType::Float},
                      {"MALE", FieldType::SmallInt}, {"LES", FieldType::Boolean}, {"DATUM", FieldType::Date},
                      {"CENA", FieldType::Currency}});
  }
  const std::string dbase = (root_ / "plochy.dbf").string();
  // KOD and VELKY lie on the two sides of a limit: 9 digits reach 999,999,999 and fit a 32-bit
  // integer, while 10 digits can exceed 2,147,483,647, so the field becomes a Float.
  DbfTable::Create(dbase, {{"NAZEV", 'C', 20, 0}, {"KOD", 'N', 9, 0}, {"VELKY", 'N', 10, 0}, {"PLOCHA", 'N', 12, 2},
                           {"DATUM", 'D', 8, 0}});
  struct Case {
    std::string file;
    std::string fields;
  } cases[] = {
      {paradox, "NAZEV:String,KOD:Integer,PLOCHA:Float,MALE:Integer,LES:Boolean,DATUM:String,CENA:String"},
      {dbase, "NAZEV:String,KOD:Integer,VELKY:Float,PLOCHA:Float,DATUM:String"},
      {CodeList("DRUH_VLA.DB"), "Kod:Integer,POPIS:String"},
      {CodeList("RustTab.db"), "DR:String,BON:Integer,VEK1:Integer,VEK2:Integer,BEZNPRIR:Integer,Z_HR_H:Float,CELKPROD:Float"},
      {CodeList("CIS_DREV.DB"), "CKOD:String,POPIS_CS:String,POPIS:String"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Owned<TDBTableElement> t = NewElement(false);
    t->SetFileName(c.file);
    ASSERT_EQ(t->Error, 0);
    t->SetActive(true);
    ASSERT_TRUE(t->GetActive());
    EXPECT_EQ(FieldList(*t), c.fields);
  }
}

TEST_F(DBTableOfEngine, ScriptsReachItByClassNameAndWriteParadox) {
  const std::string paradox = (root_ / "KODY.DB").string();
  {
    Table made;
    made.SetTableName(paradox);
    made.CreateTable({{"KOD", FieldType::SmallInt}, {"NAZEV", FieldType::String, 20}});
  }
  Owned<TElement> e = CreateElementByName("TDBTableElement");
  // The same object as e, used only to reach the value elements; e remains the owner.
  auto* t = e->As<TDBTableElement>();
  ASSERT_NE(t, nullptr);
  e->SetPropertyText("FileName", paradox);
  e->SetPropertyText("Active", "True");
  ASSERT_EQ(e->GetPropertyText("Active"), "True");
  // True without having been set, because the new table has no rows.
  EXPECT_EQ(e->GetPropertyText("EmptyTable"), "True");
  const char* names[] = {"Smrk", "Buk", "Jedle"};
  for (int i = 0; i < 3; ++i) {
    e->SetPropertyText("Append", "True");
    FieldAt(*t, 0)->SetAsInteger(i + 1);
    FieldAt(*t, 1)->SetAsString(names[i]);
    e->SetPropertyText("StoreFields", "True");
    e->SetPropertyText("Post", "True");
  }
  // Closing and opening again returns to the first record and makes the loop below read what was
  // written.
  e->SetPropertyText("Active", "False");
  e->SetPropertyText("Active", "True");
  EXPECT_EQ(e->GetPropertyText("RecordCount"), "3");
  std::string read;
  // The step after the third record turns EOF to "True" and ends the loop.
  while (e->GetPropertyText("EOF") == "False") {
    read += FieldAt(*t, 0)->GetAsString() + FieldAt(*t, 1)->GetAsString() + ";";
    e->SetPropertyText("Next", "True");
  }
  EXPECT_EQ(read, "1Smrk;2Buk;3Jedle;");
}

TEST_F(DBTableOfEngine, ThePlainDbaseCodeReadsNoParadox) {
  const std::string paradox = (root_ / "KODY.DB").string();
  {
    Table made;
    made.SetTableName(paradox);
    made.CreateTable({{"KOD", FieldType::SmallInt}});
  }
  Owned<TDBTableElement> t = NewElement(true);
  t->SetFileName(paradox);
  // Setting the name succeeds because the file exists; that it is no dBASE table comes out only on
  // opening.
  EXPECT_EQ(t->Error, 0);
  ReportScope scope;
  t->SetActive(true);
  EXPECT_FALSE(t->GetActive());
  EXPECT_EQ(t->Error, TDBTableElement::kNotOpened);
  ASSERT_EQ(scope.Reports().size(), 1u);
  EXPECT_EQ(scope.Reports()[0].text.rfind("DB: ", 0), 0u);
  EXPECT_NE(scope.Reports()[0].text.find("KODY.DB"), std::string::npos) << scope.Reports()[0].text;
}

}  // namespace
}  // namespace sulka
