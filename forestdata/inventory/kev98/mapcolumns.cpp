/*
 * Remembers the fields and properties a map's entries refer to, so repeated use skips the lookups
 * by name. Each request compares what was stored about the table or class with its present state
 * and looks up again only on a difference. A scope object makes its own cache current for the
 * thread.
 */
#include "forestdata/inventory/kev98/mapcolumns.h"

#include "core/elements/classinfo.h"
#include "forestdata/inventory/kev98/fieldmaps.h"
#include "tables/field.h"
#include "tables/table.h"

namespace sulka {
namespace {

thread_local KevCompartmentColumns* tCurrent = nullptr;

const Field* FirstField(const Table& t) { return t.FieldCount() > 0 ? &t.FieldAt(0) : nullptr; }

}  // namespace

void LookUpKevMapColumns(const KevFieldMap& map, Table& table, KevMapColumns& out) {
  out.Content = table.ContentIdentity();
  out.FieldCount = table.FieldCount();
  out.First = FirstField(table);
  out.Entries.clear();
  out.Colours.clear();
  for (const KevFieldEntry& e : map.Entries) out.Entries.push_back(table.FindField(e.Column));
  for (const KevColourPair& c : map.Colours) out.Colours.push_back(table.FindField(c.Column));
  out.Id = table.FindField("ID");
  out.Vazba = table.FindField("VAZBA");
}

void LookUpKevMapProps(const KevFieldMap& map, const ElementClass& cls, std::vector<const PropInfo*>& out) {
  out.clear();
  // An entry without a property still takes a slot, so index i here belongs to map.Entries[i].
  for (const KevFieldEntry& e : map.Entries) out.push_back(e.Property.empty() ? nullptr : cls.FindProp(e.Property));
}

const KevMapColumns& KevCompartmentColumns::Of(const KevFieldMap& map, Table& table) {
  KevMapColumns& c = maps_[{&map, &table}];
  // The key holds only addresses, which stay equal when a table's fields are rebuilt, so content,
  // count and first field are compared too.
  if (c.FieldCount < 0 || c.Content != table.ContentIdentity() || c.FieldCount != table.FieldCount() ||
      c.First != FirstField(table))
    LookUpKevMapColumns(map, table, c);
  return c;
}

const std::vector<const PropInfo*>& KevCompartmentColumns::Props(const KevFieldMap& map, const ElementClass& cls) {
  ClassProps& c = props_[{&map, &cls}];
  if (c.Count != cls.Props.size() || c.Data != cls.Props.data() || c.Props.size() != map.Entries.size()) {
    c.Count = cls.Props.size();
    c.Data = cls.Props.data();
    LookUpKevMapProps(map, cls, c.Props);
  }
  return c.Props;
}

KevCompartmentColumns* KevCompartmentColumns::Current() { return tCurrent; }

// The former cache is kept for the destructor to put back, so scopes can nest if they end in
// reverse order on the same thread.
KevCompartmentColumnsScope::KevCompartmentColumnsScope() : outer_(tCurrent) { tCurrent = &columns_; }
KevCompartmentColumnsScope::~KevCompartmentColumnsScope() { tCurrent = outer_; }

}  // namespace sulka
