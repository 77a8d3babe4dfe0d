#include "core/elements/element.h"
#include "core/elements/classbuilder.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <memory>
#include <mutex>
#include <thread>

#include <fmt/format.h>

#include "core/elements/catalogue.h"
#include "core/base/exceptions.h"
#include "core/elements/filer.h"
#include "core/elements/message.h"
#include "core/base/text.h"
#include "platform/ui.h"

namespace sulka {

// ---------------------------------------------------------------------------
// Visit generations

namespace {
int32_t gGeneration = -3;
}

int32_t VisitGeneration() { return gGeneration; }

int32_t NewVisitGeneration() {
  // A running count instead of a random draw: it never hits 0, -1 or -2 and a
  // stale mark from an earlier walk cannot match until the whole negative
  // range has been used.
  gGeneration = gGeneration == INT32_MIN ? -3 : gGeneration - 1;
  return gGeneration;
}

// ---------------------------------------------------------------------------
// Handles

// The registry's lock. It is held for a few array reads: one atomic
// exchange takes it and a plain store gives it back, where a mutex spent
// two atomic operations and two calls on every look-up (the overlay of a
// large map looks handles up tens of millions of times). A thread that
// finds it taken gives way to the others, so a holder put to sleep is not
// spun against.
class HandleLock {
 public:
  void lock() noexcept {
    while (taken_.exchange(true, std::memory_order_acquire))
      while (taken_.load(std::memory_order_relaxed)) std::this_thread::yield();
  }
  void unlock() noexcept { taken_.store(false, std::memory_order_release); }

 private:
  std::atomic<bool> taken_{false};
};

// Handles are given in rising order and never reused, so the live ones sit
// in a table indexed by the number itself, cut into pages: a look-up is two
// array reads instead of a hash, and a page goes as soon as the last element
// it lists is gone and no new handle can land in it. A dead or never given
// handle finds an empty slot or no page and reads nil.
class HandleRegistry {
 public:
  static HandleRegistry& Get() {
    static HandleRegistry* r = new HandleRegistry();  // outlives every element
    return *r;
  }
  int32_t Of(TElement* e) {
    if (!e) return 0;
    // An element being freed keeps the number it had but gets no new one.
    if (e->handle_ < 0) return e->handle_ == TElement::kFreedWithoutHandle ? 0 : -e->handle_;
    if (e->handle_ == 0) {
      std::lock_guard hold(lock_);
      if (next_ == INT32_MAX) throw Exception("Došla čísla objektů");
      const int32_t h = next_;
      const size_t p = PageOf(h);
      if (p == pages_.size()) {
        // The page before is complete now; nothing left in it keeps it.
        if (p > 0 && pages_[p - 1] && pages_[p - 1]->live == 0) pages_[p - 1].reset();
        pages_.emplace_back(std::make_unique<Page>());
      }
      Page& page = *pages_[p];
      page.slots[SlotOf(h)] = e;
      ++page.live;
      ++count_;
      next_ = h + 1;
      e->handle_ = h;
    }
    return e->handle_;
  }
  TElement* Find(int32_t h) const {
    if (h <= 0) return nullptr;
    std::lock_guard hold(lock_);
    const size_t p = PageOf(h);
    if (p >= pages_.size() || !pages_[p]) return nullptr;
    return pages_[p]->slots[SlotOf(h)];
  }
  void Forget(TElement* e) {
    if (e->handle_ <= 0) return;
    const int32_t h = e->handle_;
    std::lock_guard hold(lock_);
    const size_t p = PageOf(h);
    if (p >= pages_.size() || !pages_[p]) return;
    Page& page = *pages_[p];
    // A retired handle is forgotten once more when its element goes.
    TElement*& slot = page.slots[SlotOf(h)];
    if (slot != e) return;
    slot = nullptr;
    --count_;
    if (--page.live == 0 && p + 1 < pages_.size()) pages_[p].reset();
  }
  // From now on the element's handle resolves to nil.
  void BeginFree(TElement* e) {
    Forget(e);
    e->handle_ = e->handle_ > 0 ? -e->handle_ : TElement::kFreedWithoutHandle;
  }
  size_t Count() const {
    std::lock_guard hold(lock_);
    return count_;
  }

 private:
  static constexpr int kPageBits = 9;  // 512 slots: little held by a page a few survivors keep
  static constexpr size_t kPageSize = size_t{1} << kPageBits;
  struct Page {
    TElement* slots[kPageSize] = {};
    size_t live = 0;
  };
  static size_t PageOf(int32_t h) { return static_cast<size_t>(h) >> kPageBits; }
  static size_t SlotOf(int32_t h) { return static_cast<size_t>(h) & (kPageSize - 1); }

