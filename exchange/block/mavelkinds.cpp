/*
 * Keeps the catalogue of object kinds and loads it from the symbol set's dBASE table. Setting
 * DBFPath reads the whole table into temporary objects, then replaces the children and sorts the
 * kinds by type letter into the lists B, L and P. A search runs in one of those lists, and its
 * result, including none, is copied up as the current kind of the whole list. The class
 * definitions expose all this as properties, and RegisterMavelKindModule makes the classes known.
 */
#include "exchange/block/mavelkinds.h"

#include <filesystem>
#include <vector>

#include "core/base/numtext.h"
#include "core/base/paths.h"
#include "core/base/text.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/owned.h"
#include "core/files/objectloader.h"
#include "platform/ui.h"
#include "tables/dbase/dbffile.h"

namespace sulka {

namespace {
const char* const kUnit = "C_MavelDruhy";
}  // namespace

SULKA_DEFINE_CLASS(TMavelDruh, kUnit) {
  using C = TMavelDruh;
  b.Integer<&C::Znacka, &C::Znacka>("Znacka");
  b.Integer<&C::KOD, &C::KOD>("KOD");
  b.Integer<&C::Barva, &C::Barva>("Barva");
  b.Char<&C::Typ, &C::Typ>("Typ");
  b.Integer<&C::Zaloha, &C::Zaloha>("Zaloha");
  b.String<&C::Trida, &C::Trida>("Trida");
}

SULKA_DEFINE_CLASS(TMavelDruhCollection, kUnit) {
  using C = TMavelDruhCollection;
  b.Object<TMavelDruh, &C::GetActualDruh, &C::SetActualDruh>("ActualDruh");
  b.String<&C::GetActualDruhName>("ActualDruhName").Never();
  b.Integer<&C::GetActualDruhKod>("ActualDruhKod").Never();
  // The two Find properties have a setter but no getter. Assigning one runs a search, and the
  // result is read from ActualDruh.
  b.Integer<nullptr, &C::SetFindDruhKod>("FindDruhKod").Never();
  b.String<nullptr, &C::SetFindDruhName>("FindDruhName").Never();
}

SULKA_DEFINE_CLASS(TMavelDruhy, kUnit) {
  using C = TMavelDruhy;
  // The setter behind this property does more than store the text: outside the reading of an
  // object file it reloads all the kinds.
  b.String<&C::GetDBFPath, &C::SetDBFPath>("DBFPath");
  b.Object<TMavelDruhCollection, &C::GetB>("B").Never();
  b.Object<TMavelDruhCollection, &C::GetL>("L").Never();
  b.Object<TMavelDruhCollection, &C::GetP>("P").Never();
  b.Integer<nullptr, &C::SetFindBDruhKod>("FindBDruhKod").Never();
  b.String<nullptr, &C::SetFindBDruhName>("FindBDruhName").Never();
  b.Integer<nullptr, &C::SetFindLDruhKod>("FindLDruhKod").Never();
  b.String<nullptr, &C::SetFindLDruhName>("FindLDruhName").Never();
}

// ---------------------------------------------------------------------------
// A list of kinds

std::string TMavelDruhCollection::GetActualDruhName() const {
  const TMavelDruh* kind = GetActualDruh();
  return kind ? kind->GetName() : " ";
}

// A result of 0 is ambiguous, as a kind whose code in the table is not a number also gets KOD 0.
int32_t TMavelDruhCollection::GetActualDruhKod() const {
  const TMavelDruh* kind = GetActualDruh();
  return kind ? kind->KOD : 0;
}

// The class check is needed because children need not be kinds: in a TMavelDruhy the type lists
// sit among them. If a code occurs twice, the first one wins.
TMavelDruh* TMavelDruhCollection::KindOfCode(int32_t code) const {
  for (TElement* c : Children())
    if (c && c->InheritsFrom(TMavelDruh::StaticClass()) && static_cast<TMavelDruh*>(c)->KOD == code)
      return static_cast<TMavelDruh*>(c);
  return nullptr;
}

TMavelDruh* TMavelDruhCollection::KindOfName(const std::string& name) const {
  for (TElement* c : Children())
    if (c && c->InheritsFrom(TMavelDruh::StaticClass()) && SameTextUpper(c->GetName(), name))
      return static_cast<TMavelDruh*>(c);
  return nullptr;
}

// A code that is not found clears the current kind rather than keeping the previous one.
void TMavelDruhCollection::SetFindDruhKod(int32_t code) { SetActualDruh(KindOfCode(code)); }

void TMavelDruhCollection::SetFindDruhName(const std::string& name) { SetActualDruh(KindOfName(name)); }

// ---------------------------------------------------------------------------
// The object-kind list

std::string TMavelDruhy::TableFileOf(const std::string& folder) {
  std::string path = folder;
  IncludeBackslash(path);
  return path + "znacky.dbf";
}

// Looks for a child list of exactly this name and adds one if there is none, so even a plain GetB
// can change the element tree. The new list belongs to this object as its child.
TMavelDruhCollection* TMavelDruhy::TypeList(const char* name) {
  for (TElement* c : Children())
    if (c && c->InheritsFrom(TMavelDruhCollection::StaticClass()) && c->GetName() == name)
      return static_cast<TMavelDruhCollection*>(c);
  auto* list = new TMavelDruhCollection();
  list->SetName(name);
  SetNextElement(list);
  return list;
}

void TMavelDruhy::TakeCurrentOf(TMavelDruhCollection* list) { SetActualDruh(list->GetActualDruh()); }

// Finding code 12 makes that kind current both in B and in the whole list; if B has no such code,
// both end up with none. The current kind of L is not touched.
void TMavelDruhy::SetFindBDruhKod(int32_t code) {
  GetB()->SetFindDruhKod(code);
  TakeCurrentOf(GetB());
}

void TMavelDruhy::SetFindBDruhName(const std::string& name) {
  GetB()->SetFindDruhName(name);
  TakeCurrentOf(GetB());
}

void TMavelDruhy::SetFindLDruhKod(int32_t code) {
  GetL()->SetFindDruhKod(code);
  TakeCurrentOf(GetL());
}

void TMavelDruhy::SetFindLDruhName(const std::string& name) {
  GetL()->SetFindDruhName(name);
  TakeCurrentOf(GetL());
}

void TMavelDruhy::SetDBFPath(const std::string& path) {
  // The folder is stored before any check, so GetDBFPath returns it even when the table could not
  // be loaded.
  dbfPath_ = path;
  // The kinds come with the object file; the table may be elsewhere now.
  if (AssigningFromObjectFile()) return;
  // The unexpanded name goes into the message, while the expanded and resolved one is used to open
  // the file.
  const std::string file = TableFileOf(path);
  const std::string onDisk = ResolvePath(ExpandPath(file));
  std::error_code ec;
  if (!std::filesystem::is_regular_file(onDisk, ec)) {
    Report("Soubor " + file + " asi neexistuje... nelze načíst druhy z Mavelu", MsgKind::Warning);
    return;
  }
  DbfTable table;
  std::string error;
  if (!table.Load(onDisk, error)) {
    Report(error + "... nelze načíst druhy z Mavelu", MsgKind::Warning);
    return;
  }
  // Columns are found by name, so their order in the table does not matter.
  const int name = table.FieldIndex("NAZEV");
  const int code = table.FieldIndex("KOD_OBJEKT");
  const int colour = table.FieldIndex("DISP_BARVA");
  const int symbol = table.FieldIndex("DISP_ZNAC");
  const int type = table.FieldIndex("TYP_OBJEKT");
  const int kindClass = table.FieldIndex("TRIDA");
  const int reserve = table.FieldIndex("REZERVA");
  // Read whole before anything is replaced.
  std::vector<Owned<TMavelDruh>> kinds;
  kinds.reserve(static_cast<size_t>(table.RecordCount()));
  // Table records are numbered from 1, so the last one equals RecordCount.
  for (int rec = 1; rec <= table.RecordCount(); ++rec) {
    Owned<TMavelDruh> kind(new TMavelDruh());
    kind->SetName(table.GetText(rec, name));
    // Text that is not a number becomes 0 here and in the other numeric columns, so a bad cell
    // does not stop the load.
    kind->KOD = StrToIntDef(table.GetText(rec, code), 0);
    kind->Barva = StrToIntDef(table.GetText(rec, colour), 0);
    kind->Znacka = StrToIntDef(table.GetText(rec, symbol), 0);
    const std::string letter = table.GetText(rec, type);
    // Only the first character counts, and an empty cell gives a zero character, which belongs to
    // none of the type lists.
    kind->Typ = letter.empty() ? '\0' : letter[0];
    kind->Trida = table.GetText(rec, kindClass);
    kind->Zaloha = StrToIntDef(table.GetText(rec, reserve), 0);
    kinds.push_back(std::move(kind));
  }
  // The type lists are children too, so they go with the old kinds and GetB, GetL and GetP make
  // them again on first use.
  FreeAll();
  SetActualDruh(nullptr);
  for (Owned<TMavelDruh>& kind : kinds) {
    // Ownership passes from the temporary holder to the list that takes the kind in.
    TMavelDruh* k = kind.release();
    // The letters are compared with case: a kind of type b lands directly in this list, where
    // SetFindBDruhKod does not look.
    switch (k->Typ) {
      case 'B': GetB()->SetNextElement(k); break;
      case 'L': GetL()->SetNextElement(k); break;
      case 'P': GetP()->SetNextElement(k); break;
      default: SetNextElement(k); break;
    }
  }
}

void RegisterMavelKindModule() {
  // The flag makes repeated calls harmless, so each class is registered once however many callers
  // ask for it.
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TMavelDruh::StaticClass());
  RegisterElementClass(TMavelDruhCollection::StaticClass());
  RegisterElementClass(TMavelDruhy::StaticClass());
}

}  // namespace sulka
