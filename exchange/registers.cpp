/*
 * Builds and searches a tree that files features by data set, geometry letter and source number,
 * and lets a filed feature reach the attribute row of its source object. Filing goes down the
 * tree: a block register picks the object register of the letter, which holds owners at the index
 * of their number, and the owner lists the features. Reading goes up it: a feature finds its
 * owner, then the registers above, and without them it has only its own properties. The dataset
 * class keeps a table in memory between Open and Post, with a current row and an error code that
 * these calls reset. Filing and freeing must leave the index of each remaining owner unchanged,
 * because lookups go straight to that index.
 */
#include "exchange/registers.h"

#include <algorithm>

#include "core/base/paths.h"
#include "core/base/text.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/message.h"
#include "core/tools/world.h"
#include "tables/dbase/dbffile.h"
#include "geometry/geometryclasses.h"
#include "platform/ui.h"

namespace sulka {

namespace {
const char* const kUnit = "C_Register";
}  // namespace

SULKA_DEFINE_CLASS(TDatasetElement, kUnit) {}
SULKA_DEFINE_CLASS(TRegister, kUnit) {}
SULKA_DEFINE_CLASS(TBlockRegister, kUnit) {}
SULKA_DEFINE_CLASS(TObjectRegister, kUnit) {
  using C = TObjectRegister;
  b.String<&C::GetBlockName>("BlockName").Never();
  b.Object<TDatasetElement, &C::GetDBF>("DBF").Never();
}
SULKA_DEFINE_CLASS(TObjectOwner, kUnit) {}
SULKA_DEFINE_CLASS(TRegisteredGeometryElement, kUnit) {
  using C = TRegisteredGeometryElement;
  b.Integer<&C::GetOrigNo>("OrigNo").Never();
  b.Boolean<&C::GetIsDone, &C::SetIsDone>("IsDone");
  b.Object<TObjectRegister, &C::GetObjectRegister>("ObjectRegister").Never();
  b.Object<TBlockRegister, &C::GetBlockRegister>("BlockRegister").Never();
  b.String<&C::GetBlockName>("BlockName").Never();
}
SULKA_DEFINE_CLASS(TRegisterObjectSelector, kUnit) {
  using C = TRegisterObjectSelector;
  b.String<&C::BlockName, &C::BlockName>("BlockName");
  b.Integer<&C::ObjectNo, &C::ObjectNo>("ObjectNo");
  b.String<&C::ObjectType, &C::ObjectType>("ObjectType");
}

// The flag is set before the registrations, so a second call returns at once and no class is
// entered twice from here.
void RegisterRegisterClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TRegister::StaticClass());
  RegisterElementClass(TBlockRegister::StaticClass());
  RegisterElementClass(TRegisteredGeometryElement::StaticClass());
  RegisterElementClass(TRegisterObjectSelector::StaticClass());
}

// ---------------------------------------------------------------------------

namespace {
// The first test that holds decides the letter, so the order matters wherever a geometry passes
// more than one of them. A null geometry gives X, the same as a kind that is not listed.
char LetterOf(const TGeometry* g) {
  if (!g) return 'X';
  if (g->Is<TAreaElement>()) return 'P';
  if (g->Is<TPolyLineElement>()) return 'L';
  if (g->Is<TTextElement>()) return 'T';
  if (g->Is<TPointElement>()) return 'B';
  return 'X';
}
}  // namespace

// An element that is no geometry element is treated like a feature without geometry and gives X.
char GeometryLetter(const TElement* feature) {
  const auto* f = feature ? feature->As<TGeometryElement>() : nullptr;
  return LetterOf(f ? f->GetGeometry() : nullptr);
}

// The create flag covers only the register: without a world or an object model the answer is null
// even when create is set.
TRegister* FindObjectModelRegister(bool create) {
  TWorld* w = World();
  TObjectModel* model = w ? w->GetObjectModel() : nullptr;
  if (!model) return nullptr;
  if (auto* r = model->FindElementByClass<TRegister>()) return r;
  if (!create) return nullptr;
  auto* r = new TRegister();
  model->SetNextElement(r);
  return r;
}

// ---------------------------------------------------------------------------
// TDatasetElement