  // Messages are made and posted on worker threads too, and they hold their
  // sender, receiver and data by handle.
  mutable HandleLock lock_;
  int32_t next_ = 1;
  size_t count_ = 0;
  std::vector<std::unique_ptr<Page>> pages_;
};

int32_t HandleOf(TElement* e) { return HandleRegistry::Get().Of(e); }
TElement* ElementByHandle(int32_t handle) { return HandleRegistry::Get().Find(handle); }
size_t LiveHandleCount() { return HandleRegistry::Get().Count(); }
void RetireHandle(TElement* e) {
  if (e) HandleRegistry::Get().Forget(e);
}

// ---------------------------------------------------------------------------
// TElement

SULKA_DEFINE_CLASS(TNameElement, "E_Element") {}
SULKA_DEFINE_CLASS(TOwnerElement, "E_Element") {}
SULKA_DEFINE_CLASS(TNameEntity, "E_Element") {}
SULKA_DEFINE_CLASS(TOwnerEntity, "E_Element") {}
SULKA_DEFINE_CLASS(TEnvelopeEntity, "E_Element") {}
SULKA_DEFINE_CLASS(TAliasElement, "E_Element") {}
SULKA_DEFINE_CLASS(TAliases, "E_Element") {}

const ElementClass& TElement::StaticClass() {
  static const ElementClass* cls = ClassBuilder<TElement>::Build("TElement", "E_Element", nullptr);
  return *cls;
}

void TElement::DescribeClass(ClassBuilder<TElement>& b) {
  b.Integer<&TElement::ID, &TElement::ID>("ID").Never().WithDefault(-1);
  b.String<&TElement::GetName, &TElement::SetName>("Name").StoredIf<&TElement::IsNameStored>();
  b.Integer<&TElement::GetOwnersCount>("OwnersCount").Never();
  b.Integer<&TElement::GetSize>("Size").Never();
  b.Integer<&TElement::GetWholeSize>("WholeSize").Never();
}

SULKA_DEFINE_CLASS(TEntity, "E_Element") {
  b.Object<TElement, nullptr, &TEntity::SetNextElement>("NextElement").Never();
  b.Object<TElement, nullptr, &TEntity::SetElementToFree>("ElementToFree").Never();
  b.Object<TElement, nullptr, &TEntity::SetElementToRemove>("ElementToRemove").Never();
  b.Object<TElement, nullptr, &TEntity::SetAddAllFrom>("AddAllFrom").Never();
  b.Object<TElement, nullptr, &TEntity::SetAddAllFromRev>("AddAllFromRev").Never();
  b.Object<TElement, nullptr, &TEntity::SetElementToFront>("ElementToFront").Never();
  b.Integer<&TEntity::GetWholeCount>("WholeCount").Never();
  b.Integer<&TEntity::GetCount>("Count").Never();
  b.Integer<&TEntity::GetLastIndex>("LastIndex").Never();
}

SULKA_DEFINE_CLASS(TQuickEntity, "E_Element") {
  b.Boolean<nullptr, &TQuickEntity::SetClearIt>("ClearIt").Never();
}

void RegisterElementModule() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TElement::StaticClass());
  RegisterElementClass(TNameElement::StaticClass());
  RegisterElementClass(TOwnerElement::StaticClass());
  RegisterElementClass(TEntity::StaticClass());
  RegisterElementClass(TNameEntity::StaticClass());
  RegisterElementClass(TOwnerEntity::StaticClass());
  RegisterElementClass(TEnvelopeEntity::StaticClass());
  RegisterElementClass(TQuickEntity::StaticClass());
  RegisterMessageClasses();
}

TElement::~TElement() { HandleRegistry::Get().Forget(this); }

void TElement::HandleMessage(TFenraMessage*&, bool&) {}

void TEnvelopeEntity::HandleMessage(TFenraMessage*& msg, bool& handled) {
  if (!target_ || !msg) return;
  msg->SetReceiver(target_);
  target_->HandleMessage(msg, handled);
}


namespace {
// The containers being emptied on this thread, innermost last. Freeing a
// tree adds one entry per container on the way down and none to the C++
// stack: a container whose children are freed inside an outer emptying is
// left on this stack (Deferred) and finished by that emptying, so chains of
// any depth free without deep recursion.
struct EmptyingFrame {
  TEntity* container;  // nil once the container is gone
  bool deferred;       // finishing the container's Free is this frame's job
  bool started;        // its children are being freed
  bool stopped;        // a failure ended its emptying
};
thread_local std::vector<EmptyingFrame> tFrames;
// Positions of the frames opened by FreeAll itself. A container can be freed
// by what one of its children's destruction sets off (ownership that loops
// back to it); such a frame is cleared then, so that its FreeAll stops
// instead of going on in freed memory. Deferred frames need no such care:
// their container is being freed already and a second Free does nothing.
thread_local std::vector<size_t> tOpenFrames;
// The child the running emptying is about to free: its own children are left
// to that emptying.
thread_local const TElement* tDeferNext = nullptr;
}  // namespace

void TElement::Free() {
  if (IsBeingFreed()) return;
  HandleRegistry::Get().BeginFree(this);
  const size_t framesBefore = tFrames.size();
  try {
    Destroying();
  } catch (const std::exception& ex) {
    Report(ex.what());
  }
  // Left to the emptying that is freeing it: that one releases it once its
  // children are gone.
  for (size_t i = tFrames.size(); i-- > framesBefore;)
    if (tFrames[i].deferred && tFrames[i].container == this) return;
  Release();
}

