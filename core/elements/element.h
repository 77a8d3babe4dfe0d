#pragma once
// The element model: every model object, tool, message and setting is an
// element. Containers keep an ordered child list; owner-keeping kinds also
// keep the list of containers holding them, so one element can sit in several
// containers and is freed only when no other holder keeps it.
//
// Ownership is expressed by raw pointers and the free/unlink protocol below,
// never by smart pointers: elements are destroyed with Free() (or by their
// container), which runs the class's destruction protocol while the object is
// still whole and only then releases the memory.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/elements/forward.h"
#include "core/elements/classinfo.h"

namespace sulka {

// The visit generation stamped into ID by walks. Generations are negative,
// never -1 or -2 (which the object-file writer gives a meaning) and never
// repeat until the whole negative range has been used.
int32_t VisitGeneration();
int32_t NewVisitGeneration();

class TElement {
 public:
  static const ElementClass& StaticClass();
  virtual const ElementClass& ClassType() const { return StaticClass(); }
  static void DescribeClass(ClassBuilder<TElement>& b);

  TElement() = default;
  explicit TElement(RawInit) : ID(0) {}
  TElement(const TElement&) = delete;
  TElement& operator=(const TElement&) = delete;

  // Destroys the element: unlinks it from its owners, frees its children
  // that nobody else holds, then releases it. From the first step on its
  // handle resolves to nil, and a second Free while it is being destroyed
  // (a message handler run during the destruction, a child holding its
  // parent) does nothing. Inside a nested message run the memory stays
  // until the outermost loop has control (platform/ui.h): a pointer held
  // across the run reaches a marked element, never freed memory.
  void Free();
  bool IsBeingFreed() const { return handle_ < 0; }

  // File id and visit mark; -1 after construction.
  int32_t ID = -1;

  const std::string& ClassName() const { return ClassType().Name; }
  bool InheritsFrom(const ElementClass& c) const { return ClassType().InheritsFrom(c); }
  template <class T> bool Is() const { return InheritsFrom(T::StaticClass()); }
  template <class T> T* As() { return Is<T>() ? static_cast<T*>(this) : nullptr; }
  template <class T> const T* As() const { return Is<T>() ? static_cast<const T*>(this) : nullptr; }
  virtual TEntity* AsEntity() { return nullptr; }
  const TEntity* AsEntity() const { return const_cast<TElement*>(this)->AsEntity(); }

  // The handle by which the element travels as a number; given on first use.
  int32_t Handle();

  // --- virtual operations ---
  virtual int32_t GetSize() const;
  int32_t GetWholeSize();
  virtual int32_t GetMarkedSize();
  virtual std::string GetName() const;
  virtual void SetName(std::string_view name);
  virtual TElement* GetOwner(int index);
  virtual void InsertOwner(int index, TElement* owner);
  virtual int GetOwnersCount() const;
  virtual bool IsNameStored() const;
  // The element's record in the older object-file format.
  virtual void ReadData(FilerReader& r, TEntity* loader);
  virtual void WriteData(FilerWriter& w);
  virtual bool IsEmpty() const;
  virtual TElement* CreateEnvelope();
  virtual void Update();
  virtual void AddOwner(TElement* owner);
  virtual void RemoveOwner(TElement* owner);
  virtual bool IsOwnedBy(const TElement* e) const;
  bool HasNoOwner() const { return GetOwnersCount() < 1; }
  virtual TElement* FindOwnerByClass(const ElementClass& c);
  virtual TElement* FindOwnerByName(std::string_view name);
  virtual TElement* FindUpByClass(const ElementClass& c);
  virtual TElement* FindUpByClassOwnedBy(const ElementClass& c, const TElement* holder);
  virtual TElement* FindNearestUpByClassOwnedBy(const ElementClass& c, const TElement* holder);
  virtual bool CanBeFreed();
  void MarkAll();
  virtual void Mark();

  // --- messages ---
  // The element's handler; a handler that takes the message over sets the
  // variable to nil so that the routing does not free it. Sending and
  // posting are in core/elements/message.h.
  virtual void HandleMessage(TFenraMessage*& msg, bool& handled);

