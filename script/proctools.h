#pragma once
// The elementary tools with which scripts build and wire element trees:
// create an element or a tool by class name, run a tool, free elements, add
// a child, and find owners and children by class or name. A script creates
// one by class name, sets Input and the arguments, runs DoIt and takes
// Output.
//
// Class names are looked up in the catalogue without regard to case. When
// the input does not qualify (missing, or not the container, tool or
// composite tool a tool needs) or a class name is not registered, DoIt does
// nothing and Output stays as it was.

#include <string>

#include "core/tools/tool.h"

namespace sulka {

// Input must be a container: a new element of NameOfClass named
// ElementName is appended to it and becomes Output.
class TCreateElement : public TTool {
  SULKA_CLASS(TCreateElement, TTool)
 public:
  TCreateElement() = default;
  std::string NameOfClass;
  std::string ElementName;
  void DoIt() override;
  std::string GetArgumentName(int index) override;

 protected:
  // The new element named, or nothing for an unknown or abstract class.
  TElement* Make() const;
};

// The new element becomes Output without being added anywhere: the script
// owns it.
class TCreate : public TCreateElement {
  SULKA_CLASS(TCreate, TCreateElement)
 public:
  TCreate() = default;
  void DoIt() override;
};

// Input must be a composite tool: a new tool of NameOfTool (a tool class)
// named ElementName joins its tools and becomes Output.
class TCreateTool : public TTool {
  SULKA_CLASS(TCreateTool, TTool)
 public:
  TCreateTool() = default;
  std::string NameOfTool;
  std::string ElementName;
  void DoIt() override;
  std::string GetArgumentName(int index) override;
};

// Runs the input tool; its Output becomes this tool's. A tool already being
// run this way (a tool given itself, two given each other) is not run
// again: that would never end.
class TDoIt : public TTool {
  SULKA_CLASS(TDoIt, TTool)
 public:
  TDoIt() = default;
  void DoIt() override;
};

// Frees the input itself, whoever holds it; Output becomes none. What a
// script must never free (the running world, the catalogue, a running
// interpreter) raises an error instead.
class TFree : public TTool {
  SULKA_CLASS(TFree, TTool)
 public:
  TFree() = default;
  void DoIt() override;
};

// Frees the input container's children (those another container also
// holds only lose this one); Output becomes none.
class TFreeAll : public TTool {
  SULKA_CLASS(TFreeAll, TTool)
 public:
  TFreeAll() = default;
  void DoIt() override;
};

// Appends ElementToAdd to the input container (none is ignored) and makes
// it Output.
class TAddElement : public TTool {
  SULKA_CLASS(TAddElement, TTool)
 public:
  TAddElement() = default;
  TElement* GetElementToAdd() const { return elementToAdd_.get(); }
  void SetElementToAdd(TElement* e) { elementToAdd_ = e; }
  void DoIt() override;
  std::string GetArgumentName(int index) override;

 private:
  ElementRef<TElement> elementToAdd_;
};

// Output: the first container holding the input that is of OwnerClass.
class TFindOwnerByClass : public TTool {
  SULKA_CLASS(TFindOwnerByClass, TTool)
 public:
  TFindOwnerByClass() = default;
  std::string OwnerClass;
  void DoIt() override;
  std::string GetArgumentName(int index) override;
};

// Output: the first container holding the input named OwnerName, in the
// same letter case.
class TFindOwnerByName : public TTool {
  SULKA_CLASS(TFindOwnerByName, TTool)
 public:
  TFindOwnerByName() = default;
  std::string OwnerName;
  void DoIt() override;
  std::string GetArgumentName(int index) override;
};

// Output: the input container's first child named ElementName, in any
// letter case.
class TFindElementByName : public TTool {
  SULKA_CLASS(TFindElementByName, TTool)
 public:
  TFindElementByName() = default;
  std::string ElementName;
  void DoIt() override;
  std::string GetArgumentName(int index) override;
};

// Output: the input container's first child of ClassOfElement.
class TFindElementByClass : public TTool {
  SULKA_CLASS(TFindElementByClass, TTool)
 public:
  TFindElementByClass() = default;
  std::string ClassOfElement;
  void DoIt() override;
  std::string GetArgumentName(int index) override;
};

void RegisterProcToolsModule();

}  // namespace sulka
