#include "forestdata/inventory/xml/planxmlrecords.h"

#include <cmath>
#include <filesystem>
#include <optional>

#include <fmt/format.h>

#include "core/base/paths.h"
#include "core/base/strutil.h"
#include "core/base/text.h"
#include "forestdata/codelists/base/lesniprvek.h"
#include "forestdata/inventory/kev98/codelists.h"
#include "forestdata/inventory/kev98/datamodule.h"
#include "forestdata/inventory/kev98/kevtables.h"
#include "forestdata/inventory/kev98/writer.h"
#include "forestdata/inventory/unit/lesnicelek.h"
#include "core/base/numtext.h"
#include "forestdata/inventory/unit/programfolder.h"
#include "forestdata/inventory/unit/sourcesearch.h"
#include "forestdata/codelists/tables/ownerrows.h"
#include "forestdata/codelists/tables/plansets.h"
#include "forestdata/records/model/planlists.h"
#include "forestdata/records/model/records.h"
#include "forestdata/records/model/switches.h"
#include "forestdata/records/model/urgencyforms.h"
#include "platform/ui.h"
#include "tables/field.h"
#include "tables/table.h"

namespace sulka {

namespace {

bool SameRecordsFolder(const std::string& a, const std::string& b) {
  std::error_code ec;
  if (std::filesystem::equivalent(a, b, ec)) return true;
  return std::filesystem::weakly_canonical(a, ec) == std::filesystem::weakly_canonical(b, ec);
}

const XmlAttribute* FindAttribute(const std::vector<XmlAttribute>& attrs, std::string_view name) {
  for (const XmlAttribute& a : attrs)
    if (SameTextAscii(a.name, name)) return &a;
  return nullptr;
}

std::string ValueOf(const std::vector<XmlAttribute>& attrs, std::string_view name) {
  const XmlAttribute* a = FindAttribute(attrs, name);
  return a ? a->value : std::string();
}

// The urgency kinds of a storey, each written twice: its exchange form and
// its management form.
constexpr const char* kUrgencies[] = {"PRO_NAL", "TV_NAL", "TO_NAL", "TVYB_NAL"};

bool IsManagementUrgency(std::string_view name) {
  constexpr std::string_view kSuffix = "_HOSP";
  if (name.size() <= kSuffix.size() || !SameTextAscii(name.substr(name.size() - kSuffix.size()), kSuffix))
    return false;
  const std::string_view kind = name.substr(0, name.size() - kSuffix.size());
  for (const char* k : kUrgencies)
    if (SameTextAscii(kind, k)) return true;
  return false;
}

// The record's "name=value" items. The management forms of the urgencies
// are read by RestoreUrgencies, not stored. LLES_URAD comes last: it is the
// stored office number itself, while LES_URAD and ORP (and LES_URAD_<kind>)
// give it without saying whether it is a forest office or a municipality,
// and would store it as the other kind.
// Whether the record can take the attribute: the file also carries values
// the record derives itself (names looked up for codes, sums, shares) for
// its receivers; the record computes them again, so they are passed over
// rather than refused.
bool TakesAttribute(const ElementClass& cls, const std::string& name) {
  const PropInfo* target = cls.FindProp(name + "_XML");
  if (!target || !target->CanWrite())
    if (const PropInfo* plain = cls.FindProp(name); plain || !target) target = plain;
  return !target || target->CanWrite();
}

std::vector<std::string> Items(const std::vector<XmlAttribute>& attrs, const TElement& record) {
  const ElementClass& cls = record.ClassType();
  std::vector<std::string> items;
  items.reserve(attrs.size());
  const XmlAttribute* office = nullptr;
  for (const XmlAttribute& a : attrs) {
    if (!TakesAttribute(cls, a.name)) continue;
    if (SameTextAscii(a.name, "LLES_URAD")) office = &a;
    else if (!IsManagementUrgency(a.name)) items.push_back(a.name + "=" + a.value);
  }
  if (office) items.push_back(office->name + "=" + office->value);
  return items;
}

// Each urgency code of the storey from its two written forms together; a
// kind whose forms are missing or name no code keeps what its exchange
// form gave.
void RestoreUrgencies(TEtaz& storey, const std::vector<XmlAttribute>& attrs) {
  for (const char* kind : kUrgencies) {
    const XmlAttribute* exchange = FindAttribute(attrs, kind);
    const XmlAttribute* management = FindAttribute(attrs, std::string(kind) + "_HOSP");
    if (!exchange || !management) continue;
    const std::optional<std::string> code = UrgencyOfForms(exchange->value, management->value);
    if (code) storey.SetPropertyText(kind, *code);
  }
}

// The selection structure's exchange form is a number: 0 for none, 99 for
// "V".
void RestoreSelectionStructure(TDrevina& row, const std::vector<XmlAttribute>& attrs) {
  const XmlAttribute* a = FindAttribute(attrs, "VYB_STR");
  if (!a) return;
  const std::string text = TrimSpaces(a->value);
  if (text == "0") row.VYB_STR.clear();
  else if (text == "99") row.VYB_STR = "V";
}

// The file's values into the record, each as the quantity the export wrote:
// volumes go out under bark, and are stored over bark again here, or each
// round through the file would take the bark off once more.
int64_t LoadValues(TObecnyLesniPrvek& record, const std::vector<XmlAttribute>& attrs) {
  const ObjemyBezKuryGuard underBark(true);
  return record.LoadPropertiesFromList(Items(attrs, record));
}

std::string Designation(TElement* record) { return record ? record->GetPropertyText("CeleOznaceni") : std::string(); }

// The row's share of the storey's afforestation area, its kind from the
// storey, and the storey's rows balanced once their shares make 100 %.
void CompleteAfforestation(TZalesneni& z, TEtaz* storey) {
  if (!storey) return;
  if (z.ZAL_P < 0.0001) z.ZAL_P = std::round(storey->GetZAL_P_KEV() * z.ZAL_DR_P - 0.00001) / 100.0;
  z.ZAL_DRUH = storey->GetZAL_DRUH();
  int32_t shares = 0;
  for (TElement* e : storey->GetZalesneniMN()->Children())
    if (auto* row = e->As<TZalesneni>()) shares += row->ZAL_DR_P;
  if (shares == 100) storey->BalanceZAL_P();
}

// An empty folder becomes a whole new unit's data folder: the empty tables
// from beside the program, and beside it the management-set folder PHS
// when there is none. False (told to the user) when it cannot.
bool MakeWholeUnitFolder(const std::string& folder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::is_directory(folder, ec) || !fs::is_empty(folder, ec)) return true;
  const std::string empty = InventoryProgramFolder() + "PRAZDDATA/ZDROJ";
  const std::string emptyPhs = InventoryProgramFolder() + "PRAZDDATA/PHS";
  if (!fs::is_directory(empty, ec)) {
    Report("Adresář " + folder + " je prázdný a prázdné tabulky Kev 98 (" + empty +
               ") u programu chybí: nový lesní celek nelze založit, import do inventáře neproběhne.",
           MsgKind::Warning);
    return false;
  }
  // The management-set folder beside it: the empty one beside the program,
  // else its tables made empty from the schema.
  const fs::path phs = fs::path(folder).parent_path() / "PHS";
  if (!fs::exists(phs, ec)) {
    fs::create_directories(phs, ec);
    if (fs::is_directory(emptyPhs, ec)) {
      CopyAllFiles(emptyPhs, phs.string());
    } else {
      try {
        for (const KevTable& t : Kev98Tables())
          if (t.Database == KevDatabase::Phs && t.ColumnsFixed && !t.NeverOpened) CreateKevTable(phs.string(), t);
      } catch (const std::exception& e) {
        Report("Adresář " + phs.string() + " pro nový lesní celek nelze založit (" + e.what() +
                   "), import do inventáře neproběhne.",
               MsgKind::Warning);
        return false;
      }
    }
  }
  CopyAllFiles(empty, folder);
  if (!fs::exists(fs::path(folder) / "LHC.DB", ec) && !fs::exists(fs::path(folder) / "lhc.db", ec)) {
    Report("Do adresáře " + folder + " nelze zapsat tabulky nového lesního celku, import do inventáře neproběhne.",
           MsgKind::Warning);
    return false;
  }
  return true;
}

// The unit's forest-manager row of the code; nil when the set has none.
TOLH* ManagerOf(TLesniMnozina* managers, std::string_view code) {
  if (!managers) return nullptr;
  for (TElement* e : managers->Children())
    if (auto* row = e->As<TOLH>(); row && row->KOD == code) return row;
  return nullptr;
}

// The numbers of the compartments the folder's tables hold.
std::set<int32_t> CompartmentNumbers(TOvr98& dm) {
  std::set<int32_t> numbers;
  Table& t = *dm.TB_ODD;
  if (!t.Active()) t.Open();
  DatasetStateGuard keep(t);
  Field& odd = t.FieldByName("ODD");
  for (t.First(); !t.Eof(); t.Next())
    if (!odd.IsNull()) numbers.insert(static_cast<int32_t>(odd.AsInteger()));
  return numbers;
}

}  // namespace

