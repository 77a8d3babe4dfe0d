/*
 * Turns the current row of a data-file reader into forest records beneath one TLHC, in one of two
 * modes. With Nastavuj set, key columns select or create the records and header fields go to the
 * TLHC; with it clear, the other known columns fill the records that are current by then, so a
 * row's positioning run must come before its value run. Bind comes first and DoIt then handles the
 * reader's row column by column in header order, while Process and Apply take single fields by
 * name. Column lookups are kept per header, record choices from row to row, and reached records
 * for the length of one DoIt.
 */
#include "forestdata/inventory/older/standardimport.h"

#include <charconv>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/base/strutil.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/propertytext.h"
#include "core/elements/valueelements.h"
#include "forestdata/codelists/util/routines.h"
#include "forestdata/inventory/older/standardfiles.h"
#include "forestdata/records/model/records.h"
#include "platform/ui.h"

namespace sulka {

namespace {

// The numeric values matter: they index the arrays of RowRecords and travel as plain int through
// Reach.
enum class Rec : uint8_t { OtherLand, Stand, Group, Treeless, Storey, Species };
// Passed to Convert as int. Text is stored as read; Float and the two Int kinds are parsed and
// written out again as text, and NoBlanks stays text. IntRbz and IntKdz differ in the clean-up
// done before the parse.
enum class Conv : uint8_t { Text, Float, IntRbz, IntKdz, NoBlanks };

struct Target {
  Rec Record;
  // Not always the field's own name: MZD goes to MZDs and DR_ZAS_TAB to ZAS_TAB_HA.
  std::string_view Property;
  Conv Conversion;
};

// The value pass's plain fields: the record they go to, the property and
// the conversion. Fields whose target depends on the file or that hold
// several values are handled apart.
const std::unordered_map<std::string_view, Target>& ValueTargets() {
  // Built once and never changed afterwards. TargetList keeps pointers to the entries and takes
  // its numbering from the iteration order, so nothing may be inserted after construction.
  static const std::unordered_map<std::string_view, Target> t = {
      {"JP_PUPFL", {Rec::OtherLand, "JP_PUPFL", Conv::Text}},
      {"JP_P0", {Rec::OtherLand, "JP_P0", Conv::Float}},
      {"JP_P", {Rec::OtherLand, "JP_P", Conv::Float}},
      {"JP_V", {Rec::OtherLand, "JP_V", Conv::Float}},
      {"JP_VYUZ", {Rec::OtherLand, "JP_VYUZ", Conv::Text}},
      {"JP_DRUH", {Rec::OtherLand, "JP_DRUH", Conv::Text}},
      {"SDR_POR", {Rec::Stand, "SDR_POR", Conv::Text}},
      {"KAT_SPEC", {Rec::Stand, "KAT_SPEC", Conv::IntRbz}},
      {"PAS_OHR", {Rec::Stand, "PAS_OHR", Conv::Text}},
      {"LES_OBL", {Rec::Stand, "LES_OBL", Conv::Text}},
      {"ZVL_STATUT", {Rec::Stand, "ZVL_STATUT", Conv::Text}},
      {"PSK_P0", {Rec::Group, "PSK_P0", Conv::Float}},
      {"PSK_V", {Rec::Group, "PSK_V", Conv::Float}},
      {"PSK_P", {Rec::Group, "PSK_P", Conv::Float}},
      {"SLT", {Rec::Group, "SLT", Conv::Text}},
      {"LT", {Rec::Group, "LT", Conv::Text}},
      {"TER_TYP", {Rec::Group, "TER_TYP", Conv::Text}},
      {"PRIB_VZD", {Rec::Group, "PRIB_VZD", Conv::IntRbz}},
      {"HOSP_ZP", {Rec::Group, "HOSP_ZP", Conv::IntRbz}},
      {"DAN", {Rec::Group, "DAN", Conv::Text}},
      {"PSK_TEXT", {Rec::Group, "PSK_TEXT", Conv::Text}},
      {"BZL_P0", {Rec::Treeless, "BZL_P0", Conv::Float}},
      {"BZL_P", {Rec::Treeless, "BZL_P", Conv::Float}},
      {"BZL_V", {Rec::Treeless, "BZL_V", Conv::Float}},
      {"BZL_VYUZ", {Rec::Treeless, "BZL_VYUZ", Conv::Text}},
      {"BZL_DRUH", {Rec::Treeless, "BZL_DRUH", Conv::Text}},
      {"ETAZ_PS", {Rec::Storey, "ETAZ_PS", Conv::Float}},
      {"ETAZ_PP", {Rec::Storey, "ETAZ_PP", Conv::Float}},
      {"PRO_P", {Rec::Storey, "PRO_P", Conv::Float}},
      {"TV_P", {Rec::Storey, "TV_P", Conv::Float}},
      {"TO_P", {Rec::Storey, "TO_P", Conv::Float}},
      {"TVYB_P", {Rec::Storey, "TVYB_P", Conv::Float}},
      {"HS", {Rec::Storey, "HS", Conv::IntRbz}},
      {"OBMYTI", {Rec::Storey, "OBMYTI", Conv::IntRbz}},
      {"OBN_DOBA", {Rec::Storey, "OBN_DOBA", Conv::IntRbz}},
      {"POC_OBNOVY", {Rec::Storey, "POC_OBNOVY", Conv::IntRbz}},
      {"VEK", {Rec::Storey, "VEK", Conv::IntRbz}},
      {"ZAKM", {Rec::Storey, "ZAKM", Conv::IntRbz}},
      {"M_Z_ZASOBY", {Rec::Storey, "M_Z_ZASOBY", Conv::IntRbz}},
      {"M_TEZ_PROC", {Rec::Storey, "M_TEZ_PROC", Conv::IntRbz}},
      {"PRO_POC", {Rec::Storey, "PRO_POC", Conv::IntKdz}},
      {"TV_POC", {Rec::Storey, "TV_POC", Conv::IntKdz}},
      {"MZD", {Rec::Storey, "MZDs", Conv::NoBlanks}},
      {"ODVOZ_TEZ", {Rec::Storey, "ODVOZ_TEZ", Conv::Text}},
      {"HOSP_TV", {Rec::Storey, "HOSP_TV", Conv::Text}},
      {"PRO_NAL", {Rec::Storey, "PRO_NAL", Conv::Text}},
      {"TV_NAL", {Rec::Storey, "TV_NAL", Conv::Text}},
      {"TO_NAL", {Rec::Storey, "TO_NAL", Conv::Text}},
      {"TO_DUVOD", {Rec::Storey, "TO_DUVOD", Conv::Text}},
      {"TO_ZPUSOB", {Rec::Storey, "TO_ZPUSOB", Conv::Text}},
      {"TVYB_NAL", {Rec::Storey, "TVYB_NAL", Conv::Text}},
      {"DR_PUVOD", {Rec::Species, "DR_PUVOD", Conv::Text}},
      {"GEN_KLAS", {Rec::Species, "GEN_KLAS", Conv::Text}},
      {"VYB_STR", {Rec::Species, "VYB_STR", Conv::Text}},
      {"DR_KVAL", {Rec::Species, "DR_KVAL", Conv::Text}},
      {"ZAST", {Rec::Species, "ZAST", Conv::IntKdz}},
      {"VYSKA", {Rec::Species, "VYSKA", Conv::IntKdz}},
      {"TLOUSTKA", {Rec::Species, "TLOUSTKA", Conv::IntKdz}},
      {"PROC_SOUS", {Rec::Species, "PROC_SOUS", Conv::IntKdz}},
      {"DR_TV", {Rec::Species, "DR_TV", Conv::IntKdz}},
      {"DR_TO", {Rec::Species, "DR_TO", Conv::IntKdz}},
      {"BON_A", {Rec::Species, "BON_A", Conv::IntRbz}},
      {"BON_R", {Rec::Species, "BON_R", Conv::IntRbz}},
      {"DR_TVYB", {Rec::Species, "DR_TVYB", Conv::IntRbz}},
      {"DR_ZAS_TAB", {Rec::Species, "ZAS_TAB_HA", Conv::IntRbz}},
      {"DR_ZAS_HA", {Rec::Species, "DR_ZAS_HA", Conv::IntRbz}},
      {"DR_ZAS_CEL", {Rec::Species, "DR_ZAS_CEL", Conv::IntRbz}},
      {"IMISE", {Rec::Species, "IMISE", Conv::Text}},
  };
  return t;
}

// The plain targets in a fixed order, so that a column keeps its target's
// number.
const std::vector<const std::pair<const std::string_view, Target>*>& TargetList() {
  // The numbers hold for one run of the program only, because they follow the hash map's order;
  // they must not be stored anywhere that outlives it.
  static const std::vector<const std::pair<const std::string_view, Target>*> list = [] {
    std::vector<const std::pair<const std::string_view, Target>*> l;
    for (const auto& entry : ValueTargets()) l.push_back(&entry);
    return l;
  }();
  return list;
}

// A null record is passed over silently, which lets callers hand in a current element that may not
// exist. A property that refuses the value raises EStandardImportError.
void Put(TElement* e, std::string_view property, std::string_view value) {
  if (!e) return;
  if (!SetPropTextByName(e, property, value))
    throw EStandardImportError("Vlastnost " + std::string(property) + " nelze nastavit.");
}

// Null when the list is null, has no current element or holds one of another type.
template <class T>
T* CurrentOf(TLesniMnozina* list) {
  return list ? dynamic_cast<T*>(list->GetAktualniPrvek()) : nullptr;
}

}  // namespace

// The settings published here can be reached by property name; the reader, the TLHC and the kind
// of data come through Bind instead.
SULKA_DEFINE_CLASS(TImportStandardPP_FST, "T_ImpStd") {
  using C = TImportStandardPP_FST;
  b.String<&C::PUVOD_DAT_PP, &C::PUVOD_DAT_PP>("PUVOD_DAT_PP");
  b.String<&C::Oddelovac, &C::Oddelovac>("Oddelovac");
  b.String<&C::JmenoTextFile, &C::JmenoTextFile>("JmenoTextFile");
  b.Boolean<&C::Nastavuj, &C::Nastavuj>("Nastavuj");
  b.Boolean<&C::NevytvaretNoveOddeleni, &C::NevytvaretNoveOddeleni>("NevytvaretNoveOddeleni");
}

// Must precede DoIt, which does nothing without a reader and a TLHC. Neither pointer is released
// here, so both must outlive the binding.
void TImportStandardPP_FST::Bind(TPrenasecZeStandarduData* reader, TLHC* lhc, uint8_t kind) {
  // An empty column table makes the next DoIt resolve the new header, even when it has as many
  // fields as the old one.
  if (reader != reader_) columns_.clear();
  reader_ = reader;
  lhc_ = lhc;
  kind_ = kind;
  // The memory of chosen records is dropped on every Bind, also for the same reader, since the
  // records may now belong to another TLHC.
  for (Selected& s : selected_) s = Selected();
}

// Lives on DoIt's stack for one run over the columns, with row_ pointing at it. Outside DoIt row_
// is null and Reach looks records up afresh.
struct TImportStandardPP_FST::RowRecords {
  // Indexed by Rec, so a new Rec value needs longer arrays. Reached is kept apart from the pointer
  // so that a null answer is remembered too and not asked for again.
  TElement* Record[6] = {};
  bool Reached[6] = {};
  // The storey's current species: taken again once a record was reached,
  // since reaching one may create the levels above it.
  TDrevina* Species = nullptr;
  // False means Species is stale and must be looked up again; a true flag with a null Species
  // means the storey has no current species.
  bool SpeciesReached = false;
};

// Does the name comparisons once per header, so that DoIt works with flags and numbers for each
// row. The flags allow a column to count for one mode, for both or for none; a column with none is
// skipped in both.
void TImportStandardPP_FST::Resolve() {
  // The depth in the record tree, which is also the index into selected_. Only these five keys
  // repeat from row to row in a way PositionKey can remember; DR_ZKR, BZL and JP go through
  // Position every time.
  static const std::unordered_map<std::string_view, int8_t> kLevels = {
      {"ODD", 0}, {"DIL", 1}, {"POR", 2}, {"PSK", 3}, {"ETAZ", 4}};
  static const std::unordered_map<std::string_view, int> kPositioning = [] {
    std::unordered_map<std::string_view, int> m;
    for (std::string_view f :
         {"LHC_KOD", "LHC_NAZ", "LHP_OD", "LHP_DO", "LHP_Z_OD", "LHP_Z_DO", "LHP_Z_TAX", "LHP_TAX", "LHP_LIC",
          "LHP_Z_LIC", "ETAT_TV", "ETAT_TO", "ETAT_TVYB", "TEZ_PROC", "NOR_PAS", "LHC_PN_PRO", "LHC_IND",
          "LHC_MAX", "MVYCH_DO40", "ODD", "DIL", "POR", "PSK", "ETAZ", "DR_ZKR", "BZL", "JP"})
      m.emplace(f, 0);
    return m;
  }();
  // Fields that Values handles in its own branches. A name added there must be added here as well,
  // or DoIt skips the column before Values sees it.
  static const std::unordered_map<std::string_view, int> kSpecial = [] {
    std::unordered_map<std::string_view, int> m;
    for (std::string_view f : {"DRUH_POZ", "OLH", "POR_TEXT", "MAJ_KOD", "MAJ_DRUH", "KATEGORIE", "ORG_UROVEN",
                               "ETAZ_TEXT", "KVAL_P", "KAT_PAR_KOD", "KU_KOD", "LES_URAD", "ZAL_DR", "ZAL_DRUH",
                               "ZAL_P", "ZAL_DR_P", "POSKOZ_D", "POSKOZ_R"})
      m.emplace(f, 0);
    return m;
  }();
  const auto& targets = TargetList();
  TStringListElement* header = reader_->GetNosicHlavicka();
  // One entry per header item, in header order. DoIt compares this size with the header's count to
  // tell whether resolving is due.
  columns_.assign(size_t(header->GetCount()), Column());
  resolved_.assign(targets.size(), Resolved());
  for (int i = 0; i < header->GetCount(); ++i) {
    Column& c = columns_[size_t(i)];
    c.Field = header->GetElement(i) ? header->GetElement(i)->GetName() : std::string();
    c.Positions = kPositioning.count(c.Field) > 0;
    if (auto it = kLevels.find(c.Field); it != kLevels.end()) c.Level = it->second;
    for (size_t t = 0; t < targets.size(); ++t)
      if (targets[t]->first == c.Field) c.Target = int16_t(t);
    // A column counts in the value pass with a plain target or a branch of its own: VEK has a
    // target, OLH a branch, and ETAZ neither, so ETAZ is used for positioning only.
    c.ValueField = c.Target >= 0 || kSpecial.count(c.Field) > 0;
  }
}

// Columns are applied as they come, so an exception leaves the effects of the earlier columns in
// place. Parent keys have to stand before child keys in the header, because each child key is
// looked up under the parent that is current at that moment.
void TImportStandardPP_FST::DoIt() {
  if (!reader_ || !lhc_) return;
  // The header items in header order; a flat list, so no deeper walk.
  TStringListElement* header = reader_->GetNosicHlavicka();
  if (columns_.size() != size_t(header->GetCount())) Resolve();
  RowRecords row;
  row_ = &row;
  try {
    for (int i = 0; i < header->GetCount(); ++i) {
      const Column& c = columns_[size_t(i)];
      // Nastavuj picks which of the two flags decides; the test comes before the value is fetched,
      // so columns of the other mode cost no string copy.
      if (Nastavuj ? !c.Positions : !c.ValueField) continue;
      auto* s = dynamic_cast<TStringElement*>(header->GetElement(i));
      if (!s) continue;
      const std::string value = s->GetAsString();
      // ODD takes the remembered path only when NevytvaretNoveOddeleni is set. Otherwise it goes
      // to Position, which may have to create a compartment; DIL, POR, PSK and ETAZ go to
      // PositionKey in either case.
      if (!Nastavuj)
        ValueFast(c, value);
      else if (c.Level >= 0 && (c.Level > 0 || NevytvaretNoveOddeleni))
        PositionKey(c, value);
      else
        Position(c.Field, value);
    }
  } catch (...) {
    // The row lives on this stack frame, so the pointer must be cleared before the exception
    // leaves, or a later Apply would reach through a dead object.
    row_ = nullptr;
    throw;
  }
  row_ = nullptr;
}

// Skips the selecting when a row repeats the key of the row before, which is the usual case as one
// stand spans several rows. If rows give DIL A, A, B, the first and third go through Position and
// the second only passes the comparison.
void TImportStandardPP_FST::PositionKey(const Column& c, const std::string& v) {
  TLHC& lhc = *lhc_;
  Selected& memo = selected_[c.Level];
  if (c.Level == 0) {
    // The compartment exists already; its number is written only when it
    // changes.
    const int64_t odd = Int(c.Field, RemoveBlanksOrZero(v));
    TOddeleni* o = lhc.GetOddeleniVzdy();
    const int32_t h = HandleOf(o);
    if (memo.Record == h && memo.Key == v && o->GetODD() == int32_t(odd)) return;
    o->SetODD(int32_t(odd));
    memo = Selected();
    memo.Record = h;
    memo.Key = v;
    return;
  }
  // The list is taken from the parent that is current now, so a changed parent gives another list
  // and the remembered choice below no longer matches.
  TLesniMnozina* list = nullptr;
  switch (c.Level) {
    case 1: list = lhc.GetOddeleniVzdy()->GetDilecMN(); break;
    case 2: list = lhc.GetDilecVzdy()->GetPorostMN(); break;
    case 3: list = lhc.GetPorostVzdy()->GetPorostniSkupinaMN(); break;
    default: list = lhc.GetPorostniSkupinaVzdy()->GetEtazMN(); break;
  }
  const int32_t listHandle = HandleOf(list);
  // All four must agree: the same list, the same key text, no element added or removed, and the
  // same element still current. Anything that moved the selection in between leads back to
  // Position.
  if (memo.List == listHandle && memo.Key == v && memo.Count == list->GetCount() &&
      memo.Record == HandleOf(list->GetAktualniPrvek())) {
    // The same record again: selecting it would only note its key as the
    // former one, and its key property already holds the value.
    list->JmenoStarehoPrvku = memo.Former;
    return;
  }
  Position(c.Field, v);
  // Cleared before the checks below, so that each early return leaves nothing remembered and the
  // next row takes the full path.
  memo = Selected();
  TElement* current = list->GetAktualniPrvek();
  if (!current) return;
  // Kept only when selecting the key again finds this very record.
  const std::string former = list->JmenoStarehoPrvku;
  // The PSK list is keyed by the normalized label, as in Position, while memo.Key keeps the raw
  // text because that is what the next row is compared with.
  const std::string key = c.Level == 3 ? NormalizeOznaceniList(v) : v;
  // A trial selection: it shows whether the key leads back to the same element and what it leaves
  // in JmenoStarehoPrvku. Both the current element and that name are then put back, so the trial
  // leaves no trace in them.
  list->SetJmenoAktualnihoPrvku(key);
  const bool again = list->GetAktualniPrvek() == current;
  const std::string after = list->JmenoStarehoPrvku;
  if (!again) list->SetAktualniPrvek(current);
  list->JmenoStarehoPrvku = former;
  if (!again) return;
  memo.List = listHandle;
  memo.Record = HandleOf(current);
  memo.Count = list->GetCount();
  memo.Key = v;
  // The name a repeated selection would leave behind, written back by the short path above.
  memo.Former = after;
}

// Gives the record a value belongs to. Within DoIt each record is fetched at most once per run,
// except the species, which is taken again after another record has been newly reached.
TElement* TImportStandardPP_FST::Reach(int which) {
  TLHC& lhc = *lhc_;
  const Rec r = Rec(which);
  // A species is never created here. Null comes back when there is no storey or no current
  // species, as after a blank DR_ZKR, and callers then drop the value.
  if (r == Rec::Species) {
    auto current = [&]() -> TDrevina* {
      TEtaz* e = lhc.GetEtazKdyzJe();
      return e ? CurrentOf<TDrevina>(e->GetDrevinaMN()) : nullptr;
    };
    if (!row_) return current();
    if (!row_->SpeciesReached) {
      row_->Species = current();
      row_->SpeciesReached = true;
    }
    return row_->Species;
  }
  auto get = [&]() -> TElement* {
    switch (r) {
      case Rec::OtherLand: return lhc.GetJinyPozemekVzdy();
      case Rec::Stand: return lhc.GetPorostVzdy();
      case Rec::Group: return lhc.GetPorostniSkupinaVzdy();
      case Rec::Treeless: return lhc.GetBezlesiVzdy();
      case Rec::Storey: return lhc.GetEtazVzdy();
      case Rec::Species: break;
    }
    return nullptr;
  };
  if (!row_) return get();
  const size_t i = size_t(r);
  if (!row_->Reached[i]) {
    row_->Record[i] = get();
    row_->Reached[i] = true;
    // Fetching this record may have changed which storey is current, so a species found earlier in
    // the row can no longer be relied on.
    row_->SpeciesReached = false;
  }
  return row_->Record[i];
}

// The table-driven way for columns with a plain target, equal in result to the first branch of
// Values but without the searches by name. Other columns fall through to Values.
void TImportStandardPP_FST::ValueFast(const Column& c, const std::string& v) {
  if (c.Target < 0) {
    Values(c.Field, v);
    return;
  }
  const Target& t = TargetList()[size_t(c.Target)]->second;
  TElement* record = Reach(int(t.Record));
  if (!record) return;
  Resolved& p = resolved_[size_t(c.Target)];
  // The property is looked up again only when the record's class differs from the last one seen
  // for this target. A failed lookup is remembered as null and raises below on every use.
  if (p.Class != &record->ClassType()) {
    p.Class = &record->ClassType();
    p.Prop = p.Class->FindProp(t.Property);
  }
  if (!p.Prop) throw EStandardImportError("Vlastnost " + std::string(t.Property) + " nelze nastavit.");
  if (t.Conversion == Conv::Text)
    SetPropText(record, p.Prop, v);
  else
    SetPropText(record, p.Prop, Convert(c.Field, int(t.Conversion), v));
}

void TImportStandardPP_FST::Process(TElement* item) {
  if (auto* s = dynamic_cast<TStringElement*>(item)) Apply(s->GetName(), s->GetAsString());
}

void TImportStandardPP_FST::Apply(std::string_view field, const std::string& value) {
  if (Nastavuj)
    Position(field, value);
  else
    Values(field, value);
}

// Accepts a whole decimal number within 32 bits and raises with file, row and field otherwise:
// "12" gives 12, while "12a", "12.5", an empty text and 2147483648 are refused. The result is 64
// bits wide, but callers may narrow it to int32_t without loss.
int64_t TImportStandardPP_FST::Int(std::string_view field, const std::string& text) const {
  int64_t v = 0;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  // std::from_chars takes a minus sign but no plus, so a leading plus is stepped over by hand.
  if (first != last && *first == '+') ++first;
  const auto r = std::from_chars(first, last, v);
  if (r.ec == std::errc() && r.ptr == last && first != last && v >= INT32_MIN && v <= INT32_MAX) return v;
  throw EStandardImportError("Soubor " + JmenoTextFile + ", řádek dat " +
                             std::to_string(reader_ ? reader_->CisloNactenehoRadku : 0) + ", pole " +
                             std::string(field) + ": hodnota \"" + text + "\" není celé číslo.");
}

// Returns text because properties are set through text. Numbers are parsed first, so a text that
// reaches Int as "007" is stored as "7" and a bad integer raises before the property is touched.
std::string TImportStandardPP_FST::Convert(std::string_view f, int conversion, const std::string& text) const {
  switch (Conv(conversion)) {
    case Conv::Text: return text;
    case Conv::Float: return FloatToStr(StrToFloatAny(RemoveBlanksOrZero(text)));
    case Conv::IntRbz: return std::to_string(Int(f, RemoveBlanksOrZero(text)));
    case Conv::IntKdz: return std::to_string(Int(f, KeepDigitsOrZero(text)));
    case Conv::NoBlanks: return RemoveBlanks(text);
  }
  return text;
}

// Selects or creates records for key fields and writes each key into the new current record as
// well. Names it doesn't know are ignored.
void TImportStandardPP_FST::Position(std::string_view f, const std::string& v) {
  TLHC& lhc = *lhc_;
  if (f == "LHC_KOD") {
    lhc.LHC_KOD = DigitsToInt(RemoveBlanksOrZero(v));
    // The origin mark is set together with the code, so a file without an LHC_KOD column leaves it
    // as it was.
    lhc.PUVOD_DAT = PUVOD_DAT_PP;
  } else if (f == "LHC_NAZ") {
    lhc.LHC_NAZ = v;
  } else if (f == "LHP_OD" || f == "LHP_DO" || f == "LHP_Z_OD" || f == "LHP_Z_DO" || f == "LHP_Z_TAX" ||
             f == "LHP_TAX" || f == "LHP_LIC" || f == "LHP_Z_LIC") {
    Put(&lhc, f, v);
  } else if (f == "ETAT_TV" || f == "ETAT_TO" || f == "ETAT_TVYB") {
    Put(&lhc, f, std::to_string(DigitsToInt(RemoveBlanksOrZero(v))));
  } else if (f == "TEZ_PROC" || f == "NOR_PAS" || f == "LHC_PN_PRO" || f == "LHC_IND" || f == "LHC_MAX") {
    Put(&lhc, f, std::to_string(Int(f, RemoveBlanksOrZero(v))));
  } else if (f == "MVYCH_DO40") {
    Put(&lhc, f, FloatToStr(StrToFloatAny(RemoveBlanksOrZero(v))));
  } else if (f == "ODD") {
    const int64_t odd = Int(f, RemoveBlanksOrZero(v));
    if (!NevytvaretNoveOddeleni) {
      TOddeleniMN* list = lhc.GetOddeleniMN();
      // The key is the parsed number written out again, so "012" and "12" mean the same
      // compartment. Nothing is selected when that compartment is already current.
      const std::string key = std::to_string(odd);
      if (list->GetJmenoAktualnihoPrvku() != key) {
        list->SetNovyPrvek(key);
        // If no element is current after the attempt to add the key, the element that bears it is
        // selected instead.
        if (!list->GetAktualniPrvek()) list->SetJmenoAktualnihoPrvku(key);
      }
    }
    lhc.GetOddeleniVzdy()->SetODD(int32_t(odd));
  } else if (f == "DIL") {
    lhc.GetOddeleniVzdy()->GetDilecMN()->SetNovyNeboAktualniPrvek(v);
    Put(lhc.GetDilecVzdy(), "DIL", v);
  } else if (f == "POR") {
    lhc.GetDilecVzdy()->GetPorostMN()->SetNovyNeboAktualniPrvek(v);
    Put(lhc.GetPorostVzdy(), "POR", v);
  } else if (f == "PSK") {
    const std::string key = NormalizeOznaceniList(v);
    lhc.GetPorostVzdy()->GetPorostniSkupinaMN()->SetNovyNeboAktualniPrvek(key);
    Put(lhc.GetPorostniSkupinaVzdy(), "PSK", key);
  } else if (f == "ETAZ") {
    lhc.GetPorostniSkupinaVzdy()->GetEtazMN()->SetNovyNeboAktualniPrvek(v);
    Put(lhc.GetEtazVzdy(), "ETAZ", v);
  } else if (f == "DR_ZKR") {
    TDrevinaMN* species = lhc.GetEtazVzdy()->GetDrevinaMN();
    if (TrimSpaces(v).empty()) {
      // The row's species values then go nowhere.
      species->SetAktualniPrvek(nullptr);
    } else {
      // Each row with a species adds an element, with no search for one of the same code, unlike
      // the keys above.
      species->SetNovyPrvekVzdy(v);
      Put(species->GetAktualniPrvek(), "DR_ZKR", v);
    }
  } else if (f == "BZL") {
    // Parsed before the list is touched, so a bad number raises without leaving a half-made
    // record. The element is named by the text as read and the property gets the plain number.
    const int64_t n = Int(f, RemoveBlanksOrZero(v));
    TBezlesiMN* list = lhc.GetPorostVzdy()->GetBezlesiMN();
    list->SetNovyPrvekVzdy(v);
    Put(list->GetAktualniPrvek(), "BZL", std::to_string(n));
  } else if (f == "JP") {
    const int64_t n = Int(f, RemoveBlanksOrZero(v));
    TPorost* stand = lhc.GetPorostVzdy();
    // Other land may come without a stand or a part; empty keys on the way up are filled with "-",
    // while keys already present stay.
    if (stand->GetPOR().empty()) Put(stand, "POR", "-");
    TDilec* dil = lhc.GetDilecVzdy();
    if (dil->GetDIL().empty()) Put(dil, "DIL", "-");
    TJinyPozemekMN* list = stand->GetJinyPozemekMN();
    list->SetNovyPrvekVzdy(v);
    Put(list->GetAktualniPrvek(), "JP", std::to_string(n));
  }
}

void TImportStandardPP_FST::Values(std::string_view f, const std::string& v) {
  const std::string_view file = JmenoTextFile;
  auto species = [&]() { return static_cast<TDrevina*>(Reach(int(Rec::Species))); };
  // Serves calls that come by name through Apply. Columns sent on by ValueFast have no plain
  // target and go on to the branches below.
  if (auto it = ValueTargets().find(f); it != ValueTargets().end()) {
    const Target& t = it->second;
    TElement* record = Reach(int(t.Record));
    if (record) Put(record, t.Property, Convert(f, int(t.Conversion), v));
    return;
  }
  if (f == "DRUH_POZ") {
    if (file == "JP.FST") Put(static_cast<TJinyPozemek*>(Reach(int(Rec::OtherLand))), "DRUH_POZ", v);
  } else if (f == "OLH") {
    static_cast<TPorost*>(Reach(int(Rec::Stand)))->OLH_98n = v;
  } else if (f == "POR_TEXT") {
    TPorost* stand = static_cast<TPorost*>(Reach(int(Rec::Stand)));
    // The first text wins: later rows of the same stand don't replace it.
    if (stand->POR_TEXT.empty()) stand->POR_TEXT = {v};
  } else if (f == "MAJ_KOD" || f == "MAJ_DRUH") {
    // In JP.FST the owner fields count only for kind kTypDatStandard1; in a file not named here
    // they are ignored.
    if (file == "PP.FST" || file == "PSK.FST" || file == "BZL.FST" || (file == "JP.FST" && kind_ == kTypDatStandard1)) {
      TPorost* stand = static_cast<TPorost*>(Reach(int(Rec::Stand)));
      if (f == "MAJ_KOD")
        stand->MAJ_KOD = RemoveBlanksOrZero(v);
      else
        stand->MAJ_DRUH = int32_t(Int(f, RemoveBlanksOrZero(v)));
    }
  } else if (f == "KATEGORIE" || f == "ORG_UROVEN") {
    TPorost* stand = static_cast<TPorost*>(Reach(int(Rec::Stand)));
    TLesniMnozina* list = f == "KATEGORIE" ? static_cast<TLesniMnozina*>(stand->GetKategorie1MN())
                                           : static_cast<TLesniMnozina*>(stand->GetOrg_UrovenMN());
    // One field holds several values parted by Oddelovac. The names are set from the list first,
    // then the same values go into the elements' property.
    list->SetNamesFromList(v, Oddelovac);
    list->SetPropertyFromList(f, v, Oddelovac);
  } else if (f == "ETAZ_TEXT") {
    TPorostniSkupina* g = static_cast<TPorostniSkupina*>(Reach(int(Rec::Group)));
    // Appended to what the group holds at this moment: "A" with the storey text "B" becomes "A
    // ETÁŽ: B".
    g->PSK_TEXT += " ETÁŽ: " + v;
  } else if (f == "KVAL_P" || f == "KAT_PAR_KOD" || f == "KU_KOD" || f == "LES_URAD") {
    // The same field names occur in several files, and the file name decides the record. With
    // another file name the record stays null and the value is not even parsed.
    TElement* record = nullptr;
    if (file == "JP.FST")
      record = static_cast<TJinyPozemek*>(Reach(int(Rec::OtherLand)));
    else if (file == "PP.FST" || file == "PSK.FST")
      record = static_cast<TPorostniSkupina*>(Reach(int(Rec::Group)));
    else if (file == "BZL.FST")
      record = static_cast<TBezlesi*>(Reach(int(Rec::Treeless)));
    if (record) Put(record, f, std::to_string(Int(f, f == "KVAL_P" ? KeepDigitsOrZero(v) : RemoveBlanksOrZero(v))));
  } else if (f == "ZAL_DR" || f == "ZAL_DRUH" || f == "ZAL_P" || f == "ZAL_DR_P") {
    TEtaz* storey = static_cast<TEtaz*>(Reach(int(Rec::Storey)));
    TZalesneniMN* list = storey->GetZalesneniMN();
    if (f == "ZAL_DR") {
      if (TrimSpaces(v).empty()) return;
      list->SetNamesFromList(v, Oddelovac);
      list->SetPropertyFromList("ZAL_DR", v, Oddelovac);
      if (list->GetPocetPrvku() > 0) {
        // All elements get one kind: the first element's own, or the storey's when that is blank.
        // This is how a ZAL_DRUH column standing before ZAL_DR still reaches the list.
        const std::string first = GetPropTextByName(list->GetElement(0), "ZAL_DRUH");
        list->SetPropertyForAll("ZAL_DRUH", TrimSpaces(first).empty() ? GetPropTextByName(storey, "ZAL_DRUH") : first);
      }
    } else if (f == "ZAL_DRUH") {
      if (v.empty()) return;
      // With no elements yet the kind waits on the storey, where the ZAL_DR branch picks it up;
      // otherwise it is shared out over the list.
      if (list->GetPocetPrvku() == 0)
        Put(storey, "ZAL_DRUH", v);
      else
        list->SetPropertyFromList("ZAL_DRUH", v, Oddelovac);
    } else if (f == "ZAL_P") {
      if (StrToFloatAny(RemoveBlanksOrZero(v)) > 0.001) list->SetPropertyFromList("ZAL_P", v, Oddelovac);
      // One number for several elements is their total area and is handed to the list as such.
      // With ";" as separator, "1.5" on three elements takes this way and "0.5;1.0" does not.
      if (!v.empty() && (Oddelovac.empty() || v.find(Oddelovac) == std::string::npos) && list->GetPocetPrvku() > 1)
        list->SetPlochaZalesneni(StrToFloatAny(RemoveBlanksOrZero(v)));
    } else if (RemoveBlanksOrZero(v) != "0") {
      list->SetPropertyFromList("ZAL_DR_P", v, Oddelovac);
      // The same area spread again by the new shares.
      list->SetPlochaZalesneni(list->GetPlochaZalesneni());
    }
  } else if (f == "POSKOZ_D" || f == "POSKOZ_R") {
    if (v.empty()) return;
    TDrevina* sp = species();
    if (!sp) return;
    TPoskozeniMN* list = sp->GetPoskozeniMN();
    // POSKOZ_D builds the list that POSKOZ_R fills, so it has to come first in the row.
    if (f == "POSKOZ_D") {
      list->SetNamesFromList(v, Oddelovac);
      list->SetPropertyFromList("POSKOZ_D", v, Oddelovac);
      return;
    }
    // Each degree must be a number: the property would take anything else
    // for 0 without a word.
    bool numbers = true;
    std::string_view rest = v;
    // With ";" as separator "10;20" is checked as "10" and "20"; "10;" fails on the empty last
    // item. An empty separator makes the whole text one item.
    while (numbers) {
      const size_t at = Oddelovac.empty() ? std::string_view::npos : rest.find(Oddelovac);
      const std::string item = TrimSpaces(rest.substr(0, at));
      int64_t n = 0;
      const auto r = std::from_chars(item.data(), item.data() + item.size(), n);
      numbers = !item.empty() && r.ec == std::errc() && r.ptr == item.data() + item.size();
      if (at == std::string_view::npos) break;
      rest.remove_prefix(at + Oddelovac.size());
    }
    try {
      // Thrown only to reach the handler below, so a bad text and a failing property end in the
      // same warning. Unlike a bad integer elsewhere, it doesn't stop the row.
      if (!numbers) throw EStandardImportError(v);
      list->SetPropertyFromList("POSKOZ_R10", v, Oddelovac);
    } catch (const std::exception&) {
      Report("Chyba při načítání POSKOZ_R10.=\"" + v + "\"", MsgKind::Warning);
    }
  }
}

void RegisterStandardImportModule() {
  // The check by class name makes a repeated call harmless.
  if (!FindElementClass(TImportStandardPP_FST::StaticClass().Name))
    RegisterElementClass(TImportStandardPP_FST::StaticClass());
}

}  // namespace sulka
