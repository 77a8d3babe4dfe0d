/*
 * Reads one compartment of a Kev 97 source, with all that hangs below it, into a tree of record
 * objects, and also fills the plan record and hands the code tables to their holder. Field maps,
 * built once, pair table columns with record properties, and a Reader binds them to the open
 * tables and copies row after row. The nested loops lean on the master links set by TOvr: a detail
 * table shows only the rows of its master's current row, so a level is read to its end before its
 * master moves on. A failed map read of a part, stand, group or storey ends the whole compartment,
 * while one of a smaller record is told to the user and reading goes on.
 */
#include "forestdata/inventory/older/kev97reader.h"

#include <map>
#include <memory>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "core/base/strutil.h"
#include "core/base/text.h"
#include "core/elements/classinfo.h"
#include "core/elements/propertytext.h"
#include "forestdata/codelists/base/lesniprvek.h"
#include "forestdata/codelists/codes/ciselnik.h"
#include "forestdata/codelists/util/routines.h"
#include "forestdata/inventory/older/kev97module.h"
#include "forestdata/records/model/records.h"
#include "platform/ui.h"
#include "tables/errors.h"
#include "tables/field.h"
#include "tables/table.h"

namespace sulka {

// The base class is initialised before the members, so the message is formatted while the three
// strings still hold their text; only then are they moved into the fields.
EKev97ReadError::EKev97ReadError(std::string table, std::string row, std::string column, const std::string& why)
    : Exception(fmt::format("Tabulka {}, řádek ID {}, kolonka {}: {}", table, row, column, why)),
      table_(std::move(table)),
      row_(std::move(row)),
      column_(std::move(column)) {}

namespace {

using C = KevConv;

// --- The maps -------------------------------------------------------------------------------

KevFieldEntry Kev97Entry(std::string column, std::string property, C read) {
  KevFieldEntry e;
  e.Column = std::move(column);
  e.Property = std::move(property);
  e.Read = read;
  return e;
}
// With no property given, the property is named like the column. The name is copied before column
// is moved away, so the order of the two statements matters. T and R work the same way for text
// and real values.
KevFieldEntry Kev97Int(std::string column, std::string property = {}) {
  if (property.empty()) property = column;
  return Kev97Entry(std::move(column), std::move(property), C::Integer);
}
KevFieldEntry T(std::string column, std::string property = {}) {
  if (property.empty()) property = column;
  return Kev97Entry(std::move(column), std::move(property), C::Text);
}
KevFieldEntry R(std::string column, std::string property = {}) {
  if (property.empty()) property = column;
  return Kev97Entry(std::move(column), std::move(property), C::Real);
}
// Marks an entry whose value must go through the property's setter instead of straight into the
// stored value. It wraps a finished entry, so it combines with any of the builders above.
KevFieldEntry Kev97Set(KevFieldEntry e) {
  e.Setter = true;
  return e;
}

// LES_URAD goes behind the accessors, as stored: its setter would wait for
// the Kev 98 settings to tell what kind of number it is.
KevFieldMap Kev97Map(std::string name, std::string table, std::string cls, std::vector<KevFieldEntry> entries,
                std::string failure = {}) {
  KevFieldMap m;
  m.Name = std::move(name);
  m.Table = std::move(table);
  m.RecordClass = std::move(cls);
  // RId and Vazba first, from the row's identity and link.
  m.Entries = {Kev97Int("ID", "RId"), Kev97Int("VAZBA", "Vazba")};
  // The caller's entries follow the two fixed ones, so entry 0 is RId and entry 1 is Vazba in each
  // map built here. BuildKev97Maps relies on these positions when it adjusts the afforestation and
  // damage maps.
  for (KevFieldEntry& e : entries) m.Entries.push_back(std::move(e));
  m.ReadFailure = std::move(failure);
  return m;
}

// The list follows one rule: a map with a ReadFailure text is read through Reader::Guarded, which
// needs that text for its message, and a map without one through Reader::Row, where a failure ends
// the compartment. A new map has to fit the way it is read.
std::vector<KevFieldMap> BuildKev97Maps() {
  std::vector<KevFieldMap> maps;
  maps.push_back(Kev97Map("DILEC.DB", "DILEC.DB", "TDilec", {Kev97Set(T("DIL"))}));
  maps.push_back(Kev97Map("POROST.DB", "POROST.DB", "TPorost",
                     {T("MAJ_KOD"), Kev97Int("MAJ_DRUH"), Kev97Set(T("POR")), T("PAS_OHR"), Kev97Set(T("LES_OBL")), Kev97Int("KAT_SPEC"),
                      Kev97Set(T("ZVL_STATUS", "ZVL_STATUT")), T("SDR_POR"), T("DRUH_POZ"), T("OLH", "OLH_98")}));
  maps.push_back(Kev97Map("PS.DB", "PS.DB", "TPorostniSkupina",
                     {Kev97Set(T("PSK")), Kev97Int("LES_URAD", "LLES_URAD"), Kev97Int("KU_KOD"), Kev97Set(T("LT")), T("SLT"), Kev97Int("PRIB_VZD"),
                      T("HOSP_TVAR"), T("TER_TYP"), T("Terenni_skupina"), Kev97Int("Uzivatel"), Kev97Int("HOSP_ZP"),
                      Kev97Set(R("PSK_P")), R("PSK_P0"), R("PSK_V"), Kev97Int("KVAL_P"), Kev97Int("POT_VLAST"), T("SKUPPARC"),
                      Kev97Set(T("DAN"))}));
  maps.push_back(Kev97Map("ETAZ.DB", "ETAZ.DB", "TEtaz",
                     {Kev97Set(T("ETAZ")), Kev97Int("HS"), R("ETAZ_PP"), R("ETAZ_PS"), Kev97Int("OBMYTI"), Kev97Int("OBN_DOBA"),
                      Kev97Int("POC_OBNOVY"), Kev97Int("VEK"), Kev97Int("ZAKM"), Kev97Int("Metoda_zjisteni_zasoby", "M_Z_ZASOBY"),
                      Kev97Int("Rok_zjisteni_zasoby"), Kev97Set(T("MZD", "MZDs")), T("HOSP_TV")}));
  // The storey's own values from the first row of a view; not identities.
  auto view = [](std::string name, std::vector<KevFieldEntry> entries) {
    KevFieldMap m;
    m.Name = std::move(name);
    m.Table = "NAVRH.DB";
    m.RecordClass = "TEtaz";
    m.Entries = std::move(entries);
    return m;
  };
  // The three views share their columns, and the map decides where a value lands: N_Plocha becomes
  // PRO_P from the cleaning view, TV_P from the thinning view and TO_P from the regeneration view.
  maps.push_back(view("NAVRH.DB/cleaning", {R("N_Plocha", "PRO_P"), T("N_Nalehavost", "PRO_NAL"),
                                            Kev97Int("Pocet_Zasahu", "PRO_POC")}));
  maps.push_back(view("NAVRH.DB/thinning", {R("N_Plocha", "TV_P"), T("N_Nalehavost", "TV_NAL"),
                                            Kev97Int("Pocet_Zasahu", "TV_POC")}));
  maps.push_back(view("NAVRH.DB/regeneration", {R("N_Plocha", "TO_P"), T("N_Nalehavost", "TO_NAL"),
                                                T("Duvod", "TO_DUVOD")}));
  {
    KevFieldMap m = Kev97Map("NAVRH.DB/afforestation", "NAVRH.DB", "TZalesneni",
                        {T("N_Druh_Vykonu", "ZAL_DRUH"), Kev97Set(R("N_Plocha", "ZAL_P")),
                         Kev97Set(T("N_Zkratka_dreviny", "ZAL_DR")), Kev97Int("N_Procento", "ZAL_DR_P"),
                         Kev97Entry("ZpZadTV", "ZpZadZal", C::DigitsToInt)},
                        "Chyba při načítání zalesnění : ");
    // Entry 1 is the link that Kev97Map placed behind RId. Only the spelling of its column
    // changes; the property stays Vazba.
    m.Entries[1].Column = "Vazba";
    maps.push_back(std::move(m));
  }
  maps.push_back(Kev97Map("DREVINA.DB", "DREVINA.DB", "TDrevina",
                     {Kev97Set(T("DR_ZKR")), Kev97Int("ZAST"), Kev97Int("TLOUSTKA"), Kev97Int("VYSKA"), Kev97Set(Kev97Int("BON_A")), Kev97Set(Kev97Int("ZAS_TAB_HA")),
                      Kev97Set(Kev97Int("DR_ZAS_HA")), Kev97Set(Kev97Int("DR_ZAS_CELK", "DR_ZAS_CEL")), Kev97Int("POCET_KMENU"),
                      R("VYCETNI_ZAKLADNA"), T("GEN_KLAS"), T("VYB_STR"), T("PUVOD_DR", "DR_PUVOD"),
                      Kev97Set(T("IMISE")), Kev97Int("PROC_SOUS"), T("DR_KVAL"), Kev97Int("BON_R"), R("Vi"),
                      Kev97Int("METODA_ZJISTENI_PRIRUSTU"), Kev97Int("DR_CBP"), R("PLOCHA_DREVINY"), T("ZPZADZAS")},
                     "Chyba při načítání dřeviny : "));
  {
    // Built without Kev97Map because these rows belong to a proposal: their ID and link must not
    // replace those the species got from DREVINA.DB.
    KevFieldMap m;
    m.Name = "NAVRH.DB/species thinning";
    m.Table = "NAVRH.DB";
    m.RecordClass = "TDrevina";
    m.Entries = {Kev97Set(Kev97Int("N_Objem", "DR_TV")), Kev97Int("N_Procento", "N_ProcentoTV"), Kev97Set(Kev97Int("N_ObjemHa", "N_ObjemHaTV")),
                 T("ZpZadTV")};
    m.ReadFailure = "Chyba při načítání těžby výchovné : ";
    // Copied, not moved: the regeneration map below goes on using the Table and RecordClass of m
    // and replaces just the name, the entries and the message.
    maps.push_back(m);
    m.Name = "NAVRH.DB/species regeneration";
    m.Entries = {Kev97Set(Kev97Int("N_Objem", "DR_TO")), T("ZpZadTV", "ZpZadTO")};
    m.ReadFailure = "Chyba při načítání těžby obnovní : ";
    maps.push_back(std::move(m));
  }
  {
    KevFieldMap m = Kev97Map("POSKOZ.DB", "POSKOZ.DB", "TPoskozeni",
                        {Kev97Set(T("Druh_poskozeni", "POSKOZ_D")), Kev97Int("Stupen_poskozeni", "POSKOZ_R")},
                        "Chyba při načítání poškození : ");
    // A damage row has no identity of its own.
    m.Entries.erase(m.Entries.begin());
    // With RId erased, the link has moved to the front, so this must come after the erase.
    m.Entries.front().Column = "Vazba";
    maps.push_back(std::move(m));
  }
  maps.push_back(Kev97Map("BEZLESI.DB", "BEZLESI.DB", "TBezlesi",
                     {Kev97Set(Kev97Int("BZL")), Kev97Int("KU_KOD"), Kev97Int("LES_URAD", "LLES_URAD"), R("BZL_P0"), R("BZL_P"), R("BZL_V"), Kev97Int("KVAL_P"),
                      T("BZL_VYUZ"), Kev97Int("POT_VLAST"), T("SKUPPARC"), T("Vyuziti", "BZL_DRUH")},
                     "Chyba při načítání bezlesí : "));
  maps.push_back(Kev97Map("JINE_POZ.DB", "JINE_POZ.DB", "TJinyPozemek",
                     {Kev97Set(Kev97Int("JP")), T("JP_PUPFL"), Kev97Int("KU_KOD"), Kev97Int("LES_URAD", "LLES_URAD"), R("JP_P0"), R("JP_P"), R("JP_V"),
                      Kev97Int("KVAL_P"), T("DRUH_POZ"), T("JP_VYUZ"), Kev97Int("POT_VLAST"), T("SKUPPARC"), T("Vyuziti", "JP_DRUH")},
                     "Chyba při načítání jiného pozemku : "));
  maps.push_back(Kev97Map("OST_POZ.DB", "OST_POZ.DB", "TOstatni",
                     {Kev97Set(Kev97Int("OST")), Kev97Int("KU_KOD"), Kev97Int("LES_URAD", "LLES_URAD"), R("OST_P0"), R("OST_P"), R("OST_V"), Kev97Int("KVAL_P"),
                      T("DRUH_POZ"), T("OST_VYUZ"), Kev97Int("POT_VLAST"), T("SKUPPARC"), T("Vyuziti", "OP_DRUH")},
                     "Chyba při načítání ostatní plochy : "));
  maps.push_back(Kev97Map("PREKRYV.DB", "PREKRYV.DB", "TKategorie1", {T("Ktg_str", "KATEGORIE")},
                     "Chyba při načítání kategorie : "));
  return maps;
}

// --- Reading --------------------------------------------------------------------------------

std::string RowId(Table& t) {
  // Used while an error is being put together, so a missing ID column or a null ID gives "?"
  // instead of a second error that would hide the first.
  Field* f = t.FindField("ID");
  return f && !f->IsNull() ? f->AsString() : std::string("?");
}

// A column the reader walks by: the engine's error for a missing one, named.
Field& Column(Table& t, std::string_view column) {
  try {
    return t.FieldByName(column);
  } catch (const std::exception& ex) {
    throw EKev97ReadError(t.TableName(), RowId(t), std::string(column), ex.what());
  }
}

// Blanks are cut off because the result mostly serves as the key of a collection element: "SM "
// and "SM" must meet as one code.
std::string Kev97Text(Table& t, std::string_view column) { return TrimSpaces(Column(t, column).AsString()); }
// A null counts as 0, which the callers take as "no level", "not dead-standing" or "no valid
// number". A value that cannot be read as a whole number raises an error naming table, row and
// column.
int64_t Whole(Table& t, std::string_view column) {
  Field& f = Column(t, column);
  try {
    return f.IsNull() ? 0 : f.AsInteger();
  } catch (const std::exception& ex) {
    throw EKev97ReadError(t.TableName(), RowId(t), std::string(column), ex.what());
  }
}

std::string Designation(TObecnyLesniPrvek& record) { return GetPropTextByName(&record, "CeleOznaceni"); }

void Kev97Tell(const std::string& text) { Report(text, MsgKind::Information); }

// The element keeps the name its collection gave it: a designation setter
// read from the row would name it after the bare key ("3" for the second
// land "3a", "SM" for the dead-standing "SMs").
class KeepName {
 public:
  // The name is taken at construction, so the guard must be made after the collection has named
  // the element and before its row is read. The destructor puts the name back even when the read
  // throws.
  explicit KeepName(TElement& e) : e_(e), name_(e.GetName()) {}
  ~KeepName() { e_.SetName(name_); }
  KeepName(const KeepName&) = delete;
  KeepName& operator=(const KeepName&) = delete;

