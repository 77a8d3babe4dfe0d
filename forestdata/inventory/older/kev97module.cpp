#include "forestdata/inventory/older/kev97module.h"

#include <filesystem>
#include <limits>
#include <utility>

#include <fmt/format.h>

#include "core/base/paths.h"
#include "core/base/strutil.h"
#include "core/base/text.h"
#include "core/files/inifile.h"
#include "forestdata/codelists/codes/databaseclass.h"
#include "forestdata/codelists/codes/sekvenfind.h"
#include "forestdata/inventory/kev98/datamodule.h"
#include "forestdata/inventory/kev98/kevtables.h"
#include "forestdata/inventory/kev98/schema.h"
#include "forestdata/inventory/unit/programfolder.h"
#include "forestdata/inventory/unit/sourcequestion.h"
#include "forestdata/inventory/unit/sourcesearch.h"
#include "platform/ui.h"
#include "tables/errors.h"
#include "tables/field.h"
#include "tables/table.h"

namespace sulka {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kKev97DataPath = "path=\\kdm\\data\\zdroj";
constexpr std::string_view kCaption = "Vyhledej adresář dat kevu97.";
constexpr std::string_view kKev97ProposalIndex = "Vazba;N_Druh_vykonu;ID";

// The sub-folder of that name whatever the case of its letters; empty when
// there is none.
std::string FindSubfolderNoCase(const std::string& parent, std::string_view name) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(parent.empty() ? std::string(".") : parent, ec))
    if (e.is_directory(ec) && AsciiUpperCase(e.path().filename().string()) == name) return e.path().string();
  return {};
}

// The kind views of NAVRH.DB and their kinds.
struct Kev97KindView {
  std::string_view component;
  Table* TOvr::*member;
  int first, last;
};
constexpr Kev97KindView kKev97KindViews[] = {{"TB_TEZOB", &TOvr::TB_TEZOB, 10, 10},
                                   {"TB_NAVRH", &TOvr::TB_NAVRH, 11, 11},
                                   {"TB_Pror", &TOvr::TB_Pror, 12, 12},
                                   {"TB_ZAL", &TOvr::TB_ZAL, 0, 7}};

// The record tables, parents before their details, so that each detail
// opens on its master's first row.
constexpr std::string_view kKev97RecordOrder[] = {"Tb_LHC",   "TB_ODD",     "TB_DL",      "TB_Porost", "TB_POR_POZN",
                                             "TB_PREKRYV", "TB_SK",    "TB_PS_POZN", "Tb_BZL",    "Tb_jine",
                                             "Tb_ost",   "TB_ETAZ",    "TB_DR",      "Tb_Poskoz", "Tb_navrh1",
                                             "TB_TEZOB", "TB_NAVRH",   "TB_Pror",    "TB_ZAL",    "TB_ID"};

// The code lists and management-set tables of step 8.
constexpr std::string_view kListOrder[] = {
    "Tb_Nal",      "Tb_tvar",     "TB_HZ",       "TB_ZJZ",     "Tb_Zvl_Stat", "Tb_DRUH_VLA", "Tb_paoh",
    "Tb_leob",     "Tb_sdr_por",  "Tb_druh_poz", "Tb_pot_vla", "Tb_LT",       "Tb_SLT",      "Tb_tety",
    "TB_LDU",      "Tb_kval_p",   "Tb_duv_tezb", "Tb_druh_zal", "Tb_dan",     "TB_Majetky",  "Tb_katastry",
    "TB_OLH",      "TB_HS",       "TB_MEL_DREV", "TB_GenKL",   "tb_imise",    "Tb_kategorie", "Tb_Puvod",
    "TB_POSK",     "tb_DrevCis",  "TB_Cis_Jine", "Tb_CIS_BEZL", "Tb_ZP_TEZBY"};

std::string Kev97AfterFirstEquals(std::string_view line) {
  const size_t eq = line.find('=');
  return std::string(eq == std::string_view::npos ? line : line.substr(eq + 1));
}

}  // namespace

Table& TOvr::Add(std::string_view name, std::string_view database, std::string_view file) {
  return components_.Add(name, database, file);
}

Table* TOvr::FindComponent(std::string_view name) const { return components_.Find(name); }

Table& TOvr::Component(std::string_view name) const { return components_.Get(name, "Datový modul Kevu 97"); }

std::vector<std::string> TOvr::ComponentNames() const { return components_.Names(); }

