#include "forestdata/inventory/transfer/parcelarea.h"

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "forestdata/codelists/codes/ciselnik.h"
#include "forestdata/codelists/tables/plansets.h"
#include "forestdata/codelists/util/routines.h"
#include "forestdata/codelists/util/workbook.h"
#include "forestdata/inventory/kev98/codelists.h"
#include "forestdata/inventory/kev98/datamodule.h"
#include "forestdata/inventory/kev98/reader.h"
#include "forestdata/inventory/transfer/lookups.h"
#include "forestdata/inventory/transfer/mapvalues.h"
#include "forestdata/inventory/unit/lesnicelek.h"
#include "forestdata/inventory/unit/programfolder.h"
#include "forestdata/records/model/records.h"
#include "forestmodel/forestunits.h"
#include "platform/ui.h"
#include "tables/table.h"

namespace sulka {

namespace {

// Parcel pieces below this area (hectares) are slivers the overlay leaves
// along shared borders, not real parts of an element.
constexpr double kNejmensiPlochaNaParcele = 0.0009;

ElementRef<TPlochovkaParcelySULKAmn>& Current() {
  static ElementRef<TPlochovkaParcelySULKAmn> table;
  return table;
}

// The identity every row of one element carries.
struct ParcelPrvek {
  int32_t OrgUr2 = 0;
  int32_t Katastr = 0;
  int32_t Odd = 0;
  std::string Dil, Por, Oznaceni, Kateg;
};

enum class ParcelDruh { Skupina, Bezlesi, JinyPozemek, Ostatni };

}  // namespace

// --- a row ----------------------------------------------------------------------

SULKA_DEFINE_CLASS(TPlochovkaParcelySULKA, "Plochovka") {
  using C = TPlochovkaParcelySULKA;
  b.Integer<&C::NOrgUr2, &C::NOrgUr2>("NOrgUr2");
  b.Integer<&C::NKatastr, &C::NKatastr>("NKatastr");
  b.String<&C::Nparcela, &C::Nparcela>("Nparcela");
  b.String<&C::NParPod, &C::NParPod>("NParPod");
  b.Integer<&C::Ndruh_poz, &C::Ndruh_poz>("Ndruh_poz");
  b.Float<&C::Nvymera_PK_KN, &C::Nvymera_PK_KN>("Nvymera_PK_KN");
  b.Integer<&C::NOdd, &C::NOdd>("NOdd");
  b.String<&C::NDil, &C::NDil>("NDil");
  b.String<&C::NPor, &C::NPor>("NPor");
  b.String<&C::NPSKBzlJpOst, &C::NPSKBzlJpOst>("NPSKBzlJpOst");
  b.String<&C::NKateg, &C::NKateg>("NKateg");
  b.Float<&C::NporPuda, &C::NporPuda>("NporPuda");
  b.String<&C::NBZL_POZN, &C::NBZL_POZN>("NBZL_POZN");
  b.Float<&C::NBzlPuda, &C::NBzlPuda>("NBzlPuda");
  b.Float<&C::NJinpPuda, &C::NJinpPuda>("NJinpPuda");
  b.String<&C::NJP_POZN, &C::NJP_POZN>("NJP_POZN");
  b.Float<&C::NOstPuda, &C::NOstPuda>("NOstPuda");
  b.String<&C::GetOrgUrKatast>("OrgUrKatast");
}

std::string TPlochovkaParcelySULKA::GetOrgUrKatast() const {
  return PadLeft(std::to_string(NOrgUr2), 4, U'0') + PadLeft(std::to_string(NKatastr), 9, U'0') +
         PadLeft(std::to_string(NOdd), 4, U'0') + PadLeft(NDil, 1, U'0') + PadLeft(NPor, 1, U'0') +
         PadLeft(NPSKBzlJpOst, 15, U'0');
}

// --- the table ------------------------------------------------------------------

SULKA_DEFINE_CLASS(TPlochovkaParcelySULKAmn, "Plochovka") {}

TPlochovkaParcelySULKAmn::TPlochovkaParcelySULKAmn() {
  TridaPrvku = &TPlochovkaParcelySULKA::StaticClass();
  PredponaName = "PlochParc";
}

TLesniCelek* TPlochovkaParcelySULKAmn::GetLesniCelek() {
  TElement* unit = FindOwnerOfClass(this, TLesniCelek::StaticClass());
  return unit ? unit->As<TLesniCelek>() : nullptr;
}

namespace {

TPlochovkaParcelySULKA* NovyRadek(TPlochovkaParcelySULKAmn& table, const ParcelPrvek& p, ParcelDruh druh) {
  auto* row = new TPlochovkaParcelySULKA();
  row->SetName(std::to_string(table.GetCount() + 1));
  table.SetNextElement(row);
  row->NOrgUr2 = p.OrgUr2;
  row->NKatastr = p.Katastr;
  row->NOdd = p.Odd;
  row->NDil = p.Dil;
  row->NPor = p.Por;
  row->NPSKBzlJpOst = p.Oznaceni;
  if (druh == ParcelDruh::Skupina) row->NKateg = p.Kateg;
  return row;
}

void PridejPrvek(TPlochovkaParcelySULKAmn& table, const ParcelPrvek& p, ParcelDruh druh, double plocha, std::string_view lhcKod,
                 TElement* objectModel) {
  TPlochovkaParcelySULKA* row = NovyRadek(table, p, druh);
  switch (druh) {
    case ParcelDruh::Skupina: row->NporPuda = plocha; break;
    case ParcelDruh::Bezlesi: row->NBzlPuda = plocha; break;
    case ParcelDruh::JinyPozemek: row->NJinpPuda = plocha; break;
    case ParcelDruh::Ostatni: row->NOstPuda = plocha; break;
  }
  std::string text;
  Tgis_PorostniSkupina* feature =
      FindGisSkupina(objectModel, lhcKod, std::to_string(p.Odd), p.Dil, p.Por, p.Oznaceni, text);
  if (!feature) return;  // an element without a feature keeps its row without parcels
  TPoleOvrlParCisParPodl parcels;
  SumOverlayParByParcela(feature, parcels);
  bool first = true;
  for (const TPoleOvrlParCisParPodlPolozka& entry : parcels.Pole) {
    if (entry.Plocha < kNejmensiPlochaNaParcele) continue;
    if (!first) row = NovyRadek(table, p, druh);
    first = false;
    row->Nparcela = entry.ParCis;
    row->NParPod = entry.ParPodl;
    row->Ndruh_poz = entry.Kultura;
    row->Nvymera_PK_KN = entry.Plocha;
  }
}

}  // namespace

void TPlochovkaParcelySULKAmn::PridejOddeleni(TOddeleni& oddeleni, std::string_view lhcKod, TElement* objectModel) {
  if (!PlnitPovoleno) return;
  if (!objectModel) objectModel = TransferObjectModel();
  oddeleni_ = &oddeleni;
  ParcelPrvek p;
  p.Odd = oddeleni.GetODD();
  for (TElement* d : oddeleni.GetDilecMN()->Children()) {
    auto* dil = d ? d->As<TDilec>() : nullptr;
    if (!dil) continue;
    p.Dil = dil->GetDIL();
    for (TElement* s : dil->GetPorostMN()->Children()) {
      auto* por = s ? s->As<TPorost>() : nullptr;
      if (!por) continue;
      p.Por = por->GetPOR();
      p.OrgUr2 = DigitsToInt(por->GetORG_UROVEN2());
      p.Kateg = por->GetKategorie1MN()->GetKategorieVcetnePrekryvu();
      for (TElement* e : por->GetPorostniSkupinaMN()->Children())
        if (auto* g = e ? e->As<TPorostniSkupina>() : nullptr) {
          p.Katastr = g->KU_KOD;
          p.Oznaceni = RemoveBlanks(g->GetPSK());
          PridejPrvek(*this, p, ParcelDruh::Skupina, g->GetPlocha(), lhcKod, objectModel);
        }
      for (TElement* e : por->GetBezlesiMN()->Children())
        if (auto* b = e ? e->As<TBezlesi>() : nullptr) {
          p.Katastr = b->KU_KOD;
          p.Oznaceni = std::to_string(b->GetBZL());
          PridejPrvek(*this, p, ParcelDruh::Bezlesi, b->GetPlocha(), lhcKod, objectModel);
        }
      for (TElement* e : por->GetJinyPozemekMN()->Children())
        if (auto* j = e ? e->As<TJinyPozemek>() : nullptr) {
          p.Katastr = j->KU_KOD;
          p.Oznaceni = std::to_string(j->GetJP());
          PridejPrvek(*this, p, ParcelDruh::JinyPozemek, j->GetPlocha(), lhcKod, objectModel);
        }
      for (TElement* e : por->GetOstatniMN()->Children())
        if (auto* o = e ? e->As<TOstatni>() : nullptr) {
          p.Katastr = o->KU_KOD;
          p.Oznaceni = std::to_string(o->GetOST());
          PridejPrvek(*this, p, ParcelDruh::Ostatni, o->GetPlocha(), lhcKod, objectModel);
        }
    }
  }
  oddeleni_ = nullptr;
}

// --- building the table ------------------------------------------------------------

namespace {

// Source mode reads the folder of "DataNacist"; the flag is the module's
// process-wide one, so it goes back as it was for modules made later.
std::unique_ptr<TOvr98> OpenSourceModule() {
  struct SourceMode {
    bool was = TOvr98::RezimZdroje;
    SourceMode() { TOvr98::RezimZdroje = true; }
    ~SourceMode() { TOvr98::RezimZdroje = was; }
  } mode;
  return std::make_unique<TOvr98>();
}

std::string SortKey(const TElement* e) {
  const auto* row = e ? e->As<TPlochovkaParcelySULKA>() : nullptr;
  return row ? row->GetOrgUrKatast() : std::string();
}

// The sort leaves rows of equal keys in reverse of their former order. The
// rows of one element share their key, and its first row is the one that
// carries the element's area: each run of equal keys goes back to the order
// the rows were added in.
void KeepElementRowsInOrder(TPlochovkaParcelySULKAmn& table) {
  const int n = table.GetCount();
  for (int a = 0; a < n;) {
    const std::string key = SortKey(table.GetElement(a));
    int b = a + 1;
    while (b < n && SortKey(table.GetElement(b)) == key) ++b;
    for (int i = a, j = b - 1; i < j; ++i, --j) table.Exchange(i, j);
    a = b;
  }
}

TCiselFenra& PlanSets(TLesniCelek& unit) {
  if (TOwnerEntity* held = unit.GetCiselFenraOwnEnt())
    if (auto* fenra = held->As<TCiselFenra>()) return *fenra;
  auto* fenra = new TCiselFenra();
  fenra->SetName("CiselFenra");
  unit.SetNextElement(fenra);
  return *fenra;
}

}  // namespace

void provedVypoctySulka(TLesniCelek& unit, const std::function<void(std::string_view)>& status,
                        TElement* objectModel) {
  auto* table = new TPlochovkaParcelySULKAmn();
  unit.SetNextElement(table);
  Current() = table;
  table->PlnitPovoleno = true;

  unit.BezBarevnychSloupcu = false;
  unit.SetOvr98(OpenSourceModule());
  TOvr98& dm = *unit.GetOvr98();

  TLHC& lhc = *unit.GetLHC();
  dm.TB_LHC->First();
  NactiLHC_DB98(lhc, dm);
  if (auto* codes = dynamic_cast<tciselnik*>(unit.GetCiselnik())) InitFromOvr98(*codes, dm);
  TCiselFenra& fenra = PlanSets(unit);
  fenra.LoadFromDir(unit.GetPHSNazev(), false);
  NactiCiselniky_DB98(fenra, dm);

  const std::string lhcKod = std::to_string(lhc.LHC_KOD);
  TOddeleniMN* compartments = lhc.GetOddeleniMN();
  Table& rows = *dm.TB_ODD;
  rows.First();
  while (!rows.Eof()) {
    TOddeleni* odd = nullptr;
    NactiOddeleni_DB98(odd, dm, unit.BezBarevnychSloupcu);
    if (!odd) break;
    compartments->SetNextElement(odd);
    ShowStatusText("nacteno odd " + std::to_string(odd->GetODD()), unit.StatusControl);
    table->PridejOddeleni(*odd, lhcKod, objectModel);
  }
  // Only the table is wanted; the last compartment read goes.
  if (TElement* last = compartments->GetAktualniPrvek()) last->Free();

  table->SortByProperty("OrgUrKatast", true);
  KeepElementRowsInOrder(*table);
  ShowStatusText("provedVypoctySulka hotovo", status);
}

TPlochovkaParcelySULKAmn* CurrentPlochovka() { return Current().get(); }

// --- the workbooks -------------------------------------------------------------------

std::string PlochovkaFileName(std::string_view name, int32_t orgUr2) {
  std::string out;
  out.reserve(name.size());
  for (const char c : name) {
    const auto u = static_cast<unsigned char>(c);
    const bool forbidden = u < 0x20 || u == 0x7f || c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' ||
                           c == '"' || c == '<' || c == '>' || c == '|';
    out += forbidden ? '_' : c;
  }
  const size_t first = out.find_first_not_of(" .");
  if (first == std::string::npos) return std::to_string(orgUr2);
  const size_t last = out.find_last_not_of(" .");
  return out.substr(first, last - first + 1);
}

namespace {

constexpr std::string_view kSablona = "sablony/PlochParc.txt";
constexpr std::string_view kBezExcelu = "Sestavy nebudou uloženy v XLS. Nepodařilo se navázat spojení sExcelem";

// The sheet row the template keeps as the form of every written row.
constexpr int kVzorovyRadek = 7;
// The first sheet row written; the template's rows 6 to 8 go before saving.
constexpr int kPrvniRadek = 9;

// A fresh workbook from the template. An output folder that cannot be
// written shows before any work is done; it is asked, not written into, so
// that a list that fails leaves no file behind.
bool ZacniSesit(const std::string& folder) {
  if (HeldExcelApplication()) ExcelCloseWorkbooks();
  ExcelOpenTemplate(InventoryProgramFolder() + std::string(kSablona), false);
  if (!HeldWorkbook() || !VypoctyLzeZapsat(folder)) {
    Report(kBezExcelu, MsgKind::Warning);
    return false;
  }
  return true;
}

struct Soucty {
  double vymera = 0, por = 0, bzl = 0, jinp = 0, ost = 0;
  void Pridej(const TPlochovkaParcelySULKA& r) {
    vymera += r.Nvymera_PK_KN;
    por += r.NporPuda;
    bzl += r.NBzlPuda;
    jinp += r.NJinpPuda;
    ost += r.NOstPuda;
  }
};

// The area columns, as a data row and a sum row write them.
void ZapisPlochy(int row, const Soucty& s) {
  ExcelSetNumber(row, 6, true, s.vymera);
  ExcelSetNumber(row, 14, true, s.por + s.bzl);
  ExcelSetNumber(row, 16, true, s.por);
  ExcelSetNumber(row, 17, true, s.bzl);
  ExcelSetNumber(row, 19, true, s.jinp);
  ExcelSetNumber(row, 21, true, s.por + s.bzl + s.jinp);
  ExcelSetNumber(row, 22, true, s.ost);
}

void ZapisRadek(int row, const TPlochovkaParcelySULKA& r) {
  ExcelSetText(row, 1, std::to_string(r.NKatastr));
  ExcelSetText(row, 3, r.Nparcela);
  ExcelSetText(row, 4, r.NParPod);
  ExcelSetText(row, 5, std::to_string(r.Ndruh_poz));
  ExcelSetText(row, 7, std::to_string(r.NOdd));
  ExcelSetText(row, 8, r.NDil);
  ExcelSetText(row, 9, r.NPor);
  ExcelSetText(row, 10, r.NPSKBzlJpOst);
  Soucty one;
  one.Pridej(r);
  ZapisPlochy(row, one);
}

// What LookupCodeText answers for a code it cannot give a text for.
bool NoCodeText(const std::string& text) { return text.rfind("**", 0) == 0 || text.find("*zz") != std::string::npos; }

std::string Popis(TLesniCelek* unit, CodeTable list, int32_t code) {
  auto* codes = unit ? dynamic_cast<tciselnik*>(unit->GetCiselnik()) : nullptr;
  Table* table = codes ? codes->GetTable(list) : nullptr;
  return RemoveChar(LookupCodeText(table, "Kod", std::to_string(code), "POPIS"), U'*');
}

// The cadastral area's name: from the program's list of all areas, else
// from the unit's own list of its areas (its management-set folder), which
// every unit has; the code itself when neither knows it.
std::string KatastrNazev(TLesniCelek* unit, int32_t code) {
  auto* codes = unit ? dynamic_cast<tciselnik*>(unit->GetCiselnik()) : nullptr;
  const std::string key = std::to_string(code);
  for (const CodeTable list : {CodeTable::tb_KU6a, CodeTable::tb_Katastry}) {
    Table* table = codes ? codes->GetTable(list) : nullptr;
    std::string text;
    try {
      text = LookupCodeText(table, "Kod", key, "POPIS");
    } catch (const std::exception&) {
      // A list that cannot be opened names nothing; the next one may.
      continue;
    }
    if (!NoCodeText(text)) return RemoveChar(text, U'*');
  }
  return key;
}

}  // namespace

std::vector<std::string> ExportPlochovkaToExcel() {
  std::vector<std::string> saved;
  TPlochovkaParcelySULKAmn* table = CurrentPlochovka();
  TLesniCelek* unit = table ? table->GetLesniCelek() : nullptr;
  if (!unit) {
    Report("Tabulka ploch po parcelách není spočtena.", MsgKind::Warning);
    return saved;
  }
  const std::string folder = unit->GetZdrojNazev();
  if (!ZacniSesit(folder)) return saved;

  std::vector<TPlochovkaParcelySULKA*> rows;
  for (TElement* e : table->Children())
    if (auto* r = e ? e->As<TPlochovkaParcelySULKA>() : nullptr) rows.push_back(r);

  Soucty soucty;
  int n = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    const TPlochovkaParcelySULKA& row = *rows[i];
    const int r = n + kPrvniRadek;
    ExcelCopyRow(kVzorovyRadek, r);
    ZapisRadek(r, row);
    soucty.Pridej(row);

    const TPlochovkaParcelySULKA* next = i + 1 < rows.size() ? rows[i + 1] : nullptr;
    const bool konecOrg = !next || next->NOrgUr2 != row.NOrgUr2;
    const bool konecKatastru = konecOrg || next->NKatastr != row.NKatastr;
    if (konecKatastru) {
      const int d = n + kPrvniRadek + 1;
      ExcelCopyRow(kVzorovyRadek, d);
      ExcelSetText(d, 1, "Katastr:" + KatastrNazev(unit, row.NKatastr));
      ZapisPlochy(d, soucty);
      // A medium line closes the cadastral area.
      ExcelSetBorders(r, 1, kBorderMedium, 22);
      ExcelSetBorders(d, 1, kBorderMedium, 22);
      soucty = Soucty{};
      n += 2;
    } else {
      n += 1;
    }
    if (konecOrg) {
      int removed = 0;
      ExcelDeleteRows(6, 8, removed);
      const std::string name = Popis(unit, CodeTable::Tb_OrgUr2, row.NOrgUr2);
      const std::string file = VypoctyPath(folder, PlochovkaFileName(name, row.NOrgUr2));
      // The new workbook is written beside the file and takes its place
      // only when whole: a failed save leaves the older report as it was.
      try {
        ExcelSaveAs(file);
        saved.push_back(file);
      } catch (const std::exception&) {
        // The message names the file; the reason adds nothing the user can act on.
        Report("Nepodařilo se uložení do souboru ** " + file, MsgKind::Warning);
      }
      if (next && !ZacniSesit(folder)) return saved;
      n = 0;
    }
  }
  return saved;
}

