/*
 * Reads the sibling editor's object files with the ordinary stream loader, changing two of its
 * steps. When a class record begins, a name found in a small table is exchanged for ours. When a
 * geometry's property holds a block feature, the property is not stored: the feature takes the
 * geometry, or, without MavelElements, the geometry takes a name made of the feature's attributes.
 * MavelElements is looked at for each such property, so it has to be set before the first one
 * arrives.
 */
#include "exchange/block/qar30loader.h"

#include <cctype>
#include <string>

#include "core/base/numtext.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/message.h"
#include "exchange/block/blockelements.h"
#include "geometry/geometryclasses.h"

namespace sulka {

namespace {

struct ClassMap {
  const char* sibling;
  const char* ours;
};
constexpr ClassMap kClasses[] = {{"TMavelAreaProps", "TMavelAreaElement"},
                                 {"TMavelLineProps", "TMavelLineElement"},
                                 {"TMavelPointProps", "TMavelPointElement"},
                                 {"TMavelTextProps", "TMavelTextElement"}};

bool SameIgnoringCase(const std::string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i]; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  // Both must end together, or a name that merely begins like a table entry would match.
  return i == a.size() && b[i] == '\0';
}

}  // namespace

SULKA_DEFINE_CLASS(TQar30Loader, "t_30QarLoader") {
  using C = TQar30Loader;
  b.Object<TElement, &C::GetMavelElements, &C::SetMavelElements>("MavelElements");
  b.Object<TElement, &C::GetARE_SRF, &C::SetARE_SRF>("ARE_SRF");
  b.Object<TElement, &C::GetARE_TEZ, &C::SetARE_TEZ>("ARE_TEZ");
  b.Object<TElement, &C::GetPNT_SRF, &C::SetPNT_SRF>("PNT_SRF");
  b.Object<TElement, &C::GetPNT_TEZ, &C::SetPNT_TEZ>("PNT_TEZ");
}

// A name outside the table comes back as given, so every class record can pass through here:
// "tmavellineprops" gives "TMavelLineElement".
std::string TQar30Loader::MappedClassName(const std::string& name) {
  for (const ClassMap& m : kClasses)
    if (SameIgnoringCase(name, m.sibling)) return m.ours;
  return name;
}

void TQar30Loader::BeginClass(const std::string& name) { TStreamLoader::BeginClass(MappedClassName(name)); }

void TQar30Loader::SetStoredProperty(int position, TTypeKind kind, const PropValue& value) {
  // Only an object property can name a feature, and the feature counts only while a geometry is
  // being built; otherwise the base loader stores the property.
  auto* feature = kind == tkClass && value.Obj ? value.Obj->As<TMaveLElement>() : nullptr;
  auto* geometry = feature && building_ ? building_->As<TGeometry>() : nullptr;
  if (!geometry) {
    TStreamLoader::SetStoredProperty(position, kind, value);
    return;
  }
  if (!GetMavelElements()) {
    // Druh 3, Barva 5, Znacka 12 and Presnost 1 give the name "3,5,12,1".
    geometry->SetName(IntToStr(feature->Druh) + "," + IntToStr(feature->Barva) + "," + IntToStr(feature->Znacka) +
                      "," + IntToStr(feature->Presnost));
    return;
  }
  // A feature named by a second geometry keeps its first: replacing it
  // would free a geometry the file still holds.
  if (TGeometry* held = feature->GetGeometry(); held && held != geometry) {
    PostText(this, MessageCode::ProtocolText,
             "Loader Error: " + feature->GetName() + " má více geometrií, další zůstává samostatně");
    return;
  }
  feature->SetGeometry(geometry);
  // The link was made outside the records' child lists: the checks after
  // loading judge it from the model itself.
  fullChecks_ = true;
}

void RegisterQar30LoaderModule() { RegisterElementClass(TQar30Loader::StaticClass()); }

}  // namespace sulka
