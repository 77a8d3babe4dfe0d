// One table of cases on both SQL servers of the engine: queries with bound
// values, typed answers, transactions and the failures a user meets.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "support/tables/sqlservers.h"
#include "tables/database.h"
#include "tables/errors.h"
#include "tables/field.h"
#include "tables/query.h"
#include "tables/sql/sqllink.h"

namespace sulka {
namespace {

using testing::SqlEngine;
using testing::SqlTestDatabase;

// Each test gets its own SqlTestDatabase and a POROST table created in SetUp, so row counts start
// from zero. Queries reach the connection by the name SQLTEST, not through db_.
class SqlServerTest : public ::testing::TestWithParam<SqlEngine> {
 protected:
  void SetUp() override {
    // A skip here keeps the test body from running, but TearDown still runs, then with both
    // pointers null, where reset() does nothing.
    if (const std::string why = testing::SqlEngineUnavailable(GetParam()); !why.empty()) GTEST_SKIP() << why;
    server_ = std::make_unique<SqlTestDatabase>(GetParam());
    db_ = std::make_unique<Database>("SQLTEST");
    server_->Configure(*db_);
    db_->Connect();
    Exec("CREATE TABLE POROST (LHC_KOD INTEGER, ODD INTEGER, DIL CHAR(1), POR VARCHAR(10), PLOCHA NUMERIC(9,2), "
         "TEXT_POR VARCHAR(200), DATUM DATE)");
  }
  void TearDown() override {
    // The connection goes before the database it was configured for.
    db_.reset();
    server_.reset();
  }
  int Exec(const std::string& sql, const std::vector<std::pair<std::string, TableValue>>& params = {}) {
    Query q;
    q.SetDatabaseName("SQLTEST");
    q.SetSQLText(sql);
    for (const auto& [n, v] : params) q.SetParam(n, v);
    q.ExecSQL();
    return q.RowsAffected();
  }
  void Insert(int64_t kod, int64_t odd, const std::string& dil, const std::string& text) {
    // The fixed values compare exactly when read back: 1.25 fits the two decimals of PLOCHA and
    // has an exact binary form.
    Exec("insert into POROST (LHC_KOD, ODD, DIL, POR, PLOCHA, TEXT_POR, DATUM) values (:k, :o, :d, '1', :p, :t, :dt)",
         {{"k", kod}, {"o", odd}, {"d", dil}, {"p", 1.25}, {"t", text}, {"dt", TableDate{2024, 2, 29}}});
  }
  int Count() {
    Query q;
    q.SetDatabaseName("SQLTEST");
    q.SetSQLText("select count(*) as N from POROST");
    q.Open();
    return int(q.FieldByName("n").AsInteger());
  }