 private:
  TElement& e_;
  std::string name_;
};

// Null when there is no list, no current element, or one of another class. The readers call it
// right after SetNovyPrvek, which leaves no current element when the key is already taken, so null
// is their sign of a duplicate.
template <class T>
T* Current(TLesniMnozina* list) {
  return list ? dynamic_cast<T*>(list->GetAktualniPrvek()) : nullptr;
}

// Made anew for each compartment, so the cached bindings live no longer than one call of
// NactiOddeleni_db. They hold plain Field pointers, hence the tables must stay open while a Reader
// is in use.
class Reader {
 public:
  Reader(TOvr& dm, const Kev97Status& status) : dm(dm), status_(status) {}

  TOvr& dm;

  void Status(const std::string& text) { ShowStatusText(text, status_); }

  // Reads the row into the record through the map; a failure names the
  // table, the row and the column.
  void Row(TObecnyLesniPrvek& record, Table& t, std::string_view mapName) {
    const Bound& b = Bind(mapName, t, record);
    // Entries are read in map order and the first failure stops the row: values set before it stay
    // in the record, later ones keep what they had. With a guarded read this half-filled record
    // stays in the tree.
    for (size_t i = 0; i < b.map->Entries.size(); ++i) {
      const KevFieldEntry& e = b.map->Entries[i];
      try {
        // A missing column is noticed here and not while binding, so that the error can name the
        // row being read. The throw behind FieldByName makes sure that a null field is never
        // dereferenced.
        if (!b.fields[i]) {
          t.FieldByName(e.Column);  // the engine's own words for the missing column
          throw Exception("kolonka chybí");
        }
        if (!b.props[i]) throw Exception(fmt::format("{} nemá vlastnost {}", b.map->RecordClass, e.Property));
        KevReadEntry(e, *b.fields[i], record, *b.props[i]);
      } catch (const EKev97ReadError&) {
        // Already names its table, row and column; wrapping it again would nest one message in
        // another.
        throw;
      } catch (const std::exception& ex) {
        throw EKev97ReadError(t.TableName(), RowId(t), e.Column, ex.what());
      }
    }
  }

