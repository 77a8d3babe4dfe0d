// The selection form of the forest-plan SQL database on both servers:
// selections and their conditions, copies and deletes of every kind inside
// the form's transaction, "ANO" and "NE", a failure part-way, two forms.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "forestdata/codelists/tables/orazaz.h"
#include "forestdata/inventory/older/dtbvyb.h"
#include "forestdata/inventory/unit/sourcequestion.h"
#include "support/forestinventory/plandbunit.h"
#include "support/platform/headlessservices.h"
#include "support/tables/sqlservers.h"
#include "tables/database.h"
#include "tables/errors.h"
#include "tables/field.h"
#include "tables/query.h"

namespace sulka {
namespace {

using testing::SqlEngine;
using testing::SqlTestDatabase;

// Two connections take part. "PRIPRAVA" prepares the data and sees only what has been committed,
// while each form works on its own connection inside an open transaction. Comparing counts on the
// two tells a pending change from a kept one.
class PlanDbSelectionTest : public ::testing::TestWithParam<SqlEngine> {
 protected:
  void SetUp() override {
    // A skip leaves SetUp here with the pointers still null. TearDown runs all the same, and
    // resetting null pointers does nothing.
    if (const std::string why = testing::SqlEngineUnavailable(GetParam()); !why.empty()) GTEST_SKIP() << why;
    database_ = std::make_unique<SqlTestDatabase>(GetParam());
    setup_ = std::make_unique<Database>("PRIPRAVA");
    database_->Configure(*setup_);
    setup_->Connect();
    PlanDbCreateTables("PRIPRAVA");
    PlanDbUnit("PRIPRAVA", 1, 0, "Vranov");
    // Unit 1 is the source of the copies. Unit 3 is their target and starts with its heading row
    // alone, so every other row found under 3 was put there by a test or a copy.
    PlanDbInsert("PRIPRAVA", "LHC", {{"LHC_KOD", int64_t(3)}, {"LHC_KOD_ID", int64_t(0)}, {"LHC_NAZ", "Cíl"}});
    settings_.Alias = "LHP";
    settings_.Driver = database_->Driver();
    for (const std::string& line : database_->Params()) {
      // The line is split at its first "=", so a value may contain further ones.
      const std::string key = line.substr(0, line.find('=')), value = line.substr(line.find('=') + 1);
      if (key == "DATABASE") settings_.Databaze = value;
      if (key == "SERVER NAME") settings_.Server = value;
      if (key == "PORT") settings_.Port = value;
      if (key == "USER NAME") settings_.User = value;
    }
    // The answer is read when the question comes, so a test must set answer_ before the click that
    // leads to it.
    Services().Set<SourceQuestionService>([this](const SourceQuestion& q) {
      questions_.push_back(q.lines);
      return answer_;
    });
  }
  void TearDown() override {
    // The forms go first, while the database they are connected to still exists; the setup
    // connection follows, and the test database goes last.
    forms_.clear();
    setup_.reset();
    database_.reset();
  }