TDatasetElement::TDatasetElement() = default;
TDatasetElement::TDatasetElement(RawInit r) : TOwnerEntity(r) {}
TDatasetElement::~TDatasetElement() = default;

// The table goes first, while the base part of the element is still whole.
void TDatasetElement::Destroying() {
  table_.reset();
  TOwnerEntity::Destroying();
}

// The rows in memory belong to the old file, so a new name closes the table; kept open, the next
// Post would write them under the new name. Setting the same name again changes nothing, and the
// table and its current row stay.
void TDatasetElement::SetTableName(std::string_view name) {
  if (name == tableName_) return;
  Close();
  tableName_ = std::string(name);
}

// A table that is already open is not read again; call Close first to pick up a changed file.
// Loading goes into a local table, so a failed load leaves the element closed, with the reason in
// message_.
bool TDatasetElement::Open() {
  error_ = 0;
  if (table_) return true;
  auto t = std::make_unique<DbfTable>();
  if (!t->Load(ResolvePath(tableName_), message_)) {
    error_ = 1;
    return false;
  }
  table_ = std::move(t);
  // Rows count from 1, so 0 marks an open table that has no row to stand on.
  recNo_ = table_->RecordCount() > 0 ? 1 : 0;
  return true;
}

// Changes not yet written by Post are lost here.
void TDatasetElement::Close() {
  table_.reset();
  recNo_ = 0;
}

// An open table without rows answers 0, which is distinct from the -1 of a closed one.
int32_t TDatasetElement::GetRecNo() {
  error_ = 0;
  if (!table_) {
    error_ = 1;
    return -1;
  }
  return recNo_;
}

int32_t TDatasetElement::GetRecordCount() {
  error_ = 0;
  if (!table_) {
    error_ = 1;
    return -1;
  }
  return table_->RecordCount();
}

// With 10 rows the numbers 1 to 10 are taken; 0 or 11 sets the error and the current row stays
// where it was.
void TDatasetElement::SetRecNo(int32_t rec) {
  error_ = 0;
  if (!table_ || rec < 1 || rec > table_->RecordCount()) {
    error_ = 1;
    return;
  }
  recNo_ = rec;
}

// readOnly_ starts as true, so a caller must switch it off before the first Post. A refusal for a
// closed or read-only table sets only the error code; message_ changes only when saving throws.
bool TDatasetElement::Post() {
  error_ = 0;
  if (!table_ || readOnly_) {
    error_ = 1;
    return false;
  }
  try {
    table_->Save(ResolvePath(tableName_));
    return true;
  } catch (const std::exception& e) {
    message_ = e.what();
    error_ = 1;
    return false;
  }
}

// ---------------------------------------------------------------------------
// TRegister

TBlockRegister* TRegister::FindBlockRegister(std::string_view name) const {
  if (name.empty()) return nullptr;
  // The wanted name is uppercased once here, not again for each child compared.
  const std::string upper = UpperCase(name);
  for (TElement* c : Children()) {
    auto* br = c ? c->As<TBlockRegister>() : nullptr;
    if (br && SameTextUpper(br->GetName(), upper)) return br;
  }
  return nullptr;
}

// An empty name is not searched for, so a call with one goes straight to making a new block
// register.
TBlockRegister* TRegister::GetBlockRegister(std::string_view name, std::string_view className) {
  if (TBlockRegister* found = FindBlockRegister(name)) return found;
  // The new element stays owned here until it proves to be a block register, so one of another
  // class is freed on the early return. After release the tree takes it over through
  // SetNextElement.
  Owned<TElement> made = CreateElementByName(className);
  auto* br = made ? made->As<TBlockRegister>() : nullptr;
  if (!br) return nullptr;
  made.release();
  br->SetName(name);
  SetNextElement(br);
  return br;
}

// ---------------------------------------------------------------------------
// TBlockRegister