// --- tools ------------------------------------------------------------------------------

SULKA_DEFINE_CLASS(TprovedVypoctySulka, "Plochovka") {
  using C = TprovedVypoctySulka;
  b.Object<TLesniCelek, &C::GetLesniCelek, &C::SetLesniCelek>("LesniCelek");
}

TLesniCelek* TprovedVypoctySulka::GetLesniCelek() const { return unit_.get(); }
void TprovedVypoctySulka::SetLesniCelek(TLesniCelek* unit) { unit_ = unit; }

void TprovedVypoctySulka::DoIt() {
  TLesniCelek* unit = unit_.get();
  if (!unit) {
    Report("Není zadán lesní celek.", MsgKind::Warning);
    return;
  }
  try {
    provedVypoctySulka(*unit, unit->StatusControl);
  } catch (const EKevSourceClosed&) {
    // The user gave up the source and has been told; the script stops here.
  }
}

SULKA_DEFINE_CLASS(TExportPlochovkaToExcel, "Plochovka") {}

void TExportPlochovkaToExcel::DoIt() { ExportPlochovkaToExcel(); }

void RegisterParcelAreaModule() {
  for (const ElementClass* c : {&TPlochovkaParcelySULKA::StaticClass(), &TPlochovkaParcelySULKAmn::StaticClass(),
                                &TprovedVypoctySulka::StaticClass(), &TExportPlochovkaToExcel::StaticClass()})
    if (!FindElementClass(c->Name)) RegisterElementClass(*c);
}

}  // namespace sulka
