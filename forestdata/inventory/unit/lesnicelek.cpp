/*
 * Works out what kind of plan data a folder holds, then reads the unit's header and its
 * compartments one by one into the plan record. DetectDataKind settles the kind, Source makes the
 * matching reader for it, and Reload and LoadOddeleni drive that reader through the same few
 * calls, so the walking code does not depend on the data format. The data modules, the source
 * readers and the sorted compartment list belong to the unit and are made on demand. JakBylNacten
 * ties them together: folder and field-list lookups go by it to decide which module answers.
 * TOtevreniLesnihoCelku runs the whole sequence for one folder, turns failures into messages and
 * shows the unit only after it has opened.
 */
#include "forestdata/inventory/unit/lesnicelek.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>

#include "core/base/paths.h"
#include "core/base/strutil.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/message.h"
#include "core/elements/valueelements.h"
#include "core/files/inifile.h"
#include "forestdata/codelists/codes/ciselnik.h"
#include "forestdata/codelists/codes/databaseclass.h"
#include "forestdata/codelists/tables/ownerrows.h"
#include "forestdata/codelists/tables/plansets.h"
#include "forestdata/codelists/tables/sums.h"
#include "forestdata/codelists/tables/transfer.h"
#include "forestdata/codelists/util/paradoxfolders.h"
#include "forestdata/codelists/util/routines.h"
#include "forestdata/inventory/kev98/datamodule.h"
#include "forestdata/inventory/kev98/kevtables.h"
#include "forestdata/inventory/kev98/reader.h"
#include "forestdata/inventory/older/kev97module.h"
#include "forestdata/inventory/unit/plansource.h"
#include "forestdata/inventory/unit/programfolder.h"
#include "forestdata/inventory/unit/sourcesearch.h"
#include "forestdata/records/model/records.h"
#include "platform/reportsnow.h"
#include "platform/services.h"
#include "platform/ui.h"
#include "tables/database.h"
#include "tables/field.h"
#include "tables/table.h"
#include "tables/store.h"
#include "tables/tablefiles.h"

namespace sulka {

namespace fs = std::filesystem;

namespace {

// The loader sits in a function static, so it exists before its first use even if another module
// plugs its own in during start-up. All units share it, and a new one takes effect from the next
// header load.
Kev98CodeListLoader& CodeListLoader() {
  static Kev98CodeListLoader l;
  return l;
}

// These two texts are state, not just labels: they are stored in JakBylNacten and compared again
// by GetZdrojNazev, GetPHSNazev and the field-list getters. Changing one changes what scripts read
// from that property as well.
constexpr std::string_view kKev98 = "Kev98-Paradox";
constexpr std::string_view kKev97 = "Kev97-Paradox";
constexpr std::string_view kNevimJak = "Nevím jak byl načten lesní celek.";

std::string Trim(std::string_view s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t' || s[a] == '\r' || s[a] == '\n')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r' || s[b - 1] == '\n')) --b;
  return std::string(s.substr(a, b - a));
}

// An empty text is not a number here, and neither is one with a sign or a blank, so callers trim
// first.
bool AllDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A file of the folder by name, whatever the case of its letters (the
// sources come from systems that do not tell cases apart).
std::string FindFileNoCase(const std::string& folder, std::string_view name) {
  std::error_code ec;
  // With the error code passed in, a folder that cannot be opened gives an empty walk and so an
  // empty answer instead of an exception. If two names differ only in case, the one the directory
  // lists first is taken.
  for (const auto& e : fs::directory_iterator(folder, ec)) {
    if (!e.is_regular_file(ec)) continue;
    const std::string n = e.path().filename().string();
    // The sizes must be compared first: this form of std::equal reads as many characters from name
    // as n has and would run past a shorter one.
    if (n.size() == name.size() && std::equal(n.begin(), n.end(), name.begin(), [](char x, char y) {
          return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
        }))
      return e.path().string();
  }
  return {};
}

// One line of an exchange file: CR LF, LF or CR alone ends it, as the
// exchange-file reader reads them.
bool ReadHeaderLine(std::istream& in, std::string& line) {
  line.clear();
  int c;
  bool any = false;
  while ((c = in.get()) != EOF) {
    any = true;
    if (c == '\n') return true;
    if (c == '\r') {
      if (in.peek() == '\n') in.get();
      return true;
    }
    line.push_back(static_cast<char>(c));
  }
  // A last line without a line end still counts as read. False therefore means that the stream had
  // nothing left at all, which is what ends the callers' loops; an empty line in the middle
  // answers true.
  return any;
}

// Whether the header of the exchange data file names the field (upper
// case). A file that cannot be read names nothing.
bool ExchangeHeaderHasField(const std::string& path, std::string_view field) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::string line;
  // The field count stands on the third line. Each call clears the text first, so only that line
  // is left afterwards, and a file with fewer than three lines names no field.
  if (!ReadHeaderLine(in, line) || !ReadHeaderLine(in, line) || !ReadHeaderLine(in, line)) return false;
  std::string digits;
  for (char c : line)
    if (c >= '0' && c <= '9') digits.push_back(c);
  // Only the digits of the line count, so " 25 " gives 25 and a line without digits gives 0.
  // Cutting to six digits keeps std::stoi within range whatever the line holds.
  const int n = digits.empty() ? 0 : std::stoi(digits.substr(0, 6));
  for (int i = 0; i < n && ReadHeaderLine(in, line); ++i) {
    std::string name = Trim(line);
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::toupper(c); });
    if (name == field) return true;
  }
  return false;
}

}  // namespace

