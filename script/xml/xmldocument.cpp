/*
 * Gives scripts XML documents and DTDs as elements and builds a DTD model from text. Setting the
 * template file name reads the file and passes its bytes to LoadDTDText, which keeps them, has
 * ParseDtdText turn them into declarations and makes one element per name, shared between the
 * model's list and the content lists that mention it. Because of this sharing, Clear empties the
 * content lists before it frees the model's list. The Get methods for lists create them on first
 * use; the OrNull methods create nothing.
 */
#include "script/xml/xmldocument.h"

#include <fmt/format.h>

#include <unordered_map>
#include <unordered_set>

#include "core/base/fileio.h"
#include "core/base/paths.h"
#include "core/base/strutil.h"
#include "core/base/text.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "platform/ui.h"
#include "script/xml/xmlstream.h"

namespace sulka {

namespace {
const char kUnit[] = "e_XML";

// The usual quoted-text rule: surrounding quotes removed, doubled ones made single.
std::string Dequoted(std::string_view text) {
  if (text.empty() || (text[0] != '"' && text[0] != '\'')) return std::string(text);
  const char q = text[0];
  std::string out;
  size_t i = 1;
  while (i < text.size()) {
    // A doubled mark stands for one, so "a""b" gives a"b, while a single one ends the value, so
    // "a"b gives a. Without a closing mark the rest of the text is taken.
    if (text[i] == q) {
      if (i + 1 < text.size() && text[i + 1] == q) {
        out += q;
        i += 2;
        continue;
      }
      break;
    }
    out += text[i++];
  }
  return out;
}
}  // namespace

// ---------------------------------------------------------------------------
// TXML_FileElement, TXML_NodeElement

SULKA_DEFINE_CLASS(TXML_FileElement, kUnit) {
  b.String<&TXML_FileElement::Header, &TXML_FileElement::Header>("Header");
}

SULKA_DEFINE_CLASS(TXML_NodeElement, kUnit) {
  b.Object<TStringListElement, &TXML_NodeElement::GetAttributes, &TXML_NodeElement::SetAttributes>("Attributes");
  b.Boolean<&TXML_NodeElement::GetNoAttributes, &TXML_NodeElement::SetNoAttributes>("NoAttributes").Never();
  b.String<nullptr, &TXML_NodeElement::SetNextAttribute>("NextAttribute").Never();
  b.String<&TXML_NodeElement::Text, &TXML_NodeElement::Text>("Text");
}

TStringListElement* TXML_NodeElement::GetAttributes() {
  if (!attributes_) {
    // The list gets no owner here, which is what lets SetAttributes free it later.
    auto* list = new TStringListElement();
    list->SetName("ATTLIST");
    attributes_ = list;
  }
  return attributes_.get();
}

void TXML_NodeElement::SetAttributes(TStringListElement* list) {
  TStringListElement* old = attributes_.get();
  // Setting the same list again must stop here, or the last step would free the list the node
  // still holds.
  if (list == old) return;
  attributes_ = list;
  // A list that another element owns is only let go; freeing it is left to that owner.
  if (old && !old->IsBeingFreed() && old->HasNoOwner()) old->Free();
}

bool TXML_NodeElement::GetNoAttributes() const { return !attributes_ || attributes_->GetCount() == 0; }

void TXML_NodeElement::SetNoAttributes(bool v) {
  if (v) SetAttributes(nullptr);
}

void TXML_NodeElement::SetNextAttribute(std::string_view text) {
  std::string name, value;
  SplitNameValue(text, name, value);
  GetAttributes()->AddValue(name, Dequoted(value));
}

void TXML_NodeElement::PutAttribute(std::string_view name, std::string_view value) {
  TStringListElement* list = GetAttributes();
  // XML names differ by letter case: "a" and "A" are two attributes.
  for (TElement* e : list->Children())
    if (auto* item = e ? e->As<TStringElement>() : nullptr; item && item->GetName() == name) {
      item->SetAsString(value);
      return;
    }
  list->AddValue(name, value);
}

void TXML_NodeElement::Destroying() {
  // The list is not among the children, so the node has to let go of it itself.
  SetAttributes(nullptr);
  TOwnerEntity::Destroying();
}

// ---------------------------------------------------------------------------
// TDTDElements, TDTDModelElement

SULKA_DEFINE_CLASS(TDTDElements, kUnit) {}

TDTDModelElement* TDTDElements::Item(int index) const {
  return index >= 0 && index < GetCount() ? Children()[static_cast<size_t>(index)]->As<TDTDModelElement>() : nullptr;
}

TDTDModelElement* TDTDElements::Find(std::string_view name) const {
  for (TElement* e : Children())
    if (NameEquals(e, name)) return e->As<TDTDModelElement>();
  return nullptr;
}

SULKA_DEFINE_CLASS(TDTDModelElement, kUnit) {
  b.Boolean<&TDTDModelElement::Empty, &TDTDModelElement::Empty>("Empty");
  b.Object<TDTDElements, &TDTDModelElement::ContentOrNull, &TDTDModelElement::SetDTDElements>("DTDElements");
  b.Object<TStringListElement, &TDTDModelElement::AttributesOrNull, &TDTDModelElement::SetAttributes>(
      "Attributes");
  b.Boolean<&TDTDModelElement::GetNoAttributes>("NoAttributes").Never();
}

TDTDElements* TDTDModelElement::GetDTDElements() {
  if (!content_) {
    auto* list = new TDTDElements();
    // The name follows Empty as it is now; setting Empty later does not rename the list.
    list->SetName(Empty ? "EMPTY" : "ELEMENTS");
    SetDTDElements(list);
  }
  return content_.get();
}

void TDTDModelElement::SetDTDElements(TDTDElements* list) {
  TDTDElements* field = content_.get();
  AssignChild(this, field, list);
  content_ = field;
}

TStringListElement* TDTDModelElement::GetAttributes() {
  if (!attributes_) {
    auto* list = new TStringListElement();
    list->SetName("ATTLIST");
    SetAttributes(list);
  }
  return attributes_.get();
}

void TDTDModelElement::SetAttributes(TStringListElement* list) {
  TStringListElement* field = attributes_.get();
  AssignChild(this, field, list);
  attributes_ = field;
}

bool TDTDModelElement::GetNoAttributes() const { return !attributes_ || attributes_->GetCount() == 0; }

TDTDModelElement* TDTDModelElement::FindElement(std::string_view name) const {
  // Empty wins over a content list that may exist all the same.
  if (Empty || !content_) return nullptr;
  return content_->Find(name);
}

void TDTDModelElement::ClearAttributeValues() {
  if (!attributes_) return;
  // Only the values go; the items stay, since SetAttributeValue looks the declared names up in
  // them.
  for (TElement* e : attributes_->Children())
    if (auto* s = e->As<TStringElement>()) s->SetAsString("");
}

bool TDTDModelElement::SetAttributeValue(std::string_view name, std::string_view value) {
  if (!attributes_) return false;
  TStringElement* item = attributes_->FindItem(name);
  if (!item) return false;
  item->SetAsString(value);
  return true;
}

// ---------------------------------------------------------------------------
// TDTDModel

SULKA_DEFINE_CLASS(TDTDModel, kUnit) {
  b.String<&TDTDModel::GetTemplateDTDFileName, &TDTDModel::SetTemplateDTDFileName>("TemplateDTDFileName");
  b.String<&TDTDModel::GetDTDFileName, &TDTDModel::SetDTDFileName>("DTDFileName").Never();
  b.Object<TDTDModelElement, &TDTDModel::GetRootElement, &TDTDModel::SetRootElement>("RootElement");
  b.Object<TDTDElements, &TDTDModel::ElementsOrNull, &TDTDModel::SetDTDElements>("DTDElements");
  b.Integer<&TDTDModel::Error, &TDTDModel::Error>("Error");
}

TDTDElements* TDTDModel::GetDTDElements() {
  if (!elements_) {
    auto* list = new TDTDElements();
    list->SetName("DTDElements");
    // As a child the list belongs to the model; elements_ only refers to it.
    SetNextElement(list);
    elements_ = list;
  }
  return elements_.get();
}

TDTDModelElement* TDTDModel::FindElement(std::string_view name) {
  // The shortcut compares exact letters; for a name in another letter case the list decides, and
  // its first match becomes the actual element. A name not found leaves the actual element nil.
  if (TDTDModelElement* a = actual_.get(); a && a->GetName() == name) return a;
  TDTDModelElement* found = elements_ ? elements_->Find(name) : nullptr;
  actual_ = found;
  return found;
}

TDTDModelElement* TDTDModel::FindOrAddElement(std::string_view name) {
  if (TDTDModelElement* e = FindElement(name)) return e;
  auto* e = new TDTDModelElement();
  e->SetName(name);
  GetDTDElements()->SetNextElement(e);
  // The first element added to a model without a root becomes its root.
  if (!root_) root_ = e;
  actual_ = e;
  return e;
}

void TDTDModel::Clear() {
  // Content lists hold the same elements as the model's list, and an element
  // may hold itself (a recursive declaration); they are emptied first so
  // that the model's list frees every element.
  if (TDTDElements* list = elements_.get()) {
    // From the last to the first: an element in thousands of content lists
    // (a shared child such as #PCDATA) loses its owners from the back of
    // its owner list, each at once.
    const std::vector<TElement*> elements(list->Children());
    for (auto it = elements.rbegin(); it != elements.rend(); ++it)
      if (auto* m = (*it)->As<TDTDModelElement>(); m && m->ContentOrNull()) m->ContentOrNull()->FreeAll();
    FreeElement(list);
  }
  elements_ = nullptr;
  root_ = nullptr;
  actual_ = nullptr;
  // The file names and Error stay; SetTemplateDTDFileName sets its name before it calls this.
  text_.clear();
}

void TDTDModel::Destroying() {
  Clear();
  TOwnerEntity::Destroying();
}

void TDTDModel::SetTemplateDTDFileName(std::string_view name) {
  templateFileName_ = ExpandPath(name);
  Clear();
  std::string bytes;
  // The old definition is already gone, so an unreadable file leaves an empty model under the new
  // name.
  if (!ReadRegularFile(ResolvePath(templateFileName_), bytes)) {
    Error = 1;
    return;
  }
  LoadDTDText(bytes);
}

void TDTDModel::LoadDTDText(std::string_view bytes) {
  Clear();
  // Kept even when the parse fails. These are the bytes as given: ParseDtdText converts the
  // encoding in a copy of its own.
  text_ = std::string(bytes);
  DtdParseResult parsed = ParseDtdText(text_);
  // A fault comes without any declarations, so the model stays without elements and only the text
  // remains.
  if (!parsed.error.empty()) {
    Report(fmt::format("Soubor {}, řádek {}: {}", templateFileName_.empty() ? "DTD" : templateFileName_,
                       parsed.errorLine, parsed.error));
    return;
  }
  GetDTDElements();
  // Tens of thousands of declarations: the names, each element's content
  // and its attributes are looked up in indexes, not by walking the lists.
  // Names are found ignoring letter case, the first of a name winning, as
  // FindElement finds them.
  std::unordered_map<std::string, TDTDModelElement*> byName;
  std::unordered_map<TDTDModelElement*, std::unordered_set<TDTDModelElement*>> contentOf;
  std::unordered_map<TDTDModelElement*, std::unordered_set<std::string>> attributesOf;
  const auto findOrAdd = [&](const std::string& name) {
    TDTDModelElement*& e = byName[AsciiUpperCase(name)];
    if (!e) {
      e = new TDTDModelElement();
      e->SetName(name);
      GetDTDElements()->SetNextElement(e);
      if (!root_) root_ = e;
    }
    actual_ = e;
    return e;
  };
  // For a declared as (b, c) and then b as (#PCDATA), the model's list becomes a, b, c, #PCDATA
  // with a as root: a child enters when first mentioned, and its own declaration later finds that
  // same element.
  for (const DtdDeclaration& d : parsed.declarations) {
    TDTDModelElement* e = findOrAdd(d.element);
    if (d.kind == DtdDeclaration::Attribute) {
      // ID and id count as one attribute, kept in the spelling met first.
      if (attributesOf[e].insert(AsciiUpperCase(d.attribute)).second) e->GetAttributes()->AddValue(d.attribute, "");
      continue;
    }
    // ParseDtdText sets this for ANY as well as EMPTY; no content list is made for such a
    // declaration.
    if (d.empty) {
      e->Empty = true;
      continue;
    }
    for (const std::string& child : d.content) {
      TDTDModelElement* c = findOrAdd(child);
      // The child is the same object as in the model's list, so an attribute value set through one
      // list is seen through the other.
      if (contentOf[e].insert(c).second) e->GetDTDElements()->SetNextElement(c);
    }
    // Looking up the children moved actual_ to the last of them; it goes back to the declared
    // element.
    actual_ = e;
  }
}

void TDTDModel::SetDTDFileName(std::string_view name) {
  dtdFileName_ = std::string(name);
  // Writes the text as loaded; changes made to the elements since then are not in it.
  ReplaceFileContents(ResolvePath(dtdFileName_), text_);
}

void RegisterXmlDocumentModule() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TXML_NodeElement::StaticClass());
  RegisterElementClass(TXML_FileElement::StaticClass());
  RegisterElementClass(TDTDModel::StaticClass());
  RegisterElementClass(TDTDModelElement::StaticClass());
  RegisterElementClass(TDTDElements::StaticClass());
}

}  // namespace sulka
