#pragma once
// The class catalogue: every element and tool class registered by name, kept
// sorted, so that scripts, models, object files and menus can create objects
// they know only by class name. The catalogue is itself an element tree.

#include <string>
#include <string_view>
#include <unordered_map>

#include "core/elements/element.h"
#include "core/elements/owned.h"

namespace sulka {

const EnumType& TypeKindEnum();

class TFenraClassProperty : public TNameElement {
  SULKA_CLASS(TFenraClassProperty, TNameElement)
 public:
  TFenraClassProperty() = default;
  void SetPropInfo(const PropInfo* info);
  const PropInfo* Info() const { return info_; }
  TTypeKind GetTypeKind() const;

  int32_t PropIndex = 0;
  TTypeKind LostTypeKind = tkUnknown;
  bool LostProperty = false;
  bool TypeMishmash = false;

 private:
  const PropInfo* info_ = nullptr;
};

class TFenraClass : public TOwnerEntity {
  SULKA_CLASS(TFenraClass, TOwnerEntity)
 public:
  TFenraClass() = default;

  virtual bool IsStoredProp(int index) const;
  virtual void LoadProperties();
  virtual int IndexOfProp(std::string_view name) const;

  void SetElementClass(const ElementClass* cls);
  const ElementClass* ElementClassRef() const { return cls_; }
  int GetPropCount() const { return props_ ? static_cast<int>(props_->size()) : 0; }
  std::string GetPropName(int index) const;
  TTypeKind GetPropKind(int index) const;
  const PropInfo* GetPropInfo(int index) const;
  bool IsReadOrWriteOnly(int index) const;
  const ElementClass* GetPropClass(int index) const;

  // The number a catalogue gave the entry (registration order), -1 for an
  // entry no catalogue numbered. Walks stamp their marks into ID; the
  // published ID of a numbered entry reads this number, so no walk can take
  // a class's number away.
  int32_t ClassNumber = -1;
  int32_t GetPublishedID() const { return ClassNumber >= 0 ? ClassNumber : ID; }
  void SetPublishedID(int32_t v);

  std::string GetElementClassName() const { return cls_ ? cls_->Name : std::string(); }
  std::string GetAncestorClassName() const;
  std::string GetUnitName() const { return cls_ ? cls_->UnitName : std::string(); }

  // A record of the process-wide catalogue lives as long as the catalogue:
  // no other container it was put into may free it.
  bool CanBeFreed() override;

 protected:
  const ElementClass* cls_ = nullptr;
  const std::vector<PropInfo>* props_ = nullptr;
};

// An entry bound to one live object, for raw property access and copying.
class TFenraInstance : public TFenraClass {
  SULKA_CLASS(TFenraInstance, TFenraClass)
 public:
  TFenraInstance() = default;
  bool IsStoredProp(int index) const override;
  void SetInstance(TElement* e);
  TElement* Instance() const { return instance_; }
  PropValue GetPropValue(int index) const;
  void SetPropValue(int index, const PropValue& v);
  // A copy of the instance's stored properties; a failing copy is freed.
  Owned<TElement> CreateCopy() const;

 private:
  TElement* instance_ = nullptr;
};

class TFenraClasses : public TOwnerEntity {
  SULKA_CLASS(TFenraClasses, TOwnerEntity)
 public:
  TFenraClasses() = default;

  virtual void AddClass(TFenraClass* entry);
  virtual void RegisterClass(const ElementClass& cls);
  virtual TFenraClass* FindClass(std::string_view name) const;
  virtual const ElementClass* FindClassRef(std::string_view name) const;
  virtual const ElementClass& GetClassRef(std::string_view name) const;

  // Index of an equal entry or -1; insertIndex is where a new entry goes
  // (-1: at the end).
  int Search(std::string_view name, int& insertIndex) const;

  bool ShowProperties = false;
  bool GetSortByName() const { return false; }
  void SetSortByName(bool) {}

  // The process-wide catalogue lives until the program ends: no container
  // it is lent to may free it.
  bool CanBeFreed() override;

 protected:
  void Destroying() override;

 private:
  void InsertSorted(TFenraClass* entry);
  int32_t classNumber_ = 0;
  // Names already looked up (upper-cased) and the handle of the entry found;
  // scripts ask for the same few classes over and over. Emptied when an
  // entry is added; an entry freed since reads nil and is looked up again.
  mutable std::unordered_map<std::string, int32_t> found_;
};

// --- module-level functions ---
void RegisterElementClass(const ElementClass& cls);
// The process-wide catalogue; nullptr before the first registration.
TFenraClasses* ElementClasses();
const ElementClass* FindElementClass(std::string_view name);
const ElementClass& GetElementClass(std::string_view name);
// A new element of the named class ("Entity" and "TEntity" alike); an
// unregistered name is reported to the user and gives nullptr.
Owned<TElement> CreateElementByName(std::string_view name);
Owned<TElement> CopyElement(TElement* e);

void RegisterCatalogueModule();

}  // namespace sulka