void SetKev98CodeListLoader(Kev98CodeListLoader loader) { CodeListLoader() = std::move(loader); }

namespace {

// Kev 98 tables, through the unit's Kev 98 data module.
class Kev98Source : public TPlanDataSource {
 public:
  // Reads the header through the module GetOvr98 supplies, making it if the unit has none. The row
  // setting is copied to the module ahead of the reader call, so the reader already finds the
  // unit's current value there.
  void LoadHeader(TLesniCelek& unit) override {
    TOvr98* m = unit.GetOvr98();
    TLHC* lhc = unit.GetLHC();
    // Set here too, as GetOvr98 writes it only when it makes the module. GetZdrojNazev at the end
    // of this method needs it to answer with the Kev 98 folder.
    unit.JakBylNacten = kKev98;
    m->TB_LHC->First();
    m->KeepSourceRows = unit.KeepSourceRows;
    NactiLHC_DB98(*lhc, *m);
    if (CodeListLoader())
      if (auto* c = dynamic_cast<tciselnik*>(unit.GetCiselnik())) CodeListLoader()(*c, *m);
    lhc->VerzeProPark1 = m->Nastaveni.VerzeProNarodniPark;
    lhc->VerzeProSLPKrtiny = m->Nastaveni.VerzeProSLPKrtiny;
    lhc->VerzeProRador = m->Nastaveni.VerzeProRADOR;
    lhc->VerzeProCesSvyc = m->Nastaveni.VerzeProCeskeSvycarsko;
    lhc->ZpusobVyplneniPovinnehoMZD = m->Nastaveni.ZpusobVyplneniPovinnehoMZD;
    unit.AdresarStandardu = unit.GetZdrojNazev();
  }
  // The listing is given the same TB_ODD whose position Rewind and AtEnd use. Reload rewinds after
  // listing, so loading does not depend on where the listing left the table.
  std::vector<std::string> CompartmentList(TLesniCelek& unit) override {
    return ColumnWithProgress(&unit, "Načítám  seznam oddělení z kevu98", *unit.GetOvr98()->TB_ODD, "ODD");
  }
  void Rewind(TLesniCelek& unit) override { unit.GetOvr98()->TB_ODD->First(); }
  bool AtEnd(TLesniCelek& unit) override { return unit.GetOvr98()->TB_ODD->Eof(); }
  // The row setting is copied again for each compartment, so a change between two loads takes
  // effect at the next one. If the reader makes no compartment, the null goes back to
  // LoadOddeleni, which answers false.
  TOddeleni* NextCompartment(TLesniCelek& unit, bool) override {
    TOddeleni* odd = nullptr;
    TOvr98& m = *unit.GetOvr98();
    m.KeepSourceRows = unit.KeepSourceRows;
    NactiOddeleni_DB98(odd, m, unit.BezBarevnychSloupcu);
    return odd;
  }
  std::string LoadedText() const override { return "Z kevu 98 načteno oddělení "; }
};

}  // namespace

std::unique_ptr<TPlanDataSource> MakeKev98Source(TLesniCelek&) { return std::make_unique<Kev98Source>(); }

// "7" becomes two blanks and "7", " 12" becomes " 12" again, and "1234" is kept whole, since
// longer designations are not cut.
std::string CompartmentListEntry(std::string_view odd) {
  std::string t = Trim(odd);
  if (t.size() < 3) t.insert(0, 3 - t.size(), ' ');
  return t;
}

// AddToSeznamOddeleni searches with this order, so it must stay a strict ordering that treats two
// entries as equal only when their texts are the same.
bool CompartmentListLess(const std::string& a, const std::string& b) {
  const std::string ta = Trim(a), tb = Trim(b);
  const bool na = AllDigits(ta), nb = AllDigits(tb);
  if (na && nb) {
    // By value without converting: fewer significant digits is smaller.
    auto strip = [](const std::string& s) {
      // Leading zeros do not count towards the value: "007" is compared as "7", and "0" becomes an
      // empty text, which sorts before every other number. After that, "9" comes before "10"
      // because it has fewer digits, with no conversion that could overflow.
      const size_t p = s.find_first_not_of('0');
      return p == std::string::npos ? std::string() : s.substr(p);
    };
    const std::string sa = strip(ta), sb = strip(tb);
    if (sa.size() != sb.size()) return sa.size() < sb.size();
    if (sa != sb) return sa < sb;
    // Equal values with different spelling, such as "7" and "007", are told apart by their full
    // text. Without this they would count as the same place in the list.
    return a < b;
  }
  if (na != nb) return na;
  return a < b;
}

