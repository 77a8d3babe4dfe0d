#pragma once
// Coordinate systems and the world of the running program.
//
// The model keeps every coordinate in one frame with X growing to the east
// and Y to the north. S-JTSK data arrive as positive Y (growing to the west)
// and X (growing to the south), so the S-JTSK system takes them in the order
// Y, X, height and negates all three: model X = -Y, model Y = -X, model
// Z = -height. Gauss-Krüger data are held unchanged.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/tools/world.h"
#include "geometry/coordinate.h"
#include "platform/services.h"

namespace sulka {

// A coordinate system: its type (1 S-JTSK, 2 Gauss-Krüger) and the names of
// its three axes.
class TWCS : public TElement {
  SULKA_CLASS(TWCS, TElement)
 public:
  TWCS() = default;

  virtual uint8_t GetWCSType() const { return type_; }
  virtual void SetWCSType(uint8_t type) { type_ = type; }
  virtual std::string GetAxis1Name() const;
  virtual std::string GetAxis2Name() const;
  virtual std::string GetAxis3Name() const;
  virtual void SetAxis1Name(std::string_view name);
  virtual void SetAxis2Name(std::string_view name);
  virtual void SetAxis3Name(std::string_view name);
  // Values in the system's axis order to model values, and back.
  virtual void ToModel(double a1, double a2, double a3, double& x, double& y, double& z) const = 0;
  virtual void FromModel(double x, double y, double z, double& a1, double& a2, double& a3) const = 0;
  // Converts the vertex in place and answers it.
  virtual TCoordinate* CoordToModel(TCoordinate* c) const = 0;
  virtual TCoordinate* CoordFromModel(TCoordinate* c) const = 0;

 protected:
  uint8_t type_ = 0;
  // Most systems never name their axes; an unset name costs one pointer.
  std::unique_ptr<std::string> axis1_;
  std::unique_ptr<std::string> axis2_;
  std::unique_ptr<std::string> axis3_;
};

// A system that can also convert to and from geographic coordinates.
class TGeographic_WCS : public TWCS {
  SULKA_CLASS(TGeographic_WCS, TWCS)
 public:
  TGeographic_WCS() = default;
  virtual void ToGeographic(double a1, double a2, double a3, double& latitude, double& longitude,
                            double& height) const = 0;
  virtual void FromGeographic(double latitude, double longitude, double height, double& a1, double& a2,
                              double& a3) const = 0;
};

class TJTSK : public TGeographic_WCS {
  SULKA_CLASS(TJTSK, TGeographic_WCS)
 public:
  TJTSK() = default;
  uint8_t GetWCSType() const override { return 1; }
  std::string GetAxis1Name() const override { return "Y"; }
  std::string GetAxis2Name() const override { return "X"; }
  std::string GetAxis3Name() const override { return "Vyska"; }
  void ToModel(double a1, double a2, double a3, double& x, double& y, double& z) const override;
  void FromModel(double x, double y, double z, double& a1, double& a2, double& a3) const override;
  TCoordinate* CoordToModel(TCoordinate* c) const override;
  TCoordinate* CoordFromModel(TCoordinate* c) const override;
  // The geodetic conversions are plain functions of their own module.
  void ToGeographic(double, double, double, double&, double&, double&) const override {}
  void FromGeographic(double, double, double, double&, double&, double&) const override {}
};

class TGauss_Kruger : public TGeographic_WCS {
  SULKA_CLASS(TGauss_Kruger, TGeographic_WCS)
 public:
  TGauss_Kruger() = default;
  uint8_t GetWCSType() const override { return 2; }
  std::string GetAxis1Name() const override { return "X"; }
  std::string GetAxis2Name() const override { return "Y"; }
  std::string GetAxis3Name() const override { return "Z"; }
  void ToModel(double a1, double a2, double a3, double& x, double& y, double& z) const override;
  void FromModel(double x, double y, double z, double& a1, double& a2, double& a3) const override;
  TCoordinate* CoordToModel(TCoordinate* c) const override { return c; }
  TCoordinate* CoordFromModel(TCoordinate* c) const override { return c; }
  void ToGeographic(double, double, double, double&, double&, double&) const override {}
  void FromGeographic(double, double, double, double&, double&, double&) const override {}
};

// The coordinate system a layer's well-known text (the content of a .prj
// file, WKT 1 or 2) names: the name it gives (the projected system's, else
// the geographic one's; empty when it names none) and the type of ours it is
// (1 S-JTSK, 2 Gauss-Krüger, 0 another or none).
struct NamedCoordinateSystem {
  std::string Name;
  uint8_t Type = 0;
};
NamedCoordinateSystem CoordinateSystemOfWkt(std::string_view wkt);
// What the model's data are in; a layer in any other system lies elsewhere.
inline constexpr const char* kModelSystemName = "S-JTSK";
// Whether a box of model coordinates lies wholly outside, or wholly inside,
// the ground the model's system is used on: the Czech and Slovak Republics
// with a margin of 100 km. Data in local coordinates (a drawing's own, an
// old cadastral grid's) lie far outside it.
bool FarOutsideModelSystem(const TRectRec& box);
bool InsideModelSystem(const TRectRec& box);

// The coordinate systems in use; at most one of each type is made here.
class TWCSLibrary : public TOwnerEntity {
  SULKA_CLASS(TWCSLibrary, TOwnerEntity)
 public:
  TWCSLibrary() = default;
  // The first system of that type; nil when there is none.
  TWCS* FindWCS(int type) const;
  // The system of that type, made and added on first request; nil (and
  // nothing added) for a type no system answers to.
  TWCS* GetWCS(int type);
};

// The world of this program: adds the coordinate systems and the colour
// palette to the world of the core.
class TWCSWorld : public TWorld {
  SULKA_CLASS(TWCSWorld, TWorld)
 public:
  // Recreates the global palette with its default colours and keeps it.
  TWCSWorld();
  explicit TWCSWorld(RawInit r) : TWorld(r) {}

  TOwnerEntity* GetColorPalette() const { return palette_.get(); }
  // Keeps the palette and adds it as a child; the previous one is not freed.
  void SetColorPalette(TOwnerEntity* palette);
  // The library, made as a child on first use.
  TWCSLibrary* GetWCSLibrary();
  TWCS* GetWCS(int type) { return GetWCSLibrary()->GetWCS(type); }

 private:
  ElementRef<TOwnerEntity> palette_;
  ElementRef<TWCSLibrary> library_;
};

// The palette is a class of the drawing modules, which build on this one;
// they tell the world its class and how to make the default palette when
// they register their classes. Without them the world has no palette.
struct WorldPaletteSupport {
  ClassFn paletteClass = nullptr;
  TOwnerEntity* (*createDefaultPalette)() = nullptr;
};
struct WorldPaletteService {
  using Value = WorldPaletteSupport;
  static constexpr std::string_view kName = "WorldPalette";
  static bool IsEmpty(const Value& v) { return !v.paletteClass && !v.createDefaultPalette; }
};

}  // namespace sulka
