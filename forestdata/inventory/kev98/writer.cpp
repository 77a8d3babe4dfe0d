#include "forestdata/inventory/kev98/writer.h"

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <unordered_map>
#include <vector>

#include <fmt/format.h>

#include "core/base/strutil.h"
#include "core/base/text.h"
#include "core/elements/classinfo.h"
#include "core/elements/propertytext.h"
#include "forestdata/codelists/base/codelistsheld.h"
#include "forestdata/codelists/base/lesniprvek.h"
#include "forestdata/codelists/base/propertydesc.h"
#include "forestdata/codelists/util/routines.h"
#include "forestdata/inventory/kev98/datamodule.h"
#include "forestdata/inventory/kev98/fieldmaps.h"
#include "forestdata/inventory/kev98/mapcolumns.h"
#include "forestdata/inventory/kev98/reader.h"
#include "forestdata/inventory/kev98/schema.h"
#include "forestdata/inventory/kev98/storedrows.h"
#include "forestdata/inventory/kev98/upgrade.h"
#include "forestdata/inventory/kev98/upgradecalls.h"
#include "forestdata/inventory/unit/lesnicelek.h"
#include "forestdata/records/model/growthheld.h"
#include "forestdata/records/model/records.h"
#include "forestdata/records/model/switches.h"
#include "platform/ui.h"
#include "tables/database.h"
#include "tables/errors.h"
#include "tables/field.h"
#include "tables/table.h"

namespace sulka {
namespace {

// --- small helpers -------------------------------------------------------------------------

bool WriterEditing(const Table& t) { return t.State() == DatasetState::Edit || t.State() == DatasetState::Insert; }

// Post the row with the module's checks, force it to disk, and put it back
// into edit state for whatever the writer adds next. Inside a compartment's
// transaction the commit forces the whole compartment to disk at once: a
// row forced earlier would only put a part of it there.
void PostForce(TOvr98& dm, Table& t) {
  dm.PostRow(t);
  if (!dm.DB_zr98.InTransaction()) t.FlushBuffers();
  if (!t.IsEmpty()) t.Edit();
}

// After a guarded failure the row keeps what was written before it.
void KeepWritten(TOvr98& dm, Table& t) {
  if (!WriterEditing(t)) return;
  try {
    PostForce(dm, t);
  } catch (const std::exception&) {
    // The row cannot hold what was written (the failure told the user so):
    // the half-filled values go, the row stays as appended.
    t.Cancel();
    if (!t.IsEmpty()) t.Edit();
  }
}

bool Zero3(double v) { return SameValueToDecimals(3, v, 0.0); }
bool Blank(std::string_view text) { return RemoveBlanks(text).empty(); }

bool WriterEditionApplies(KevEdition e, const TOvr98& dm) {
  KevEditions ed;
  ed.NationalPark = dm.Nastaveni.VerzeProNarodniPark;
  ed.CeskeSvycarsko = dm.Nastaveni.VerzeProCeskeSvycarsko;
  return ed.Has(e);
}

// The writer always writes today's storey layout; an older storey table
// fails at its first missing column.
bool LayoutApplies(KevStoreyLayout layout) { return layout != KevStoreyLayout::Old; }

const KevFieldMap& MapOf(std::string_view name) {
  const KevFieldMap* m = FindKevFieldMap(name);
  if (!m) throw EDatabaseError(fmt::format("Kev 98 nemá mapu sloupců {}.", name));
  return *m;
}

// The column of the row being written; raises the engine's error for a
// column the table lacks.
Field& ColumnOf(Table& t, std::string_view name) { return t.FieldByName(name); }

void WriterSetText(Table& t, std::string_view column, std::string_view text) { ColumnOf(t, column).SetAsString(text); }
void SetInt(Table& t, std::string_view column, int64_t v) { ColumnOf(t, column).SetAsInteger(v); }
void SetReal(Table& t, std::string_view column, double v) { ColumnOf(t, column).SetAsFloat(v); }

// --- the columns of a map on a table, looked up once per compartment ----------------------------


// The entries' properties on the class as the compartment knows them; nil
// outside a compartment, where each is found by its name.
const std::vector<const PropInfo*>* CompartmentProps(const KevFieldMap& map, const ElementClass& cls) {
  KevCompartmentColumns* const compartment = KevCompartmentColumns::Current();
  return compartment ? &compartment->Props(map, cls) : nullptr;
}

// The columns of the map's entries (entries true) or colour pairs on the
// table: the compartment's look-ups, or each by its name.
class MapColumnsOf {
 public:
  MapColumnsOf(const KevFieldMap& map, Table& t, bool entries) : t_(t) {
    if (KevCompartmentColumns* compartment = KevCompartmentColumns::Current()) {
      const KevMapColumns& c = compartment->Of(map, t);
      known_ = entries ? &c.Entries : &c.Colours;
    }
  }
  Field* operator()(size_t i, std::string_view column) const {
    return known_ ? (*known_)[i] : t_.FindField(column);
  }

 private:
  Table& t_;
  const std::vector<Field*>* known_ = nullptr;
};

// Walks the plain write entries of a map; each is announced to step before
// it is written (for the numbered messages of the guarded writers).
// Writes one plain entry. A text a numeric column cannot take costs that
// column alone: the rest of the row, and the rows that follow it (a
// species' proposals), are still written. Told once per column.
void WriteEntryOrTell(const KevFieldEntry& e, TObecnyLesniPrvek& record, Field& f, const PropInfo* p, const Table& t,
                      const TOvr98& dm) {
  try {
    // A property the class lacks is told by the plain call.
    if (p) KevWriteEntry(e, record, f, *p);
    else KevWriteEntry(e, record, f);
  } catch (const EFieldValueError& ex) {
    if (f.DataType() == FieldType::String || f.DataType() == FieldType::Memo) throw;
    f.Clear();
    if (dm.FirstUnfitValue(t.TableName(), e.Column))
      Report(std::string(ex.what()) + " Sloupec zůstává prázdný, ostatní hodnoty se ukládají dál.", MsgKind::Warning);
  }
}

template <class Step>
void WriteEntries(TObecnyLesniPrvek& record, Table& t, const KevFieldMap& map, const TOvr98& dm, Step&& step) {
  const MapColumnsOf columns(map, t, true);
  const std::vector<const PropInfo*>* props = CompartmentProps(map, record.ClassType());
  for (size_t i = 0; i < map.Entries.size(); ++i) {
    const KevFieldEntry& e = map.Entries[i];
    if (e.Write == KevConv::None || !KevIsPlainEntry(e)) continue;
    if (!LayoutApplies(e.Storey) || !WriterEditionApplies(e.Edition, dm)) continue;
    step(e.Column);
    Field* f = columns(i, e.Column);
    if (!f) {
      if (e.WriteWhenPresent) continue;
      f = &ColumnOf(t, e.Column);
    }
    WriteEntryOrTell(e, record, *f, props ? (*props)[i] : nullptr, t, dm);
  }
}
void WriteEntries(TObecnyLesniPrvek& record, Table& t, const KevFieldMap& map, const TOvr98& dm) {
  WriteEntries(record, t, map, dm, [](std::string_view) {});
}

// Reads the colours of one record for a run of colour columns. Reading a
// colour makes its field the current one of the record's colour list, and
// making a field current costs more than finding it; only the last two
// reads leave a trace (the current field and the name of the one before
// it), so the run finds each field and makes current at its end just what
// the reads one by one would have left.
class ColourReads {
 public:
  explicit ColourReads(TObecnyLesniPrvek& record) : record_(record) {}
  ~ColourReads() {
    try {
      Settle();
    } catch (const std::exception&) {
      // Only the list's current field is left behind, which no written
      // value depends on; the failure that ends the run is on its way.
    }
  }
  ColourReads(const ColourReads&) = delete;
  ColourReads& operator=(const ColourReads&) = delete;