// Several getters named here are more than plain reads: GetLHC, GetCiselnik, the owner-transform
// rows and the map lists make their object on first call and hang it on the unit.
SULKA_DEFINE_CLASS(TLesniCelek, "E_LesCel") {
  using C = TLesniCelek;
  b.Object<TLHC, &C::GetLHC>("LHC");
  b.Object<TOwnerEntity, &C::GetCiselnik>("Ciselnik");
  b.Object<TTransforDleMajiteleMN, &C::GetTransforDleMajiteleMN>("TransforDleMajiteleMN");
  b.String<&C::JakBylNacten, &C::JakBylNacten>("JakBylNacten");
  b.String<&C::adresarObecnychDatLHP, &C::adresarObecnychDatLHP>("adresarObecnychDatLHP");
  b.String<&C::AdresarStandardu, &C::AdresarStandardu>("AdresarStandardu");
  b.String<&C::GetAdresarIshulu>("AdresarIshulu");
  b.String<&C::AdrStandardIniFile, &C::AdrStandardIniFile>("AdrStandardIniFile");
  b.String<&C::GetAdresarTabulky_TBSepMaj>("AdresarTabulky_TBSepMaj");
  b.String<&C::GetZdrojNazev>("ZdrojNazev");
  b.String<&C::GetPHSNazev>("PHSNazev");
  b.String<&C::AdresarMapy, &C::AdresarMapy>("AdresarMapy");
  b.Integer<&C::GetstareOddeleni>("stareOddeleni");
  b.Object<TStringListElement, &C::GetOddeleniABlokMapy>("OddeleniABlokMapy");
  b.Object<TOddDilPorSkABlokMapyMN, &C::GetOddDilPorSkABlokMapy>("OddDilPorSkABlokMapy");
  b.Integer<&C::GetTypDatInt>("TypDat");
  b.Object<TLesniStringListElement, &C::GetSeznamExportStandard>("SeznamExportStandard");
  b.Object<TLesniStringListElement, &C::GetSeznamStandardPP_FST>("SeznamStandardPP_FST");
  b.Object<TLesniStringListElement, &C::GetSeznamStandardCPP_FST>("SeznamStandardCPP_FST");
  b.Object<TLesniStringListElement, &C::GetSeznamStandardCPJ_FST>("SeznamStandardCPJ_FST");
  b.Object<TLesniStringListElement, &C::GetSeznamStandardCPB_FST>("SeznamStandardCPB_FST");
  b.Object<TLesniStringListElement, &C::GetSeznamStandardBZL_FST>("SeznamStandardBZL_FST");
  b.Object<TLesniStringListElement, &C::GetSeznamStandardJP_FST>("SeznamStandardJP_FST");
  b.Object<TLesniStringListElement, &C::GetSeznamStandardOST_FST>("SeznamStandardOST_FST");
  b.Object<TLesniStringListElement, &C::GetSeznamStandardLHC_FST>("SeznamStandardLHC_FST");
}

TLesniCelek::TLesniCelek() = default;
TLesniCelek::TLesniCelek(RawInit r) : TObecnyLesniPrvek(r) {}
// Does nothing more once Destroying has run, because ForgetOpenedFolders empties registered_ the
// first time.
TLesniCelek::~TLesniCelek() { ForgetOpenedFolders(); }

void TLesniCelek::Destroying() {
  // The sources read the modules: they go first.
  sources_.clear();
  ovr98_.reset();
  ovr_.reset();
  ForgetOpenedFolders();
  TObecnyLesniPrvek::Destroying();
}

void TLesniCelek::ForgetOpenedFolders() {
  if (!registered_.empty() && OpenedUnitFolders() == registered_) SetOpenedUnitFolders({});
  registered_.clear();
}

void TLesniCelek::RegisterOpenedFolders() {
  std::vector<std::string> folders;
  // Without a module GetZdrojNazev answers with a filler phrase, which must not be registered as a
  // folder. A unit read from other data thus registers an empty list, which replaces whatever the
  // previous unit had registered.
  if (ovr98_ || ovr_)
    for (std::string folder : {GetZdrojNazev(), GetPHSNazev()})
      if (!folder.empty()) folders.push_back(std::move(folder));
  // The copy stays with the unit, so that ForgetOpenedFolders can later tell whether the
  // registered folders are still its own.
  registered_ = folders;
  SetOpenedUnitFolders(std::move(folders));
}

namespace {
// A caller that held the unit across a message run reaches it freed, its
// modules and children let go of: one made now would reopen its tables, or
// hang a new child, on a unit that is gone. The caller stops as a read stopped by the closing does.
void RefuseNewModuleWhenFreed(const TLesniCelek& unit) {
  if (unit.IsBeingFreed()) throw EUnitClosedWhileReading();
}
}  // namespace

