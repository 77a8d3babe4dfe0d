#include "forestdata/inventory/kev98/datamodule.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <filesystem>
#include <limits>
#include <optional>
#include <set>
#include <system_error>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "core/base/paths.h"
#include "core/base/strutil.h"
#include "core/base/text.h"
#include "core/files/inifile.h"
#include "forestdata/codelists/codes/databaseclass.h"
#include "forestdata/codelists/codes/sekvenfind.h"
#include "forestdata/inventory/kev98/kevtables.h"
#include "forestdata/inventory/kev98/schema.h"
#include "forestdata/inventory/kev98/dreviny.h"
#include "forestdata/inventory/kev98/upgrade.h"
#include "forestdata/inventory/kev98/upgradecalls.h"
#include "forestdata/inventory/unit/programfolder.h"
#include "forestdata/inventory/unit/sourcequestion.h"
#include "forestdata/inventory/unit/sourcesearch.h"
#include "forestdata/records/model/switches.h"
#include "platform/ui.h"
#include "tables/errors.h"
#include "tables/field.h"
#include "tables/table.h"

namespace sulka {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kDefaultDataPath = "path=\\kdm\\data\\zdroj";
constexpr std::string_view kKindColumn = "N_Druh_vykonu";
constexpr std::string_view kProposalIndex = "Vazba;N_Druh_vykonu;ID";

// The record tables in the order PostAZavriTabulky posts and closes them.
constexpr std::string_view kRecordOrder[] = {
    "TB_SK",     "TB_ETAZ",     "TB_DR",      "TB_NAVRH",    "Tb_navrh1", "TB_TEZOB", "TB_ZAL",
    "TB_Pror",   "Tb_Poskoz",   "TB_LHC",     "TB_ODD",      "TB_DL",     "TB_Porost", "TB_POR_POZN",
    "TB_PS_POZN", "TB_PREKRYV1", "Tb_ZvlSt",  "Tb_BZL",      "Tb_jine",   "Tb_OST",   "TB_ID"};

// The record tables' files VymazZdroj empties (NAVRH.DB once for its five
// components).
constexpr std::string_view kEmptiedFiles[] = {"PS.DB",       "ETAZ.DB",     "DREVINA.DB", "NAVRH.DB",
                                              "POSKOZ.DB",   "LHC.DB",      "ODDELENI.DB", "DILEC.DB",
                                              "POROST.DB",   "POR_POZN.DB", "PS_POZN.DB", "PREKRYV.DB",
                                              "ZvlSt.DB",    "BEZLESI.DB",  "JINE_POZ.DB", "OST_POZ.DB"};

// The kind views of NAVRH.DB: component and kinds.
// The member holds the component once it is built, so that following the
// storey need not find each view by its name.
struct KindView {
  std::string_view component;
  Table* TOvr98::*member;
  int first, last;
};
constexpr KindView kKindViews[] = {{"TB_TEZOB", &TOvr98::TB_TEZOB, 10, 10},
                                   {"TB_NAVRH", &TOvr98::TB_NAVRH, 11, 11},
                                   {"TB_Pror", &TOvr98::TB_Pror, 12, 12},
                                   {"TB_ZAL", &TOvr98::TB_ZAL, 0, 7}};

// Upper-cased, letters a to z only, as database names are compared when
// they are renamed.
std::string LettersOnlyUpper(std::string_view name) {
  std::string out;
  for (char c : name) {
    if (c >= 'a' && c <= 'z') out += static_cast<char>(c - 'a' + 'A');
    else if (c >= 'A' && c <= 'Z') out += c;
  }
  return out;
}

std::string AfterFirstEquals(std::string_view line) {
  const size_t eq = line.find('=');
  return std::string(eq == std::string_view::npos ? line : line.substr(eq + 1));
}

bool IsAno(const std::string& text) { return AsciiUpperCase(RemoveSpaces(text)) == "ANO"; }

bool FileThere(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(ResolvePath(path), ec);
}

// What moving a level above the proposal views does: the views follow the
// storey. A type of its own, so that the module knows its own handler.
struct FollowStorey {
  TOvr98* module;
  void operator()(Dataset&) const { module->OmezNavrhyNaEtaz(); }
};

double RoundToHundredths(double v) { return std::round(v * 100.0) / 100.0; }

void RoundField(Table& t, std::string_view name) {
  if (Field* f = t.FindField(name); f && !f->IsNull()) f->SetAsFloat(RoundToHundredths(f->AsFloat()));
}

std::string TrimmedText(Table& t, std::string_view name) {
  Field* f = t.FindField(name);
  return f ? TrimSpaces(f->AsString()) : std::string();
}

// The parent's ID into a row's link column, as its text would put it
// there. A whole number between columns of one numeric type needs no
// text: it comes out of the text as it went in, so it is copied. Anything
// else (a zero, whose sign the text drops, a fraction, another type) goes
// through the text.
void CopyId(const Field& id, Field& link) {
  const FieldType type = link.DataType();
  if (type == id.DataType() && (type == FieldType::Float || type == FieldType::Integer)) {
    constexpr double kLimit = 2147483647.0;
    const TableValue& v = id.Value();
    if (const auto* d = std::get_if<double>(&v); d && *d != 0 && std::trunc(*d) == *d && std::fabs(*d) <= kLimit) {
      link.SetValue(v);
      return;
    }
    if (const auto* i = std::get_if<int64_t>(&v); i && *i != 0 && *i >= -int64_t(kLimit) && *i <= int64_t(kLimit)) {
      link.SetValue(v);
      return;
    }
  }
  link.SetAsString(id.AsString());
}

}  // namespace

// ---------------------------------------------------------------------------
// Components

Table& TOvr98::Add(std::string_view name, std::string_view database, std::string_view file) {
  return components_.Add(name, database, file);
}

Table* TOvr98::FindComponent(std::string_view name) const { return components_.Find(name); }

Table& TOvr98::Component(std::string_view name) const { return components_.Get(name, "Datový modul Kevu"); }

std::vector<std::string> TOvr98::ComponentNames() const { return components_.Names(); }

