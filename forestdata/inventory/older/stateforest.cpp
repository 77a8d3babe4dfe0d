/*
 * Loads a forest unit from the state-forest database into the plan records, one compartment at a
 * time. The source at the end connects, reads the unit's row and leaves a query open on the
 * compartment rows; that query is the cursor which each load moves forward. Below a compartment
 * the readers go down through sections, stands, groups and storeys to species and damage, adding
 * one key column per level and running a separate query for it. Field maps say which column goes
 * into which property. Database errors rise to the source, which reports them and closes itself.
 */
#include "forestdata/inventory/older/stateforest.h"

#include <cctype>
#include <utility>

#include <fmt/format.h>

#include "core/base/paths.h"
#include "core/base/strutil.h"
#include "core/base/text.h"
#include "core/elements/owned.h"
#include "core/elements/propertytext.h"
#include "forestdata/codelists/tables/orazaz.h"
#include "forestdata/codelists/util/routines.h"
#include "forestdata/inventory/unit/lesnicelek.h"
#include "forestdata/inventory/unit/plansource.h"
#include "forestdata/inventory/unit/programfolder.h"
#include "forestdata/records/model/records.h"
#include "platform/services.h"
#include "platform/ui.h"
#include "tables/database.h"
#include "tables/errors.h"
#include "tables/field.h"
#include "tables/query.h"

