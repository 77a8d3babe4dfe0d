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

namespace sulka {

class TElement;
class ElementClass;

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

 private:
  int depth_ = 0;
  std::vector<const ElementClass*> ancestors_;  // root first, this class last
};

// Tag for raw-initialising construction: members take their in-class
// initial values, the class's own constructor body does not run and ID is 0.
struct RawInit {};

namespace detail {

template <class T> struct FnTraits;
template <class R, class C> struct FnTraits<R (C::*)() const> { using Class = C; using Ret = R; };
template <class R, class C> struct FnTraits<R (C::*)()> { using Class = C; using Ret = R; };
template <class R, class C> struct FnTraits<R (C::*)() const noexcept> { using Class = C; using Ret = R; };
template <class R, class C> struct FnTraits<R (C::*)() noexcept> { using Class = C; using Ret = R; };
template <class C, class A> struct FnTraits<void (C::*)(A)> { using Class = C; using Arg = A; };
template <class C, class A> struct FnTraits<void (C::*)(A) noexcept> { using Class = C; using Arg = A; };
template <class T> struct FieldTraits;
template <class R, class C> struct FieldTraits<R C::*> { using Class = C; using Value = R; };

template <auto M> constexpr bool kIsNull = std::is_same_v<decltype(M), std::nullptr_t>;

template <class To, class From> To ConvertValue(From&& v) {
  if constexpr (std::is_convertible_v<From, To>) return static_cast<To>(std::forward<From>(v));
  else return static_cast<To>(v);
}

// Reads a getter (member function) or a field of the element as To.
template <auto G, class To> To Get(const TElement& e) {
  using P = decltype(G);
  if constexpr (std::is_member_function_pointer_v<P>) {
    using C = typename FnTraits<P>::Class;
    auto& obj = const_cast<C&>(static_cast<const C&>(e));
    return ConvertValue<To>((obj.*G)());
  } else {
    using C = typename FieldTraits<P>::Class;
    return ConvertValue<To>(static_cast<const C&>(e).*G);
  }
}

TElement* CheckedObject(TElement* v, const ElementClass& wanted);

template <class T> T* ObjectAs(TElement* v) {
  if constexpr (std::is_same_v<T, TElement>) return v;
  else return static_cast<T*>(CheckedObject(v, T::StaticClass()));
}

// Writes a setter (member function) or a field of the element from From.
template <auto S, class From> void Set(TElement& e, From v) {
  using P = decltype(S);
  if constexpr (std::is_member_function_pointer_v<P>) {
    using C = typename FnTraits<P>::Class;
    using A = std::remove_cvref_t<typename FnTraits<P>::Arg>;
    auto& obj = static_cast<C&>(e);
    if constexpr (std::is_pointer_v<A>) (obj.*S)(ObjectAs<std::remove_pointer_t<A>>(v));
    else (obj.*S)(ConvertValue<A>(v));
  } else {
    using C = typename FieldTraits<P>::Class;
    using V = typename FieldTraits<P>::Value;
    auto& obj = static_cast<C&>(e);
    if constexpr (std::is_pointer_v<V>) obj.*S = ObjectAs<std::remove_pointer_t<V>>(v);
    else obj.*S = ConvertValue<V>(v);
  }
}

template <auto Fn> bool Stored(const TElement& e) { return Get<Fn, bool>(e); }

// The text field itself; G is a pointer to a std::string member.
template <auto G> const std::string* Field(const TElement& e) {
  using C = typename FieldTraits<decltype(G)>::Class;
  return &(static_cast<const C&>(e).*G);
}

}  // namespace detail

template <auto Fn> PropInfo& PropInfo::StoredIf() {
  return StoredIf(&detail::Stored<Fn>);
}

// Describes the published properties of class C. Get and Set are member
// function pointers or field pointers (nullptr for no access); the accessors
// become plain function pointers, so reading a property costs one call.
template <class C>
class ClassBuilder {
 public:
  explicit ClassBuilder(ElementClass& cls) : cls_(cls) {}

