#pragma once
// Map features and layers. A feature stands for one thing of the map (a
// stand, a parcel, a road) and owns its geometry as an ordinary child; its
// box and reference point are the geometry's. A layer holds features of one
// kind with a colour and a symbol. Splitting tools keep features and layers
// consistent through message 64: the feature whose geometry was split
// wraps the new part in a copy of itself and its layers take that copy in.

#include <cstdint>
#include <string>
#include <string_view>

#include "geometry/rectentity.h"

namespace sulka {

class TGeometry;
class TDynamicProperties;
class TFenraMessage;

class TGeometryElement : public TRectEntity {
  SULKA_CLASS(TGeometryElement, TRectEntity)
 public:
  TGeometryElement() = default;

  // --- virtual operations; features of other subsystems override them ---
  // The identifier in the feature's source (record or object number).
  virtual int32_t GetSpaceID() const { return -1; }
  virtual int32_t GetGroup() const { return -1; }
  virtual void SetGroup(int32_t) {}
  // Whether the feature may gather several geometries, and in what class.
  virtual bool GetMultiElement() const { return false; }
  virtual const ElementClass* GetMultiGeometryClass() const { return nullptr; }
  // Message 64 from the feature's own geometry: a copy of the feature takes
  // the new part and goes to the feature's owners.
  virtual void OnGeometrySplit(TFenraMessage*& msg, bool& handled);
  virtual void CopyAttributesTo(TGeometryElement* feature);
  // Replaces the geometry, or adds a part to the multi-geometry.
  virtual void SetNextGeometry(TGeometry* geometry);
  virtual TGeometry* GetHitGeometry(double x, double y, double tolerance);

  // The first child geometry, looked up once and remembered.
  TGeometry* GetGeometry() const;
  bool GetNoGeometry() const { return GetGeometry() == nullptr; }
  // Releases the present geometry (freed unless another owner keeps it);
  // a new one drops the feature's own box and becomes its child.
  void SetGeometry(TGeometry* geometry);
  double GetAngle() const;
  void SetAngle(double angle);

  // --- the geometry's box and reference point stand for the feature's ---
  TRectangle* GetRectangle() const override;
  void SetRectangle(TRectangle* rect) override;
  T2DCoordinate* GetRefPoint() const override;
  void SetRefPoint(T2DCoordinate* point) override;
  bool MeetsRect(double minX, double minY, double maxX, double maxY) override;
  bool IsHitCoord(const TCoordinate* c, double tolerance) override;
  bool IsHit(double x, double y, double tolerance) override;
  void ExtendByChildren() override;
  // "GEOMETRY" (case ignored) answers the geometry.
  TElement* FindElementByName(std::string_view name) const override;
  void HandleMessage(TFenraMessage*& msg, bool& handled) override;
  void SetNextElement(TElement* e) override;
  void SetElementToRemove(TElement* e) override;

 private:
  mutable ElementRef<TGeometry> geometry_;
};

// A feature with an attribute record: names its class does not publish (or
// publishes with an empty value) are answered by the record.
class TPropertyGeometryElement : public TGeometryElement {
  SULKA_CLASS(TPropertyGeometryElement, TGeometryElement)
 public:
  TPropertyGeometryElement() = default;

  TDynamicProperties* GetProperties() const;
  bool HasNoProperties() const { return GetProperties() == nullptr; }
  void SetProperties(TDynamicProperties* record);

  void CopyAttributesTo(TGeometryElement* feature) override;
  bool HasProperty(std::string_view name) const override;
  std::string GetPropertyText(std::string_view name) const override;
  void SetPropertyText(std::string_view name, std::string_view text) override;

 private:
  mutable ElementRef<TDynamicProperties> properties_;
};

// A layer: features with the colour and symbol the drawing may use for all.
class TGeometryElementCollection : public TRectEntity {
  SULKA_CLASS(TGeometryElementCollection, TRectEntity)
 public:
  TGeometryElementCollection() = default;

  bool UseColor = false;
  bool UseSymbol = false;
  int32_t Color = 0;   // a colour code
  int32_t Symbol = 0;  // a symbol number
  // A layer read from a block: the block folder it came from and its type
  // ("PNT", "LIN", "LINSYM", "ARE", "TXT"); empty for other layers.
  std::string BlockName;
  std::string TYPE;
  bool FromBlock() const { return !BlockName.empty() || !TYPE.empty(); }

  // The new feature of a split joins the layer; the box stays.
  virtual void OnElementSplit(TFenraMessage*& msg, bool& handled);
  void HandleMessage(TFenraMessage*& msg, bool& handled) override;
};

class TPointCollection : public TGeometryElementCollection {
  SULKA_CLASS(TPointCollection, TGeometryElementCollection)
 public:
  TPointCollection() = default;
};

class TPolyLineCollection : public TGeometryElementCollection {
  SULKA_CLASS(TPolyLineCollection, TGeometryElementCollection)
 public:
  TPolyLineCollection() = default;
};

class TAreaCollection : public TGeometryElementCollection {
  SULKA_CLASS(TAreaCollection, TGeometryElementCollection)
 public:
  TAreaCollection() = default;
};

class TTextCollection : public TGeometryElementCollection {
  SULKA_CLASS(TTextCollection, TGeometryElementCollection)
 public:
  TTextCollection() = default;
};

// A feature of an overlay of two area layers. Names prefixed "A1_"/"A2_"
// read the property of the first/second source feature, "G1_"/"G2_" that of
// the source's geometry part under this feature's reference point.
class TOverlayGeometryElement : public TGeometryElement {
  SULKA_CLASS(TOverlayGeometryElement, TGeometryElement)
 public:
  TOverlayGeometryElement() = default;

  TElement* GetA1() const { return a1_.get(); }
  TElement* GetA2() const { return a2_.get(); }
  // The previous source is released, the new one becomes a child.
  void SetA1(TElement* e);
  void SetA2(TElement* e);
  int32_t GetIsA1() const { return GetA1() ? 1 : 0; }
  int32_t GetIsA2() const { return GetA2() ? 1 : 0; }
  bool GetIsEmpty() const { return !GetA1() && !GetA2(); }
  bool GetIsFull() const { return GetA1() && GetA2(); }
  // The geometry's area when it is an area, else 0.
  double GetOverlayArea() const;

  bool HasProperty(std::string_view name) const override;
  std::string GetPropertyText(std::string_view name) const override;

 private:
  // The element a prefixed name reads from; found is false without a prefix.
  TElement* Source(std::string_view name, bool& prefixed) const;
  void AssignSource(ElementRef<TElement>& field, TElement* e);
  ElementRef<TElement> a1_;
  ElementRef<TElement> a2_;
};

void RegisterFeatureModule();
void RegisterOverlayModule();

}  // namespace sulka