  // The form belongs to forms_, which holds pointers, so the returned reference stays valid when
  // later forms are added. It lasts until forms_ is cleared.
  TFDtbVyb& Form(const char* kod = "1", const char* id = "0") {
    auto f = std::make_unique<TFDtbVyb>();
    f->LLHC_KOD = kod;
    f->LLHC_KOD_ID = id;
    f->SetSettings(settings_);
    f->InfoEdit = [this](std::string_view s) { status_.emplace_back(s); };
    f->RichEdit1 = [this](std::string_view s) { log_.emplace_back(s); };
    // Stands in for the dialog that asks for the target unit and always names unit 3/0.
    f->ShowKey = [this](TFVybLHCID& d) {
      d.ELHC_KOD = "3";
      d.ELHC_KOD_ID = "0";
      d.ButOKClick();
      return d.Result;
    };
    // Pressing OK is "ANO". Returning the untouched result of the dialog is "NE".
    f->ShowTrans = [this](TFUkonTrans& d) {
      if (ano_) d.ButOKClick();
      return d.Result;
    };
    forms_.push_back(std::move(f));
    return *forms_.back();
  }
  // Rows of the unit in the table, as the connection of that name sees them.
  static int64_t Count(const std::string& db, const std::string& table, int64_t kod, const std::string& more = "") {
    Query q;
    q.SetDatabaseName(db);
    // Only the unit number is a parameter. The table name and the extra condition are pasted into
    // the text, so the condition has to begin with "and".
    q.SQL() = {"select count(*) as N from " + table, "where LHC_KOD=:k and LHC_KOD_ID=0 " + more};
    q.SetParam("k", kod);
    q.Open();
    return q.FieldByName("N").AsInteger();
  }
  // Runs on the setup connection, outside the transaction of any form.
  static void Exec(const std::string& sql) {
    Query q;
    q.SetDatabaseName("PRIPRAVA");
    q.SetSQLText(sql);
    q.ExecSQL();
  }
  // Moves the selection to the row whose columns read as given.
  static bool GoTo(TFDtbVyb& f, const std::vector<std::pair<const char*, const char*>>& values) {
    // SetCurrentRow fails past the last row, which ends the search. Values are compared as text,
    // and the first row that matches stays current.
    for (int r = 0; f.SetCurrentRow(r); ++r) {
      bool all = true;
      for (const auto& [col, val] : values) all = all && f.QuVyber().FieldByName(col).AsString() == val;
      if (all) return true;
    }
    return false;
  }
  // Looks for the whole text among all messages since the test began, not only the last one.
  bool Said(const std::string& text) const {
    const auto texts = services_.ui.Texts();
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  }

