#pragma once
// SQL databases for tests that run one table of cases on both servers of
// the engine: an SQLite file in a temporary folder, or a database of a
// throwaway PostgreSQL cluster the test program starts on first use
// (initdb and pg_ctl of the installed server, on a unix socket in its own
// temporary folder, as an unprivileged user when the tests run as root)
// and stops when the program ends.

#include <gtest/gtest.h>

#include <string>

namespace sulka {
class Database;
}

namespace sulka::testing {

enum class SqlEngine { Sqlite, Postgres };

std::string SqlEngineName(const ::testing::TestParamInfo<SqlEngine>& info);

// Why the engine cannot be had here (the PostgreSQL programs are not
// installed); empty when it can. The caller skips the test with it.
std::string SqlEngineUnavailable(SqlEngine engine);

// A fresh empty database; each Configure gives a connection to it.
class SqlTestDatabase {
 public:
  explicit SqlTestDatabase(SqlEngine engine);
  ~SqlTestDatabase();
  SqlTestDatabase(const SqlTestDatabase&) = delete;
  SqlTestDatabase& operator=(const SqlTestDatabase&) = delete;

  SqlEngine Engine() const { return engine_; }
  // Driver and parameter lines of a connection to this database.
  void Configure(Database& db) const;
  // The driver name and the parameter lines as "NAME=value" lines.
  std::string Driver() const;
  std::vector<std::string> Params() const;

 private:
  SqlEngine engine_;
  std::string folder_;  // SQLite
  std::string name_;    // PostgreSQL
};

}  // namespace sulka::testing