PlanXmlRecords::PlanXmlRecords(TLesniCelek* unit, bool owned) : unit_(unit), owned_(owned) {}

PlanXmlRecords::~PlanXmlRecords() {
  if (owned_)
    if (TLesniCelek* u = unit_.get()) u->Free();
}

std::unique_ptr<PlanXmlRecords> PlanXmlRecords::Prepare(const std::string& folder) {
  std::string given = folder.empty() ? std::string() : ResolvePath(folder);
  // The folder as the data module takes it: a separator at its end would
  // put the management-set folder inside it for the one and beside it for
  // the other.
  while (given.size() > 1 && (given.back() == '/' || given.back() == '\\')) given.pop_back();
  try {
    return PrepareIn(given);
  } catch (const EKevSourceClosed&) {
    throw;
  } catch (const std::exception& e) {
    Report("Tabulky Kev 98 v adresáři " + (given.empty() ? std::string("zvoleném") : given) +
               " nelze otevřít (" + e.what() + "), import do inventáře neproběhne.",
           MsgKind::Warning);
    return nullptr;
  }
}

std::unique_ptr<PlanXmlRecords> PlanXmlRecords::PrepareIn(const std::string& given) {
  auto* unit = new TLesniCelek();
  auto records = std::make_unique<PlanXmlRecords>(unit, true);
  if (!given.empty() && !MakeWholeUnitFolder(given)) return nullptr;
  unit->DetectDataKind(true, given, false);
  const uint8_t kind = unit->GetTypDat();
  if (kind == kTypDatNeurceno) {
    if (!unit->ZkoumanyAdresar().empty() && unit->ZkoumanyAdresar() != kNicSeNevybralo)
      Report("Adresář " + unit->ZkoumanyAdresar() +
                 " není adresář Kev 98 ani prázdný adresář pro nový lesní celek, import do inventáře neproběhne.",
             MsgKind::Warning);
    return nullptr;
  }
  const std::string chosen = unit->ZkoumanyAdresar();
  if (kind != kTypDatKev98) {
    // The records are written into Kev 98 tables; a folder of another kind
    // has none, and the data module would open another unit's folder.
    Report("Adresář " + chosen + " neobsahuje tabulky Kev 98, import do inventáře neproběhne.", MsgKind::Warning);
    return nullptr;
  }
  unit->GetLHC()->GetOddeleniMN()->FreeAllElements();
  TOvr98* dm = unit->GetOvr98();
  if (!dm) return nullptr;
  if (!SameRecordsFolder(dm->DejAdresarDat(), chosen)) {
    Report("Tabulky Kev 98 se otevřely v jiném adresáři (" + dm->DejAdresarDat() + ") než v " + chosen +
               ", import do inventáře neproběhne.",
           MsgKind::Warning);
    return nullptr;
  }
  // Kept data: the file's compartments are added to those of the source,
  // but a compartment the source has is never written a second time.
  bool asked = false;
  if (dm->ChceVymazatZdroj(&asked)) {
    // A folder without compartments has nothing to lose: emptied now, as
    // a new unit's folder.
    if (asked)
      records->emptyFirst_ = true;
    else
      dm->VymazZdroj(false);
  } else {
    records->present_ = CompartmentNumbers(*dm);
    if (!dm->TB_LHC->Active()) dm->TB_LHC->Open();
    dm->TB_LHC->First();
    if (!dm->TB_LHC->Eof()) records->folderUnit_ = static_cast<int32_t>(dm->TB_LHC->FieldByName("LHC_KOD").AsInteger());
    Report("Data zdroje " + chosen +
               " zůstávají, import k nim přidá oddělení ze souboru; oddělení, která zdroj už má, se ze souboru "
               "nezapíší.",
           MsgKind::Information);
  }
  // The unit's code lists as its management-set tables hold them: Finish
  // writes the lists back whole, with what the file adds.
  NactiCiselniky_DB98(*unit->GetCiselFenra(), *dm);
  return records;
}

