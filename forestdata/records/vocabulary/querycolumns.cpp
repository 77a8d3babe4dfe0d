/*
 * Publishes the properties of a query column and of a column set under their class names, and
 * registers both classes in the element catalogue. Two column properties go through accessors that
 * normalise text: the export flag is stored as one of two words, and the value kind is stored as a
 * small code but read and written by name. One name table serves both directions of that
 * translation.
 */
#include "forestdata/records/vocabulary/querycolumns.h"

#include "core/base/strutil.h"
#include "core/base/text.h"
#include "core/elements/classbuilder.h"
#include "core/elements/catalogue.h"

namespace sulka {

namespace {
// The position is the stored code, so "Float" is 4 and "DynArray" is 17; reordering would change
// the meaning of codes already held.
constexpr const char* kValueKinds[kQueryValueKinds] = {
    "Unknown", "Integer", "Char",   "Enumeration", "Float",  "String", "Set",       "Class", "Method",
    "WChar",   "LString", "WString", "Variant",    "Array",  "Record", "Interface", "Int64", "DynArray"};
}  // namespace

const char* QueryValueKindName(int code) { return code >= 0 && code < kQueryValueKinds ? kValueKinds[code] : ""; }

SULKA_DEFINE_CLASS(TKolonkaDotazu, "LHCPrezCele") {
  using C = TKolonkaDotazu;
  b.String<&C::Kolonka, &C::Kolonka>("Kolonka");
  b.String<&C::Objekt, &C::Objekt>("Objekt");
  b.String<&C::Podminka, &C::Podminka>("Podminka");
  b.String<&C::GetExportovat, &C::SetExportovat>("Exportovat");
  b.String<&C::GetTypeKind_nazev, &C::SetTypeKind_nazev>("TypeKind_nazev");
  b.Integer<&C::DelkaFtString, &C::DelkaFtString>("DelkaFtString");
}

void TKolonkaDotazu::SetExportovat(const std::string& value) {
  const std::string v = UpperCase(TrimSpaces(value));
  // " ano" gives "ANO", while "1" or an empty text gives "NE". The emptiness test must come first,
  // as front() needs a character.
  exportovat_ = !v.empty() && v.front() == 'A' ? "ANO" : "NE";
}

std::string TKolonkaDotazu::GetTypeKind_nazev() const { return QueryValueKindName(typeKind_); }

void TKolonkaDotazu::SetTypeKind_nazev(const std::string& name) {
  // An unmatched name falls through and keeps the old code, so writing back the empty name read
  // from a code such as 18 changes nothing.
  for (int i = 0; i < kQueryValueKinds; ++i)
    if (name == kValueKinds[i]) {
      typeKind_ = static_cast<uint8_t>(i);
      return;
    }
}

SULKA_DEFINE_CLASS(TKolonkaDotazuMN, "LHCPrezCele") {
  using C = TKolonkaDotazuMN;
  b.String<&C::Nazev, &C::Nazev>("Nazev");
  b.String<&C::OdkudPochazi, &C::OdkudPochazi>("OdkudPochazi");
}

TKolonkaDotazuMN::TKolonkaDotazuMN() {
  TridaPrvku = &TKolonkaDotazu::StaticClass();
  PredponaName = "KOL_DOT";
}

void RegisterQueryColumnClasses() {
  // The lookup by name makes a repeated call harmless.
  for (const ElementClass* cls : {&TKolonkaDotazu::StaticClass(), &TKolonkaDotazuMN::StaticClass()})
    if (!FindElementClass(cls->Name)) RegisterElementClass(*cls);
}

}  // namespace sulka
