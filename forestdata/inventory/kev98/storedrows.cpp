#include "forestdata/inventory/kev98/storedrows.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <exception>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "core/base/asciinocase.h"
#include "core/base/strutil.h"
#include "core/base/text.h"
#include "core/elements/classinfo.h"
#include "core/elements/propertytext.h"
#include "forestdata/codelists/base/codelistsheld.h"
#include "forestdata/codelists/base/lesniprvek.h"
#include "forestdata/codelists/base/propertydesc.h"
#include "forestdata/inventory/kev98/fieldmaps.h"
#include "forestdata/records/model/growthheld.h"
#include "forestdata/records/model/records.h"
#include "forestdata/records/model/switches.h"
#include "tables/field.h"
#include "tables/fielddefs.h"
#include "tables/table.h"

namespace sulka {

namespace {

bool IsIdentity(std::string_view column) { return SameTextAscii(column, "ID") || SameTextAscii(column, "VAZBA"); }

TZdrojoveRadky& StoredRowsOf(TObecnyLesniPrvek& record) {
  if (!record.ZdrojoveRadky) record.ZdrojoveRadky = std::make_shared<TZdrojoveRadky>();
  return *record.ZdrojoveRadky;
}

// The columns of the table, shared with the rows kept from it before
// while it names them the same.
std::shared_ptr<const TZdrojoveRadky::Sloupce> ColumnsOf(const Table& table) {
  struct Made {
    const Table* Source = nullptr;
    std::shared_ptr<const TZdrojoveRadky::Sloupce> Columns;
  };
  // Per thread, a few tables: a unit reads from a few dozen.
  thread_local std::vector<Made> made;
  const FieldDefs& defs = table.Fields();
  const size_t n = std::min(size_t(table.FieldCount()), defs.size());
  auto same = [&](const TZdrojoveRadky::Sloupce& columns) {
    if (columns.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
      if (columns[i] != defs[i].Name) return false;
    return true;
  };
  auto fresh = [&] {
    auto columns = std::make_shared<TZdrojoveRadky::Sloupce>();
    columns->reserve(n);
    for (size_t i = 0; i < n; ++i) columns->push_back(defs[i].Name);
    return std::shared_ptr<const TZdrojoveRadky::Sloupce>(std::move(columns));
  };
  for (Made& m : made)
    if (m.Source == &table) {
      if (!same(*m.Columns)) m.Columns = fresh();
      return m.Columns;
    }
  constexpr size_t kTables = 64;
  if (made.size() == kTables) made.erase(made.begin());
  made.push_back({&table, fresh()});
  return made.back().Columns;
}

TZdrojoveRadky::Radek RowOf(const Table& table) {
  TZdrojoveRadky::Radek r;
  r.Columns = ColumnsOf(table);
  const size_t n = r.Columns->size();
  // The row's values at once: asked field by field, each would find the
  // current row again.
  const std::vector<TableValue>* values = table.CurrentValues();
  const size_t have = values ? std::min(n, values->size()) : 0;
  r.Values.reserve(n);
  if (have > 0) r.Values.assign(values->begin(), values->begin() + ptrdiff_t(have));
  r.Values.resize(n);
  return r;
}

// The colour lists of the records one pass derives for (the record, and
// the storey its species and afforestation rows take colours from): a
// record's columns ask for a colour each, and its list stays the same
// while nothing is changed between them.
class ColourLists {
 public:
  TVlastnostiMN* Of(TObecnyLesniPrvek& holder) {
    for (const Kept& k : kept_)
      if (k.Holder == &holder) return k.List;
    TVlastnostiMN* list = holder.GetVlastnostiMN();
    if (list) list->PrefetchFields();
    if (count_ < kept_.size()) kept_[count_++] = {&holder, list};
    return list;
  }

 private:
  struct Kept {
    const TObecnyLesniPrvek* Holder = nullptr;
    TVlastnostiMN* List = nullptr;
  };
  std::array<Kept, 2> kept_{};
  size_t count_ = 0;
};

// The colour code of a property as the writer would store it, without
// making its field the current one of the record's colour list.
void AppendColourCode(TObecnyLesniPrvek& record, std::string_view property, TVlastnostiMN::PlaceHint& hint,
                      ColourLists& lists, std::string& out) {
  TColor colour = kCl3DLight;
  if (TVlastnostiMN* list = lists.Of(record))
    if (TElement* e = list->FindVlastnost(property, hint))
      if (auto* field = e->As<TVlastnosti>()) colour = field->UklBarva;
  char digits[16];
  out.append(digits, std::to_chars(digits, digits + sizeof digits, BarvaToCislo(colour)).ptr);
}

// One piece of what the writer derives for a column, in the order the
// writer produces them; an entry's property is remembered for the record
// class it was last looked up in, as every row of a table asks for the
// same properties of records of one class.
struct ColumnStep {
  enum class Kind : uint8_t { Entry, Colour, SpeciesCode };
  Kind What = Kind::Entry;
  const KevFieldEntry* Entry = nullptr;
  const KevColourPair* Colour = nullptr;
  const ElementClass* Class = nullptr;
  size_t ClassProps = 0;  // the class's count of properties when looked up
  int Prop = -1;
  TVlastnostiMN::PlaceHint ColourPlace;  // of a colour step
};

// Everything the writer derives for one column of one map. Empty for a
// column it does not write.
struct ColumnPlan {
  std::vector<ColumnStep> Steps;
  bool Identity = false;  // the row's identity or link, never derived
};

std::string PropertyText(TObecnyLesniPrvek& record, ColumnStep& step) {
  const ElementClass& cls = record.ClassType();
  // A class gaining properties after the look-up may have moved them.
  if (step.Class != &cls || step.ClassProps != cls.Props.size()) {
    step.Class = &cls;
    step.ClassProps = cls.Props.size();
    step.Prop = cls.IndexOfProp(step.Entry->Property);
  }
  return step.Prop < 0 ? std::string() : GetPropText(&record, &cls.Props[size_t(step.Prop)]);
}

TEtaz* StoreyOf(TObecnyLesniPrvek& record) {
  if (auto* e = record.As<TEtaz>()) return e;
  if (auto* d = record.As<TDrevina>()) return d->GetOwnerEtaz();
  if (auto* z = record.As<TZalesneni>()) return z->GetOwnerEtaz();
  return nullptr;
}

// What the writer derives from the record for one entry.
std::string EntryValue(TObecnyLesniPrvek& record, ColumnStep& step) {
  const KevFieldEntry& e = *step.Entry;
  switch (e.Special) {
    case KevSpecial::None: return PropertyText(record, step);
    case KevSpecial::MainCategory:
      if (auto* stand = record.As<TPorost>()) return std::to_string(stand->GetKategorie1MN()->GetKATEGORIEint());
      return {};
    case KevSpecial::OrgLevel:
      if (auto* stand = record.As<TPorost>()) {
        TOrg_UrovenMN* list = stand->GetOrg_UrovenMN();
        int seen = 0;
        for (int i = 0; list && i < list->GetCount(); ++i)
          if (auto* level = dynamic_cast<TOrg_Uroven*>(list->GetElement(i)); level && ++seen == e.Index)
            return std::to_string(level->ORG_UROVEN);
      }
      return "-";
    case KevSpecial::StoredArea:
      if (auto* area = record.As<TLesniPlosnyPrvek>()) return fmt::format("{}", area->GetPlocha());
      return {};
    case KevSpecial::ForestOffice:
      if (auto* area = record.As<TLesniPlosnyPrvek>()) return std::to_string(area->LLES_URAD);
      return {};
    case KevSpecial::OwnerFromStand:
      if (auto* land = record.As<TLesniPlosnyNeporostniPrvek>())
        return e.Write == KevConv::Text ? land->GetMAJ_KOD() : std::to_string(land->GetMAJ_DRUH());
      return {};
    case KevSpecial::ProposalFlag:
      // The marked row carries the storey's area of the operation.
      if (auto* sp = record.As<TDrevina>()) {
        TEtaz* storey = sp->GetOwnerEtaz();
        const bool thinning = e.Property == "JedinaProTV_P";
        const bool marked = thinning ? sp->JedinaProTV_P : sp->JedinaProTO_P;
        return fmt::format("{}/{}", marked, storey ? (thinning ? storey->TV_P : storey->TO_P) : 0.0);
      }
      return {};
    case KevSpecial::StoreyValue:
      if (TEtaz* storey = StoreyOf(record)) return PropertyText(*storey, step);
      return {};
    default: return "=";
  }
}

// Per map, the entries and colour pairs that write each column (found by
// the column as the table spells it): every column of every row read is
// looked up, so each map is indexed once.
struct Writers {
  std::vector<const KevFieldEntry*> Entries;
  std::vector<const KevColourPair*> Colours;
};
struct MapWriters {
  std::unordered_map<std::string, Writers, AsciiNoCaseHash, AsciiNoCaseEqual> Columns;
  // The site and nature-protection columns share the row of a stand group
  // or of non-stocked land with that table's own map.
  const KevFieldMap* Shared = nullptr;
};

const MapWriters& WritersOf(const KevFieldMap& map) {
  static const std::unordered_map<const KevFieldMap*, MapWriters> kIndex = [] {
    std::unordered_map<const KevFieldMap*, MapWriters> index;
    const KevFieldMap* shared = FindKevFieldMap("site and protection");
    for (const KevFieldMap& m : KevFieldMaps()) {
      MapWriters& w = index[&m];
      for (const KevFieldEntry& e : m.Entries)
        if (e.Write != KevConv::None && !e.Column.empty()) w.Columns[AsciiUpperCase(e.Column)].Entries.push_back(&e);
      for (const KevColourPair& p : m.Colours)
        if (!p.WriteProperty.empty()) w.Columns[AsciiUpperCase(p.Column)].Colours.push_back(&p);
      if (m.Name == "PS.DB" || m.Name == "BEZLESI.DB" || m.Name == "JINE_POZ.DB" || m.Name == "OST_POZ.DB")
        w.Shared = shared;
    }
    return index;
  }();
  static const MapWriters kNone;
  auto it = kIndex.find(&map);
  return it == kIndex.end() ? kNone : it->second;
}

// The steps of a column in the order the writer derives them: the shared
// map's first, then a species' own code on its proposal rows, then the
// map's entries and colour pairs.
void AppendSteps(const KevFieldMap& map, std::string_view column, std::vector<ColumnStep>& steps) {
  const MapWriters& writers = WritersOf(map);
  if (writers.Shared) AppendSteps(*writers.Shared, column, steps);
  // A species' proposal rows carry its code, written by the writer itself.
  if ((map.Kind == KevMapKind::SpeciesThinning || map.Kind == KevMapKind::SpeciesRegeneration) &&
      SameTextAscii(column, "N_ZKRATKA_DREVINY"))
    steps.push_back({ColumnStep::Kind::SpeciesCode});
  auto found = writers.Columns.find(column);
  if (found == writers.Columns.end()) return;
  for (const KevFieldEntry* e : found->second.Entries) steps.push_back({ColumnStep::Kind::Entry, e});
  for (const KevColourPair* p : found->second.Colours) steps.push_back({ColumnStep::Kind::Colour, nullptr, p});
}

// The plans of one map: by column, and for the column layouts of the rows
// seen, the plan of each column by its place, so that a row of a table
// seen before finds its columns' plans without a look-up by name. A
// layout is held while its plans are, so its address names it.
struct MapPlans {
  std::unordered_map<std::string, ColumnPlan, AsciiNoCaseHash, AsciiNoCaseEqual> Columns;
  struct Layout {
    std::shared_ptr<const TZdrojoveRadky::Sloupce> Columns;
    std::vector<ColumnPlan*> Plans;
  };
  std::vector<Layout> Layouts;
};

// Per thread: a plan remembers the property it last looked up.
MapPlans& PlansOf(const KevFieldMap& map) {
  thread_local std::unordered_map<const KevFieldMap*, MapPlans> plans;
  return plans[&map];
}

ColumnPlan& PlanOf(MapPlans& plans, const KevFieldMap& map, std::string_view column) {
  auto it = plans.Columns.find(column);
  if (it == plans.Columns.end()) {
    it = plans.Columns.emplace(std::string(column), ColumnPlan{}).first;
    it->second.Identity = IsIdentity(column);
    AppendSteps(map, column, it->second.Steps);
  }
  return it->second;
}

// The plan of every column of a kept row, by place.
const std::vector<ColumnPlan*>& PlansOfRow(const KevFieldMap& map, const TZdrojoveRadky::Radek& row) {
  MapPlans& plans = PlansOf(map);
  for (const MapPlans::Layout& l : plans.Layouts)
    if (l.Columns == row.Columns) return l.Plans;
  // A map's rows come from one table, mostly of one layout; a few more
  // are kept (older editions, a table opened again), any further ones
  // replace the last.
  constexpr size_t kLayouts = 8;
  if (plans.Layouts.size() == kLayouts) plans.Layouts.pop_back();
  MapPlans::Layout& l = plans.Layouts.emplace_back();
  l.Columns = row.Columns;
  for (size_t i = 0; i < row.Size(); ++i) l.Plans.push_back(&PlanOf(plans, map, row.Column(i)));
  return l.Plans;
}

// What the writer derives from the record for a column by its plan. Empty
// for a column the map does not write.
void DeriveInto(TObecnyLesniPrvek& record, ColumnPlan& plan, ColourLists& lists, std::string& out) {
  if (plan.Steps.empty()) return;
  // The volumes are derived as the writer takes them, over bark.
  ObjemyBezKuryGuard plain(false);
  for (ColumnStep& step : plan.Steps) {
    out += '|';
    switch (step.What) {
      case ColumnStep::Kind::SpeciesCode:
        if (auto* sp = record.As<TDrevina>()) out += sp->GetDR_ZKR();
        else out.pop_back();
        break;
      case ColumnStep::Kind::Entry: out += EntryValue(record, step); break;
      case ColumnStep::Kind::Colour: {
        TObecnyLesniPrvek* holder = &record;
        if (step.Colour->OnOwner)
          if (TEtaz* storey = StoreyOf(record)) holder = storey;
        out += 'c';
        AppendColourCode(*holder, step.Colour->WriteProperty, step.ColourPlace, lists, out);
        break;
      }
    }
  }
}

// Appends the derived value; false, and the text as it was, when the record
// cannot give it (a property whose computation fails): such a column is
// then never taken as unchanged.
bool TryDeriveInto(TObecnyLesniPrvek& record, ColumnPlan& plan, ColourLists& lists, std::string& out) {
  const size_t mark = out.size();
  try {
    DeriveInto(record, plan, lists, out);
    return true;
  } catch (const std::exception&) {
    out.resize(mark);
    return false;
  }
}

std::optional<std::string> TryDerive(TObecnyLesniPrvek& record, ColumnPlan& plan, ColourLists& lists) {
  std::string out;
  if (!TryDeriveInto(record, plan, lists, out)) return std::nullopt;
  return out;
}

std::optional<std::string> TryDerivedValue(TObecnyLesniPrvek& record, const KevFieldMap& map,
                                           std::string_view column) {
  ColourLists lists;
  return TryDerive(record, PlanOf(PlansOf(map), map, column), lists);
}

void NoteRecord(TObecnyLesniPrvek& record) {
  if (!record.ZdrojoveRadky) return;
  ColourLists lists;
  // A row's notes are gathered here and kept in blocks of their own size:
  // grown note by note, each row's text went through a block per doubling.
  thread_local std::string texts;
  thread_local std::vector<uint32_t> ends;
  using Odvozene = TZdrojoveRadky::Odvozene;
  for (auto& [mapName, row] : record.ZdrojoveRadky->Rows) {
    const KevFieldMap* map = FindKevFieldMap(mapName);
    if (!map) continue;
    const std::vector<ColumnPlan*>& plans = PlansOfRow(*map, row);
    texts.clear();
    ends.clear();
    for (size_t i = 0; i < row.Size(); ++i) {
      if (plans[i]->Identity || !TryDeriveInto(record, *plans[i], lists, texts))
        ends.push_back(uint32_t(texts.size()) | Odvozene::kNone);
      else
        ends.push_back(uint32_t(texts.size()));
    }
    row.Derived.Assign(texts, ends);
  }
}

// What was noted for the column at the place, nothing when nothing was.
std::optional<std::string_view> NotedAt(const TZdrojoveRadky::Radek& row, int place) {
  if (place < 0 || size_t(place) >= row.Derived.size()) return std::nullopt;
  return row.Derived[size_t(place)];
}

void NoteTree(TElement& element) {
  // A colour list holds a field per property of its record and never a
  // row read: its fields are passed over, not visited one by one.
  if (element.Is<TVlastnostiMN>()) return;
  auto* entity = element.As<TEntity>();
  // The children are visited next: asked for now, they arrive while the
  // record's own columns are derived.
  if (entity)
    for (const TElement* c : entity->Children()) __builtin_prefetch(c);
  if (auto* record = element.As<TObecnyLesniPrvek>()) NoteRecord(*record);
  for (int i = 0; entity && i < entity->GetCount(); ++i)
    if (TElement* child = entity->GetElement(i)) NoteTree(*child);
}

// Where each column of a kept layout stands in a table it is written to:
// every row of a layout is written into one table, column by column.
std::vector<int>& PlacesIn(const Table& table, const TZdrojoveRadky::Radek& row) {
  struct Kept {
    const Table* Target = nullptr;
    std::shared_ptr<const TZdrojoveRadky::Sloupce> Columns;
    std::vector<int> Places;  // -1: not known
  };
  thread_local std::vector<Kept> kept;
  for (Kept& k : kept)
    if (k.Target == &table && k.Columns == row.Columns) return k.Places;
  constexpr size_t kKept = 32;
  if (kept.size() == kKept) kept.erase(kept.begin());
  kept.push_back({&table, row.Columns, std::vector<int>(row.Size(), -1)});
  return kept.back().Places;
}

// The table's field of the column at the place of a kept row: where it
// stood last while it still has the column's name (a table names each
// column once), else looked up.
// The table's fields and their count are the caller's, asked once for a
// whole row: writing values changes neither.
Field* FieldOf(Table& table, const FieldDefs& defs, int count, const TZdrojoveRadky::Radek& row, size_t place,
               std::vector<int>& places) {
  const std::string& column = row.Column(place);
  int& at = places[place];
  if (at >= 0 && at < count && size_t(at) < defs.size()) {
    // Source and target mostly spell a column alike: the bytes say it.
    const std::string& name = defs[size_t(at)].Name;
    if (name == column || SameTextAscii(name, column)) return &table.FieldAt(at);
  }
  Field* f = table.FindField(column);
  at = f ? f->Index() : -1;
  return f;
}

}  // namespace

int TZdrojoveRadky::Radek::Place(std::string_view column) const {
  for (size_t i = 0; i < Size(); ++i)
    if (SameTextAscii(Column(i), column)) return int(i);
  return -1;
}

const TableValue* TZdrojoveRadky::Radek::Find(std::string_view column) const {
  const int i = Place(column);
  return i < 0 ? nullptr : &Values[size_t(i)];
}

int64_t TZdrojoveRadky::Radek::Id() const {
  const TableValue* v = Find("ID");
  if (!v || IsNull(*v)) return 0;
  if (const auto* d = std::get_if<double>(v)) return static_cast<int64_t>(*d);
  if (const auto* i = std::get_if<int64_t>(v)) return *i;
  return 0;
}

const TZdrojoveRadky* KeptRows(const TObecnyLesniPrvek& record) {
  if (!record.ZdrojoveRadky || record.GetBylNoveVytvoren()) return nullptr;
  return record.ZdrojoveRadky.get();
}

const TZdrojoveRadky::Radek* KeptRow(const TObecnyLesniPrvek& record, std::string_view mapName) {
  const TZdrojoveRadky* rows = KeptRows(record);
  if (!rows) return nullptr;
  auto it = rows->Rows.find(mapName);
  return it == rows->Rows.end() ? nullptr : &it->second;
}

void KeepReadRow(TObecnyLesniPrvek& record, std::string_view mapName, const Table& table) {
  StoredRowsOf(record).Rows.insert_or_assign(std::string(mapName), RowOf(table));
}

void KeepReadNoteRow(TObecnyLesniPrvek& record, const Table& table) {
  StoredRowsOf(record).NoteLines.push_back(RowOf(table));
}

void NoteDerivedValues(TObecnyLesniPrvek& record) {
  // Noting reads the records and changes nothing: every record's code-list
  // holder and every growth look-up is found once for the whole tree.
  CodeListHoldersHeld holders;
  GrowthTablesHeld growth;
  NoteTree(record);
}

int64_t KeptIdentity(const TObecnyLesniPrvek& record, std::string_view mapName) {
  const TZdrojoveRadky::Radek* row = KeptRow(record, mapName);
  return row ? row->Id() : 0;
}

bool KeptValueAsRead(TObecnyLesniPrvek& record, const KevFieldMap& map, std::string_view column) {
  const TZdrojoveRadky::Radek* row = KeptRow(record, map.Name);
  if (!row) return false;
  const std::optional<std::string_view> noted = NotedAt(*row, row->Place(column));
  if (!noted) return false;
  const std::optional<std::string> now = TryDerivedValue(record, map, column);
  return now && *noted == *now;
}

bool KeptRowAsRead(TObecnyLesniPrvek& record, const KevFieldMap& map, std::string_view except) {
  const TZdrojoveRadky::Radek* row = KeptRow(record, map.Name);
  if (!row) return false;
  bool noted = false;
  ColourLists lists;
  const std::vector<ColumnPlan*>& plans = PlansOfRow(map, *row);
  std::string now;
  for (size_t i = 0; i < row->Derived.size() && i < plans.size(); ++i) {
    const std::optional<std::string_view> was = row->Derived[i];
    if (!was) continue;
    noted = true;
    if (SameTextAscii(row->Column(i), except)) continue;
    now.clear();
    if (!TryDeriveInto(record, *plans[i], lists, now) || *was != now) return false;
  }
  return noted;
}

void WriteKeptValues(TObecnyLesniPrvek& record, const KevFieldMap& map, Table& table) {
  const TZdrojoveRadky::Radek* row = KeptRow(record, map.Name);
  if (!row) return;
  ColourLists lists;
  const std::vector<ColumnPlan*>& plans = PlansOfRow(map, *row);
  std::string now;
  std::vector<int>& places = PlacesIn(table, *row);
  const FieldDefs& defs = table.Fields();
  const int count = table.FieldCount();
  for (size_t i = 0; i < row->Size(); ++i) {
    const TableValue& value = row->Values[i];
    Field* f = FieldOf(table, defs, count, *row, i, places);
    if (!f) continue;
    if (plans[i]->Identity) {
      // A row without an identity of its own (a damage row) keeps the one
      // it was stored with.
      if (f->IsNull() && !IsNull(value)) f->SetValue(value);
      continue;
    }
    // The writer gave the column its stored value: there is nothing to put
    // back, and nothing to derive to find out whether to.
    if (IdenticalValues(f->Value(), value)) continue;
    // A column the records do not carry is written as it was stored; one
    // they carry only while the record still gives what it gave when read.
    now.clear();
    if (!TryDeriveInto(record, *plans[i], lists, now)) continue;
    const std::optional<std::string_view> noted = NotedAt(*row, int(i));
    if (now.empty() || (noted && *noted == now)) f->SetValue(value);
  }
}

}  // namespace sulka
