#include "core/files/objectloader.h"
#include "core/elements/message.h"
#include "core/elements/classbuilder.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <unordered_map>
#include <utility>

#include <fmt/format.h>

#include "core/elements/catalogue.h"
#include "core/elements/messagecodes.h"
#include "core/base/staletemps.h"
#include "core/base/numtext.h"
#include "core/files/objectstream.h"
#include "core/base/paths.h"
#include "core/base/strutil.h"
#include "core/base/text.h"
#include "platform/ui.h"

namespace sulka {

namespace {

constexpr size_t kStreamBuffer = 1024 * 1024;
constexpr size_t kOlderBuffer = 64000;
// A small file needs no buffer larger than itself; a megabyte for every
// small file loaded costs more than reading it.
size_t BufferFor(int64_t fileSize, size_t most) {
  return fileSize > 0 ? static_cast<size_t>(std::min<int64_t>(fileSize, static_cast<int64_t>(most))) : 16;
}
// Progress follows a reader that takes the file in 4096-byte steps and
// reports at byte positions divisible by 200: every 102400 bytes.
constexpr int64_t kProgressStep = 4096;

bool IsStringKind(TTypeKind k) { return k == tkString || k == tkLString; }

int32_t ClampToInt32(int64_t v) {
  return static_cast<int32_t>(std::min<int64_t>(v, std::numeric_limits<int32_t>::max()));
}

template <class T> void DropChild(TEntity* owner, T*& field) {
  T* old = field;
  field = nullptr;
  if (old) owner->FreeElement(old);
}

thread_local int tAssigning = 0;

class AssigningScope {
 public:
  AssigningScope() { ++tAssigning; }
  ~AssigningScope() { --tAssigning; }
  AssigningScope(const AssigningScope&) = delete;
  AssigningScope& operator=(const AssigningScope&) = delete;
};

// The element values that properties took during a load: (holder, value).
using PropertyLinks = std::vector<std::pair<TElement*, TElement*>>;

// While the checks after a load run, every loaded element carries its
// container position in ID (put back afterwards), so that the marks over a
// million elements are plain vectors instead of hash sets. Elements that are
// not the load's own (containers made by setters) are marked in a map.
class LoadMarks {
 public:
  explicit LoadMarks(const std::vector<TElement*>& loaded)
      : loaded_(loaded), saved_(loaded.size()), marks_(loaded.size(), 0) {
    for (size_t i = 0; i < loaded_.size(); ++i)
      if (TElement* e = loaded_[i]) {
        saved_[i] = e->ID;
        e->ID = static_cast<int32_t>(i);
      }
  }
  ~LoadMarks() { Restore(); }
  LoadMarks(const LoadMarks&) = delete;
  LoadMarks& operator=(const LoadMarks&) = delete;

  // Puts the IDs back; must happen before any loaded element is freed.
  void Restore() {
    if (restored_) return;
    restored_ = true;
    for (size_t i = 0; i < loaded_.size(); ++i)
      if (TElement* e = loaded_[i]) e->ID = saved_[i];
  }
  // The load's position of the element, -1 when it is not the load's own.
  int Position(const TElement* e) const {
    if (restored_) return -1;
    const int32_t id = e->ID;
    return id >= 0 && static_cast<size_t>(id) < loaded_.size() && loaded_[static_cast<size_t>(id)] == e ? id : -1;
  }
  bool Mine(const TElement* e) const { return Position(e) >= 0; }
  uint8_t& operator[](const TElement* e) {
    const int i = Position(e);
    return i >= 0 ? marks_[static_cast<size_t>(i)] : other_[e];
  }
  void ClearMarks() {
    std::fill(marks_.begin(), marks_.end(), 0);
    other_.clear();
  }

