/*
 * Two element classes and the loader of one of them. The sum walker has Process called on
 * elements, where it turns one property's text into a number and adds it to Suma. The list element
 * wraps a name=value list and tests its current item against it. LoadIniSectionList builds such an
 * element by finding the file, collecting the section's lines through ReadSectionLines and handing
 * the finished list over.
 */
#include "forestdata/codelists/tables/sums.h"

#include <filesystem>

#include "core/base/exceptions.h"
#include "core/base/fileio.h"
#include "core/base/paths.h"
#include "core/base/strutil.h"
#include "core/base/text.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/owned.h"
#include "core/elements/valueelements.h"
#include "platform/ui.h"

namespace sulka {

SULKA_DEFINE_CLASS(TSumaPodleProperty, "Lesrecur") {
  b.String<&TSumaPodleProperty::PropertaStr, &TSumaPodleProperty::PropertaStr>("PropertaStr");
  b.Float<&TSumaPodleProperty::Suma, &TSumaPodleProperty::Suma>("Suma");
}

void TSumaPodleProperty::Process(TElement* e) {
  // Elements without the property add nothing and raise no error, so a tree of mixed classes can
  // be walked.
  if (!e || !e->HasProperty(PropertaStr)) return;
  const std::string text = e->GetPropertyText(PropertaStr);
  double v = 0;
  if (!TextToFloat(text, v, DecimalSeparator()))
    throw EConvertError("'" + text + "' is not a valid floating point value");
  // Reached only after a successful conversion, so when an element raises, Suma still holds the
  // total of those before it.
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
  // A list this element already owns is not linked a second time.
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
  // The search goes on past a matching name with another value, so with repeated names A=NE and
  // A=ANO the answer is true. The value must be exactly "ANO"; only names ignore case.
  for (int i = 0; i < list->GetCount(); ++i)
    if (AsciiUpperCase(list->GetItemName(i)) == AktualniPolozka && list->GetValue(i) == "ANO") return true;
  return false;
}

namespace {

// The name=value lines of the section as they stand, repeated names
// included; false when the file or the section is missing.
bool ReadSectionLines(const std::string& path, std::string_view section, TStringListElement*& items) {
  std::string bytes;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec) || !ReadRegularFile(path, bytes, kMaxSideFileBytes * 16))
    return false;
  bool inside = false;
  bool found = false;
  for (const std::string& raw : SplitLines(Cp1250ToUtf8(bytes))) {
    const std::string line = TrimSpaces(raw);
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      const size_t close = line.find(']');
      // For "[abc]" close is 4 and the text taken is "abc". Any other header, or one without "]",
      // ends the section; a later header of the same name resumes it.
      inside = close != std::string::npos && SameTextUpper(TrimSpaces(line.substr(1, close - 1)), section);
      found = found || inside;
      continue;
    }
    if (!inside) continue;
    std::string name, value;
    SplitNameValue(line, name, value);
    if (!items) items = new TStringListElement();
    items->AddValue(name, value);
  }
  // A section that is there but has no entries gives false too, since no list was made.
  return found && items;
}

}  // namespace

TLesniStringListElement* LoadIniSectionList(std::string_view fileName, std::string_view section) {
  auto* list = new TLesniStringListElement();
  std::string path(fileName);
  std::error_code ec;
  // Only a bare name that is not found as given falls back to the program folder; a name with a
  // slash or backslash is used as it stands.
  if (path.find_first_of("\\/") == std::string::npos && !std::filesystem::exists(ResolvePath(path), ec))
    path = GetProgramDir() + path;
  TStringListElement* items = nullptr;
  if (ReadSectionLines(ResolvePath(path), section, items)) {
    list->SetStringListElement(items);
  } else {
    if (items) items->Free();
    Report("Chybí soubor \"" + std::string(fileName) + "\" nebo v něm sekce \"" + std::string(section) + "\".");
  }
  return list;
}

void RegisterSumsModule() {
  RegisterElementClass(TSumaPodleProperty::StaticClass());
  RegisterElementClass(TLesniStringListElement::StaticClass());
}

}  // namespace sulka
