#pragma once
// XML documents and document type definitions as ordinary elements, so that
// scripts walk and change them with the element model's own means.
//
// A document is a TXML_FileElement whose children are TXML_NodeElements.
// A DTD is a TDTDModel: its list of declared elements in the order they are
// first mentioned, each a TDTDModelElement with its content list and its
// declared attributes. Writers find a declaration, fill its attribute values
// and let TXMLSaver print the tags.

#include <string>
#include <string_view>

#include "core/elements/element.h"
#include "core/elements/valueelements.h"

namespace sulka {

class TXML_FileElement : public TOwnerEntity {
  SULKA_CLASS(TXML_FileElement, TOwnerEntity)
 public:
  TXML_FileElement() = default;
  // The XML declaration as read; empty when the document has none.
  std::string Header;
};

class TXML_NodeElement : public TOwnerEntity {
  SULKA_CLASS(TXML_NodeElement, TOwnerEntity)
 public:
  TXML_NodeElement() = default;

  // The attribute list is the node's own, never one of its children.
  TStringListElement* GetAttributes();
  TStringListElement* AttributesOrNull() const { return attributes_.get(); }
  void SetAttributes(TStringListElement* list);
  bool GetNoAttributes() const;
  // True frees the list; false does nothing.
  void SetNoAttributes(bool v);
  // "name=value": the value trimmed and, when quoted, unquoted with doubled
  // quotes made single; a text without "=" names an attribute with an
  // empty value. Always appends.
  void SetNextAttribute(std::string_view text);
  // Stores the value under the name: the item of that name (case ignored)
  // takes it, else a new item is appended. Only items are touched, never a
  // property of the list, whatever the name.
  void PutAttribute(std::string_view name, std::string_view value);

  std::string Text;

 protected:
  void Destroying() override;

 private:
  // Held by handle: a list a script handed over may be freed by its owner.
  ElementRef<TStringListElement> attributes_;
};

class TDTDModelElement;

// Declared elements in order.
class TDTDElements : public TOwnerEntity {
  SULKA_CLASS(TDTDElements, TOwnerEntity)
 public:
  TDTDElements() = default;
  TDTDModelElement* Item(int index) const;
  // By name, case ignored; nil when absent.
  TDTDModelElement* Find(std::string_view name) const;
};

class TDTDModelElement : public TOwnerEntity {
  SULKA_CLASS(TDTDModelElement, TOwnerEntity)
 public:
  TDTDModelElement() = default;

  bool Empty = false;
  // The content list, created on first use ("EMPTY" when Empty is set then,
  // else "ELEMENTS").
  TDTDElements* GetDTDElements();
  TDTDElements* ContentOrNull() const { return content_.get(); }
  void SetDTDElements(TDTDElements* list);
  // The declared attributes ("ATTLIST"): item name = attribute, value = the
  // value to be written next.
  TStringListElement* GetAttributes();
  TStringListElement* AttributesOrNull() const { return attributes_.get(); }
  void SetAttributes(TStringListElement* list);
  bool GetNoAttributes() const;

  // Nil when Empty; else the content list's element of that name (case ignored).
  TDTDModelElement* FindElement(std::string_view name) const;
  bool HasElement(std::string_view name) const { return FindElement(name) != nullptr; }
  void ClearAttributeValues();
  // Sets the value of a declared attribute (case ignored); false when the
  // element declares no such attribute. Values are plain text: the writer
  // escapes them.
  bool SetAttributeValue(std::string_view name, std::string_view value);

 private:
  ElementRef<TDTDElements> content_;
  ElementRef<TStringListElement> attributes_;
};

class TDTDModel : public TOwnerEntity {
  SULKA_CLASS(TDTDModel, TOwnerEntity)
 public:
  TDTDModel() = default;

  const std::string& GetTemplateDTDFileName() const { return templateFileName_; }
  // Reads and parses the file (relative names from the program folder);
  // Error 1 when it is missing. An earlier definition is dropped first.
  void SetTemplateDTDFileName(std::string_view name);
  const std::string& GetDTDFileName() const { return dtdFileName_; }
  // Writes the DTD text to that file (a copy beside the document written).
  void SetDTDFileName(std::string_view name);
  // Parses a DTD text directly (what the template file holds).
  void LoadDTDText(std::string_view bytes);
  const std::string& DTDText() const { return text_; }

  TDTDModelElement* GetRootElement() const { return root_.get(); }
  void SetRootElement(TDTDModelElement* e) { root_ = e; }
  TDTDElements* GetDTDElements();
  TDTDElements* ElementsOrNull() const { return elements_.get(); }
  void SetDTDElements(TDTDElements* list) { elements_ = list; }

  TDTDModelElement* FindElement(std::string_view name);
  TDTDModelElement* FindOrAddElement(std::string_view name);
  void SetActualElement(TDTDModelElement* e) { actual_ = e; }
  TDTDModelElement* ActualElement() const { return actual_.get(); }

  int32_t Error = 0;

 protected:
  void Destroying() override;

 private:
  void Clear();
  std::string templateFileName_;
  std::string dtdFileName_;
  std::string text_;
  ElementRef<TDTDModelElement> root_;
  ElementRef<TDTDElements> elements_;
  ElementRef<TDTDModelElement> actual_;
};

void RegisterXmlDocumentModule();

}  // namespace sulka
