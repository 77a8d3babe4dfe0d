/*
 * Code lists travel here in both directions between the Kev 98 tables and the holders in memory.
 * For the table-based holder only table objects are passed on; for the set-based holder each table
 * row becomes a new element whose properties are set by name, and the way back empties a table and
 * appends one row per element. Loading opens a table just for the loop and closes it again if it
 * was closed before, while writing leaves the tables open. Optional columns and files are tested
 * before use, and cadastral names and stand-group lists come from separate tables opened
 * read-only.
 */
#include "forestdata/inventory/kev98/codelists.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "core/base/strutil.h"
#include "core/elements/propertytext.h"
#include "forestdata/codelists/base/lesniprvek.h"
#include "forestdata/codelists/codes/ciselnik.h"
#include "forestdata/codelists/tables/ownerrows.h"
#include "forestdata/codelists/tables/planrows.h"
#include "forestdata/codelists/tables/plansets.h"
#include "forestdata/inventory/kev98/datamodule.h"
#include "forestdata/codelists/util/routines.h"
#include "forestdata/inventory/kev98/kevtables.h"
#include "forestdata/inventory/kev98/upgrade.h"
#include "forestdata/inventory/unit/programfolder.h"
#include "forestdata/records/model/records.h"
#include "platform/ui.h"
#include "tables/errors.h"
#include "tables/field.h"
#include "tables/table.h"