TOvr98* PlanXmlRecords::Module() {
  TLesniCelek* unit = unit_.get();
  return unit ? unit->GetOvr98() : nullptr;
}

void PlanXmlRecords::WriteCompartment() {
  TLesniCelek* unit = unit_.get();
  TOddeleni* odd = unit ? unit->GetLHC()->GetOddeleni() : nullptr;
  TOvr98* dm = odd ? Module() : nullptr;
  if (!dm) return;
  const int32_t number = odd->GetODD();
  if (!present_.insert(number).second) {
    kept_.push_back(number);
    Report(fmt::format("Oddělení {} už v lesním celku ve složce {} je: ze souboru se nezapíše, zůstává, jak bylo.",
                       number, dm->DejAdresarDat()),
           MsgKind::Warning);
    return;
  }
  const int64_t before = dm->PridanoRadku();
  UlozOddeleni_DB98(*odd, *dm, unit->BezBarevnychSloupcu);
  ++written_;
  rowsWritten_ += dm->PridanoRadku() - before;
}

// The organisation level's row of the file into the unit's code lists,
// which Finish writes into the management-set tables: a code the unit has
// takes the file's text.
void PlanXmlRecords::OrgLevel(int level, const std::vector<XmlAttribute>& attrs) {
  TCiselFenra* fenra = unit_->GetCiselFenra();
  ElementRef<TOrgUrMN>& slot = level == 1 ? fenra->OrgUr1MN : fenra->OrgUr2MN;
  TOrgUrMN* set = slot.get();
  if (!set) {
    set = new TOrgUrMN();
    set->SetName(level == 1 ? "OrgUr1MN" : "OrgUr2MN");
    fenra->SetNextElement(set);
    slot = set;
  }
  const std::string kod = TrimSpaces(ValueOf(attrs, "KOD"));
  if (kod.empty()) return;
  TOrgUr* row = nullptr;
  for (TElement* e : set->Children())
    if (auto* r = e->As<TOrgUr>(); r && TrimSpaces(r->Kod) == kod) row = r;
  const std::string popis = ValueOf(attrs, "POPIS");
  if (!row) {
    row = new TOrgUr();
    row->SetName(kod + " - " + popis);
    set->SetNextElement(row);
    row->Kod = kod;
  }
  row->Popis = popis;
}