 private:
  const std::vector<TElement*>& loaded_;
  std::vector<int32_t> saved_;
  std::vector<uint8_t> marks_;
  std::unordered_map<const TElement*, uint8_t> other_;
  bool restored_ = false;
};

// Walks the children links below the elements (containers made by setters
// included), each container once: fn(holder, index, child) for every link.
// Uses bit 0 of the marks.
template <class Fn> void ForEachChildLink(const std::vector<TElement*>& from, LoadMarks& marks, Fn&& fn) {
  std::vector<TElement*> todo;
  auto visit = [&](TElement* e) {
    uint8_t& m = marks[e];
    if (m & 1) return;
    m |= 1;
    todo.push_back(e);
  };
  for (TElement* e : from)
    if (e) visit(e);
  while (!todo.empty()) {
    TElement* e = todo.back();
    todo.pop_back();
    TEntity* entity = e->AsEntity();
    if (!entity) continue;
    const auto& children = entity->Children();
    for (size_t i = children.size(); i-- > 0;) {
      TElement* c = children[i];
      if (!c) continue;
      fn(entity, static_cast<int>(i), c);
      visit(c);
    }
  }
}

// What a damaged file can make of the elements that the element model cannot
// free: an element without an owner list held by two containers (or twice by
// one) would be freed by each, and a container inside itself would be freed
// without end. Answers what is wrong, empty when nothing is.
std::string LinkFault(const std::vector<TElement*>& loaded) {
  LoadMarks marks(loaded);
  std::vector<uint8_t> held(loaded.size(), 0);
  std::string fault;
  ForEachChildLink(loaded, marks, [&](TEntity*, int, TElement* c) {
    if (!fault.empty() || c->GetOwnersCount() != 0) return;
    const int i = marks.Position(c);
    if (i >= 0 && ++held[static_cast<size_t>(i)] > 1)
      fault = "element " + c->ClassName() + " v několika kontejnerech";
  });
  if (!fault.empty()) return fault;
  // Depth first without recursion: a file may nest deeply.
  marks.ClearMarks();
  enum : uint8_t { kOpen = 1, kDone = 2 };
  struct Frame {
    TElement* e;
    size_t next;
  };
  std::vector<Frame> stack;
  for (TElement* root : loaded) {
    if (!root || marks[root] != 0) continue;
    marks[root] = kOpen;
    stack.push_back({root, 0});
    while (!stack.empty()) {
      TElement* e = stack.back().e;
      const TEntity* entity = e->AsEntity();
      if (!entity || stack.back().next >= entity->Children().size()) {
        marks[e] = kDone;
        stack.pop_back();
        continue;
      }
      TElement* c = entity->Children()[stack.back().next++];
      if (!c) continue;
      uint8_t& state = marks[c];
      if (state == 0) {
        state = kOpen;
        stack.push_back({c, 0});
      } else if (state == kOpen) {
        return "element " + c->ClassName() + " obsahuje sám sebe";
      }
    }
  }
  return {};
}

// Frees every element a load created, however the file linked them: all
// links to them go first, so that each is freed once, by itself.
void FreeLoaded(TQuickEntity*& container) {
  if (!container) return;
  const std::vector<TElement*> loaded = container->Children();
  container->ClearItems();
  container->Free();
  container = nullptr;
  {
    LoadMarks marks(loaded);
    std::vector<std::pair<TEntity*, int>> cuts;
    ForEachChildLink(loaded, marks, [&](TEntity* holder, int index, TElement* c) {
      if (marks.Mine(c)) cuts.emplace_back(holder, index);
    });
    marks.Restore();
    // Back to front within each holder, as the walk found them.
    for (const auto& [holder, index] : cuts) holder->DeleteElement(index);
  }
  std::vector<int32_t> handles;
  for (TElement* e : loaded)
    if (e) handles.push_back(HandleOf(e));
  // By handle: an element may be listed twice, or freed with a container a
  // setter made.
  for (int32_t h : handles)
    if (TElement* e = ElementByHandle(h)) e->Free();
}

// Frees the elements of a load that nothing holds or refers to, starting
// from the output: records a damaged file left over, or nested values a
// property no longer takes. What the output keeps stays.
void FreeUnreachable(const std::vector<TElement*>& loaded, TElement* output, const PropertyLinks& links) {
  std::unordered_multimap<const TElement*, TElement*> refers;
  for (const auto& [holder, value] : links) refers.emplace(holder, value);
  LoadMarks marks(loaded);
  constexpr uint8_t kReachable = 2;
  std::vector<TElement*> todo;
  auto reach = [&](TElement* e) {
    uint8_t& m = marks[e];
    if (m & kReachable) return;
    m |= kReachable;
    todo.push_back(e);
  };
  if (output) reach(output);
  while (!todo.empty()) {
    TElement* e = todo.back();
    todo.pop_back();
    if (TEntity* entity = e->AsEntity())
      for (TElement* c : entity->Children())
        if (c) reach(c);
    const auto [first, last] = refers.equal_range(e);
    for (auto it = first; it != last; ++it)
      if (it->second) reach(it->second);
  }
  std::vector<TElement*> garbage;
  for (TElement* e : loaded)
    if (e && !(marks[e] & kReachable)) garbage.push_back(e);
  if (garbage.empty()) return;
  // Each is unlinked from the others, to be freed once, by itself, and from
  // what stays, so that freeing it cannot take that along.
  std::vector<std::pair<TEntity*, int>> cuts;
  ForEachChildLink(garbage, marks, [&](TEntity* holder, int index, TElement* c) {
    const bool cReachable = marks[c] & kReachable;
    const bool holderReachable = marks[holder] & kReachable;
    if ((!cReachable && marks.Mine(c)) || (cReachable && !holderReachable)) cuts.emplace_back(holder, index);
  });
  marks.Restore();
  for (const auto& [holder, index] : cuts) holder->DeleteElement(index);
  std::vector<int32_t> handles;
  for (TElement* e : garbage) handles.push_back(HandleOf(e));
  for (int32_t h : handles)
    if (TElement* e = ElementByHandle(h)) e->Free();
}

}  // namespace

bool AssigningFromObjectFile() { return tAssigning > 0; }

SULKA_DEFINE_CLASS(TFenraLoader, "F_Load") {
  b.String<&TFenraLoader::FileName, &TFenraLoader::FileName>("FileName");
  b.Object<TQuickEntity, &TFenraLoader::GetContainer>("_Container");
}
SULKA_DEFINE_CLASS(TStreamLoader, "F_Load") {}
SULKA_DEFINE_CLASS(TLoad, "F_Load") {}
SULKA_DEFINE_CLASS(TLoader, "F_Load") {}

// ---------------------------------------------------------------------------
// TFenraLoader

void TFenraLoader::DoIt() {
  ReportScope reports;  // what goes wrong per record shows once
  BeginLoad();
  try {
    PrepareLoad();
    ReadHeader();
    AfterHeader();
    lastIndex_ = -1;
    ReadElements();
    // Without anything unusual among the links, every child link points to
    // an element read before its holder and no element without owner list
    // is held twice: nothing the full walk looks for can be there.
    if (fullChecks_ || !propertyLinks_.empty())
      if (const std::string fault = LinkFault(container_->Children()); !fault.empty())
        throw EReadError(fault, -1);
    // The last record of the file is the root. Elements read as its nested
    // values stand after it in the container, so it is taken by position.
    SetOutput(container_->GetElement(lastIndex_));
    FinishLoad();
  } catch (...) {
    AbandonLoad();
    EndLoad();
    throw;
  }
  EndLoad();
}

void TFenraLoader::BeginLoad() {
  ShowWaitCursor(true);
  loading_ = true;
  StartProgress("Načítání modelu ze souboru " + FileName, 0, ClampToInt32(GetTotalSize()));
  MessagePump().ProcessMessages();
}

void TFenraLoader::EndLoad() {
  if (loading_) {
    ShowWaitCursor(false);
    loading_ = false;
  }
  EndProgress();
}

void TFenraLoader::PrepareLoad() {
  container_ = new TQuickEntity();
  DropChild(this, binder_);
  binder_ = new TFenraInstance();
  SetNextElement(binder_);
  CreateClassList();
  building_ = nullptr;
  buildingIndex_ = -1;
  lastNumber_ = -1;
  propertyLinks_.clear();
  held_.clear();
  fullChecks_ = false;
  made_.clear();
  madeFree_.clear();
  childrenOf_ = -1;
  hadChildren_.clear();
  listed_.clear();
}

namespace {

// What was made ahead for records that were never read goes with the
// elements read, to be freed with them.
void KeepMadeAhead(std::vector<TElement*>& made, std::vector<uint8_t>& madeFree, TQuickEntity* container) {
  for (size_t i = 0; i < made.size(); ++i)
    if (made[i] && madeFree[i]) {
      if (container)
        container->SetNextElement(made[i]);
      else
        made[i]->Free();
    }
  made.clear();
  madeFree.clear();
}

}  // namespace

void TFenraLoader::CreateClassList() {
  DropChild(this, classes_);
  classes_ = new TFenraClasses();
  SetNextElement(classes_);
  classList_.clear();
  currentClass_ = nullptr;
}

void TFenraLoader::FinishLoad() {
  if (container_) {
    // Child links point from later records to earlier ones, so when every
    // element but the last top-level one is held by another, all are held
    // from the output: the highest-placed element nothing reachable holds
    // would have to be held by nobody.
    const bool madeAhead = std::any_of(made_.begin(), made_.end(), [](TElement* e) { return e != nullptr; });
    KeepMadeAhead(made_, madeFree_, container_);
    bool allHeld = !madeAhead && !fullChecks_ && propertyLinks_.empty() && GetOutput() &&
                   lastIndex_ == container_->GetCount() - 1 &&
                   held_.size() + 1 >= static_cast<size_t>(container_->GetCount());
    for (size_t i = 0; allHeld && i + 1 < static_cast<size_t>(container_->GetCount()); ++i)
      allHeld = i < held_.size() && held_[i] != 0;
    if (!allHeld) FreeUnreachable(container_->Children(), GetOutput(), propertyLinks_);
    propertyLinks_.clear();
    container_->ClearItems();
    container_->Free();
    container_ = nullptr;
  }
  if (binder_) binder_->SetInstance(nullptr);
  building_ = nullptr;
}

void TFenraLoader::AbandonLoad() {
  SetOutput(nullptr);
  if (binder_) binder_->SetInstance(nullptr);
  building_ = nullptr;
  propertyLinks_.clear();
  held_.clear();
  hadChildren_.clear();
  listed_.clear();
  KeepMadeAhead(made_, madeFree_, container_);
  FreeLoaded(container_);
}

void TFenraLoader::BeginClass(const std::string& name) {
  auto* record = new TFenraClass();
  classes_->SetNextElement(record);
  classList_.push_back(record);
  currentClass_ = record;
  TFenraClasses* catalogue = ElementClasses();
  TFenraClass* found = catalogue ? catalogue->FindClass(name) : nullptr;
  if (const ElementClass* cls = found ? found->ElementClassRef() : nullptr) {
    record->SetElementClass(cls);
    return;
  }
  PostText(this, MessageCode::ProtocolText, name + " - Unknown class !");
  record->SetElementClass(&TOwnerEntity::StaticClass());
  record->SetName(name + " ?");
}

void TFenraLoader::AddStoredProperty(const std::string& name, TTypeKind stored) {
  auto* sp = new TFenraClassProperty();
  sp->SetName(name);
  sp->LostTypeKind = stored;
  currentClass_->SetNextElement(sp);
  const int index = currentClass_->IndexOfProp(name);
  sp->PropIndex = index;
  const std::string record = currentClass_->GetName();
  if (index < 0) {
    sp->LostProperty = true;
    PostText(this, MessageCode::ProtocolText, record + " lost property: " + name);
    return;
  }
  const PropInfo* info = currentClass_->GetPropInfo(index);
  sp->SetPropInfo(info);
  const TTypeKind k = info->Kind;
  bool compatible = true;
  bool viaText = false;
  if (k != stored) {
    if (IsStringKind(k)) {
      compatible = stored != tkClass;
      viaText = compatible && !IsStringKind(stored);
    } else {
      compatible = viaText = IsStringKind(stored) && k != tkClass;
    }
  }
  const std::string head = record + " property \"" + name + "\"";
  if (viaText) {
    sp->TypeMishmash = true;
    PostText(this, MessageCode::ProtocolText, head + " type conv.: " + TypeKindName(stored) + " to " + TypeKindName(k));
  }
  const bool mayBeStored = info->Stored != StoredRule::Never;
  if (!compatible) {
    sp->PropIndex = -1;
    PostText(this, MessageCode::ProtocolText, head + " type error: " + IntToStr(stored));
  } else if (mayBeStored && stored == tkClass) {
    const ElementClass* pc = info->PropClass();
    if (!pc || !pc->InheritsFrom(TElement::StaticClass()))
      PostText(this, MessageCode::ProtocolText, head + " is not Element!");
  }
  if (mayBeStored && (!info->CanRead() || !info->CanWrite()))
    PostText(this, MessageCode::ProtocolText, head + " is Read or Write Only!");
  // Only what the class stores and reads back: a write-only or never
  // stored property is a command, and a file must not run commands.
  if (compatible && mayBeStored && info->CanRead() && info->CanWrite()) sp->Assignable = info;
}

TFenraClassProperty* TFenraLoader::StoredProperty(int position) const {
  if (!currentClass_ || position < 0 || position >= currentClass_->GetCount())
    throw EListError(fmt::format("List index out of bounds ({})", position));
  return static_cast<TFenraClassProperty*>(currentClass_->Children()[static_cast<size_t>(position)]);
}

void TFenraLoader::BeginElement(int32_t classNumber) {
  if (classNumber < 0 || static_cast<size_t>(classNumber) >= classList_.size())
    throw EListError(fmt::format("List index out of bounds ({})", classNumber));
  currentClass_ = classList_[static_cast<size_t>(classNumber)];
  const ElementClass* cls = currentClass_->ElementClassRef();
  const auto at = static_cast<size_t>(container_->GetCount());
  TElement* e = nullptr;
  if (at < made_.size() && made_[at]) {
    e = made_[at];
    if (&e->ClassType() != cls) throw Exception("Cannot create " + currentClass_->GetName());
    made_[at] = nullptr;
  } else {
    e = NewElementOf(cls);
  }
  if (!e) throw Exception("Cannot create " + currentClass_->GetName());
  container_->SetNextElement(e);
  buildingIndex_ = container_->GetLastIndex();
  building_ = e;
  binder_->SetInstance(e);
}

TElement* TFenraLoader::NewElementOf(const ElementClass* cls) const {
  if (!cls) return nullptr;
  if (!cls->ReaderBuildsRaw) return cls->Create();
  TElement* e = cls->CreateRaw();
  if (e) e->ID = -1;  // as the virtual constructor leaves it
  return e;
}

void TFenraLoader::PlanMadeChildren(const FileShape& shape) {
  made_.clear();
  madeFree_.clear();
  TFenraClasses* catalogue = ElementClasses();
  std::vector<const ElementClass*> classes;
  for (const std::string& name : shape.classNames) {
    TFenraClass* found = catalogue ? catalogue->FindClass(name) : nullptr;
    const ElementClass* cls = found ? found->ElementClassRef() : nullptr;
    classes.push_back(cls ? cls : &TOwnerEntity::StaticClass());
  }
  auto classAt = [&](size_t at) -> const ElementClass* {
    const int32_t c = shape.classOf[at];
    return c >= 0 && static_cast<size_t>(c) < classes.size() ? classes[static_cast<size_t>(c)] : nullptr;
  };
  const size_t count = shape.classOf.size();
  // Owners stand after their children, so from the end every owner is made
  // before the records its constructor may stand in for.
  for (size_t at = count; at-- > 0;) {
    if (shape.childCount[at] == 0) continue;
    if (made_.empty()) {
      made_.assign(count, nullptr);
      madeFree_.assign(count, 0);
    }
    TElement* owner = made_[at];
    if (!owner) {
      owner = NewElementOf(classAt(at));
      if (!owner) continue;
      made_[at] = owner;
      madeFree_[at] = 1;
    }
    const TEntity* entity = owner->AsEntity();
    if (!entity || entity->Children().empty()) continue;
    std::vector<TElement*> own = entity->Children();
    const int32_t* listed = shape.children.data() + shape.childFirst[at];
    for (uint32_t i = 0; i < shape.childCount[at]; ++i) {
      const int32_t n = listed[i];
      if (n < 0 || static_cast<size_t>(n) >= at || made_[static_cast<size_t>(n)]) continue;
      const ElementClass* cls = classAt(static_cast<size_t>(n));
      const auto it = std::find_if(own.begin(), own.end(), [&](TElement* c) { return c && &c->ClassType() == cls; });
      if (it == own.end()) continue;
      made_[static_cast<size_t>(n)] = *it;
      *it = nullptr;
    }
  }
}

void TFenraLoader::SetStoredProperty(int position, TTypeKind kind, const PropValue& value) {
  if (!currentClass_ || !currentClass_->ElementClassRef()) return;
  TFenraClassProperty* sp = nullptr;
  try {
    sp = StoredProperty(position);
    const int index = sp->PropIndex;
    if (index < 0) return;
    // Settled once per class record when the element is of that class.
    if (binder_->ElementClassRef() == currentClass_->ElementClassRef() && binder_->Instance()) {
      const PropInfo* info = sp->Assignable;
      if (!info || info->Kind != kind) return;
      if (kind == tkEnumeration && info->Enum &&
          (value.Ord < 0 || value.Ord >= static_cast<int32_t>(info->Enum->Values.size())))
        throw EConvertError(fmt::format("{} is no value of {}", value.Ord, info->Enum->Name));
      {
        AssigningScope assigning;
        info->Set(*binder_->Instance(), value);
      }
      if (kind == tkClass && value.Obj) propertyLinks_.emplace_back(building_, value.Obj);
      return;
    }
    const PropInfo* info = binder_->GetPropInfo(index);
    // Only what the class stores and reads back: a write-only or never
    // stored property is a command, and a file must not run commands.
    if (!info || info->Kind != kind || !info->CanRead() || !info->CanWrite() ||
        info->Stored == StoredRule::Never)
      return;
    if (kind == tkEnumeration && info->Enum &&
        (value.Ord < 0 || value.Ord >= static_cast<int32_t>(info->Enum->Values.size())))
      throw EConvertError(fmt::format("{} is no value of {}", value.Ord, info->Enum->Name));
    {
      AssigningScope assigning;
      binder_->SetPropValue(index, value);
    }
    if (kind == tkClass && value.Obj) propertyLinks_.emplace_back(building_, value.Obj);
  } catch (const std::exception&) {
    PostText(this, MessageCode::ProtocolText, "Loader Property Set Error: " + currentClass_->GetName() + " " +
                    (sp ? sp->GetName() : IntToStr(position)));
  }
}

void TFenraLoader::AddChild(int32_t number) {
  try {
    TEntity* entity = building_ ? building_->AsEntity() : nullptr;
    if (!entity || number < 0 || number >= container_->GetCount() || number == buildingIndex_) return;
    TElement* child = container_->Children()[static_cast<size_t>(number)];
    if (childrenOf_ != buildingIndex_) {
      childrenOf_ = buildingIndex_;
      hadChildren_ = entity->Children();
      listed_.clear();
    }
    if (!hadChildren_.empty()) listed_.push_back(child);
    if (std::find(hadChildren_.begin(), hadChildren_.end(), child) != hadChildren_.end()) {
      // Its constructor or a setter made it a child already: one listing
      // or several, as files of older builds list such a child once more
      // for every time they were loaded.
      if (held_.size() <= static_cast<size_t>(number)) held_.resize(static_cast<size_t>(container_->GetCount()), 0);
      held_[static_cast<size_t>(number)] = 1;
      return;
    }
    const size_t before = entity->Children().size();
    entity->SetNextElement(child);
    if (number > buildingIndex_ || entity->Children().size() != before + 1 || entity->Children().back() != child)
      fullChecks_ = true;
    if (held_.size() <= static_cast<size_t>(number)) held_.resize(static_cast<size_t>(container_->GetCount()), 0);
    uint8_t& held = held_[static_cast<size_t>(number)];
    if (held != 0 && child && child->GetOwnersCount() == 0) fullChecks_ = true;
    held = 1;
  } catch (const std::exception&) {
    // a child that cannot be added is left out
    fullChecks_ = true;
  }
}

void TFenraLoader::OrderChildrenAsListed() {
  if (childrenOf_ != buildingIndex_ || listed_.empty() || !building_) return;
  TEntity* entity = building_->AsEntity();
  if (!entity) return;
  const std::vector<TElement*>& now = entity->Children();
  // The children the list does not name keep their places in front; each
  // child it had before comes once, where the list names it first.
  std::vector<TElement*> wanted;
  wanted.reserve(now.size());
  for (TElement* c : hadChildren_)
    if (std::find(listed_.begin(), listed_.end(), c) == listed_.end()) wanted.push_back(c);
  std::vector<TElement*> placed;
  for (TElement* c : listed_) {
    if (std::find(hadChildren_.begin(), hadChildren_.end(), c) != hadChildren_.end()) {
      if (std::find(placed.begin(), placed.end(), c) != placed.end()) continue;
      placed.push_back(c);
    }
    wanted.push_back(c);
  }
  listed_.clear();
  if (wanted.size() != now.size() || wanted == now) return;
  // Where each wanted child stands now, occurrences taken in order.
  std::unordered_map<const TElement*, std::vector<size_t>> places;
  for (size_t i = now.size(); i-- > 0;) places[now[i]].push_back(i);
  std::vector<size_t> from(now.size());
  for (size_t i = 0; i < wanted.size(); ++i) {
    auto it = places.find(wanted[i]);
    if (it == places.end() || it->second.empty()) return;  // not the same children
    from[i] = it->second.back();
    it->second.pop_back();
  }
  std::vector<size_t> at(now.size());    // original place of what stands at i
  std::vector<size_t> pos(now.size());   // where the original at k stands
  for (size_t i = 0; i < now.size(); ++i) at[i] = pos[i] = i;
  for (size_t i = 0; i < wanted.size(); ++i) {
    const size_t cur = pos[from[i]];
    if (cur == i) continue;
    entity->Exchange(static_cast<int>(i), static_cast<int>(cur));
    pos[at[i]] = cur;
    at[cur] = at[i];
    pos[from[i]] = i;
    at[i] = from[i];
  }
}

// ---------------------------------------------------------------------------
// TStreamLoader

void TStreamLoader::DoIt() {
  if (FileName.empty()) throw EBadStreamName("Chybné jméno souboru : " + FileName + " !");
  const std::string path = ResolvePath(FileName);
  path_ = path;
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) throw EBadStream("Soubor " + FileName + " neexistuje!");
  // What a save killed part-way left beside the file goes.
  RemoveStaleTemporaries(path);
  SetOutput(nullptr);
  char signature[4] = {};
  {
    FileInput file(path);
    ValueReader reader(file.Fd(), file.Size(), path, BufferFor(file.Size(), kStreamBuffer));
    reader_ = &reader;
    lastReported_ = 0;
    nesting_ = 0;
    recordFailed_ = false;
    try {
      reader.ReadBuffer(signature, sizeof signature);
      if (std::string_view(signature, 4) == "FNR0") TFenraLoader::DoIt();
    } catch (const EReadError& ex) {
      reader_ = nullptr;
      throw EReadError(fmt::format("Chyba čtení souboru {}: {}", FileName, ex.what()), ex.Position);
    } catch (...) {
      reader_ = nullptr;
      throw;
    }
    reader_ = nullptr;
  }
  const std::string_view sig(signature, 4);
  if (sig == "FNR0") return;
  if (sig == "TPF0") {
    LoadOlderFormat();
    return;
  }
  throw EBadStream(FileName + " ... neznámý typ souboru");
}