void TOvr98::Build() {
  DB_zr98.SetDatabaseName(KevDatabaseName(KevDatabase::Data));
  DB_ph98.SetDatabaseName(KevDatabaseName(KevDatabase::Phs));
  Db_cisel98.SetDatabaseName(KevDatabaseName(KevDatabase::CodeLists));
  DB_zr98.KeepConnection = false;
  DB_zr98.LoginPrompt = false;
  for (Database* db : {&DB_zr98, &DB_ph98, &Db_cisel98}) db->Params() = {"PATH="};
  // One component per table; tables two files serve (the special-status
  // list, the technical types) keep the first file until the settings say.
  for (const KevTable& t : Kev98Tables())
    if (!FindComponent(t.Component)) Add(t.Component, KevDatabaseName(t.Database), t.File);
  const std::string data(KevDatabaseName(KevDatabase::Data));
  for (const KindView& v : kKindViews) Add(v.component, data, kKevProposalTable);
  const std::string codes(KevDatabaseName(KevDatabase::CodeLists));
  Add("TbKU6", codes, "KU.db");
  Add("TbObce6", codes, "Obce.db");

  TB_LHC = &Component("TB_LHC");
  TB_ODD = &Component("TB_ODD");
  TB_DL = &Component("TB_DL");
  TB_Porost = &Component("TB_Porost");
  TB_POR_POZN = &Component("TB_POR_POZN");
  TB_PREKRYV1 = &Component("TB_PREKRYV1");
  Tb_ZvlSt = &Component("Tb_ZvlSt");
  TB_SK = &Component("TB_SK");
  TB_PS_POZN = &Component("TB_PS_POZN");
  Tb_BZL = &Component("Tb_BZL");
  Tb_jine = &Component("Tb_jine");
  Tb_OST = &Component("Tb_OST");
  TB_ETAZ = &Component("TB_ETAZ");
  TB_DR = &Component("TB_DR");
  Tb_Poskoz = &Component("Tb_Poskoz");
  TB_TEZOB = &Component("TB_TEZOB");
  TB_NAVRH = &Component("TB_NAVRH");
  TB_Pror = &Component("TB_Pror");
  TB_ZAL = &Component("TB_ZAL");
  Tb_navrh1 = &Component("Tb_navrh1");
  TB_ID = &Component("TB_ID");

  // The record tree: each detail shows the rows whose link column holds
  // its master's current ID.
  for (const KevTable* t : KevDataTables()) {
    if (t->Parent.empty()) continue;
    const KevTable* parent = FindKevTable(t->Parent);
    if (!parent) continue;
    Table& detail = Component(t->Component);
    detail.SetIndexFieldNames(t->LinkColumn);
    detail.SetMasterFields("ID");
    detail.SetMasterSource(&Component(parent->Component));
  }
  // The kind views follow the storey through their range (the storey's ID
  // and their kinds), never through a master link: a range alone decides
  // which rows they show.
  for (const KindView& v : kKindViews) Component(v.component).SetIndexFieldNames(kProposalIndex);
  TB_ID->SetIndexFieldNames("Tabulka");
  // Whatever moves the storey (the storey itself or a level above it)
  // moves the kind views with it.
  for (Table* t : {TB_ODD, TB_DL, TB_Porost, TB_SK, TB_ETAZ}) t->AfterScroll = FollowStorey{this};
  // The data-entry behaviour as the module binds it: the regeneration
  // felling's after-insert only the unit writer binds.
  PripojUdalosti();
  udalosti_[TB_TEZOB] &= static_cast<uint8_t>(~(1u << static_cast<unsigned>(Udalost::AfterInsert)));
}

// ---------------------------------------------------------------------------
// Opening

TOvr98::TOvr98() {
  Build();
  try {
    Open();
  } catch (...) {
    CloseAll();
    throw;
  }
}

TOvr98::~TOvr98() { CloseAll(); }

void TOvr98::CloseAll() noexcept {
  try {
    ZavriCiselniky();
  } catch (const std::exception&) {
    // Closing never fails the end of a module; each table closes below anyway.
  }
  try {
    PostAZavriTabulky();
  } catch (const std::exception& ex) {
    Report(std::string("Změny tabulek Kevu nelze uložit: ") + ex.what());
  }
  for (Table* t : components_.Order()) {
    try {
      t->Close();
    } catch (const std::exception&) {
      // A table that cannot close holds nothing unsaved: PostAZavriTabulky posted it.
    }
  }
  for (Database* db : {&DB_zr98, &DB_ph98, &Db_cisel98}) db->Disconnect();
  for (TKSekvenFind*& f : finders_) {
    if (f) f->Free();
    f = nullptr;
  }
}

void TOvr98::Open() {
  // 1. The layout flags start as a new module has them.
  StaraEtaz = false;
  const std::string program = InventoryProgramFolder();

  // 2. The data folder from "gmr.ini".
  IniFile gmr(program + "gmr.ini");
  const std::string key = RezimZdroje ? "DataNacist" : "DATA";
  std::string p = gmr.ReadString("DATABASE", key, kDefaultDataPath);
  const std::string manager = gmr.ReadString("DATABASE", "MANAGER", "ANO");

  // 3. The table password: a setting of the engine, for tables of older
  // data written encrypted.
  RegisterKevTablePassword();

  // 4. Asking for the folder.
  bool chosenByUser = false;
  if (manager != "NE" && !AdresarDatZnam) {
    const std::string caption =
        RezimZdroje ? "Vyhledej adresář dat kevu ze kterého budeš načítat." : "Vyhledej adresář dat kevu.";
    const std::string start = p.size() > 5 ? p.substr(5) : std::string();
    const std::string chosen = VyhledejAdresarDB(TlacitkoNovyAdresar, start, caption, 0);
    if (chosen == kNicSeNevybralo) {
      // Giving up the choice ends the work that wanted the source, and
      // nothing more: no message, no quit. Nothing is written back, so the
      // next time asks again from the folder used last.
      CloseAll();
      throw EKevSourceClosed("Adresář dat kevu nebyl vybrán.");
    }
    chosenByUser = true;
    p = "PATH=" + chosen;
    gmr.WriteString("DATABASE", key, p);
    try {
      gmr.Save();
    } catch (const std::exception& ex) {
      Report(std::string("Zvolený adresář dat nelze zapsat do gmr.ini: ") + ex.what(), MsgKind::Warning);
    }
  }

  // 5. The data folder. A folder written relatively lies in the program
  // folder, as the program's current folder always was.
  std::string folder = AfterFirstEquals(p);
  if (IsRelativePath(folder)) folder = ExpandPathFrom(program, folder);
  DB_zr98.Disconnect();
  DB_zr98.Params() = {"PATH=" + folder};
  DB_zr98.Connect();
  dataFolder_ = folder;

  // 6. The management-set folder "PHS" beside it: the text up to its last
  // separator and "PHS" (a trailing separator puts it inside).
  const size_t cut = folder.find_last_of("\\/");
  phsFolder_ = (cut == std::string::npos ? program : folder.substr(0, cut + 1)) + "PHS";
  DB_ph98.Disconnect();
  DB_ph98.Params() = {"PATH=" + phsFolder_};
  DB_ph98.Connect();

  // 7.-9. The settings.
  OpenSettings();
  ReadMelDRVyhl();
  if (Nastaveni.VerzeProSLPKrtiny) {
    Table& tety = Component("Tb_tety1");
    tety.Close();
    tety.SetTableName("TechnTyp.db");
  }

  // 10. The code lists.
  Db_cisel98.Disconnect();
  // The folder as spelled on disk: the program ships it in lower case.
  std::string codeLists = InventoryCodeListFolder();
  codeLists.pop_back();
  Db_cisel98.Params() = {"PATH=" + codeLists};
  Db_cisel98.Connect();

  // 11.-17.
  OpenCodeLists();

  // 19.-21. The record tables, upgraded; then closed and opened again, so
  // that each starts on its first row with every link in place.
  AktualizujTabulky();
  static const std::pair<std::string_view, std::string_view> kFinders[] = {
      {"TB_TEZOB", "N_Zkratka_Dreviny"}, {"TB_NAVRH", "N_Zkratka_Dreviny"}, {"TB_DR", "DR_ZKR"}};
  for (size_t i = 0; i < 3; ++i) {
    if (finders_[i]) continue;
    finders_[i] = new TKSekvenFind();
    finders_[i]->SetDataset(&Component(kFinders[i].first));
    finders_[i]->DataField = std::string(kFinders[i].second);
    finders_[i]->FindStyle = TFindStyle::FromTop;
  }
  {
    // Meanwhile a second object on each record table keeps its rows in
    // memory, so that reopening does not read them from disk again; an
    // upgrade that rewrote a table makes them read it anew.
    std::vector<std::unique_ptr<Table>> keepers;
    for (std::string_view name : kRecordOrder) {
      const Table& t = Component(name);
      if (!t.Active()) continue;
      auto keeper = std::make_unique<Table>();
      keeper->SetDatabaseName(t.DatabaseName());
      keeper->SetTableName(t.TableName());
      keeper->Open();
      keepers.push_back(std::move(keeper));
    }
    PostAZavriTabulky();
    AktualizujTabulky();
  }
  ReportInvisibleProposals();
  // Only a folder that opened joins the recent sources.
  if (chosenByUser) RememberRecentSource(folder);
}