// The usual pattern of the unit's children: return the one in the slot, otherwise refuse on a
// freed unit, make it, hang it on the unit and remember it. Callers can therefore use the result
// without a null check.
TLHC* TLesniCelek::GetLHC() {
  if (TLHC* l = lhc_.get()) return l;
  RefuseNewModuleWhenFreed(*this);
  auto* l = new TLHC();
  SetNextElement(l);
  lhc_ = l;
  return l;
}

TOwnerEntity* TLesniCelek::GetCiselnik() {
  if (TOwnerEntity* c = ciselnik_.get()) return c;
  RefuseNewModuleWhenFreed(*this);
  auto* c = new tciselnik();
  SetNextElement(c);
  ciselnik_ = c;
  return c;
}

TCiselFenra* TLesniCelek::GetCiselFenra() {
  if (TCiselFenra* f = ciselFenra_.get()) return f;
  RefuseNewModuleWhenFreed(*this);
  auto* f = new TCiselFenra();
  f->SetName("CiselFenra");
  SetNextElement(f);
  // The slot is filled before the table is read. If the reading throws, later calls return this
  // holder and do not try the table again.
  ciselFenra_ = f;
  const std::string dokumenty = KevTablePath(InventoryCodeListFolder(), "CisDokum.DB");
  // The decision types are an installation's own list, which the program
  // does not ship: without the table the holder simply has none. A table
  // that is there but cannot be read is told by the loading.
  std::error_code ec;
  if (fs::is_regular_file(dokumenty, ec)) f->LoadFromParadoxTable(dokumenty);
  return f;
}

TOwnerEntity* TLesniCelek::GetCiselFenraOwnEnt() { return GetCiselFenra(); }

namespace {
// The unit's child in the slot, made and adopted on first use.
template <class T> T* OwnChild(TLesniCelek& unit, ElementRef<T>& ref) {
  if (T* t = ref.get()) return t;
  RefuseNewModuleWhenFreed(unit);
  auto* t = new T();
  unit.SetNextElement(t);
  ref = t;
  return t;
}
}  // namespace

TTransforDleMajiteleMN* TLesniCelek::GetTransforDleMajiteleMN() { return OwnChild(*this, transfor_); }
TStringListElement* TLesniCelek::GetOddeleniABlokMapy() { return OwnChild(*this, oddeleniABlokMapy_); }
TOddDilPorSkABlokMapyMN* TLesniCelek::GetOddDilPorSkABlokMapy() { return OwnChild(*this, oddDilPorSkABlokMapy_); }