  // --- property access by name, values as text ---
  // Attribute bags and lists override these so that the names they hold as
  // children answer like published properties.
  virtual bool HasProperty(std::string_view name) const;
  virtual std::string GetPropertyText(std::string_view name) const;
  virtual void SetPropertyText(std::string_view name, std::string_view text);
  virtual int32_t GetPropertyInteger(std::string_view name) const;
  virtual void SetPropertyInteger(std::string_view name, int32_t value);
  virtual bool GetPropertyBoolean(std::string_view name) const;
  virtual void SetPropertyBoolean(std::string_view name, bool value);

  template <class T> T* FindUpByClass() { return static_cast<T*>(FindUpByClass(T::StaticClass())); }
  template <class T> T* FindOwnerByClass() { return static_cast<T*>(FindOwnerByClass(T::StaticClass())); }

 protected:
  virtual ~TElement();
  // The destruction protocol of the class; overrides do their own part and
  // then call the inherited one. Runs before any C++ destructor.
  virtual void Destroying() {}
  // The last step of Free: forgets the element in every emptying still
  // running on it and releases the memory, or, inside a nested message run,
  // leaves that to the outermost loop.
  void Release();
  // Whether the memory of the element, freed inside a nested message run,
  // waits for the outermost loop; an element nobody can hold a pointer to
  // once it is freed answers no.
  virtual bool WaitsForOutermostLoop() const { return true; }
  static void DeleteReleased(void* e);

 private:
  // 0 until a handle is asked for; negative while the element is being
  // freed (minus the handle it had, or kFreedWithoutHandle).
  static constexpr int32_t kFreedWithoutHandle = INT32_MIN;
  int32_t handle_ = 0;
  friend class HandleRegistry;
};

// Frees the element (nil is allowed) and clears the variable.
template <class T> void FreeAndNil(T*& e) {
  T* tmp = e;
  e = nullptr;
  if (tmp) tmp->Free();
}

// A stored name in half the room of a string object: a name of up to 15
// bytes (nearly every name a large model gives: numbers, codes, short
// words) lives in the element itself, a longer one in a block of its own.
// The last byte tells which: the length of a name kept here, or kOnHeap.
class ElementName {
 public:
  ElementName() = default;
  ~ElementName() { Release(); }
  ElementName(const ElementName&) = delete;
  ElementName& operator=(const ElementName&) = delete;
  ElementName& operator=(std::string_view text);

  bool empty() const { return size() == 0; }
  size_t size() const { return OnHeap() ? HeapSize() : bytes_[kSmall]; }
  std::string_view view() const {
    return OnHeap() ? std::string_view(HeapText(), HeapSize())
                    : std::string_view(reinterpret_cast<const char*>(bytes_), bytes_[kSmall]);
  }
  std::string str() const { return std::string(view()); }

 private:
  static constexpr size_t kSmall = 15;
  static constexpr unsigned char kOnHeap = 0xff;
  bool OnHeap() const { return bytes_[kSmall] == kOnHeap; }
  const char* HeapText() const;
  uint32_t HeapSize() const;
  void Release();
  // Zero bytes are the empty name, also in storage no constructor ran on.
  alignas(8) unsigned char bytes_[kSmall + 1] = {};
};

class TNameElement : public TElement {
  SULKA_CLASS(TNameElement, TElement)
 public:
  TNameElement() = default;
  int32_t GetSize() const override;
  std::string GetName() const override;
  void SetName(std::string_view name) override;
  bool IsNameStored() const override { return !name_.empty(); }
  void ReadData(FilerReader& r, TEntity* loader) override;
  void WriteData(FilerWriter& w) override;