void TOvr98::OpenSettings() {
  IniFile phs(phsFolder_ + "/phs.ini");
  constexpr std::string_view s = "ObecneParametry";
  Kev98Settings& n = Nastaveni;
  n.VerzeProNarodniPark = IsAno(phs.ReadString(s, "VerzeProNarodniPark", "CHYB"));
  n.VerzeProSLPKrtiny = IsAno(phs.ReadString(s, "VerzeProSLPKrtiny", "CHYB"));
  n.VerzeProRADOR = IsAno(phs.ReadString(s, "VerzeProRADOR", "CHYB"));
  n.VerzeProCeskeSvycarsko = IsAno(phs.ReadString(s, "VerzeProCeskeSvycarsko", "CHYB"));
  const std::string mzd = phs.ReadString(s, "ZpusobVyplneniPovinnehoMZD", "dleKorbaly2011");
  if (mzd == "normalne") n.ZpusobVyplneniPovinnehoMZD = 0;
  else if (mzd == "dleVintaly") n.ZpusobVyplneniPovinnehoMZD = 1;
  else if (mzd == "dleKorbaly2011") n.ZpusobVyplneniPovinnehoMZD = 2;
  n.Katastr6mist9Mist = phs.ReadString(s, "Katastr6mist9Mist", "dleDat");
  n.ProbirkyZTabulky = IsAno(phs.ReadString(s, "probirky_Z_Tabulky", "CHYB"));
  n.ZasetrovatHodnotnePrimesy = IsAno(phs.ReadString(s, "ZasetrovatHodnotnePrimesy", "CHYB"));
  n.PocitatHSdleKolbetPostaru = IsAno(phs.ReadString(s, "PocitatHSdleKolbetPostaru", "ANO"));
  n.DoplnovatKtgZvlOchrZeSamostTabulek = IsAno(phs.ReadString(s, "DoplnovatKtgZvlOchrZeSamostTabulek", "ANO"));
  n.CiselnikZvlStBezOchrPrir = IsAno(phs.ReadString(s, "CiselnikZvlStBezOchrPrir", "ANO"));
  if (n.CiselnikZvlStBezOchrPrir && !FileThere(InventoryCodeListFolder() + "ZVL_STBzOchr.DB"))
    n.CiselnikZvlStBezOchrPrir = false;
  // The record model reads these as program-wide switches.
  SetKatastr6mist9Mist(n.Katastr6mist9Mist);
  SetProbirkyZTabulky(n.ProbirkyZTabulky);
  SetZasetrovatHodnotnePrimesy(n.ZasetrovatHodnotnePrimesy);
  SetPocitatHSdleKolbetPostaru(n.PocitatHSdleKolbetPostaru);
  DoplnovatKtgZvlOchrZeSamostTabulek = n.DoplnovatKtgZvlOchrZeSamostTabulek;
}

void TOvr98::ReadMelDRVyhl() {
  MelDRVyhl.clear();
  const std::string file = phsFolder_ + "/MelDRVyhl.DB";
  if (!FileThere(file)) {
    MelDRVyhlRow empty;
    empty.LT = "PRAZDNY";
    MelDRVyhl.push_back(empty);
    return;
  }
  Table t;
  t.SetDatabaseName(DB_ph98.DatabaseName());
  t.SetTableName("MelDRVyhl.DB");
  t.ReadOnly = true;
  t.Open();
  auto text = [&](std::string_view name) {
    Field* f = t.FindField(name);
    return f ? f->AsString() : std::string();
  };
  auto number = [&](std::string_view name) {
    Field* f = t.FindField(name);
    return f ? static_cast<int32_t>(f->AsInteger()) : 0;
  };
  for (t.First(); !t.Eof(); t.Next()) {
    MelDRVyhlRow row;
    row.oHS = number("oHS");
    row.LT = AsciiUpperCase(RemoveSpaces(text("LT")));
    if (!row.LT.empty() && row.LT.back() != ',') row.LT += ',';
    row.hDR = text("hDR");
    row.p = number("p");
    row.DR = AsciiUpperCase(RemoveSpaces(text("DR")));
    if (!row.DR.empty()) {
      if (row.DR.front() != ',') row.DR.insert(row.DR.begin(), ',');
      if (row.DR.back() != ',') row.DR += ',';
    }
    MelDRVyhl.push_back(std::move(row));
  }
}