namespace sulka {
namespace {

// The holder's table and the data module's component that stands for it.
const std::pair<CodeTable, std::string_view> kCodeTables[] = {
    {CodeTable::Tb_PorPO, "Tb_PorPO"},       {CodeTable::Tb_PorPP, "Tb_PorPP"},
    {CodeTable::Tb_PorPR, "Tb_PorPR"},       {CodeTable::Tb_PorNPP, "Tb_PorNPP"},
    {CodeTable::Tb_PorNPR, "Tb_PorNPR"},     {CodeTable::Tb_PorSCHU, "Tb_PorSCHU"},
    {CodeTable::Tb_PorEVL, "Tb_PorEVL"},     {CodeTable::Tb_PorNP, "Tb_PorNP"},
    {CodeTable::Tb_PorCHKO, "Tb_PorCHKO"},   {CodeTable::Tb_PorKtg, "TB_PorKtg"},
    {CodeTable::Tb_PorZvl, "Tb_PorZvl"},     {CodeTable::Tb_HS, "TB_HS"},
    {CodeTable::Tb_LT, "Tb_LT"},             {CodeTable::Tb_SLT, "Tb_SLT"},
    {CodeTable::Tb_Ktg, "Tb_kategorie"},     {CodeTable::Tb_PorKtg1, "TB_porKTG1"},
    {CodeTable::tb_PLT_LT, "Tb_PLT_LT"},     {CodeTable::Tb_PorZvlSt, "Tb_porZvlSt"},
    {CodeTable::tb_nal, "Tb_Nal"},           {CodeTable::tb_tvar, "Tb_tvar"},
    {CodeTable::tb_HZ, "TB_HZ"},             {CodeTable::tb_ZJZ, "TB_ZJZ"},
    {CodeTable::tb_ZVL_Stat, "Tb_Zvl_Stat"}, {CodeTable::tb_Druh_vla, "Tb_DRUH_VLA"},
    {CodeTable::Tb_PaOh, "Tb_paoh"},         {CodeTable::tb_LeOb98, "Tb_leob98"},
    {CodeTable::tb_LeOb99, "Tb_leob99"},     {CodeTable::tb_sdr_por, "Tb_sdr_por"},
    {CodeTable::tb_Druh_poz, "Tb_druh_poz"}, {CodeTable::tb_Pot_vla, "Tb_pot_vla"},
    {CodeTable::tb_TeTy1, "Tb_tety1"},       {CodeTable::tb_LDU, "TB_LDU"},
    {CodeTable::tb_Kval_P, "Tb_kval_p"},     {CodeTable::tb_Duv_tezb, "Tb_duv_tezb"},
    {CodeTable::tb_Druh_Zal, "Tb_druh_zal"}, {CodeTable::tb_Dan, "Tb_dan"},
    {CodeTable::tb_Majetky, "TB_Majetky"},   {CodeTable::tb_Katastry, "TB_KATAStry"},
    {CodeTable::tb_OLH, "TB_OLH"},           {CodeTable::tb_genKl, "TB_GenKL"},
    {CodeTable::tb_imise98, "tb_imise98"},   {CodeTable::tb_imise99, "TB_Imise99"},
    {CodeTable::Tb_puvod, "Tb_Puvod"},       {CodeTable::tb_posk, "TB_POSK"},
    {CodeTable::tb_DrevCis, "Tb_DrevCis"},   {CodeTable::Tb_OrgUr1, "TB_OrgUr1"},
    {CodeTable::Tb_OrgUr2, "TB_OrgUr2"},     {CodeTable::Tb_OrgUr3, "Tb_OrgUr3"},
    {CodeTable::TB_Mel_Drev, "TB_MEL_DREV"}, {CodeTable::TB_Cis_Bezl, "Tb_CIS_BEZL"},
    {CodeTable::TB_Cis_Jine, "TB_Cis_Jine"}, {CodeTable::TB_Zp_TEZBY, "Tb_ZP_TEZBY"},
    {CodeTable::TB_ODVOZ_TEZ, "Tb_ODVOZ_TEZ"}, {CodeTable::Tb_RustTab, "Tb_RustTab"},
};

// Columns that some tables lack are tested with FindField before this is called, because the
// look-up by name here expects the column to exist.
std::string CodeListText(Table& t, std::string_view column) { return TrimSpaces(t.FieldByName(column).AsString()); }

// Opens a management-set table of the module for one load and leaves it as
// it was found.
class OpenedForLoad {
 public:
  // The state is noted before opening, so a table the module already holds open is neither opened
  // twice nor closed at the end of the load.
  explicit OpenedForLoad(Table& t) : t_(t), wasActive_(t.Active()) {
    if (!wasActive_) t_.Open();
  }
  // Running as a destructor, this also closes the table when a row or column raises halfway
  // through a load. Only open or closed is put back, not the current row.
  ~OpenedForLoad() {
    if (!wasActive_) t_.Close();
  }
  // A copy would carry the same wasActive_ and close the table while the first object's load still
  // reads it.
  OpenedForLoad(const OpenedForLoad&) = delete;
  OpenedForLoad& operator=(const OpenedForLoad&) = delete;