 protected:
  ElementName name_;
};

// The storage of an owner list. Nearly every element sits in one or two
// containers (a feature in its layer and in its source's register), so two
// owners live inline: a model of a million elements then makes a million
// heap blocks fewer when it is built or loaded and frees as many fewer when
// it goes, and a look at an element's owners reads the element itself.
// Count and capacity share one word, so the list takes 20 bytes and the
// next member of a class holding it (declared [[no_unique_address]]) sits
// in the last 4 bytes of its 24: a line, a feature or a register owner is
// a pool block size smaller.
class OwnerVector {
 public:
  OwnerVector() : size_(0), capLog_(kInlineLog) {}
  ~OwnerVector() {
    if (OnHeap()) delete[] heap_;
  }
  OwnerVector(const OwnerVector&) = delete;
  OwnerVector& operator=(const OwnerVector&) = delete;

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  TElement** begin() { return OnHeap() ? heap_ : inline_; }
  TElement** end() { return begin() + size_; }
  TElement* const* begin() const { return OnHeap() ? heap_ : inline_; }
  TElement* const* end() const { return begin() + size_; }
  TElement* operator[](size_t i) const { return begin()[i]; }
  void push_back(TElement* e) {
    if (size_ == Capacity()) Grow();
    begin()[size_] = e;
    ++size_;
  }
  // Inserts before the position (0..size).
  void insert(size_t index, TElement* e);
  // Removes the entry at the position (0..size-1).
  void erase(size_t index);
  void clear() { size_ = 0; }

 private:
  static constexpr uint32_t kInlineLog = 1;
  static constexpr uint32_t kInline = 1u << kInlineLog;
  // The capacity is a power of two: it starts inline and doubles.
  static constexpr uint32_t kSizeBits = 26;
  uint32_t Capacity() const { return 1u << capLog_; }
  bool OnHeap() const { return capLog_ > kInlineLog; }
  void Grow();
  union {
    TElement* inline_[kInline] = {nullptr, nullptr};
    TElement** heap_;
  };
  uint32_t size_ : kSizeBits;
  uint32_t capLog_ : 32 - kSizeBits;
};

// The ordered list of containers holding an element.
struct OwnerList {
  [[no_unique_address]] OwnerVector items;
  TElement* At(int index) const;
  void Insert(int index, TElement* owner);
  void Remove(TElement* owner);
  bool Contains(const TElement* e) const;
};

class TOwnerElement : public TNameElement {
  SULKA_CLASS(TOwnerElement, TNameElement)
 public:
  TOwnerElement() = default;
  TElement* GetOwner(int index) override { return owners_.At(index); }
  void InsertOwner(int index, TElement* owner) override { owners_.Insert(index, owner); }
  int GetOwnersCount() const override { return static_cast<int>(owners_.items.size()); }
  void AddOwner(TElement* owner) override { owners_.items.push_back(owner); }
  void RemoveOwner(TElement* owner) override { owners_.Remove(owner); }
  bool IsOwnedBy(const TElement* e) const override { return owners_.Contains(e); }
  TElement* FindOwnerByClass(const ElementClass& c) override;
  TElement* FindOwnerByName(std::string_view name) override;

 protected:
  void Destroying() override;
  [[no_unique_address]] OwnerList owners_;
};

class TEntity : public TElement {
  SULKA_CLASS(TEntity, TElement)
 public:
  TEntity() = default;
  TEntity* AsEntity() override { return this; }

  int32_t GetMarkedSize() override;
  void ReadData(FilerReader& r, TEntity* loader) override;
  void WriteData(FilerWriter& w) override;
  bool IsEmpty() const override { return children_.empty(); }
  TElement* CreateEnvelope() override;
  void Update() override;
  // Marks the container and everything below it without recursing, so that
  // trees of any depth can be marked; each container on the way first runs
  // its MarkContents.
  void Mark() override;
  // What marking adds for this container before its children are walked
  // (a geometry puts its vertices out as children for the writer). Walks that
  // mark (this one, the object-file writer) call it and stamp ID themselves.
  virtual void MarkContents() {}

  // --- container operations ---
  virtual int GetCount() const { return static_cast<int>(children_.size()); }
  virtual int GetLastIndex() const { return GetCount() - 1; }
  // Raises EListError for an index outside 0..Count-1.
  virtual TElement* GetElement(int index) const;
  // Replaces a child without owner bookkeeping; on an empty list index 0 appends.
  virtual void PutElement(int index, TElement* e);
  virtual int IndexOf(const TElement* e) const;
  virtual void FreeAll();
  virtual TElement* NewElement(std::string_view className, std::string_view name);
  virtual void SetNextElement(TElement* e);
  virtual void InsertElement(int index, TElement* e);
  virtual void SetElementToRemove(TElement* e);
  virtual void DeleteElement(int index);
  virtual void FreeElement(TElement* e);
  virtual void FreeElementAt(int index);
  virtual TElement* FindElementByClass(const ElementClass& c) const;
  virtual TElement* FindElementByName(std::string_view name) const;
  // Whether a child held by several containers may be freed by this one.
  virtual bool AllowsFree(TElement* child);