int64_t TStreamLoader::GetTotalSize() { return reader_ ? reader_->Size() : 0; }

void TStreamLoader::ReportProgress() {
  const int64_t size = reader_->Size();
  const int64_t taken = std::min((reader_->Position() + kProgressStep - 1) / kProgressStep * kProgressStep, size);
  if (taken <= lastReported_ || taken % 200 != 0) return;
  lastReported_ = taken;
  SetProgress(ClampToInt32(taken));
  ProgressText(fmt::format("{} bytů z celkových {}", taken, size));
  MessagePump().ProcessMessages();
}

namespace {

// Reads the record list at the reader's place into the shape: class names,
// and per element record its class and listed children. Property values are
// only passed over; a nested value's records take their places as the
// reader gives them.
void ScanRecords(ValueReader& r, TFenraLoader::FileShape& shape, int nesting) {
  if (nesting > kMaxNestedValues) r.Fail("Too deeply nested values");
  r.ReadListBegin();
  while (!r.EndOfList()) {
    const int32_t classNumber = r.ReadInteger();
    if (classNumber == -1) {
      shape.classNames.push_back(r.ReadString());
      r.ReadInteger();
      r.ReadListBegin();
      while (!r.EndOfList()) {
        r.ReadString();
        r.ReadInteger();
      }
      r.ReadListEnd();
      continue;
    }
    const size_t at = shape.classOf.size();
    shape.classOf.push_back(classNumber);
    shape.childFirst.push_back(0);
    shape.childCount.push_back(0);
    r.ReadInteger();
    r.ReadListBegin();
    while (!r.EndOfList()) {
      r.ReadInteger();
      int32_t value = 0;
      // An element value -2 is followed by the nested records.
      if (r.SkipValue(value) && value == -2 && r.NextTag() == vaList) ScanRecords(r, shape, nesting + 1);
    }
    r.ReadListEnd();
    if ((r.ReadInteger() & 0xFF) == 0) continue;
    shape.childFirst[at] = static_cast<uint32_t>(shape.children.size());
    r.ReadListBegin();
    while (!r.EndOfList()) shape.children.push_back(r.ReadInteger());
    r.ReadListEnd();
    shape.childCount[at] = static_cast<uint32_t>(shape.children.size() - shape.childFirst[at]);
  }
  r.ReadListEnd();
}

}  // namespace