void TOvr98::OpenCodeLists() {
  // 11.
  TB_DL->SetMasterSource(TB_ODD);
  TB_Porost->SetMasterSource(TB_DL);
  // 12. The organisation levels 1 and 2 are made when missing.
  OpenOrCreateKevOrgLevel(Component("TB_OrgUr1"), kKevOrgLevel1Message);
  OpenOrCreateKevOrgLevel(Component("TB_OrgUr2"), kKevOrgLevel2Message);
  // 13.
  if (FileThere(InventoryCodeListFolder() + "ORGUR3.DB")) {
    try {
      Component("Tb_OrgUr3").Open();
    } catch (const EDatabaseError&) {
      // The third level is optional: the unit opens without it.
    }
  }
  // 14. The program's code lists give the codes their texts only: one
  // that is missing or damaged is told (all of them in one report) and the
  // unit opens without it, instead of refusing the whole source.
  std::vector<std::string> missingCodeLists;
  auto openCodeList = [&](std::string_view name) {
    Table& t = Component(name);
    try {
      t.Open();
    } catch (const EDatabaseError&) {
      missingCodeLists.push_back(t.TableName());
    }
  };
  for (std::string_view name : {"Tb_Nal", "Tb_tvar", "TB_HZ", "TB_ZJZ"}) openCodeList(name);
  Table& zvl = Component("Tb_Zvl_Stat");
  zvl.Close();
  zvl.SetTableName(Nastaveni.CiselnikZvlStBezOchrPrir ? "ZVL_STBzOchr.DB" : "ZVL_STAT.DB");
  openCodeList("Tb_Zvl_Stat");
  for (std::string_view name : {"Tb_DRUH_VLA", "Tb_paoh", "Tb_leob98", "Tb_leob99", "Tb_sdr_por", "Tb_druh_poz",
                                "Tb_pot_vla", "Tb_LT", "Tb_SLT", "Tb_tety1", "TB_LDU", "Tb_kval_p", "Tb_duv_tezb",
                                "Tb_druh_zal", "Tb_dan"})
    openCodeList(name);
  // 15. The cadastral lists are optional: the first that fails ends the
  // step, and the unit opens without the rest.
  try {
    Component("Tb9_6Win").Open();
    Component("TbKU").SetIndexFieldNames("identcis");
    Component("TbKU").SetMasterFields("identcis");
    Component("TbKU").SetMasterSource(&Component("Tb9_6Win"));
    Component("TbKU").Open();
    Component("TbObce").SetIndexFieldNames("KODOB");
    Component("TbObce").SetMasterFields("KODOB");
    Component("TbObce").SetMasterSource(&Component("TbKU"));
    Component("TbObce").Open();
    Component("TbORP").Open();
    Component("Tb_KU6").Open();
    Component("TbKU6").Open();
    Component("TbObce6").SetIndexFieldNames("KODOB");
    Component("TbObce6").SetMasterFields("KODOB");
    Component("TbObce6").SetMasterSource(&Component("TbKU6"));
    Component("TbObce6").Open();
  } catch (const EDatabaseError&) {
    // The cadastral lists come with some installations only.
  }
  // 16. The management-set folder is brought up to date before its
  // tables open: an upgrade puts a new table file in place of the old.
  UpgradeManagementSet(*this);
  Component("TB_Majetky").Open();
  Component("TB_KATAStry").Open();
  try {
    Component("TB_OLH").Open();
  } catch (const EDatabaseError&) {
    Report("Nelze otevřít tabulku OLH");
  }
  Component("TB_HS").Open();
  OpenManagementSetLists(*this);
  // 17.
  Component("TB_MEL_DREV").Open();
  for (std::string_view name : {"TB_GenKL", "tb_imise98", "TB_Imise99", "Tb_kategorie", "Tb_Puvod", "TB_POSK",
                                "tb_DrevCis", "Tb_CIS_BEZL", "TB_Cis_Jine", "Tb_ZP_TEZBY", "Tb_ODVOZ_TEZ",
                                "Tb_RustTab"})
    openCodeList(name);
  if (!missingCodeLists.empty()) {
    std::string names;
    for (const std::string& n : missingCodeLists) names += (names.empty() ? "" : ", ") + n;
    Report(fmt::format("Číselníky v adresáři {} nelze otevřít: {}. Kódy z nich zůstanou bez textů.",
                       InventoryCodeListFolder(), names),
           MsgKind::Warning);
  }
  // 18. The links of the stand's details were set when the module was built.
}

void TOvr98::AktualizujTabulky() {
  if (UpgradeDataTables(*this)) {
    OpenRecordTables();
    return;
  }
  // A storey-table step failed and was told: the tables before the storey
  // table open, the others stay closed.
  for (Table* t : {TB_SK}) {
    try {
      t->Open();
    } catch (const EDatabaseError&) {
      // Told already by the upgrade that stopped.
    }
  }
}

void TOvr98::PridejProcHS() {
  if (TB_ETAZ->Active()) sulka::PridejProcHS(DejAdresarDat(), *TB_ETAZ, *TB_DL);
}

void TOvr98::OpenRecordTables() {
  // Parents before their details, so that each detail opens on its
  // master's first row.
  for (const char* name : {"TB_LHC", "TB_ODD", "TB_DL", "TB_Porost", "TB_POR_POZN", "TB_PREKRYV1", "TB_SK",
                           "TB_PS_POZN", "Tb_BZL", "Tb_jine", "Tb_OST", "TB_ETAZ", "TB_DR", "Tb_Poskoz",
                           "Tb_navrh1", "TB_TEZOB", "TB_NAVRH", "TB_Pror", "TB_ZAL", "TB_ID"})
    Component(name).Open();
  try {
    Tb_ZvlSt->Open();
  } catch (const EDatabaseError&) {
    // Older sources have no special statuses; PridejZvlSt creates the table.
    // A table that is there but cannot be read is damaged, not missing:
    // the unit would open without its statuses and lose them on a save.
    if (KevTableExists(DejAdresarDat(), "ZvlSt.DB")) throw;
  }
  OmezNavrhyNaEtaz();
}

void TOvr98::PostAZavriTabulky() {
  for (std::string_view name : kRecordOrder) {
    Table& t = Component(name);
    if (t.State() == DatasetState::Edit || t.State() == DatasetState::Insert) {
      if (&t == Tb_ZvlSt) {
        try {
          t.Post();
        } catch (const EDatabaseError& ex) {
          Report(std::string("Zvláštní status porostu nelze uložit: ") + ex.what());
        }
      } else {
        t.Post();
      }
    }
    t.Close();
  }
}

void TOvr98::ZavriCiselniky() {
  std::set<const Table*> records;
  for (std::string_view name : kRecordOrder) records.insert(FindComponent(name));
  for (Table* t : components_.Order()) {
    if (records.count(t)) continue;
    try {
      t->Close();
    } catch (const std::exception&) {
      // A code list holds nothing to save; the cadastral lists may be gone.
    }
  }
}

// ---------------------------------------------------------------------------
// Proposal views

void TOvr98::OmezNavrhyNaEtaz() {
  // A storey's ID, or a key no row has while there is no current storey.
  TableValue vazba = std::numeric_limits<int64_t>::min();
  if (TB_ETAZ->Active() && !TB_ETAZ->IsEmpty()) vazba = TB_ETAZ->FieldByName("ID").AsFloat();
  // The keys are made once for the views: the views follow every row the
  // storey table moves to.
  std::vector<TableValue> start{vazba, TableValue()}, end{vazba, TableValue()};
  for (const KindView& v : kKindViews) {
    Table& t = *(this->*v.member);
    if (!t.Active()) continue;
    // The range covers every ID of the storey's rows of its kinds.
    start[1] = int64_t{v.first};
    end[1] = int64_t{v.last};
    t.SetRange(start, end);
  }
}

bool TOvr98::ViewsFollowScrolling(const Dataset& table) const {
  const auto* handler = table.AfterScroll.target<FollowStorey>();
  return handler && handler->module == this;
}