void TOvr::Build() {
  DB_zr.SetDatabaseName(Kev97DatabaseName(KevDatabase::Data));
  DB_ph.SetDatabaseName(Kev97DatabaseName(KevDatabase::Phs));
  Db_cisel.SetDatabaseName(Kev97DatabaseName(KevDatabase::CodeLists));
  for (Database* db : {&DB_zr, &DB_ph, &Db_cisel}) {
    db->LoginPrompt = false;
    db->Params() = {"PATH="};
  }
  for (const KevTable& t : Kev97Tables())
    if (!FindComponent(t.Component)) Add(t.Component, Kev97DatabaseName(t.Database), t.File);
  const std::string data(Kev97DatabaseName(KevDatabase::Data));
  for (const Kev97KindView& v : kKev97KindViews) Add(v.component, data, kKevProposalTable);

  Tb_LHC = &Component("Tb_LHC");
  TB_ODD = &Component("TB_ODD");
  TB_DL = &Component("TB_DL");
  TB_Porost = &Component("TB_Porost");
  TB_POR_POZN = &Component("TB_POR_POZN");
  TB_PREKRYV = &Component("TB_PREKRYV");
  TB_SK = &Component("TB_SK");
  TB_PS_POZN = &Component("TB_PS_POZN");
  Tb_BZL = &Component("Tb_BZL");
  Tb_jine = &Component("Tb_jine");
  Tb_ost = &Component("Tb_ost");
  TB_ETAZ = &Component("TB_ETAZ");
  TB_DR = &Component("TB_DR");
  Tb_Poskoz = &Component("Tb_Poskoz");
  Tb_navrh1 = &Component("Tb_navrh1");
  TB_ID = &Component("TB_ID");
  Tb_klic = &Component("Tb_klic");
  for (const Kev97KindView& v : kKev97KindViews) this->*v.member = &Component(v.component);

  // The record tree: each detail shows the rows whose link column holds its
  // master's current ID. Other land and other areas hang on the compartment.
  for (const KevTable* t : Kev97TablesOf(KevDatabase::Data)) {
    if (t->Parent.empty()) continue;
    const KevTable* parent = FindKev97Table(t->Parent);
    if (!parent) continue;
    Table& detail = Component(t->Component);
    detail.SetIndexFieldNames(t->LinkColumn);
    detail.SetMasterFields("ID");
    detail.SetMasterSource(&Component(parent->Component));
  }
  // The kind views follow the storey through their range alone.
  for (const Kev97KindView& v : kKev97KindViews) Component(v.component).SetIndexFieldNames(kKev97ProposalIndex);
  TB_ID->SetIndexFieldNames("Tabulka");
  // The program only reads Kev 97 tables.
  for (Table* table : components_.Order())
    if (table->DatabaseName() == DB_zr.DatabaseName()) table->ReadOnly = true;
}

TOvr::TOvr(bool folderKnown) {
  Build();
  try {
    Open(folderKnown);
  } catch (...) {
    CloseAll();
    throw;
  }
}

TOvr::~TOvr() { CloseAll(); }

void TOvr::CloseAll() noexcept {
  for (Table* t : components_.Order()) {
    try {
      t->Close();
    } catch (const std::exception&) {
      // Nothing was written to a Kev 97 table: closing loses nothing.
    }
  }
  for (Database* db : {&DB_zr, &DB_ph, &Db_cisel}) db->Disconnect();
  for (TKSekvenFind*& f : finders_) {
    if (f) f->Free();
    f = nullptr;
  }
}