void TElement::Release() {
  for (size_t i : tOpenFrames)
    if (tFrames[i].container == this) tFrames[i].container = nullptr;
  // Freed inside a nested message run: whoever ran it may still hold the
  // element, so its memory waits for the outermost loop.
  if (InNestedMessageRun() && WaitsForOutermostLoop()) {
    ReleaseAfterMessageRuns(&TElement::DeleteReleased, this);
    return;
  }
  delete this;
}

void TElement::DeleteReleased(void* e) { delete static_cast<TElement*>(e); }

int32_t TElement::Handle() { return HandleOf(this); }

int32_t TElement::GetSize() const { return static_cast<int32_t>(ClassType().InstanceSize); }

int32_t TElement::GetWholeSize() {
  NewVisitGeneration();
  return GetMarkedSize();
}

int32_t TElement::GetMarkedSize() {
  ID = VisitGeneration();
  return GetSize();
}

std::string TElement::GetName() const { return ClassName(); }
void TElement::SetName(std::string_view) {}
TElement* TElement::GetOwner(int) { return nullptr; }
void TElement::InsertOwner(int, TElement*) {}
int TElement::GetOwnersCount() const { return 0; }
bool TElement::IsNameStored() const { return false; }

void TElement::ReadData(FilerReader& r, TEntity*) { ID = r.ReadInteger(); }

void TElement::WriteData(FilerWriter& w) {
  w.WriteString(ClassName());
  w.WriteInteger(ID);
}

bool TElement::IsEmpty() const { return true; }

TElement* TElement::CreateEnvelope() {
  TElement* env = ClassType().CreateRaw();
  if (env) env->SetName("Obálka: " + GetName());
  return env;
}

void TElement::Update() {}
void TElement::AddOwner(TElement*) {}
void TElement::RemoveOwner(TElement*) {}
bool TElement::IsOwnedBy(const TElement*) const { return false; }
TElement* TElement::FindOwnerByClass(const ElementClass&) { return nullptr; }
TElement* TElement::FindOwnerByName(std::string_view) { return nullptr; }

namespace {
// The elements whose owners are being searched, innermost last. An owner
// chain that comes back to one of them is a cycle (a model link holding the
// model above it, a script's doing), not a way up.
thread_local std::vector<const TElement*> tSearchPath;

class SearchStep {
 public:
  explicit SearchStep(const TElement* e)
      : entered_(std::find(tSearchPath.begin(), tSearchPath.end(), e) == tSearchPath.end()) {
    if (entered_) tSearchPath.push_back(e);
  }
  ~SearchStep() {
    if (entered_) tSearchPath.pop_back();
  }
  SearchStep(const SearchStep&) = delete;
  SearchStep& operator=(const SearchStep&) = delete;
  bool Entered() const { return entered_; }

 private:
  bool entered_;
};
}  // namespace

TElement* TElement::FindUpByClass(const ElementClass& c) {
  if (InheritsFrom(c)) return this;
  SearchStep step(this);
  if (!step.Entered()) return nullptr;
  int n = GetOwnersCount();
  for (int i = 0; i < n; ++i) {
    TElement* o = GetOwner(i);
    if (!o) continue;
    if (TElement* hit = o->FindUpByClass(c)) return hit;
  }
  return nullptr;
}

TElement* TElement::FindUpByClassOwnedBy(const ElementClass& c, const TElement* holder) {
  if (InheritsFrom(c) && IsOwnedBy(holder)) return this;
  SearchStep step(this);
  if (!step.Entered()) return nullptr;
  int n = GetOwnersCount();
  for (int i = 0; i < n; ++i) {
    TElement* o = GetOwner(i);
    if (!o) continue;
    if (TElement* hit = o->FindUpByClassOwnedBy(c, holder)) return hit;
  }
  return nullptr;
}

TElement* TElement::FindNearestUpByClassOwnedBy(const ElementClass& c, const TElement* holder) {
  if (InheritsFrom(c)) return IsOwnedBy(holder) ? this : nullptr;
  SearchStep step(this);
  if (!step.Entered()) return nullptr;
  int n = GetOwnersCount();
  for (int i = 0; i < n; ++i) {
    TElement* o = GetOwner(i);
    if (!o) continue;
    if (TElement* hit = o->FindNearestUpByClassOwnedBy(c, holder)) return hit;
  }
  return nullptr;
}

bool TElement::CanBeFreed() {
  int n = GetOwnersCount();
  if (n <= 1) return true;
  // An owner being freed keeps nothing alive: the owners that stay decide
  // (a feature freed lets its geometry go when only labels hold it besides).
  // When every owner is going, the last one frees it.
  bool asked = false;
  for (int i = 0; i < n; ++i) {
    TElement* o = GetOwner(i);
    if (o && o->IsBeingFreed()) continue;
    TEntity* owner = o ? o->AsEntity() : nullptr;
    if (!owner || !owner->AllowsFree(this)) return false;
    asked = true;
  }
  return asked;
}

void TElement::MarkAll() {
  NewVisitGeneration();
  Mark();
}

void TElement::Mark() { ID = VisitGeneration(); }

// ---------------------------------------------------------------------------
// Named elements

// A longer name: the text's address in the first eight bytes, its length
// in the next four.
const char* ElementName::HeapText() const {
  const char* text = nullptr;
  std::memcpy(&text, bytes_, sizeof text);
  return text;
}