// The checks run from the older plan records over the exchange files to the Kev tables, and each
// hit overwrites the kind found before. A folder holding both PP.FST and OST_POZ.DB is therefore
// taken as Kev data. Keep that order when adding a kind.
void TLesniCelek::DetectDataKind(bool newFolderButton, std::string_view folderText, bool writeManager) {
  IniFile gmr(InventoryProgramFolder() + "gmr.ini");
  std::string folder(folderText);
  // Noted before the dialog fills in the folder, as afterwards a chosen folder looks just like a
  // given one. RememberChosenSource relies on it.
  chosenInDialog_ = folder.empty();
  if (folder.empty()) {
    const std::string start = gmr.ReadString("DATABASE", "DATA_OBECNE", "C:");
    folder = VyhledejAdresar(newFolderButton, start, "Obecné hledání", 0, true, "*.*");
  }
  folder = Trim(folder);
  // One closing separator is dropped, but a text that is nothing but a separator stays, since it
  // names the root.
  if (!folder.empty() && (folder.back() == '\\' || folder.back() == '/') && folder.size() > 1) folder.pop_back();

  examined_ = folder;
  uint8_t kind = kTypDatNeurceno;
  // The unit goes back to the undetermined kind before anything is examined. If the detection
  // throws halfway, no kind from an earlier folder is left behind.
  SetTypDat(kind);
  // These two answers are recognised by their text and are not folders, so path resolving and the
  // file checks below are skipped for them.
  if (folder == kAliasAnswer) kind = kTypDatAlias;
  if (folder.find("ZAZ-Oracle") != std::string::npos) kind = kTypDatOracle;

  std::error_code ec;
  if (kind == kTypDatNeurceno && folder != kNicSeNevybralo && !folder.empty()) {
    folder = ResolvePath(folder);
    if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  }
  const bool isFolder = kind == kTypDatNeurceno && folder != kNicSeNevybralo && fs::is_directory(folder, ec);
  if (isFolder) {
    // Version files of the older plan records: "<unit>.<two digits>V".
    int32_t firstUnit = -1;
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder, ec)) names.push_back(e.path().filename().string());
    // A directory lists its files in no fixed order, so sorting makes the choice of the first unit
    // repeatable. The order is by text: "10.01V" comes before "9.01V", and unit 10 is then the one
    // loaded.
    std::sort(names.begin(), names.end());
    for (const std::string& n : names) {
      if (n.size() < 2 || std::toupper(static_cast<unsigned char>(n.back())) != 'V') continue;
      const size_t dot = n.find('.');
      if (dot == std::string::npos) continue;
      const std::string before = n.substr(0, dot);
      // For "12345.07V" the dot is at 5 and the length is 9, so two characters from position 6 are
      // taken: "07". The name ends in V, so the dot is at least one place before the end and the
      // length cannot go below zero; "12.V" gives an empty text and is passed over.
      const std::string after = n.substr(dot + 1, n.size() - dot - 2);
      if (!AllDigits(before) || !AllDigits(after)) continue;
      const int32_t unit = DigitsToInt(before);
      if (firstUnit < 0) {
        firstUnit = unit;
        GetLHC()->LHC_KOD = unit;
      } else if (unit != firstUnit) {
        Report("V adresáři " + folder + "jsou data lhc č." + std::to_string(firstUnit) + " i lhc č." +
                         std::to_string(unit) + ". Načítám pouze lhc č." + std::to_string(firstUnit) + " .",
               MsgKind::Information);
      }
      kind = kTypDatStare;
    }
    // National-standard exchange files.
    if (!FindFileNoCase(folder, "PP.FST").empty()) {
      const std::string jp = FindFileNoCase(folder, "JP.FST");
      // The exchange files are told apart in two steps. Without a POR field in JP.FST the kind is
      // kTypDatStandard1; with it, the first line of KATALOG.FST decides, "2000" meaning
      // kTypDatStandard3 and anything else kTypDatStandard2.
      if (!jp.empty() && ExchangeHeaderHasField(jp, "POR")) {
        const std::string katalog = FindFileNoCase(folder, "KATALOG.FST");
        std::ifstream in(katalog, std::ios::binary);
        // The kind cannot be decided without this file. The exception leaves the method before the
        // kind is set, so the unit stays undetermined.
        if (katalog.empty() || !in) throw Exception("Nelze přečíst soubor " + folder + "/KATALOG.FST.");
        std::string first;
        ReadHeaderLine(in, first);
        kind = Trim(first) == "2000" ? kTypDatStandard3 : kTypDatStandard2;
      } else {
        kind = kTypDatStandard1;
      }
      AdresarStandardu = folder;
    }
    // Kev tables. The unit table is read as a file: the folder never
    // becomes part of a statement's text. Lock files are left alone here:
    // the folder may be open in another program, whose locks they are.
    if (!FindFileNoCase(folder, "OST_POZ.DB").empty()) {
      RegisterKevTablePassword();
      std::string lhcPath = FindFileNoCase(folder, "LHC.DB");
      if (lhcPath.empty()) lhcPath = folder + "/LHC.DB";
      const TableFileContent lhc = ReadTableFile(lhcPath);
      // The presence of the LHC_PN_PRO column in the unit table is what separates Kev 98 from Kev
      // 97. The column definitions are enough for this, so it works for a table without rows too.
      kind = FindFieldDef(lhc.Defs, "LHC_PN_PRO") >= 0 ? kTypDatKev98 : kTypDatKev97;
      const int kod = FindFieldDef(lhc.Defs, "LHC_KOD");
      // The first row gives the unit's number. With no such column or no rows, LHC_KOD keeps what
      // it had, perhaps a number taken from a version file above.
      if (kod >= 0 && !lhc.Rows.empty()) GetLHC()->LHC_KOD = DigitsToInt(ValueToText(lhc.Rows[0][kod]));
      if (writeManager)
        gmr.WriteString("DATABASE", "MANAGER", "NE");
      else
        TOvr98::AdresarDatZnam = true;
      gmr.WriteString("DATABASE", "DATA", "PATH=" + folder);
      gmr.WriteString("DATABASE", "DATA_OBECNE", folder);
    }
  }
  SetTypDat(kind);
  // GetOvr hands this to the Kev 97 module when it makes it. Every detection sets it anew, so
  // another kind clears it.
  kev97FolderSettled_ = kind == kTypDatKev97;
  // For a folder the resolved path is stored, for an alias or Oracle answer the answer itself.
  // Code that takes adresarObecnychDatLHP for a directory has to check it first.
  if (kind != kTypDatNeurceno) {
    gmr.WriteString("DATABASE", "DATA_OBECNE", folder);
    adresarObecnychDatLHP = folder;
    if (kind == kTypDatKev97 || kind == kTypDatKev98) gmr.WriteString("DATABASE", "DATA", "PATH=" + folder);
    gmr.Save();
  }
}

TOvr* TLesniCelek::GetOvr() {
  if (!ovr_) {
    RefuseNewModuleWhenFreed(*this);
    // The folder the unit was opened from is not asked for again.
    ovr_ = std::make_unique<TOvr>(kev97FolderSettled_);
    // Making the module also switches GetZdrojNazev and GetPHSNazev over to it. A later call that
    // finds the module in place leaves the text alone.
    JakBylNacten = kKev97;
  }
  return ovr_.get();
}

TOvr98* TLesniCelek::GetOvr98() {
  if (!ovr98_) {
    RefuseNewModuleWhenFreed(*this);
    // Has to be set before the module is constructed. It is a static member, so it holds for all
    // modules and not just for this unit's.
    TOvr98::AdresarDatZnam = true;
    ovr98_ = std::make_unique<TOvr98>();
    JakBylNacten = kKev98;
  }
  return ovr98_.get();
}

