#include "forestdata/codelists/base/propertydesc.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <map>
#include <new>
#include <memory>
#include <mutex>
#include <typeinfo>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/base/asciinocase.h"
#include "core/base/numtext.h"
#include "core/base/strutil.h"
#include "core/base/text.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/propertytext.h"
#include "forestdata/codelists/base/columnsets.h"
#include "platform/ui.h"

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/asan_interface.h>
#endif

namespace sulka {

namespace {

constexpr std::string_view kDivnaBarva = "To je ale divná barva políčka.";

bool IsAsciiText(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c; }

std::string VlasName(std::string_view property) {
  std::string name = "VLAS ";
  name += property;
  return name;
}

// The ordinal an enumeration's text stands for: its number or its value
// name (ASCII case ignored); -1 when it is neither.
int32_t EnumOrdinal(const PropInfo& p, std::string_view text) {
  const int32_t count = p.Enum ? static_cast<int32_t>(p.Enum->Values.size()) : 0;
  int32_t v = 0;
  if (TryStrToInt(text, v)) return v >= 0 && (count == 0 || v < count) ? v : -1;
  for (int32_t i = 0; i < count; ++i)
    if (SameTextAscii(p.Enum->Values[static_cast<size_t>(i)], text)) return i;
  return -1;
}

// Writes a value read from outside (a file, a table row) into a property:
// false, writing nothing, when the text is no value of the property's type,
// when the property cannot be written, or when it holds an object. An
// object reference is a live element's handle, which no file may choose.
// An empty text is the empty value of every type.
bool SetFromOutsideText(TElement& e, const PropInfo& p, std::string_view raw) {
  if (!p.CanWrite() || p.Kind == tkClass) return false;
  const std::string text = TrimSpaces(raw);
  try {
    switch (p.Kind) {
      case tkInteger: {
        int32_t v = 0;
        if (!text.empty() && !TryStrToInt(text, v)) return false;
        p.SetOrd(e, v);
        return true;
      }
      case tkInt64: {
        int64_t v = 0;
        if (!text.empty() && !TryStrToInt64(text, v)) return false;
        p.SetInt64(e, v);
        return true;
      }
      case tkFloat:
        if (!text.empty() && !IsFloatStr(text)) return false;
        p.SetFloat(e, text.empty() ? 0.0L : static_cast<long double>(StrToFloatAny(text)));
        return true;
      case tkEnumeration: {
        const int32_t v = text.empty() ? 0 : EnumOrdinal(p, text);
        if (v < 0) return false;
        p.SetOrd(e, v);
        return true;
      }
      case tkString:
      case tkLString:
      case tkWString: p.SetStr(e, std::string(raw)); return true;
      default: SetPropText(&e, &p, raw); return true;
    }
  } catch (const std::exception&) {
    return false;  // a setter that refused the value: the caller reports the item
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Colours and small conversions

int32_t BarvaToCislo(TColor colour) {
  switch (colour) {
    case kClInfoBk: return 0;
    case kClWhite: return 1;
    case kClYellow: return 2;
    case kClAqua: return 5;
    default: return -1;
  }
}

TColor CisloToBarva(int32_t code) {
  switch (code) {
    case 0: return kClInfoBk;
    case 1: return kClWhite;
    case 2: return kClYellow;
    case 5: return kClAqua;
    case -1: return kCl3DLight;
    default: return kClBlack;
  }
}

bool IsModraBarva(TColor colour) {
  switch (colour) {
    case kClAqua: return true;
    case kClYellow:
    case kClWhite:
    case kCl3DLight:
    case kClInfoBk: return false;
    default: Report(kDivnaBarva, MsgKind::Warning); return false;
  }
}

bool IsNeModraBarva(TColor colour) {
  switch (colour) {
    case kClYellow:
    case kClWhite:
    case kClInfoBk: return true;
    case kClAqua:
    case kCl3DLight: return false;
    default: Report(kDivnaBarva, MsgKind::Warning); return false;
  }
}

std::string TypZmenyToStr(int32_t state) {
  switch (state) {
    case 0: return "nezmenilse";
    case 1: return "bylNoveZaveden";
    case 2: return "BudeSmazan";
    default: return {};
  }
}

int32_t StrToTypZmeny(std::string_view text) {
  const std::string lower = AsciiLowerCase(text);
  if (lower == "nezmenilse") return 0;
  if (lower == "bylnovezaveden") return 1;
  if (lower == "budesmazan") return 2;
  Report("Neznám typZmeny =\"" + std::string(text) + "\"");
  return 0;
}

std::string TisknoutToStr(int32_t choice) {
  switch (choice) {
    case 0: return "tisknout";
    case 1: return "netisknout";
    case 2: return "podle dat";
    default: return {};
  }
}

int32_t StrToTisknout(std::string_view text) {
  const std::string lower = AsciiLowerCase(text);
  if (lower == "tisknout") return 0;
  if (lower == "netisknout") return 1;
  return 2;
}

int ForestPropStart(const ElementClass& cls) { return cls.IndexOfProp("LastIndex") + 1; }

// ---------------------------------------------------------------------------
// The classes

// ---------------------------------------------------------------------------
// The memory of fields

namespace {

// Fields made together: the count of those still there, then their places,
// each a head naming the block (nil for a field made alone) and the field.
struct alignas(16) FieldBlock {
  explicit FieldBlock(size_t size) : bytes(size) {}
  std::atomic<size_t> live{0};
  size_t bytes;  // the whole block's
};
struct alignas(16) FieldHead {
  FieldBlock* block;
};
constexpr size_t kFieldHead = sizeof(FieldHead);
constexpr size_t kFieldPlace = kFieldHead + (sizeof(TVlastnosti) + alignof(FieldHead) - 1) / alignof(FieldHead) * alignof(FieldHead);

char* FieldPlaces(FieldBlock* block) { return reinterpret_cast<char*>(block + 1); }

// What the sanitizer checks: a place given back is not to be touched.
void PoisonPlace([[maybe_unused]] void* place, [[maybe_unused]] size_t size) {
#ifdef __SANITIZE_ADDRESS__
  ASAN_POISON_MEMORY_REGION(place, size);
#endif
}

void ReleaseFieldBlock(FieldBlock* block) {
#ifdef __SANITIZE_ADDRESS__
  ASAN_UNPOISON_MEMORY_REGION(block, block->bytes);
#endif
  block->~FieldBlock();
  ::operator delete(block);
}

// Blocks stay under a kilobyte: the heap keeps freed chunks of such sizes
// in lists of equal ones, while every larger request first sorts all small
// freed chunks into its general free memory, which slows every later small
// request down.
constexpr size_t kFieldsPerBlock = (1000 - sizeof(FieldBlock)) / kFieldPlace;
static_assert(kFieldsPerBlock >= 1);

// Makes the fields of one list, a few to a block; a block no field was made
// in goes with the maker.
class FieldBlockMaker {
 public:
  explicit FieldBlockMaker(size_t count) : left_(count) {}
  ~FieldBlockMaker() {
    if (block_ && made_ == 0) ReleaseFieldBlock(block_);
  }
  FieldBlockMaker(const FieldBlockMaker&) = delete;
  FieldBlockMaker& operator=(const FieldBlockMaker&) = delete;

  // The name is copied once, into the field itself.
  TVlastnosti* Make(std::string_view name) {
    if (!block_ || made_ == capacity_) {
      if (left_ == 0) return new TVlastnosti(name);
      capacity_ = std::min(left_, kFieldsPerBlock);
      const size_t bytes = sizeof(FieldBlock) + capacity_ * kFieldPlace;
      block_ = ::new (::operator new(bytes)) FieldBlock(bytes);
      made_ = 0;
      left_ -= capacity_;
    }
    char* place = FieldPlaces(block_) + made_ * kFieldPlace;
    ::new (place) FieldHead{block_};
    auto* field = ::new (place + kFieldHead) TVlastnosti(name);
    ++made_;
    block_->live.fetch_add(1, std::memory_order_relaxed);
    return field;
  }

 private:
  FieldBlock* block_ = nullptr;
  size_t capacity_ = 0;  // of the block being filled
  size_t made_ = 0;      // in it
  size_t left_ = 0;      // fields still to be given a block
};

}  // namespace

void* TVlastnosti::operator new(size_t size) {
  char* raw = static_cast<char*>(::operator new(kFieldHead + size));
  ::new (raw) FieldHead{nullptr};
  return raw + kFieldHead;
}

void TVlastnosti::operator delete(void* p) {
  if (!p) return;
  char* place = static_cast<char*>(p) - kFieldHead;
  FieldBlock* block = reinterpret_cast<FieldHead*>(place)->block;
  if (!block) {
    ::operator delete(place);
    return;
  }
  PoisonPlace(place, kFieldPlace);
  // Fields of one block may be freed on different threads (a tree handed to
  // a worker to free); the last one out frees the block.
  if (block->live.fetch_sub(1, std::memory_order_acq_rel) == 1) ReleaseFieldBlock(block);
}

SULKA_DEFINE_CLASS(TVlastnosti, "Vlastnosti") {
  b.Integer<&TVlastnosti::UklBarva, &TVlastnosti::UklBarva>("UklBarva");
  b.Integer<&TVlastnosti::GetBarvaCis>("barva_cis");
}

bool TVlastnosti::HasKeptName(std::string_view name) const {
  return SameTextUpper(name_.empty() ? std::string_view(ClassName()) : name_.view(), name);
}

namespace {
// Names of a few bytes compared in place: a look-up compares millions of
// them, and a call to compare each costs more than the bytes.
bool SameBytes(const char* a, const char* b, size_t n) {
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t x = 0, y = 0;
    std::memcpy(&x, a + i, 8);
    std::memcpy(&y, b + i, 8);
    if (x != y) return false;
  }
  for (; i < n; ++i)
    if (a[i] != b[i]) return false;
  return true;
}
}  // namespace

bool TVlastnosti::NamesProperty(std::string_view property) const {
  constexpr std::string_view kPrefix = "VLAS ";
  const std::string_view kept = name_.view();
  if (kept.size() < kPrefix.size()) return false;
  // Every colour look-up checks its field so. Mostly the field was named
  // from the very text asked with; for other plain ASCII names, where a-z
  // is all the case SameTextUpper ignores, the bytes say it at once.
  if (kept.size() == kPrefix.size() + property.size() && SameBytes(kept.data(), kPrefix.data(), kPrefix.size()) &&
      SameBytes(kept.data() + kPrefix.size(), property.data(), property.size()))
    return true;
  bool ascii = true;
  if (kept.size() == kPrefix.size() + property.size()) {
    for (size_t i = 0; i < kept.size() && ascii; ++i) {
      const char k = kept[i];
      const char p = i < kPrefix.size() ? kPrefix[i] : property[i - kPrefix.size()];
      if ((static_cast<unsigned char>(k) | static_cast<unsigned char>(p)) >= 0x80)
        ascii = false;
      else if (UpperAscii(k) != UpperAscii(p))
        return false;
    }
    if (ascii) return true;
  }
  return SameTextUpper(kept.substr(0, kPrefix.size()), kPrefix) && SameTextUpper(kept.substr(kPrefix.size()), property);
}

void TVlastnosti::SetName(std::string_view name) {
  TOwnerEntity::SetName(name);
  for (int i = 0; i < GetOwnersCount(); ++i)
    if (auto* list = dynamic_cast<TVlastnostiMN*>(GetOwner(i))) list->DropFieldIndex();
}

SULKA_DEFINE_CLASS(TVlastnostiMN, "Vlastnosti") {}

// What a set of names makes of a list: which names become fields (a
// repeated one does not) and where each field stands. Built once per set
// of names that lives as long as the program (the fixed column sets).
struct TVlastnostiMN::FieldIndex {
  std::vector<bool> Added;  // per name of the set
  std::vector<std::string> FieldNames;  // per name of the set: "VLAS <name>"
  bool LastAdded = false;
  // Property name -> place in the list; only sets of plain ASCII names,
  // where a-z is all the case the search by name ignores. An open table,
  // at most half full, of the names with their hashes: a look-up mostly
  // reads one slot.
  struct Slot {
    size_t hash = 0;
    std::string_view name;
    int place = -1;  // -1: empty
  };
  std::vector<Slot> Slots;
  bool Usable = false;

  // The place of the name; -1 when the set has no such name.
  int PlaceOf(std::string_view name) const {
    if (Slots.empty()) return -1;
    const size_t hash = AsciiNoCaseHash()(name);
    const size_t mask = Slots.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
      const Slot& slot = Slots[i];
      if (slot.place < 0) return -1;
      if (slot.hash == hash && AsciiNoCaseEqual()(slot.name, name)) return slot.place;
    }
  }
  // The first place given to a name counts.
  void Add(std::string_view name, int place) {
    const size_t hash = AsciiNoCaseHash()(name);
    const size_t mask = Slots.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
      Slot& slot = Slots[i];
      if (slot.place < 0) {
        slot = {hash, name, place};
        return;
      }
      if (slot.hash == hash && AsciiNoCaseEqual()(slot.name, name)) return;
    }
  }
};

namespace {

const TVlastnostiMN::FieldIndex* SharedFieldIndex(std::span<const std::string_view> names) {
  using Index = TVlastnostiMN::FieldIndex;
  static std::mutex mutex;
  static std::map<std::pair<const std::string_view*, size_t>, std::unique_ptr<Index>> indexes;
  const std::lock_guard<std::mutex> lock(mutex);
  std::unique_ptr<Index>& slot = indexes[{names.data(), names.size()}];
  if (slot) return slot.get();
  slot = std::make_unique<Index>();
  // The same rule the list's own building follows.
  std::unordered_set<std::string> taken;
  bool ascii = true;
  int place = 0;
  size_t size = 8;
  while (size < names.size() * 2) size *= 2;
  slot->Slots.resize(size);
  for (std::string_view name : names) {
    slot->FieldNames.push_back(VlasName(name));
    const bool added = taken.insert(UpperCase(slot->FieldNames.back())).second;
    slot->Added.push_back(added);
    slot->LastAdded = added;
    ascii = ascii && IsAsciiText(name);
    if (added) slot->Add(name, place++);
  }
  slot->Usable = ascii;
  return slot.get();
}

bool IsFixedColumnSet(std::span<const std::string_view> names) {
  for (const ColumnSet& set : ColumnSets())
    if (set.Fields.data() == names.data() && set.Fields.size() == names.size()) return true;
  return false;
}

}  // namespace

TElement* TVlastnostiMN::FindVlastnost(std::string_view property) const {
  PlaceHint none;
  return FindVlastnost(property, none);
}

TElement* TVlastnostiMN::FindVlastnost(std::string_view property, PlaceHint& hint) const {
  // The index holds only plain ASCII names, compared as the search by name
  // compares them; a name it does not hold, plain or not, is searched for.
  // Indexes live as long as the program, so one kept by a hint is the
  // same index while its address is.
  if (index_ && index_->Usable) {
    if (hint.Index != index_) {
      hint.Index = index_;
      hint.Place = index_->PlaceOf(property);
    }
    const int place = hint.Place;
    if (place < 0) {
      // Only fields added after the building can have the name. (A name
      // beyond ASCII is searched for: its upper case may meet a plain one.)
      if (!addedSinceIndex_ && IsAsciiText(property)) return nullptr;
    } else if (const size_t at = static_cast<size_t>(place); at < Children().size()) {
      TElement* e = Children()[at];
      if (e && typeid(*e) == typeid(TVlastnosti) && static_cast<TVlastnosti*>(e)->NamesProperty(property))
        return e;
    }
  }
  return FindElementByName(VlasName(property));
}

void TVlastnostiMN::PrefetchFields() const {
  for (const TElement* e : Children()) {
    // The class (checked by every look-up) starts the field, the colour
    // ends it: a field spans two lines of the cache.
    __builtin_prefetch(e);
    __builtin_prefetch(reinterpret_cast<const char*>(e) + sizeof(TVlastnosti) - 1);
  }
}

void TVlastnostiMN::SetNextElement(TElement* e) {
  // A field of another class might be renamed unseen.
  if (e && typeid(*e) != typeid(TVlastnosti)) DropFieldIndex();
  else if (e) addedSinceIndex_ = true;
  TLesniMnozina::SetNextElement(e);
}

void TVlastnostiMN::InsertElement(int index, TElement* e) {
  DropFieldIndex();
  TLesniMnozina::InsertElement(index, e);
}

void TVlastnostiMN::PutElement(int index, TElement* e) {
  DropFieldIndex();
  TLesniMnozina::PutElement(index, e);
}

void TVlastnostiMN::SetElementToRemove(TElement* e) {
  DropFieldIndex();
  TLesniMnozina::SetElementToRemove(e);
}

void TVlastnostiMN::DeleteElement(int index) {
  DropFieldIndex();
  TLesniMnozina::DeleteElement(index);
}

void TVlastnostiMN::FreeElement(TElement* e) {
  DropFieldIndex();
  TLesniMnozina::FreeElement(e);
}

void TVlastnostiMN::FreeElementAt(int index) {
  DropFieldIndex();
  TLesniMnozina::FreeElementAt(index);
}

void TVlastnostiMN::FreeAll() {
  DropFieldIndex();
  TLesniMnozina::FreeAll();
}

void TVlastnostiMN::ChildListChanged() {
  DropFieldIndex();
  TLesniMnozina::ChildListChanged();
}

SULKA_DEFINE_CLASS(TVlastnostiSloupcu, "Vlastnosti") {}

SULKA_DEFINE_CLASS(TVlastnostiSloupcuMN, "Vlastnosti") {}

TVlastnostiSloupcuMN::TVlastnostiSloupcuMN(const ElementClass& elementClass) : TVlastnostiSloupcuMN() {
  // The class record lists the properties an instance would; no instance
  // is made, so building a grid's columns runs no record constructor.
  const int start = ForestPropStart(elementClass);
  const int count = static_cast<int>(elementClass.Props.size());
  for (int k = start; k < count; ++k) {
    const std::string& name = elementClass.Props[static_cast<size_t>(k)].Name;
    SetNovyPrvekVzdy(name);
    TElement* added = GetAktualniPrvek();
    auto* col = added ? added->As<TVlastnostiSloupcu>() : nullptr;
    if (!col) continue;
    col->Caption = name;
    col->PropName = name;
    col->ColNumber = k - start;
    col->PropIndex = k;
    col->Width = 80;
    col->Visible = true;
    col->Alignment = 0;
  }
}

void TVlastnostiSloupcuMN::NumberVisibleColumns() {
  int32_t n = 0;
  for (TElement* e : Children())
    if (auto* col = e ? e->As<TVlastnostiSloupcu>() : nullptr) col->ColNumber = col->Visible ? n++ : -1;
  pocetViditelnych_ = n;
}

// ---------------------------------------------------------------------------
// Field colours of a record

TVlastnostiMN* TObecnyLesniPrvek::GetVlastnostiMN() {
  if (vlastnostiMN_ != 0) {
    TElement* kept = ElementByHandle(vlastnostiMN_);
    if (auto* list = kept ? kept->As<TVlastnostiMN>() : nullptr) return list;
    // The kept list is gone.
    vlastnostiMN_ = 0;
    return nullptr;
  }
  TElement* child = FindElementByName("TVlastnostiMN");
  auto* list = child ? child->As<TVlastnostiMN>() : nullptr;
  if (list) vlastnostiMN_ = HandleOf(list);
  return list;
}

void TObecnyLesniPrvek::EnsureVlastnostiMN() {
  if (!GetVlastnostiMN()) CreateVlastnostiMN();
}

void TObecnyLesniPrvek::CreateVlastnostiMN() {
  for (const ElementClass* c = &ClassType(); c; c = c->Parent)
    if (const auto fixed = ColumnSetOf(c->Name); !fixed.empty()) {
      CreateVlastnostiMNFrom(fixed);
      return;
    }
  const ElementClass& cls = ClassType();
  std::vector<std::string_view> names;
  for (size_t i = static_cast<size_t>(ForestPropStart(cls)); i < cls.Props.size(); ++i)
    names.push_back(cls.Props[i].Name);
  CreateVlastnostiMNFrom(names);
}

void TObecnyLesniPrvek::CreateVlastnostiMNFrom(std::span<const std::string_view> names) {
  if (GetVlastnostiMN()) Report("Pozor, Vlastnosti už jsou vytvořené", MsgKind::Warning);
  auto* list = new TVlastnostiMN();
  vlastnostiMN_ = HandleOf(list);
  // The plain add: a collection would refuse the list as none of its elements.
  TOwnerEntity::SetNextElement(list);
  // Every record builds its list, so the fields go in by the plain add
  // and a set of the names taken stands in for the collection's search by
  // name; a repeated name is passed over as the collection's own add does.
  // A fixed column set lives as long as the program: what it makes of a
  // list is worked out once and shared.
  const TVlastnostiMN::FieldIndex* shared = IsFixedColumnSet(names) ? SharedFieldIndex(names) : nullptr;
  std::vector<bool> ownAdded;
  if (!shared) {
    std::unordered_set<std::string> taken;
    taken.reserve(names.size());
    ownAdded.reserve(names.size());
    for (std::string_view name : names) ownAdded.push_back(taken.insert(UpperCase(VlasName(name))).second);
  }
  const std::vector<bool>& added = shared ? shared->Added : ownAdded;
  const size_t count = static_cast<size_t>(std::count(added.begin(), added.end(), true));
  list->children_.reserve(count);
  FieldBlockMaker maker(count);
  TElement* last = nullptr;
  bool lastAdded = false;
  for (size_t i = 0; i < names.size(); ++i) {
    lastAdded = added[i];
    if (!lastAdded) continue;
    TVlastnosti* field = shared ? maker.Make(shared->FieldNames[i]) : maker.Make(VlasName(names[i]));
    list->TObecnyLesniPrvek::SetNextElement(field);
    last = field;
  }
  // The current field as the collection's add leaves it: the last one
  // added, or none after a repeated last name.
  if (last) {
    list->SetAktualniPrvek(last);
    list->SetAktualniPrvek(lastAdded ? last : nullptr);
  }
  list->index_ = shared;
  list->addedSinceIndex_ = false;
}

TColor TObecnyLesniPrvek::GetBarvaVlastnosti(std::string_view name) {
  TVlastnostiMN* list = GetVlastnostiMN();
  if (!list) return kCl3DLight;
  if (list->PredponaName == "VLAS") {
    // The found field (or none) becomes current, as naming it would make it.
    TElement* e = list->FindVlastnost(name);
    list->SetAktualniPrvek(e);
    auto* field = e ? e->As<TVlastnosti>() : nullptr;
    return field ? field->UklBarva : kCl3DLight;
  }
  list->SetJmenoAktualnihoPrvku(std::string(name));
  TElement* e = list->GetAktualniPrvek();
  auto* field = e ? e->As<TVlastnosti>() : nullptr;
  return field ? field->UklBarva : kCl3DLight;
}

void TObecnyLesniPrvek::SetBarvaVlastnosti(std::string_view name, TColor colour) {
  TVlastnostiMN* list = GetVlastnostiMN();
  TElement* e = list ? list->FindVlastnost(name) : nullptr;
  if (auto* field = e ? e->As<TVlastnosti>() : nullptr) field->UklBarva = colour;
}

int32_t TObecnyLesniPrvek::GetVlastnostIndex(std::string_view name) {
  TVlastnostiMN* list = GetVlastnostiMN();
  TElement* e = list ? list->FindVlastnost(name) : nullptr;
  auto* field = e ? e->As<TVlastnosti>() : nullptr;
  return field ? field->Index : 0;
}

int32_t TObecnyLesniPrvek::LoadPropertiesFromList(const std::vector<std::string>& items) {
  const ElementClass& cls = ClassType();
  int32_t refused = 0;
  for (const std::string& item : items) {
    const size_t eq = item.find('=');
    if (eq == std::string::npos) continue;  // no name
    const std::string_view name = std::string_view(item).substr(0, eq);
    const std::string_view value = std::string_view(item).substr(eq + 1);
    if (name.empty()) continue;
    // The exchange form reads the file's text; where it is a computed value
    // that cannot be written, the stored field of the name takes the text.
    const PropInfo* target = cls.FindProp(std::string(name) + "_XML");
    if (!target || !target->CanWrite())
      if (const PropInfo* plain = cls.FindProp(name); plain || !target) target = plain;
    if (!target) continue;
    // A property that acts when written and is never read (it derives other
    // fields from its value) is written out empty: acting on that nothing
    // would undo the fields the same item list gave before.
    if (!target->CanRead() && TrimSpaces(value).empty()) continue;
    if (SetFromOutsideText(*this, *target, value)) continue;
    std::string msg = "Do vlastnosti \"" + target->Name + "\"";
    if (const PropInfo* designation = cls.FindProp("CeleOznaceni"))
      msg += " prvku označení \"" + GetPropText(this, designation) + "\"";
    else
      msg += " prvku jménem \"" + GetName() + "\"";
    if (IsPersonalData(target->Name))
      msg += " nejde načíst hodnota.";
    else
      msg += " nejde načíst hodnota \"" + std::string(value) + "\".";
    Report(msg);
    ++refused;
  }
  return refused;
}

void RegisterPropertyDescModule() {
  RegisterElementClass(TVlastnosti::StaticClass());
  RegisterElementClass(TVlastnostiMN::StaticClass());
  RegisterElementClass(TVlastnostiSloupcu::StaticClass());
  RegisterElementClass(TVlastnostiSloupcuMN::StaticClass());
}

}  // namespace sulka