uint32_t ElementName::HeapSize() const {
  uint32_t size = 0;
  std::memcpy(&size, bytes_ + sizeof(char*), sizeof size);
  return size;
}

void ElementName::Release() {
  if (OnHeap()) delete[] HeapText();
  std::memset(bytes_, 0, sizeof bytes_);
}

ElementName& ElementName::operator=(std::string_view text) {
  // The text may be this very name's.
  if (text.size() <= kSmall) {
    unsigned char small[kSmall + 1] = {};
    std::memcpy(small, text.data(), text.size());
    small[kSmall] = static_cast<unsigned char>(text.size());
    Release();
    std::memcpy(bytes_, small, sizeof bytes_);
    return *this;
  }
  char* copy = new char[text.size()];
  std::memcpy(copy, text.data(), text.size());
  const auto size = static_cast<uint32_t>(text.size());
  Release();
  std::memcpy(bytes_, &copy, sizeof copy);
  std::memcpy(bytes_ + sizeof copy, &size, sizeof size);
  bytes_[kSmall] = kOnHeap;
  return *this;
}

int32_t TNameElement::GetSize() const {
  return TElement::GetSize() + static_cast<int32_t>(name_.size()) + 1;
}
std::string TNameElement::GetName() const { return name_.empty() ? ClassName() : name_.str(); }
void TNameElement::SetName(std::string_view name) { name_ = name; }

void TNameElement::ReadData(FilerReader& r, TEntity* loader) {
  TElement::ReadData(r, loader);
  name_ = r.ReadString();
}

void TNameElement::WriteData(FilerWriter& w) {
  TElement::WriteData(w);
  w.WriteString(name_.str());
}

// ---------------------------------------------------------------------------
// Owner lists

void OwnerVector::Grow() {
  // The count must still fit once the doubled capacity is full.
  if (capLog_ + 1u >= kSizeBits) throw std::length_error("owner list too long");
  auto* grown = new TElement*[size_t{Capacity()} * 2];
  std::copy(begin(), end(), grown);
  if (OnHeap()) delete[] heap_;
  heap_ = grown;
  ++capLog_;
}

void OwnerVector::insert(size_t index, TElement* e) {
  push_back(e);
  TElement** d = begin();
  std::rotate(d + index, d + size_ - 1, d + size_);
}

void OwnerVector::erase(size_t index) {
  TElement** d = begin();
  std::move(d + index + 1, d + size_, d + index);
  --size_;
}

TElement* OwnerList::At(int index) const {
  if (index < 0 || index >= static_cast<int>(items.size())) return nullptr;
  return items[static_cast<size_t>(index)];
}

void OwnerList::Insert(int index, TElement* owner) {
  if (index == 0) {
    items.push_back(owner);
    return;
  }
  if (index < 0 || index > static_cast<int>(items.size()))
    throw EListError(fmt::format("List index out of bounds ({})", index));
  items.insert(static_cast<size_t>(index), owner);
}

void OwnerList::Remove(TElement* owner) {
  // From the back: owners mostly leave in the reverse order they came
  // (containers freed child after child from the end), which keeps freeing
  // an element of very many owners linear. Either of two equal entries may go.
  for (size_t i = items.size(); i-- > 0;)
    if (items[i] == owner) {
      items.erase(i);
      return;
    }
}

bool OwnerList::Contains(const TElement* e) const {
  return std::find(items.begin(), items.end(), e) != items.end();
}

TElement* TOwnerElement::FindOwnerByClass(const ElementClass& c) {
  for (TElement* o : owners_.items)
    if (o && o->InheritsFrom(c)) return o;
  return nullptr;
}

TElement* TOwnerElement::FindOwnerByName(std::string_view name) {
  for (TElement* o : owners_.items)
    if (o && o->GetName() == name) return o;
  return nullptr;
}

void TOwnerElement::Destroying() {
  for (size_t i = owners_.items.size(); i-- > 0;) {
    if (i >= owners_.items.size()) continue;
    TElement* o = owners_.items[i];
    if (TEntity* owner = o ? o->AsEntity() : nullptr) owner->SetElementToRemove(this);
  }
  owners_.items.clear();
  TNameElement::Destroying();
}

// ---------------------------------------------------------------------------
// TEntity

namespace {
// A container being walked by the marking walks and the position of the next
// child to look at. The walks keep these on a list of their own, so a deep
// tree does not make a deep C++ stack.
struct WalkFrame {
  TEntity* entity;
  size_t next;
};
}  // namespace

int32_t TEntity::GetMarkedSize() {
  const int32_t gen = VisitGeneration();
  int32_t size = TElement::GetMarkedSize();
  // Depth first, each child before its next sibling, as a recursive walk
  // would go; a child is looked at (and skipped when marked) only when the
  // walk reaches it.
  std::vector<WalkFrame> stack{{this, 0}};
  while (!stack.empty()) {
    WalkFrame& f = stack.back();
    const std::vector<TElement*>& children = f.entity->children_;
    if (f.next >= children.size()) {
      stack.pop_back();
      continue;
    }
    TElement* c = children[f.next++];
    if (!c || c->ID == gen) continue;
    if (TEntity* ce = c->AsEntity()) {
      size += ce->TElement::GetMarkedSize();
      stack.push_back({ce, 0});
    } else {
      size += c->GetMarkedSize();
    }
  }
  return size;
}