  // The same behind the reader's guard: a failure is told with the map's
  // message and the record's designation; what was read stays.
  bool Guarded(TObecnyLesniPrvek& record, Table& t, std::string_view mapName) {
    try {
      Row(record, t, mapName);
      return true;
    } catch (const std::exception&) {
      // Just the map's text and the designation reach the user; the table, row and column that Row
      // put into the error are not shown.
      Kev97Tell(FindKev97FieldMap(mapName)->ReadFailure + Designation(record));
      return false;
    }
  }

 private:
  // fields[i] and props[i] belong to map->Entries[i], so the three must keep equal length and
  // order. A null in either list marks a missing column or property, which Row turns into an error
  // when it reaches that entry.
  struct Bound {
    const KevFieldMap* map = nullptr;
    std::vector<Field*> fields;
    std::vector<const PropInfo*> props;
  };
  // The map's columns in the table and properties of the class, found at
  // the first row of the compartment.
  const Bound& Bind(std::string_view mapName, Table& t, TObecnyLesniPrvek& record) {
    // The table is part of the key because its Field pointers are stored. The record's class is
    // not, so a map name must be used with records of one class only; otherwise the properties of
    // the first class would be applied to the second.
    auto key = std::make_pair(std::string(mapName), &t);
    auto it = bound_.find(key);
    if (it != bound_.end()) return it->second;
    Bound b;
    b.map = FindKev97FieldMap(mapName);
    if (!b.map) throw Exception(fmt::format("Mapa {} není popsána.", mapName));
    for (const KevFieldEntry& e : b.map->Entries) {
      b.fields.push_back(t.FindField(e.Column));
      b.props.push_back(record.ClassType().FindProp(e.Property));
    }
    // A std::map keeps its elements in place, so the reference given out stays good when further
    // maps are bound later.
    return bound_.emplace(std::move(key), std::move(b)).first->second;
  }