  TColor Get(std::string_view property) {
    TVlastnostiMN::PlaceHint none;
    return Get(property, none);
  }
  // The hint serves the one property (see TVlastnostiMN::FindVlastnost).
  TColor Get(std::string_view property, TVlastnostiMN::PlaceHint& hint) {
    if (!looked_) {
      list_ = record_.GetVlastnostiMN();
      // A list of another naming goes the general way, read by read.
      plain_ = list_ && list_->PredponaName == "VLAS";
      if (plain_) list_->PrefetchFields();
      looked_ = true;
    }
    if (!plain_) return record_.GetBarvaVlastnosti(property);
    TElement* e = list_->FindVlastnost(property, hint);
    beforeLast_ = last_;
    last_ = e;
    ++reads_;
    auto* field = e ? e->As<TVlastnosti>() : nullptr;
    return field ? field->UklBarva : kCl3DLight;
  }
  void Settle() {
    if (!plain_ || reads_ == 0) return;
    if (reads_ > 1) list_->SetAktualniPrvek(beforeLast_);
    list_->SetAktualniPrvek(last_);
    reads_ = 0;
  }

 private:
  TObecnyLesniPrvek& record_;
  TVlastnostiMN* list_ = nullptr;
  bool looked_ = false;
  bool plain_ = false;
  TElement* last_ = nullptr;
  TElement* beforeLast_ = nullptr;
  int reads_ = 0;
};

// Every record of a map writes the same colour pairs: each pair's field is
// found where the last record's list had it.
TVlastnostiMN::PlaceHint& HintOf(const KevColourPair& p) {
  thread_local std::unordered_map<const KevColourPair*, TVlastnostiMN::PlaceHint> hints;
  return hints[&p];
}

void WriteColour(const KevColourPair& p, ColourReads& colours, Field& f) {
  f.SetAsInteger(BarvaToCislo(colours.Get(p.WriteProperty, HintOf(p))));
}

template <class Step>
void WriteColours(TObecnyLesniPrvek& record, Table& t, const KevFieldMap& map, const TOvr98& dm,
                  TObecnyLesniPrvek* owner, Step&& step) {
  ColourReads own(record);
  std::optional<ColourReads> owners;
  if (owner && owner != &record) owners.emplace(*owner);
  const MapColumnsOf columns(map, t, false);
  for (size_t i = 0; i < map.Colours.size(); ++i) {
    const KevColourPair& p = map.Colours[i];
    if (p.WriteProperty.empty() || !LayoutApplies(p.Storey) || !WriterEditionApplies(p.Edition, dm)) continue;
    step(p.Column);
    Field* f = columns(i, p.Column);
    if (!f) {
      if (p.WhenPresent) continue;
      f = &ColumnOf(t, p.Column);
    }
    WriteColour(p, p.OnOwner && owners ? *owners : own, *f);
  }
  if (owners) owners->Settle();
  own.Settle();
}
void WriteColours(TObecnyLesniPrvek& record, Table& t, const KevFieldMap& map, const TOvr98& dm,
                  TObecnyLesniPrvek* owner = nullptr) {
  WriteColours(record, t, map, dm, owner, [](std::string_view) {});
}

int32_t ColourCode(TObecnyLesniPrvek& record, std::string_view property) {
  return BarvaToCislo(record.GetBarvaVlastnosti(property));
}

// A text into an A n column: refused whole, with a message naming the
// record, when it is longer than the column (the engine would refuse it
// too, without saying whose text it was).
// Whose note it is gets named only when the note does not fit.
template <class Whose>
void SetNoteText(Table& t, std::string_view column, const std::string& text, Whose&& whose) {
  Field& f = ColumnOf(t, column);
  const size_t length = Utf8Length(text);
  if (f.Size() > 0 && length > size_t(f.Size()))
    throw EFieldValueError(fmt::format("Poznámka {} má {} znaků, do kolonky {} tabulky {} se vejde nejvýš {}; "
                                       "nezkracuji ji a oddělení neukládám.",
                                       whose(), length, column, t.DisplayName(), f.Size()));
  f.SetAsString(text);
}

// The elements of a collection that are of the class, in collection order.
template <class T, class MN>
std::vector<T*> ElementsOf(MN* list) {
  std::vector<T*> out;
  if (!list) return out;
  out.reserve(size_t(list->GetCount()));
  for (int i = 0; i < list->GetCount(); ++i)
    if (auto* e = dynamic_cast<T*>(list->GetElement(i))) out.push_back(e);
  return out;
}

// --- status texts --------------------------------------------------------------------------

// Status texts go to the forest unit owning the compartment; a compartment
// without one shows none.
class StatusLine {
 public:
  explicit StatusLine(TOddeleni& odd)
      : unit_(dynamic_cast<TLesniCelek*>(TObecnyLesniPrvek::FindOwnerOfClass(&odd, TLesniCelek::StaticClass()))) {}
  void operator()(const std::string& text) const {
    if (unit_) ShowStatusText(text, unit_->StatusControl);
  }

 private:
  TLesniCelek* unit_;
};

// --- the compartment as one unit of work ------------------------------------------------------

// The record tables of the module: their pending edits belong to the unit
// of work that made them.
std::vector<Table*> RecordTables(TOvr98& dm) {
  return {dm.TB_LHC,  dm.TB_ODD,   dm.TB_DL,    dm.TB_Porost, dm.TB_POR_POZN, dm.TB_PREKRYV1, dm.Tb_ZvlSt,
          dm.TB_SK,   dm.TB_PS_POZN, dm.Tb_BZL, dm.Tb_jine,   dm.Tb_OST,      dm.TB_ETAZ,     dm.TB_DR,
          dm.Tb_Poskoz, dm.Tb_navrh1, dm.TB_NAVRH, dm.TB_TEZOB, dm.TB_Pror,   dm.TB_ZAL,      dm.TB_ID};
}

// Writes a compartment inside a transaction of the data folder: Commit
// makes it stay; leaving the scope without Commit (a failure) cancels the
// pending edits and puts every table file back as it was before the
// compartment. A caller that holds a transaction of its own keeps it: the
// compartment is then part of the caller's unit of work.
class CompartmentWork {
 public:
  CompartmentWork(TOvr98& dm, TOddeleni& odd) : dm_(dm), odd_(odd), rid_(odd.RId), vazba_(odd.Vazba) {
    own_ = !dm_.DB_zr98.InTransaction();
    if (!own_) return;
    // Edits left pending by earlier work are posted now, so that they do
    // not enter (and leave with) this compartment's unit of work.
    PostPending(false);
    dm_.DB_zr98.StartTransaction();
    // The rollback puts ID.DB back with the rows: its counters can wait
    // for the commit.
    dm_.HoldCounters();
  }
  ~CompartmentWork() {
    if (!own_ || done_) return;
    dm_.DropHeldCounters();
    for (Table* t : RecordTables(dm_))
      if (t && WriterEditing(*t)) t->Cancel();
    try {
      dm_.DB_zr98.Rollback();
    } catch (const std::exception& ex) {
      // The compartment's error is on its way to the caller; the tables
      // that could not be put back are named beside it.
      Report(ex.what(), MsgKind::Error);
    }
    for (Table* t : RecordTables(dm_))
      if (t && t->Active()) t->First();
    odd_.RId = rid_;
    odd_.Vazba = vazba_;
  }
  CompartmentWork(const CompartmentWork&) = delete;
  CompartmentWork& operator=(const CompartmentWork&) = delete;