void TOvr98::ReportInvisibleProposals() {
  // Rows of a kind no kind view shows are still in the general view; the
  // user is told once per opening which kinds they are.
  Table all;
  all.SetDatabaseName(DB_zr98.DatabaseName());
  all.SetTableName(kKevProposalTable);
  all.ReadOnly = true;
  try {
    all.Open();
  } catch (const EDatabaseError&) {
    return;  // no proposal table: AktualizujTabulky has reported what it could not open
  }
  Field* kind = all.FindField(kKindColumn);
  if (!kind) return;
  constexpr int64_t kNoKind = std::numeric_limits<int64_t>::min();
  std::map<int64_t, int> outside;
  for (all.First(); !all.Eof(); all.Next()) {
    const int64_t k = kind->IsNull() ? kNoKind : kind->AsInteger();
    if (k < 0 || k > 12) ++outside[k];
  }
  if (outside.empty()) return;
  std::string kinds;
  int rows = 0;
  for (const auto& [k, n] : outside) {
    if (!kinds.empty()) kinds += ", ";
    kinds += k == kNoKind ? "prázdný" : std::to_string(k);
    rows += n;
  }
  Report(fmt::format("Tabulka NAVRH.DB má {} řádků s druhem výkonu mimo 0 až 12 ({}); program je mezi návrhy ani "
                     "zalesněním nezobrazí, zůstávají v tabulce beze změny.",
                     rows, kinds),
         MsgKind::Warning);
}

void TOvr98::VyprazdniTabulku(Table& table) {
  if (!table.Active()) table.Open();
  if (table.State() == DatasetState::Edit || table.State() == DatasetState::Insert) table.Post();
  while (!table.IsEmpty()) {
    table.Last();
    table.Delete();
  }
}

void TOvr98::VyprazdniNavrhyTV() {
  OmezNavrhyNaEtaz();
  VyprazdniTabulku(*TB_NAVRH);
}

void TOvr98::VyprazdniProrezavky() {
  OmezNavrhyNaEtaz();
  VyprazdniTabulku(*TB_Pror);
}

void TOvr98::VyprazdniNavrhyTO() {
  OmezNavrhyNaEtaz();
  VyprazdniTabulku(*TB_TEZOB);
}

namespace {
bool FindProposal(Table& view, std::string_view drZkr, std::string_view kind) {
  const std::string wanted = TrimSpaces(drZkr);
  for (view.First(); !view.Eof(); view.Next())
    if (TrimmedText(view, "N_ZKRATKA_DREVINY") == wanted && TrimmedText(view, "N_DRUH_VYKONU") == kind) return true;
  return false;
}
}  // namespace

bool TOvr98::NajdiNavrhTV(std::string_view drZkr) { return FindProposal(*TB_NAVRH, drZkr, "11"); }
bool TOvr98::NajdiNavrhTO(std::string_view drZkr) { return FindProposal(*TB_TEZOB, drZkr, "10"); }

// ---------------------------------------------------------------------------
// Folders and connections

std::string TOvr98::DejAdresarDat() const {
  return DB_zr98.Params().empty() ? std::string() : AfterFirstEquals(DB_zr98.Params().front());
}

std::string TOvr98::DejAdresarPHS() const { return phsFolder_; }

void TOvr98::PrejmenujDatabazi(Database& connection, std::string_view newName) {
  try {
    const std::string old = LettersOnlyUpper(connection.DatabaseName());
    std::vector<Table*> moved;
    for (Table* t : components_.Order())
      if (LettersOnlyUpper(t->DatabaseName()) == old) moved.push_back(t);
    std::vector<bool> wasOpen;
    // The name changes, the files do not: a second object on each open
    // shared table keeps its rows in memory meanwhile, so that reopening
    // does not read them from disk again. An exclusive table cannot have
    // one, nor can a table of an SQL connection, whose rows go with it.
    std::vector<std::unique_ptr<Table>> keepers;
    for (Table* t : moved) {
      if (!t->Active() || t->Exclusive || connection.IsSql()) continue;
      auto keeper = std::make_unique<Table>();
      keeper->SetDatabaseName(t->DatabaseName());
      keeper->SetTableName(t->TableName());
      keeper->ReadOnly = t->ReadOnly;
      try {
        keeper->Open();
      } catch (const EDatabaseError&) {
        continue;  // the table is read from disk when it reopens, as without a keeper
      }
      keepers.push_back(std::move(keeper));
    }
    for (Table* t : moved) {
      wasOpen.push_back(t->Active());
      // What the last close would have written goes to disk as before,
      // although the keeper now makes this close not the last.
      if (t->Active() && !connection.InTransaction()) t->FlushBuffers();
      t->Close();
    }
    connection.Disconnect();
    connection.SetDatabaseName(newName);
    connection.Connect();
    for (size_t i = 0; i < moved.size(); ++i) {
      try {
        moved[i]->SetDatabaseName(newName);
        if (wasOpen[i]) moved[i]->Open();
      } catch (const EDatabaseError&) {
        // A table that does not open under the new name stays closed, as
        // it would have been had it failed at the opening.
      }
    }
  } catch (const EDatabaseError& ex) {
    Report(std::string("Databázi nelze přejmenovat: ") + ex.what(), MsgKind::Warning);
  }
}

// ---------------------------------------------------------------------------
// Identities and new rows

bool TOvr98::FindCounterRow(Table& identity, const std::string& key) {
  if (!identity.Active()) identity.Open();
  // A counter row already there is found by its key; a range over it would
  // cost more than the row's own change. Without the key as the first
  // index field, or with a range or master link of its own, the table is
  // narrowed to the key as always.
  const bool direct = !identity.HasRange() && !identity.MasterSource() &&
                      SameTextAscii(identity.IndexFieldNames(), "Tabulka") &&
                      identity.FindKey({TableValue(key)});
  if (!direct) {
    identity.SetRange({TableValue(key)}, {TableValue(key)});
    if (identity.IsEmpty()) {
      identity.Insert();
      identity.FieldByName("Tabulka").SetAsString(key);
      identity.FieldByName("ID").SetAsFloat(0);
      identity.Post();
    }
  }
  return direct;
}