  Kev97Status status_;
  std::map<std::pair<std::string, const Table*>, Bound> bound_;
};

// --- The per-record readers -----------------------------------------------------------------

void ReadKev97OrgLevels(TPorost& stand, Table& t) {
  // Levels 3 and 0 give one element "3"; 0 and 5 give "0" and "5", so that 5 is still found in
  // second place; 0 and 0 give none.
  const int64_t first = Whole(t, "ORG_UROVEN1"), second = Whole(t, "ORG_UROVEN2");
  TOrg_UrovenMN* list = stand.GetOrg_UrovenMN();
  // The position carries the level: a first level of 0 stays in front of
  // a second one.
  auto add = [&](int64_t level) {
    list->SetNovyPrvekVzdy(std::to_string(level));
    if (auto* e = Current<TOrg_Uroven>(list)) {
      e->ORG_UROVEN = static_cast<int32_t>(level);
      e->Puvodni_oznaceni = std::to_string(level);
    }
  };
  if (first > 0 || second > 0) add(first);
  if (second > 0) add(second);
}

void NactiPolozkyPorostu_db(Reader& r, TPorost& stand) {
  Table& t = *r.dm.TB_Porost;
  r.Row(stand, t, "POROST.DB");
  ReadKev97OrgLevels(stand, t);
}

void NactiPolozkySkupiny_db(Reader& r, TPorostniSkupina& group) {
  r.Row(group, *r.dm.TB_SK, "PS.DB");
  // Takes the first note row alone, while ReadStand collects all note rows of a stand. A group
  // without a note gets an empty text.
  Table& note = *r.dm.TB_PS_POZN;
  note.First();
  group.PSK_TEXT = note.Eof() ? std::string() : TrimSpaces(Column(note, "Poznamka").AsString());
}

// The storey's values from the first row of each restricted view; an
// empty view gives none.
void NactiNavrhyEtaze(Reader& r, TEtaz& storey) {
  // Needs the views already restricted to this storey by OmezNavrhyNaEtaz. The storey's identity
  // from ETAZ.DB is kept aside and put back at the end, so it holds whatever the view maps may
  // write.
  const int32_t rid = storey.RId, vazba = storey.Vazba;
  if (Table& v = *r.dm.TB_Pror; !v.IsEmpty()) {
    v.First();
    r.Row(storey, v, "NAVRH.DB/cleaning");
  } else {
    storey.PRO_P = 0;
    storey.PRO_NAL.clear();
    storey.PRO_POC = 0;
  }
  if (Table& v = *r.dm.TB_NAVRH; !v.IsEmpty()) {
    v.First();
    r.Row(storey, v, "NAVRH.DB/thinning");
  } else {
    storey.TV_P = 0;
    storey.TV_NAL.clear();
    storey.TV_POC = 0;
  }
  if (Table& v = *r.dm.TB_TEZOB; !v.IsEmpty()) {
    v.First();
    r.Row(storey, v, "NAVRH.DB/regeneration");
  } else {
    storey.TO_P = 0;
    storey.TO_NAL.clear();
    storey.TO_DUVOD.clear();
  }
  storey.RId = rid;
  storey.Vazba = vazba;
}

void NactiPolozkyEtaze_db(Reader& r, TEtaz& storey) {
  r.Row(storey, *r.dm.TB_ETAZ, "ETAZ.DB");
  NactiNavrhyEtaze(r, storey);
}

// The view's row of the species code, searched from the top with the code
// compared exactly (blanks around it aside).
bool FindSpeciesRow(Table& view, const std::string& code) {
  if (view.IsEmpty()) return false;
  Field& f = Column(view, "N_Zkratka_Dreviny");
  // Stopping at the match is part of the result: the view stays on the found row, and the caller
  // reads the proposal from there. After a miss the view stands at its end.
  for (view.First(); !view.Eof(); view.Next())
    if (TrimSpaces(f.AsString()) == code) return true;
  return false;
}

void NactiDrevinu_db(Reader& r, TDrevina& sp) {
  r.Guarded(sp, *r.dm.TB_DR, "DREVINA.DB");
  // The code comes from the record and not from the element's name: a dead-standing species named
  // "SMs" still has the code "SM" and so finds the proposal rows of "SM".
  const std::string code = TrimSpaces(sp.GetDR_ZKR());
  // Taken after the species row is read, since that read sets them; the proposal reads that follow
  // cannot change them for good.
  const int32_t rid = sp.RId, vazba = sp.Vazba;
  Table& tv = *r.dm.TB_NAVRH;
  if (FindSpeciesRow(tv, code)) {
    r.Guarded(sp, tv, "NAVRH.DB/species thinning");
  } else {
    // Values whose map entries use the setter are cleared through the property too; the others are
    // assigned directly.
    SetPropTextByName(&sp, "DR_TV", "0");
    sp.N_ProcentoTV = 0;
    SetPropTextByName(&sp, "N_ObjemHaTV", "0");
    sp.ZpZadTV.clear();
  }
  Table& to = *r.dm.TB_TEZOB;
  if (FindSpeciesRow(to, code)) {
    r.Guarded(sp, to, "NAVRH.DB/species regeneration");
  } else {
    // An empty view means that the storey has no regeneration felling, which is nothing to tell.
    // Rows without this species mean that the felling and the species list disagree, so the user
    // is asked to propose the felling again. A species missing from the thinning is passed over
    // silently.
    if (!to.IsEmpty()) Kev97Tell(sp.GetCeleOznaceni() + "chybí v TO dřevina . Zruš TO a navrhni jej znovu.");
    SetPropTextByName(&sp, "DR_TO", "0");
    sp.ZpZadTO.clear();
  }
  sp.DR_TVYB = 0;
  sp.RId = rid;
  sp.Vazba = vazba;
}

void ReadDamage(Reader& r, TDrevina& sp) {
  Table& p = *r.dm.Tb_Poskoz;
  for (p.First(); !p.Eof(); p.Next()) {
    const std::string druh = Kev97Text(p, "Druh_poskozeni");
    TPoskozeniMN* list = sp.GetPoskozeniMN();
    list->SetNovyPrvek(druh);
    auto* d = Current<TPoskozeni>(list);
    if (!d) {
      Kev97Tell(sp.GetCeleOznaceni() + " vyskytuje se duplicitní označení poškození.");
      continue;
    }
    KeepName keep(*d);
    r.Guarded(*d, p, "POSKOZ.DB");
    // The damage map has no RId entry, so the value is set here.
    d->RId = 0;
  }
}

// The species rows of the storey. A dead-standing row (PROC_SOUS 100) of a
// code is a species of its own ("SMs"); a second row of a species already
// read is told and skipped, the first row's values stay.
void ReadSpecies(Reader& r, TEtaz& storey) {
  // Say "SM" is read living and then dead: the second row finds the key taken and is added as
  // "SMs". In the reverse order the dead one, first stored under "SM", is renamed to "SMs" and the
  // living one is added as "SM". Two living or two dead rows of one code match neither case, and
  // the second is told as a duplicate.
  Table& t = *r.dm.TB_DR;
  TDrevinaMN* list = storey.GetDrevinaMN();
  for (t.First(); !t.Eof(); t.Next()) {
    const std::string code = Kev97Text(t, "DR_ZKR");
    const bool dead = Whole(t, "PROC_SOUS") == 100;
    list->SetNovyPrvek(code);
    if (!list->GetAktualniPrvek()) {
      // The key is taken, so the element holding it is made current just to look at its PROC_SOUS.
      list->SetJmenoAktualnihoPrvku(code);
      auto* existing = Current<TDrevina>(list);
      // Must be cleared again: if neither case below adds an element, Current has to return null.
      // Otherwise the second row would be read over the first one's values.
      list->SetAktualniPrvek(nullptr);
      const bool existingDead = existing && existing->PROC_SOUS == 100;
      if (existingDead && !dead) {
        // The dead-standing species read first gives the key to the living one.
        existing->SetName(TrimSpaces(existing->GetDR_ZKR()) + "s DREV");
        list->SetNovyPrvek(code);
      } else if (existing && !existingDead && dead) {
        // When "SMs" exists as well, this adds nothing, and the row ends up as a duplicate below.
        list->SetNovyPrvek(code + "s");
      }
      // Any other row of a code read already is a second row of one species.
    }
    auto* sp = Current<TDrevina>(list);
    if (!sp) {
      Kev97Tell(storey.GetCeleOznaceni() + " vyskytuje se duplicitní drevina.");
      continue;
    }
    {
      // The inner block ends the guard before the damage is read, so the species has its
      // collection name back by then. A later row may rename it, which a guard still alive would
      // undo.
      KeepName keep(*sp);
      NactiDrevinu_db(r, *sp);
    }
    ReadDamage(r, *sp);
  }
  // Leaves the first species current instead of the last one read; an empty list has no element to
  // choose.
  if (list->GetPocetPrvku() > 0) list->SetAktualniPrvek(list->GetElement(0));
}

void ReadAfforestation(Reader& r, TEtaz& storey) {
  // Relies on ReadStoreys having restricted the view to the current storey and to kinds 0 to 7. A
  // species code counts once per storey, whatever the kind: a second row of the same code is told
  // and skipped.
  Table& t = *r.dm.TB_ZAL;
  for (t.First(); !t.Eof(); t.Next()) {
    const std::string code = Kev97Text(t, "N_Zkratka_Dreviny");
    TZalesneniMN* list = storey.GetZalesneniMN();
    list->SetNovyPrvek(code);
    auto* z = Current<TZalesneni>(list);
    if (!z) {
      Kev97Tell(storey.GetCeleOznaceni() + " vyskytuje se duplicitní drevina k zalesnění.");
      continue;
    }
    KeepName keep(*z);
    r.Guarded(*z, t, "NAVRH.DB/afforestation");
  }
}

void ReadStoreys(Reader& r, TPorostniSkupina& group) {
  Table& t = *r.dm.TB_ETAZ;
  for (t.First(); !t.Eof(); t.Next()) {
    // Needed after each move of the storey table and before any view is read: the proposal views
    // have no master link, so without this call they would still show the rows of the storey
    // before.
    r.dm.OmezNavrhyNaEtaz();
    const std::string key = Kev97Text(t, "ETAZ");
    TEtazMN* list = group.GetEtazMN();
    list->SetNovyPrvek(key);
    auto* storey = Current<TEtaz>(list);
    if (!storey) {
      // A storey of a designation read already: its rows stay out.
      Kev97Tell(group.GetCeleOznaceni() + " vyskytuje se duplicitní označení etáže.");
      continue;
    }
    {
      KeepName keep(*storey);
      NactiPolozkyEtaze_db(r, *storey);
    }
    ReadAfforestation(r, *storey);
    ReadSpecies(r, *storey);
  }
}

void ReadStand(Reader& r, TPorost& stand) {
  Table& notes = *r.dm.TB_POR_POZN;
  for (notes.First(); !notes.Eof(); notes.Next()) stand.POR_TEXT.push_back(TrimSpaces(Column(notes, "POZNAMKA").AsString()));
  {
    Table& k = *r.dm.TB_PREKRYV;
    for (k.First(); !k.Eof(); k.Next()) {
      const std::string code = Kev97Text(k, "Ktg_str");
      TKategorie1MN* list = stand.GetKategorie1MN();
      list->SetNovyPrvek(code);
      auto* c = Current<TKategorie1>(list);
      if (!c) {
        Kev97Tell(stand.GetCeleOznaceni() + " KTG:\"" + code + "\" vyskytuje se duplicitní označení kategorie v překryvu.");
        // Ends the overlay rows of this stand at the first duplicate, where the loops over other
        // tables skip just the one row.
        break;
      }
      KeepName keep(*c);
      r.Guarded(*c, k, "PREKRYV.DB");
    }
  }
  {
    Table& b = *r.dm.Tb_BZL;
    for (b.First(); !b.Eof(); b.Next()) {
      // A null number counts as 0 here and is skipped too. Text that is no number raises an error
      // from Whole and ends the compartment, since this check runs outside the guard.
      if (Whole(b, "BZL") == 0) {
        Kev97Tell(stand.GetCeleOznaceni() + " vyskytuje se chybné označení bezlesi.");
        continue;
      }
      const std::string bzl = Kev97Text(b, "BZL");
      TBezlesiMN* list = stand.GetBezlesiMN();
      list->SetNovyPrvek(bzl);
      // Several lands of one stand may share a number: the rows with BZL 3 become "3", "3a", "3b"
      // and so on to "3z", 27 in all. A row beyond that finds no free key and is skipped without a
      // message.
      for (char c = 'a'; !list->GetAktualniPrvek() && c <= 'z'; ++c) list->SetNovyPrvek(bzl + c);
      auto* land = Current<TBezlesi>(list);
      if (!land) continue;
      KeepName keep(*land);
      r.Guarded(*land, b, "BEZLESI.DB");
    }
  }
  Table& groups = *r.dm.TB_SK;
  for (groups.First(); !groups.Eof(); groups.Next()) {
    const std::string psk = Kev97Text(groups, "PSK");
    TPorostniSkupinaMN* list = stand.GetPorostniSkupinaMN();
    list->SetNovyPrvek(psk);
    auto* group = Current<TPorostniSkupina>(list);
    if (!group) {
      Kev97Tell(stand.GetCeleOznaceni() + " vyskytuje se duplicitní označení porostní skupiny.");
      continue;
    }
    {
      KeepName keep(*group);
      NactiPolozkySkupiny_db(r, *group);
    }
    ReadStoreys(r, *group);
  }
}

// Other land and other areas of the compartment, on its first stand.
void ReadCompartmentLand(Reader& r, TOddeleni& odd) {
  // Uses the current part and stand, so the caller has to prepare the path first. In a compartment
  // without a stand there is nothing to attach the land to, and both tables are left unread.
  TDilec* dil = odd.GetDilec();
  TPorost* stand = dil ? dil->GetPorost() : nullptr;
  if (!stand) return;
  Table& j = *r.dm.Tb_jine;
  for (j.First(); !j.Eof(); j.Next()) {
    TJinyPozemekMN* list = stand->GetJinyPozemekMN();
    list->SetNovyPrvekVzdy(Kev97Text(j, "JP"));
    auto* land = Current<TJinyPozemek>(list);
    if (!land) continue;
    r.Status("Za jinypozemek " + land->GetCeleOznaceni());
    KeepName keep(*land);
    r.Guarded(*land, j, "JINE_POZ.DB");
    // The category is not in the map and is read outside the guard: it is set even when the row
    // itself failed, and an error in reading this column ends the compartment.
    land->GetKategorie1MN()->SetNovaKategorieVcetnePrekryvu(Kev97Text(j, "Kategorie"));
  }
  Table& o = *r.dm.Tb_ost;
  for (o.First(); !o.Eof(); o.Next()) {
    r.Status("Pred ostatni ");
    TOstatniMN* list = stand->GetOstatniMN();
    // A repeated number leaves no current element, and its row is skipped without a message.
    list->SetNovyPrvek(Kev97Text(o, "OST"));
    auto* land = Current<TOstatni>(list);
    if (!land) continue;
    r.Status("Za Ostatni " + land->GetCeleOznaceni());
    KeepName keep(*land);
    r.Guarded(*land, o, "OST_POZ.DB");
  }
}

}  // namespace

// Built at the first call and never changed afterwards, so pointers to single maps, such as those
// in the Reader's bindings, stay good until the program ends.
const std::vector<KevFieldMap>& Kev97FieldMaps() {
  static const std::vector<KevFieldMap> maps = BuildKev97Maps();
  return maps;
}

// The name is compared exactly, including the part behind the slash; an unknown name gives null.
const KevFieldMap* FindKev97FieldMap(std::string_view name) {
  for (const KevFieldMap& m : Kev97FieldMaps())
    if (m.Name == name) return &m;
  return nullptr;
}

// Reads the row the table stands on and does not move it. Columns are fetched directly, so apart
// from the two ETAT values a missing one ends the read with the engine's own error.
void NactiLHC_db(TLHC& lhc, TOvr& dm) {
  Table& t = *dm.Tb_LHC;
  lhc.LHC_KOD = static_cast<int32_t>(t.FieldByName("LHC_KOD").AsInteger());
  lhc.Puvodni_oznaceni = t.FieldByName("LHC_KOD").AsString();
  SetPropTextByName(&lhc, "LHC_NAZ", TrimSpaces(t.FieldByName("LHC_NAZ").AsString()));
  SetPropTextByName(&lhc, "LHP_OD", TrimSpaces(t.FieldByName("LHP_OD").AsString()));
  SetPropTextByName(&lhc, "LHP_DO", TrimSpaces(t.FieldByName("LHP_DO").AsString()));
  lhc.PUVOD_DAT = "Kev 97";
  // The two values count as a pair: if ETAT_TO reads as 1200 and ETAT_TV fails, both become -1, so
  // a half-read pair never remains.
  try {
    lhc.ETAT_TO = static_cast<int32_t>(t.FieldByName("ETAT_TO").AsInteger());
    lhc.ETAT_TV = static_cast<int32_t>(t.FieldByName("ETAT_TV").AsInteger());
  } catch (const std::exception&) {
    lhc.ETAT_TO = -1;
    lhc.ETAT_TV = -1;
  }
  const std::string puv = TrimSpaces(t.FieldByName("Puv_Dat").AsString());
  // Replaces the "Kev 97" set above only when the source names an origin; blank and "0" count as
  // none.
  if (!puv.empty() && puv != "0") lhc.PUVOD_DAT = puv;
}

// Reads the compartment at the current row of TB_ODD and leaves that table where it is. The result
// is null from the start and set only at the very end, so after an exception the caller holds no
// half-read compartment. On success the caller owns the object and must Free it.
void NactiOddeleni_db(TOddeleni*& out, TOvr& dm, const Kev97Status& status) {
  out = nullptr;
  Reader r(dm, status);
  r.Status("V NactiOddeleni_db ");
  // Freed unless the whole compartment was read.
  struct Pending {
    TOddeleni* odd = new TOddeleni();
    ~Pending() {
      if (odd) odd->Free();
    }
  } pending;
  TOddeleni& odd = *pending.odd;
  Table& ot = *dm.TB_ODD;
  odd.SetODD(static_cast<int32_t>(Whole(ot, "ODD")));
  odd.SetName("ODD " + std::to_string(odd.GetODD()));
  odd.Puvodni_oznaceni = Column(ot, "ODD").AsString();
  r.Status("Za NactiPolozkyOddeleni_db " + std::to_string(odd.GetODD()));

  Table& dl = *dm.TB_DL;
  for (dl.First(); !dl.Eof(); dl.Next()) {
    TDilecMN* dils = odd.GetDilecMN();
    dils->SetNovyPrvek(Kev97Text(dl, "DIL"));
    auto* dil = Current<TDilec>(dils);
    // A repeated part designation is skipped silently, together with the stands below it.
    if (!dil) continue;
    {
      KeepName keep(*dil);
      r.Row(*dil, dl, "DILEC.DB");
    }
    r.Status("Za NactiPolozkyDilce_db " + dil->GetCeleOznaceni());
    Table& pt = *dm.TB_Porost;
    for (pt.First(); !pt.Eof(); pt.Next()) {
      TPorostMN* stands = dil->GetPorostMN();
      stands->SetNovyPrvek(Kev97Text(pt, "POR"));
      auto* stand = Current<TPorost>(stands);
      if (!stand) {
        Kev97Tell(dil->GetCeleOznaceni() + " vyskytuje se duplicitní označení porostu.");
        continue;
      }
      {
        KeepName keep(*stand);
        NactiPolozkyPorostu_db(r, *stand);
      }
      r.Status("Za NactiPolozkyPorostu_db " + dil->GetCeleOznaceni());
      ReadStand(r, *stand);
    }
  }
  // The loops left both tables at their end. The part goes first because its row decides which
  // stands TB_Porost shows.
  dl.First();
  dm.TB_Porost->First();
  odd.PrepareCurrentPath();
  ReadCompartmentLand(r, odd);
  // Hands the object over and empties pending in one step, so its destructor has nothing left to
  // free.
  out = std::exchange(pending.odd, nullptr);
}

void InitFromOvr(tciselnik& ciselnik, TOvr& dm) {
  static const std::pair<CodeTable, std::string_view> kTables[] = {
      {CodeTable::Tb_HS, "TB_HS"},             {CodeTable::Tb_LT, "Tb_LT"},
      {CodeTable::Tb_SLT, "Tb_SLT"},           {CodeTable::Tb_Ktg, "Tb_kategorie"},
      {CodeTable::Tb_PorKtg1, "TB_porKTG"},    {CodeTable::tb_nal, "Tb_Nal"},
      {CodeTable::tb_tvar, "Tb_tvar"},         {CodeTable::tb_HZ, "TB_HZ"},
      {CodeTable::tb_ZJZ, "TB_ZJZ"},           {CodeTable::tb_ZVL_Stat, "Tb_Zvl_Stat"},
      {CodeTable::tb_Druh_vla, "Tb_DRUH_VLA"}, {CodeTable::Tb_PaOh, "Tb_paoh"},
      {CodeTable::tb_LeOb98, "Tb_leob"},       {CodeTable::tb_LeOb99, "Tb_leob"},
      {CodeTable::tb_sdr_por, "Tb_sdr_por"},   {CodeTable::tb_Druh_poz, "Tb_druh_poz"},
      {CodeTable::tb_Pot_vla, "Tb_pot_vla"},   {CodeTable::tb_TeTy1, "Tb_tety"},
      {CodeTable::tb_LDU, "TB_LDU"},           {CodeTable::tb_Kval_P, "Tb_kval_p"},
      {CodeTable::tb_Duv_tezb, "Tb_duv_tezb"}, {CodeTable::tb_Druh_Zal, "Tb_druh_zal"},
      {CodeTable::tb_Dan, "Tb_dan"},           {CodeTable::tb_Majetky, "TB_Majetky"},
      {CodeTable::tb_Katastry, "Tb_katastry"}, {CodeTable::tb_OLH, "TB_OLH"},
      {CodeTable::tb_genKl, "TB_GenKL"},       {CodeTable::tb_imise98, "tb_imise"},
      {CodeTable::tb_imise99, "tb_imise"},     {CodeTable::Tb_puvod, "Tb_Puvod"},
      {CodeTable::tb_posk, "TB_POSK"},         {CodeTable::tb_DrevCis, "tb_DrevCis"},
      {CodeTable::Tb_OrgUr1, "TB_OrgUr1"},     {CodeTable::Tb_OrgUr2, "TB_OrgUr2"},
      {CodeTable::TB_Mel_Drev, "TB_MEL_DREV"}, {CodeTable::TB_Cis_Jine, "TB_Cis_Jine"},
      {CodeTable::TB_Cis_Bezl, "Tb_CIS_BEZL"}, {CodeTable::TB_Zp_TEZBY, "Tb_ZP_TEZBY"},
  };
  // Two entries may share one component: the 98 and 99 variants of LeOb both get "Tb_leob", those
  // of imise both "tb_imise". FindComponent is used because it gives null for an unknown name,
  // which is skipped, where Component would raise.
  for (const auto& [table, component] : kTables) {
    Table* t = dm.FindComponent(component);
    if (!t) continue;
    // A program code list that could not be opened was told when the source
    // opened; the holder keeps its own for it.
    if (!t->Active() && t->DatabaseName() == dm.Db_cisel.DatabaseName()) continue;
    ciselnik.SetTable(table, t);
  }
}

}  // namespace sulka