  void Commit() {
    if (!own_) return;
    // A value written after a row's post (the colour of a compartment or
    // sub-compartment) is still pending: it is part of this compartment.
    PostPending(true);
    dm_.WriteHeldCounters();
    dm_.DB_zr98.Commit();
    done_ = true;
  }

 private:
  void PostPending(bool editAgain) {
    for (Table* t : RecordTables(dm_)) {
      if (!t || !WriterEditing(*t)) continue;
      t->Post();
      // Before the transaction the rows go to disk at once, so that they
      // are not part of what a rollback undoes.
      if (!dm_.DB_zr98.InTransaction()) t->FlushBuffers();
      if (editAgain && !t->IsEmpty()) t->Edit();
    }
  }
  TOvr98& dm_;
  TOddeleni& odd_;
  int32_t rid_, vazba_;
  bool own_ = false;
  bool done_ = false;
};

// The data module's data-entry behaviour detached for the guard's life;
// afterwards all of it is bound, the regeneration felling's after-insert too.
class DataEntryDetached {
 public:
  explicit DataEntryDetached(TOvr98& dm) : dm_(dm) { dm_.OdpojUdalosti(); }
  ~DataEntryDetached() { dm_.PripojUdalosti(); }
  DataEntryDetached(const DataEntryDetached&) = delete;
  DataEntryDetached& operator=(const DataEntryDetached&) = delete;