void TEntity::ReadData(FilerReader& r, TEntity* loader) {
  TElement::ReadData(r, loader);
  r.ReadListBegin();
  while (!r.EndOfList()) {
    int32_t idx = r.ReadInteger();
    SetNextElement(loader && idx >= 0 && idx < loader->GetCount() ? loader->GetElement(idx) : nullptr);
  }
  r.ReadListEnd();
}

void TEntity::WriteData(FilerWriter& w) {
  TElement::WriteData(w);
  w.WriteListBegin();
  for (TElement* c : children_) w.WriteInteger(c ? c->ID : -1);
  w.WriteListEnd();
}

TElement* TEntity::CreateEnvelope() {
  TElement* env = TElement::CreateEnvelope();
  TEntity* target = env ? env->AsEntity() : nullptr;
  if (!target) return env;
  for (TElement* c : children_) {
    if (!c) continue;
    target->SetNextElement(c->GetOwnersCount() == 0 ? c->CreateEnvelope() : c);
  }
  return env;
}

void TEntity::Update() {
  for (size_t i = 0; i < children_.size(); ++i)
    if (TElement* c = children_[i]) c->Update();
}

void TEntity::Mark() {
  const int32_t gen = VisitGeneration();
  ID = gen;
  MarkContents();
  std::vector<WalkFrame> stack{{this, 0}};
  while (!stack.empty()) {
    WalkFrame& f = stack.back();
    const std::vector<TElement*>& children = f.entity->children_;
    if (f.next >= children.size()) {
      stack.pop_back();
      continue;
    }
    TElement* c = children[f.next++];
    if (!c || c->ID == gen) continue;
    if (TEntity* ce = c->AsEntity()) {
      ce->ID = gen;
      ce->MarkContents();
      stack.push_back({ce, 0});
    } else {
      c->Mark();
    }
  }
}

TElement* TEntity::GetElement(int index) const {
  if (index < 0 || index >= static_cast<int>(children_.size()))
    throw EListError(fmt::format("List index out of bounds ({})", index));
  return children_[static_cast<size_t>(index)];
}

void TEntity::PutElement(int index, TElement* e) {
  if (children_.empty() && index == 0) {
    children_.push_back(e);
    return;
  }
  if (index < 0 || index >= static_cast<int>(children_.size()))
    throw EListError(fmt::format("List index out of bounds ({})", index));
  children_[static_cast<size_t>(index)] = e;
}

int TEntity::IndexOf(const TElement* e) const {
  auto it = std::find(children_.begin(), children_.end(), e);
  return it == children_.end() ? -1 : static_cast<int>(it - children_.begin());
}

void TEntity::FreeAll() {
  if (children_.empty()) return;
  const size_t base = tFrames.size();
  tFrames.push_back({this, false, false, false});
  tOpenFrames.push_back(base);
  try {
    RunEmptying(base);
  } catch (...) {
    tFrames.resize(base);
    tOpenFrames.pop_back();
    throw;
  }
  tOpenFrames.pop_back();
}

// How far ahead of the child being freed the next are asked for.
constexpr size_t kFreeAhead = 16;

// What freeing or unlinking a child reads first: its class and its owners,
// which in the owner-keeping kinds lie past the first cache line of the
// object. Both lines are asked for, or every child costs a wait for the
// second.
namespace {
void PrefetchForFree(const TElement* e) {
  const char* p = reinterpret_cast<const char*>(e);
  __builtin_prefetch(p);
  __builtin_prefetch(p + 64);
}
}  // namespace

void TEntity::RunEmptying(size_t base) {
  while (tFrames.size() > base) {
    const size_t top = tFrames.size() - 1;
    TEntity* self = tFrames[top].container;
    if (!self) {
      tFrames.pop_back();
      continue;
    }
    if (!tFrames[top].started) {
      tFrames[top].started = true;
      // Every child is asked about and freed in turn, last first: asked for
      // ahead, the children of a model read a while ago arrive together
      // instead of one wait after another.
      const size_t n = self->children_.size();
      for (size_t i = n > kFreeAhead ? n - kFreeAhead : 0; i < n; ++i) PrefetchForFree(self->children_[i]);
      // Handlers that run now may free this container. Only the main thread
      // lets messages run: a tree freed on a worker thread must not run the
      // main thread's handlers there.
      if (self->children_.size() > 200 && IsMainThread()) {
        try {
          MessagePump().ProcessMessages();
        } catch (const std::exception& ex) {
          if (tFrames.size() > top && tFrames[top].container == self) {
            tFrames[top].stopped = true;
            Report(self->GetName() + " TEntity.FreeAll\r\n" + ex.what());
          }
        }
        continue;
      }
    }
    if (tFrames[top].stopped || self->children_.empty()) {
      const bool deferred = tFrames[top].deferred;
      tFrames.pop_back();
      if (deferred) {
        self->FinishDestroying();
        self->Release();
      }
      continue;
    }
    // Each child leaves the list before it is freed or unlinked: destroying
    // one may unlink others from this list (siblings it held, or ones whose
    // owners agreed to free them), so positions taken before would go stale.
    const TElement* const outerDefer = tDeferNext;
    try {
      TElement* c = self->children_.back();
      if (self->children_.size() > kFreeAhead) PrefetchForFree(self->children_[self->children_.size() - 1 - kFreeAhead]);
      if (!c) {
        self->children_.pop_back();
        continue;
      }
      const bool free = c->CanBeFreed();
      self->children_.pop_back();
      c->RemoveOwner(self);
      if (!free) continue;
      // The child may be listed here more than once; its other listings
      // must not outlive it.
      if (c->IsOwnedBy(self))
        std::replace(self->children_.begin(), self->children_.end(), c, static_cast<TElement*>(nullptr));
      tDeferNext = c;
      c->Free();
      tDeferNext = outerDefer;
    } catch (const std::exception& ex) {
      tDeferNext = outerDefer;
      if (tFrames.size() <= top || tFrames[top].container != self) continue;
      tFrames[top].stopped = true;
      Report(self->GetName() + " TEntity.FreeAll\r\n" + ex.what());
    }
  }
}