namespace sulka {

namespace {

using C = KevConv;
constexpr C kZazTxt = C::Text, kZazInt = C::Integer, kZazReal = C::Real, kZazDigits = C::DigitsToInt;

// One map per record class, except that TEtaz has two. A second text names the property where it
// differs from the column, as PSK goes into PSK_Nactene, which the readers then use as a key.
std::vector<KevFieldMap> BuildZazMaps() {
  return {
      PlanDbMap("T_POR", "TPorost",
                {{"POR", "", kZazTxt, true}, {"MAJ_KOD", "", kZazTxt}, {"PAS_OHR", "", kZazTxt}, {"LES_OBL", "", kZazTxt, true},
                 {"SDR_POR", "", kZazTxt}, {"OLH", "OLH_98", kZazTxt}, {"HIST_ROZD", "", kZazTxt}, {"HIST_LHC", "", kZazDigits},
                 {"HIST_LHPOD", "", kZazTxt}}),
      PlanDbMap("T_PSK", "TPorostniSkupina",
                {{"PSK", "PSK_Nactene", kZazTxt}, {"PSK_P0", "", kZazReal}, {"PSK_V", "", kZazReal}, {"PSK_P", "", kZazReal, true},
                 {"KVAL_P", "", kZazDigits}, {"LES_URAD", "", kZazInt, true}, {"SLT", "", kZazTxt}, {"LT", "", kZazTxt, true}, {"TER_TYP", "", kZazTxt},
                 {"PRIB_VZD", "", kZazInt}, {"KU_KOD", "", kZazInt}, {"PSK_TEXT", "", kZazTxt}, {"HOSP_ZP", "", kZazDigits}}),
      PlanDbMap("T_ETAZ", "TEtaz",
                {{"ETAZ", "ETAZ_nactene", kZazTxt}, {"ETAZ_PS", "", kZazReal}, {"ETAZ_PP", "", kZazReal}, {"HS", "", kZazInt}, {"OBMYTI", "", kZazInt},
                 {"OBN_DOBA", "", kZazInt}, {"VEK", "", kZazInt}, {"ZAKM", "", kZazInt}, {"M_Z_ZASOBY", "", kZazInt}, {"HOSP_TV", "", kZazTxt},
                 {"PRO_P", "", kZazReal}, {"PRO_NAL", "", kZazTxt}, {"PRO_POC", "", kZazInt}, {"TV_P", "", kZazReal}, {"TV_NAL", "", kZazTxt},
                 {"TV_POC", "", kZazInt}, {"TO_P", "", kZazReal}, {"TO_NAL", "", kZazTxt}, {"TO_DUVOD", "", kZazTxt}, {"TO_ZPUSOB", "", kZazTxt},
                 {"TVYB_P", "", kZazReal}, {"TVYB_NAL", "", kZazTxt}, {"M_TEZ_PROC", "", kZazInt}, {"ODVOZ_TEZ", "", kZazTxt},
                 // The management set of the storey, where the database keeps one.
                 {"MZD", "MZDs", kZazTxt, true, true}}),
      // Read after the afforestation rows, whose kind and area they set.
      PlanDbMap("T_ETAZ_ZAL", "TEtaz", {{"ZAL_DRUH", "", kZazTxt, true}, {"ZAL_P", "", kZazReal, true}}),
      PlanDbMap("T_DREVIN", "TDrevina",
                {{"DR_ZKR", "", kZazTxt, true}, {"PROC_SOUS", "", kZazInt}, {"DR_PUVOD", "", kZazTxt}, {"ZAST", "", kZazInt}, {"VYSKA", "", kZazInt},
                 {"TLOUSTKA", "", kZazInt}, {"BON_R", "", kZazDigits}, {"BON_A", "", kZazInt, true}, {"GEN_KLAS", "", kZazTxt},
                 {"VYB_STR", "", kZazTxt}, {"DR_ZAS_HA", "", kZazInt, true}, {"DR_ZAS_CEL", "", kZazInt, true}, {"IMISE", "", kZazTxt, true},
                 {"DR_KVAL", "", kZazTxt}, {"DR_TV", "", kZazInt, true}, {"DR_TO", "", kZazInt, true}, {"DR_TVYB", "", kZazInt},
                 {"DR_ZAS_TAB", "ZAS_TAB_HA", kZazInt, true}}),
      PlanDbMap("T_ZAL_DR", "TZalesneni", {{"ZAL_DR", "", kZazTxt, true}, {"ZAL_DR_P", "", kZazInt}}),
      PlanDbMap("T_POSKOZ", "TPoskozeni", {{"POSKOZ_D", "", kZazTxt, true}, {"POSKOZ_R", "", kZazInt}}),
      PlanDbMap("T_BZL", "TBezlesi",
                {{"BZL", "", kZazInt, true}, {"KU_KOD", "", kZazInt}, {"LES_URAD", "", kZazDigits, true}, {"BZL_P0", "", kZazReal},
                 {"BZL_V", "", kZazReal}, {"BZL_P", "", kZazReal}, {"KVAL_P", "", kZazDigits}, {"BZL_VYUZ", "", kZazTxt}, {"BZL_DRUH", "", kZazTxt}}),
      PlanDbMap("T_JP", "TJinyPozemek",
                {{"JP", "", kZazInt, true}, {"KU_KOD", "", kZazInt}, {"LES_URAD", "", kZazInt, true}, {"JP_P0", "", kZazReal}, {"JP_V", "", kZazReal},
                 {"JP_P", "", kZazReal}, {"KVAL_P", "", kZazInt}, {"JP_DRUH", "", kZazTxt}, {"JP_VYUZ", "", kZazTxt}}),
  };
}

// An unknown table name raises instead of giving an empty map, so a misspelt name cannot pass as a
// row without fields. "T_ETAZ_ZAL" is a map name only; its columns are read from T_ETAZ rows.
const KevFieldMap& ZazMapOf(std::string_view table) {
  for (const KevFieldMap& m : StateForestFieldMaps())
    if (m.Name == table) return m;
  RaiseDatabaseError(fmt::format("Tabulka {} nemá popis kolonek.", table));
}

// Blanks around the text are cut, so padding gets neither into record names nor into the keys of
// deeper queries.
std::string ZazText(const Query& q, std::string_view column) { return TrimSpaces(q.FieldByName(column).AsString()); }

using Conditions = std::vector<std::pair<std::string, TableValue>>;

// Prepares and opens the query on "ZAZ_ORAC": the select line, the
// conditions joined by ")and(", the order of its key columns.
Query& Run(Query& q, const std::string& select, const Conditions& conditions, const std::string& order) {
  // Ends the query's former result, so a loop must not run its own query again inside its body;
  // the nested readers use a different one per level.
  q.Close();
  q.SetDatabaseName("ZAZ_ORAC");
  // For LHC_ID and ODD this gives "where (LHC_ID=:lhc_id)and(ODD=:odd)". The values travel as
  // parameters. At least one condition is needed, as an empty list would leave bare brackets.
  std::string where = "where (";
  for (size_t i = 0; i < conditions.size(); ++i)
    where += (i ? ")and(" : "") + conditions[i].first + "=:" + AsciiLowerCase(conditions[i].first);
  q.SQL() = {select, where + ")", "order by " + order};
  q.ClearParams();
  for (const auto& [column, value] : conditions) q.SetParam(AsciiLowerCase(column), value);
  q.Open();
  q.First();
  return q;
}

// Turns a missing query into a database error, so the callers can use the reference without a
// test.
Query& Named(TFOraZAZ& form, std::string_view name) {
  Query* q = form.PlanQuery(name);
  if (!q) RaiseDatabaseError(fmt::format("Dotaz {} chybí.", name));
  return *q;
}

// Keeps the element's name through a designation's setter: later rows of
// the same key find it by that name.
void SetKeepingName(TObecnyLesniPrvek& e, std::string_view property, const std::string& value) {
  const std::string name = e.GetName();
  SetPropTextByName(&e, property, value);
  e.SetName(name);
}

// Writes ORG_UR1 to ORG_UR3 into the list's first three places.
void ReadZazOrgLevels(const Query& q, TPorost& stand) {
  TOrg_UrovenMN* list = stand.GetOrg_UrovenMN();
  for (int level = 1; level <= 3; ++level) {
    const std::string text = ZazText(q, fmt::format("ORG_UR{}", level));
    // Adds a level only while the list is too short: an empty list grows to three. A second row of
    // the same stand finds three already and overwrites their numbers.
    if (list->GetPocetPrvku() < level) list->SetNovyPrvekVzdy(text);
    if (auto* l = dynamic_cast<TOrg_Uroven*>(list->GetElement(level - 1))) l->ORG_UROVEN = DigitsToInt(text);
  }
}

// Fills a storey from the current row of the storey query, then its species, their damage and its
// afforestation. The row is read once more at the end, so the caller's query must still stand on
// it; the queries run here are others.
void ReadZazStorey(TFOraZAZ& form, const Conditions& groupKey, Query& row, TEtaz& storey) {
  PlanDbReadRow(row, ZazMapOf("T_ETAZ"), storey);
  SetKeepingName(storey, "ETAZ", NormalizeOznaceniNoZero(storey.ETAZ_nactene));
  Conditions key = groupKey;
  // The text as read is the key, not the normalised designation set above, because the deeper
  // tables are searched by what the database holds.
  key.emplace_back("ETAZ", storey.ETAZ_nactene);
  for (Query& q = Run(Named(form, "QuDrevina"), "select * from T_DREVIN ", key, "DR_ZKR"); !q.Eof(); q.Next()) {
    auto& sp = PlanDbSelectOrCreate<TDrevina>(storey.GetDrevinaMN(), ZazText(q, "DR_ZKR"));
    PlanDbReadRow(q, ZazMapOf("T_DREVIN"), sp);
    // A copy for each species; the storey's own key must stay unextended for the afforestation
    // query below.
    Conditions damageKey = key;
    damageKey.emplace_back("DR_ZKR", ZazText(q, "DR_ZKR"));
    // Damage rows belong to a species together with its share, and the share is passed on as the
    // field's own value rather than as text.
    damageKey.emplace_back("PROC_SOUS", q.FieldByName("PROC_SOUS").Value());
    for (Query& d = Run(Named(form, "QuSkody"), "select * from T_POSKOZ", damageKey, "POSKOZ_D"); !d.Eof(); d.Next())
      PlanDbReadRow(d, ZazMapOf("T_POSKOZ"), PlanDbSelectOrCreate<TPoskozeni>(sp.GetPoskozeniMN(), ZazText(d, "POSKOZ_D")));
  }
  for (Query& q = Run(Named(form, "QuDrev_Zales"), "select * from T_ZAL_DR", key, "ZAL_DR"); !q.Eof(); q.Next())
    PlanDbReadRow(q, ZazMapOf("T_ZAL_DR"), PlanDbSelectOrCreate<TZalesneni>(storey.GetZalesneniMN(), ZazText(q, "ZAL_DR")));
  PlanDbReadRow(row, ZazMapOf("T_ETAZ_ZAL"), storey);
}

// Called once per T_POR row. Rows with the same POR but another MAJ_KOD arrive with the same
// stand, so their groups and land gather under one record, while mapped fields take the later
// row's values.
void ReadZazStand(TFOraZAZ& form, const Conditions& standKeyIn, Query& row, TPorost& stand) {
  PlanDbReadRow(row, ZazMapOf("T_POR"), stand);
  ReadZazOrgLevels(row, stand);
  // Appended, not assigned: a stand made of two rows keeps both texts.
  stand.POR_TEXT.push_back(ZazText(row, "POR_TEXT"));
  Conditions key = standKeyIn;
  // Limits the queries below to this row's part of the stand; without it a stand of two rows would
  // read the children of both each time.
  key.emplace_back("MAJ_KOD", ZazText(row, "MAJ_KOD"));
  for (Query& q = Run(Named(form, "QuPorost_Skup"), "select * from T_PSK ", key, "PSK"); !q.Eof(); q.Next()) {
    auto& group = PlanDbSelectOrCreate<TPorostniSkupina>(stand.GetPorostniSkupinaMN(), ZazText(q, "PSK"));
    PlanDbReadRow(q, ZazMapOf("T_PSK"), group);
    Conditions groupKey = key;
    groupKey.emplace_back("PSK", group.PSK_Nactene);
    for (Query& e = Run(Named(form, "QuEtaz"), "select * from T_ETAZ ", groupKey, "ETAZ"); !e.Eof(); e.Next())
      ReadZazStorey(form, groupKey, e, PlanDbSelectOrCreate<TEtaz>(group.GetEtazMN(), ZazText(e, "ETAZ")));
    // Done after the storey loop, so the property is read from a group whose storeys are in place.
    // The kept name lets a later row of the stand find this group again.
    SetKeepingName(group, "PSK", GetPropTextByName(&group, "PSKzEtaziProKont1"));
  }
  // At most one row is used, the first by ZVL_STATUT; with none the stand's value is left alone.
  if (Query& q = Run(Named(form, "QuZvl_ST"), "select * from T_ZVS ", key, "ZVL_STATUT"); !q.Eof())
    SetPropTextByName(&stand, "ZVL_STATUT", ZazText(q, "ZVL_STATUT"));
  for (Query& q = Run(Named(form, "QuPrekryv"), "select * from T_KATEG ", key, "PORADI"); !q.Eof(); q.Next()) {
    auto& k = PlanDbSelectOrCreate<TKategorie1>(stand.GetKategorie1MN(), ZazText(q, "KATEGORIE"));
    k.RId = DigitsToInt(ZazText(q, "PORADI"));
    SetPropTextByName(&k, "KATEGORIE", ZazText(q, "KATEGORIE"));
    // Belongs to the stand, not to the category, so each row overwrites it and the one with the
    // last PORADI stays.
    stand.KAT_SPEC = DigitsToInt(ZazText(q, "KAT_SPEC"));
  }
  for (Query& q = Run(Named(form, "QuBezlesi"), "select * from T_BZL ", key, "BZL"); !q.Eof(); q.Next())
    PlanDbReadRow(q, ZazMapOf("T_BZL"), PlanDbSelectOrCreate<TBezlesi>(stand.GetBezlesiMN(), ZazText(q, "BZL")));
  for (Query& q = Run(Named(form, "QuJine_Poz"), "select * from T_JP", key, "JP"); !q.Eof(); q.Next())
    PlanDbReadRow(q, ZazMapOf("T_JP"), PlanDbSelectOrCreate<TJinyPozemek>(stand.GetJinyPozemekMN(), ZazText(q, "JP")));
}

}  // namespace

// Built at the first call and kept to the end of the program, so references from ZazMapOf stay
// valid.
const std::vector<KevFieldMap>& StateForestFieldMaps() {
  static const std::vector<KevFieldMap> maps = BuildZazMaps();
  return maps;
}

// Raises when the code and id match no row, before anything in lhc is changed.
void NactiLHC_ZAZ(TLHC& lhc, Query& query, int64_t kod, int64_t lhcId) {
  Run(query, "select * from T_LHC ", {{"LHC_KOD", kod}, {"LHC_ID", lhcId}}, "LHC_KOD");
  if (query.Eof()) RaiseDatabaseError(fmt::format("LHC {} s ID {} v databázi státních lesů není.", kod, lhcId));
  lhc.LHC_KOD = int32_t(query.FieldByName("LHC_KOD").AsInteger());
  lhc.LHC_KOD_ID = int32_t(query.FieldByName("LHC_ID").AsInteger());
  SetPropTextByName(&lhc, "LHC_NAZ", ZazText(query, "LHC_NAZ"));
  query.Close();
}

// Opens the compartment query and leaves it open on its first row, where NactiOddeleni_ZAZ takes
// over. The returned list is just the numbers for display and choice.
std::vector<std::string> OtevriOddeleni_ZAZ(TFOraZAZ& form, int64_t lhcId) {
  Query& q = form.Qu_ODD();
  q.Close();
  q.SetDatabaseName("ZAZ_ORAC");
  q.SQL() = {"select * from T_ODD ", "where ((LHC_ID=:lhc_id)and(ODD<>0))", "order by ODD"};
  q.ClearParams();
  q.SetParam("lhc_id", lhcId);
  q.Open();
  std::vector<std::string> list;
  for (q.First(); !q.Eof(); q.Next()) {
    const int32_t odd = DigitsToInt(KeepDigitsOrZero(ZazText(q, "ODD")));
    // Rows come ordered by ODD, so comparing with the last entry is enough to drop repeats: 1, 1,
    // 2 gives "1" and "2".
    if (odd != 0 && (list.empty() || list.back() != std::to_string(odd))) list.push_back(std::to_string(odd));
  }
  // The loop above ran to the end; without going back the first load would find no compartment.
  q.First();
  return list;
}

// Loads the compartment under the cursor and leaves the cursor on the next one. Gives nullptr when
// the query is closed or at its end; otherwise the caller owns the record.
TOddeleni* NactiOddeleni_ZAZ(TFOraZAZ& form, int64_t lhcId) {
  Query& oddQuery = form.Qu_ODD();
  if (!oddQuery.Active() || oddQuery.Eof()) return nullptr;
  // Held by an owner until the end, so a database error in a deeper query does not leak the
  // half-built compartment.
  Owned<TOddeleni> pending = MakeOwned<TOddeleni>();
  TOddeleni& odd = *pending;
  const int64_t number = oddQuery.FieldByName("ODD").AsInteger();
  odd.SetName(std::to_string(number));
  odd.SetODD(int32_t(number));
  // Several rows of one compartment stand for one compartment.
  while (!oddQuery.Eof() && oddQuery.FieldByName("ODD").AsInteger() == number) oddQuery.Next();
  // The cursor has already left this compartment's rows, so everything below works from the saved
  // number.
  const Conditions compartment = {{"LHC_ID", lhcId}, {"ODD", number}};
  for (Query& d = Run(form.Qu_DIL(), "select * from T_DIL ", compartment, "DIL"); !d.Eof(); d.Next()) {
    const std::string dilKey = ZazText(d, "DIL");
    auto& dil = PlanDbSelectOrCreate<TDilec>(odd.GetDilecMN(), dilKey);
    SetKeepingName(dil, "DIL", dilKey);
    Conditions standKey = compartment;
    standKey.emplace_back("DIL", dilKey);
    // Ordering by POR first brings the rows of one stand together, and the select-or-create below
    // gives them the same record.
    for (Query& p = Run(Named(form, "QuPorost"), "select * from T_POR ", standKey, "POR, MAJ_KOD"); !p.Eof(); p.Next()) {
      Conditions key = standKey;
      key.emplace_back("POR", ZazText(p, "POR"));
      ReadZazStand(form, key, p, PlanDbSelectOrCreate<TPorost>(dil.GetPorostMN(), ZazText(p, "POR")));
    }
  }
  odd.PrepareCurrentPath();
  return pending.release();
}

// ---------------------------------------------------------------------------
// The forest unit's source

namespace {

// The two whole numbers after "ZAZ-Oracle" in a folder text (the unit's
// code and id), when a script names them there.
bool KeyInFolderText(const std::string& text, int64_t& kod, int64_t& id) {
  const size_t at = text.find("ZAZ-Oracle");
  if (at == std::string::npos) return false;
  std::vector<int64_t> numbers;
  std::string digits;
  // Starts after the ten characters of the marker and runs one step past the text, so that a
  // number standing at the very end is closed too.
  for (size_t i = at + 10; i <= text.size(); ++i) {
    if (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
      digits += text[i];
    } else if (!digits.empty()) {
      // Runs of 18 or more digits are dropped, which keeps stoll within its range.
      if (digits.size() < 18) numbers.push_back(std::stoll(digits));
      digits.clear();
    }
  }
  if (numbers.size() < 2) return false;
  kod = numbers[0];
  id = numbers[1];
  return true;
}

// LoadHeader has to come first: it connects, chooses the unit and opens the cursor that Rewind,
// AtEnd and NextCompartment share.
class StateForestSource : public TPlanDataSource {
 public:
  void LoadHeader(TLesniCelek& unit) override {
    // Stays false on a cancelled dialog and on an error, so both leave the source unopened.
    open_ = false;
    TLHC& lhc = *unit.GetLHC();
    // The unit's window going back to an earlier compartment reloads the
    // chosen unit: its key is not asked again.
    if (!chosen_) {
      // The record's own key is the default, the folder text may replace it, and the dialog, where
      // one is provided, has the last word.
      kod_ = lhc.LHC_KOD;
      id_ = lhc.LHC_KOD_ID;
      KeyInFolderText(unit.ZkoumanyAdresar(), kod_, id_);
      if (const auto& ask = Services().Get<PlanDbWindowsService>().Key) {
        TFVybLHCID dialog;
        dialog.ELHC_KOD = std::to_string(kod_);
        dialog.ELHC_KOD_ID = std::to_string(id_);
        dialog.Show();
        // Leaving here keeps chosen_ false, so the next load asks again.
        if (!ask(dialog) || !dialog.Result) return;
        kod_ = dialog.Kod();
        id_ = dialog.KodId();
      }
    }
    try {
      // A live connection is used again on a reload; a lost one is replaced by a new form.
      if (!form_ || !form_->ZAZ_Database().Connected()) {
        form_ = MakeOwned<TFOraZAZ>();
        const PlanDbAlias settings =
            PlanDbAlias::Load("ZAZ_ORAC", InventoryProgramFolder() + "zaz.ini", GetWindowsDir() + "/hesla.ini");
        Database& db = form_->ZAZ_Database();
        settings.Apply(db);
        // Set after Apply, so that the alias name and the read-only mode hold over the loaded
        // settings, and before Connect, which uses them.
        db.SetAliasName("ZAZ");
        db.ReadOnly = true;
        db.Connect();
      }
      NactiLHC_ZAZ(lhc, Named(*form_, "QuNact"), kod_, id_);
      form_->LHC_ID = std::to_string(id_);
      for (const std::string& odd : OtevriOddeleni_ZAZ(*form_, id_)) unit.AddToSeznamOddeleni(odd);
      open_ = true;
      // Set only after the unit has been read, so a key that failed is not kept as the choice.
      chosen_ = true;
    } catch (const EDatabaseError& e) {
      Report(std::string("LHC státních lesů nelze načíst. ") + e.what(), MsgKind::Error);
    }
  }
  // Empty because LoadHeader has already put the compartments into the unit's list.
  std::vector<std::string> CompartmentList(TLesniCelek&) override { return {}; }
  void Rewind(TLesniCelek&) override {
    if (open_) form_->Qu_ODD().First();
  }
  // open_ is tested first, because form_ may not exist before a successful LoadHeader.
  bool AtEnd(TLesniCelek&) override { return !open_ || form_->Qu_ODD().Eof(); }
  bool Opened(TLesniCelek&) override { return open_; }
  TOddeleni* NextCompartment(TLesniCelek&, bool) override {
    try {
      return NactiOddeleni_ZAZ(*form_, id_);
    } catch (const EDatabaseError& e) {
      Report(std::string("Oddělení nelze načíst. ") + e.what(), MsgKind::Error);
      // Makes AtEnd true, so a caller's loop ends after the failed compartment instead of going on
      // to the next.
      open_ = false;
      return nullptr;
    }
  }
  std::string LoadedText() const override { return "Z kevu 98 načteno oddělení "; }

 private:
  // Holds the connection and the queries; it outlives a single load so that a reload need not
  // connect again.
  Owned<TFOraZAZ> form_;
  int64_t kod_ = 0, id_ = 0;
  bool open_ = false;
  bool chosen_ = false;
};

}  // namespace

std::unique_ptr<TPlanDataSource> MakeStateForestSource(TLesniCelek&) { return std::make_unique<StateForestSource>(); }

}  // namespace sulka