  int GetWholeCount();
  // Empties the list without freeing; each child stops naming this
  // container among its owners, as when it is taken out one by one.
  void ClearItems();
  // Append the source's children that may sit in several containers (the
  // owner-keeping kinds); the others stay with the source alone.
  void SetAddAllFrom(TElement* source);
  void SetAddAllFromRev(TElement* source);
  void SetElementToFree(TElement* e) { FreeElement(e); }
  // Moves a child to the front of the list, or inserts another element
  // there; nil does nothing. Children are drawn in list order, so a script
  // puts a filled layer it made underneath the lines and labels before it.
  void SetElementToFront(TElement* e);
  void Exchange(int index1, int index2);
  int CountOfClass(const ElementClass& c) const;

  template <class T> T* FindElementByClass() const {
    return static_cast<T*>(FindElementByClass(T::StaticClass()));
  }
  TElement* operator[](int index) const { return GetElement(index); }
  // The children, for fast walks; the list must not be changed through it.
  const std::vector<TElement*>& Children() const { return children_; }
  // Makes every child an element of the list. A container that keeps some
  // children in a compact form of its own (a geometry its vertices) makes
  // them elements here, and they stay elements. Whatever hands children to
  // scripts or shows them (script lists, the explorer) asks through this or
  // GetElement; fast walks read Children() and see only what already is one.
  virtual void MaterializeChildren() const {}
  const std::vector<TElement*>& ChildElements() const {
    MaterializeChildren();
    return children_;
  }

 protected:
  // Frees the children. Inside the emptying of an outer container the
  // children are left to that emptying (it goes on with them before the
  // next sibling), so the depth of the tree never becomes depth of the
  // C++ stack; what a class must do after its children are gone belongs in
  // ChildrenFreed, which runs in either case.
  void Destroying() override;
  // The part of the destruction that waits until the children are gone;
  // overrides do their part and then call the inherited one.
  virtual void ChildrenFreed() {}
  // The list changed where no virtual operation saw it (Exchange,
  // ClearItems); for classes that keep something in step with it.
  virtual void ChildListChanged() {}
  int WholeCountMarked(int32_t gen);
  std::vector<TElement*> children_;

 private:
  // Runs the emptyings on this thread's stack down to the given depth.
  static void RunEmptying(size_t base);
  void FinishDestroying();
};

class TNameEntity : public TEntity {
  SULKA_CLASS(TNameEntity, TEntity)
 public:
  TNameEntity() = default;
  int32_t GetSize() const override;
  std::string GetName() const override;
  void SetName(std::string_view name) override;
  bool IsNameStored() const override { return !name_.empty(); }
  void ReadData(FilerReader& r, TEntity* loader) override;
  void WriteData(FilerWriter& w) override;

 protected:
  ElementName name_;
};

class TOwnerEntity : public TNameEntity {
  SULKA_CLASS(TOwnerEntity, TNameEntity)
 public:
  TOwnerEntity() = default;
  TElement* GetOwner(int index) override;
  void InsertOwner(int index, TElement* owner) override { owners_.Insert(index, owner); }
  int GetOwnersCount() const override { return static_cast<int>(owners_.items.size()); }
  void AddOwner(TElement* owner) override { owners_.items.push_back(owner); }
  void RemoveOwner(TElement* owner) override { owners_.Remove(owner); }
  bool IsOwnedBy(const TElement* e) const override { return owners_.Contains(e); }
  TElement* FindOwnerByClass(const ElementClass& c) override;
  TElement* FindOwnerByName(std::string_view name) override;