void TStreamLoader::AfterHeader() {
  FileShape shape;
  try {
    FileInput file(path_);
    ValueReader r(file.Fd(), file.Size(), path_, BufferFor(file.Size(), kStreamBuffer));
    char signature[4];
    r.ReadBuffer(signature, sizeof signature);
    r.ReadString();
    r.ReadString();
    r.ReadString();
    ScanRecords(r, shape, 0);
  } catch (const std::exception&) {
    // A damaged file is read as it comes: the records tell what is wrong.
    return;
  }
  PlanMadeChildren(shape);
}

void TStreamLoader::ReadHeader() {
  reader_->ReadString();  // product
  reader_->ReadString();  // version
  reader_->ReadString();  // comment
}

void TStreamLoader::ReadClassRecord() {
  ValueReader& r = *reader_;
  const std::string name = r.ReadString();
  r.ReadInteger();  // a class's number is its place among the class records
  BeginClass(name);
  r.ReadListBegin();
  while (!r.EndOfList()) {
    const std::string property = r.ReadString();
    const int64_t at = r.Position();
    const int32_t kind = r.ReadInteger();
    if (kind < 0 || kind > 255) r.Fail("Invalid property value", at);
    AddStoredProperty(property, static_cast<TTypeKind>(kind));
  }
  r.ReadListEnd();
}