void TOvr98::PridejID(Table& identity, Table& target, std::string_view name) {
  const int64_t wanted = std::exchange(wantedId_, 0);
  const bool underParent = std::exchange(wantedUnderParent_, false);
  const std::string key = KevIdentityKey(name);
  const bool held = holdingCounters_ && &identity == TB_ID;
  HeldCounter* counter = nullptr;
  if (held)
    for (HeldCounter& c : heldCounters_)
      if (c.Key == key) counter = &c;
  // The table is looked at only for a counter not held yet.
  std::optional<bool> direct;
  int64_t last = 0;
  if (counter) {
    last = counter->Value;
  } else {
    direct = FindCounterRow(identity, key);
    last = identity.FieldByName("ID").AsInteger();
  }
  int64_t n = last + 1;
  TakenIdSet& taken = TakenIds(target);
  // A counter behind the table's rows (ID.DB replaced or emptied, rows
  // copied in) would hand out a number a row already has, and that row's
  // children would show under the new one too. The first number of a
  // name in a module is therefore also above every ID the table holds.
  if (const IdentityOfTable checked{key, target.TableName()}; !identitiesChecked_.count(checked)) {
    identitiesChecked_.emplace(checked.first, checked.second);
    if (!taken.Empty()) n = std::max(n, taken.Highest() + 1);
  }
  if (underParent || (wanted > 0 && !taken.Contains(wanted))) n = wanted;
  // The counter never goes back: a kept identity below it leaves it.
  if (held) {
    if (!counter) counter = &heldCounters_.emplace_back(HeldCounter{key, last, last});
    counter->Value = std::max(counter->Value, n);
  } else if (n > last) {
    identity.Edit();
    identity.FieldByName("ID").SetAsFloat(static_cast<double>(n));
    identity.Post();
  }
  taken.Insert(n);
  // The table is left whole and on its first row either way.
  if (direct) {
    if (*direct) identity.First();
    else identity.CancelRange();
  }
  if (target.State() != DatasetState::Insert && target.State() != DatasetState::Edit) target.Edit();
  target.FieldByName("ID").SetAsFloat(static_cast<double>(n));
  target.Post();
  if (target.IsEmpty())
    Report(fmt::format("Po přidání ID nejsou v tabulce \"{} žádné řádky.", target.DisplayName()));
  else
    target.Edit();
}

void TOvr98::WriteHeldCounters() {
  Table& identity = *TB_ID;
  for (const HeldCounter& c : heldCounters_) {
    if (c.Value <= c.Stored) continue;
    const bool direct = FindCounterRow(identity, c.Key);
    identity.Edit();
    identity.FieldByName("ID").SetAsFloat(static_cast<double>(c.Value));
    identity.Post();
    if (direct) identity.First();
    else identity.CancelRange();
  }
  DropHeldCounters();
}

void TOvr98::DropHeldCounters() {
  heldCounters_.clear();
  holdingCounters_ = false;
}

int64_t TOvr98::TakenIdSet::Highest() {
  if (!topKnown_) {
    bool any = false;
    top_ = 0;
    for (int64_t id : other_)
      if (!any || id > top_) top_ = id, any = true;
    for (size_t w = bits_.size(); w-- > 0;)
      if (bits_[w] != 0) {
        const int64_t id = int64_t(w) * 64 + (63 - std::countl_zero(bits_[w]));
        if (!any || id > top_) top_ = id;
        break;
      }
    topKnown_ = true;
  }
  return top_;
}

bool TOvr98::TakenIdSet::Contains(int64_t id) const {
  if (!Dense(id)) return other_.count(id) != 0;
  const size_t w = size_t(id) / 64;
  return w < bits_.size() && (bits_[w] >> (id % 64) & 1) != 0;
}

void TOvr98::TakenIdSet::Insert(int64_t id) {
  if (Dense(id)) {
    const size_t w = size_t(id) / 64;
    if (w >= bits_.size()) bits_.resize(std::max(w + 1, bits_.size() * 2), 0);
    const uint64_t bit = uint64_t(1) << (id % 64);
    if (bits_[w] & bit) return;
    bits_[w] |= bit;
  } else if (!other_.insert(id).second) {
    return;
  }
  ++count_;
  if (topKnown_ && (count_ == 1 || id > top_)) top_ = id;
}

void TOvr98::TakenIdSet::Erase(int64_t id) {
  if (!Contains(id)) return;
  if (Dense(id)) bits_[size_t(id) / 64] &= ~(uint64_t(1) << (id % 64));
  else other_.erase(id);
  --count_;
  if (id == top_) topKnown_ = false;
}

TOvr98::TakenIdSet& TOvr98::TakenIds(const Table& target) {
  const std::string file = AsciiUpperCase(target.TableName());
  if (auto it = takenIds_.find(file); it != takenIds_.end()) return it->second;
  TakenIdSet& ids = takenIds_[file];
  Table all;
  all.SetDatabaseName(target.DatabaseName());
  all.SetTableName(target.TableName());
  all.ReadOnly = true;
  all.Open();
  Field* id = all.FindField("ID");
  if (!id) return ids;
  for (all.First(); !all.Eof(); all.Next())
    if (!id->IsNull()) ids.Insert(id->AsInteger());
  return ids;
}

void TOvr98::SmazRadek(Table& table) {
  Field* id = table.FindField("ID");
  const bool hasId = id && !id->IsNull();
  const int64_t value = hasId ? id->AsInteger() : 0;
  table.Delete();
  if (!hasId) return;
  if (auto it = takenIds_.find(AsciiUpperCase(table.TableName())); it != takenIds_.end()) it->second.Erase(value);
}

void TOvr98::AppendRow(Table& table, Table* parent, std::string_view identity) {
  if (!table.Active()) table.Open();
  table.Append();
  if (parent) {
    if (parent->IsEmpty())
      throw EDatabaseError(fmt::format("Do tabulky {} nelze přidat řádek: nadřízená tabulka {} je prázdná.",
                                       table.DisplayName(), parent->DisplayName()));
    Field* link = table.FindField("VAZBA");
    if (link) CopyId(parent->FieldByName("ID"), *link);
  }
  if (identity.empty()) {
    table.Post();
    table.Edit();
  } else {
    PridejID(*TB_ID, table, identity);
  }
  ++appendedRows_;
}

void TOvr98::PridejOddeleni() { AppendRow(*TB_ODD, TB_LHC, "ODDELENI"); }
void TOvr98::PridejDilec() { AppendRow(*TB_DL, TB_ODD, "DILEC"); }
void TOvr98::PridejPorost() { AppendRow(*TB_Porost, TB_DL, "POROST"); }
void TOvr98::PridejSkupinu() { AppendRow(*TB_SK, TB_Porost, "PS"); }
void TOvr98::PridejPoznamkuPorostu() { AppendRow(*TB_POR_POZN, TB_Porost, "POR_POZN"); }
void TOvr98::PridejPoznamkuSkupiny() { AppendRow(*TB_PS_POZN, TB_SK, "PS_POZN"); }
void TOvr98::PridejEtaz() { AppendRow(*TB_ETAZ, TB_SK, "ETAZ"); }
void TOvr98::PridejDrevinu() { AppendRow(*TB_DR, TB_ETAZ, "DREVINA"); }
void TOvr98::PridejNavrh() { AppendRow(*Tb_navrh1, TB_ETAZ, "NAVRH"); }
void TOvr98::PridejKategorii() { AppendRow(*TB_PREKRYV1, TB_Porost, "PREKRYV"); }
void TOvr98::PridejPoskozeni() { AppendRow(*Tb_Poskoz, TB_DR, ""); }
void TOvr98::PridejJinyPozemek() { AppendRow(*Tb_jine, TB_Porost, "JINE_POZ"); }
void TOvr98::PridejOstatni() { AppendRow(*Tb_OST, TB_Porost, "OST_POZ"); }
void TOvr98::PridejBezlesi() { AppendRow(*Tb_BZL, TB_Porost, "BEZLESI"); }