void TOvr::Open(bool folderKnown) {
  const std::string program = InventoryProgramFolder();
  // 1. The data folder and the manager switch from "gmr.ini".
  IniFile gmr(program + "gmr.ini");
  std::string p = gmr.ReadString("DATABASE", "DATA", kKev97DataPath);
  std::string manager = gmr.ReadString("DATABASE", "MANAGER", "ANO");
  if (manager.size() > 80) manager.resize(80);

  // 2. The table password: a setting of the engine, the same as Kev 98's.
  RegisterKevTablePassword();

  // 3. Unless the manager switch says otherwise, the user confirms the
  // folder every time a module is made, but not right after choosing it.
  bool chosenByUser = false;
  if (manager != "NE" && !folderKnown) {
    const std::string start = p.size() > 5 ? p.substr(5) : std::string();
    const std::string chosen = VyhledejAdresarDB(false, start, kCaption, 1);
    if (chosen == kNicSeNevybralo) {
      // Giving up the choice ends the work that wanted the source, and
      // nothing more: leaving a dialog must never lead to the program's quit
      // question, whose focused "Ano" would end the program on Enter.
      // Nothing is written back, so the next time asks again from the folder
      // used last.
      CloseAll();
      throw EKevSourceClosed("Adresář dat kevu 97 nebyl vybrán.");
    }
    chosenByUser = true;
    p = "PATH=" + chosen;
    gmr.WriteString("DATABASE", "DATA", p);
    try {
      gmr.Save();
    } catch (const std::exception& ex) {
      Report(std::string("Zvolený adresář dat nelze zapsat do gmr.ini: ") + ex.what(), MsgKind::Warning);
    }
  }

  // 4. The data folder and the management-set folder "PHS" beside it.
  std::string folder = Kev97AfterFirstEquals(p);
  if (IsRelativePath(folder)) folder = ExpandPathFrom(program, folder);
  DB_zr.Disconnect();
  DB_zr.Params() = {"PATH=" + folder};
  DB_zr.ReadOnly = true;
  DB_zr.Connect();
  dataFolder_ = folder;
  const size_t cut = folder.find_last_of("\\/");
  phsFolder_ = (cut == std::string::npos ? program : folder.substr(0, cut + 1)) + "PHS";
  DB_ph.Disconnect();
  DB_ph.Params() = {"PATH=" + phsFolder_};
  DB_ph.Connect();

  // 5. The code lists: the older installations' folder when it is there;
  // else the unit's own, beside its data folder as "PHS" is (a unit
  // handed over whole brings the Kev 97 lists, which the program's
  // Kev 98 lists do not hold all of); else the program's.
  std::error_code ec;
  const std::string older = ResolvePath(kKev97CodeListFolder);
  const std::string own =
      cut == std::string::npos ? std::string() : FindSubfolderNoCase(ResolvePath(folder.substr(0, cut)), "CISELNIK");
  if (fs::is_directory(older, ec)) {
    codeFolder_ = older;
  } else if (!own.empty()) {
    codeFolder_ = own;
  } else {
    codeFolder_ = InventoryCodeListFolder();
    if (!codeFolder_.empty() && codeFolder_.back() == '/') codeFolder_.pop_back();
  }
  Db_cisel.Disconnect();
  Db_cisel.Params() = {"PATH=" + codeFolder_};
  Db_cisel.Connect();

  // 6. The record tables, their land tables repaired first.
  OpenRecordTables();

  // 7. The organisation levels, made when missing.
  OpenOrCreateKevOrgLevel(Component("TB_OrgUr1"), kKevOrgLevel1Message);
  OpenOrCreateKevOrgLevel(Component("TB_OrgUr2"), kKevOrgLevel2Message);

  // 8. The code lists and the management-set tables. The program's code
  // lists only give codes their texts: those that cannot be opened are
  // told together and the source opens without them.
  std::vector<std::string> missing;
  for (std::string_view name : kListOrder) {
    Table& t = Component(name);
    if (t.DatabaseName() != Db_cisel.DatabaseName()) {
      t.Open();
      continue;
    }
    try {
      t.Open();
    } catch (const EDatabaseError&) {
      missing.push_back(t.TableName());
    }
  }
  if (!missing.empty()) {
    std::string names;
    for (const std::string& n : missing) names += (names.empty() ? "" : ", ") + n;
    Report(fmt::format("Číselníky v adresáři {} nelze otevřít: {}. Kódy z nich zůstanou bez textů.", codeFolder_, names),
           MsgKind::Warning);
  }

  // 9. The record tables once more, each on its first row with every link
  // in place; then the finders.
  for (std::string_view name : kKev97RecordOrder) Component(name).Close();
  for (std::string_view name : kKev97RecordOrder) Component(name).Open();
  OmezNavrhyNaEtaz();
  static const std::string_view kFinders[] = {"TB_TEZOB", "TB_NAVRH"};
  for (size_t i = 0; i < 2; ++i) {
    finders_[i] = new TKSekvenFind();
    finders_[i]->SetDataset(&Component(kFinders[i]));
    finders_[i]->DataField = "N_Zkratka_Dreviny";
    finders_[i]->FindStyle = TFindStyle::FromTop;
  }
  if (chosenByUser) RememberRecentSource(folder);
}

void TOvr::OpenRecordTables() {
  // Only a land table that reads and lacks its column is repaired; anything
  // else is told with the engine's message and the table left alone.
  repairs_ = RepairKev97DataFolder(dataFolder_);
  for (std::string_view name : kKev97RecordOrder) Component(name).Open();
}

void TOvr::OmezNavrhyNaEtaz() {
  // A storey's ID, or a key no row has while there is no current storey.
  TableValue vazba = std::numeric_limits<int64_t>::min();
  if (TB_ETAZ->Active() && !TB_ETAZ->IsEmpty()) vazba = TB_ETAZ->FieldByName("ID").AsFloat();
  for (const Kev97KindView& v : kKev97KindViews) {
    Table& t = *(this->*v.member);
    if (!t.Active()) continue;
    t.SetRange({vazba, int64_t{v.first}}, {vazba, int64_t{v.last}});
  }
}

}  // namespace sulka