namespace {
// Files the feature under the letter and number. Its box extends both
// registers' boxes: the geometry's box when the caller found the geometry
// for the letter (a feature's box is its geometry's, and every finding of
// the geometry looks it up by its handle again), else the feature's.
void FileFeature(TBlockRegister* block, char letter, TGeometryElement* feature, int32_t n,
                 const TGeometry* geometry) {
  // The register of the letter is fetched before the number is checked, so a feature with a number
  // out of range can still bring it into being.
  TObjectRegister* reg = block->GetObjectRegister(letter);
  if (reg && n >= 1 && n <= kMaxRegisteredNumber) {
    // Owners are appended until index n exists, which keeps index and number equal. In an empty
    // register n = 3 makes owners 0, 1, 2 and 3; number 0 is only a filler, as filing starts at 1.
    // GetCount is read before the append and so gives the new owner its own index.
    while (reg->GetCount() <= n) {
      TObjectOwner* owner = reg->CreateOwner();
      owner->SetNumber(reg->GetCount());
      reg->SetNextElement(owner);
    }
    if (TObjectOwner* owner = reg->OwnerAt(n)) {
      // Filing the same feature twice under one number leaves a single entry.
      if (owner->IndexOf(feature) < 0) owner->SetNextElement(feature);
    }
  }
  const TRectangle* box = geometry ? geometry->GetRectangle() : feature->GetRectangle();
  // A number outside 1 to kMaxRegisteredNumber puts the feature in no owner and leaves this box
  // alone, yet the block's box below still grows by it.
  if (reg && n >= 1 && n <= kMaxRegisteredNumber) reg->GetRectangle()->ExtendByRectangle(box);
  block->GetRectangle()->ExtendByRectangle(box);
}
}  // namespace

// The number comes from the feature's GetSpaceID; RegisterElementAs differs only in taking it from
// the caller.
void TBlockRegister::RegisterElement(TElement* element) {
  auto* feature = element ? element->As<TGeometryElement>() : nullptr;
  if (!feature) return;
  const TGeometry* g = feature->GetGeometry();
  FileFeature(this, LetterOf(g), feature, feature->GetSpaceID(), g);
}

void TBlockRegister::RegisterElementAs(TElement* element, int32_t number) {
  auto* feature = element ? element->As<TGeometryElement>() : nullptr;
  if (!feature) return;
  const TGeometry* g = feature->GetGeometry();
  FileFeature(this, LetterOf(g), feature, number, g);
}

// The letter need not match the feature's geometry here, so no geometry is passed on and the box
// is taken from the feature itself.
void TBlockRegister::FileUnder(char letter, TGeometryElement* feature, int32_t n) {
  FileFeature(this, letter, feature, n, nullptr);
}

TObjectRegister* TBlockRegister::FindObjectRegister(char letter) const {
  // The first child of that one-letter name, as a search by name finds it,
  // without a name made for every feature filed.
  const std::string_view name(&letter, 1);
  for (TElement* e : Children())
    if (e && SameTextUpper(e->GetName(), name)) return e->As<TObjectRegister>();
  return nullptr;
}

TObjectRegister* TBlockRegister::GetObjectRegister(char letter) {
  if (TObjectRegister* r = FindObjectRegister(letter)) return r;
  auto* r = new TObjectRegister();
  r->SetName(std::string(1, letter));
  SetNextElement(r);
  return r;
}

// Number 0 is refused although an owner may stand at that index, because it only fills the list.
// Only the first entry of the owner is looked at: if that is no geometry element the answer is
// null, whatever follows it.
TElement* TBlockRegister::GetElement(char letter, int32_t number) {
  if (number <= 0) return nullptr;
  TElement* e = FindElementByName(std::string(1, letter));
  auto* reg = e ? e->As<TObjectRegister>() : nullptr;
  TObjectOwner* owner = reg ? reg->OwnerAt(number) : nullptr;
  if (!owner || owner->GetCount() == 0) return nullptr;
  TElement* first = owner->GetElement(0);
  return first && first->Is<TGeometryElement>() ? first : nullptr;
}

// Emptying the owner instead of removing it keeps the indexes of the owners behind it equal to
// their numbers.
void TBlockRegister::FreeObjectElements(char letter, int32_t number) {
  TElement* e = FindElementByName(std::string(1, letter));
  auto* reg = e ? e->As<TObjectRegister>() : nullptr;
  if (TObjectOwner* owner = reg ? reg->OwnerAt(number) : nullptr) owner->FreeAll();
}