  std::unique_ptr<SqlTestDatabase> server_;
  std::unique_ptr<Database> db_;
};

TEST_P(SqlServerTest, HostileTextsAreStoredAndFoundAsText) {
  const std::vector<std::string> texts = {"a'b", "x'; DROP TABLE POROST; --", "\"uvozovky\"", ":odd a :: b",
                                          "Žluťoučký kůň", "1 or 1=1"};
  // ODD holds the index of the text, so the row found below can be matched to the text searched
  // for.
  for (size_t i = 0; i < texts.size(); ++i) Insert(1, int64_t(i), "A", texts[i]);
  for (size_t i = 0; i < texts.size(); ++i) {
    Query q;
    q.SetDatabaseName("SQLTEST");
    q.SQL() = {"select * from POROST", "where (TEXT_POR=:t)"};
    q.SetParam("t", texts[i]);
    q.Open();
    ASSERT_EQ(q.RecordCount(), 1) << texts[i];
    // Names fold to lower case on PostgreSQL: fields are found in any case.
    EXPECT_EQ(q.FieldByName("ODD").AsInteger(), int64_t(i));
    EXPECT_EQ(q.FieldByName("text_por").AsString(), texts[i]);
    EXPECT_DOUBLE_EQ(q.FieldByName("Plocha").AsFloat(), 1.25);
  }
  // All six rows are still there, so the DROP TABLE inside the second text was stored and not run.
  EXPECT_EQ(Count(), int(texts.size()));
}

TEST_P(SqlServerTest, AnswersAreTypedByTheirColumns) {
  Insert(7, 12, "B", "t");
  Query q;
  q.SetDatabaseName("SQLTEST");
  // The single inserted row makes a single group, hence a POCET of 1.
  q.SetSQLText("select LHC_KOD, PLOCHA, DIL, DATUM, count(*) as POCET from POROST group by LHC_KOD, PLOCHA, DIL, DATUM");
  q.Open();
  const struct {
    const char* field;
    std::vector<FieldType> types;  // what either server may answer
  } cases[] = {
      {"LHC_KOD", {FieldType::Integer}},
      {"PLOCHA", {FieldType::Float}},
      {"DIL", {FieldType::String}},
      {"DATUM", {FieldType::Date}},
      {"POCET", {FieldType::Integer}},
  };
  for (const auto& c : cases) {
    const FieldType t = q.FieldByName(c.field).Def().Type;
    EXPECT_NE(std::find(c.types.begin(), c.types.end(), t), c.types.end()) << c.field << " " << FieldTypeName(t);
  }
  EXPECT_EQ(q.FieldByName("DATUM").AsDate(), (TableDate{2024, 2, 29}));
  EXPECT_EQ(q.FieldByName("POCET").AsInteger(), 1);
}

TEST_P(SqlServerTest, RollbackUndoesAndCommitKeeps) {
  Insert(1, 1, "A", "zůstane");
  db_->StartTransaction();
  Insert(1, 2, "A", "zmizí");
  EXPECT_EQ(Exec("delete from POROST where ODD = :o", {{"o", int64_t(1)}}), 1);
  db_->Rollback();
  EXPECT_EQ(Count(), 1);
  db_->StartTransaction();
  Insert(1, 3, "A", "zůstane také");
  db_->Commit();
  EXPECT_EQ(Count(), 2);
}

TEST_P(SqlServerTest, FailuresRaiseTheServersMessage) {
  // In order: a missing table, a missing column, two statements in one text, and a parameter that
  // gets no value.
  const struct {
    const char* sql;
  } cases[] = {
      {"select * from NENI_TAKOVA"},
      {"select NENI_SLOUPEC from POROST"},
      {"insert into POROST (ODD) values (1); delete from POROST"},
      {"select * from POROST where ODD = :chybi"},
  };
  for (const auto& c : cases) {
    Query q;
    q.SetDatabaseName("SQLTEST");
    q.SetSQLText(c.sql);
    EXPECT_THROW(q.Open(), EDatabaseError) << c.sql;
  }
  // The connection must still answer after the four failures. Had the insert of the third case
  // been kept without its delete, this would be 1.
  EXPECT_EQ(Count(), 0);
}

TEST_P(SqlServerTest, APasswordNeverShowsInAFailedConnection) {
  Database other("SQLTEST_BAD");
  // Configure comes first, so that the wrong values set after it are the ones in force.
  server_->Configure(other);
  other.SetParamValue("PASSWORD", "tajneHeslo42");
  // A wrong password alone need not fail: SQLite has none, and PostgreSQL can be set to trust its
  // users. SQLite by default creates a missing file but not a missing folder, hence the path.
  if (GetParam() == SqlEngine::Postgres) other.SetParamValue("DATABASE", "neexistuje");
  else other.SetParamValue("DATABASE", "/neexistuje/slozka/plan.sqlite");
  try {
    other.Connect();
    FAIL() << "připojeno";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(std::string(e.what()).find("tajneHeslo42"), std::string::npos) << e.what();
  }
}

INSTANTIATE_TEST_SUITE_P(Servers, SqlServerTest, ::testing::Values(SqlEngine::Sqlite, SqlEngine::Postgres),
                         testing::SqlEngineName);

// Needs no server. NumberParameters returns the rewritten text and fills names so that names[i]
// belongs to $(i+1). A name repeated in another case keeps its number: :a, :b, :A become $1, $2,
// $1 with two names. Quoted text, the :: cast and a -- comment up to its line end stay unchanged.
TEST(SqlServerParameters, NumbersNamedParametersOutsideQuotes) {
  const struct {
    const char* in;
    const char* out;
    std::vector<std::string> names;
  } cases[] = {
      {"select * from T where A=:a and B=:b and C=:A", "select * from T where A=$1 and B=$2 and C=$1", {"a", "b"}},
      {"select ':a' from T where X = :x", "select ':a' from T where X = $1", {"x"}},
      {"select \"a:b\", x::int from T where y=:y", "select \"a:b\", x::int from T where y=$1", {"y"}},
      {"select 'it''s :no' -- :comment\nfrom T where z=:z_1", "select 'it''s :no' -- :comment\nfrom T where z=$1",
       {"z_1"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> names;
    EXPECT_EQ(NumberParameters(c.in, names), c.out);
    EXPECT_EQ(names, c.names) << c.in;
  }
}

}  // namespace
}  // namespace sulka