 private:
  Table& t_;
  bool wasActive_;
};

// The new element is fetched back as the set's current one, so nothing may move the set between
// the two calls. The result is null when the element is of another type.
TObecnyLesniPrvek* NewRow(TLesniMnozina& set, const std::string& name) {
  set.SetNovyPrvekVzdy(name);
  return dynamic_cast<TObecnyLesniPrvek*>(set.GetAktualniPrvek());
}

// A null row is ignored, so loaders can pass on what NewRow returned without testing it for every
// property.
void PutCodeListValue(TObecnyLesniPrvek* row, std::string_view prop, const std::string& value) {
  if (row) SetPropTextByName(row, prop, value);
}

// The holder's set, made and added when the holder has none (a file-backed
// set is absent after its file failed to load).
template <class M>
M* SetOf(TCiselFenra& fenra, ElementRef<M>& ref) {
  // A set already there is returned with whatever it holds; callers that must not double its rows
  // check the count themselves.
  if (M* m = ref.get()) return m;
  auto* m = new M();
  fenra.SetNextElement(m);
  // Adding the element may already have filled ref; it is assigned here only when it is still
  // empty, so that the next call finds this set instead of making another.
  if (!ref.get()) ref = m;
  return m;
}

// A table of the management-set folder opened on its own for one load.
bool OpenPhsTable(Table& t, TOvr98& dm, std::string_view file) {
  // A missing file gives false and leaves t untouched, while a file that is there but cannot be
  // opened raises. The caller has to handle both.
  const std::string folder = dm.DejAdresarPHS();
  if (!KevTableExists(folder, file)) return false;
  t.SetTableName(KevTablePath(folder, file));
  t.ReadOnly = true;
  t.Open();
  return true;
}

// Each table row first becomes one element with its species and forest types still packed into
// "$"-separated lists; the lists are expanded at the end.
void LoadMinimumShares(TMZDHospSoubMN& set, Table& t) {
  OpenedForLoad open(t);
  for (t.First(); !t.Eof(); t.Next()) {
    const int32_t cislo = static_cast<int32_t>(t.FieldByName("Cislo_HS").AsInteger());
    const int32_t mzd = static_cast<int32_t>(t.FieldByName("MZD").AsInteger());
    // The first species starts the list and empty columns after it add nothing: "BK", "", "JD" in
    // MEL_DR1 to MEL_DR3 give "BK$JD".
    std::string dreviny = CodeListText(t, "MEL_DR1");
    for (int i = 2; i <= 10; ++i) {
      const std::string dr = CodeListText(t, fmt::format("MEL_DR{}", i));
      if (!dr.empty()) dreviny += "$" + dr;
    }
    set.SetNovyPrvekVzdy(std::to_string(cislo) + " - " + std::to_string(mzd));
    auto* row = dynamic_cast<TMZDHospSoub*>(set.GetAktualniPrvek());
    if (!row) continue;
    row->CISLO_HS = cislo;
    row->MZD = mzd;
    row->DR_ZKR = dreviny;
    row->LT_SLT = MzdLtSlt(t.FieldByName("LT").AsString());
  }
  // Expansion waits until the table has been read, as it works on the set and not on a single row.
  set.RozvinSeznamy();
}

void LoadThinning(TProbirkaPhsMN& set, TOvr98& dm) {
  // Entry i covers the ages 6 + 5i to 10 + 5i, so 0 is 06_10 and 18 is 96_100. The order must
  // stay, since the same i picks the ProcTV element the value goes to.
  static constexpr const char* kOlderColumns[TProbirkaPhs::kSloupcu] = {
      "Proc06_10", "Proc11_15", "Proc16_20", "Proc21_25", "Proc26_30", "Proc31_35", "Proc36_40",
      "Proc41_45", "Proc46_50", "Proc51_55", "Proc56_60", "Proc61_65", "Proc66_70", "Proc71_75",
      "Proc76_80", "Proc81_85", "Proc86_90", "Proc91_95", "Proc96_100"};
  // The try spans the opening and the loop, so a missing column ends the step just as an
  // unreadable file does. Rows added before that point remain in the set.
  try {
    Table t;
    if (!OpenPhsTable(t, dm, "Probir.DB")) return;
    // An older table names its columns by the age span they cover.
    const bool current = t.FindField("ProcTV1") != nullptr;
    for (t.First(); !t.Eof(); t.Next()) {
      const std::string drevina = CodeListText(t, "DREVINA");
      set.SetNovyPrvekVzdy(drevina);
      auto* row = dynamic_cast<TProbirkaPhs*>(set.GetAktualniPrvek());
      if (!row) continue;
      row->Drevina = drevina;
      row->Podminka = CodeListText(t, "PODMINKA");
      for (int i = 0; i < TProbirkaPhs::kSloupcu; ++i) {
        // The current columns count from 1 and the array from 0: i = 4 reads ProcTV5, or Proc26_30
        // in an older table.
        const std::string column = current ? fmt::format("ProcTV{}", i + 1) : std::string(kOlderColumns[i]);
        row->ProcTV[static_cast<size_t>(i)] = static_cast<int32_t>(t.FieldByName(column).AsInteger());
      }
    }
  } catch (const std::exception&) {
    // The thinning table is the management-set program's addition; without a
    // readable one the thinning comes from the built-in table.
  }
}

// The element is named by code and text together, while Kod and Popis keep them apart for writing
// back.
void LoadOrgLevel(TLesniMnozina& set, Table& t) {
  OpenedForLoad open(t);
  for (t.First(); !t.Eof(); t.Next()) {
    const std::string kod = CodeListText(t, "KOD"), popis = CodeListText(t, "POPIS");
    TObecnyLesniPrvek* row = NewRow(set, kod + " - " + popis);
    PutCodeListValue(row, "Kod", kod);
    PutCodeListValue(row, "Popis", popis);
  }
}

}  // namespace

// The holder receives pointers to the module's own tables, so the module must live as long as the
// holder uses them. Being closed keeps back only tables of the program's code-list database; a
// closed table of another database is still handed over.
void InitFromOvr98(tciselnik& ciselnik, TOvr98& dm) {
  for (const auto& [table, component] : kCodeTables) {
    Table* t = dm.FindComponent(component);
    if (!t) continue;
    // A program code list the module could not open was told when the
    // source opened; handed over closed it would fail every look-up, so
    // the holder keeps its own (which answers without a text).
    if (!t->Active() && t->DatabaseName() == dm.Db_cisel98.DatabaseName()) continue;
    ciselnik.SetTable(table, t);
  }
}

// Built from the same array as the hand-over, so both agree on the tables. A table is listed even
// when the module has no such component.
std::vector<CodeTable> Ovr98CodeTables() {
  std::vector<CodeTable> tables;
  for (const auto& [table, component] : kCodeTables) tables.push_back(table);
  return tables;
}

// Traced on "4S  4K,5B X": the two blanks give one "$", the comma another, the last blank a third,
// making "4S$4K$5B$X", and the ending is cut to leave "4S$4K$5B". A comma ends a run of blanks, so
// a comma followed by a blank gives two "$".
std::string MzdLtSlt(std::string_view lt) {
  std::string out;
  bool blank = false;
  for (char c : TrimSpaces(lt)) {
    if (c == ' ') {
      if (!blank) out.push_back('$');
      blank = true;
      continue;
    }
    blank = false;
    out.push_back(c == ',' ? '$' : c);
  }
  // Only an X standing as its own last entry goes: "4X" and a lone "X" stay as they are.
  if (out.size() >= 2 && out.compare(out.size() - 2, 2, "$X") == 0) out.resize(out.size() - 2);
  return out;
}

void NactiCiselniky_DB98(TCiselFenra& fenra, TOvr98& dm) {
  // The count test keeps a second load from doubling the managers, and leaves alone those the
  // holder got from elsewhere.
  if (TLesniMnozina* olh = SetOf(fenra, fenra.OLHMN); olh->GetPocetPrvku() == 0) {
    Table& t = dm.Component("TB_OLH");
    OpenedForLoad open(t);
    for (t.First(); !t.Eof(); t.Next()) {
      const std::string kod = CodeListText(t, "KOD");
      TObecnyLesniPrvek* row = NewRow(*olh, kod);
      PutCodeListValue(row, "KOD", kod);
      PutCodeListValue(row, "JMENO", CodeListText(t, "POPIS"));
      // The licence number is under either of two column names, CIS_LIC taking precedence; with
      // neither, the property is left unset.
      if (t.FindField("CIS_LIC")) PutCodeListValue(row, "CIS_LIC", CodeListText(t, "CIS_LIC"));
      else if (t.FindField("OLH_LIC")) PutCodeListValue(row, "CIS_LIC", CodeListText(t, "OLH_LIC"));
    }
  }
  if (TLesniMnozina* hs = SetOf(fenra, fenra.CisHsMN); hs->GetPocetPrvku() == 0) {
    Table& t = dm.Component("TB_HS");
    OpenedForLoad open(t);
    // Looked up once before the loop, since the column is optional and its presence is the same
    // for every row.
    const bool dto = t.FindField("SEST_DTO") != nullptr;
    for (t.First(); !t.Eof(); t.Next()) {
      const std::string cislo = CodeListText(t, "Cislo_HS");
      TObecnyLesniPrvek* row = NewRow(*hs, cislo);
      PutCodeListValue(row, "CISLO_HS", cislo);
      PutCodeListValue(row, "NAZEV_HS", CodeListText(t, "NAZEV_HS"));
      PutCodeListValue(row, "OBMYTI", CodeListText(t, "OBMYTI"));
      PutCodeListValue(row, "OBN_DOBA", CodeListText(t, "OBN_DOBA"));
      // The table's POD_MEL_DR is the element's MZD; NactiCiselnikyHS_OLH writes it back under the
      // same pair of names.
      PutCodeListValue(row, "MZD", CodeListText(t, "POD_MEL_DR"));
      PutCodeListValue(row, "ODVOZ_TEZ", CodeListText(t, "ODVOZ_TEZ"));
      if (dto) PutCodeListValue(row, "JdeDoSestavDTO", CodeListText(t, "SEST_DTO"));
    }
  }
  // No test for an empty set here: each call appends the table's rows to what the set already
  // holds.
  LoadMinimumShares(*SetOf(fenra, fenra.MZDHospSoubMN), dm.Component("TB_MEL_DREV"));
  // Unlike the sets above, this one is not made when absent; the whole step is then skipped.
  if (TLesniMnozina* schu = static_cast<TLesniMnozina*>(fenra.CisSCHUMN.get())) {
    const std::string folder = dm.DejAdresarPHS();
    if (KevTableExists(folder, "CisSCHU.db")) {
      Table t;
      t.SetDatabaseName(folder);
      t.SetTableName("CisSCHU.db");
      t.ReadOnly = true;
      t.Open();
      for (t.First(); !t.Eof(); t.Next()) {
        // Reading the code as a number gives it one spelling, which the search for "0" below
        // relies on.
        const std::string kod = std::to_string(t.FieldByName("SCHU_KOD").AsInteger());
        const std::string nazev = CodeListText(t, "SCHU_NAZEV");
        TObecnyLesniPrvek* row = NewRow(*schu, kod + " - " + nazev);
        PutCodeListValue(row, "SCHU_KOD", kod);
        PutCodeListValue(row, "SCHU_NAZEV", nazev);
        PutCodeListValue(row, "SCHU_SML", CodeListText(t, "SCHU_SML"));
        PutCodeListValue(row, "SCHU_POPIS", CodeListText(t, "SCHU_POPIS"));
      }
    }
    // The search covers all elements of the set, including those from before this load, and runs
    // even when the file is missing. The row of code 0 is thus there either way, and a repeated
    // load does not add it again.
    bool hasZero = false;
    for (TElement* e : schu->Children())
      if (GetPropTextByName(e, "SCHU_KOD") == "0") hasZero = true;
    if (!hasZero) {
      TObecnyLesniPrvek* row = NewRow(*schu, "0 - Není SCHU");
      PutCodeListValue(row, "SCHU_KOD", "0");
      PutCodeListValue(row, "SCHU_NAZEV", "Není SCHU");
      PutCodeListValue(row, "SCHU_SML", "Není");
      PutCodeListValue(row, "SCHU_POPIS", "Plocha není součástí žádného smluvně chráněného území");
    }
  }
  // An organisation level is loaded only when the holder has a set for it.
  if (auto* o1 = static_cast<TLesniMnozina*>(fenra.OrgUr1MN.get())) LoadOrgLevel(*o1, dm.Component("TB_OrgUr1"));
  if (auto* o2 = static_cast<TLesniMnozina*>(fenra.OrgUr2MN.get())) LoadOrgLevel(*o2, dm.Component("TB_OrgUr2"));
  if (auto* o3 = static_cast<TLesniMnozina*>(fenra.OrgUr3MN.get());
      o3 && KevTableExists(dm.DejAdresarPHS(), "ORGUR3.DB")) {
    try {
      LoadOrgLevel(*o3, dm.Component("Tb_OrgUr3"));
    } catch (const std::exception&) {
      // The third organisation level is an addition of later data; older
      // sources without a readable table simply have two levels.
    }
  }
  LoadThinning(*SetOf(fenra, fenra.ProbirkaPhsMN), dm);
}

namespace {

// Closes the table, opens it exclusively and empties it.
void Reset(Table& t) {
  // The table must be closed while Exclusive and ReadOnly change, because the following Open
  // applies them. It is left open and empty, ready for the caller's Append.
  t.Close();
  t.Exclusive = true;
  t.ReadOnly = false;
  t.Open();
  t.EmptyTable();
}

void SetText(Table& t, std::string_view column, const std::string& value) { t.FieldByName(column).SetAsString(value); }

// A null set gives an empty list, so a writer that has already reset its table simply leaves it
// empty. The pointers still belong to the set, and elements of other types are passed over.
template <class Row, class M>
std::vector<Row*> RowsOf(M* set) {
  std::vector<Row*> rows;
  if (!set) return rows;
  for (TElement* e : set->Children())
    if (auto* r = dynamic_cast<Row*>(e)) rows.push_back(r);
  return rows;
}

// The "-" put in for an empty text goes into the holder's element too, so holder and table agree
// afterwards.
void WriteOrgLevel(Table& t, TOrgUrMN* set) {
  Reset(t);
  for (TOrgUr* r : RowsOf<TOrgUr>(set)) {
    // The table requires a text; the holder keeps what was written.
    if (TrimSpaces(r->Popis).empty()) r->Popis = "-";
    t.Append();
    SetText(t, "KOD", r->Kod);
    SetText(t, "POPIS", r->Popis);
    t.Post();
  }
}

// The key the table's column compares by: a number without its leading
// zeros and decimals, any other text trimmed.
std::string KeyText(const Field& f) {
  const std::string text = TrimSpaces(f.AsString());
  if (f.DataType() == FieldType::String) return text;
  return std::to_string(f.AsInteger());
}

// The column's type decides the comparison: in a numeric column "007" equals 7, in a text column
// it equals only "007".
bool SameNumberOrText(const Field& f, const std::string& value) {
  if (f.DataType() == FieldType::String) return TrimSpaces(f.AsString()) == TrimSpaces(value);
  const std::string v = TrimSpaces(value);
  // Text that is empty or has anything but digits, such as "-7" or "7a", matches no number, and
  // DigitsToInt is never given it.
  if (v.empty() || v.find_first_not_of("0123456789") != std::string::npos) return false;
  return f.AsInteger() == DigitsToInt(v);
}

}  // namespace

// The table is read whole into a map before an area is touched, so a failure partway leaves every
// name as it was.
void NactiKatasCel(TCiselFenra& fenra) {
  TKodPopisMN* set = fenra.katastryMN.get();
  if (!set) return;
  std::map<std::string, std::string> names;
  try {
    Table t;
    t.SetTableName(KevTablePath(InventoryCodeListFolder(), "KatasCel.DB"));
    t.ReadOnly = true;
    t.Open();
    const Field& kod = t.FieldByName("KOD");
    // The field reference follows the table's current row. Of several rows with one code, emplace
    // keeps the first text.
    for (t.First(); !t.Eof(); t.Next()) names.emplace(KeyText(kod), CodeListText(t, "POPIS"));
  } catch (const std::exception& e) {
    // Like the other code lists of the program folder, this one only gives
    // codes their texts: the areas keep the names they have.
    Report(fmt::format("Číselník katastrů {}KatasCel.DB nelze otevřít ({}). Katastry zůstanou bez názvů.",
                       InventoryCodeListFolder(), e.what()),
           MsgKind::Warning);
    return;
  }
  for (TKodPopis* area : RowsOf<TKodPopis>(set)) {
    std::string key = TrimSpaces(area->Kod);
    // A code of digits is brought to the form KeyText gives numeric columns: "000123" becomes
    // "123". Codes with other characters are looked up as they stand.
    if (!key.empty() && key.find_first_not_of("0123456789") == std::string::npos) key = std::to_string(DigitsToInt(key));
    const auto it = names.find(key);
    area->Popis = it != names.end() ? it->second : std::string("Není v seznamu.");
  }
}

// The five steps run in turn and nothing here rolls back: when one raises, the tables before it
// are already rewritten and its own may be partly filled.
void NactiCiselnikyHS_OLH(TCiselFenra& fenra, TOvr98& dm, OlhKeys keys) {
  // 1. Management sets: an element the table refuses is left out.
  Table& hs = dm.Component("TB_HS");
  Reset(hs);
  for (TCisHs* r : RowsOf<TCisHs>(fenra.CisHsMN.get())) {
    // The try is inside the loop so that one refused row costs only itself; Cancel drops the
    // pending row before the next Append.
    try {
      hs.Append();
      hs.FieldByName("CISLO_HS").SetAsInteger(r->CISLO_HS);
      SetText(hs, "NAZEV_HS", r->NAZEV_HS);
      hs.FieldByName("OBMYTI").SetAsInteger(r->OBMYTI);
      hs.FieldByName("OBN_DOBA").SetAsInteger(r->OBN_DOBA);
      hs.FieldByName("POD_MEL_DR").SetAsInteger(r->MZD);
      SetText(hs, "ODVOZ_TEZ", r->ODVOZ_TEZ);
      SetText(hs, "SEST_DTO", r->GetJdeDoSestavDTO());
      hs.Post();
    } catch (const std::exception&) {
      // A management set the table cannot hold is not written; the others are.
      hs.Cancel();
    }
  }
  // 2. Organisation levels.
  WriteOrgLevel(dm.Component("TB_OrgUr1"), fenra.OrgUr1MN.get());
  WriteOrgLevel(dm.Component("TB_OrgUr2"), fenra.OrgUr2MN.get());
  // With no third-level elements the table is not even reset, because that level is optional and
  // its file may not exist.
  if (fenra.OrgUr3MN.get() && fenra.OrgUr3MN->GetPocetPrvku() > 0)
    WriteOrgLevel(dm.Component("Tb_OrgUr3"), fenra.OrgUr3MN.get());
  // 3. Cadastral areas.
  Table& ku = dm.Component("TB_KATAStry");
  Reset(ku);
  for (TKodPopis* r : RowsOf<TKodPopis>(fenra.katastryMN.get())) {
    // An area without a code is left out, as nothing could refer to it.
    if (TrimSpaces(r->Kod).empty()) continue;
    ku.Append();
    SetText(ku, "KOD", r->Kod);
    SetText(ku, "POPIS", r->Popis);
    ku.Post();
  }
  // 4. Forest managers, numbered or by their own code; that code goes to ICO_RC.
  Table& olh = dm.Component("TB_OLH");
  Reset(olh);
  if (!olh.FindField("ICO_RC")) {
    // Adding columns works on the file itself, so the table is closed and its exclusive hold given
    // up first. It was emptied just before, so no rows need carrying over.
    olh.Close();
    olh.Exclusive = false;
    std::string why;
    if (AddKevWriterColumns(dm.DejAdresarPHS(), "OLH.DB", &why)) {
      Report("Do tabulky OLH se přidávají kolonky ICO_RC,OKR_URAD,CIS_LIC.", MsgKind::Information);
      olh.Open();
    } else {
      // The table stays closed: the first row below fails and says so.
      Report("Nelze rozšířit tabulku OLH" + (why.empty() ? std::string() : " (" + why + ")"), MsgKind::Error);
    }
  }
  // Counts only in Numbered mode, where managers without a code are written too: the third manager
  // gets KOD "2" and its own code goes to ICO_RC.
  int i = 0;
  for (TOLH* r : RowsOf<TOLH>(fenra.OLHMN.get())) {
    const bool ownCode = keys == OlhKeys::OwnCode;
    if (ownCode && TrimSpaces(r->KOD).empty()) continue;
    olh.Append();
    SetText(olh, "KOD", ownCode ? r->KOD : std::to_string(i++));
    SetText(olh, "POPIS", r->JMENO);
    SetText(olh, "ICO_RC", r->KOD);
    SetText(olh, "OKR_URAD", r->OKR_URAD);
    SetText(olh, "CIS_LIC", r->CIS_LIC);
    // This column is filled only for managers keyed by their own code, and only if the table has
    // it.
    if (ownCode && olh.FindField("OLH_LIC")) SetText(olh, "OLH_LIC", r->CIS_LIC);
    olh.Post();
  }
  // 5. Owners: one row per owner code, the first owner's.
  Table& maj = dm.Component("TB_Majetky");
  Reset(maj);
  std::vector<std::string> written;
  for (Tmajetky* r : RowsOf<Tmajetky>(fenra.majetkyMN.get())) {
    bool there = false;
    // Each owner is compared with the rows already written, using the column's own type: in a
    // numeric MAJ_KOD "05" and "5" are one owner, and the later one is skipped.
    for (maj.First(); !maj.Eof() && !there; maj.Next()) there = SameNumberOrText(maj.FieldByName("MAJ_KOD"), r->MAJ_KOD_C);
    if (there) continue;
    maj.Append();
    SetText(maj, "MAJ_KOD", r->MAJ_KOD_C);
    SetText(maj, "MAJ_DRUH", r->MAJ_DRUH_C);
    SetText(maj, "MAJ_NAZ", r->MAJ_NAZ_C);
    maj.Post();
  }
}

namespace {

// The rows of the map table for the compartment whose column names the
// sub-compartment, in SKUPINA order (rows of equal SKUPINA in table order).
std::vector<std::string> MergeLists(Table& t, int32_t odd, const std::string& dil, std::string_view column) {
  std::vector<std::string> rows;
  // A table without this column gives an empty list, which the caller takes like no match and
  // tries its other column.
  Field* where = t.FindField(column);
  if (!where) return {};
  const Field& oddeleni = t.FieldByName("ODDELENI");
  const Field& skupina = t.FieldByName("SKUPINA");
  for (t.First(); !t.Eof(); t.Next()) {
    if (!SameNumberOrText(oddeleni, std::to_string(odd))) continue;
    // The sub-compartment must match exactly, blanks and letter case included, whereas the
    // compartment is compared as a number where its column is numeric.
    if (where->AsString() != dil) continue;
    rows.push_back(skupina.AsString());
  }
  // The order is that of text, not of numbers: "10/11" comes before "2/3". It matters because the
  // caller merges the lists in this order.
  std::stable_sort(rows.begin(), rows.end());
  return rows;
}

}  // namespace

// The table is opened once and scanned from the start for each sub-compartment, at most twice.
void NactiSkupinyZTabulky(const std::string& tablePath, TOddeleni& compartment) {
  Table t;
  t.SetTableName(tablePath);
  t.ReadOnly = true;
  t.Open();
  TDilecMN* dilce = compartment.GetDilecMN();
  for (int i = 0; i < dilce->GetCount(); ++i) {
    TDilec* dilec = compartment.GetDilecAt(i);
    if (!dilec) continue;
    std::vector<std::string> lists = MergeLists(t, compartment.GetODD(), dilec->GetDIL(), "POROST");
    // The choice between POROST and DILEC is made for each sub-compartment separately, so one
    // compartment may use both columns.
    if (lists.empty()) lists = MergeLists(t, compartment.GetODD(), dilec->GetDIL(), "DILEC");
    for (const std::string& list : lists) dilec->MergePorostniSkupiny(list);
  }
}

}  // namespace sulka
