/*
 * Keeps a name-sorted tree of class records, looks classes up in it by name, and creates or copies
 * elements through them. Registration wraps an ElementClass in a TFenraClass entry, numbers it and
 * inserts it at the place a binary search finds; look-ups run the same search behind a memory of
 * earlier answers. Changes to the tree must empty that memory and, for the process-wide catalogue,
 * raise a version number. Copying binds a TFenraInstance to a live object and moves its stored
 * values through the accessors of its class record.
 */
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"

#include "core/base/exceptions.h"
#include "core/base/text.h"
#include "platform/ui.h"

namespace sulka {

// Built on the first call and then shared. The loop starts at tkUnknown, which is 0, so a kind's
// number is also its index in Values: tkLString is 10 and Values[10] is its name.
const EnumType& TypeKindEnum() {
  static const EnumType t = [] {
    EnumType e{"TTypeKind", {}};
    for (int k = tkUnknown; k <= tkDynArray; ++k) e.Values.emplace_back(TypeKindName(static_cast<TTypeKind>(k)));
    return e;
  }();
  return t;
}

// ---------------------------------------------------------------------------
// TFenraClassProperty

SULKA_DEFINE_CLASS(TFenraClassProperty, "E_Classes") {
  b.Integer<&TFenraClassProperty::PropIndex, &TFenraClassProperty::PropIndex>("PropIndex");
  b.Enum<&TFenraClassProperty::GetTypeKind>("TypeKind", TypeKindEnum());
  b.Enum<&TFenraClassProperty::LostTypeKind, &TFenraClassProperty::LostTypeKind>("LostTypeKind",
                                                                                TypeKindEnum());
  b.Boolean<&TFenraClassProperty::LostProperty, &TFenraClassProperty::LostProperty>("LostProperty");
  b.Boolean<&TFenraClassProperty::TypeMishmash, &TFenraClassProperty::TypeMishmash>("TypeMishmash");
}

// Passing null drops the link but leaves the element's name as it was.
void TFenraClassProperty::SetPropInfo(const PropInfo* info) {
  info_ = info;
  if (info) SetName(info->Name);
}

// A property marked lost answers with the kind recorded in LostTypeKind, even when a PropInfo is
// set. Without either, the kind is tkUnknown.
TTypeKind TFenraClassProperty::GetTypeKind() const {
  if (LostProperty) return LostTypeKind;
  return info_ ? info_->Kind : tkUnknown;
}

// ---------------------------------------------------------------------------
// TFenraClass

SULKA_DEFINE_CLASS(TFenraClass, "E_Classes") {
  b.Integer<&TFenraClass::GetPublishedID, &TFenraClass::SetPublishedID>("ID").Never().WithDefault(-1);
  b.String<&TFenraClass::GetElementClassName>("ElementClassName");
  b.String<&TFenraClass::GetAncestorClassName>("AncestorClassName");
  b.Integer<&TFenraClass::GetPropCount>("PropCount");
  b.String<&TFenraClass::GetUnitName>("UnitName");
}

// An entry without a catalogue number stays unnumbered: only ID changes. For a numbered one both
// fields change, since the getter reads ClassNumber and would otherwise ignore the new value.
void TFenraClass::SetPublishedID(int32_t v) {
  ID = v;
  if (ClassNumber >= 0) ClassNumber = v;
}

// No object is at hand here, so a conditional rule cannot be evaluated and counts as stored. An
// index out of range also gives true, whereas the TFenraInstance override gives false for it.
bool TFenraClass::IsStoredProp(int index) const {
  if (!props_) return true;
  const PropInfo* p = GetPropInfo(index);
  return !p || p->Stored != StoredRule::Never;
}

// Rebuilds the child list from scratch, so a second call does not double it. Each child points
// into the Props vector of the class record, so those pointers hold only while that vector is
// neither grown nor replaced.
void TFenraClass::LoadProperties() {
  FreeAll();
  if (!props_) return;
  for (const PropInfo& p : *props_) {
    auto* cp = new TFenraClassProperty();
    cp->SetPropInfo(&p);
    SetNextElement(cp);
  }
}

int TFenraClass::IndexOfProp(std::string_view name) const {
  if (!props_) return -1;
  for (size_t i = 0; i < props_->size(); ++i)
    if (SameTextUpper((*props_)[i].Name, name)) return static_cast<int>(i);
  return -1;
}

// The property list is borrowed from the class record, not copied. With null the entry loses its
// class and properties but keeps its name.
void TFenraClass::SetElementClass(const ElementClass* cls) {
  cls_ = cls;
  props_ = nullptr;
  if (!cls) return;
  SetName(cls->Name);
  props_ = &cls->Props;
}

std::string TFenraClass::GetPropName(int index) const {
  const PropInfo* p = GetPropInfo(index);
  return p ? p->Name : std::string();
}

TTypeKind TFenraClass::GetPropKind(int index) const {
  const PropInfo* p = GetPropInfo(index);
  return p ? p->Kind : tkUnknown;
}

// The single range check behind the index-based accessors: a negative index, one past the end or
// an entry without a class gives nullptr, which they turn into an empty or neutral answer.
const PropInfo* TFenraClass::GetPropInfo(int index) const {
  if (!props_ || index < 0 || index >= static_cast<int>(props_->size())) return nullptr;
  return &(*props_)[static_cast<size_t>(index)];
}

// An unknown index also gives true, so false guarantees that both reading and writing are
// possible.
bool TFenraClass::IsReadOrWriteOnly(int index) const {
  const PropInfo* p = GetPropInfo(index);
  return !p || !p->CanRead() || !p->CanWrite();
}

const ElementClass* TFenraClass::GetPropClass(int index) const {
  const PropInfo* p = GetPropInfo(index);
  return p && p->Kind == tkClass ? p->PropClass() : nullptr;
}

std::string TFenraClass::GetAncestorClassName() const {
  return cls_ && cls_->Parent ? cls_->Parent->Name : std::string();
}

// ---------------------------------------------------------------------------
// TFenraInstance

SULKA_DEFINE_CLASS(TFenraInstance, "E_Classes") {}

// The stored rule is evaluated against the bound object, so a conditional property can answer
// differently for two objects of one class. Without an object nothing counts as stored.
bool TFenraInstance::IsStoredProp(int index) const {
  const PropInfo* p = GetPropInfo(index);
  return p && instance_ && p->IsStoredFor(*instance_);
}

void TFenraInstance::SetInstance(TElement* e) {
  instance_ = e;
  const ElementClass* cls = e ? &e->ClassType() : nullptr;
  // Writers and readers bind one element after another, mostly of one class.
  if (cls && cls == cls_ && props_) return;
  // Reached when the class differs from the bound one, or with null, which clears the class and
  // the property list too.
  SetElementClass(cls);
}

PropValue TFenraInstance::GetPropValue(int index) const {
  const PropInfo* p = GetPropInfo(index);
  if (!p || !instance_) return {};
  return p->Get(*instance_);
}

void TFenraInstance::SetPropValue(int index, const PropValue& v) {
  const PropInfo* p = GetPropInfo(index);
  if (p && instance_) p->Set(*instance_, v);
}

// The new object comes from the class's factory, so an abstract class gives nullptr. Values are
// then set in property-list order, inherited ones first, and properties that are not stored keep
// what the constructor gave them. A class-typed property hands the setter the same object pointer;
// the object behind it is not cloned here.
Owned<TElement> TFenraInstance::CreateCopy() const {
  if (!instance_ || !cls_) return nullptr;
  Owned<TElement> copy = TakeOwnership(cls_->Create());
  if (!copy) return nullptr;
  for (int i = 0; i < GetPropCount(); ++i) {
    const PropInfo* p = GetPropInfo(i);
    // IsStoredProp must come first: it is false for a missing PropInfo, which keeps p from being
    // dereferenced when null.
    if (!IsStoredProp(i) || !p->CanRead() || !p->CanWrite()) continue;
    p->Set(*copy, p->Get(*instance_));
  }
  return copy;
}

// ---------------------------------------------------------------------------
// TFenraClasses

SULKA_DEFINE_CLASS(TFenraClasses, "E_Classes") {
  b.Boolean<&TFenraClasses::ShowProperties, &TFenraClasses::ShowProperties>("ShowProperties");
  b.Boolean<&TFenraClasses::GetSortByName, &TFenraClasses::SetSortByName>("SortByName");
}

// Binary search that relies on the children being in CompareTextLocale order. The ends are tested
// first, so a name sorting after the last entry needs one comparison and leaves insertIndex at -1,
// meaning append. With several equal entries, whichever is met first is returned.
int TFenraClasses::Search(std::string_view name, int& insertIndex) const {
  insertIndex = -1;
  const int n = GetCount();
  if (n == 0) return -1;
  auto cmp = [&](int i) { return CompareTextLocale(name, children_[static_cast<size_t>(i)]->GetName()); };
  const int last = n - 1;
  int c = cmp(last);
  if (c > 0) return -1;
  if (c == 0) return last;
  if (n == 1) {
    insertIndex = 0;
    return -1;
  }
  c = cmp(0);
  if (c < 0) {
    insertIndex = 0;
    return -1;
  }
  if (c == 0) {
    insertIndex = 1;
    return 0;
  }
  // From here the name lies strictly between children low and high, and each step keeps that true.
  // With A, C, E, G and the name D: low 0, high 3; mid 1 is C, so low becomes 1; mid 2 is E, so
  // high becomes 2; the loop ends and D goes to index 2.
  int low = 0, high = last;
  while (high - low > 1) {
    int mid = low + (high - low) / 2;
    c = cmp(mid);
    if (c == 0) {
      insertIndex = mid + 1;
      return mid;
    }
    if (c > 0) low = mid;
    else high = mid;
  }
  insertIndex = high;
  return -1;
}

// A name already present is not refused: the new entry goes directly after the equal one the
// search met.
void TFenraClasses::InsertSorted(TFenraClass* entry) {
  Forget();
  int insertIndex = -1;
  Search(entry->GetName(), insertIndex);
  if (insertIndex < 0) SetNextElement(entry);
  else InsertElement(insertIndex, entry);
}

// Numbers come from a counter that only goes up, so removing an entry does not free its number for
// reuse. An entry that already had a number gets a new one.
void TFenraClasses::AddClass(TFenraClass* entry) {
  if (!entry) return;
  InsertSorted(entry);
  entry->ClassNumber = classNumber_++;
  entry->ID = entry->ClassNumber;
}

void TFenraClasses::RegisterClass(const ElementClass& cls) {
  auto* entry = new TFenraClass();
  entry->SetElementClass(&cls);
  entry->SetName(cls.Name);
  entry->ClassNumber = classNumber_++;
  entry->ID = entry->ClassNumber;
  // The switch is read at registration only; turning it on later does not fill entries already
  // made.
  if (ShowProperties) entry->LoadProperties();
  InsertSorted(entry);
}

// Misses are remembered as well as hits. This is why adding an entry must empty the memory: a name
// asked for too early would otherwise stay unknown after its class is registered.
TFenraClass* TFenraClasses::FindClass(std::string_view name) const {
  if (auto it = found_.find(name); it != found_.end()) return it->second;
  int insertIndex;
  int i = Search(name, insertIndex);
  // Only class entries answer: scripts can add other elements to the catalogue.
  TElement* e = i < 0 ? nullptr : children_[static_cast<size_t>(i)];
  auto* entry = e ? e->As<TFenraClass>() : nullptr;
  // Names made up by a script must not grow the memory without end.
  if (found_.size() >= 4096) found_.clear();
  found_.emplace(std::string(name), entry);
  return entry;
}

void TFenraClasses::PutElement(int index, TElement* e) {
  Forget();
  TOwnerEntity::PutElement(index, e);
}
// The second Forget drops whatever a look-up made during the freeing may have remembered about
// entries that are now gone. The other freeing methods below do the same.
void TFenraClasses::FreeAll() {
  Forget();
  TOwnerEntity::FreeAll();
  Forget();
}
void TFenraClasses::SetNextElement(TElement* e) {
  Forget();
  TOwnerEntity::SetNextElement(e);
}
void TFenraClasses::InsertElement(int index, TElement* e) {
  Forget();
  TOwnerEntity::InsertElement(index, e);
}
void TFenraClasses::SetElementToRemove(TElement* e) {
  Forget();
  TOwnerEntity::SetElementToRemove(e);
}
void TFenraClasses::DeleteElement(int index) {
  Forget();
  TOwnerEntity::DeleteElement(index);
}
void TFenraClasses::FreeElement(TElement* e) {
  Forget();
  TOwnerEntity::FreeElement(e);
  Forget();
}
void TFenraClasses::FreeElementAt(int index) {
  Forget();
  TOwnerEntity::FreeElementAt(index);
  Forget();
}

const ElementClass* TFenraClasses::FindClassRef(std::string_view name) const {
  TFenraClass* c = FindClass(name);
  return c ? c->ElementClassRef() : nullptr;
}

const ElementClass& TFenraClasses::GetClassRef(std::string_view name) const {
  const ElementClass* c = FindClassRef(name);
  if (!c) throw EClassNotFound("Fenra nenašel třídu " + std::string(name));
  return *c;
}

// ---------------------------------------------------------------------------
// Module functions

namespace {
TFenraClasses* gCatalogue = nullptr;  // lives until the process ends
uint64_t gCatalogueVersion = 0;
}  // namespace

uint64_t CatalogueVersion() { return gCatalogueVersion; }

// One change can pass here more than once, for example through InsertSorted and then
// SetNextElement. Compare version numbers for equality; their difference does not count changes.
void TFenraClasses::Forget() const {
  found_.clear();
  if (this == gCatalogue) ++gCatalogueVersion;
}

bool TFenraClasses::CanBeFreed() { return this != gCatalogue && TOwnerEntity::CanBeFreed(); }

// Ownership by the process-wide catalogue is what protects an entry; one held by another catalogue
// follows the ordinary rule.
bool TFenraClass::CanBeFreed() {
  return !(gCatalogue && IsOwnedBy(gCatalogue)) && TOwnerEntity::CanBeFreed();
}

void TFenraClasses::Destroying() {
  // Freed all the same (directly, by a script): look-ups must not reach it.
  if (gCatalogue == this) {
    // Cleared before Forget runs, which then no longer recognises the catalogue, so the version is
    // raised by hand on the next line.
    gCatalogue = nullptr;
    ++gCatalogueVersion;
  }
  Forget();
  TOwnerEntity::Destroying();
}

TFenraClasses* ElementClasses() { return gCatalogue; }

// The catalogue is made on the first registration. ShowProperties has to be set before
// RegisterClass, or the first entry would get no property children.
void RegisterElementClass(const ElementClass& cls) {
  if (!gCatalogue) {
    gCatalogue = static_cast<TFenraClasses*>(TFenraClasses::StaticClass().Create());
    gCatalogue->ShowProperties = true;
  }
  gCatalogue->RegisterClass(cls);
}

const ElementClass* FindElementClass(std::string_view name) {
  return gCatalogue ? gCatalogue->FindClassRef(name) : nullptr;
}

const ElementClass& GetElementClass(std::string_view name) {
  if (!gCatalogue) throw EClassNotFound("Fenra nenašel třídu " + std::string(name));
  return gCatalogue->GetClassRef(name);
}

// The name is tried as given and then with a T in front: Entity is looked up first, then TEntity.
// Only an unknown name is reported; a constructor that throws gives nullptr silently.
Owned<TElement> CreateElementByName(std::string_view name) {
  const ElementClass* cls = FindElementClass(name);
  std::string withT;
  if (!cls) {
    withT.reserve(name.size() + 1);
    withT.append("T").append(name);
    cls = FindElementClass(withT);
  }
  if (!cls) {
    Report("Neregistrovaný element: " + withT);
    return nullptr;
  }
  try {
    return TakeOwnership(cls->Create());
  } catch (...) {
    return nullptr;
  }
}

Owned<TElement> CopyElement(TElement* e) {
  if (!e) return nullptr;
  auto binder = MakeOwned<TFenraInstance>();
  binder->SetInstance(e);
  return binder->CreateCopy();
}

void RegisterCatalogueModule() {
  // RegisterClass accepts repeated names, so without this guard a second call would list the three
  // classes twice.
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TFenraClass::StaticClass());
  RegisterElementClass(TFenraClasses::StaticClass());
  RegisterElementClass(TFenraClassProperty::StaticClass());
}

}  // namespace sulka
