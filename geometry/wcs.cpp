#include "geometry/wcs.h"
#include "core/elements/classbuilder.h"

#include "core/base/exceptions.h"
#include "core/base/strutil.h"
#include "core/base/text.h"

namespace sulka {

namespace {

// The declared class of the world's palette: the drawing modules' class once
// they have started, the base of every palette until then.
const ElementClass& PaletteClass() {
  const WorldPaletteSupport& support = Services().Get<WorldPaletteService>();
  return support.paletteClass ? support.paletteClass() : TOwnerEntity::StaticClass();
}

}  // namespace

SULKA_DEFINE_CLASS(TWCS, "G_WCS") {}
SULKA_DEFINE_CLASS(TGeographic_WCS, "G_WCS") {}
SULKA_DEFINE_CLASS(TJTSK, "G_WCS") {}
SULKA_DEFINE_CLASS(TGauss_Kruger, "G_WCS") {}
SULKA_DEFINE_CLASS(TWCSLibrary, "G_WCS") {}

SULKA_DEFINE_CLASS(TWCSWorld, "G_WCS") {
  b.Object<TOwnerEntity, &TWCSWorld::GetColorPalette, &TWCSWorld::SetColorPalette>("ColorPalette").PropClassFn =
      &PaletteClass;
}

// ---------------------------------------------------------------------------
// TWCS

std::string TWCS::GetAxis1Name() const { return PStrToStr(axis1_); }
std::string TWCS::GetAxis2Name() const { return PStrToStr(axis2_); }
std::string TWCS::GetAxis3Name() const { return PStrToStr(axis3_); }
void TWCS::SetAxis1Name(std::string_view name) { AssignPStr(axis1_, name); }
void TWCS::SetAxis2Name(std::string_view name) { AssignPStr(axis2_, name); }
void TWCS::SetAxis3Name(std::string_view name) { AssignPStr(axis3_, name); }

// ---------------------------------------------------------------------------
// S-JTSK: the negation is its own inverse.

void TJTSK::ToModel(double a1, double a2, double a3, double& x, double& y, double& z) const {
  x = -a1;
  y = -a2;
  z = -a3;
}

void TJTSK::FromModel(double x, double y, double z, double& a1, double& a2, double& a3) const {
  a1 = -x;
  a2 = -y;
  a3 = -z;
}

TCoordinate* TJTSK::CoordToModel(TCoordinate* c) const {
  if (!c) return nullptr;
  c->SetX(-c->GetX());
  c->SetY(-c->GetY());
  c->SetZ(-c->GetZ());
  return c;
}

TCoordinate* TJTSK::CoordFromModel(TCoordinate* c) const { return CoordToModel(c); }

// ---------------------------------------------------------------------------
// Gauss-Krüger

void TGauss_Kruger::ToModel(double a1, double a2, double a3, double& x, double& y, double& z) const {
  x = a1;
  y = a2;
  z = a3;
}

void TGauss_Kruger::FromModel(double x, double y, double z, double& a1, double& a2, double& a3) const {
  a1 = x;
  a2 = y;
  a3 = z;
}

// ---------------------------------------------------------------------------
// TWCSLibrary

TWCS* TWCSLibrary::FindWCS(int type) const {
  for (TElement* e : children_)
    if (auto* wcs = e ? e->As<TWCS>() : nullptr)
      if (wcs->GetWCSType() == type) return wcs;
  return nullptr;
}

TWCS* TWCSLibrary::GetWCS(int type) {
  if (TWCS* found = FindWCS(type)) return found;
  TWCS* wcs = nullptr;
  switch (type) {
    case 1: wcs = new TJTSK(); break;
    case 2: wcs = new TGauss_Kruger(); break;
    default: return nullptr;
  }
  SetNextElement(wcs);
  return wcs;
}

// ---------------------------------------------------------------------------
// Coordinate systems named by well-known text

namespace {

// The first quoted text after the first of the keywords found (followed by
// "[" or "("), empty when none is.
std::string QuotedNameAfter(std::string_view wkt, std::initializer_list<std::string_view> keywords) {
  const std::string upper = AsciiUpperCase(wkt);
  for (std::string_view key : keywords) {
    size_t at = 0;
    while ((at = upper.find(key, at)) != std::string::npos) {
      size_t p = at + key.size();
      while (p < upper.size() && (upper[p] == ' ' || upper[p] == '\t')) ++p;
      if (p < upper.size() && (upper[p] == '[' || upper[p] == '(')) {
        const size_t open = wkt.find('"', p);
        if (open == std::string_view::npos) return {};
        const size_t close = wkt.find('"', open + 1);
        if (close == std::string_view::npos) return {};
        return std::string(wkt.substr(open + 1, close - open - 1));
      }
      at = p;
    }
  }
  return {};
}

bool Mentions(const std::string& upper, std::initializer_list<std::string_view> marks) {
  for (std::string_view m : marks)
    if (upper.find(m) != std::string::npos) return true;
  return false;
}

}  // namespace

namespace {
// The ground of the model's system in model coordinates (the negated S-JTSK
// ones): X from -1 050 000 to -60 000, Y from -1 380 000 to -880 000.
constexpr TRectRec kModelSystemGround{-1050000, -1380000, -60000, -880000};
}  // namespace

bool FarOutsideModelSystem(const TRectRec& box) {
  const TRectRec& g = kModelSystemGround;
  return box.MaxX < g.MinX || box.MinX > g.MaxX || box.MaxY < g.MinY || box.MinY > g.MaxY;
}

bool InsideModelSystem(const TRectRec& box) {
  const TRectRec& g = kModelSystemGround;
  return box.MinX >= g.MinX && box.MaxX <= g.MaxX && box.MinY >= g.MinY && box.MaxY <= g.MaxY;
}

NamedCoordinateSystem CoordinateSystemOfWkt(std::string_view wkt) {
  NamedCoordinateSystem out;
  out.Name = QuotedNameAfter(wkt, {"PROJCRS", "PROJCS", "GEOGCRS", "GEOGCS", "GEODCRS", "BASEGEOGCRS"});
  // The name, the datum or the projection says which of ours it is; the
  // EPSG and ESRI forms differ only around these marks.
  const std::string upper = AsciiUpperCase(wkt);
  if (Mentions(upper, {"JTSK", "KROVAK"}))
    out.Type = 1;
  else if (Mentions(upper, {"GAUSS", "PULKOVO", "S-42"}))
    out.Type = 2;
  return out;
}

// ---------------------------------------------------------------------------
// TWCSWorld

TWCSWorld::TWCSWorld() {
  if (auto create = Services().Get<WorldPaletteService>().createDefaultPalette) SetColorPalette(create());
}

void TWCSWorld::SetColorPalette(TOwnerEntity* palette) {
  if (palette && !palette->InheritsFrom(PaletteClass()))
    throw EInvalidCast("Invalid class typecast: " + palette->ClassName() + " is not " + PaletteClass().Name);
  palette_ = palette;
  // Set twice, the palette would be listed twice and freed twice.
  if (palette && IndexOf(palette) < 0) SetNextElement(palette);
}

TWCSLibrary* TWCSWorld::GetWCSLibrary() {
  if (TWCSLibrary* lib = library_.get()) return lib;
  auto* lib = new TWCSLibrary();
  library_ = lib;
  SetNextElement(lib);
  return lib;
}

}  // namespace sulka