// Takes over the module and destroys the one held before, unless ReleaseOvr98 took that out first.
// The Kev 98 source needs no renewal, as it asks the unit for the module on every call.
void TLesniCelek::SetOvr98(std::unique_ptr<TOvr98> module) {
  if (module.get() != ovr98_.get()) ovr98_ = std::move(module);
  JakBylNacten = kKev98;
}

// The slot is null afterwards, so the next GetOvr98 would make a new module. A caller that wants
// its own one used must put it in with SetOvr98 before that.
std::unique_ptr<TOvr98> TLesniCelek::ReleaseOvr98() { return std::move(ovr98_); }

TPlanDataSource* TLesniCelek::Source(uint8_t kind) {
  auto it = sources_.find(kind);
  if (it != sources_.end()) return it->second.get();
  std::unique_ptr<TPlanDataSource> made = MakePlanDataSource(kind, *this);
  // A missing source is not remembered: the next call asks again. Only sources that were made go
  // into the map, so its entries are never null.
  if (!made) return nullptr;
  return sources_.emplace(kind, std::move(made)).first->second.get();
}

// The flag is not reset when the folder changes, so one unit gives this warning at most once in
// its life.
TPlanDataSource* TLesniCelek::LoadableSource() {
  TPlanDataSource* source = Source(GetTypDat());
  if (!source && !notLoadableTold_) {
    Report("Záznamy tohoto druhu dat nelze načíst.", MsgKind::Warning);
    notLoadableTold_ = true;
  }
  return source;
}

// The order matters: the list is built first, then the header is read, and the rewind comes last
// before loading, so that LoadOddeleni starts at the first compartment wherever the earlier steps
// left the source.
bool TLesniCelek::Reload() {
  RebuildSeznamOddeleni();
  TPlanDataSource* source = LoadableSource();
  if (!source) return false;
  source->LoadHeader(*this);
  source->Rewind(*this);
  // A unit without compartments is loaded with its header alone.
  if (source->AtEnd(*this)) return source->Opened(*this);
  return LoadOddeleni(false);
}

// False also marks the normal end of the compartments, so callers can loop until it comes. The
// compartment held so far is replaced only after the new one has been read; when the source
// returns none, it stays.
bool TLesniCelek::LoadOddeleni(bool showProgress) {
  TPlanDataSource* source = LoadableSource();
  if (!source || source->AtEnd(*this)) return false;
  TOddeleni* odd = source->NextCompartment(*this, showProgress);
  if (!odd) return false;
  ShowStatusText(source->LoadedText() + std::to_string(odd->GetODD()), StatusControl);
  GetLHC()->GetOddeleniMN()->SetNextElement(odd);
  // Runs once the compartment is in its collection. It applies the owner transform and selects the
  // first element on each level below, before any caller sees the compartment.
  AfterLoad(odd);
  return true;
}

bool TLesniCelek::SeekOddeleni(std::string_view odd) {
  // Only a loaded unit: the header and the list (with the source's index)
  // are in place.
  if (!seznam_) return false;
  TPlanDataSource* source = Source(GetTypDat());
  // Uses Source and not LoadableSource, so a kind without a source gives a plain false here and no
  // message. False means only that the caller has to walk from the start.
  return source && source->SeekCompartment(*this, odd);
}

void TLesniCelek::AfterLoad(TOddeleni* compartment) {
  TOddeleni::ApplyTransforDleMajitele(compartment, GetTransforDleMajiteleMN());
  if (auto* m = dynamic_cast<TLesniMnozina*>(compartment->GetDilecMN())) m->SelectFirstRecursive();
}

// The old list is dropped first. If the new kind has no source, the list stays null and
// SeekOddeleni refuses, instead of both working with the entries of another folder.
void TLesniCelek::RebuildSeznamOddeleni() {
  seznam_.reset();
  BuildSeznamOddeleni();
}

// The list belongs to the unit. RebuildSeznamOddeleni and Reload destroy it, so a caller must
// fetch the pointer again after either; AddToSeznamOddeleni changes the same list in place.
const std::vector<std::string>* TLesniCelek::GetSeznamOddeleni() {
  if (!seznam_) BuildSeznamOddeleni();
  return seznam_.get();
}

void TLesniCelek::BuildSeznamOddeleni() {
  TPlanDataSource* source = Source(GetTypDat());
  if (!source) {
    Report("Neumím načíst seznam oddělení.", MsgKind::Warning);
    return;
  }
  // Made before the source is asked, so a unit without compartments has an empty list, while null
  // is left for a kind with no source.
  seznam_ = std::make_unique<std::vector<std::string>>();
  for (const std::string& odd : source->CompartmentList(*this)) AddToSeznamOddeleni(odd);
}

