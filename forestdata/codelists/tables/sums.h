#pragma once
// A walker that adds up one numeric property over an element and all its
// descendants, and the name=value list of one INI section with a current
// item and two membership tests (the export-standard item list).

#include <string>
#include <string_view>

#include "core/elements/element.h"
#include "core/walk/walker.h"

namespace sulka {

class TStringListElement;

class TSumaPodleProperty : public TRecursor {
  SULKA_CLASS(TSumaPodleProperty, TRecursor)
 public:
  TSumaPodleProperty() = default;

  // Every element, the input included, before its children. A value that
  // is no number (the empty one too) raises EConvertError.
  bool QProcessBefore(TElement*) override { return true; }
  void Process(TElement* e) override;

  std::string PropertaStr;
  // Keeps adding over every run of the same walker.
  double Suma = 0;
};

class TLesniStringListElement : public TOwnerEntity {
  SULKA_CLASS(TLesniStringListElement, TOwnerEntity)
 public:
  TLesniStringListElement() = default;

  TStringListElement* GetStringListElement() const { return list_.get(); }
  // The list becomes the element's child too.
  void SetStringListElement(TStringListElement* list);
  // An item of that name, case ignored; false without a list.
  bool GetAktualniJeVSeznamu() const;
  // Upper-cases the current item (kept so) and answers whether an item of
  // that name has the value "ANO"; false without a list.
  bool GetAktualniJeVSeznamuAMaAno();

  std::string AktualniPolozka;

 private:
  ElementRef<TStringListElement> list_;
};

// A new list element with the section's name=value items. A missing file
// or section is reported; the element then has no list.
TLesniStringListElement* LoadIniSectionList(std::string_view fileName, std::string_view section);

void RegisterSumsModule();

}  // namespace sulka
