#include "forestdata/inventory/unit/unitsave.h"

#include <string>

#include "core/base/exceptions.h"
#include "forestdata/inventory/kev98/datamodule.h"
#include "forestdata/inventory/kev98/storedrows.h"
#include "forestdata/inventory/kev98/writer.h"
#include "forestdata/inventory/unit/lesnicelek.h"
#include "forestdata/records/model/records.h"
#include "platform/ui.h"
#include "tables/dataset.h"
#include "tables/field.h"
#include "tables/table.h"

namespace sulka {

namespace {

bool Editing(const Table& t) { return t.State() == DatasetState::Edit || t.State() == DatasetState::Insert; }

// Moves the table to the row of the identity among the rows it shows (its
// master's current row decides which).
bool MoveToId(Table& table, int32_t id) {
  if (!table.Active()) table.Open();
  Field& field = table.FieldByName("ID");
  for (table.First(); !table.Eof(); table.Next())
    if (!field.IsNull() && field.AsInteger() == id) return true;
  return false;
}

// The record above, through the collections between them.
template <class T>
T* OwnerOf(TObecnyLesniPrvek* record) {
  TElement* owner = record ? TObecnyLesniPrvek::FindOwnerOfClass(record, T::StaticClass()) : nullptr;
  return owner ? owner->As<T>() : nullptr;
}

std::string NotFound(TPorostniSkupina& g, const char* table) {
  return "Porostní skupina " + g.GetCeleOznaceni() + " nebyla v tabulce " + table +
         " nalezena; změny nebyly uloženy.";
}

void WriteGroup(TPorostniSkupina& g, TOvr98& dm, bool bezBarev) {
  auto* por = OwnerOf<TPorost>(&g);
  auto* dil = OwnerOf<TDilec>(por);
  auto* odd = OwnerOf<TOddeleni>(dil);
  if (!por || !dil || !odd) throw Exception(NotFound(g, "ODDELENI.DB"));
  if (!MoveToId(*dm.TB_ODD, odd->RId)) throw Exception(NotFound(g, "ODDELENI.DB"));
  if (!MoveToId(*dm.TB_DL, dil->RId)) throw Exception(NotFound(g, "DILEC.DB"));
  if (!MoveToId(*dm.TB_Porost, por->RId)) throw Exception(NotFound(g, "POROST.DB"));
  if (!MoveToId(*dm.TB_SK, g.RId)) throw Exception(NotFound(g, "PS.DB"));
  // The group's note row stands beside it; a group read without one gets it.
  // A note as it was read stays in its rows untouched.
  const bool noteAsRead = GroupNoteAsRead(g, bezBarev);
  if (!noteAsRead) {
    Table& note = *dm.TB_PS_POZN;
    if (!note.Active()) note.Open();
    note.First();
    if (KeptRows(g)) {
      // A group read with its note rows gets them written again as read
      // (their identities kept): the rows on disk go first, or every save
      // would add the note once more.
      while (!note.Eof()) dm.SmazRadek(note);
    } else if (note.IsEmpty()) {
      dm.PridejPoznamkuSkupiny();
    }
  }
  dm.TB_SK->Edit();
  UlozPolozkySkupiny_DB98(g, dm, bezBarev, !noteAsRead);
}

}  // namespace

void UlozUpraveneSkupiny(TLesniCelek& unit, const std::vector<TPorostniSkupina*>& groups) {
  if (groups.empty()) return;
  // Only Kev 98 tables are written: a unit read from any other kind would
  // have its folder taken for a Kev 98 source (and its tables upgraded).
  if (unit.GetTypDat() != kTypDatKev98)
    throw Exception("Záznamy tohoto druhu dat nelze ukládat; změny nebyly uloženy.");
  TOvr98* dm = unit.GetOvr98();
  if (!dm) throw Exception("Lesní celek nemá otevřený zdroj dat; změny nebyly uloženy.");
  Table* tables[] = {dm->TB_ODD, dm->TB_DL, dm->TB_Porost, dm->TB_SK, dm->TB_PS_POZN, dm->TB_ID};
  // The unit reads its compartments by walking ODDELENI.DB: the walk goes
  // on from where it stood.
  DatasetStateGuard keep(*dm->TB_ODD);
  const bool own = !dm->DB_zr98.InTransaction();
  if (own) dm->DB_zr98.StartTransaction();
  try {
    for (TPorostniSkupina* g : groups)
      if (g) WriteGroup(*g, *dm, unit.BezBarevnychSloupcu);
    for (Table* t : tables)
      if (t && Editing(*t)) t->Post();
    if (own) dm->DB_zr98.Commit();
  } catch (...) {
    for (Table* t : tables)
      if (t && Editing(*t)) t->Cancel();
    if (own) {
      try {
        dm->DB_zr98.Rollback();
      } catch (const std::exception& e) {
        // The save's own failure goes to the caller; this one is told beside it.
        Report(e.what(), MsgKind::Error);
      }
    }
    throw;
  }
  for (TPorostniSkupina* g : groups)
    if (g) g->BylEditovan = false;
}

}  // namespace sulka
