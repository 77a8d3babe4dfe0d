#pragma once
// Script tools that find, create, copy and move elements and read and
// write their properties by name. Input that does not qualify leaves Output
// (or Result) as it was.

#include <cstdint>
#include <string>

#include "core/elements/element.h"
#include "core/tools/tool.h"
#include "script/proctools.h"

namespace sulka {

// Output: the input container's child named ElementName (any case), made
// of NameOfClass, named and appended when there is none.
class TFindOrCreateElement : public TCreateElement {
  SULKA_CLASS(TFindOrCreateElement, TCreateElement)
 public:
  TFindOrCreateElement() = default;
  void DoIt() override;
};

// Output: with aFirst the input itself or the nearest element of NameOfClass
// up the owner chains whose owner is anOwner (a chain stops at the first
// element of the class); without it the first such element anywhere up.
class TFindClassInOwnersWithOwner : public TTool {
  SULKA_CLASS(TFindClassInOwnersWithOwner, TTool)
 public:
  TFindClassInOwnersWithOwner() = default;
  std::string NameOfClass;
  bool aFirst = false;
  TEntity* GetAnOwner() const { return anOwner_.get(); }
  void SetAnOwner(TEntity* e) { anOwner_ = e; }
  void DoIt() override;
  std::string GetArgumentName(int index) override;

 private:
  ElementRef<TEntity> anOwner_;
};

// Result: "true" when the input is held by anEntity, else "false".
class TIsMyOwner : public TResultTool {
  SULKA_CLASS(TIsMyOwner, TResultTool)
 public:
  TIsMyOwner() = default;
  TEntity* GetAnEntity() const { return anEntity_.get(); }
  void SetAnEntity(TEntity* e) { anEntity_ = e; }
  void DoIt() override;
  std::string GetArgumentName(int) override { return "anEntity"; }

 private:
  ElementRef<TEntity> anEntity_;
};

// Result: the input's property text; "" without input.
class TGetPropertyStringByName : public TResultTool {
  SULKA_CLASS(TGetPropertyStringByName, TResultTool)
 public:
  TGetPropertyStringByName() = default;
  std::string PropertyName;
  void DoIt() override;
  std::string GetArgumentName(int) override { return "PropertyName"; }
};

// Sets the input's property from the text.
class TSetPropertyStringByName : public TTool {
  SULKA_CLASS(TSetPropertyStringByName, TTool)
 public:
  TSetPropertyStringByName() = default;
  std::string PropertyName;
  std::string PropertyValue;
  void DoIt() override;
  std::string GetArgumentName(int index) override { return index == 0 ? "PropertyName" : "PropertyValue"; }
};

// Output: a copy of the input (same class, stored properties copied, object
// references shared), owned by the script; none without input.
class TCreateElementCopy : public TTool {
  SULKA_CLASS(TCreateElementCopy, TTool)
 public:
  TCreateElementCopy() = default;
  void DoIt() override;
};

// Moves anElement within the input container: Where "D" down and "U" up
// by aNumber places (to the end or the front when that runs past it), "F"
// to the front, "L" to the end.
class TMoveElement : public TTool {
  SULKA_CLASS(TMoveElement, TTool)
 public:
  TMoveElement() = default;
  std::string Where;
  int32_t aNumber = 0;
  TElement* GetAnElement() const { return anElement_.get(); }
  void SetAnElement(TElement* e) { anElement_ = e; }
  void DoIt() override;
  std::string GetArgumentName(int index) override;

 private:
  ElementRef<TElement> anElement_;
};

void RegisterElementToolsModule();

}  // namespace sulka
