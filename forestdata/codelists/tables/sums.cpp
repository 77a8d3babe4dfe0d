#include "forestdata/codelists/tables/sums.h"

#include <filesystem>

#include "core/base/exceptions.h"
#include "core/base/paths.h"
#include "core/base/strutil.h"
#include "core/base/text.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/owned.h"
#include "core/elements/valueelements.h"
#include "core/files/inifile.h"
#include "platform/ui.h"

namespace sulka {

SULKA_DEFINE_CLASS(TSumaPodleProperty, "Lesrecur") {
  b.String<&TSumaPodleProperty::PropertaStr, &TSumaPodleProperty::PropertaStr>("PropertaStr");
  b.Float<&TSumaPodleProperty::Suma, &TSumaPodleProperty::Suma>("Suma");
}

void TSumaPodleProperty::Process(TElement* e) {
  if (!e || !e->HasProperty(PropertaStr)) return;
  const std::string text = e->GetPropertyText(PropertaStr);
  double v = 0;
  if (!TextToFloat(text, v, DecimalSeparator()))
    throw EConvertError("'" + text + "' is not a valid floating point value");
  Suma += v;
}

SULKA_DEFINE_CLASS(TLesniStringListElement, "Lesrecur") {
  b.Object<TStringListElement, &TLesniStringListElement::GetStringListElement,
           &TLesniStringListElement::SetStringListElement>("StringListElement");
  b.String<&TLesniStringListElement::AktualniPolozka, &TLesniStringListElement::AktualniPolozka>("AktualniPolozka");
  b.Boolean<&TLesniStringListElement::GetAktualniJeVSeznamu>("AktualniJeVSeznamu");
  b.Boolean<&TLesniStringListElement::GetAktualniJeVSeznamuAMaAno>("AktualniJeVSeznamuAMaAno");
}

void TLesniStringListElement::SetStringListElement(TStringListElement* list) {
  list_ = list;
  if (list && !list->IsOwnedBy(this)) SetNextElement(list);
}

bool TLesniStringListElement::GetAktualniJeVSeznamu() const {
  TStringListElement* list = list_.get();
  return list && list->FindElementByName(AktualniPolozka) != nullptr;
}

bool TLesniStringListElement::GetAktualniJeVSeznamuAMaAno() {
  AktualniPolozka = AsciiUpperCase(AktualniPolozka);
  TStringListElement* list = list_.get();
  if (!list) return false;
  for (int i = 0; i < list->GetCount(); ++i)
    if (AsciiUpperCase(list->GetItemName(i)) == AktualniPolozka && list->GetValue(i) == "ANO") return true;
  return false;
}

TLesniStringListElement* LoadIniSectionList(std::string_view fileName, std::string_view section) {
  auto* list = new TLesniStringListElement();
  std::string path(fileName);
  std::error_code ec;
  if (path.find_first_of("\\/") == std::string::npos && !std::filesystem::exists(ResolvePath(path), ec))
    path = GetProgramDir() + path;
  Owned<TIniFileTool> ini = MakeOwned<TIniFileTool>();
  ini->SetFileName(path);
  ini->Section = std::string(section);
  if (TStringListElement* items = ini->GetIdentsElement()) {
    list->SetStringListElement(items);
  } else {
    Report("Chybí soubor \"" + std::string(fileName) + "\" nebo v něm sekce \"" + std::string(section) + "\".");
  }
  return list;
}

void RegisterSumsModule() {
  RegisterElementClass(TSumaPodleProperty::StaticClass());
  RegisterElementClass(TLesniStringListElement::StaticClass());
}

}  // namespace sulka