void TLesniCelek::AddToSeznamOddeleni(std::string_view odd) {
  if (!seznam_) seznam_ = std::make_unique<std::vector<std::string>>();
  std::string e = CompartmentListEntry(odd);
  auto at = std::lower_bound(seznam_->begin(), seznam_->end(), e, CompartmentListLess);
  // Since equal place means equal text, looking at this one position is enough to find a
  // duplicate. "7" and " 7 " both become the same padded entry and are kept once.
  if (at != seznam_->end() && *at == e) return;
  seznam_->insert(at, std::move(e));
}

std::string TLesniCelek::GetAdresarIshulu() const {
  return AdresarStandardu + (AdrStandardIniFile.find("\\ZAZ.INI") != std::string::npos ? "\\ISHULLCR" : "\\ISHUL");
}

std::string TLesniCelek::GetAdresarTabulky_TBSepMaj() {
  const uint8_t k = GetTypDat();
  if (k != kTypDatKev97 && k != kTypDatKev98) return {};
  return GetZdrojNazev() + "/TBSepMaj.DB";
}

std::string TLesniCelek::GetZdrojNazev() {
  // Text and module must agree: after ReleaseOvr98 the text may still name Kev 98 while there is
  // no module to ask. The last line then answers with a phrase that is no path, where GetPHSNazev
  // answers empty.
  if (JakBylNacten == kKev98 && ovr98_) return ovr98_->DejAdresarDat();
  if (JakBylNacten == kKev97 && ovr_) return ovr_->DejAdresarDat();
  return "Pěkná blbost";
}

std::string TLesniCelek::GetPHSNazev() {
  if (JakBylNacten == kKev98 && ovr98_) return ovr98_->DejAdresarPHS();
  if (JakBylNacten == kKev97 && ovr_) return ovr_->DejAdresarPHS();
  return {};
}

int32_t TLesniCelek::GetstareOddeleni() {
  // Reads the slot directly, as GetLHC would create a plan record just to answer this question.
  TLHC* l = lhc_.get();
  if (!l) return -1;
  const std::string& prev = l->GetOddeleniMN()->JmenoStarehoPrvku;
  // Takes the last word of the previous element's name: in "X 12" the last blank is at 1, so the
  // text from 2 on, "12", gives 12. A name without a blank is taken whole, and anything that is
  // not all digits gives -1.
  const std::string t = Trim(prev.substr(std::min(prev.size(), prev.rfind(' ') == std::string::npos ? 0 : prev.rfind(' ') + 1)));
  return AllDigits(t) ? DigitsToInt(t) : -1;
}

TLesniStringListElement* TLesniCelek::StandardList(std::string_view property) {
  // A list already loaded is returned as it is, so later changes to the ini file are not seen. An
  // entry whose list is gone is passed over and a new one is added behind it.
  for (auto& [name, list] : lists_)
    if (name == property && list.get()) return list.get();
  if (JakBylNacten != kKev98 && JakBylNacten != kKev97) {
    // These four properties answer null without a message; the others tell the user that the
    // unit's origin is not known.
    if (property != "SeznamStandardBZL_FST" && property != "SeznamStandardCPP_FST" &&
        property != "SeznamStandardCPB_FST" && property != "SeznamStandardCPJ_FST")
      Report(kNevimJak, MsgKind::Information);
    return nullptr;
  }
  // The section name comes from the property: "SeznamStandardPP_FST" loses its first 14 characters
  // and becomes "PolozkyStandarduPP_FST". A property passed in must therefore start with
  // "SeznamStandard".
  std::string section = "PolozkyStandardu" + std::string(property.substr(std::string_view("SeznamStandard").size()));
  TLesniStringListElement* list = LoadIniSectionList(AdrStandardIniFile, section);
  list->SetName(property);
  SetNextElement(list);
  lists_.emplace_back(std::string(property), list);
  return list;
}

TLesniStringListElement* TLesniCelek::GetSeznamExportStandard() {
  for (auto& [name, list] : lists_)
    if (name == "SeznamExportStandard" && list.get()) return list.get();
  if (JakBylNacten != kKev98 && JakBylNacten != kKev97) {
    Report(kNevimJak, MsgKind::Information);
    return nullptr;
  }
  std::string file = InventoryProgramFolder() + "UnivExp.ini";
  std::error_code ec;
  // UnivExp.ini in the program folder has priority. Without it the unit's own ini file serves if
  // its path contains "\ZAZ.INI", otherwise PHS.INI from the management-set folder.
  if (!fs::exists(file, ec)) {
    std::string upper = AdrStandardIniFile;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
    // The upper-cased path is written back to the property, so GetAdresarIshulu and StandardList
    // work with that spelling from now on.
    AdrStandardIniFile = upper;
    file = upper.find("\\ZAZ.INI") != std::string::npos ? upper : GetPHSNazev() + "/PHS.INI";
  }
  TLesniStringListElement* list = LoadIniSectionList(file, "PolozkyStandardu_ExportDoStandardu");
  list->SetName("SeznamExportStandard");
  SetNextElement(list);
  lists_.emplace_back("SeznamExportStandard", list);
  return list;
}