TElement* TEntity::NewElement(std::string_view className, std::string_view name) {
  const ElementClass* cls = FindElementClass(className);
  if (!cls) return nullptr;
  TElement* e = cls->Create();
  if (!e) return nullptr;
  e->SetName(name);
  SetNextElement(e);
  return e;
}

void TEntity::SetNextElement(TElement* e) {
  if (!e) return;
  e->AddOwner(this);
  children_.push_back(e);
}

void TEntity::InsertElement(int index, TElement* e) {
  if (!e) return;
  if (children_.empty() && index != 0) return;
  if (index < 0 || index > static_cast<int>(children_.size()))
    throw EListError(fmt::format("List index out of bounds ({})", index));
  children_.insert(children_.begin() + index, e);
  e->AddOwner(this);
}

void TEntity::ClearItems() {
  // A list that never told its children it holds them has nothing to undo.
  if (!Is<TQuickEntity>())
    for (TElement* c : children_)
      if (c) c->RemoveOwner(this);
  children_.clear();
  ChildListChanged();
}

void TEntity::SetElementToRemove(TElement* e) {
  if (!e || children_.empty()) return;
  try {
    e->RemoveOwner(this);
  } catch (const std::exception&) {
    ReportBeep();
  }
  auto it = std::find(children_.begin(), children_.end(), e);
  if (it != children_.end()) children_.erase(it);
}

void TEntity::DeleteElement(int index) {
  if (index < 0 || index >= static_cast<int>(children_.size())) return;
  TElement* e = children_[static_cast<size_t>(index)];
  if (e) {
    try {
      e->RemoveOwner(this);
    } catch (const std::exception&) {
      ReportBeep();
    }
  }
  children_.erase(children_.begin() + index);
}

namespace {
void FreeUnlinked(TEntity* self, TElement* e) {
  try {
    if (e->CanBeFreed())
      e->Free();  // its destruction asks every remaining owner to unlink it
    else
      e->RemoveOwner(self);
  } catch (const std::exception& ex) {
    Report(std::string("TEntity.FreeElement\r\n") + ex.what());
  }
}
}  // namespace

void TEntity::FreeElement(TElement* e) {
  if (!e || children_.empty()) return;
  auto it = std::find(children_.begin(), children_.end(), e);
  if (it != children_.end()) children_.erase(it);
  FreeUnlinked(this, e);
}

void TEntity::FreeElementAt(int index) {
  if (index < 0 || index >= static_cast<int>(children_.size())) return;
  TElement* e = children_[static_cast<size_t>(index)];
  children_.erase(children_.begin() + index);
  if (e) FreeUnlinked(this, e);
}

TElement* TEntity::FindElementByClass(const ElementClass& c) const {
  for (TElement* e : children_)
    if (e && e->InheritsFrom(c)) return e;
  return nullptr;
}

TElement* TEntity::FindElementByName(std::string_view name) const {
  for (TElement* e : children_)
    if (e && SameTextUpper(e->GetName(), name)) return e;
  return nullptr;
}

bool TEntity::AllowsFree(TElement*) { return false; }

int TEntity::WholeCountMarked(int32_t gen) {
  ID = gen;
  int sum = 0;
  std::vector<WalkFrame> stack{{this, 0}};
  while (!stack.empty()) {
    WalkFrame& f = stack.back();
    const std::vector<TElement*>& children = f.entity->children_;
    if (f.next >= children.size()) {
      // Each container counts its listings once its subtree is done.
      sum += f.entity->GetCount();
      stack.pop_back();
      continue;
    }
    TElement* c = children[f.next++];
    if (!c || c->ID == gen) continue;
    if (TEntity* ce = c->AsEntity()) {
      ce->ID = gen;
      stack.push_back({ce, 0});
    } else {
      c->ID = gen;
    }
  }
  return sum;
}

int TEntity::GetWholeCount() { return WholeCountMarked(NewVisitGeneration()); }

namespace {
// Whether the element keeps the list of its containers, and so may sit in
// more than one: an element without one is freed by whichever container
// goes first, and the others would keep it listed.
bool MayBeShared(const TElement* e) { return e->Is<TOwnerElement>() || e->Is<TOwnerEntity>(); }
}  // namespace

