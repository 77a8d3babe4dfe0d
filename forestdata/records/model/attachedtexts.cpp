/*
 * Fills a record's protection codes, categories and free texts from the attached tables, either
 * from one table per kind or from a combined stand-category table; a global switch picks the path
 * for codes and texts alike. In both paths a table is opened and put in key order, a range is
 * narrowed to the record's level, and its rows are copied into the record or its stand. The table
 * cursor and range are shared state, so each loader here that sets a range also cancels it through
 * a scope guard. Changed values mostly set BylEditovan on the record or stand.
 */
#include "forestdata/records/model/attachedtexts.h"

#include <string>
#include <vector>

#include "core/base/strutil.h"
#include "core/base/text.h"
#include "forestdata/codelists/codes/ciselnik.h"
#include "forestdata/codelists/codes/standlookups.h"
#include "forestdata/codelists/util/routines.h"
#include "forestdata/records/model/recordhelpers.h"
#include "forestdata/records/model/records.h"
#include "forestdata/records/model/switches.h"
#include "platform/questions.h"
#include "platform/ui.h"
#include "tables/field.h"
#include "tables/table.h"

namespace sulka {

// True reads one table per kind of protection, false reads the combined table; LoadOchrPrir and
// AddOchrPrirTexts both test it, so codes and texts come from the same source.
bool DoplnovatKtgZvlOchrZeSamostTabulek = true;
// Set when the user answers yes for all records; LoadOchrPrirFromKategPor then takes computed
// values without asking, for every later record while it stays true.
bool OchrPrirAnoVsem = false;

using records::AsRecord;
using records::CodeTableOf;
using records::OwnerOf;
using records::SetStandText;
using records::StandText;

namespace {

// A plain substring test: a text that is part of a longer one counts as present, and an empty part
// is found in any text.
bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// The table open and ordered by its key columns, which its ranges need.
Table* Ready(Table* t, std::string_view keyColumns) {
  if (!t) return nullptr;
  if (!t->Active()) t->Open();
  // The comparison ignores letter case, so the index is set only when the column list really
  // differs. Range needs this order, because its key values are matched to the index columns by
  // position.
  if (AsciiUpperCase(t->IndexFieldNames()) != AsciiUpperCase(keyColumns)) t->SetIndexFieldNames(keyColumns);
  return t;
}

constexpr std::string_view kAreaKey = "ODDELENI;DILEC;POROST;PSKBzlJp;ID";
constexpr std::string_view kStandKey = "ODDELENI;DILEC;POROST;ID";
constexpr std::string_view kCombinedKey = "ODD;DIL;POR;ID";

// Narrows the table to the rows with exactly this key and puts the cursor on the first one. The
// key must have one value for each index column before ID; the ID bounds are added here, so {12,
// A, 3} becomes {12, A, 3, -1} to {12, A, 3, 99999}. The range stays applied even when it is
// empty.
bool Range(Table* t, std::vector<std::string> key) {
  std::vector<std::string> hi = key;
  key.push_back("-1");
  hi.push_back("99999");
  t->SetRangeText(key, hi);
  t->First();
  return !t->Eof();
}

// Where the record stands: compartment number, sub-compartment and stand keys.
struct TextPlace {
  int32_t odd = 0;
  std::string dil, por;
};

// A missing owner leaves 0 or an empty key, which steers the search to a higher level: a record
// without a compartment gets number 0 and so lands on the unit's rows. A stand passed in directly
// supplies its own key instead of looking for an owning stand.
TextPlace PlaceOf(TObecnyLesniPrvek* r) {
  TextPlace p;
  if (auto* o = OwnerOf<TOddeleni>(r)) p.odd = o->GetODD();
  if (auto* d = OwnerOf<TDilec>(r)) p.dil = d->GetDIL();
  if (auto* s = r->Is<TPorost>() ? r->As<TPorost>() : OwnerOf<TPorost>(r)) p.por = s->GetPOR();
  return p;
}

std::string Text(Table* t, std::string_view field) { return t->FieldByName(field).AsString(); }
int32_t Int(Table* t, std::string_view field) { return DigitsToInt(Text(t, field)); }

// Cancels the range a locator left when the loader is done, whatever happens.
struct RangeCancel {
  Table* t;
  ~RangeCancel() {
    if (t && t->Active()) t->CancelRange();
  }
};

}  // namespace

bool LocateAttachedRowsByKey(int32_t odd, std::string_view dil, std::string_view por, Table* table,
                             std::string_view elementKey) {
  const std::string o = std::to_string(odd), d(dil), p(por), k(elementKey);
  // The order runs from the most specific key to the least, and the short circuit stops at the
  // first level with rows, keeping its range. For compartment 12, A, 3 and element 4 the tries are
  // 12/A/3/4, 12/A/3, 12/A, 12 and finally 0. Levels are not merged: one row at the element hides
  // all rows above it.
  return Range(table, {o, d, p, k}) || Range(table, {o, d, p, ""}) || Range(table, {o, d, "", ""}) ||
         Range(table, {o, "", "", ""}) || Range(table, {"0", "", "", ""});
}

bool LocateAttachedRows(TLesniPlosnyPrvek* record, Table* table) {
  const TextPlace p = PlaceOf(record);
  return LocateAttachedRowsByKey(p.odd, p.dil, p.por, table, record->AttachedKey());
}

bool LocateStandRows(int32_t odd, std::string_view dil, std::string_view por, Table* table) {
  const std::string o = std::to_string(odd), d(dil), p(por);
  return Range(table, {o, d, p}) || Range(table, {o, d, ""}) || Range(table, {o, "", ""}) ||
         Range(table, {"0", "", ""});
}

// Blanks are removed because RowApplies strips them from the table's side before comparing the
// two.
std::string TPorostniSkupina::AttachedKey() { return RemoveBlanks(psk_); }
// The number of the piece of land as decimal text. A record of none of the three kinds gets an
// empty key, the same value that marks the rows of a stand or a higher level.
std::string TLesniPlosnyNeporostniPrvek::AttachedKey() {
  if (auto* b = As<TBezlesi>()) return std::to_string(b->GetBZL());
  if (auto* j = As<TJinyPozemek>()) return std::to_string(j->GetJP());
  if (auto* o = As<TOstatni>()) return std::to_string(o->GetOST());
  return std::string();
}

// ---------------------------------------------------------------------------
// Separate tables: codes

namespace {

struct CodeColumns {
  CodeTable table;
  const char* code;
  const char* zone;  // nil for the kinds without a zone
  // True when all rows of the range count and their codes are joined; false when only the first
  // row is read.
  bool list;
};

// Null for a table that holds no protection codes, which makes LoadCodeFromTable return without
// touching the record. The array is static, so the returned pointer stays valid.
const CodeColumns* ColumnsOf(CodeTable t) {
  static const CodeColumns kinds[] = {
      {CodeTable::Tb_PorPO, "PO_KOD", nullptr, false},      {CodeTable::Tb_PorPP, "PP_KOD", nullptr, false},
      {CodeTable::Tb_PorPR, "PR_KOD", nullptr, false},      {CodeTable::Tb_PorSCHU, "SCHU_KOD", nullptr, false},
      {CodeTable::Tb_PorNP, "NP_KOD", "NP_Z_KOD", false},   {CodeTable::Tb_PorCHKO, "CHKO_KOD", "CHKO_Z_KOD", false},
      {CodeTable::Tb_PorEVL, "EVL_KOD", nullptr, true},     {CodeTable::Tb_PorNPP, "NPP_KOD", nullptr, true},
      {CodeTable::Tb_PorNPR, "NPR_KOD", nullptr, true},
  };
  for (const CodeColumns& k : kinds)
    if (k.table == t) return &k;
  return nullptr;
}

}  // namespace

// Replaces the record's codes of one kind with those of the most specific level that has rows. A
// table that exists but has no row for the record clears the code, unlike a missing table, which
// changes nothing.
void TLesniPlosnyPrvek::LoadCodeFromTable(CodeTable t) {
  const CodeColumns* kind = ColumnsOf(t);
  // A unit whose data has no such table keeps the codes it has: nothing
  // says they are gone.
  Table* table = kind ? Ready(CodeTableOf(this, t), kAreaKey) : nullptr;
  if (!table) return;
  RangeCancel cancel{table};
  const bool found = LocateAttachedRows(this, table);
  const std::string name = kind->code;
  if (kind->list) {
    std::string codes;
    // When no level had rows the last, empty range is still applied, so the loop adds nothing and
    // the list is emptied.
    for (table->First(); !table->Eof(); table->Next()) {
      if (!codes.empty()) codes += "/";
      codes += std::to_string(Int(table, kind->code));
    }
    // Cuts the four characters of "_KOD" off the column name to build the property name: "EVL_KOD"
    // gives "EVL" and then "EVL_KODLom".
    const std::string lom = name.substr(0, name.size() - 4) + "_KODLom";
    const std::string before = GetPropertyText(lom);
    SetPropertyText(lom, codes);
    // Both sides are read back through the property, so codes that merely come in another notation
    // than the property returns do not mark the record as edited.
    if (GetPropertyText(lom) != before) BylEditovan = true;
    return;
  }
  const int32_t code = found ? Int(table, kind->code) : 0;
  const int32_t zone = found && kind->zone ? Int(table, kind->zone) : 0;
  // Code and zone are packed into one number to compare them together: code 12 with zone 3 gives
  // 1203. It must be taken before the properties are set below.
  const int32_t before = GetPropertyInteger(name) * 100 + (kind->zone ? GetPropertyInteger(kind->zone) : 0);
  SetPropertyInteger(name, code);
  if (kind->zone) SetPropertyInteger(kind->zone, zone);
  if (code * 100 + zone != before) BylEditovan = true;
}

// Each table is searched on its own, so one kind may come from the record's own rows while another
// is inherited from the stand or the unit.
void LoadOchrPrirFromSeparateTables(TLesniPlosnyPrvek* record) {
  for (CodeTable t : {CodeTable::Tb_PorPO, CodeTable::Tb_PorPP, CodeTable::Tb_PorPR, CodeTable::Tb_PorSCHU,
                      CodeTable::Tb_PorEVL, CodeTable::Tb_PorNPR, CodeTable::Tb_PorNPP, CodeTable::Tb_PorNP,
                      CodeTable::Tb_PorCHKO})
    record->LoadCodeFromTable(t);
}

// ---------------------------------------------------------------------------
// Separate tables: texts

namespace {

// Appends the text and a blank unless the text is there already; true when
// it was appended.
bool AppendOnce(std::string& to, const std::string& text) {
  if (Contains(to, text)) return false;
  to += text;
  to += ' ';
  return true;
}

// An empty element column marks a row that belongs to the stand or something above it, so its text
// goes to the stand and not to the single element.
bool RowOfStandOrHigher(Table* t) { return RemoveBlanks(Text(t, "PSKBzlJp")).empty(); }

}  // namespace

// Takes the text of the first row only, where Range left the cursor. Several elements of a stand
// can inherit the same row; AppendOnce keeps its text from being repeated in the stand.
void TLesniPlosnyPrvek::AddTextFromTable(CodeTable t) {
  Table* table = Ready(CodeTableOf(this, t), kAreaKey);
  if (!table) return;
  RangeCancel cancel{table};
  if (!LocateAttachedRows(this, table)) return;
  const std::string text = Text(table, "TEXT");
  if (text.empty()) return;
  if (RowOfStandOrHigher(table)) {
    if (TPorost* p = GetOwnerPorost()) {
      std::string all = StandText(p);
      if (AppendOnce(all, text)) SetStandText(p, all);
      p->BylEditovan = true;
    }
  } else if (auto* s = As<TPorostniSkupina>()) {
    if (AppendOnce(s->PSK_TEXT, text)) s->BylEditovan = true;
  }
}

void TLesniPlosnyPrvek::AddAllTextsFromTable(CodeTable t) {
  Table* table = Ready(CodeTableOf(this, t), kAreaKey);
  if (!table) return;
  RangeCancel cancel{table};
  // The answer is not needed: without a match the range is empty and the loop below does not run.
  LocateAttachedRows(this, table);
  TPorost* p = GetOwnerPorost();
  // Stand-level texts are gathered in this copy and written back once after the loop.
  std::string all = p ? StandText(p) : std::string();
  bool standLevel = false;
  for (table->First(); !table->Eof(); table->Next()) {
    const std::string text = Text(table, "TEXT");
    // A range holds rows of a single level, so the value left by the last row is valid for all of
    // them. It is set before the test for an empty text for that reason.
    standLevel = RowOfStandOrHigher(table);
    if (text.empty()) continue;
    if (standLevel) {
      AppendOnce(all, text);
    } else if (auto* s = As<TPorostniSkupina>()) {
      if (AppendOnce(s->PSK_TEXT, text)) s->BylEditovan = true;
    }
  }
  if (standLevel && p) {
    SetStandText(p, all);
    p->BylEditovan = true;
  }
}

// The kinds that allow one code per record take one text; EVL, NPP and NPR, whose codes form
// lists, take the texts of all their rows.
void AddOchrPrirTextsFromSeparateTables(TLesniPlosnyPrvek* record) {
  for (CodeTable t : {CodeTable::Tb_PorPO, CodeTable::Tb_PorPP, CodeTable::Tb_PorPR, CodeTable::Tb_PorSCHU,
                      CodeTable::Tb_PorNP, CodeTable::Tb_PorCHKO})
    record->AddTextFromTable(t);
  for (CodeTable t : {CodeTable::Tb_PorEVL, CodeTable::Tb_PorNPP, CodeTable::Tb_PorNPR})
    record->AddAllTextsFromTable(t);
}

// ---------------------------------------------------------------------------
// The stand's own tables

namespace {

// The column's values of the stand's rows joined by "/"; nothing when the
// table is missing.
bool StandColumn(TPorost* p, CodeTable t, std::string_view column, std::string& joined) {
  Table* table = Ready(CodeTableOf(p, t), kStandKey);
  if (!table) return false;
  RangeCancel cancel{table};
  const TextPlace place = PlaceOf(p);
  LocateStandRows(place.odd, place.dil, place.por, table);
  joined.clear();
  for (table->First(); !table->Eof(); table->Next()) {
    if (!joined.empty()) joined += "/";
    joined += Text(table, column);
  }
  return true;
}

void AddStandTexts(TPorost* p, CodeTable t) {
  Table* table = Ready(CodeTableOf(p, t), kStandKey);
  if (!table) return;
  RangeCancel cancel{table};
  const TextPlace place = PlaceOf(p);
  LocateStandRows(place.odd, place.dil, place.por, table);
  const std::string before = StandText(p);
  std::string all = before;
  for (table->First(); !table->Eof(); table->Next()) {
    const std::string text = Text(table, "TEXT");
    if (text.empty() || !Contains(all, text)) {
      all += text;
      all += ' ';
    }
  }
  if (all != before) {
    SetStandText(p, all);
    p->BylEditovan = true;
  }
}

}  // namespace

// Falls back to "10" both when there are no rows and when the table is missing, since the answer
// of StandColumn is ignored here.
std::string TPorost::GetKategorieFromTable() {
  std::string joined;
  StandColumn(this, CodeTable::Tb_PorKtg, "KTG", joined);
  return joined.empty() ? std::string("10") : joined;
}

std::string TPorost::GetZvlStFromTable() {
  std::string joined;
  StandColumn(this, CodeTable::Tb_PorZvl, "ZVL_KOD", joined);
  return joined;
}

void TPorost::SyncKategorieFromTable() {
  // Without the table the stand keeps its categories rather than falling
  // back to the default one.
  std::string joined;
  if (!StandColumn(this, CodeTable::Tb_PorKtg, "KTG", joined)) return;
  if (joined.empty()) joined = "10";
  // The setter is called only on a real difference, so an unchanged stand is not rewritten.
  if (joined != GetKategorie1MN()->GetKategorieVcetnePrekryvu()) GetKategorie1MN()->SetNovaKategorieVcetnePrekryvu(joined);
}

// There is no default as with the categories: a table without rows for the stand passes an empty
// text on, while a missing table leaves the stand as it is.
void TPorost::SyncZvlStFromTable() {
  std::string joined;
  if (!StandColumn(this, CodeTable::Tb_PorZvl, "ZVL_KOD", joined)) return;
  if (joined != GetZvlStMN()->GetZvlStVcetnePrekryvu()) GetZvlStMN()->SetNovaZvlStVcetnePrekryvu(joined);
}

void TPorost::AddTextsFromKtgTable() { AddStandTexts(this, CodeTable::Tb_PorKtg); }
void TPorost::AddTextsFromZvlTable() { AddStandTexts(this, CodeTable::Tb_PorZvl); }

// ---------------------------------------------------------------------------
// The combined stand-category table

std::string TPorost::GetKategorieVcetnePrekryvu_zTabulkyPorostu() {
  if (!records::CodeListsOf(this)) return std::string();
  const TextPlace p = PlaceOf(this);
  std::string text;
  GetKategorieVcetnePrekryvuZTabulky(std::to_string(p.odd), p.dil, p.por, text, CodeTableOf(this, CodeTable::Tb_PorKtg1));
  return text;
}

std::string TPorost::GetZvlStVcetnePrekryvu_zTabulkyPorostu() {
  if (!records::CodeListsOf(this)) return std::string();
  const TextPlace p = PlaceOf(this);
  std::string text;
  GetZvlStVcetnePrekryvuZTabulky(std::to_string(p.odd), p.dil, p.por, text, CodeTableOf(this, CodeTable::Tb_PorKtg1));
  return text;
}

std::string TPorost::GetTexty_Z_KategPor() {
  if (!records::CodeListsOf(this)) return std::string();
  const TextPlace p = PlaceOf(this);
  std::string text;
  GetTextyZKategPorZTabulky(std::to_string(p.odd), p.dil, p.por, text, CodeTableOf(this, CodeTable::Tb_PorKtg1));
  return text;
}

namespace {

// Element picks the rows whose PskBzlJp equals the record's key, Stand those where it is empty.
// The column is not part of the combined table's index, so a stand's range mixes both sorts and
// the rows have to be filtered one by one.
enum class Mode { Element, Stand };

// Applies the rows of the range; answers whether a row matched the element.
using RowsFn = bool (*)(Table*, Mode, TLesniPlosnyPrvek*);

bool RowApplies(Table* t, Mode mode, TLesniPlosnyPrvek* r) {
  const std::string part = RemoveBlanks(Text(t, "PskBzlJp"));
  return mode == Mode::Element ? part == r->AttachedKey() : part.empty();
}

// Copies codes from the matching rows. Kinds with a single code are overwritten, so the last row
// wins, while NPR, NPP and EVL add each code to a list. The caller must therefore clear the old
// values first.
bool ApplySpecOchrRows(Table* t, Mode mode, TLesniPlosnyPrvek* r) {
  if (!t->FindField("SpecOchr")) return false;
  bool matched = false;
  for (t->First(); !t->Eof(); t->Next()) {
    const std::string code = RemoveBlanks(Text(t, "SpecOchr"));
    if (code.empty() || !RowApplies(t, mode, r)) continue;
    // Only the element pass reports a match; it tells SearchKategPor not to apply the stand's rows
    // as well.
    if (mode == Mode::Element) matched = true;
    const int32_t value = DigitsToInt(code);
    const int32_t zone = Int(t, "ZONA");
    std::string kind = RemoveBlanks(Text(t, "ochrPrir"));
    if (kind.empty()) {
      // The older rows give the kind by the organisation-level number.
      switch (DigitsToInt(RemoveBlanks(Text(t, "Org_Uroven2")))) {
        case 1: case 2: case 3: case 4: kind = "NP"; break;
        case 5: case 6: case 7: case 8: kind = "CHKO"; break;
        case 10: kind = "NPR"; break;
        case 11: kind = "PR"; break;
        case 12: kind = "NPP"; break;
        case 13: kind = "PP"; break;
        case 55: kind = "EVL"; break;
        case 56: kind = "PO"; break;
        case 57: kind = "SCHU"; break;
        default: break;
      }
    }
    if (kind == "CHKO") {
      r->CHKO_Z_KOD = zone;
      r->CHKO_KOD = value;
    } else if (kind == "NP") {
      r->NP_Z_KOD = zone;
      r->NP_KOD = value;
    } else if (kind == "NPR") {
      r->GetNPR_KODmn()->AddCislo(code);
    } else if (kind == "NPP") {
      r->GetNPP_KODmn()->AddCislo(code);
    } else if (kind == "EVL") {
      r->GetEVL_KODmn()->AddCislo(code);
    } else if (kind == "PR") {
      r->PR_KOD = value;
    } else if (kind == "PP") {
      r->PP_KOD = value;
    } else if (kind == "PO") {
      r->PO_KOD = value;
    } else if (kind == "SCHU") {
      r->SCHU_KOD = value;
    }
  }
  return matched;
}

// Puts two blanks before the note, whereas AppendOnce puts one blank after the text. A note
// already contained is not added, so a repeated run does not lengthen the text.
bool AppendNote(std::string& to, const std::string& note) {
  if (Contains(to, note)) return false;
  to += "  ";
  to += note;
  return true;
}

bool ApplyPoznamkaRows(Table* t, Mode mode, TLesniPlosnyPrvek* r) {
  if (!t->FindField("Poznamka")) return false;
  bool matched = false;
  for (t->First(); !t->Eof(); t->Next()) {
    const std::string note = Text(t, "Poznamka");
    if (note.empty() || !RowApplies(t, mode, r)) continue;
    if (mode == Mode::Element) {
      // Counts as a match even if the note is already in the text, so a second run does not fall
      // through to the stand's notes.
      matched = true;
      if (auto* n = r->As<TLesniPlosnyNeporostniPrvek>())
        AppendNote(n->VYUZITI, note);
      else if (auto* s = r->As<TPorostniSkupina>())
        AppendNote(s->PSK_TEXT, note);
      else
        Report("Chyba u plošného prvku");
    } else if (TPorost* p = r->GetOwnerPorost()) {
      std::string all = StandText(p);
      if (AppendNote(all, note)) SetStandText(p, all);
    }
  }
  return matched;
}

// The level search of the combined table with the rows' applier.
void SearchKategPor(TLesniPlosnyPrvek* r, Table* t, RowsFn apply) {
  const TextPlace p = PlaceOf(r);
  const std::string odd = std::to_string(p.odd);
  // The fallback to the rows of the whole unit, used when the compartment has no rows or none of
  // them lies on the record's path.
  auto unit = [&] {
    if (Range(t, {"0", "", ""})) apply(t, Mode::Stand, r);
  };
  // A first wide range asks whether the compartment has any rows at all; if not, the narrower
  // searches are skipped.
  t->SetRangeText({odd, "", "", "-1"}, {odd, "Z", "z", "99999"});
  t->First();
  if (t->Eof()) return unit();
  if (Range(t, {odd, p.dil, p.por})) {
    // The element's own rows replace the stand's instead of adding to them. Once the stand has
    // rows in the table, the levels above it are not consulted, even if neither pass finds a row
    // to apply.
    if (!apply(t, Mode::Element, r)) apply(t, Mode::Stand, r);
  } else if (Range(t, {odd, p.dil, ""}) || Range(t, {odd, "", ""})) {
    apply(t, Mode::Stand, r);
  } else {
    // Reached when the compartment has rows only for other stands or sub-compartments, for example
    // rows for 12/B when the record is in 12/A.
    unit();
  }
}

}  // namespace

void LoadOchrPrirFromKategPor(TLesniPlosnyPrvek* record, bool ask) {
  // Without the table nothing is known about the designations: the record
  // keeps those it has.
  Table* t = Ready(CodeTableOf(record, CodeTable::Tb_PorKtg1), kCombinedKey);
  if (!t) return;
  const std::string old = record->GetOCHR_PRIR();
  // Needed because the appliers only add or overwrite: a code whose row is gone would otherwise
  // stay. The old text has to be read before this.
  record->ClearOchrPrir();
  {
    // The inner block ends the range before the dialog opens, so the table is not left filtered
    // while messages are processed.
    RangeCancel cancel{t};
    SearchKategPor(record, t, &ApplySpecOchrRows);
  }
  const std::string computed = record->GetOCHR_PRIR();
  if (computed != old) record->BylEditovan = true;
  // The computed value stands without a question when the user has said yes for all, when there
  // was nothing before, when nothing changed, or when the caller does not want to ask.
  if (OchrPrirAnoVsem || old.empty() || old == computed || !ask) return;
  TdotazF1 question;
  question.Caption = "Dotaz na změnu .";
  question.Line1 = "Vypočtená hodnota ochrany přírody je jiná než hodnota na obrazovce. Má se změnit?";
  question.Line2 = "Původní hodnota  :" + old;
  question.Line3 = "Vypočtená hodnota:" + computed;
  question.ShowForAll = true;
  question.ShowModal();
  MessagePump().ProcessMessages();
  if (question.Answer) {
    if (question.ForAll) OchrPrirAnoVsem = true;
    return;
  }
  // The answer was no: the codes were already replaced above, so the former value is set again
  // from its saved text.
  record->SetOCHR_PRIR(old);
}

void AddPoznamkyFromKategPor(TLesniPlosnyPrvek* record) {
  TPorost* p = record->GetOwnerPorost();
  const std::string before = p ? StandText(p) : std::string();
  Table* t = Ready(CodeTableOf(record, CodeTable::Tb_PorKtg1), kCombinedKey);
  if (!t) return;
  {
    RangeCancel cancel{t};
    SearchKategPor(record, t, &ApplyPoznamkaRows);
  }
  if (p && StandText(p) != before) record->BylEditovan = true;
}

// Adds the items missing from the stand's text, both being lists separated by ";". The text gets a
// leading ";" for the duration, so that whole items are compared and "AB" does not hide "A". With
// text "A;B;" and items "B;C" the working text is ";A;B;", B is skipped, C is added, and "A;B;C;"
// is stored.
void TPorost::AddTextyZKategPor() {
  std::string items = GetTexty_Z_KategPor();
  if (items.empty()) return;
  std::string text = StandText(this);
  if (!text.empty() && text[0] != ';') text = ";" + text;
  while (!items.empty()) {
    auto [item, rest] = SplitAtFirst(items, ";");
    items = rest;
    if (Contains(text, ";" + item + ";")) continue;
    // An empty text starts with the separator too, so that the first item added can be recognised
    // if it comes again.
    if (text.empty()) text = ";";
    if (text.back() != ';') text += ';';
    text += item;
    text += ';';
  }
  if (!text.empty() && text[0] == ';') text.erase(0, 1);
  SetStandText(this, text);
}

// The ask flag matters only for the combined table; the separate tables replace the codes without
// a question.
void LoadOchrPrir(TLesniPlosnyPrvek* record, bool ask) {
  if (DoplnovatKtgZvlOchrZeSamostTabulek)
    LoadOchrPrirFromSeparateTables(record);
  else
    LoadOchrPrirFromKategPor(record, ask);
}

void AddOchrPrirTexts(TLesniPlosnyPrvek* record) {
  if (DoplnovatKtgZvlOchrZeSamostTabulek)
    AddOchrPrirTextsFromSeparateTables(record);
  else
    AddPoznamkyFromKategPor(record);
}

// Goes through the stand's groups and its three kinds of non-stand land. The casts give the four
// collections one common pointer type for the list. Questions are allowed, so in combined mode the
// user may be asked once for each differing record until answering yes for all.
void TPorost::LoadOchrPrirAll() {
  for (TLesniMnozina* m : {static_cast<TLesniMnozina*>(GetPorostniSkupinaMN()),
                           static_cast<TLesniMnozina*>(GetBezlesiMN()),
                           static_cast<TLesniMnozina*>(GetJinyPozemekMN()),
                           static_cast<TLesniMnozina*>(GetOstatniMN())})
    for (int i = 0; i < m->GetCount(); ++i)
      if (auto* r = AsRecord<TLesniPlosnyPrvek>(m->GetElement(i))) LoadOchrPrir(r, true);
}

}  // namespace sulka