namespace {
void NewProposal(TOvr98& m, Table& view, int kind) {
  if (!view.Active()) view.Open();
  if (m.TB_ETAZ->IsEmpty())
    throw EDatabaseError(fmt::format("Do tabulky {} nelze přidat návrh: žádná etáž.", view.DisplayName()));
  view.Append();
  Field& link = view.FieldByName("VAZBA");
  CopyId(m.TB_ETAZ->FieldByName("ID"), link);
  view.FieldByName(kKindColumn).SetAsInteger(kind);
  m.PridejID(*m.TB_ID, view, "NAVRH");
}
}  // namespace

void TOvr98::PridejNavrhTV() {
  NewProposal(*this, *TB_NAVRH, 11);
  ++appendedRows_;
}
void TOvr98::PridejNavrhTO() {
  NewProposal(*this, *TB_TEZOB, 10);
  ++appendedRows_;
}

void TOvr98::PridejZvlSt() {
  if (!Tb_ZvlSt->Active()) {
    CreateSpecialStatusTable(*this);
    Tb_ZvlSt->Open();
  }
  AppendRow(*Tb_ZvlSt, TB_Porost, "ZVL_STATUT");
}

// ---------------------------------------------------------------------------
// Posting

namespace {
// A damage row being edited under its species, with no other row of that
// species in view, cannot repeat a kind: the view holds every row linked to
// the species, so the file need not be opened again to look.
bool OnlyRowOfItsSpecies(Table& table) {
  if (table.State() != DatasetState::Edit || table.HasRange()) return false;
  Dataset* master = table.MasterSource();
  if (table.MasterFields() != "ID" || AsciiUpperCase(table.IndexFieldNames()) != "VAZBA") return false;
  if (!master || !master->Active() || master->IsEmpty()) return false;
  Field* link = table.FindField("Vazba");
  Field* id = master->FindField("ID");
  if (!link || !id || link->IsNull() || id->IsNull() || link->AsFloat() != id->AsFloat()) return false;
  return table.RecordCount() == 1;
}
}  // namespace

bool TOvr98::PostRow(Table& table) {
  if (table.State() != DatasetState::Edit && table.State() != DatasetState::Insert) return true;
  auto refuse = [&](const std::string& message) {
    Report(message);
    table.Cancel();
    if (!table.IsEmpty()) table.Edit();
    return false;
  };
  if (&table == TB_SK) {
    if (Field* psk = table.FindField("PSK"); psk && TrimSpaces(psk->AsString()).empty()) psk->SetAsString("vv");
    for (std::string_view name : {"PSK_P0", "PSK_V", "PSK_P"}) RoundField(table, name);
  } else if (&table == TB_ETAZ) {
    for (std::string_view name : {"ETAZ_PP", "ETAZ_PS"}) RoundField(table, name);
  } else if (&table == TB_ZAL) {
    RoundField(table, "N_PLOCHA");
    const int64_t kind = table.FieldByName(kKindColumn).AsInteger();
    if (kind < kKevFirstAfforestationKind || kind > kKevLastAfforestationKind) {
      // The view shows kinds 0 to 7 while only 1 to 5 are afforestation
      // the inventory accepts: a row of another kind is refused aloud, so
      // the user knows it was not written.
      return refuse(fmt::format("Druh zalesnění {} nelze zapsat (zalesnění má druhy {} až {}); řádek {} se "
                                "nezapíše.",
                                kind, kKevFirstAfforestationKind, kKevLastAfforestationKind,
                                TrimmedText(table, "N_Zkratka_dreviny")));
    }
    const std::string species = TrimmedText(table, "N_Zkratka_dreviny");
    if (!species.empty() && SkupinaDreviny(species) == kKevNoSpeciesGroup) {
      auto current = [](Table* t, std::string_view name) { return t->Active() ? TrimmedText(*t, name) : std::string(); };
      return refuse("Chybně zales.dřevina " + current(TB_ODD, "ODD") + current(TB_DL, "DIL") +
                    current(TB_Porost, "POR") + " " + current(TB_ETAZ, "ETAZ") + " \"" + species + "\"");
    }
  } else if (&table == Tb_Poskoz) {
    // A species holds each kind of damage once: another row of the same
    // species and kind refuses this one.
    if (OnlyRowOfItsSpecies(table)) {
      table.Post();
      table.Edit();
      return true;
    }
    Table others;
    others.SetDatabaseName(table.DatabaseName());
    others.SetTableName(table.TableName());
    others.ReadOnly = true;
    others.Open();
    others.SetIndexFieldNames("Vazba;Druh_poskozeni");
    const TableValue vazba = table.FieldByName("Vazba").Value();
    const TableValue druh = table.FieldByName("Druh_poskozeni").Value();
    const Bookmark self = table.State() == DatasetState::Edit ? table.GetBookmark() : Bookmark{};
    if (others.FindKey({vazba, druh}) && (!self.IsValid() || others.GetBookmark().Row != self.Row)) {
      // The row goes, as the message says: PridejPoskozeni has posted it
      // already, without its kind.
      Report("U jedné dřeviny se nemůže vyskytovat dvakrát stejny druh poškozeni. Ruším poslední řádek.");
      table.Cancel();
      if (self.IsValid() && table.GotoBookmark(self)) table.Delete();
      if (!table.IsEmpty()) table.Edit();
      return false;
    }
    table.Post();
    table.Edit();
    return true;
  }
  table.Post();
  if (MaUdalost(table, Udalost::AfterPost)) RunAfterPost(table);
  return true;
}

// ---------------------------------------------------------------------------
// Data-entry behaviour of the species table and the proposal views

namespace {

constexpr uint8_t Bit(TOvr98::Udalost e) { return static_cast<uint8_t>(1u << static_cast<unsigned>(e)); }

bool ClosedOrEmpty(const Table& t) { return !t.Active() || t.IsEmpty(); }

bool ModuleEditing(const Table& t) { return t.State() == DatasetState::Edit || t.State() == DatasetState::Insert; }

// A row left without its species is not kept when the next one comes.
void DeleteRowWithoutSpecies(Table& t, std::string_view column) {
  if (ClosedOrEmpty(t) || !TrimmedText(t, column).empty()) return;
  if (t.State() == DatasetState::Insert) t.Cancel();
  else t.Delete();
}

}  // namespace

bool TOvr98::MaUdalost(const Table& table, Udalost event) const {
  auto it = udalosti_.find(&table);
  return it != udalosti_.end() && (it->second & Bit(event)) != 0;
}

void TOvr98::OdpojUdalosti() { udalosti_.clear(); }

void TOvr98::PripojUdalosti() {
  const uint8_t all = Bit(Udalost::AfterInsert) | Bit(Udalost::AfterOpen) | Bit(Udalost::AfterPost) |
                      Bit(Udalost::BeforeInsert);
  udalosti_[TB_DR] = all;
  udalosti_[TB_NAVRH] = all;
  udalosti_[TB_TEZOB] = all;
  udalosti_[TB_ZAL] = Bit(Udalost::AfterOpen) | Bit(Udalost::AfterPost);
}

