#pragma once
// Run-time class records: every registered element class carries its name,
// parent, declaring module, factory and the ordered list of its published
// properties. The position of a property in that list is its index in object
// files, so the order is part of the file format: inherited properties first,
// then the class's own in declaration order; a redeclared property keeps the
// position it had in the base class.

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/elements/forward.h"

namespace sulka {

template <class C> class ClassBuilder;

// Property kinds; the numbers are written into object files.
enum TTypeKind : uint8_t {
  tkUnknown = 0, tkInteger = 1, tkChar = 2, tkEnumeration = 3, tkFloat = 4, tkString = 5,
  tkSet = 6, tkClass = 7, tkMethod = 8, tkWChar = 9, tkLString = 10, tkWString = 11,
  tkVariant = 12, tkArray = 13, tkRecord = 14, tkInterface = 15, tkInt64 = 16, tkDynArray = 17
};
const char* TypeKindName(TTypeKind k);

enum class OrdType : uint8_t { SByte, UByte, SWord, UWord, SLong, ULong };
enum class FloatType : uint8_t { Single, Double, Extended, Comp, Curr };
enum class StoredRule : uint8_t { Never, Always, Condition };

// An enumeration type: its name and its value names in ordinal order.
struct EnumType {
  std::string Name;
  std::vector<std::string> Values;
};
// Booleans are enumerations of False and True.
const EnumType& BooleanType();

// A property value by kind, for raw access (copying, object files).
struct PropValue {
  int32_t Ord = 0;        // Integer, Char, Enumeration, Set, WChar
  long double Float = 0;  // Float
  std::string Str;        // String, LString, WString
  int64_t Int64 = 0;      // Int64
  TElement* Obj = nullptr;  // Class
};

// A method value (an event's handler): the two halves a method reads as
// text. What the numbers name is the event's business (see hostevent.h).
struct MethodRef {
  int64_t code = 0;
  int64_t data = 0;
};

using ClassFn = const ElementClass& (*)();

struct PropInfo {
  std::string Name;
  TTypeKind Kind = tkUnknown;
  OrdType Ord = OrdType::SLong;
  FloatType Flt = FloatType::Extended;
  ClassFn PropClassFn = nullptr;      // class of a class-typed property
  const EnumType* Enum = nullptr;     // values of an enumeration, element type of a set
  StoredRule Stored = StoredRule::Always;
  bool (*StoredFn)(const TElement&) = nullptr;
  static constexpr int32_t kNoDefault = INT32_MIN;
  int32_t Default = kNoDefault;

  // Typed accessors: each kind uses one pair; a missing one means no access.
  int32_t (*GetOrd)(const TElement&) = nullptr;
  void (*SetOrd)(TElement&, int32_t) = nullptr;
  long double (*GetFloat)(const TElement&) = nullptr;
  void (*SetFloat)(TElement&, long double) = nullptr;
  std::string (*GetStr)(const TElement&) = nullptr;
  // For a text held in a field: the text itself, without a copy (writers).
  const std::string* (*GetStrField)(const TElement&) = nullptr;
  void (*SetStr)(TElement&, const std::string&) = nullptr;
  int64_t (*GetInt64)(const TElement&) = nullptr;
  void (*SetInt64)(TElement&, int64_t) = nullptr;
  TElement* (*GetObj)(const TElement&) = nullptr;
  void (*SetObj)(TElement&, TElement*) = nullptr;
  MethodRef (*GetMethod)(const TElement&) = nullptr;
  void (*SetMethod)(TElement&, const MethodRef&) = nullptr;

  bool CanRead() const;
  bool CanWrite() const;
  const ElementClass* PropClass() const { return PropClassFn ? &PropClassFn() : nullptr; }
  // Whether the stored rule says the value of this object is stored.
  bool IsStoredFor(const TElement& e) const;
  bool IsOrdinal() const;
  bool IsString() const { return Kind == tkString || Kind == tkLString || Kind == tkWString; }

  // Raw access by kind; kinds without a value do nothing.
  PropValue Get(const TElement& e) const;
  void Set(TElement& e, const PropValue& v) const;

  // Chaining helpers for class descriptions.
  PropInfo& Never() { Stored = StoredRule::Never; StoredFn = nullptr; return *this; }
  PropInfo& StoredIf(bool (*fn)(const TElement&)) { Stored = StoredRule::Condition; StoredFn = fn; return *this; }
  template <auto Fn> PropInfo& StoredIf();
  PropInfo& WithDefault(int32_t v) { Default = v; return *this; }
};

class ElementClass {
 public:
  std::string Name;
  const ElementClass* Parent = nullptr;
  std::string UnitName;
  size_t InstanceSize = 0;
  TElement* (*Factory)() = nullptr;     // the virtual constructor; nullptr for abstract classes
  TElement* (*RawFactory)() = nullptr;  // raw-initialising construction (envelopes)
  // The object-file reader builds elements of this class by raw-initialising
  // construction: the virtual constructor adds what a loaded element takes
  // from the file (the computer element lists the drives). Inherited.
  bool ReaderBuildsRaw = false;
  // Elements of this class hold a window, a control or a device, which
  // belong to the main thread: a tree holding one is freed there, never on
  // a worker. Plain model data leaves it off and may be freed anywhere.
  // Inherited; a class description sets it with
  // `b.Class().FreedOnMainThread = true`.
  bool FreedOnMainThread = false;
  std::vector<PropInfo> Props;

  bool InheritsFrom(const ElementClass& c) const {
    return c.depth_ <= depth_ && ancestors_[c.depth_] == &c;
  }
  // Index of the first property whose name equals the text, ASCII case ignored; -1 if none.
  int IndexOfProp(std::string_view name) const;
  const PropInfo* FindProp(std::string_view name) const;
  // A new instance, or nullptr for an abstract class.
  TElement* Create() const { return Factory ? Factory() : nullptr; }
  TElement* CreateRaw() const { return RawFactory ? RawFactory() : nullptr; }
  bool IsAbstract() const { return Factory == nullptr; }
  int Depth() const { return depth_; }

  // Called once by the class builder.
  void Link(const ElementClass* parent);
  // Indexes the properties by name; the class builder calls it once the
  // class is described. Grids, rules and scripts look properties up by name
  // for every cell and value, over lists of a hundred names and more.
  void IndexProps();

 private:
  int depth_ = 0;
  std::vector<const ElementClass*> ancestors_;  // root first, this class last
  // Open addressing over the names folded to upper case: the index of the
  // first property of the name, -1 for an empty slot. Used only while it
  // covers exactly the properties held (propsIndexed_).
  std::vector<int32_t> propSlots_;
  size_t propsIndexed_ = 0;
};

// Tag for raw-initialising construction: members take their in-class
// initial values, the class's own constructor body does not run and ID is 0.
struct RawInit {};

}  // namespace sulka

// Declares the class record of an element class. Inside the class body, first.
#define SULKA_CLASS(Cls, ParentCls)                                              \
 public:                                                                         \
  using Inherited = ParentCls;                                                   \
  using ParentCls::ParentCls;                                                    \
  static const ::sulka::ElementClass& StaticClass();                             \
  const ::sulka::ElementClass& ClassType() const override { return StaticClass(); } \
  static void DescribeClass(::sulka::ClassBuilder<Cls>& b);                      \
                                                                                 \
 private:
