#pragma once
// Two facilities on top of property access by name. Property views turn the
// published properties of any element into elements, so that scripts and
// lists can pick a property by name or index and read or write it as text.
// Attribute bags do the opposite: their by-name property access ignores
// published properties and works on child value elements instead, so that an
// element can carry attributes that no class declares.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/elements/element.h"
#include "core/elements/owned.h"
#include "core/elements/valueelements.h"

namespace sulka {

// A view of one published property of one element; named after the property.
class TProperty : public TNameElement {
  SULKA_CLASS(TProperty, TNameElement)
 public:
  TProperty() = default;

  TElement* Instance() const { return instance_.get(); }
  void SetInstance(TElement* e);
  int32_t GetPropIndex() const { return propIndex_; }
  void SetPropIndex(int32_t index);
  // The bound property; nil without element or with an index outside its table.
  const PropInfo* Property() const;

  bool GetIsStored() const;
  TTypeKind GetTypeKind() const;
  std::string GetPropString() const;
  void SetPropString(const std::string& text);
  // Ordinal properties give their value, element properties the handle.
  int32_t GetPropLongInt() const;

 private:
  void NameAfterProperty();

  ElementRef<TElement> instance_;
  int32_t propIndex_ = -1;
};

// A view of all published properties of one element, one of them current.
// As a list it holds one name=value item per property when asked to.
class TInstanceProperties : public TPropertyList {
  SULKA_CLASS(TInstanceProperties, TPropertyList)
 public:
  TInstanceProperties() = default;

  TElement* GetInstance() const { return instance_.get(); }
  void SetInstance(TElement* e);
  std::string GetInstClassName() const;
  int32_t GetPropCount() const { return propCount_; }
  std::string GetPropName() const;
  void SetPropName(const std::string& name);
  int32_t GetPropIndex() const;
  void SetPropIndex(int32_t index);
  TProperty* GetActualProperty() const { return actual_.get(); }
  std::string GetPropString() const;
  void SetPropString(const std::string& text);
  TTypeKind GetPropKind() const;
  void SetIsList(bool value);

  // A name of the view's own properties reaches the view; any other name
  // reaches the viewed element's property of that name, which becomes current.
  bool HasProperty(std::string_view name) const override;
  std::string GetPropertyText(std::string_view name) const override;
  void SetPropertyText(std::string_view name, std::string_view text) override;

 protected:
  void Destroying() override;

 private:
  // Makes the element's property of that name current; false when it has none.
  bool SelectByName(std::string_view name);
  void FreeActual();

  ElementRef<TElement> instance_;
  const std::vector<PropInfo>* table_ = nullptr;
  int32_t propCount_ = 0;
  ElementRef<TProperty> actual_;  // owned by the view, not one of its items
};

// The base of attribute bags.
class TProperties : public TOwnerEntity {
  SULKA_CLASS(TProperties, TOwnerEntity)
 public:
  TProperties() = default;
};

// An attribute bag: by-name property access reads and writes its child value
// elements (names compared ignoring case). Writing an absent attribute adds a
// value element of the kind the write suggests; an existing one keeps its
// kind and converts the value.
class TDynamicProperties : public TProperties {
  SULKA_CLASS(TDynamicProperties, TProperties)
 public:
  TDynamicProperties() = default;

  // The value element of that name, nil when absent.
  TTypeElement* Attribute(std::string_view name) const;

  bool HasProperty(std::string_view name) const override;
  std::string GetPropertyText(std::string_view name) const override;
  void SetPropertyText(std::string_view name, std::string_view text) override;
  int32_t GetPropertyInteger(std::string_view name) const override;
  void SetPropertyInteger(std::string_view name, int32_t value) override;
  bool GetPropertyBoolean(std::string_view name) const override;
  void SetPropertyBoolean(std::string_view name, bool value) override;
};

// A new bag holding a copy of every child of the given one, in order (nil for
// nil). Element-valued properties of the children copy the reference.
Owned<TDynamicProperties> CopyDynamicProperties(const TDynamicProperties* bag);

void RegisterAttributeModule();

}  // namespace sulka