void PlanXmlRecords::Element(std::string_view name, const std::vector<XmlAttribute>& attrs) {
  TLesniCelek* unit = unit_.get();
  if (!unit || otherUnit_) return;
  TLHC* lhc = unit->GetLHC();
  if (name == "LHC" && folderUnit_ != 0) {
    // Kept data take compartments of their own unit only: the unit row and
    // the compartments of another would make one unit of two.
    int32_t fileUnit = 0;
    if (TryStrToInt(TrimSpaces(ValueOf(attrs, "LHC_KOD")), fileUnit) && fileUnit != 0 && fileUnit != folderUnit_) {
      otherUnit_ = true;
      TOvr98* dm = Module();
      Report(fmt::format("Soubor je lesního celku {}, data ve složce {} jsou lesního celku {}: do inventáře se ze "
                         "souboru nezapíše nic.",
                         fileUnit, dm ? dm->DejAdresarDat() : std::string(), folderUnit_),
             MsgKind::Error);
      return;
    }
  }
  if (emptyFirst_) {
    // The file was found sound before its first element came: only now
    // does the folder lose its data for it.
    emptyFirst_ = false;
    if (TOvr98* dm = Module()) dm->VymazZdroj(false);
  }
  received_ = true;
  if (name == "LHC") {
    refused_ += LoadValues(*lhc, attrs);
    lhc->RId = 1;
    if (TOvr98* dm = Module()) {
      if (!dm->TB_LHC->Active()) dm->TB_LHC->Open();
      dm->TB_LHC->First();
      UlozLHC_DB98(*lhc, *dm);
    }
  } else if (name == "ODD") {
    WriteCompartment();
    TOddeleniMN* list = lhc->GetOddeleniMN();
    TElement* e = list->TridaPrvku->Create();
    e->SetName(ValueOf(attrs, "ODD"));
    list->SetNextElement(e);
    if (auto* odd = e->As<TObecnyLesniPrvek>()) refused_ += LoadValues(*odd, attrs);
  } else if (name == "OU1" || name == "OU2") {
    OrgLevel(name == "OU1" ? 1 : 2, attrs);
  } else {
    Build(name, attrs);
  }
}

