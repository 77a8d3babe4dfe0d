#pragma once

// The columns of a field map looked up on one table, kept for the
// compartment being read or written: a compartment's rows all go through the
// same open tables, so each column is looked up once per compartment rather
// than once per value.

#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "forestdata/codelists/base/propertydesc.h"

namespace sulka {

class ElementClass;
class Field;
class Table;
struct KevFieldMap;
struct PropInfo;

struct KevMapColumns {
  // What the look-ups were taken on: a table that shows other rows (another
  // file, or none while closed), another field count or other field
  // objects, as a table rebuilt or reopened does, is looked up anew.
  uint64_t Content = 0;
  int FieldCount = -1;
  const Field* First = nullptr;
  std::vector<Field*> Entries;  // by the map's entries
  std::vector<Field*> Colours;  // by the map's colour pairs
  // By colour pair and property: where the property's field stood in the
  // last colour list it was looked up in. Taken while the records are read.
  mutable std::vector<std::vector<TVlastnostiMN::PlaceHint>> ColourHints;
  Field* Id = nullptr;
  Field* Vazba = nullptr;
};

// Looks the map's columns up on the table into out.
void LookUpKevMapColumns(const KevFieldMap& map, Table& table, KevMapColumns& out);
// The entries' properties on a record class, nil for an entry without one.
void LookUpKevMapProps(const KevFieldMap& map, const ElementClass& cls, std::vector<const PropInfo*>& out);

class KevCompartmentColumns {
 public:
  const KevMapColumns& Of(const KevFieldMap& map, Table& table);
  // The entries' properties on a record class (a class that gained
  // properties since is looked up anew).
  const std::vector<const PropInfo*>& Props(const KevFieldMap& map, const ElementClass& cls);
  // After a table was rebuilt in place: nothing known is trusted.
  void Forget() { maps_.clear(); }

  // The look-ups of the compartment being read or written on this thread;
  // nil outside, where each column is looked up as it is needed.
  static KevCompartmentColumns* Current();

 private:
  struct ClassProps {
    const PropInfo* Data = nullptr;
    size_t Count = 0;
    std::vector<const PropInfo*> Props;
  };
  std::map<std::pair<const KevFieldMap*, const Table*>, KevMapColumns> maps_;
  std::map<std::pair<const KevFieldMap*, const ElementClass*>, ClassProps> props_;
  friend class KevCompartmentColumnsScope;
};

// Makes fresh look-ups current on this thread for its lifetime; the ones it
// found current are current again after it.
class KevCompartmentColumnsScope {
 public:
  KevCompartmentColumnsScope();
  ~KevCompartmentColumnsScope();
  KevCompartmentColumnsScope(const KevCompartmentColumnsScope&) = delete;
  KevCompartmentColumnsScope& operator=(const KevCompartmentColumnsScope&) = delete;

 private:
  KevCompartmentColumns columns_;
  KevCompartmentColumns* outer_;
};

}  // namespace sulka
