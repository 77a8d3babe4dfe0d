/*
 * Answers questions about a stand by setting a key range on a table and walking the rows inside
 * it. The forest type look-up ranks every row in its range and keeps the best match. The other
 * three share ForStandLevel, which narrows the table to one level of the stand's hierarchy and
 * passes each row to a collector that builds the text. All of them change the range and the
 * current row, so each creates a DatasetStateGuard on the open table before the first range is
 * set.
 */
#include "forestdata/codelists/codes/standlookups.h"

#include <exception>
#include <functional>
#include <vector>

#include "core/base/text.h"
#include "forestdata/codelists/util/routines.h"
#include "tables/dataset.h"
#include "tables/field.h"
#include "tables/table.h"

namespace sulka {

namespace {

// Changes A to Z only; the bytes of accented letters pass through as they are.
std::string AsciiLower(std::string_view text) {
  std::string s(text);
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// Runs the collector over the rows of the most specific level that has any:
// the stand, its sub-compartment, its compartment, else the whole unit.
// False when not even the unit has rows.
bool ForStandLevel(std::string_view odd, std::string_view dil, std::string_view por, Table& t,
                   const std::function<void(Table&)>& collect) {
  const std::string o(odd), d(dil), p(por);
  // Sets the range and tells whether it holds a row. The range stays set afterwards, and
  // collectAll relies on that. The last key runs from "-1" to "99999", so the rows of one level
  // are taken whatever their ID within those bounds.
  auto level = [&](const std::string& lo0, const std::string& lo1, const std::string& lo2, const std::string& hi1,
                   const std::string& hi2) {
    t.SetRangeText({lo0, lo1, lo2, "-1"}, {lo0, hi1, hi2, "99999"});
    t.First();
    return !t.Eof();
  };
  auto collectAll = [&] {
    for (t.First(); !t.Eof(); t.Next()) collect(t);
    return true;
  };
  // A wide probe over everything in the compartment; when it is empty the three narrower ranges
  // are skipped. For stand 12, B, a the order is 12/B/a, then 12/B with an empty third key, then
  // 12 with two empty keys, and last the unit's rows, stored under "0".
  if (level(o, "", "", "Z", "z")) {
    if (level(o, d, p, d, p)) return collectAll();
    if (level(o, d, "", d, "")) return collectAll();
    if (level(o, "", "", "", "")) return collectAll();
  }
  if (level("0", "", "", "", "")) return collectAll();
  return false;
}

void AddListItem(std::string& list, const std::string& item) {
  if (!list.empty()) list += "/";
  list += item;
}

}  // namespace

void FindPltForLt(std::string_view lt, std::string_view lesObl, std::string_view lesPodobl, std::string& plt,
                  Table* table) {
  // The table's texts only lose their blanks, so the case set here has to match theirs: forest
  // types in capitals, the sub-region in small letters.
  const std::string type = AsciiUpperCase(RemoveBlanks(lt));
  const std::string obl = RemoveBlanks(lesObl);
  const std::string sub = AsciiLower(RemoveBlanks(lesPodobl));
  plt.clear();
  if (type.empty() || obl.empty() || !table) return;
  try {
    if (!table->Active()) table->Open();
  } catch (const std::exception&) {
    // An unreadable table answers as one without the forest type.
    return;
  }
  DatasetStateGuard keep(*table);
  // The upper bound with "z" also admits longer types: "3K" takes in "3K1" as well, which the
  // weaker matches below need.
  table->SetRangeText({type, ""}, {type + "z", "999"});
  Field& ltCol = table->FieldByName("LT");
  Field& ploCol = table->FieldByName("PLO");
  Field& pltCol = table->FieldByName("PLT");
  // A higher rank is a better match, and 0 means none yet. An exact region counts for more than an
  // exact type: with type "3K" and region "10", a row "3K1" in "10" gets 3 and beats a row "3K" in
  // "10b", which gets 2. Among rows of equal rank the first is kept, except at 6, where a later
  // row replaces the earlier one.
  int rank = 0;
  for (table->First(); !table->Eof(); table->Next()) {
    const std::string rowLt = ltCol.AsString();
    const std::string ltNb = RemoveBlanks(rowLt);
    const std::string plo = RemoveBlanks(ploCol.AsString());
    auto take = [&](int r) {
      plt = pltCol.AsString();
      rank = r;
    };
    if (ltNb == type && plo == sub) take(6);
    if (rank < 6 && ltNb == type && plo == obl) take(5);
    if (rank < 5 && Contains(rowLt, type) && plo == sub) take(4);
    if (rank < 4 && Contains(rowLt, type) && plo == obl) take(3);
    if (rank < 3 && ltNb == type && Contains(plo, obl)) take(2);
    if (rank < 2 && Contains(rowLt, type) && Contains(plo, obl)) take(1);
  }
}

// Rows with an empty or "0" category add nothing, yet they still count as rows of their level, so
// the search does not move on to a wider one. If nothing was collected, the answer is "10". An
// exception from opening the table reaches the caller, unlike in FindPltForLt.
void GetKategorieVcetnePrekryvuZTabulky(std::string_view odd, std::string_view dil, std::string_view por,
                                        std::string& text, Table* table) {
  std::string list;
  if (table) {
    if (!table->Active()) table->Open();
    DatasetStateGuard keep(*table);
    ForStandLevel(odd, dil, por, *table, [&](Table& t) {
      const std::string k = RemoveBlanks(t.FieldByName("Kategorie").AsString());
      if (!k.empty() && k != "0") AddListItem(list, k);
    });
  }
  text = DistinctListItems(U'/', list);
  if (RemoveBlanks(text).empty()) text = "10";
}

void GetTextyZKategPorZTabulky(std::string_view odd, std::string_view dil, std::string_view por, std::string& text,
                               Table* table) {
  text.clear();
  if (!table) return;
  if (!table->Active()) table->Open();
  Field* note = table->FindField("Poznamka");
  if (!note) return;
  DatasetStateGuard keep(*table);
  ForStandLevel(odd, dil, por, *table, [&](Table&) {
    text += note->AsString();
    // Ends each note with ";" without doubling one already there: "a", "" and "b;" give "a;b;". An
    // empty note leaves a bare ";" only while the text is still empty.
    if (text.empty() || text.back() != ';') text += ";";
  });
}

// Works as the category look-up does, but has no default: when only empty or "0" values are met,
// the text stays empty.
void GetZvlStVcetnePrekryvuZTabulky(std::string_view odd, std::string_view dil, std::string_view por,
                                    std::string& text, Table* table) {
  std::string list;
  if (table) {
    if (!table->Active()) table->Open();
    DatasetStateGuard keep(*table);
    ForStandLevel(odd, dil, por, *table, [&](Table& t) {
      const std::string s = RemoveBlanks(t.FieldByName("Org_Uroven2").AsString());
      if (!s.empty() && s != "0") AddListItem(list, s);
    });
  }
  if (RemoveBlanks(list) == "0") list.clear();
  text = DistinctListItems(U'/', list);
}

}  // namespace sulka
