#include "exchange/dbf/dbtable.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/elements/owned.h"
#include "core/elements/valueelements.h"
#include "tables/dbase/dbffile.h"
#include "platform/ui.h"
#include "support/platform/headlessservices.h"

namespace sulka {
namespace {

namespace fs = std::filesystem;

class DBTable : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("sulka-dbtable-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_);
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
  void TearDown() override { fs::remove_all(root_); }

  static TTypeElement* Field(TDBTableElement& t, int i) {
    return t.GetFields()->GetElement(i)->As<TTypeElement>();
  }
  fs::path root_;
  std::string path_;
  ScopedHeadlessServices services_;
};

TEST_F(DBTable, OpensWithTypedFieldsAndWalksTheRecords) {
  Owned<TDBTableElement> t(new TDBTableElement());
  t->SetFileName(path_);
  EXPECT_EQ(t->Error, 0);
  EXPECT_EQ(t->GetName(), "porosty.dbf");
  t->SetActive(true);
  ASSERT_TRUE(t->GetActive());
  EXPECT_EQ(t->GetRecordCount(), 2);
  ASSERT_EQ(t->GetFields()->GetCount(), 4);
  struct Row {
    const char* name;
    TType type;
    const char* first;
    const char* second;
  } rows[] = {
      {"NAZEV", TType::_String, "Smrčina", "Bučina"},
      {"KOD", TType::_Integer, "12", "7"},
      {"PLOCHA", TType::_Float, "3.25", "0.5"},
      {"LES", TType::_Boolean, "true", "false"},
  };
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(rows[i].name);
    TTypeElement* f = Field(*t, i);
    EXPECT_EQ(f->GetName(), rows[i].name);
    EXPECT_EQ(f->GetTyp(), rows[i].type);
    if (rows[i].type == TType::_Float) EXPECT_DOUBLE_EQ(f->GetAsFloat(), 3.25);
    else EXPECT_EQ(f->GetAsString(), rows[i].first);
  }
  // False does not move, but refreshes.
  Field(*t, 1)->SetAsInteger(99);
  t->SetNext(false);
  EXPECT_EQ(Field(*t, 1)->GetAsInteger(), 12);
  t->SetNext(true);
  EXPECT_EQ(Field(*t, 0)->GetAsString(), "Bučina");
  EXPECT_FALSE(t->GetEOF());
  t->SetNext(true);
  EXPECT_TRUE(t->GetEOF());
  // The fields keep their name.
  t->GetFields()->SetName("JINAK");
  EXPECT_EQ(t->GetFields()->GetName(), "FIELDS");
}

TEST_F(DBTable, StoredAndPostedValuesReachTheFile) {
  Owned<TDBTableElement> t(new TDBTableElement());
  t->SetFileName(path_);
  t->SetActive(true);
  t->SetAppend(true);
  Field(*t, 0)->SetAsString("Jedlina");
  Field(*t, 1)->SetAsInteger(3);
  Field(*t, 2)->SetAsFloat(1.75);
  t->SetStoreFields(true);
  t->SetPost(true);
  DbfTable check;
  std::string error;
  ASSERT_TRUE(check.Load(path_, error)) << error;
  ASSERT_EQ(check.RecordCount(), 3);
  EXPECT_EQ(check.GetText(3, 0), "Jedlina");
  EXPECT_EQ(check.GetText(3, 1), "3");
  EXPECT_EQ(check.GetText(3, 2), "1.75");
  // False empties it too.
  t->SetEmptyTable(false);
  EXPECT_TRUE(t->GetEmptyTable());
  ASSERT_TRUE(check.Load(path_, error)) << error;
  EXPECT_EQ(check.RecordCount(), 0);
  EXPECT_EQ(check.Fields().size(), 4u);
}

TEST_F(DBTable, MissingAndUnreadableTablesSayWhy) {
  fs::path paradox = root_ / "stara.db";
  std::ofstream(paradox) << "Paradox bytes";
  struct Row {
    std::string file;
    int32_t nameError;
    const char* report;
  } rows[] = {
      {"", TFileBasedEntity::kNoName, "DB: "},
      {(root_ / "nic.dbf").string(), TFileBasedEntity::kNoFile, "DB: "},
      {paradox.string(), 0, "DB: "},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.file);
    Owned<TDBTableElement> t(new TDBTableElement());
    t->SetFileName(row.file);
    EXPECT_EQ(t->Error, row.nameError);
    ReportScope scope;
    t->SetActive(true);
    EXPECT_FALSE(t->GetActive());
    EXPECT_EQ(t->Error, TDBTableElement::kNotOpened);
    EXPECT_EQ(t->GetFields()->GetCount(), 0);
    EXPECT_EQ(scope.Reports().size(), 1u);
    if (!scope.Reports().empty()) {
      EXPECT_EQ(scope.Reports()[0].text.rfind(row.report, 0), 0u);
    }
  }
}

}  // namespace
}  // namespace sulka