void TLesniCelek::RememberChosenSource() {
  const uint8_t kind = GetTypDat();
  if (!chosenInDialog_ || kind == kTypDatNeurceno || adresarObecnychDatLHP.empty()) return;
  if (kind == kTypDatKev97 || kind == kTypDatKev98) {
    RememberRecentSource(adresarObecnychDatLHP);
    return;
  }
  // Other plan records have no unit table: the unit as read names itself.
  std::error_code ec;
  // Leaves out alias and Oracle answers, whose stored text is not a directory.
  if (fs::is_directory(adresarObecnychDatLHP, ec))
    RememberRecentSource(adresarObecnychDatLHP, GetLHC()->LHC_KOD, GetLHC()->LHC_NAZ);
}

// Tries the cheapest way first: the compartment already held, then a direct seek, then a walk from
// the first one. The last two replace the compartment held, so after a false the unit may stand on
// a different one than before.
bool LoadOddeleniByName(TLesniCelek& unit, std::string_view odd) {
  const std::string wanted = Trim(odd);
  // Compares texts, with the list's padding already trimmed: the entry "  7" matches compartment
  // number 7.
  auto current = [&] {
    TOddeleni* o = unit.GetLHC()->GetOddeleni();
    return o && std::to_string(o->GetODD()) == wanted;
  };
  if (current()) return true;
  // The compartment is checked again after the seek, so one that landed elsewhere falls through to
  // the full walk.
  if (unit.SeekOddeleni(wanted) && unit.LoadOddeleni(false) && current()) return true;
  if (!unit.Reload()) return false;
  while (!current())
    if (!unit.LoadOddeleni(false)) return false;
  return true;
}

SULKA_DEFINE_CLASS(TOtevreniLesnihoCelku, "E_LesCel") {
  using C = TOtevreniLesnihoCelku;
  b.String<&C::Adresar, &C::Adresar>("Adresar");
  b.Boolean<&C::Otevreno, &C::Otevreno>("Otevreno");
  b.Object<TLesniCelek, &C::GetLesniCelek>("LesniCelek");
}

TOtevreniLesnihoCelku::TOtevreniLesnihoCelku() = default;
TOtevreniLesnihoCelku::~TOtevreniLesnihoCelku() = default;

void TOtevreniLesnihoCelku::DoIt() {
  // Cleared before anything else, so an exception on the way out cannot leave the answer of an
  // earlier run.
  Otevreno = false;
  // The old unit goes before the new one is made: its tables are closed and its folders given up,
  // even if the new folder then cannot be opened.
  if (TLesniCelek* old = unit_.get()) old->Free();
  auto* unit = new TLesniCelek();
  SetNextElement(unit);
  unit_ = unit;
  const auto& show = Services().Get<ForestUnitBrowseService>();
  std::vector<ReportItem> told;
  {
    // What the opening has to say is read before the unit's window opens,
    // not when the script that opened it ends, after the window. Without a
    // scope around, each report was shown as it came.
    std::optional<ReportScope> opening;
    if (show && ReportScopeOpen()) opening.emplace();
    Otevreno = Open(*unit);
    // Taken only on success, while the scope still exists. The block ends before ShowReportsNow
    // runs, so the messages are shown outside it.
    if (Otevreno && opening) told = opening->Take();
  }
  if (!Otevreno) return;
  ShowReportsNow(told);
  if (show) show(*unit);
}

bool TOtevreniLesnihoCelku::Open(TLesniCelek& unit) {
  unit.DetectDataKind(true, Adresar, false);
  if (unit.GetTypDat() == kTypDatNeurceno) {
    // Giving up the dialog is the user's own decision and needs no message; any other undetermined
    // folder does.
    if (unit.ZkoumanyAdresar() != kNicSeNevybralo)
      Report("Vybraný adresář neobsahuje data lesního celku.", MsgKind::Warning);
    return false;
  }
  // The particular exceptions have to stand before std::exception, which would otherwise catch
  // them and report a closed source as an error.
  try {
    if (!unit.Reload()) return false;
  } catch (const EKevSourceClosed&) {
    // The user gave up the source: nothing more to say.
    return false;
  } catch (const EUnitClosedWhileReading& e) {
    Report(e.what(), MsgKind::Warning);
    return false;
  } catch (const std::exception& e) {
    // A table that cannot be read: the unit stays unopened and the user
    // learns which table it was.
    Report(std::string("Lesní celek nelze otevřít: ") + e.what(), MsgKind::Error);
    return false;
  }
  // Comes after a successful Reload, when the data module exists and can name its folders. A unit
  // that failed to open thus never replaces the registered folders.
  unit.RegisterOpenedFolders();
  unit.RememberChosenSource();
  return true;
}

void RegisterInventoryUnitModule() {
  // A class whose name is already registered is passed over, so calling this more than once does
  // no harm.
  for (const ElementClass* c : {&TLesniCelek::StaticClass(), &TOtevreniLesnihoCelku::StaticClass()})
    if (!FindElementClass(c->Name)) RegisterElementClass(*c);
}

}  // namespace sulka
