/*
 * Answers name look-ups in the state forests' code lists and holds the connection and queries they
 * need. A look-up turns its arguments into column conditions, hands them to the current back end
 * and wraps the code in dashes when no row matches. The standard back end runs on the code-list
 * query, so Connect must come before the first look-up through it. The look-ups that depend on a
 * unit read LHC_ID at the moment of the call.
 */
#include "forestdata/codelists/tables/orazaz.h"

#include <cstdlib>

#include "core/base/paths.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "forestdata/codelists/util/routines.h"
#include "tables/database.h"
#include "tables/errors.h"
#include "tables/field.h"
#include "tables/query.h"

namespace sulka {

// ---------------------------------------------------------------------------
// Settings

StateForestSettings StateForestSettings::Load() { return Load(GetProgramDir() + "zaz.ini"); }

// Each read names its own default, so a missing entry gives the user name "LHP" and leaves the
// other settings empty. An empty driver stays empty here and becomes SQLITE only in Connect.
StateForestSettings StateForestSettings::Load(const std::string& iniFile) {
  StateForestSettings s;
  s.database = ReadIniString(iniFile, "ZAZ", "Databaze", "");
  s.driver = ReadIniString(iniFile, "ZAZ", "Ovladac", "");
  s.userName = ReadIniString(iniFile, "ZAZ", "Uzivatel", "LHP");
  s.password = ReadIniString(iniFile, "ZAZ", "Heslo", "");
  // No shipped file holds a password: the user's own settings do.
  if (s.password.empty()) s.password = ReadIniString(GetWindowsDir() + "/hesla.ini", "ZAZ", "Heslo", "");
  return s;
}

// ---------------------------------------------------------------------------
// The SQL back end

std::optional<std::string> SqlStateForestDatabase::FirstValue(std::string_view table,
                                                              const std::vector<StateForestCondition>& conditions,
                                                              std::string_view resultField) {
  query_.SetDatabaseName("ZAZ_ORAC");
  query_.Close();
  // The select line and the condition line, the values only as parameters.
  std::string where = "where ";
  // Two conditions on LHC_ID and KOD give "where (LHC_ID=:p1)and(KOD=:p2)". Parameters are
  // numbered from 1, and the SetParam loop below must count the same way. At least one condition
  // is needed, as the line would otherwise end after "where".
  for (size_t i = 0; i < conditions.size(); ++i)
    where += "(" + conditions[i].first + "=:p" + std::to_string(i + 1) + ")" + (i + 1 < conditions.size() ? "and" : "");
  // Table and column names cannot be bound as parameters, so they are joined into the text; the
  // look-ups in TFOraZAZ pass fixed names only.
  query_.SQL() = {"select * from " + std::string(table) + " ", where};
  query_.ClearParams();
  for (size_t i = 0; i < conditions.size(); ++i)
    query_.SetParam("p" + std::to_string(i + 1), TableValue(conditions[i].second));
  // Closes the query on each way out: no row, a value found, or an exception from opening it or
  // reading the field. The result is already a string of its own when the query closes.
  struct CloseAfter {
    Query& q;
    ~CloseAfter() { q.Close(); }
  } closeAfter{query_};
  query_.Open();
  if (query_.IsEmpty()) return std::nullopt;
  query_.First();
  return query_.FieldByName(resultField).AsString();
}

// ---------------------------------------------------------------------------
// TFOraZAZ

SULKA_DEFINE_CLASS(TFOraZAZ, "OraZAZ") {}

namespace {
// The plan reader's queries on the plan database, with their design-time texts.
constexpr const char* kPlanQueries[] = {"QuLHC",      "QuPorost", "QuPrekryv",    "QuPorost_Skup",
                                        "QuEtaz",     "QuDrevina", "QuSkody",     "QuDrev_Zales",
                                        "QuBezlesi",  "QuJine_Poz"};
constexpr const char* kUnboundQueries[] = {"QuDotHS", "QuMojeMap", "QuKtgZvlSt", "QuZvl_ST"};
}  // namespace

TFOraZAZ::TFOraZAZ()
    : zazDatabase_(std::make_unique<Database>()),
      quOdd_(std::make_unique<Query>()),
      quDil_(std::make_unique<Query>()),
      quCisel_(std::make_unique<Query>()) {
  zazDatabase_->SetAliasName("ZAZ");
  zazDatabase_->SetDatabaseName("ZAZ_ORAC");
  zazDatabase_->LoginPrompt = false;
  for (Query* q : {quOdd_.get(), quDil_.get(), quCisel_.get()}) q->SetDatabaseName("ZAZ_ORAC");
  // These ten queries start with the same text. Names are matched exactly, so "QuDrevina" here and
  // "QU_DREVINA" below are two separate entries.
  for (const char* name : kPlanQueries) {
    auto q = std::make_unique<Query>();
    q->SetDatabaseName("LHP_ORAC");
    q->SQL() = {"select * from LHC", "order by LHC_KOD , LHC_KOD_ID"};
    planQueries_.emplace_back(name, std::move(q));
  }
  auto drevina = std::make_unique<Query>();
  drevina->SetDatabaseName("LHP_ORAC");
  drevina->SetSQLText("select * from DREVINA");
  planQueries_.emplace_back("QU_DREVINA", std::move(drevina));
  for (const char* name : {"Query1", "QuNact"}) {
    auto q = std::make_unique<Query>();
    q->SetDatabaseName("LHP_ORAC");
    planQueries_.emplace_back(name, std::move(q));
  }
  for (const char* name : kUnboundQueries) planQueries_.emplace_back(name, std::make_unique<Query>());
  // The back end keeps a reference to quCisel_. It is declared after that query in the class and
  // is therefore destroyed before it.
  backEnd_ = std::make_unique<SqlStateForestDatabase>(*quCisel_);
}

TFOraZAZ::~TFOraZAZ() { CloseConnection(); }

void TFOraZAZ::Destroying() {
  CloseConnection();
  TOwnerEntity::Destroying();
}

// Called from both Destroying and the destructor, so it has to stand being run twice on the same
// object.
void TFOraZAZ::CloseConnection() {
  // The queries close before the connection they run on goes.
  quCisel_->Close();
  for (auto& [name, q] : planQueries_) q->Close();
  zazDatabase_->Disconnect();
}

void TFOraZAZ::Connect(const StateForestSettings& settings) {
  Database& db = *zazDatabase_;
  // Dropping the old connection first lets Connect be called again with other settings.
  db.Disconnect();
  db.SetDriverName(settings.driver.empty() ? std::string("SQLITE") : settings.driver);
  // Assigning Params replaces the whole list, so the single values are set after it.
  db.Params() = {"SQLPASSTHRU MODE=SHARED NOAUTOCOMMIT", "USER NAME=" + settings.userName};
  db.SetParamValue("PASSWORD", settings.password);
  db.SetParamValue("DATABASE", settings.database);
  // The code lists are only read: a database that is not there is an
  // error, not a new empty file.
  db.ReadOnly = true;
  db.Connect();
}

void TFOraZAZ::Disconnect() {
  quCisel_->Close();
  zazDatabase_->Disconnect();
}

// The previous back end is destroyed here. The new one must not be null, because Lookup calls it
// without a check.
void TFOraZAZ::SetBackEnd(std::unique_ptr<IStateForestDatabase> backEnd) { backEnd_ = std::move(backEnd); }

// The returned query stays owned by this object, so the pointer is good only as long as the object
// lives.
Query* TFOraZAZ::PlanQuery(std::string_view name) {
  for (auto& [n, q] : planQueries_)
    if (n == name) return q.get();
  return nullptr;
}

// Only a missing row gives the dashes: code "12" without a row returns "-12-", while a row whose
// field is empty returns an empty text. Exceptions from the back end pass through to the caller.
std::string TFOraZAZ::Lookup(std::string_view table, const std::vector<StateForestCondition>& conditions,
                             std::string_view resultField, std::string_view missingCode) {
  if (std::optional<std::string> v = backEnd_->FirstValue(table, conditions, resultField)) return *v;
  return "-" + std::string(missingCode) + "-";
}

std::string TFOraZAZ::ZazGetOlhJmeno(std::string_view code) {
  return Lookup("C_054", {{"LHC_ID", LHC_ID}, {"KOD", std::string(code)}}, "JMENO", code);
}

std::string TFOraZAZ::ZazGetMajNazev(std::string_view code, std::string_view kind) {
  return Lookup("C_MAJ", {{"LHC_ID", LHC_ID}, {"MAJ_KOD", std::string(code)}, {"MAJ_DRUH", std::string(kind)}},
                "MAJ_NAZ", code);
}

std::string TFOraZAZ::ZazGetOrgUrPopis(std::string_view level, std::string_view code) {
  return Lookup("C_ORG_UR", {{"KOD", std::string(code)}, {"LHC_ID", LHC_ID}, {"PORADI", std::string(level)}},
                "POPIS", code);
}

// The one look-up without an LHC_ID condition, so its answer does not depend on the open unit.
std::string TFOraZAZ::ZazGetKuPopis(std::string_view code) {
  return Lookup("C_KU", {{"KOD", std::string(code)}}, "POPIS", code);
}

void RegisterOraZazModule() {
  if (!FindElementClass("TFOraZAZ")) RegisterElementClass(TFOraZAZ::StaticClass());
}

}  // namespace sulka