  ScopedHeadlessServices services_;
  std::unique_ptr<SqlTestDatabase> database_;
  std::unique_ptr<Database> setup_;
  PlanDbAlias settings_;
  std::vector<std::unique_ptr<TFDtbVyb>> forms_;
  std::vector<std::string> status_, log_;
  std::vector<std::vector<std::string>> questions_;
  // 0 agrees to deleting the emptied stand, as the test of deleting a stand group shows.
  int answer_ = 0;
  bool ano_ = true;
};

TEST_P(PlanDbSelectionTest, SelectionsGiveTheirKindAndTheRowsCondition) {
  TFDtbVyb& f = Form();
  ASSERT_TRUE(f.ZkusPripojit());
  ASSERT_TRUE(f.FormShow());
  const struct {
    // Pointers to the methods let one loop go through all five selections.
    void (TFDtbVyb::*select)();
    int kind;
    int rows;
    const char* condition;
  } cases[] = {
      {&TFDtbVyb::VyberODD, 1, 2, "Where (LHC_KOD=:kod)and(LHC_KOD_ID=:kodid)and(ODD=:odd)and(ODD_ID=:oddid)"},
      {&TFDtbVyb::VyberPOR, 2, 4, "Where (LHC_KOD=:kod)and(LHC_KOD_ID=:kodid)and(ODD=:odd)and(ODD_ID=:oddid)and(DIL=:dil)and(POR=:por)"},
      {&TFDtbVyb::VyberPSK, 3, 2,
       "Where (LHC_KOD=:kod)and(LHC_KOD_ID=:kodid)and(ODD=:odd)and(ODD_ID=:oddid)and(DIL=:dil)and(POR=:por)and(PSK=:psk)"},
      {&TFDtbVyb::VyberBZL, 4, 2,
       "Where (LHC_KOD=:kod)and(LHC_KOD_ID=:kodid)and(ODD=:odd)and(ODD_ID=:oddid)and(DIL=:dil)and(POR=:por)and(BZL=:bzl)and(BZL_ID=:bzlid)"},
      {&TFDtbVyb::VyberJP, 5, 2,
       "Where (LHC_KOD=:kod)and(LHC_KOD_ID=:kodid)and(ODD=:odd)and(ODD_ID=:oddid)and(DIL=:dil)and(POR=:por)and(JP=:jp)and(JP_ID=:jpid)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    (f.*c.select)();
    EXPECT_EQ(f.Druh(), c.kind);
    EXPECT_EQ(f.QuVyber().RecordCount(), c.rows);
    ASSERT_TRUE(f.SetCurrentRow(0));
    // Compartment 3 must come first in each selection; the expected target ODD_ID "30" below
    // belongs to that row.
    EXPECT_EQ(f.QuVyber().FieldByName("ODD").AsInteger(), 3);
    EXPECT_EQ(f.PodminkaVyberu().Text, c.condition);
    EXPECT_EQ(f.CilovyODD_ID(), "30");
  }
  // Closing the query is enough to drop the selection. The condition is then a message for the
  // user and no SQL, and copy and delete each report an error, hence the two messages counted
  // below.
  f.QuVyber().Close();
  EXPECT_EQ(f.Druh(), 0);
  EXPECT_EQ(f.PodminkaVyberu().Text, "Nic není vybráno.");
  f.ButCopyClick();
  f.ButDeleteClick();
  const auto texts = services_.ui.Texts();
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "Chyba při výběru pole"), 2);
}

TEST_P(PlanDbSelectionTest, AStandGroupWithoutItsStandCopiesTheStandFirstAndNeTakesItAllBack) {
  TFDtbVyb& f = Form();
  ASSERT_TRUE(f.FormShow());
  f.VyberPSK();
  ASSERT_TRUE(GoTo(f, {{"ODD", "4"}}));
  f.ButCopyClick();
  EXPECT_EQ(f.LLHC_KODcopy, "3");
  EXPECT_EQ(f.LLHC_NAZcopy, "Cíl");
  // The copy is not committed yet, so it has to be counted on the connection of the form.
  const std::string db = f.ConnectionName();
  EXPECT_EQ(Count(db, "POROST", 3), 1);
  const struct {
    const char* table;
    int64_t rows;
  } copied[] = {{"POROST_SKUP", 1}, {"PS_V_KU", 1}, {"ETAZ", 2}, {"DREV_ZALES", 2}, {"DREVINA", 6}, {"SKODY", 2}};
  for (const auto& c : copied) EXPECT_EQ(Count(db, c.table, 3), c.rows) << c.table;
  // The doubled apostrophe is SQL quoting for the text a'b: an apostrophe in the data must survive
  // the copy.
  EXPECT_EQ(Count(db, "POROST_SKUP", 3, "and PSK_TEXT='a''b'"), 1);
  EXPECT_EQ(status_.back(), "Hotovo - Kopírování porostní skupiny proběhlo.");
  // The group is there now: a second copy is refused and adds nothing.
  f.ButCopyClick();
  EXPECT_TRUE(Said("Nelze kopírovat, PSK už existuje."));
  EXPECT_EQ(Count(db, "POROST_SKUP", 3), 1);
  // "NE" takes every change of the transaction back.
  ano_ = false;
  f.ButTransClick();
  for (const auto& c : copied) EXPECT_EQ(Count(db, c.table, 3), 0) << c.table;
  EXPECT_EQ(Count(db, "POROST", 3), 0);
  // The remembered target unit is dropped together with the rows.
  EXPECT_EQ(f.LLHC_KODcopy, "");
  EXPECT_EQ(status_.back(), "Změny z poslední transakce byly opět smazány.");
}

// A group there already in the target, without its stand: the copy is
// refused before the stand is copied, and "ANO" commits no stand.
TEST_P(PlanDbSelectionTest, ARefusedGroupCopyLeavesNoStandInTheTransaction) {
  // The key is that of the group selected below, compartment 4, stand A1, group 1, so the copy
  // meets a group that is already there.
  PlanDbInsert("PRIPRAVA", "POROST_SKUP",
               {{"LHC_KOD", int64_t(3)}, {"LHC_KOD_ID", int64_t(0)}, {"ODD", int64_t(4)}, {"ODD_ID", int64_t(40)},
                {"DIL", "A"}, {"POR", "1"}, {"PSK", "1"}});
  TFDtbVyb& f = Form();
  ASSERT_TRUE(f.FormShow());
  f.VyberPSK();
  ASSERT_TRUE(GoTo(f, {{"ODD", "4"}}));
  f.ButCopyClick();
  EXPECT_TRUE(Said("Nelze kopírovat, PSK už existuje."));
  EXPECT_EQ(Count(f.ConnectionName(), "POROST", 3), 0);
  EXPECT_EQ(Count(f.ConnectionName(), "POROST_SKUP", 3), 1);
  ano_ = true;
  f.ButTransClick();
  // Read through the setup connection, so this is what "ANO" really kept; the one group is the row
  // inserted at the start.
  EXPECT_EQ(Count("PRIPRAVA", "POROST", 3), 0);
  EXPECT_EQ(Count("PRIPRAVA", "POROST_SKUP", 3), 1);
}

TEST_P(PlanDbSelectionTest, AStandThereAlreadyIsRefusedAndAnoCommitsACompartment) {
  TFDtbVyb& f = Form();
  ASSERT_TRUE(f.FormShow());
  f.VyberODD();
  ASSERT_TRUE(GoTo(f, {{"ODD", "3"}}));
  f.ButCopyClick();
  EXPECT_EQ(status_.back(), "Hotovo - Kopírování oddělění proběhlo.");
  f.VyberPOR();
  ASSERT_TRUE(GoTo(f, {{"ODD", "3"}, {"POR", "1"}}));
  // The compartment brought its trees along, so the target is not empty here. Only an unchanged
  // count shows that the refused copy added nothing.
  const int64_t before = Count(f.ConnectionName(), "DREVINA", 3);
  f.ButCopyClick();
  EXPECT_TRUE(Said("Nelze kopírovat, porost už existuje."));
  EXPECT_EQ(Count(f.ConnectionName(), "DREVINA", 3), before);
  ano_ = true;
  f.ButTransClick();
  EXPECT_TRUE(Said("Bude provedeno definitvní zapsání změn z poslední transakce. Pokud tomu chces zabránit, musíš "
                   "ihned násilně přerusit aplikaci."));
  // Both stands of compartment 3 and their six trees are now visible to another connection, so the
  // commit took place.
  EXPECT_EQ(Count("PRIPRAVA", "POROST", 3), 2);
  EXPECT_EQ(Count("PRIPRAVA", "DREVINA", 3), 6);
}

TEST_P(PlanDbSelectionTest, DeletingAStandGroupAsksAboutItsEmptyStand) {
  TFDtbVyb& f = Form();
  ASSERT_TRUE(f.FormShow());
  const std::string db = f.ConnectionName();
  f.VyberBZL();
  ASSERT_TRUE(f.SetCurrentRow(0));
  // This button refuses treeless land before it touches anything, so the flag for a deletion stays
  // false.
  f.ButDeleteBezBZLClick();
  EXPECT_TRUE(Said("Bezlesí není porostní půda."));
  EXPECT_FALSE(f.LMazano);
  f.VyberPSK();
  ASSERT_TRUE(GoTo(f, {{"ODD", "3"}}));
  answer_ = 0;
  f.ButDeleteClick();
  // The question comes because the deleted group was the last thing in its stand. ASSERT protects
  // the access to questions_[0].
  ASSERT_EQ(questions_.size(), 1u);
  EXPECT_EQ(questions_[0], (std::vector<std::string>{"Porost  3A1  neobsahuje žádnou POROST_SKUP,BEZLESI ani JINY_POZ.",
                                                     "Mám jej smazat ?"}));
  // Compartment 3 had two stands and one is left, so the answer 0 removed the emptied one.
  EXPECT_EQ(Count(db, "POROST", 1, "and ODD=3"), 1);
  EXPECT_EQ(Count(db, "PREKRYV", 1, "and ODD=3"), 0);
  EXPECT_EQ(Count(db, "ETAZ", 1, "and ODD=3"), 0);
  EXPECT_EQ(Count(db, "DREVINA", 1, "and ODD=4"), 6);
  EXPECT_TRUE(f.LMazano);
  EXPECT_EQ(status_.back(), "Hotovo - Mazání porostní skupiny proběhlo.");
  // Unanswered, the form goes without keeping anything.
  forms_.clear();
  // Both stands are back for the setup connection: the deletion lived only in the transaction of
  // the form.
  EXPECT_EQ(Count("PRIPRAVA", "POROST", 1, "and ODD=3"), 2);
}

TEST_P(PlanDbSelectionTest, ARowThatFailsIsTriedWithOddIdMinusOneAndCounted) {
  // The index makes the copied overlap row collide with the one inserted next. ODD_ID is part of
  // the key, so the second try with -1 no longer collides.
  Exec("CREATE UNIQUE INDEX PREKRYV_KLIC ON PREKRYV (LHC_KOD,LHC_KOD_ID,ODD,ODD_ID,DIL,POR,KATEGORIE)");
  PlanDbInsert("PRIPRAVA", "PREKRYV", {{"LHC_KOD", int64_t(3)}, {"LHC_KOD_ID", int64_t(0)}, {"ODD", int64_t(3)},
                                       {"ODD_ID", int64_t(30)}, {"DIL", "A"}, {"POR", "1"}, {"KATEGORIE", "10a"}});
  TFDtbVyb& f = Form();
  ASSERT_TRUE(f.FormShow());
  f.VyberPOR();
  ASSERT_TRUE(GoTo(f, {{"ODD", "3"}, {"POR", "1"}}));
  f.ButCopyClick();
  EXPECT_EQ(Count(f.ConnectionName(), "PREKRYV", 3, "and ODD_ID=-1"), 1);
  ASSERT_GE(log_.size(), 2u);
  // rfind with position 0 tests whether the text starts with the given words.
  EXPECT_EQ(log_[0].rfind("Nelze provést 'INSERT into PREKRYV (", 0), 0u) << log_[0];
  EXPECT_NE(log_[0].find(" '10a' "), std::string::npos);
  EXPECT_EQ(log_[1], "Zkusím to nahrát s ODD_ID=-1");
  // The 16 rows include the one stored with ODD_ID=-1, and none was lost.
  EXPECT_EQ(status_.back(), "Kopírování porostu: zkopírováno řádků 16, z toho s ODD_ID=-1 1, nezkopírováno 0.");
}

TEST_P(PlanDbSelectionTest, AFailurePartWayLeavesTheTransactionAsBeforeTheCopy) {
  TFDtbVyb& f = Form();
  ASSERT_TRUE(f.FormShow());
  f.VyberPSK();
  ASSERT_TRUE(GoTo(f, {{"ODD", "3"}}));
  answer_ = 1;
  f.ButDeleteClick();  // a change of the transaction before the copy
  const std::string db = f.ConnectionName();
  ASSERT_EQ(Count(db, "ETAZ", 1, "and ODD=3"), 0);
  f.VyberPOR();
  ASSERT_TRUE(GoTo(f, {{"ODD", "4"}, {"POR", "1"}}));
  // The copy's target table is gone half-way (after POROST_SKUP).
  {
    Query q;
    q.SetDatabaseName(db);
    // The rename goes through the connection of the form, so it belongs to the same transaction
    // and the copy meets it when it reaches DREVINA.
    q.SetSQLText("ALTER TABLE DREVINA RENAME TO ODLOZENO");
    q.ExecSQL();
  }
  f.ButCopyClick();
  for (const char* t : {"POROST", "POROST_SKUP", "ETAZ", "PREKRYV"}) EXPECT_EQ(Count(db, t, 3), 0) << t;
  // The earlier deletion still stands: a failed copy takes back its own rows and not the whole
  // transaction.
  EXPECT_EQ(Count(db, "ETAZ", 1, "and ODD=3"), 0);
  const auto texts = services_.ui.Texts();
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.back().rfind("Změna nebyla provedena: ", 0), 0u) << texts.back();
}

TEST_P(PlanDbSelectionTest, ASecondFormOnOneUnitCannotConnect) {
  TFDtbVyb& first = Form();
  ASSERT_TRUE(first.ZkusPripojit());
  ASSERT_TRUE(first.FormShow());
  TFDtbVyb& second = Form();
  // The first form is still connected to unit 1/0, and that alone makes the second one fail.
  EXPECT_FALSE(second.ZkusPripojit());
  EXPECT_TRUE(Said("Nelze připojit databázi. Pravděpodobně se snažíš otevří podruhé stejný LHC."));
  // Another unit's form works beside it.
  TFDtbVyb& other = Form("3", "0");
  EXPECT_TRUE(other.ZkusPripojit());
  EXPECT_TRUE(other.FormShow());
}

// Each test runs once per server; SetUp skips those whose server is not available.
INSTANTIATE_TEST_SUITE_P(Servers, PlanDbSelectionTest, ::testing::Values(SqlEngine::Sqlite, SqlEngine::Postgres),
                         testing::SqlEngineName);

}  // namespace
}  // namespace sulka