 protected:
  void Destroying() override;
  [[no_unique_address]] OwnerList owners_;
};

// A container that adds children without telling them; used where the
// container only indexes elements that others own (loading object files).
class TQuickEntity : public TEntity {
  SULKA_CLASS(TQuickEntity, TEntity)
 public:
  TQuickEntity() = default;
  void SetNextElement(TElement* e) override;
  void InsertElement(int index, TElement* e) override;
  void SetClearIt(bool v) {
    if (v) ClearItems();
  }
};

// A container that stands for the container it was added to (its target).
class TEnvelopeEntity : public TEntity {
  SULKA_CLASS(TEnvelopeEntity, TEntity)
 public:
  TEnvelopeEntity() = default;
  void AddOwner(TElement* owner) override { target_ = owner; }
  void RemoveOwner(TElement* owner) override;
  TElement* FindOwnerByClass(const ElementClass& c) override;
  TElement* FindUpByClass(const ElementClass& c) override;
  // Messages to the envelope go to the container it stands for.
  void HandleMessage(TFenraMessage*& msg, bool& handled) override;
  TElement* Target() const { return target_; }

 protected:
  void Destroying() override;

 private:
  TElement* target_ = nullptr;
};

// A name standing for an element; does not own its target. The target is
// held by handle, so an alias of an element freed elsewhere reads nil.
class TAliasElement : public TOwnerElement {
  SULKA_CLASS(TAliasElement, TOwnerElement)
 public:
  TAliasElement() = default;
  TElement* Target() const;
  void SetTarget(TElement* e);

 private:
  int32_t target_ = 0;
};

class TAliases : public TEntity {
  SULKA_CLASS(TAliases, TEntity)
 public:
  TAliases() = default;
  TElement* GetTarget(std::string_view name) const;
  void SetTarget(std::string_view name, TElement* e);
};

// --- module-level helpers ---

// The child of that name; created with the class's constructor, named and
// appended when absent.
TElement* FindOrCreateElement(TEntity* entity, const ElementClass& cls, std::string_view name);
template <class T> T* FindOrCreateElement(TEntity* entity, std::string_view name) {
  return static_cast<T*>(FindOrCreateElement(entity, T::StaticClass(), name));
}

// For a field of the entity that holds one of its children: frees the old
// child, stores the new element and appends it unless it already is a child.
void AssignChildImpl(TEntity* entity, TElement*& field, TElement* e);
template <class T> void AssignChild(TEntity* entity, T*& field, T* e) {
  TElement* f = field;
  AssignChildImpl(entity, f, e);
  field = static_cast<T*>(f);
}

TElement* GetAliased(TEntity* entity, std::string_view name);
void SetAliased(TEntity* entity, std::string_view name, TElement* e);

// Element references in the older object-file format.
TElement* ReadReference(FilerReader& r, TEntity* loader);
void WriteReference(FilerWriter& w, const TElement* e);

// Whether the element's Name equals the text, case ignored.
bool NameEquals(const TElement* e, std::string_view text);

// Handles: positive numbers standing for live elements; never reused.
// 0 stands for nil; an unknown or dead handle resolves to nil.
int32_t HandleOf(TElement* e);
TElement* ElementByHandle(int32_t handle);
size_t LiveHandleCount();
// From now on the element's handle resolves to nil, though the element stays
// whole: it is on its way to another thread, which frees it, and nothing on
// this one may reach it through a handle any more.
void RetireHandle(TElement* e);

// A field referring to an element by handle: reads nil once the element is
// gone, whoever freed it. For fields that point at children or shared
// elements that other code may free.
template <class T>
class ElementRef {
 public:
  ElementRef() = default;
  ElementRef(T* e) : handle_(HandleOf(e)) {}  // NOLINT: assigning a pointer is the point
  ElementRef& operator=(T* e) {
    handle_ = HandleOf(e);
    return *this;
  }
  T* get() const { return static_cast<T*>(ElementByHandle(handle_)); }
  T* operator->() const { return get(); }
  explicit operator bool() const { return get() != nullptr; }
  operator T*() const { return get(); }  // NOLINT

 private:
  int32_t handle_ = 0;
};

void RegisterElementModule();

// Whether outer is the element itself or one of its owners, however far
// up: an element put into something it already holds would never end a
// walk (a drawing, a drop).
bool IsHeldBy(TElement* inner, TElement* outer);

}  // namespace sulka