void TStreamLoader::ReadElements() {
  ValueReader& r = *reader_;
  r.ReadListBegin();
  int levelLast = -1;
  while (!r.EndOfList()) {
    const int64_t start = r.Position();
    const int32_t classNumber = r.ReadInteger();
    if (classNumber == -1) {
      ReadClassRecord();
    } else {
      // A record that cannot be read ends the load: going on would put every
      // later element at the wrong place and link the wrong elements.
      try {
        BeginElement(classNumber);
        const int index = buildingIndex_;
        const int32_t number = r.ReadInteger();
        ReadProperties();
        ReadChildren();
        lastNumber_ = number;
        levelLast = index;
      } catch (const std::exception& ex) {
        if (recordFailed_) throw;
        recordFailed_ = true;
        throw EReadError(fmt::format("záznam elementu na pozici {} nelze přečíst: {}", start, ex.what()), start);
      }
    }
    ReportProgress();
  }
  r.ReadListEnd();
  lastIndex_ = levelLast;
}

TElement* TStreamLoader::ReadNestedValue() {
  if (++nesting_ > kMaxNestedValues) reader_->Fail("Too deeply nested values");
  TFenraClass* savedClass = currentClass_;
  TElement* savedElement = building_;
  const int savedIndex = buildingIndex_;
  ReadElements();
  TElement* nested = lastIndex_ >= 0 ? container_->Children()[static_cast<size_t>(lastIndex_)] : nullptr;
  // A later save writes it nested again.
  if (nested) nested->ID = -1;
  currentClass_ = savedClass;
  building_ = savedElement;
  buildingIndex_ = savedIndex;
  binder_->SetInstance(savedElement);
  --nesting_;
  return nested;
}