void TEntity::SetAddAllFrom(TElement* source) {
  TEntity* src = source ? source->AsEntity() : nullptr;
  if (!src) return;
  // Appending a list to itself must see only the children it had.
  const std::vector<TElement*> copy = src->children_;
  for (TElement* c : copy)
    if (c && MayBeShared(c)) SetNextElement(c);
}

void TEntity::SetAddAllFromRev(TElement* source) {
  TEntity* src = source ? source->AsEntity() : nullptr;
  if (!src) return;
  std::vector<TElement*> copy = src->children_;
  for (size_t i = copy.size(); i-- > 0;)
    if (copy[i] && MayBeShared(copy[i])) SetNextElement(copy[i]);
}

void TEntity::SetElementToFront(TElement* e) {
  if (!e) return;
  auto it = std::find(children_.begin(), children_.end(), e);
  if (it == children_.end()) {
    InsertElement(0, e);
    return;
  }
  // A child keeps its owner entry: only its place changes.
  std::rotate(children_.begin(), it, it + 1);
  ChildListChanged();
}

void TEntity::Exchange(int index1, int index2) {
  if (children_.empty()) return;
  TElement* a = GetElement(index1);
  TElement* b = GetElement(index2);
  children_[static_cast<size_t>(index1)] = b;
  children_[static_cast<size_t>(index2)] = a;
  ChildListChanged();
}

int TEntity::CountOfClass(const ElementClass& c) const {
  int n = 0;
  for (TElement* e : children_)
    if (e && e->InheritsFrom(c)) ++n;
  return n;
}

void TEntity::Destroying() {
  if (tDeferNext == this) {
    // The emptying that is freeing this container goes on with its children
    // and finishes it.
    tDeferNext = nullptr;
    tFrames.push_back({this, true, false, false});
    return;
  }
  FreeAll();
  FinishDestroying();
}

void TEntity::FinishDestroying() {
  children_.clear();
  children_.shrink_to_fit();
  try {
    ChildrenFreed();
  } catch (const std::exception& ex) {
    Report(ex.what());
  }
  TElement::Destroying();
}

// ---------------------------------------------------------------------------
// Named and owner-keeping containers

int32_t TNameEntity::GetSize() const {
  return TEntity::GetSize() + (name_.empty() ? 0 : static_cast<int32_t>(name_.size()) + 1);
}
std::string TNameEntity::GetName() const { return name_.empty() ? ClassName() : name_.str(); }
void TNameEntity::SetName(std::string_view name) { name_ = name; }

void TNameEntity::ReadData(FilerReader& r, TEntity* loader) {
  TEntity::ReadData(r, loader);
  name_ = r.ReadString();
}

void TNameEntity::WriteData(FilerWriter& w) {
  TEntity::WriteData(w);
  w.WriteString(name_.str());
}

TElement* TOwnerEntity::GetOwner(int index) {
  if (owners_.items.empty() || index < 0 || index >= static_cast<int>(owners_.items.size()))
    return nullptr;
  TElement* o = owners_.items[static_cast<size_t>(index)];
  if (!o) {
    Report("TOwnerEntity(" + GetName() + ").GetOwner: Objekt vlastníka je prázdný");
    return nullptr;
  }
  if (!o->AsEntity()) {
    Report("TOwnerEntity(" + GetName() + ").GetOwner: Objekt vlastníka není TEntity");
    return nullptr;
  }
  return o;
}

namespace {
// Envelopes stand for the container they were added to.
TElement* ThroughEnvelope(TElement* o) {
  if (o && o->Is<TEnvelopeEntity>()) return static_cast<TEnvelopeEntity*>(o)->Target();
  return o;
}
}  // namespace

TElement* TOwnerEntity::FindOwnerByClass(const ElementClass& c) {
  for (TElement* o : owners_.items) {
    TElement* t = ThroughEnvelope(o);
    if (t && t->InheritsFrom(c)) return t;
  }
  return nullptr;
}

TElement* TOwnerEntity::FindOwnerByName(std::string_view name) {
  for (TElement* o : owners_.items) {
    TElement* t = ThroughEnvelope(o);
    if (t && t->GetName() == name) return t;
  }
  return nullptr;
}

void TOwnerEntity::Destroying() {
  for (size_t i = owners_.items.size(); i-- > 0;) {
    if (i >= owners_.items.size()) continue;
    TElement* o = owners_.items[i];
    try {
      if (!o) {
        Report(fmt::format("TOwnerEntity.Destroy: chybný vlastník objektu {} č.{}", GetName(), i));
        continue;
      }
      TEntity* owner = o->AsEntity();
      if (!owner) {
        Report("TOwnerEntity.Destroy: Špatný vlastník");
        continue;
      }
      if (owner->GetCount() > 0) owner->SetElementToRemove(this);
    } catch (const std::exception&) {
      Report("TOwnerEntity.Destroy: chyba cyklu uvolňování , " + o->ClassName() + " : " + o->GetName());
      break;
    }
  }
  owners_.items.clear();
  TNameEntity::Destroying();
}