void PlanXmlRecords::Build(std::string_view name, const std::vector<XmlAttribute>& attrs) {
  TLHC* lhc = unit_->GetLHC();
  TLesniMnozina* list = nullptr;
  const char* key = nullptr;
  const char* failure = nullptr;
  if (name == "DIL") {
    list = lhc->GetOddeleniVzdy()->GetDilecMN(), key = "DIL", failure = "chyba při načítání dilce: ";
  } else if (name == "POR") {
    list = lhc->GetDilecVzdy()->GetPorostMN(), key = "Por", failure = "chyba při načítání porostu: ";
  } else if (name == "PSK") {
    list = lhc->GetPorostVzdy()->GetPorostniSkupinaMN(), key = "PSK",
    failure = "chyba při načítání  por.skupiny: ";
  } else if (name == "ETZ") {
    list = lhc->GetPorostniSkupinaVzdy()->GetEtazMN(), key = "ETAZ", failure = "chyba při načítání Etaze: ";
  } else if (name == "DRV") {
    list = lhc->GetEtazVzdy()->GetDrevinaMN(), key = "DR_ZKR", failure = "chyba při načítání dreviny: ";
  } else if (name == "POS") {
    list = lhc->GetDrevinaVzdy()->GetPoskozeniMN(), key = "POSKOZ_D", failure = "chyba při načítání poškození: ";
  } else if (name == "ZAL") {
    list = lhc->GetEtazVzdy()->GetZalesneniMN(), key = "DR_ZAL", failure = "chyba při načítání zalesnení: ";
  } else if (name == "BZL") {
    list = lhc->GetPorostVzdy()->GetBezlesiMN(), key = "BZL", failure = "chyba při načítání bezlesí: ";
  } else if (name == "OST") {
    list = lhc->GetPorostVzdy()->GetOstatniMN(), key = "OST",
    failure = "chyba při načítání ostatního pozemku: ";
  } else if (name == "JP") {
    list = lhc->GetPorostVzdy()->GetJinyPozemekMN(), key = "JP", failure = "chyba při načítání jiného pozemku: ";
  } else if (name == "KAT") {
    list = lhc->GetPorostVzdy()->GetKategorie1MN(), key = "KATEGORIE", failure = "chyba při načítání kategorie: ";
  } else {
    return;
  }
  TElement* e = list->TridaPrvku->Create();
  e->SetName(ValueOf(attrs, key));
  list->SetNextElement(e);
  auto* record = e->As<TObecnyLesniPrvek>();
  if (!record) return;
  auto* stand = record->As<TPorost>();
  const XmlAttribute* manager = stand ? FindAttribute(attrs, "OLH") : nullptr;
  TLesniMnozina* managers = manager ? PlanSetList(stand, PlanList::OLH) : nullptr;
  const bool managerKnown = ManagerOf(managers, manager ? manager->value : std::string()) != nullptr;
  try {
    refused_ += LoadValues(*record, attrs);
  } catch (const std::exception&) {
    ++failures_;
    Report(failure + Designation(record));
  }
  // A manager new to the unit, or one whose table gives no licence, takes
  // the licence the file carries beside the code: the unit being filled
  // cannot look it up.
  if (const XmlAttribute* licence = manager ? FindAttribute(attrs, "OLH_LIC") : nullptr)
    if (TOLH* row = ManagerOf(managers, manager->value); row && (!managerKnown || TrimSpaces(row->CIS_LIC).empty())) {
      row->CIS_LIC = licence->value;
      if (!managerKnown || TrimSpaces(row->JMENO).empty()) row->JMENO = licence->value;
    }
  if (auto* storey = record->As<TEtaz>()) RestoreUrgencies(*storey, attrs);
  if (auto* d = record->As<TDrevina>()) {
    RestoreSelectionStructure(*d, attrs);
    try {
      d->RecomputeTabularValues();
    } catch (const std::exception&) {
      ++failures_;
      Report("chyba při dopořítávání údajů dreviny: " + Designation(d));
    }
  } else if (auto* z = record->As<TZalesneni>()) {
    try {
      CompleteAfforestation(*z, z->GetOwnerEtaz());
    } catch (const std::exception&) {
      ++failures_;
      Report("chyba při dopočítávání zalesnění: " + Designation(z));
      CompleteAfforestation(*z, z->GetOwnerEtaz());
    }
  }
}

void PlanXmlRecords::Finish() {
  TLesniCelek* unit = unit_.get();
  if (!unit) return;
  // A unit that received nothing (every file damaged) or refused the file's
  // unit leaves its folder as it found it: no unit row over the one it holds.
  if (!received_ || otherUnit_) {
    if (owned_) {
      unit_ = nullptr;
      unit->Free();
    }
    return;
  }
  WriteCompartment();
  if (TOvr98* dm = Module()) {
    if (!dm->TB_LHC->Active()) dm->TB_LHC->Open();
    dm->TB_LHC->First();
    UlozLHC_DB98(*unit->GetLHC(), *dm);
    ++rowsWritten_;
    if (TCiselFenra* fenra = unit->GetCiselFenra()) {
      NactiKatasCel(*fenra);
      // The stands name their managers by the codes the file gives.
      NactiCiselnikyHS_OLH(*fenra, *dm, OlhKeys::OwnCode);
    }
  }
  if (owned_) {
    unit_ = nullptr;
    unit->Free();
  }
}

}  // namespace sulka