// ---------------------------------------------------------------------------
// TObjectRegister, TObjectOwner

std::string TObjectRegister::GetBlockName() const {
  auto* self = const_cast<TObjectRegister*>(this);
  auto* br = static_cast<TBlockRegister*>(self->FindOwnerByClass(TBlockRegister::StaticClass()));
  return br ? br->GetName() : std::string();
}

TObjectOwner* TObjectRegister::CreateOwner() { return new TObjectOwner(); }

// The number is used directly as the index, so this holds only while nothing is taken out of the
// middle of the list.
TObjectOwner* TObjectRegister::OwnerAt(int32_t number) const {
  if (number < 0 || number >= GetCount()) return nullptr;
  TElement* e = GetElement(number);
  return e ? e->As<TObjectOwner>() : nullptr;
}

// The owner's own value wins; an empty one is replaced by that of the first feature. If that
// feature throws, the user hears a beep and the caller gets the empty text.
std::string TObjectOwner::GetPropertyText(std::string_view name) const {
  std::string own = TOwnerEntity::GetPropertyText(name);
  if (!own.empty() || GetCount() == 0) return own;
  try {
    if (TElement* first = GetElement(0)) return first->GetPropertyText(name);
  } catch (...) {
    ReportBeep();
  }
  return own;
}

void TObjectRegister::MakeOwners(int32_t number) {
  // A request for 700000 is cut to 500000, which fills the indexes 0 to 500000.
  number = std::min(number, kMaxRegisteredNumber);
  while (GetCount() <= number) {
    TObjectOwner* owner = CreateOwner();
    owner->MakeRoom();
    owner->SetNumber(GetCount());
    SetNextElement(owner);
  }
}

// Works from the end only, so no remaining owner changes its index. With owners 0 to 9, a feature
// in 4 and number = 2, it frees 9 down to 5 and stops at 4; 2 and 3 stay although they are empty.
void TObjectRegister::FreeEmptyOwnersFrom(int32_t number) {
  for (int last = GetCount() - 1; last >= std::max(number, 0); --last) {
    TObjectOwner* owner = OwnerAt(last);
    if (!owner || owner->GetCount() > 0) break;
    // Taken out first: freed while still listed here, it would ask this
    // register to look for it among every owner.
    DeleteElement(last);
    owner->Free();
  }
}

void TObjectOwner::SetNextElement(TElement* e) {
  if (e) MakeRoom();
  TOwnerEntity::SetNextElement(e);
}

// The base class goes first and may clear or finish the message, hence the test after it. A part
// split off a feature joins the same owner, so it answers with the same source number and
// attribute row.
void TObjectOwner::HandleMessage(TFenraMessage*& msg, bool& handled) {
  TOwnerEntity::HandleMessage(msg, handled);
  if (!msg || handled || !(msg->Message == MessageCode::ElementSplit)) return;
  TElement* part = msg->GetData();
  if (part && IndexOf(part) < 0) SetNextElement(part);
}

// ---------------------------------------------------------------------------
// TRegisteredGeometryElement

TObjectOwner* TRegisteredGeometryElement::GetObjectOwner() const {
  auto* self = const_cast<TRegisteredGeometryElement*>(this);
  TElement* o = self->FindOwnerByClass(TObjectOwner::StaticClass());
  return o ? o->As<TObjectOwner>() : nullptr;
}

// Each step climbs from the element found by the step before, so a feature outside an owner gets
// null here, and from GetBlockRegister as well.
TObjectRegister* TRegisteredGeometryElement::GetObjectRegister() const {
  TObjectOwner* owner = GetObjectOwner();
  TElement* r = owner ? owner->FindOwnerByClass(TObjectRegister::StaticClass()) : nullptr;
  return r ? r->As<TObjectRegister>() : nullptr;
}

TBlockRegister* TRegisteredGeometryElement::GetBlockRegister() const {
  TObjectRegister* reg = GetObjectRegister();
  TElement* b = reg ? reg->FindOwnerByClass(TBlockRegister::StaticClass()) : nullptr;
  return b ? b->As<TBlockRegister>() : nullptr;
}