void TOvr98::VlozRadek(Table& table) {
  if (!table.Active()) table.Open();
  if (MaUdalost(table, Udalost::BeforeInsert)) {
    if (&table == TB_DR) TB_DRBeforeInsert();
    else if (&table == TB_NAVRH) TB_NAVRHBeforeInsert();
    else if (&table == TB_TEZOB) TB_TEZOBBeforeInsert();
  }
  table.Append();
  if (MaUdalost(table, Udalost::AfterInsert)) {
    if (&table == TB_NAVRH) TB_NAVRHAfterInsert();
    else if (&table == TB_TEZOB) TB_TEZOBAfterInsert();
  }
}

void TOvr98::RunAfterPost(Table& table) {
  if (&table == TB_DR) TB_DRAfterPost();
  else if (&table == TB_NAVRH) TB_NAVRHAfterPost();
  else if (&table == TB_TEZOB) TB_TEZOBAfterPost();
  else if (&table == TB_ZAL) TB_ZALAfterPost();
}

void TOvr98::TB_DRAfterOpen() { OmezNavrhyNaEtaz(); }
void TOvr98::TB_NAVRHAfterOpen() { OmezNavrhyNaEtaz(); }
void TOvr98::TB_TEZOBAfterOpen() { OmezNavrhyNaEtaz(); }
void TOvr98::TB_ZALAfterOpen() { OmezNavrhyNaEtaz(); }

void TOvr98::TB_DRBeforeInsert() { DeleteRowWithoutSpecies(*TB_DR, "Dr_zkr"); }
void TOvr98::TB_TEZOBBeforeInsert() { DeleteRowWithoutSpecies(*TB_TEZOB, "N_Zkratka_Dreviny"); }
void TOvr98::TB_NAVRHBeforeInsert() {
  try {
    DeleteRowWithoutSpecies(*TB_NAVRH, "N_Zkratka_Dreviny");
  } catch (const EDatabaseError& ex) {
    // The empty row stays; the new one is inserted all the same.
    Report(std::string("Prázdný řádek výchovného zásahu nelze smazat: ") + ex.what(), MsgKind::Warning);
  }
}

void TOvr98::NewSpeciesProposal(Table& view, std::string_view kind, std::string_view urgency, bool entryMode) {
  if (ClosedOrEmpty(*TB_ETAZ))
    throw EDatabaseError(fmt::format("Do tabulky {} nelze přidat návrh: žádná etáž.", view.DisplayName()));
  CopyId(TB_ETAZ->FieldByName("ID"), view.FieldByName("VAZBA"));
  const std::string species = ClosedOrEmpty(*TB_DR) ? std::string() : TrimmedText(*TB_DR, "DR_ZKR");
  view.FieldByName("N_ZKRATKA_DREVINY").SetAsString(species);
  view.FieldByName(kKindColumn).SetAsString(kind);
  view.FieldByName("N_NALEHAVOST").SetAsString(urgency);
  view.FieldByName("N_OBJEM").SetAsString("0");
  view.FieldByName("N_PLOCHA").SetAsString("0");
  view.FieldByName("POCET_ZASAHU").SetAsString("1");
  view.FieldByName("DUVOD").SetAsString("0");
  if (entryMode) view.FieldByName("ZpZadTV").SetAsString("1");
  PridejID(*TB_ID, view, "NAVRH");
}

void TOvr98::TB_NAVRHAfterInsert() {
  const Field* age = ClosedOrEmpty(*TB_ETAZ) ? nullptr : TB_ETAZ->FindField("VEK");
  const bool young = age && !age->IsNull() && age->AsInteger() <= 40;
  NewSpeciesProposal(*TB_NAVRH, "11", young ? "1" : "2", false);
}

void TOvr98::TB_TEZOBAfterInsert() { NewSpeciesProposal(*TB_TEZOB, "10", "2", true); }

void TOvr98::TB_DRAfterPost() {
  // Each species of the storey has its row in a proposal the storey has.
  for (Table* view : {TB_NAVRH, TB_TEZOB})
    if (!ClosedOrEmpty(*view) && view->RecordCount() < TB_DR->RecordCount()) VlozRadek(*view);
  if (ModuleEditing(*TB_ID)) TB_ID->Post();
  if (!DB_zr98.InTransaction()) TB_DR->FlushBuffers();
}

void TOvr98::TB_NAVRHAfterPost() {
  if (ModuleEditing(*TB_ID)) TB_ID->Post();
  if (!DB_zr98.InTransaction()) TB_NAVRH->FlushBuffers();
}

void TOvr98::TB_TEZOBAfterPost() {
  if (ModuleEditing(*TB_ID)) TB_ID->Post();
  if (!DB_zr98.InTransaction()) TB_TEZOB->FlushBuffers();
}

void TOvr98::TB_ZALAfterPost() {
  if (ModuleEditing(*TB_ID)) TB_ID->Post();
  if (!DB_zr98.InTransaction()) TB_ZAL->FlushBuffers();
}

// ---------------------------------------------------------------------------
// Emptying

bool TOvr98::ChceVymazatZdroj(bool* asked) {
  if (!TB_ODD->Active()) TB_ODD->Open();
  TB_ODD->First();
  const int n = TB_ODD->RecordCount();
  const bool nothing = n < 1 || (n == 1 && TB_ODD->FieldByName("ODD").AsInteger() == 0);
  if (asked) *asked = !nothing;
  if (!nothing) {
    SourceQuestion q;
    q.caption = "Dotaz na úplné vymazání zdroje";
    q.lines = {DejAdresarDat(), fmt::format("Data obsahují {} různých oddělení.", n),
               "Vymazat všechna data ze zdroje ?"};
    q.buttons = {"Ano", "Ne", "ukončit"};
    q.defaultButton = 0;
    const int answer = AskSourceQuestion(q);
    MessagePump().ProcessMessages();
    if (answer == 2) {
      // The user wants to stop: the source is left as it is, closed, and
      // the program quits its normal way, asking about unsaved work.
      PostAZavriTabulky();
      ZavriCiselniky();
      RequestProgramQuit();
      throw EKevSourceClosed("Vymazání zdroje ukončeno, program končí.");
    }
    if (answer != 0) return false;
  }
  return true;
}

bool TOvr98::VymazZdroj(bool ask) {
  if (ask && !ChceVymazatZdroj()) return false;
  PostAZavriTabulky();
  for (std::string_view file : kEmptiedFiles) {
    Table t;
    t.SetDatabaseName(DB_zr98.DatabaseName());
    t.SetTableName(file);
    if (file == "ZvlSt.DB") {
      try {
        t.EmptyTable();
      } catch (const EDatabaseError&) {
        // Older sources have no special statuses to empty.
      }
    } else {
      t.EmptyTable();
    }
  }
  // The emptied tables hold no identity any more.
  takenIds_.clear();
  AktualizujTabulky();
  return true;
}

}  // namespace sulka
