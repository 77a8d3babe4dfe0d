/*
 * Gives scripts tools that create, run, free, attach and look up elements. A script fills in the
 * properties published here, and DoIt reads them together with Input, acts, and leaves its result
 * in Output. Tools that call code able to destroy them note their own handle first and look it up
 * afterwards, before touching their members again. Nested runs on one thread share a list of the
 * tools in progress, which stops cycles.
 */
#include "script/proctools.h"
#include "core/elements/classbuilder.h"

#include <algorithm>
#include <vector>

#include "core/base/exceptions.h"
#include "core/commands/commandline.h"
#include "core/elements/catalogue.h"

namespace sulka {

SULKA_DEFINE_CLASS(TCreateElement, "t_zofpro") {
  b.String<&TCreateElement::NameOfClass, &TCreateElement::NameOfClass>("NameOfClass");
  b.String<&TCreateElement::ElementName, &TCreateElement::ElementName>("ElementName");
}
// The name arguments are members of the base TCreateElement, so nothing is published here.
SULKA_DEFINE_CLASS(TCreate, "t_zofpro") {}
SULKA_DEFINE_CLASS(TCreateTool, "t_zofpro") {
  b.String<&TCreateTool::NameOfTool, &TCreateTool::NameOfTool>("NameOfTool");
  b.String<&TCreateTool::ElementName, &TCreateTool::ElementName>("ElementName");
}
SULKA_DEFINE_CLASS(TDoIt, "t_zofpro") {}
SULKA_DEFINE_CLASS(TFree, "t_zofpro") {}
SULKA_DEFINE_CLASS(TFreeAll, "t_zofpro") {}
SULKA_DEFINE_CLASS(TAddElement, "t_zofpro") {
  // Goes through the getter and setter because the field is a private ElementRef, unlike the plain
  // strings of the other tools.
  b.Object<TElement, &TAddElement::GetElementToAdd, &TAddElement::SetElementToAdd>("ElementToAdd");
}
SULKA_DEFINE_CLASS(TFindOwnerByClass, "t_zofpro") {
  b.String<&TFindOwnerByClass::OwnerClass, &TFindOwnerByClass::OwnerClass>("OwnerClass");
}
SULKA_DEFINE_CLASS(TFindOwnerByName, "t_zofpro") {
  b.String<&TFindOwnerByName::OwnerName, &TFindOwnerByName::OwnerName>("OwnerName");
}
SULKA_DEFINE_CLASS(TFindElementByName, "t_zofpro") {
  b.String<&TFindElementByName::ElementName, &TFindElementByName::ElementName>("ElementName");
}
SULKA_DEFINE_CLASS(TFindElementByClass, "t_zofpro") {
  b.String<&TFindElementByClass::ClassOfElement, &TFindElementByClass::ClassOfElement>("ClassOfElement");
}

// Calls after the first return at once. A new tool class has to join this list as well as have its
// definition above.
void RegisterProcToolsModule() {
  static bool done = false;
  if (done) return;
  done = true;
  for (const ElementClass* c :
       {&TCreateElement::StaticClass(), &TCreate::StaticClass(), &TCreateTool::StaticClass(), &TDoIt::StaticClass(),
        &TFree::StaticClass(), &TFreeAll::StaticClass(), &TAddElement::StaticClass(),
        &TFindOwnerByClass::StaticClass(), &TFindOwnerByName::StaticClass(), &TFindElementByName::StaticClass(),
        &TFindElementByClass::StaticClass()})
    RegisterElementClass(*c);
}

namespace {

// Gives null both for no input and for an input that is not a container, so callers need one test.
TEntity* InputContainer(const TTool* tool) {
  TElement* input = tool->GetInput();
  return input ? input->AsEntity() : nullptr;
}

// The tools that TDoIt is running on this thread, outermost first.
thread_local std::vector<const TTool*> tRunByDoIt;

}  // namespace

// ---------------------------------------------------------------------------
// Creating

std::string TCreateElement::GetArgumentName(int index) {
  if (index == 0) return "NameOfClass";
  if (index == 1) return "ElementName";
  return {};
}

// The result is a bare pointer that nothing holds yet, so the caller must place it.
TElement* TCreateElement::Make() const {
  const ElementClass* cls = FindElementClass(NameOfClass);
  TElement* e = cls ? cls->Create() : nullptr;
  if (e) e->SetName(ElementName);
  return e;
}

void TCreateElement::DoIt() {
  TEntity* input = InputContainer(this);
  // Tested before Make, so no element is created without a container to receive it.
  if (!input) return;
  TElement* e = Make();
  if (!e) return;
  input->SetNextElement(e);
  SetOutput(e);
}

void TCreate::DoIt() {
  if (TElement* e = Make()) SetOutput(e);
}

std::string TCreateTool::GetArgumentName(int index) {
  if (index == 0) return "NameOfTool";
  if (index == 1) return "ElementName";
  return {};
}

void TCreateTool::DoIt() {
  auto* input = GetInput() ? GetInput()->As<TTechnology>() : nullptr;
  const ElementClass* cls = FindElementClass(NameOfTool);
  // The class is checked before Create, so naming a class that is not a tool constructs nothing.
  if (!input || !cls || !cls->InheritsFrom(TTool::StaticClass())) return;
  // Holds the new element until it is handed over, so an early return or an exception in SetName
  // frees it.
  Owned<TElement> made = TakeOwnership(cls->Create());
  auto* tool = made ? made->As<TTool>() : nullptr;
  if (!tool) return;
  tool->SetName(ElementName);
  made.release();
  input->AddTool(tool);
  SetOutput(tool);
}

// ---------------------------------------------------------------------------
// Running and freeing

void TDoIt::DoIt() {
  auto* tool = GetInput() ? GetInput()->As<TTool>() : nullptr;
  // The list holds the tools being run, not the TDoIt nodes that run them. With A and B given each
  // other, A lists B, B lists A, and the second run of A finds B listed and returns.
  if (!tool || std::find(tRunByDoIt.begin(), tRunByDoIt.end(), tool) != tRunByDoIt.end()) return;
  const int32_t self = Handle();
  const int32_t toolHandle = tool->Handle();
  tRunByDoIt.push_back(tool);
  // Removes the entry on every way out, exceptions included. It touches only the thread's list, so
  // it works even when this tool is gone.
  struct Pop {
    ~Pop() { tRunByDoIt.pop_back(); }
  } pop;
  tool->SetNoProgress(GetNoProgress());
  tool->DoIt();
  // The tool may have freed itself, or this tool.
  if (ElementByHandle(self) != this || ElementByHandle(toolHandle) != tool) return;
  SetOutput(tool->GetOutput());
}

void TFree::DoIt() {
  TElement* input = GetInput();
  if (!input) return;
  if (!ScriptMayFree(input)) throw Exception("Element " + input->GetName() + " nelze uvolnit");
  // Both facts are taken before Free, since Input may be this tool or may take this tool with it.
  const int32_t self = Handle();
  const bool freesItself = input == this;
  input->Free();
  if (freesItself || ElementByHandle(self) != this) return;
  // Clearing Input makes a repeated DoIt stop at the null test above.
  SetInput(nullptr);
  SetOutput(nullptr);
}

void TFreeAll::DoIt() {
  TEntity* input = InputContainer(this);
  if (!input) return;
  // Refused before the first child goes, so the container is left whole.
  if (!ScriptMayEmpty(input)) throw Exception("Element " + input->GetName() + " nelze vyprázdnit");
  const int32_t self = Handle();
  input->FreeAll();
  // This tool may have been one of the children.
  if (ElementByHandle(self) == this) SetOutput(nullptr);
}

// ---------------------------------------------------------------------------
// Adding and finding

std::string TAddElement::GetArgumentName(int index) { return index == 0 ? "ElementToAdd" : std::string(); }

void TAddElement::DoIt() {
  TEntity* input = InputContainer(this);
  if (!input) return;
  TElement* e = elementToAdd_.get();
  // With no element to add, the container is unchanged but Output is still cleared.
  if (e) input->SetNextElement(e);
  SetOutput(e);
}

std::string TFindOwnerByClass::GetArgumentName(int index) { return index == 0 ? "OwnerClass" : std::string(); }

void TFindOwnerByClass::DoIt() {
  TElement* input = GetInput();
  const ElementClass* cls = FindElementClass(OwnerClass);
  if (!input || !cls) return;
  SetOutput(input->FindOwnerByClass(*cls));
}

std::string TFindOwnerByName::GetArgumentName(int index) { return index == 0 ? "OwnerName" : std::string(); }

void TFindOwnerByName::DoIt() {
  if (TElement* input = GetInput()) SetOutput(input->FindOwnerByName(OwnerName));
}

std::string TFindElementByName::GetArgumentName(int index) { return index == 0 ? "ElementName" : std::string(); }

void TFindElementByName::DoIt() {
  if (TEntity* input = InputContainer(this)) SetOutput(input->FindElementByName(ElementName));
}

std::string TFindElementByClass::GetArgumentName(int index) {
  return index == 0 ? "ClassOfElement" : std::string();
}

void TFindElementByClass::DoIt() {
  TEntity* input = InputContainer(this);
  const ElementClass* cls = FindElementClass(ClassOfElement);
  if (!input || !cls) return;
  SetOutput(input->FindElementByClass(*cls));
}

}  // namespace sulka