// A feature alone in its owner is its own main element. Among several, the first one in the list
// is, and if that is no registered feature there is none.
TElement* TRegisteredGeometryElement::GetMainElement() const {
  TObjectOwner* owner = GetObjectOwner();
  if (!owner) return nullptr;
  if (owner->GetCount() == 1) return const_cast<TRegisteredGeometryElement*>(this);
  TElement* first = owner->GetCount() > 0 ? owner->GetElement(0) : nullptr;
  return first && first->Is<TRegisteredGeometryElement>() ? first : nullptr;
}

int32_t TRegisteredGeometryElement::GetOrigNo() const {
  // The owner found once: asked of every feature whose attributes are read.
  TObjectOwner* owner = GetObjectOwner();
  TElement* r = owner ? owner->FindOwnerByClass(TObjectRegister::StaticClass()) : nullptr;
  // An owner outside an object register has no source number, so -1 here also tells the property
  // methods below that there is no row to ask.
  if (!r || !r->Is<TObjectRegister>()) return -1;
  return owner->GetNumber();
}

std::string TRegisteredGeometryElement::GetBlockName() const {
  TObjectRegister* reg = GetObjectRegister();
  return reg ? reg->GetBlockName() : std::string();
}

TElement* TRegisteredGeometryElement::CreateCopy() const {
  TElement* copy = ClassType().Factory ? ClassType().Factory() : nullptr;
  if (!copy) return nullptr;
  const auto& props = ClassType().Props;
  // Only properties listed after LastIndex are copied, since the flag is set after the test: for
  // A, LastIndex, B, C the copy gets B and C. A class without that property gives a copy with its
  // defaults.
  bool after = false;
  for (const auto& p : props) {
    if (after) {
      try {
        copy->SetPropertyText(p.Name, GetPropertyText(p.Name));
      } catch (...) {
        // A property the copy does not take keeps its default; the others are copied.
      }
    }
    if (SameTextAscii(p.Name, "LastIndex")) after = true;
  }
  return copy;
}

// The source row is asked only for names the element does not know itself and only when it has a
// number; a row that throws counts as not having the name.
bool TRegisteredGeometryElement::HasProperty(std::string_view name) const {
  if (TPropertyGeometryElement::HasProperty(name)) return true;
  if (GetOrigNo() < 0) return false;
  try {
    return HasDBProperty(name);
  } catch (...) {
    return false;
  }
}

// An empty own value falls through to the source row, even when the element has a property of that
// name. GotoDBRecord must succeed first, as it selects the row that GetDBProperty reads.
std::string TRegisteredGeometryElement::GetPropertyText(std::string_view name) const {
  std::string own = TPropertyGeometryElement::GetPropertyText(name);
  if (!own.empty() || GetOrigNo() < 0) return own;
  try {
    if (GotoDBRecord()) return GetDBProperty(name);
  } catch (...) {
    // A register record that cannot be read answers as an element without
    // one: with its own (empty) value.
  }
  return own;
}

// Unlike reading, the choice goes by whether the element has the property and not by its value: a
// known name is written to the element even while it is empty, and never to the row.
void TRegisteredGeometryElement::SetPropertyText(std::string_view name, std::string_view text) {
  if (TPropertyGeometryElement::HasProperty(name)) {
    TPropertyGeometryElement::SetPropertyText(name, text);
    return;
  }
  if (GetOrigNo() < 0) return;
  try {
    if (GotoDBRecord()) SetDBProperty(name, text);
  } catch (...) {
    // A register that cannot take the value keeps its record as it was; the
    // element has no field of its own to hold it instead.
  }
}

// ---------------------------------------------------------------------------

void TRegisterObjectSelector::DoIt() {
  // Cleared first, so a search that fails does not leave the feature of an earlier run as the
  // output.
  SetOutput(nullptr);
  TRegister* reg = FindObjectModelRegister(false);
  TBlockRegister* br = reg ? reg->FindBlockRegister(BlockName) : nullptr;
  if (!br || ObjectType.empty()) return;
  // Only the first character counts, so "Point" searches under P. ObjectNo starts at 0, which
  // GetElement refuses, so a selector without a number finds nothing.
  SetOutput(br->GetElement(ObjectType[0], ObjectNo));
}

}  // namespace sulka