  template <auto G, auto S = nullptr>
  PropInfo& Integer(std::string_view name, OrdType ord = OrdType::SLong) {
    PropInfo& p = OrdProp<G, S>(name, tkInteger);
    p.Ord = ord;
    return p;
  }
  template <auto G, auto S = nullptr>
  PropInfo& Boolean(std::string_view name) {
    PropInfo& p = OrdProp<G, S>(name, tkEnumeration);
    p.Ord = OrdType::UByte;
    p.Enum = &BooleanType();
    return p;
  }
  template <auto G, auto S = nullptr>
  PropInfo& Char(std::string_view name) {
    PropInfo& p = OrdProp<G, S>(name, tkChar);
    p.Ord = OrdType::UByte;
    return p;
  }
  template <auto G, auto S = nullptr>
  PropInfo& Enum(std::string_view name, const EnumType& type) {
    PropInfo& p = OrdProp<G, S>(name, tkEnumeration);
    p.Ord = type.Values.size() <= 256 ? OrdType::UByte : OrdType::UWord;
    p.Enum = &type;
    return p;
  }
  // A set held as a bit mask of the element type's ordinals.
  template <auto G, auto S = nullptr>
  PropInfo& SetOf(std::string_view name, const EnumType& elementType) {
    PropInfo& p = OrdProp<G, S>(name, tkSet);
    p.Enum = &elementType;
    return p;
  }
  template <auto G, auto S = nullptr>
  PropInfo& Float(std::string_view name, FloatType flt = FloatType::Double) {
    PropInfo& p = Add(name, tkFloat);
    p.Flt = flt;
    if constexpr (!detail::kIsNull<G>) p.GetFloat = &detail::Get<G, long double>;
    if constexpr (!detail::kIsNull<S>) p.SetFloat = &detail::Set<S, long double>;
    return p;
  }
  template <auto G, auto S = nullptr>
  PropInfo& String(std::string_view name, TTypeKind kind = tkLString) {
    PropInfo& p = Add(name, kind);
    if constexpr (!detail::kIsNull<G>) p.GetStr = &detail::Get<G, std::string>;
    if constexpr (!detail::kIsNull<G> && std::is_member_object_pointer_v<decltype(G)>) {
      if constexpr (std::is_same_v<typename detail::FieldTraits<decltype(G)>::Value, std::string>)
        p.GetStrField = &detail::Field<G>;
    }
    if constexpr (!detail::kIsNull<S>) p.SetStr = &detail::Set<S, const std::string&>;
    return p;
  }
  template <auto G, auto S = nullptr>
  PropInfo& Int64(std::string_view name) {
    PropInfo& p = Add(name, tkInt64);
    if constexpr (!detail::kIsNull<G>) p.GetInt64 = &detail::Get<G, int64_t>;
    if constexpr (!detail::kIsNull<S>) p.SetInt64 = &detail::Set<S, int64_t>;
    return p;
  }
  // A class-typed property holding a T (or a descendant).
  template <class T, auto G, auto S = nullptr>
  PropInfo& Object(std::string_view name) {
    PropInfo& p = Add(name, tkClass);
    p.PropClassFn = &T::StaticClass;
    if constexpr (!detail::kIsNull<G>) p.GetObj = &detail::Get<G, TElement*>;
    if constexpr (!detail::kIsNull<S>) p.SetObj = &detail::Set<S, TElement*>;
    return p;
  }
  // A property of a kind that carries no value here (methods, records ...):
  // listed in the class record, never read or written.
  PropInfo& Opaque(std::string_view name, TTypeKind kind) { return Add(name, kind).Never(); }

  ElementClass& Class() { return cls_; }

  static ElementClass* Build(const char* name, const char* unit, const ElementClass* parent) {
    auto* cls = new ElementClass();  // lives as long as the process
    cls->Name = name;
    cls->UnitName = unit;
    cls->InstanceSize = sizeof(C);
    if constexpr (!std::is_abstract_v<C>) {
      cls->Factory = []() -> TElement* { return new C(); };
      cls->RawFactory = []() -> TElement* { return new C(RawInit{}); };
    }
    cls->Link(parent);
    if (parent) cls->Props = parent->Props;
    ClassBuilder<C> b(*cls);
    C::DescribeClass(b);
    return cls;
  }

 private:
  PropInfo& Add(std::string_view name, TTypeKind kind);

  template <auto G, auto S>
  PropInfo& OrdProp(std::string_view name, TTypeKind kind) {
    PropInfo& p = Add(name, kind);
    if constexpr (!detail::kIsNull<G>) p.GetOrd = &detail::Get<G, int32_t>;
    if constexpr (!detail::kIsNull<S>) p.SetOrd = &detail::Set<S, int32_t>;
    return p;
  }

  ElementClass& cls_;
};

// Adds a property, or replaces one of the same name in place so that a
// redeclared property keeps its base-class position.
PropInfo& AddOrReplaceProp(ElementClass& cls, std::string_view name, TTypeKind kind);

template <class C>
PropInfo& ClassBuilder<C>::Add(std::string_view name, TTypeKind kind) {
  return AddOrReplaceProp(cls_, name, kind);
}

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

// Defines the class record; the block that follows describes the published
// properties through the builder `b`.
#define SULKA_DEFINE_CLASS(Cls, Unit)                                                      \
  const ::sulka::ElementClass& Cls::StaticClass() {                                        \
    static const ::sulka::ElementClass* cls = ::sulka::ClassBuilder<Cls>::Build( \
        #Cls, Unit, &Cls::Inherited::StaticClass());                                       \
    return *cls;                                                                           \
  }                                                                                        \
  void Cls::DescribeClass([[maybe_unused]] ::sulka::ClassBuilder<Cls>& b)
