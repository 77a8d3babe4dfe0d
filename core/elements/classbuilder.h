#pragma once
// The builder that describes a class's published properties, and
// SULKA_DEFINE_CLASS. Only the files that define classes need it; headers
// declare their class records with SULKA_CLASS from classinfo.h.

#include <type_traits>

#include "core/elements/classinfo.h"

namespace sulka {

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
  // An event: a method value read and written as a MethodRef.
  template <auto G, auto S = nullptr>
  PropInfo& Method(std::string_view name) {
    PropInfo& p = Add(name, tkMethod).Never();
    if constexpr (!detail::kIsNull<G>) p.GetMethod = &detail::Get<G, MethodRef>;
    if constexpr (!detail::kIsNull<S>) p.SetMethod = &detail::Set<S, const MethodRef&>;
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
    if (parent) {
      cls->Props = parent->Props;
      cls->FreedOnMainThread = parent->FreedOnMainThread;
    }
    ClassBuilder<C> b(*cls);
    C::DescribeClass(b);
    cls->IndexProps();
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

// Defines the class record; the block that follows describes the published
// properties through the builder `b`.
#define SULKA_DEFINE_CLASS(Cls, Unit)                                                      \
  const ::sulka::ElementClass& Cls::StaticClass() {                                        \
    static const ::sulka::ElementClass* cls = ::sulka::ClassBuilder<Cls>::Build( \
        #Cls, Unit, &Cls::Inherited::StaticClass());                                       \
    return *cls;                                                                           \
  }                                                                                        \
  void Cls::DescribeClass([[maybe_unused]] ::sulka::ClassBuilder<Cls>& b)