void TStreamLoader::ReadProperties() {
  ValueReader& r = *reader_;
  r.ReadListBegin();
  int32_t previous = -1;
  while (!r.EndOfList()) {
    const int64_t at = r.Position();
    const int32_t p = r.ReadInteger();
    // Pairs come in ascending order, each property once.
    if (p <= previous || !currentClass_ || p >= currentClass_->GetCount()) r.Fail("Invalid property position", at);
    previous = p;
    TFenraClassProperty* sp = StoredProperty(p);
    const TTypeKind s = sp->LostTypeKind;
    const TTypeKind k = sp->GetTypeKind();
    const bool viaText = sp->TypeMishmash;
    PropValue v;
    switch (s) {
      case tkInteger:
      case tkEnumeration:
      case tkSet: {
        const int32_t n = r.ReadInteger();
        if (viaText) {
          v.Str = IntToStr(n);
          SetStoredProperty(p, k, v);
        } else {
          v.Ord = n;
          SetStoredProperty(p, s, v);
        }
        break;
      }
      case tkChar: {
        const unsigned char c = r.ReadChar();
        if (viaText) {
          Utf8Append(v.Str, Cp1250ToUnicode(c));
          SetStoredProperty(p, k, v);
        } else {
          v.Ord = c;
          SetStoredProperty(p, tkChar, v);
        }
        break;
      }
      case tkFloat: {
        const double x = r.ReadDouble();
        if (viaText) {
          v.Str = FloatToStr(x);
          SetStoredProperty(p, k, v);
        } else {
          v.Float = x;
          SetStoredProperty(p, tkFloat, v);
        }
        break;
      }
      case tkString:
      case tkLString: {
        std::string t = r.ReadString();
        if (!viaText) {
          // Short and long strings hold the same texts.
          v.Str = std::move(t);
          SetStoredProperty(p, IsStringKind(k) ? k : s, v);
          break;
        }
        switch (k) {
          case tkInteger:
          case tkEnumeration:
          case tkSet:
            if (!TryStrToInt(t, v.Ord)) v.Ord = 0;
            SetStoredProperty(p, k, v);
            break;
          case tkChar: {
            if (t.empty()) {
              v.Ord = '-';
            } else {
              size_t pos = 0;
              const int b = UnicodeToCp1250(Utf8Next(t, pos));
              v.Ord = b < 0 ? '?' : b;
            }
            SetStoredProperty(p, k, v);
            break;
          }
          case tkFloat:
            v.Float = StrToFloatAny(t);
            SetStoredProperty(p, k, v);
            break;
          default: break;
        }
        break;
      }
      case tkClass: {
        const int32_t ref = r.ReadInteger();
        if (ref == -2) {
          v.Obj = ReadNestedValue();
        } else if (ref != -1) {
          if (ref >= 0 && ref < container_->GetCount())
            v.Obj = container_->Children()[static_cast<size_t>(ref)];
          else
            PostText(this, MessageCode::ProtocolText,
                     "Loader Error: " + currentClass_->GetName() + " ClassProperty " + sp->GetName());
        }
        SetStoredProperty(p, tkClass, v);
        break;
      }
      default: r.Fail("Invalid property value", r.Position());
    }
  }
  r.ReadListEnd();
}

