#include "geometry/cadastralsheets.h"

#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "geometry/geometryclasses.h"

namespace sulka {

namespace {
constexpr const char* kUnit = "T_Map_SK";
}  // namespace

int32_t CadastralRowOrigin(int32_t kladCode) {
  if (kladCode == 1) return 33;
  if (kladCode == 2) return 32;
  return 45;
}

SULKA_DEFINE_CLASS(TMap_SK, kUnit) {
  using C = TMap_SK;
  b.String<&C::GetFullName, &C::SetFullName>("FullName").Never();
  b.Integer<&C::Klad_Code, &C::Klad_Code>("Klad_Code");
  b.Integer<&C::Quadrant, &C::Quadrant>("Quadrant");
  b.String<&C::GetQuadrant_Text, &C::SetQuadrant_Text>("Quadrant_Text").Never();
  b.Integer<&C::Column, &C::Column>("Column");
  b.String<&C::GetColumn_Text, &C::SetColumn_Text>("Column_Text").Never();
  b.Integer<&C::Row, &C::Row>("Row");
  b.Integer<&C::Section, &C::Section>("Section");
  b.Float<&C::X1, &C::X1>("X1");
  b.Float<&C::Y1, &C::Y1>("Y1");
  b.Float<&C::X2, &C::X2>("X2");
  b.Float<&C::Y2, &C::Y2>("Y2");
  b.Float<&C::X3, &C::X3>("X3");
  b.Float<&C::Y3, &C::Y3>("Y3");
  b.Float<&C::X4, &C::X4>("X4");
  b.Float<&C::Y4, &C::Y4>("Y4");
  b.Float<&C::GetMinX_SK>("MinX_SK").Never();
  b.Float<&C::GetMinY_SK>("MinY_SK").Never();
  b.Float<&C::GetMaxX_SK>("MaxX_SK").Never();
  b.Float<&C::GetMaxY_SK>("MaxY_SK").Never();
  b.Object<TGeometry, nullptr, &C::SetByGeometry>("ByGeometry").Never();
}

SULKA_DEFINE_CLASS(TMaps_SK, kUnit) {
  using C = TMaps_SK;
  b.Integer<&C::Klad_Code, &C::Klad_Code>("Klad_Code");
  b.Object<TMap_SK, &C::GetActualMap, &C::SetActualMap>("ActualMap").Never();
  b.Boolean<&C::Sections, &C::Sections>("Sections");
  b.Float<&C::FindX, &C::FindX>("FindX");
  b.Float<&C::FindY, &C::FindY>("FindY");
  b.Object<TMap_SK, nullptr, &C::SetNextMap>("NextMap").Never();
  b.String<nullptr, &C::SetFindMapName>("FindMapName").Never();
  b.Boolean<nullptr, &C::SetFindMapXY>("FindMapXY").Never();
  b.Boolean<nullptr, &C::SetFindMapXY_SK>("FindMapXY_SK").Never();
  b.Boolean<nullptr, &C::SetSort>("Sort").Never();
  b.Boolean<nullptr, &C::SetUpdateAll>("UpdateAll").Never();
  b.Boolean<nullptr, &C::SetResetSections>("ResetSections").Never();
}

void RegisterCadastralSheetGridModule() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TMap_SK::StaticClass());
  RegisterElementClass(TMaps_SK::StaticClass());
}

// --- TMap_SK ---

std::string TMap_SK::GetName() const { return {}; }
void TMap_SK::SetName(std::string_view) {}
std::string TMap_SK::GetFullName() const { return {}; }
void TMap_SK::SetFullName(const std::string&) {}
std::string TMap_SK::GetQuadrant_Text() const { return "?"; }
void TMap_SK::SetQuadrant_Text(const std::string&) {}
std::string TMap_SK::GetColumn_Text() const { return "?"; }
void TMap_SK::SetColumn_Text(const std::string&) {}
double TMap_SK::GetMinX_SK() const { return 0; }
double TMap_SK::GetMaxX_SK() const { return 0; }
double TMap_SK::GetMinY_SK() const { return 0; }
double TMap_SK::GetMaxY_SK() const { return 0; }
void TMap_SK::SetByGeometry(TGeometry*) {}
Owned<TMap_SK> TMap_SK::CreateSection(int32_t) const { return nullptr; }
void TMap_SK::FindSection(double, double) {}
bool TMap_SK::ContainsSK(double, double) const { return false; }
bool TMap_SK::Contains(double, double) const { return false; }
bool TMap_SK::IsHit(double x, double y, double) { return Contains(x, y); }
bool TMap_SK::IsHitCoord(const TCoordinate* c, double) { return c && Contains(c->GetX(), c->GetY()); }
void TMap_SK::ExtendByChildren() {}

// --- TMaps_SK ---

void TMaps_SK::AddMap(TElement*) {}
void TMaps_SK::Sort() {}
void TMaps_SK::UpdateAll() {}
void TMaps_SK::ResetSections() {}
TMap_SK* TMaps_SK::FindMapByNumbers(int32_t, int32_t, int32_t, int32_t) { return nullptr; }
TMap_SK* TMaps_SK::FindMapByName(std::string_view) { return nullptr; }
TMap_SK* TMaps_SK::FindMapAt(double, double) { return nullptr; }
TMap_SK* TMaps_SK::FindMapAtSK(double, double) { return nullptr; }

}  // namespace sulka