 private:
  TOvr98& dm_;
};

// --- proposal rows of a species ------------------------------------------------------------

// The position (from 1) of the species among the storey's species of its
// code: a living row and a row of dead standing trees share DR_ZKR.
int OccurrenceOf(TDrevina& d, TEtaz* storey) {
  if (!storey) return 1;
  const std::string code = TrimSpaces(d.GetDR_ZKR());
  int k = 0;
  for (TDrevina* other : ElementsOf<TDrevina>(storey->GetDrevinaMN())) {
    if (TrimSpaces(other->GetDR_ZKR()) == code) ++k;
    if (other == &d) return k;
  }
  return 1;
}

// Positions the view on the species' own row of the kind: the k-th row of
// its code and kind. The rows of a storey are in the order they were
// appended, so the first species of a pair finds the row it appended and
// the second one the row after it, never its partner's; this is the
// pairing the reader uses. False at the end when there is none.
bool FindOwnRow(Table& view, std::string_view code, std::string_view kind, int k) {
  const std::string wanted = TrimSpaces(code);
  int seen = 0;
  for (view.First(); !view.Eof(); view.Next()) {
    const Field* c = view.FindField("N_ZKRATKA_DREVINY");
    const Field* d = view.FindField("N_DRUH_VYKONU");
    if (!c || !d) return false;
    if (TrimSpaces(c->AsString()) == wanted && TrimSpaces(d->AsString()) == kind && ++seen == k) return true;
  }
  return false;
}

// A species read without a row of the operation, whose values of it are
// still as read (none), gets none: the storey's values are in the row of
// the species that carries them.
bool ReadWithoutProposal(TDrevina& d, std::string_view mapName) {
  const TZdrojoveRadky* kept = KeptRows(d);
  if (!kept || kept->Rows.count(mapName)) return false;
  const bool thinning = mapName == "NAVRH.DB/species thinning";
  if (thinning)
    return d.DR_TV == 0 && d.N_ProcentoTV == 0 && d.N_ObjemHaTV == 0 && Blank(d.ZpZadTV) && !d.JedinaProTV_P;
  return d.DR_TO == 0 && Blank(d.ZpZadTO) && !d.JedinaProTO_P;
}

// The storey's area of an operation goes to exactly one species row: the
// species marked for it, or, when none is marked, the first species
// written while the area is above a thousandth (which becomes the marked one).
double AreaForSpecies(bool anyMarked, bool& marked, double area) {
  if (anyMarked) return marked ? area : 0.0;
  if (KevProposalAreaMarks(area)) {
    marked = true;
    return area;
  }
  return 0.0;
}

// Writes the plain entries of a species proposal map, labelling each step.
template <class Label>
void WriteSpeciesProposal(TDrevina& d, TEtaz& storey, Table& v, const KevFieldMap& map, TOvr98& dm, bool bezBarev,
                          Label&& label) {
  {
    // Volumes go as the species holds them, over bark.
    ObjemyBezKuryGuard plain(false);
    WriteEntries(d, v, map, dm, label);
  }
  if (!bezBarev) WriteColours(d, v, map, dm, &storey, label);
}

// Where the writing of a drevina has come to: the numbered step its failure
// message has always carried, and the table and column of that step.
struct DrevinaWriteStep {
  int Step = -1;
  std::string_view TableName, Column;
  void Next(std::string_view table, std::string_view column) {
    ++Step;
    TableName = table;
    Column = column;
  }
  // Made only for a failure: every column written takes a step.
  std::string Label() const { return std::to_string(Step < 0 ? 0 : Step); }
};

void WriteThinning(TDrevina& d, TEtaz& e, TOvr98& dm, bool bezBarev, int k, DrevinaWriteStep& at) {
  auto next = [&](std::string_view column) { at.Next("NAVRH.DB", column); };
  Table& v = *dm.TB_NAVRH;
  if (!v.Active()) v.Open();
  next({});
  const bool found = FindOwnRow(v, d.GetDR_ZKR(), "11", k);
  const bool wanted = (!Zero3(e.TV_P) || !Blank(e.TV_NAL) || e.TV_POC != 0 || e.GetEtaz_TV() > 0) &&
                      !ReadWithoutProposal(d, "NAVRH.DB/species thinning");
  if (!wanted) {
    if (found) v.Delete();
    return;
  }
  next({});
  if (found) {
    v.Edit();
  } else {
    dm.PristiID(KeptIdentity(d, "NAVRH.DB/species thinning"));
    dm.PridejNavrhTV();
  }
  next("N_Zkratka_Dreviny");
  WriterSetText(v, "N_Zkratka_Dreviny", d.GetDR_ZKR());
  SetInt(v, "N_Druh_Vykonu", 11);
  next("N_Plocha");
  SetReal(v, "N_Plocha", AreaForSpecies(e.GetExistujeJedinaProTV_P(), d.JedinaProTV_P, e.TV_P));
  next("N_Nalehavost");
  WriterSetText(v, "N_Nalehavost", TrimSpaces(e.TV_NAL));
  next("Pocet_Zasahu");
  SetInt(v, "Pocet_Zasahu", e.TV_POC);
  const KevFieldMap& map = MapOf("NAVRH.DB/species thinning");
  WriteSpeciesProposal(d, e, v, map, dm, bezBarev, next);
  next({});
  WriteKeptValues(d, map, v);
  PostForce(dm, v);
}

void WriteRegeneration(TDrevina& d, TEtaz& e, TOvr98& dm, bool bezBarev, int k, DrevinaWriteStep& at) {
  auto next = [&](std::string_view column) { at.Next("NAVRH.DB", column); };
  Table& v = *dm.TB_TEZOB;
  if (!v.Active()) v.Open();
  next({});
  const bool found = FindOwnRow(v, d.GetDR_ZKR(), "10", k);
  // The felling method as the storey gives it: a stored "0" is no method.
  if ((Zero3(e.TO_P) && Blank(e.TO_NAL) && Blank(e.TO_DUVOD) && Blank(e.GetTO_ZPUSOBText())) ||
      ReadWithoutProposal(d, "NAVRH.DB/species regeneration")) {
    if (found) v.Delete();
    return;
  }
  next({});
  if (found) {
    v.Edit();
  } else {
    dm.PristiID(KeptIdentity(d, "NAVRH.DB/species regeneration"));
    dm.PridejNavrhTO();
  }
  next("N_Zkratka_Dreviny");
  WriterSetText(v, "N_Zkratka_Dreviny", d.GetDR_ZKR());
  SetInt(v, "N_Druh_Vykonu", 10);
  next({});
  const KevFieldMap& map = MapOf("NAVRH.DB/species regeneration");
  // A row read keeps its entry mode while the colours it follows are as read.
  if (!bezBarev && !(KeptValueAsRead(d, map, "N_Plocha_br") && KeptValueAsRead(d, map, "N_Objem_br"))) {
    // How the felling volume was entered follows from who entered the
    // storey's area and the species' volume.
    // One character set as a count and a character: assigning the literal
    // draws GCC 12's false -Wrestrict once this is inlined.
    d.ZpZadTO.assign(1, '1');
    if (e.GetBarvaVlastnosti("TO_P_KEV") == kClAqua) d.ZpZadTO.assign(1, d.GetBarvaVlastnosti("DR_TO") == kClAqua ? '2' : '3');
  }
  next("N_Plocha");
  SetReal(v, "N_Plocha", AreaForSpecies(e.GetExistujeJedinaProTO_P(), d.JedinaProTO_P, e.TO_P));
  next("N_Nalehavost");
  WriterSetText(v, "N_Nalehavost", RemoveBlanks(e.TO_NAL));
  next("Duvod");
  WriterSetText(v, "Duvod", e.TO_DUVOD);
  WriteSpeciesProposal(d, e, v, map, dm, bezBarev, next);
  next({});
  WriteKeptValues(d, map, v);
  PostForce(dm, v);
}

bool StoreyAsRead(TEtaz& e) {
  if (!KeptRowAsRead(e, MapOf("ETAZ.DB"))) return false;
  for (TDrevina* d : ElementsOf<TDrevina>(e.GetDrevinaMN()))
    if (!KeptRowAsRead(*d, MapOf("DREVINA.DB"), "PLOCHA_DREVINY")) return false;
  return true;
}

// --- shared by the per-record writers of non-stocked land --------------------------------------

// The entries of non-stocked maps the generic copy cannot carry.
void WriteNonStockedSpecials(TLesniPlosnyNeporostniPrvek& r, Table& t, const KevFieldMap& map) {
  for (const KevFieldEntry& e : map.Entries) {
    if (e.Write == KevConv::None) continue;
    switch (e.Special) {
      case KevSpecial::OwnerFromStand:
        if (e.Write == KevConv::Text) WriterSetText(t, e.Column, r.GetMAJ_KOD());
        else SetInt(t, e.Column, r.GetMAJ_DRUH());
        break;
      case KevSpecial::ForestOffice: SetInt(t, e.Column, r.LLES_URAD); break;
      case KevSpecial::StoredArea: SetReal(t, e.Column, r.GetPlocha()); break;
      case KevSpecial::Categories:
        if (auto* land = r.As<TJinyPozemek>(); land && t.FindField(e.Column))
          WriterSetText(t, e.Column, land->GetKategorie1MN()->GetKategorieVcetnePrekryvu());
        break;
      default: break;
    }
  }
}

template <class T>
void WriteNonStocked(T& r, Table& t, std::string_view mapName, TOvr98& dm, bool bezBarev, const std::string& key) {
  const KevFieldMap& map = MapOf(mapName);
  try {
    WriteEntries(r, t, map, dm);
    WriteNonStockedSpecials(r, t, map);
    UlozStanovisteAOchranu_DB98(r, dm, bezBarev);
    if (!bezBarev) WriteColours(r, t, map, dm);
    WriteKeptValues(r, map, t);
    r.Puvodni_oznaceni = key;
  } catch (const std::exception&) {
    Report(map.WriteFailure + r.GetCeleOznaceni(), MsgKind::Error);
  }
  KeepWritten(dm, t);
}

Table& TableOf(TLesniPlosnyPrvek& r, TOvr98& dm) {
  if (r.Is<TPorostniSkupina>()) return *dm.TB_SK;
  if (r.Is<TBezlesi>()) return *dm.Tb_BZL;
  if (r.Is<TJinyPozemek>()) return *dm.Tb_jine;
  return *dm.Tb_OST;
}

}  // namespace

// --- the generic copy ------------------------------------------------------------------------

void UlozMapou_DB98(TObecnyLesniPrvek& record, Table& table, std::string_view mapName, TOvr98& dm, bool bezBarev,
                    TObecnyLesniPrvek* owner) {
  const KevFieldMap& map = MapOf(mapName);
  WriteEntries(record, table, map, dm);
  if (!bezBarev) WriteColours(record, table, map, dm, owner);
}

// --- unit ----------------------------------------------------------------------------------

void UlozLHC_DB98(TLHC& lhc, TOvr98& dm) {
  Table& t = *dm.TB_LHC;
  if (!t.Active()) t.Open();
  if (!t.FindField("LHO") && !PridejLHO(dm.DejAdresarDat(), t)) Report("Nejde přidat LHO do tabulky LHC", MsgKind::Error);
  if (!t.Active()) t.Open();
  t.Edit();
  try {
    SetInt(t, "ID", lhc.RId);
  } catch (const EDatabaseError&) {
    // A unit table without its identity column keeps the row's own.
  }
  const KevFieldMap& map = MapOf("LHC.DB");
  bool guarded = false;
  try {
    for (const std::string& column : KevUnitWriteOrder()) {
      const KevFieldEntry* e = map.FindEntry(column);
      if (!e || SameTextAscii(column, "ID") || e->Write == KevConv::None) continue;
      if (e->WriteGuard > 0) guarded = true;
      Field* f = t.FindField(column);
      if (!f) f = &ColumnOf(t, column);
      KevWriteEntry(*e, lhc, *f);
    }
  } catch (const std::exception&) {
    // Older unit tables lack some of the later columns: the block ends at
    // the first one, and what was written before it stays.
    if (!guarded) throw;
  }
  WriteKeptValues(lhc, map, t);
  PostForce(dm, t);
}

// --- compartment, sub-compartment, stand -----------------------------------------------------

void UlozOddeleni_DB98(TOddeleni& odd, TOvr98& dm, bool bezBarev) {
  const StatusLine status(odd);
  const std::string n = std::to_string(odd.GetODD());
  status("V UlozOddeleni_DB98 " + n);
  // Appending rows runs none of the data-entry behaviour of the species
  // and proposal tables (a species row posted would append proposal rows
  // of its own); the behaviour is bound again, whole, however writing ends.
  const DataEntryDetached detached(dm);
  // Writing changes values of the records, never their owners nor the
  // code lists: each record's code-list holder and each growth look-up is
  // found once for the compartment.
  CodeListHoldersHeld holders;
  GrowthTablesHeld growth;
  CompartmentWork work(dm, odd);
  KevCompartmentColumnsScope columns;
  status("Pred uloz polozky " + n);
  dm.PristiID(KeptIdentity(odd, "ODDELENI.DB"));
  dm.PridejOddeleni();
  odd.RId = static_cast<int32_t>(ColumnOf(*dm.TB_ODD, "ID").AsInteger());
  odd.Vazba = static_cast<int32_t>(ColumnOf(*dm.TB_ODD, "VAZBA").AsInteger());
  UlozPolozkyOddeleni_DB98(odd, dm, bezBarev);
  status("Za uloz polozky " + n);
  for (TDilec* dil : ElementsOf<TDilec>(odd.GetDilecMN())) {
    status("Pred uloz dilec  " + n + dil->GetDIL());
    UlozDilec_DB98(*dil, dm, bezBarev);
    status("Za uloz dilec  " + n + dil->GetDIL());
  }
  status("Pred afterInsert " + n);
  work.Commit();
  status("Koncim UlozOddeleni_DB98 " + n);
}

void UlozPolozkyOddeleni_DB98(TOddeleni& odd, TOvr98& dm, bool bezBarev) {
  Table& t = *dm.TB_ODD;
  const KevFieldMap& map = MapOf("ODDELENI.DB");
  WriteEntries(odd, t, map, dm);
  odd.Puvodni_oznaceni = std::to_string(odd.GetODD());
  WriteKeptValues(odd, map, t);
  PostForce(dm, t);
  // The colour follows the post; the compartment's unit of work posts it
  // before it ends.
  if (!bezBarev) {
    WriteColours(odd, t, map, dm);
    WriteKeptValues(odd, map, t);
  }
}

void UlozDilec_DB98(TDilec& dil, TOvr98& dm, bool bezBarev) {
  dm.PristiID(KeptIdentity(dil, "DILEC.DB"));
  dm.PridejDilec();
  UlozPolozkyDilce_DB98(dil, dm, bezBarev);
  for (TPorost* por : ElementsOf<TPorost>(dil.GetPorostMN())) {
    if (TOddeleni* odd = dil.GetOwnerOddeleni()) {
      const StatusLine status{*odd};
      status("Pred uloz porost  " + por->GetCeleOznaceni());
    }
    UlozPorost_DB98(*por, dm, bezBarev);
  }
}

void UlozPolozkyDilce_DB98(TDilec& dil, TOvr98& dm, bool bezBarev) {
  Table& t = *dm.TB_DL;
  const KevFieldMap& map = MapOf("DILEC.DB");
  WriteEntries(dil, t, map, dm);
  dil.Puvodni_oznaceni = dil.GetDIL();
  WriteKeptValues(dil, map, t);
  PostForce(dm, t);
  if (!bezBarev) {
    WriteColours(dil, t, map, dm);
    WriteKeptValues(dil, map, t);
  }
}

void UlozPorost_DB98(TPorost& por, TOvr98& dm, bool bezBarev) {
  dm.PristiID(KeptIdentity(por, "POROST.DB"));
  dm.PridejPorost();
  UlozPolozkyPorostu_DB98(por, dm, bezBarev);
  for (TKategorie1* k : ElementsOf<TKategorie1>(por.GetKategorie1MN())) UlozKategorie_DB98(*k, dm, bezBarev);
  for (TZvlSt* s : ElementsOf<TZvlSt>(por.GetZvlStMN())) {
    // The status a stand read has from its own row's column, without a row
    // of its own, stays in that column.
    if (s->Z_Porostu && !KeptRows(*s) && KeptRows(por)) continue;
    UlozZvlStatuty_DB98(*s, dm, bezBarev);
  }
  for (TBezlesi* b : ElementsOf<TBezlesi>(por.GetBezlesiMN())) UlozNoveBezlesi_DB98(*b, dm, bezBarev);
  for (TPorostniSkupina* g : ElementsOf<TPorostniSkupina>(por.GetPorostniSkupinaMN())) UlozSkupinu_DB98(*g, dm, bezBarev);
  for (TJinyPozemek* j : ElementsOf<TJinyPozemek>(por.GetJinyPozemekMN())) UlozNovyJinyPozemek_DB98(*j, dm, bezBarev);
  for (TOstatni* o : ElementsOf<TOstatni>(por.GetOstatniMN())) UlozNoveOstatni_DB98(*o, dm, bezBarev);
}

namespace {

// A note row read with the record: its columns as they were stored (the
// row's link and identity stay as the insert set them).
void PutStoredNoteRow(Table& n, const TZdrojoveRadky::Radek& row) {
  for (size_t i = 0; i < row.Size(); ++i) {
    const std::string& column = row.Column(i);
    if (SameTextAscii(column, "ID") || SameTextAscii(column, "VAZBA")) continue;
    if (Field* f = n.FindField(column)) f->SetValue(row.Values[i]);
  }
}

std::string StoredNoteText(const TZdrojoveRadky::Radek& row) {
  const TableValue* v = row.Find("POZNAMKA");
  const auto* text = v ? std::get_if<TableText>(v) : nullptr;
  return text ? TrimSpaces(*text) : std::string();
}

// Whether a stored colour code is the colour the record has now.
bool SameColour(const TZdrojoveRadky::Radek& row, std::string_view column, int32_t code) {
  const TableValue* v = row.Find(column);
  if (!v) return false;
  // An empty colour reads as code 0.
  if (IsNull(*v)) return BarvaToCislo(CisloToBarva(0)) == code;
  const auto* d = std::get_if<double>(v);
  const auto* i = std::get_if<int64_t>(v);
  const int64_t stored = d ? static_cast<int64_t>(*d) : i ? *i : 0;
  return BarvaToCislo(CisloToBarva(static_cast<int32_t>(stored))) == code;
}

// The identity a stand's note line was read with, 0 included; nothing for
// a line read from no row.
std::optional<int64_t> StoredNoteIdentity(const TZdrojoveRadky::Radek* row) {
  const TableValue* id = row ? row->Find("ID") : nullptr;
  if (!id || IsNull(*id)) return std::nullopt;
  return row->Id();
}

// The stand's note, one line per row of POR_POZN.DB in line order. A line
// read from a row keeps the row's stored text and colour while the line
// and its colour are as read.
void WriteStandNotes(TPorost& por, TOvr98& dm, bool bezBarev) {
  Table& n = *dm.TB_POR_POZN;
  if (!n.Active()) n.Open();
  const int32_t colour = bezBarev ? 0 : ColourCode(por, "POR_TEXT_Vse");
  const TZdrojoveRadky* kept = KeptRows(por);
  const int lines = static_cast<int>(por.POR_TEXT.size());
  // The lines read from rows keep those rows' identities (keyed under the
  // stand, ordered by them) while the stand keeps its own, and only all
  // together: a fresh one among kept ones would move its line.
  bool keepIdentities = kept && ColumnOf(*dm.TB_Porost, "ID").AsInteger() == KeptIdentity(por, "POROST.DB");
  for (int i = 0; keepIdentities && i < lines && size_t(i) < kept->NoteLines.size(); ++i)
    keepIdentities = StoredNoteIdentity(&kept->NoteLines[size_t(i)]).has_value();
  n.First();
  for (int i = 0; i < lines; ++i) {
    const TZdrojoveRadky::Radek* row =
        kept && size_t(i) < kept->NoteLines.size() ? &kept->NoteLines[size_t(i)] : nullptr;
    const std::optional<int64_t> id = keepIdentities ? StoredNoteIdentity(row) : std::nullopt;
    if (!n.Eof()) {
      n.Edit();
    } else {
      if (id) dm.PristiIDPodRodicem(*id);
      dm.PridejPoznamkuPorostu();
      // The line number replaces the identity drawn where the module asks
      // for it (the rows of a note are keyed by their stand and ordered by
      // it); a line added to a note read from rows keeps the fresh one,
      // above every kept one.
      if (!kept && dm.PoznamkyCislovaneRadky) SetInt(n, "ID", i);
    }
    if (row) PutStoredNoteRow(n, *row);
    if (!row || StoredNoteText(*row) != por.POR_TEXT[size_t(i)])
      SetNoteText(n, "Poznamka", por.POR_TEXT[size_t(i)],
                  [&] { return fmt::format("porostu {}, řádek {}", por.GetCeleOznaceni(), i + 1); });
    if (!bezBarev && !(row && SameColour(*row, "Poznamka_br", colour))) SetInt(n, "Poznamka_br", colour);
    PostForce(dm, n);
    n.Next();
  }
  // Rows past the last line go.
  n.First();
  for (int i = 0; !n.Eof(); ++i) {
    if (i >= lines) n.Delete();
    else n.Next();
  }
  n.First();
  if (!n.IsEmpty()) n.Edit();
}

// Whether the note rows a stand group was read with still hold its note's
// text, and its colour (unless colours are not written).
bool NoteRowsHoldTheNote(const TPorostniSkupina& g, const std::vector<TZdrojoveRadky::Radek>& rows) {
  std::vector<std::string> texts;
  for (const auto& row : rows) texts.push_back(StoredNoteText(row));
  return !rows.empty() && SpojRadkyPoznamkySkupiny(texts) == g.PSK_TEXT;
}
bool NoteColourAsRead(TPorostniSkupina& g, const std::vector<TZdrojoveRadky::Radek>& rows, bool bezBarev) {
  return bezBarev || (!rows.empty() && SameColour(rows.front(), "Poznamka_br", ColourCode(g, "PSK_TEXT")));
}

// The note of a stand group read with its rows: the rows as they were
// while the note is as read, else the note in one row (the first row's
// identity kept). A group read without a note row gets none while its
// note stays empty.
void WriteKeptGroupNotes(TPorostniSkupina& g, const TZdrojoveRadky& kept, TOvr98& dm, bool bezBarev) {
  const std::vector<TZdrojoveRadky::Radek>& rows = kept.NoteLines;
  if (rows.empty() && g.PSK_TEXT.empty()) return;
  Table& n = *dm.TB_PS_POZN;
  if (!n.Active()) n.Open();
  const int32_t colour = bezBarev ? 0 : ColourCode(g, "PSK_TEXT");
  const bool colourAsRead = NoteColourAsRead(g, rows, bezBarev);
  if (NoteRowsHoldTheNote(g, rows)) {
    for (const auto& row : rows) {
      dm.PristiID(row.Id());
      dm.PridejPoznamkuSkupiny();
      PutStoredNoteRow(n, row);
      if (!colourAsRead && n.FindField("Poznamka_br")) SetInt(n, "Poznamka_br", colour);
      PostForce(dm, n);
    }
    return;
  }
  dm.PristiID(rows.empty() ? 0 : rows.front().Id());
  dm.PridejPoznamkuSkupiny();
  if (!rows.empty()) PutStoredNoteRow(n, rows.front());
  SetNoteText(n, "POZNAMKA", g.PSK_TEXT, [&] { return "porostní skupiny " + g.GetCeleOznaceni(); });
  if (!bezBarev && !colourAsRead) WriteColours(g, n, MapOf("PS_POZN.DB"), dm);
  PostForce(dm, n);
}

}  // namespace

bool GroupNoteAsRead(TPorostniSkupina& g, bool bezBarev) {
  const TZdrojoveRadky* kept = KeptRows(g);
  if (!kept) return false;
  const std::vector<TZdrojoveRadky::Radek>& rows = kept->NoteLines;
  if (rows.empty()) return g.PSK_TEXT.empty();
  return NoteRowsHoldTheNote(g, rows) && NoteColourAsRead(g, rows, bezBarev);
}

void UlozPolozkyPorostu_DB98(TPorost& por, TOvr98& dm, bool bezBarev) {
  Table& t = *dm.TB_Porost;
  const KevFieldMap& map = MapOf("POROST.DB");
  WriteEntries(por, t, map, dm);
  for (const KevFieldEntry& e : map.Entries) {
    if (e.Write == KevConv::None || !WriterEditionApplies(e.Edition, dm)) continue;
    if (e.Special == KevSpecial::MainCategory) {
      SetInt(t, e.Column, por.GetKategorie1MN()->GetKATEGORIEint());
    } else if (e.Special == KevSpecial::OrgLevel) {
      const std::vector<TOrg_Uroven*> levels = ElementsOf<TOrg_Uroven>(por.GetOrg_UrovenMN());
      if (e.Index >= 1 && size_t(e.Index) <= levels.size()) SetInt(t, e.Column, levels[size_t(e.Index - 1)]->ORG_UROVEN);
    }
  }
  if (!bezBarev) WriteColours(por, t, map, dm);
  WriteKeptValues(por, map, t);
  por.Puvodni_oznaceni = por.GetPOR();
  PostForce(dm, t);
  WriteStandNotes(por, dm, bezBarev);
}

// --- satellites of a stand -------------------------------------------------------------------

void UlozKategorie_DB98(TKategorie1& k, TOvr98& dm, bool bezBarev) {
  dm.PristiID(KeptIdentity(k, "PREKRYV.DB"));
  dm.PridejKategorii();
  UlozKategorii_DB98(k, dm, bezBarev);
}

void UlozKategorii_DB98(TKategorie1& k, TOvr98& dm, bool bezBarev) {
  Table& t = *dm.TB_PREKRYV1;
  const KevFieldMap& map = MapOf("PREKRYV.DB");
  try {
    WriteEntries(k, t, map, dm);
    if (!bezBarev) WriteColours(k, t, map, dm);
    WriteKeptValues(k, map, t);
    k.Puvodni_oznaceni = GetPropTextByName(&k, "KATEGORIE");
  } catch (const std::exception&) {
    Report(map.WriteFailure + k.GetCeleOznaceni(), MsgKind::Error);
  }
  KeepWritten(dm, t);
}

void UlozZvlStatuty_DB98(TZvlSt& status, TOvr98& dm, bool bezBarev) {
  dm.PristiID(KeptIdentity(status, "ZvlSt.DB"));
  dm.PridejZvlSt();
  UlozZvlSt_DB98(status, dm, bezBarev);
}

void UlozZvlSt_DB98(TZvlSt& status, TOvr98& dm, bool bezBarev) {
  Table& t = *dm.Tb_ZvlSt;
  const KevFieldMap& map = MapOf("ZvlSt.DB");
  int step = 0;
  auto next = [&](std::string_view) { ++step; };
  try {
    next({});
    if (!t.Active()) {
      CreateSpecialStatusTable(dm);
      t.Open();
    }
    WriteEntries(status, t, map, dm, next);
    if (!bezBarev) WriteColours(status, t, map, dm, nullptr, next);
    WriteKeptValues(status, map, t);
    next({});
    status.Puvodni_oznaceni = GetPropTextByName(&status, "ZVL_STATUT");
    next({});
  } catch (const std::exception&) {
    Report(fmt::format("Chyba \"{}\" při ukládání ZvlSt : {}", step, status.GetCeleOznaceni()), MsgKind::Error);
  }
  KeepWritten(dm, t);
}

void UlozNoveBezlesi_DB98(TBezlesi& b, TOvr98& dm, bool bezBarev) {
  dm.PristiID(KeptIdentity(b, "BEZLESI.DB"));
  dm.PridejBezlesi();
  UlozBezlesi_DB98(b, dm, bezBarev);
}
void UlozBezlesi_DB98(TBezlesi& b, TOvr98& dm, bool bezBarev) {
  WriteNonStocked(b, *dm.Tb_BZL, "BEZLESI.DB", dm, bezBarev, GetPropTextByName(&b, "BZL"));
}

void UlozNovyJinyPozemek_DB98(TJinyPozemek& j, TOvr98& dm, bool bezBarev) {
  dm.PristiID(KeptIdentity(j, "JINE_POZ.DB"));
  dm.PridejJinyPozemek();
  UlozJinyPozemek_DB98(j, dm, bezBarev);
}
void UlozJinyPozemek_DB98(TJinyPozemek& j, TOvr98& dm, bool bezBarev) {
  WriteNonStocked(j, *dm.Tb_jine, "JINE_POZ.DB", dm, bezBarev, GetPropTextByName(&j, "JP"));
}

void UlozNoveOstatni_DB98(TOstatni& o, TOvr98& dm, bool bezBarev) {
  dm.PristiID(KeptIdentity(o, "OST_POZ.DB"));
  dm.PridejOstatni();
  UlozOstatni_DB98(o, dm, bezBarev);
}
void UlozOstatni_DB98(TOstatni& o, TOvr98& dm, bool bezBarev) {
  WriteNonStocked(o, *dm.Tb_OST, "OST_POZ.DB", dm, bezBarev, GetPropTextByName(&o, "OST"));
}

void UlozStanovisteAOchranu_DB98(TLesniPlosnyPrvek& r, TOvr98& dm, bool bezBarev) {
  Table& t = TableOf(r, dm);
  const KevFieldMap& map = MapOf("site and protection");
  const bool otherArea = r.Is<TOstatni>();
  const bool protection = t.FindField("EVL_KOD") != nullptr;
  const MapColumnsOf entryColumns(map, t, true);
  const std::vector<const PropInfo*>* props = CompartmentProps(map, r.ClassType());
  for (size_t i = 0; i < map.Entries.size(); ++i) {
    const KevFieldEntry& e = map.Entries[i];
    if (e.Write == KevConv::None || !WriterEditionApplies(e.Edition, dm)) continue;
    if (otherArea && e.Note.find("not for other areas") != std::string::npos) continue;
    if (!protection && e.Note.find("EVL_KOD") != std::string::npos) continue;
    Field* f = entryColumns(i, e.Column);
    if (!f) continue;
    WriteEntryOrTell(e, r, *f, props ? (*props)[i] : nullptr, t, dm);
  }
  if (bezBarev) return;
  const bool protectionColours = t.FindField("EVL_KOD_br") != nullptr;
  static const char* const kSite[] = {"LVS_br", "LT_br", "PLT_br", "SLT_br"};
  ColourReads colours(r);
  const MapColumnsOf colourColumns(map, t, false);
  for (size_t i = 0; i < map.Colours.size(); ++i) {
    const KevColourPair& p = map.Colours[i];
    bool site = false;
    for (const char* s : kSite) site = site || SameTextAscii(p.Column, s);
    if (otherArea && site && !SameTextAscii(p.Column, "LVS_br")) continue;
    if (!site && !protectionColours) continue;
    if (p.WriteProperty.empty()) continue;
    if (Field* f = colourColumns(i, p.Column)) WriteColour(p, colours, *f);
  }
  colours.Settle();
}

// --- stand groups and storeys ----------------------------------------------------------------

void UlozSkupinu_DB98(TPorostniSkupina& g, TOvr98& dm, bool bezBarev) {
  dm.PristiID(KeptIdentity(g, "PS.DB"));
  dm.PridejSkupinu();
  // A group read from a table gets its note rows as it had them, after
  // its own row.
  if (!KeptRows(g)) dm.PridejPoznamkuSkupiny();
  UlozPolozkySkupiny_DB98(g, dm, bezBarev);
  for (TEtaz* e : ElementsOf<TEtaz>(g.GetEtazMN())) UlozEtaz_DB98(*e, dm, bezBarev);
}

void UlozPolozkySkupiny_DB98(TPorostniSkupina& g, TOvr98& dm, bool bezBarev, bool sPoznamkou) {
  Table& t = *dm.TB_SK;
  const KevFieldMap& map = MapOf("PS.DB");
  WriteEntries(g, t, map, dm);
  for (const KevFieldEntry& e : map.Entries) {
    if (e.Write == KevConv::None) continue;
    if (e.Special == KevSpecial::ForestOffice) SetInt(t, e.Column, g.LLES_URAD);
    else if (e.Special == KevSpecial::StoredArea) SetReal(t, e.Column, g.GetPlocha());
  }
  UlozStanovisteAOchranu_DB98(g, dm, bezBarev);
  if (!bezBarev) WriteColours(g, t, map, dm);
  WriteKeptValues(g, map, t);
  g.Puvodni_oznaceni = g.GetPSK();
  PostForce(dm, t);
  if (!sPoznamkou) return;
  if (const TZdrojoveRadky* kept = KeptRows(g)) {
    WriteKeptGroupNotes(g, *kept, dm, bezBarev);
    return;
  }
  // The group's note, in the row appended beside the group's.
  Table& n = *dm.TB_PS_POZN;
  if (!n.Active()) n.Open();
  n.Edit();
  SetNoteText(n, "POZNAMKA", g.PSK_TEXT, [&] { return "porostní skupiny " + g.GetCeleOznaceni(); });
  if (!bezBarev) WriteColours(g, n, MapOf("PS_POZN.DB"), dm);
  PostForce(dm, n);
}

void UlozEtaz_DB98(TEtaz& e, TOvr98& dm, bool bezBarev) {
  // A storey table given its new column reopens with new fields.
  KevCompartmentColumns* const compartment = KevCompartmentColumns::Current();
  const bool rebuilt = compartment && dm.TB_ETAZ->Active() && !dm.TB_ETAZ->FindField("PROC_HS");
  dm.PridejProcHS();
  if (rebuilt) compartment->Forget();
  dm.PristiID(KeptIdentity(e, "ETAZ.DB"));
  dm.PridejEtaz();
  UlozPolozkyEtaze_DB98(e, dm, bezBarev);
  // The species' areas follow the storey's area and their shares: a storey
  // whose rows are as read keeps the areas they were stored with. Areas
  // that are the computed ones already stay either way, and whether the
  // rows are as read (every column of them derived again) is not asked.
  TDrevinaMN* species = e.GetDrevinaMN();
  if (!species->HoldsComputedPLOCHA_DREVINY() && !StoreyAsRead(e)) species->ComputePLOCHA_DREVINY();
  for (TDrevina* d : ElementsOf<TDrevina>(e.GetDrevinaMN())) UlozNovouDrevinu_DB98(*d, dm, bezBarev);
  for (TZalesneni* z : ElementsOf<TZalesneni>(e.ZalesneniMNOrNull())) UlozNoveZalesneni_DB98(*z, dm, bezBarev);
}

void UlozPolozkyEtaze_DB98(TEtaz& e, TOvr98& dm, bool bezBarev) {
  Table& t = *dm.TB_ETAZ;
  int ic = 0;
  auto next = [&](std::string_view) { ++ic; };
  try {
    const KevFieldMap& map = MapOf("ETAZ.DB");
    WriteEntries(e, t, map, dm, next);
    if (!bezBarev) WriteColours(e, t, map, dm, nullptr, next);
    WriteKeptValues(e, map, t);
    e.Puvodni_oznaceni = e.GetETAZ();
    ic = 60;
    PostForce(dm, t);
    // The views follow the storey just written.
    dm.OmezNavrhyNaEtaz();
    ic = 61;
    if (!Zero3(e.PRO_P) || !Blank(e.PRO_NAL) || e.PRO_POC != 0) {
      Table& general = *dm.Tb_navrh1;
      if (!general.Active()) general.Open();
      bool found = false;
      if (!dm.TB_Pror->IsEmpty()) {
        for (general.First(); !general.Eof(); general.Next()) {
          found = TrimSpaces(ColumnOf(general, "N_Zkratka_Dreviny").AsString()) == "000" &&
                  ColumnOf(general, "N_Druh_Vykonu").AsInteger() == 12;
          if (found) break;
        }
      }
      ic = 62;
      if (found) {
        general.Edit();
      } else {
        dm.PristiID(KeptIdentity(e, "NAVRH.DB/cleaning"));
        dm.PridejNavrh();
      }
      const KevFieldMap& cleaning = MapOf("NAVRH.DB/cleaning");
      WriterSetText(general, "N_Zkratka_Dreviny", "000");
      SetInt(general, "N_Druh_Vykonu", 12);
      WriteEntries(e, general, cleaning, dm);
      if (!bezBarev) WriteColours(e, general, cleaning, dm);
      WriteKeptValues(e, cleaning, general);
      PostForce(dm, general);
    } else if (!dm.TB_Pror->IsEmpty()) {
      dm.VyprazdniProrezavky();
    }
    ic = 63;
    if (Zero3(e.TV_P) && Blank(e.TV_NAL) && e.TV_POC == 0 && !dm.TB_NAVRH->IsEmpty()) dm.VyprazdniNavrhyTV();
    ic = 64;
    if (Zero3(e.TO_P) && Blank(e.TO_NAL) && Blank(e.TO_DUVOD) && Blank(e.GetTO_ZPUSOBText()) &&
        !dm.TB_TEZOB->IsEmpty())
      dm.VyprazdniNavrhyTO();
  } catch (const std::exception&) {
    Report(fmt::format("Nemohu uložit etáž \"{}\" do tabulky DB ic={}", e.GetCeleOznaceni(), ic), MsgKind::Error);
    KeepWritten(dm, t);
  }
}

// --- species, damage, afforestation ----------------------------------------------------------

void UlozNovouDrevinu_DB98(TDrevina& d, TOvr98& dm, bool bezBarev) {
  dm.PristiID(KeptIdentity(d, "DREVINA.DB"));
  dm.PridejDrevinu();
  UlozDrevinu_DB98(d, dm, bezBarev);
  for (TPoskozeni* p : ElementsOf<TPoskozeni>(d.PoskozeniMNOrNull())) UlozNovePoskozeni_DB98(*p, dm, bezBarev);
}

void UlozDrevinu_DB98(TDrevina& d, TOvr98& dm, bool bezBarev) {
  Table& t = *dm.TB_DR;
  DrevinaWriteStep at;
  auto next = [&](std::string_view column) { at.Next("DREVINA.DB", column); };
  try {
    const KevFieldMap& map = MapOf("DREVINA.DB");
    {
      // The table holds volumes over bark, as the species stores them.
      ObjemyBezKuryGuard plain(false);
      WriteEntries(d, t, map, dm, next);
    }
    if (!bezBarev) WriteColours(d, t, map, dm, nullptr, next);
    WriteKeptValues(d, map, t);
    d.Puvodni_oznaceni = TrimSpaces(d.GetDR_ZKR());
    next({});
    PostForce(dm, t);
    TEtaz* storey = d.GetOwnerEtaz();
    if (storey) {
      const int k = OccurrenceOf(d, storey);
      WriteThinning(d, *storey, dm, bezBarev, k, at);
      WriteRegeneration(d, *storey, dm, bezBarev, k, at);
    }
  } catch (const std::exception& ex) {
    // The step number stays first: it is what users quote when they report it.
    Report(fmt::format("{}: dřevinu {} nelze uložit do {}{} ({})", at.Label(), d.GetCeleOznaceni(), at.TableName,
                       at.Column.empty() ? std::string() : ", sloupec " + std::string(at.Column), ex.what()),
           MsgKind::Error);
    for (Table* v : {dm.TB_NAVRH, dm.TB_TEZOB}) KeepWritten(dm, *v);
    KeepWritten(dm, t);
  }
}

void UlozNovePoskozeni_DB98(TPoskozeni& p, TOvr98& dm, bool bezBarev) {
  dm.PridejPoskozeni();
  UlozPoskozeni_DB98(p, dm, bezBarev);
}

void UlozPoskozeni_DB98(TPoskozeni& p, TOvr98& dm, bool bezBarev) {
  Table& t = *dm.Tb_Poskoz;
  const KevFieldMap& map = MapOf("POSKOZ.DB");
  WriteEntries(p, t, map, dm);
  if (!bezBarev) WriteColours(p, t, map, dm);
  WriteKeptValues(p, map, t);
  p.Puvodni_oznaceni = GetPropTextByName(&p, "POSKOZ_D");
  // A second damage of a kind the species has is refused and its row
  // deleted by the module's check.
  PostForce(dm, t);
}

void UlozNoveZalesneni_DB98(TZalesneni& z, TOvr98& dm, bool bezBarev) {
  dm.PristiID(KeptIdentity(z, "NAVRH.DB/afforestation"));
  dm.PridejNavrh();
  UlozZalesneni_DB98(z, dm, bezBarev);
}

void UlozZalesneni_DB98(TZalesneni& z, TOvr98& dm, bool bezBarev) {
  Table& t = *dm.Tb_navrh1;
  // The label is made only for a failure message: writing changes nothing
  // it is made of. A label that cannot be made leaves the message without.
  auto ozn = [&z] {
    try {
      return z.GetCeleOznaceni();
    } catch (const std::exception&) {
      return std::string();
    }
  };
  try {
    const KevFieldMap& map = MapOf("NAVRH.DB/afforestation");
    WriteEntries(z, t, map, dm);
    if (!bezBarev) {
      int step = 9;
      try {
        WriteColours(z, t, map, dm, z.GetOwnerEtaz(), [&](std::string_view) { ++step; });
      } catch (const std::exception&) {
        Report(fmt::format("Chyba při uložení barev zalesneni b{}", step), MsgKind::Error);
        Report("Chyba při uložení zalesneni " + ozn(), MsgKind::Error);
      }
    }
    WriteKeptValues(z, map, t);
    z.Puvodni_oznaceni = GetPropTextByName(&z, "ZAL_DRUH");
    PostForce(dm, t);
  } catch (const std::exception&) {
    Report("Chyba při ukládání zalesnění :" + ozn(), MsgKind::Error);
    KeepWritten(dm, t);
  }
}

}  // namespace sulka
