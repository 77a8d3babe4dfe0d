#pragma once
// The Kev 98 rows a record was read from, kept on the record so that
// writing it back leaves what it does not change as it was stored: the
// row's identity, an empty field (the records hold 0 or an empty text), a
// number's stored digits (the records hold whole numbers or six decimals),
// a key's blanks, and the columns no field map carries.
//
// The reader keeps each row it reads a record from, under the name of the
// map it reads it with, and when the whole compartment is read notes for
// every column the value the writer would derive from the record then.
// The writer, having filled a row from the record, puts back the stored
// value of every column whose derived value is still the one noted: the
// record has not changed there since it was read. A column the records do
// not carry at all always gets its stored value back.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tables/value.h"

namespace sulka {

class Table;
class TObecnyLesniPrvek;
struct KevFieldMap;

struct TZdrojoveRadky {
  // The columns of a table as it names them, in its order. Every row kept
  // from tables of one layout shares them: a compartment keeps tens of
  // thousands of rows of a few layouts.
  using Sloupce = std::vector<std::string>;
  // What was noted per column of a row, packed one after another: a row
  // has some forty columns, mostly short.
  class Odvozene {
   public:
    size_t size() const { return ends_.size(); }
    bool empty() const { return ends_.empty(); }
    // What was noted at the place; nothing where nothing was.
    std::optional<std::string_view> operator[](size_t place) const {
      const uint32_t end = ends_[place];
      if (end & kNone) return std::nullopt;
      const uint32_t begin = place == 0 ? 0 : ends_[place - 1] & ~kNone;
      return std::string_view(text_).substr(begin, end - begin);
    }
    void clear() {
      text_.clear();
      ends_.clear();
    }
    void reserve(size_t places) { ends_.reserve(places); }
    void push_back(std::optional<std::string_view> value) {
      if (value) text_ += *value;
      ends_.push_back(uint32_t(text_.size()) | (value ? 0 : kNone));
    }
    // A whole row at once: the texts one after another, and where each
    // ends, marked kNone where nothing was noted.
    static constexpr uint32_t kNone = uint32_t(1) << 31;
    void Assign(std::string_view texts, const std::vector<uint32_t>& ends) {
      text_.assign(texts);
      ends_.assign(ends.begin(), ends.end());
    }

   private:
    std::string text_;
    std::vector<uint32_t> ends_;
  };
  struct Radek {
    std::shared_ptr<const Sloupce> Columns;
    // At the place of each column: its value.
    std::vector<TableValue> Values;
    // At the place of each column: what the writer would derive from the
    // record for it right after the compartment was read; nothing for the
    // identity and where the record could not give it. Empty until noted.
    Odvozene Derived;
    size_t Size() const { return Values.size(); }
    const std::string& Column(size_t place) const { return (*Columns)[place]; }
    const TableValue* Find(std::string_view column) const;  // case ignored
    int Place(std::string_view column) const;               // case ignored; -1 for none
    // The row's ID, 0 when it has none.
    int64_t Id() const;
  };
  // By the name of the map the row was read with ("DREVINA.DB",
  // "NAVRH.DB/species thinning" ...).
  // A record keeps a row or a few: held in one block in the order of
  // their names, where a tree gave each its own.
  class RowsByMap {
   public:
    using Entry = std::pair<std::string, Radek>;
    using iterator = std::vector<Entry>::iterator;
    using const_iterator = std::vector<Entry>::const_iterator;
    iterator begin() { return rows_.begin(); }
    iterator end() { return rows_.end(); }
    const_iterator begin() const { return rows_.begin(); }
    const_iterator end() const { return rows_.end(); }
    size_t size() const { return rows_.size(); }
    bool empty() const { return rows_.empty(); }
    const_iterator find(std::string_view name) const {
      const auto it = LowerBound(name);
      return it != rows_.end() && it->first == name ? it : rows_.end();
    }
    iterator find(std::string_view name) {
      const auto it = rows_.begin() + (LowerBound(name) - rows_.cbegin());
      return it != rows_.end() && it->first == name ? it : rows_.end();
    }
    size_t count(std::string_view name) const { return find(name) == rows_.end() ? 0 : 1; }
    void insert_or_assign(std::string name, Radek row) {
      const auto at = LowerBound(name);
      if (at != rows_.end() && at->first == name) {
        rows_[size_t(at - rows_.cbegin())].second = std::move(row);
        return;
      }
      rows_.emplace(at, std::move(name), std::move(row));
    }

   private:
    const_iterator LowerBound(std::string_view name) const {
      return std::lower_bound(rows_.cbegin(), rows_.cend(), name,
                              [](const Entry& e, std::string_view n) { return std::string_view(e.first) < n; });
    }
    std::vector<Entry> rows_;
  };
  RowsByMap Rows;
  // The note rows of a stand (POR_POZN.DB) or a stand group (PS_POZN.DB),
  // in line order.
  std::vector<Radek> NoteLines;
};

// The rows kept for the record, or nil: a record made in the program, or
// a copy, which counts as new, has none.
const TZdrojoveRadky* KeptRows(const TObecnyLesniPrvek& record);
const TZdrojoveRadky::Radek* KeptRow(const TObecnyLesniPrvek& record, std::string_view mapName);

// Reading: the current row of the table, under the map's name.
void KeepReadRow(TObecnyLesniPrvek& record, std::string_view mapName, const Table& table);
// Reading: the current row of a note table as the record's next note line.
void KeepReadNoteRow(TObecnyLesniPrvek& record, const Table& table);
// Reading: notes what the writer would derive from the record and every
// record below it that keeps rows (a compartment once it is read whole).
void NoteDerivedValues(TObecnyLesniPrvek& record);

// Writing: the identity the record's row had under the map (0 for none).
int64_t KeptIdentity(const TObecnyLesniPrvek& record, std::string_view mapName);
// Writing: whether the record still gives for the column of the map's
// row what it gave when it was read; for every column of that row but
// the one excepted. False for a record without a row of the map.
bool KeptValueAsRead(TObecnyLesniPrvek& record, const KevFieldMap& map, std::string_view column);
bool KeptRowAsRead(TObecnyLesniPrvek& record, const KevFieldMap& map, std::string_view except = {});
// Writing: puts the stored value back into every column of the row being
// edited that the record has not changed since reading (see above). The
// row's identity and link are left as the row insert set them, unless the
// row has none.
void WriteKeptValues(TObecnyLesniPrvek& record, const KevFieldMap& map, Table& table);

}  // namespace sulka