// ---------------------------------------------------------------------------
// Quick and envelope containers

void TQuickEntity::SetNextElement(TElement* e) {
  if (e) children_.push_back(e);
}

void TQuickEntity::InsertElement(int index, TElement* e) {
  if (!e) return;
  if (children_.empty() && index != 0) return;
  if (index < 0 || index > static_cast<int>(children_.size()))
    throw EListError(fmt::format("List index out of bounds ({})", index));
  children_.insert(children_.begin() + index, e);
}

void TEnvelopeEntity::RemoveOwner(TElement* owner) {
  if (owner == target_) target_ = nullptr;
}

TElement* TEnvelopeEntity::FindOwnerByClass(const ElementClass& c) {
  if (InheritsFrom(c)) return this;
  if (target_ && target_->InheritsFrom(c)) return target_;
  return nullptr;
}

TElement* TEnvelopeEntity::FindUpByClass(const ElementClass& c) {
  if (InheritsFrom(c)) return this;
  return target_ ? target_->FindUpByClass(c) : nullptr;
}

void TEnvelopeEntity::Destroying() {
  // An envelope keeps no owner list, so the container it stands in must be
  // told here; otherwise it would keep a dangling child.
  if (TElement* t = target_) {
    target_ = nullptr;
    if (TEntity* owner = t->AsEntity()) owner->SetElementToRemove(this);
  }
  TEntity::Destroying();
}

// ---------------------------------------------------------------------------
// Aliases

TElement* TAliasElement::Target() const { return ElementByHandle(target_); }
void TAliasElement::SetTarget(TElement* e) { target_ = HandleOf(e); }

TElement* TAliases::GetTarget(std::string_view name) const {
  TElement* e = FindElementByName(name);
  if (!e || !e->Is<TAliasElement>()) return nullptr;
  return static_cast<TAliasElement*>(e)->Target();
}

void TAliases::SetTarget(std::string_view name, TElement* e) {
  if (!e) return;
  TElement* found = FindElementByName(name);
  TAliasElement* alias = found ? found->As<TAliasElement>() : nullptr;
  if (!alias) {
    alias = new TAliasElement();
    alias->SetName(name);
    SetNextElement(alias);
  }
  alias->SetTarget(e);
}

// ---------------------------------------------------------------------------
// Module helpers

TElement* FindOrCreateElement(TEntity* entity, const ElementClass& cls, std::string_view name) {
  if (!entity) return nullptr;
  if (TElement* e = entity->FindElementByName(name)) return e;
  TElement* e = cls.Create();
  if (!e) return nullptr;
  e->SetName(name);
  entity->SetNextElement(e);
  return e;
}

void AssignChildImpl(TEntity* entity, TElement*& field, TElement* e) {
  // Assigning the element the field already holds keeps it: freeing it first
  // would leave the field pointing at a dead element.
  if (field && field != e) {
    TElement* old = field;
    field = nullptr;
    entity->FreeElement(old);
  }
  field = e;
  if (e && entity->IndexOf(e) < 0) entity->SetNextElement(e);
}

TElement* GetAliased(TEntity* entity, std::string_view name) {
  if (!entity) return nullptr;
  if (auto* aliases = entity->FindElementByClass<TAliases>())
    if (TElement* t = aliases->GetTarget(name)) return t;
  return entity->FindElementByName(name);
}

void SetAliased(TEntity* entity, std::string_view name, TElement* e) {
  if (!entity) return;
  auto* aliases = entity->FindElementByClass<TAliases>();
  if (!aliases) {
    aliases = new TAliases();
    entity->SetNextElement(aliases);
  }
  TElement* prev = aliases->GetTarget(name);
  if (prev == e && e) return;  // already there; freeing it would lose it
  // The container owns the aliased element only while it holds it: one that
  // was moved elsewhere since belongs to its new holder.
  if (prev && entity->IndexOf(prev) >= 0) entity->FreeElement(prev);
  if (!e) {
    if (TElement* found = aliases->FindElementByName(name))
      if (auto* alias = found->As<TAliasElement>()) alias->SetTarget(nullptr);
    return;
  }
  aliases->SetTarget(name, e);
  entity->SetNextElement(e);
}

TElement* ReadReference(FilerReader& r, TEntity* loader) {
  int32_t idx = r.ReadInteger();
  if (idx < 0 || !loader || idx >= loader->GetCount()) return nullptr;
  return loader->GetElement(idx);
}

void WriteReference(FilerWriter& w, const TElement* e) { w.WriteInteger(e ? e->ID : -1); }

bool NameEquals(const TElement* e, std::string_view text) {
  return e && SameTextUpper(e->GetName(), text);
}

bool IsHeldBy(TElement* inner, TElement* outer) {
  std::vector<TElement*> pending{inner};
  std::vector<TElement*> seen;
  while (!pending.empty()) {
    TElement* e = pending.back();
    pending.pop_back();
    if (e == outer) return true;
    if (std::find(seen.begin(), seen.end(), e) != seen.end()) continue;
    seen.push_back(e);
    for (int i = 0; i < e->GetOwnersCount(); ++i)
      if (TElement* o = e->GetOwner(i)) pending.push_back(o);
  }
  return false;
}

}  // namespace sulka