void TStreamLoader::ReadChildren() {
  ValueReader& r = *reader_;
  if ((r.ReadInteger() & 0xFF) == 0) return;
  r.ReadListBegin();
  while (!r.EndOfList()) {
    const int32_t n = r.ReadInteger();
    // A child is always written before its owner; a later one could only
    // make the element its own descendant.
    if (n >= 0 && n < buildingIndex_) AddChild(n);
  }
  r.ReadListEnd();
  OrderChildrenAsListed();
}

void TStreamLoader::LoadOlderFormat() {
  auto loader = MakeOwned<TLoader>();
  loader->SetName(FileName);
  loader->DoIt();
  SetOutput(loader->GetOutput());
}

// ---------------------------------------------------------------------------
// TLoader

void TLoader::DoIt() {
  ReportScope reports;
  WaitCursor wait;
  SetOutput(nullptr);
  if (name_.empty()) throw EBadStreamName("Chybné jméno streamu : " + name_.str() + " !");
  const std::string path = ResolvePath(name_.str());
  FileInput file(path);
  RemoveStaleTemporaries(path);
  ValueReader r(file.Fd(), file.Size(), path, BufferFor(file.Size(), kOlderBuffer));
  auto* container = new TQuickEntity();
  try {
    char signature[4];
    r.ReadBuffer(signature, sizeof signature);
    if (std::string_view(signature, 4) != "TPF0") r.Fail("Invalid stream format", 0);
    r.ReadListBegin();
    while (!r.EndOfList()) {
      std::string name;
      try {
        name = r.ReadString();
      } catch (const std::exception&) {
        Report("Chyba při čtení elementu: " + name);
        FreeLoaded(container);
        return;
      }
      const ElementClass* cls = FindElementClass(name);
      if (!cls) {
        Report("Neregistrovaný element: " + name);
        FreeLoaded(container);
        return;
      }
      TElement* e = nullptr;
      try {
        e = cls->CreateRaw();
        if (!e) throw Exception("Cannot create " + name);
        e->ReadData(r, container);
      } catch (const std::exception&) {
        if (e) container->SetNextElement(e);  // freed with the rest
        Report("Chyba při čtení elementu: " + name);
        FreeLoaded(container);
        return;
      }
      container->SetNextElement(e);
    }
    r.ReadListEnd();
    if (const std::string fault = LinkFault(container->Children()); !fault.empty()) throw EReadError(fault, -1);
    SetOutput(container->GetElement(container->GetLastIndex()));
  } catch (...) {
    SetOutput(nullptr);
    FreeLoaded(container);
    throw;
  }
  FreeUnreachable(container->Children(), GetOutput(), {});
  container->ClearItems();
  container->Free();
}

}  // namespace sulka
