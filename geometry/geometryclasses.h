#pragma once
// The shapes of map features: points, texts, lines, chains of lines, areas
// with holes, sets of areas and areas bounded by a cycle of shared lines.
//
// A line or a ring keeps its vertices in one contiguous store of point
// records (plus a tag byte and a Z only when some vertex carries one), not as
// one element per vertex: layers hold millions of vertices, and the length,
// area, box and hit computations run straight over the records. To the
// element model the vertices are still the geometry's children: Count
// counts them, and they become coordinate elements when asked for as
// elements:
//   - a child asked for by index, by class or name, or through
//     MaterializeChildren (the explorer, script FOR loops and lists) turns
//     every vertex into a coordinate child. From then on those elements are
//     the vertices: they stay valid while their vertex lives, edits of their
//     X and Y are what the computations see, and the vertex operations work
//     on them;
//   - vertex elements added as children to a geometry not so turned (a
//     loaded object file, a script's CREATEELEMENT) are taken into the store
//     the next time the vertices are used, and freed;
//   - marking the geometry for an object-file save puts the vertices out as
//     coordinate children in the same way, so files keep one vertex record
//     per vertex;
//   - CreateCoord hands out a coordinate element copy of one vertex.
// Composite geometries (multi-lines, multi-areas, line-bounded areas) hold
// their member geometries as ordinary children.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/elements/owned.h"
#include "geometry/rectentity.h"

namespace sulka {

class TFenraMessage;
class TAreaElement;
class THolesEntity;

// A computed area and whether the computation succeeded. A failed one is
// reported to the protocol and must not be taken for an area.
struct TAreaValue {
  double Value = 0;
  bool Valid = true;
};

class TGeometry : public TRectEntity {
  SULKA_CLASS(TGeometry, TRectEntity)
 public:
  TGeometry() = default;

  // Label or orientation angle in radians. Splitting tools also leave 1.0
  // here when the new part runs against the old line.
  double Angle = 0;

  // The processed mark of the tools, kept in ID: -1 is "not done".
  bool GetIsDone() const { return ID != -1; }
  void SetIsDone(bool done) { ID = done ? 0 : -1; }

  // A split of a member (message 64): the new part travels as the data.
  virtual void OnPartSplit(TFenraMessage*& msg, bool& handled);
  // The part hit at the point: this geometry, a member of a composite, or nil.
  virtual TGeometry* GetHitGeometry(double x, double y, double tolerance);

  void HandleMessage(TFenraMessage*& msg, bool& handled) override;
  bool IsHitCoord(const TCoordinate* c, double tolerance) override;
  // Within the tolerance of the absolute reference point.
  bool IsHit(double x, double y, double tolerance) override;

  // Whether no child geometry has the element among its owners.
  bool HasNoPartOwnedBy(const TElement* e) const;

  // The box is part of the geometry: every geometry has one, and a block of
  // its own for each would cost a layer of a million lines a million heap
  // blocks more. It is still the element GetRectangle hands out, for the
  // geometry's whole life; a box given to SetRectangle is copied in and
  // freed, nil empties the box.
  TRectangle* GetRectangle() const override { return &box_; }
  void SetRectangle(TRectangle* rect) override;

 private:
  mutable TRectangle box_;
};

class TPointElement : public TGeometry {
  SULKA_CLASS(TPointElement, TGeometry)
 public:
  TPointElement() = default;
  // The box stays a point: each also sets the max of its axis.
  void SetMinX(double x) override;
  void SetMinY(double y) override;
};

class TTextElement : public TGeometry {
  SULKA_CLASS(TTextElement, TGeometry)
 public:
  TTextElement() = default;
  std::string Text;
  // In the closed box; the tolerance plays no part.
  bool IsHit(double x, double y, double tolerance) override;
};

// The per-vertex columns that nearly every geometry leaves empty (the tags,
// the Z values), both behind one pointer: an empty pair costs a pointer
// instead of two whole vectors, which over a layer of a million lines is
// tens of megabytes, and the pointer of the second column is shared too.
struct SparseVertexColumns {
  std::vector<uint8_t> cs;
  std::vector<double> z;
  bool Unused() const { return cs.empty() && z.empty(); }
};

// One of those columns, as a view through its geometry's pointer; the
// columns are made on the first value and given back once both are empty
// and nothing else of the block behind the pointer (a Side derived from
// the columns) is in use.
template <class T, class Side = SparseVertexColumns>
class SparseVertexColumn {
 public:
  using Store = std::unique_ptr<Side>;
  SparseVertexColumn(Store& store, std::vector<T> SparseVertexColumns::*column) : store_(store), column_(column) {}
  SparseVertexColumn(const SparseVertexColumn&) = delete;
  // Takes the other column's values (another geometry's, in a copy).
  SparseVertexColumn& operator=(const SparseVertexColumn& other) {
    if (&store_ == &other.store_ && column_ == other.column_) return *this;
    if (other.empty())
      clear();
    else
      Make() = other.Column();
    return *this;
  }

  bool empty() const { return !store_ || Column().empty(); }
  size_t size() const { return store_ ? Column().size() : 0; }
  size_t capacity() const { return store_ ? Column().capacity() : 0; }
  T& operator[](size_t i) { return Column()[i]; }
  const T& operator[](size_t i) const { return Column()[i]; }
  void assign(size_t n, T value) { Make().assign(n, value); }
  void push_back(T value) { Make().push_back(value); }
  void insert(size_t at, size_t n, T value) {
    auto& v = Make();
    v.insert(v.begin() + static_cast<std::ptrdiff_t>(at), n, value);
  }
  void erase(size_t from, size_t to) {
    if (!store_) return;
    auto& v = Column();
    v.erase(v.begin() + static_cast<std::ptrdiff_t>(from), v.begin() + static_cast<std::ptrdiff_t>(to));
  }
  void resize(size_t n) { Make().resize(n); }
  // Gives the memory back.
  void clear() {
    if (!store_) return;
    std::vector<T>().swap(Column());
    if (store_->Unused()) store_.reset();
  }

 private:
  std::vector<T>& Column() const { return (*store_).*column_; }
  std::vector<T>& Make() {
    if (!store_) store_ = std::make_unique<Side>();
    return Column();
  }
  Store& store_;
  std::vector<T> SparseVertexColumns::*column_;
};

// The blocks of vertex stores up to kPooledVertexBytes come from pools,
// one a size in steps of 16 bytes (core/base/blockpool.h): a layer read
// makes one store a line, nearly all of a few vertices, and frees them all
// together. Larger stores come from the heap.
inline constexpr size_t kPooledVertexBytes = 256;
void* TakeVertexBlock(size_t bytes);
void GiveVertexBlock(void* p, size_t bytes);

template <class T>
struct VertexAllocator {
  using value_type = T;
  VertexAllocator() = default;
  template <class U>
  VertexAllocator(const VertexAllocator<U>&) {}  // NOLINT: rebinding is implicit
  T* allocate(size_t n) { return static_cast<T*>(TakeVertexBlock(n * sizeof(T))); }
  void deallocate(T* p, size_t n) { GiveVertexBlock(p, n * sizeof(T)); }
  friend bool operator==(VertexAllocator, VertexAllocator) { return true; }
};

// A geometry with a vertex sequence.
class TPolyElement : public TGeometry {
  SULKA_CLASS(TPolyElement, TGeometry)
 public:
  TPolyElement() = default;

  // --- the vertex sequence (composites answer their members' chain) ---
  virtual int GetCoordsCount() const;
  // Vertex Index; false (and 0, 0) outside 0 .. count - 1.
  virtual bool GetPointAt(int index, TPointRec& p) const;
  virtual double GetLength() const;
  // Signed area of the ring (clockwise positive); failures reported.
  virtual TAreaValue CalculateArea() const;
  // Appends the vertices of the source in order or reversed. Composites add
  // the source as a member line instead.
  virtual void AppendCoords(TPolyElement* source, bool forward);
  // Whether the last vertex joins the first (rings).
  virtual bool IsClosedRing() const { return false; }

  // The area, NaN when its computation failed.
  double GetArea() const;
  double GetLastLength() const;
  // Counted from the last vertex when not forward.
  bool GetPointDirected(int index, bool forward, TPointRec& p) const;
  void GetXYDirected(int index, bool forward, double& x, double& y) const;
  double GetCoordX(int index) const;
  double GetCoordY(int index) const;
  // Ignored outside the range.
  void SetCoordX(int index, double v);
  void SetCoordY(int index, double v);
  // -1 for a vertex without Z.
  double GetCoordZ(int index) const;
  uint8_t GetCoordCS(int index) const;
  void SetCoordCS(int index, uint8_t cs);
  // The box is not extended.
  void AddXY(double x, double y);
  void AddXYZ(double x, double y, double z);
  void InsertXY(int index, double x, double y);
  void DeleteCoord(int index);
  // Deletes every vertex whose entry is 0 (one entry per vertex; missing
  // entries keep theirs) in one pass over the store.
  void KeepCoords(const std::vector<char>& keep);
  // Vertices First .. First + Count - 1 give way to the points (without a
  // tag or Z), in one pass over the store; ignored for a range outside the
  // vertices.
  void ReplaceCoords(int first, int count, std::span<const TPointRec> points);
  // A coordinate element holding vertex Index (tag and Z included), owned by
  // the caller; nil outside the range.
  TCoordinate* CreateCoord(int index) const;
  // The same for vertex Index counted from the last vertex when not
  // forward (the store holds records, not elements: each call makes one).
  Owned<TCoordinate> GetCoordDirected(int index, bool forward) const;
  // The own vertex store as plain records (empty for composites, whose
  // chain GetPoints gathers). The noding reads a line's vertices this way
  // tens of millions of times: the usual store answers without a call.
  std::span<const TPointRec> Points() const {
    if (Mat()) return MaterializedPoints();
    AdoptVertexChildren();
    return pts_;
  }
  virtual void GetPoints(std::vector<TPointRec>& out) const;
  // Empty box, then extended by every vertex.
  void RecalculateBoundsFromCoords();
  // The point at the length along the vertex chain and the direction there
  // turned by a right angle.
  void PointAtLength(double length, double& x, double& y, double& angle) const;
  // Reference point and Angle at half the length; the box does not move.
  void UpdateLabelPoint();
  void SetRecalculateLabelProps(bool) { UpdateLabelPoint(); }
  // Half the trapezoid sum in the given direction, without a closing edge.
  double SignedAreaDirected(bool forward) const;
  // Bytes held by the vertex store.
  size_t VertexStoreBytes() const;

  // Whether the vertices are coordinate children now.
  bool VerticesMaterialized() const { return Mat() != nullptr; }

  void ExtendByChildren() override;
  void MarkContents() override;
  int32_t GetSize() const override;

  // --- the vertices as children ---
  int GetCount() const override;
  bool IsEmpty() const override { return GetCount() == 0; }
  TElement* GetElement(int index) const override;
  void PutElement(int index, TElement* e) override;
  int IndexOf(const TElement* e) const override;
  TElement* FindElementByClass(const ElementClass& c) const override;
  TElement* FindElementByName(std::string_view name) const override;
  void SetNextElement(TElement* e) override;
  void InsertElement(int index, TElement* e) override;
  void SetElementToRemove(TElement* e) override;
  void DeleteElement(int index) override;
  void FreeElement(TElement* e) override;
  void FreeElementAt(int index) override;
  void FreeAll() override;
  void MaterializeChildren() const override;
  // The copy takes the stored vertices along with the children.
  TElement* CreateEnvelope() override;

 protected:
  // Whether the vertices live in this geometry's own store (false for the
  // composites, whose vertices belong to their members).
  virtual bool HoldsOwnVertices() const { return true; }
  // Takes vertex children into the store; a geometry without children
  // (every line the noding makes) has none waiting.
  void AdoptVertexChildren() const {
    if (!Mat() && !children_.empty()) AdoptPendingVertices();
  }
  bool HasPendingVertices() const;
  void ChildListChanged() override;

 private:
  // The vertex elements once the vertices are children, in vertex order.
  struct VertexElements {
    std::vector<TCoordinate*> list;
    bool stale = true;  // the child list changed since the list was taken
  };
  // What few geometries need beside the store, behind one pointer: the tag
  // and Z columns, or, once the vertices are children, their elements (the
  // columns are then empty for good). One pointer instead of two keeps a
  // line a pool block size smaller.
  struct VertexSide : SparseVertexColumns {
    VertexElements mat;
    bool materialized = false;
    bool Unused() const { return !materialized && SparseVertexColumns::Unused(); }
  };
  // The vertex elements; nil while the vertices are in the store.
  VertexElements* Mat() const { return side_ && side_->materialized ? &side_->mat : nullptr; }
  void AdoptPendingVertices() const;
  std::span<const TPointRec> MaterializedPoints() const;
  void TakeVertex(size_t at, const TCoordinate& c) const;
  TCoordinate* MakeVertex(size_t i) const;
  const std::vector<TCoordinate*>& Vertices() const;
  void VerticesChanged() const {
    if (VertexElements* m = Mat()) m->stale = true;
  }
  // While the vertices are children the store only mirrors their points for
  // the computations (refreshed by Points); the tags and Z stay with them.
  mutable std::vector<TPointRec, VertexAllocator<TPointRec>> pts_;
  // The tags (empty while every tag is 0) and Z values (empty while no
  // vertex has Z; NaN: none).
  SparseVertexColumn<uint8_t, VertexSide> Tags() const { return {side_, &SparseVertexColumns::cs}; }
  SparseVertexColumn<double, VertexSide> Heights() const { return {side_, &SparseVertexColumns::z}; }
  mutable std::unique_ptr<VertexSide> side_;
};

class TPolyLineElement : public TPolyElement {
  SULKA_CLASS(TPolyLineElement, TPolyElement)
 public:
  TPolyLineElement() = default;
  // A line layer read or built holds one a feature, all made and freed
  // together: their blocks come from a pool (core/base/blockpool.h).
  static void* operator new(size_t size);
  static void operator delete(void* p, size_t size);
  // The box of some segment meets the rectangle.
  bool MeetsRect(double minX, double minY, double maxX, double maxY) override;
  // Near a vertex, or strictly within the tolerance of a segment whose
  // perpendicular foot lies on it.
  bool IsHit(double x, double y, double tolerance) override;
};

// One bit per member line: set when the member runs in its own direction.
class TLineOrigins {
 public:
  bool Get(int index) const;
  void Set(int index, bool value);
  // Moves the bits of index .. last one up for a line inserted at index.
  void InsertAt(int index, int lastIndex);
  // Moves the bits above index one down for a line removed at index.
  void RemoveAt(int index, int lastIndex);
  bool Empty() const { return bytes_.empty(); }
  std::string Hex() const;
  void SetHex(std::string_view hex);

 private:
  std::string bytes_;
};

class TMultiPolyLineElement : public TPolyLineElement {
  SULKA_CLASS(TMultiPolyLineElement, TPolyLineElement)
 public:
  TMultiPolyLineElement() = default;

  bool GetLineOrigin(int index) const { return origins_.Get(index); }
  void SetLineOrigin(int index, bool value) { origins_.Set(index, value); }
  bool HasLineWithOrigin(const TElement* line, bool origin) const;
  void AddLine(TPolyLineElement* line, bool origin);
  void InsertLine(int index, TPolyLineElement* line, bool origin);
  std::string GetLinesOriginesHex() const { return origins_.Hex(); }
  void SetLinesOriginesHex(const std::string& hex) { origins_.SetHex(hex); }

  int GetCoordsCount() const override;
  bool GetPointAt(int index, TPointRec& p) const override;
  void GetPoints(std::vector<TPointRec>& out) const override;
  double GetLength() const override;
  void AppendCoords(TPolyElement* source, bool forward) override;
  void SetElementToRemove(TElement* e) override;
  void DeleteElement(int index) override;
  void FreeElement(TElement* e) override;
  void FreeElementAt(int index) override;
  bool IsHit(double x, double y, double tolerance) override;
  void OnPartSplit(TFenraMessage*& msg, bool& handled) override;
  TGeometry* GetHitGeometry(double x, double y, double tolerance) override;

 protected:
  bool HoldsOwnVertices() const override { return false; }

 private:
  TLineOrigins origins_;
};

class TAreaElement : public TPolyElement {
  SULKA_CLASS(TAreaElement, TPolyElement)
 public:
  TAreaElement() = default;

  virtual double GetFixedArea() const { return fixedArea_; }
  virtual uint8_t GetFixedAreaIndex() const { return fixedAreaIndex_; }
  virtual bool GetSameFAI() const { return true; }
  // The point lies inside the outer ring (not on it).
  virtual bool IsPointInRing(double x, double y) const;

  void SetFixedArea(double v) { fixedArea_ = v; }
  void SetFixedAreaIndex(uint8_t v) { fixedAreaIndex_ = v; }
  // Signed area of the outer ring; remembered as SavedArea when valid.
  TAreaValue CalculateWholeArea() const;
  double GetWholeArea() const;
  double GetSavedArea() const { return savedArea_; }
  bool GetIsHole() const { return isHole_ != 0; }
  void SetIsHole(bool v) { isHole_ = v ? 1 : 0; }

  // The holes container, nil until the first hole.
  THolesEntity* GetHoles() const;
  // Takes the container (a loaded file gives it here); a different one held
  // before is released.
  void SetHolesEntity(TRectEntity* holes);
  void AddHole(TAreaElement* hole);
  TAreaElement* FindHoleAt(double x, double y) const;
  bool IsPointInside(double x, double y) const;
  // For a hole: the area whose container holds it.
  TAreaElement* GetHoleOwnerArea() const;

  bool IsClosedRing() const override { return true; }
  // Outer ring less the holes, keeping the outer ring's sign.
  TAreaValue CalculateArea() const override;
  // The perimeter, closing side included.
  double GetLength() const override;
  bool IsHit(double x, double y, double tolerance) override;
  void MarkContents() override;
  int32_t GetSize() const override;

 protected:
  void Destroying() override;

 private:
  mutable double savedArea_ = 0;
  ElementRef<THolesEntity> holes_;
  uint8_t isHole_ = 0;
  uint8_t fixedAreaIndex_ = 0;
  double fixedArea_ = 0;
};

class TMultiAreaElement : public TAreaElement {
  SULKA_CLASS(TMultiAreaElement, TAreaElement)
 public:
  TMultiAreaElement() = default;

  // Part Index, nil outside the range.
  TElement* GetPart(int index) const;

  double GetFixedArea() const override;
  uint8_t GetFixedAreaIndex() const override;
  bool GetSameFAI() const override;
  TAreaValue CalculateArea() const override;
  bool IsHit(double x, double y, double tolerance) override;
  TGeometry* GetHitGeometry(double x, double y, double tolerance) override;

 protected:
  bool HoldsOwnVertices() const override { return false; }
};

// An area whose outer ring is a cycle of member lines, each used in its own
// direction or reversed.
class TPolyLineAreaElement : public TAreaElement {
  SULKA_CLASS(TPolyLineAreaElement, TAreaElement)
 public:
  TPolyLineAreaElement() = default;

  bool GetLineOrigin(int index) const { return origins_.Get(index); }
  void SetLineOrigin(int index, bool value) { origins_.Set(index, value); }
  bool HasLineWithOrigin(const TElement* line, bool origin) const;
  void AddLine(TPolyLineElement* line, bool origin);
  void InsertLine(int index, TPolyLineElement* line, bool origin);
  std::string GetLinesOriginesHex() const { return origins_.Hex(); }
  void SetLinesOriginesHex(const std::string& hex) { origins_.SetHex(hex); }
  // A plain area with copies of the ring's vertices, the box, reference
  // fractions and fixed values; line-bounded holes are converted alike.
  TAreaElement* CreateAreaElement() const;

  int GetCoordsCount() const override;
  bool GetPointAt(int index, TPointRec& p) const override;
  void GetPoints(std::vector<TPointRec>& out) const override;
  void AppendCoords(TPolyElement* source, bool forward) override;
  void SetElementToRemove(TElement* e) override;
  void DeleteElement(int index) override;
  void FreeElement(TElement* e) override;
  void FreeElementAt(int index) override;
  bool IsHit(double x, double y, double tolerance) override;
  void OnPartSplit(TFenraMessage*& msg, bool& handled) override;
  bool IsPointInRing(double x, double y) const override;

 protected:
  bool HoldsOwnVertices() const override { return false; }

 private:
  TAreaElement* BuildArea(bool withFixedValues) const;
  TLineOrigins origins_;
};

// The holes of one area.
class THolesEntity : public TRectEntity {
  SULKA_CLASS(THolesEntity, TRectEntity)
 public:
  THolesEntity() = default;
  TAreaElement* GetOwnerArea() const { return ownerArea_.get(); }
  void SetOwnerArea(TAreaElement* area) { ownerArea_ = area; }

 private:
  ElementRef<TAreaElement> ownerArea_;
};

// A sequence of geometries; a split member's new part joins the sequence.
class TGeometryString : public TGeometry {
  SULKA_CLASS(TGeometryString, TGeometry)
 public:
  TGeometryString() = default;
  void OnPartSplit(TFenraMessage*& msg, bool& handled) override;
};

class TPointString : public TGeometryString {
  SULKA_CLASS(TPointString, TGeometryString)
 public:
  TPointString() = default;
};

class TTextString : public TGeometryString {
  SULKA_CLASS(TTextString, TGeometryString)
 public:
  TTextString() = default;
};

class TPolyLineString : public TGeometryString {
  SULKA_CLASS(TPolyLineString, TGeometryString)
 public:
  TPolyLineString() = default;
};

class TAreaString : public TGeometryString {
  SULKA_CLASS(TAreaString, TGeometryString)
 public:
  TAreaString() = default;
};

void RegisterGeometryClassModule();

// Calls f(x, y) for each vertex of a ring: the vertex store of a geometry,
// else the coordinate children of any container.
template <class F>
void ForEachRingVertex(TElement* ring, F&& f) {
  if (auto* poly = dynamic_cast<TPolyElement*>(ring)) {
    const auto own = poly->Points();
    if (!own.empty()) {
      for (const TPointRec& p : own) f(p.X, p.Y);
      return;
    }
    std::vector<TPointRec> chain;
    poly->GetPoints(chain);
    for (const TPointRec& p : chain) f(p.X, p.Y);
    return;
  }
  TEntity* entity = ring ? ring->AsEntity() : nullptr;
  if (!entity) return;
  for (TElement* child : entity->Children())
    if (auto* c = dynamic_cast<T2DCoordinate*>(child)) f(c->T2DCoordinate::GetX(), c->T2DCoordinate::GetY());
}

}  // namespace sulka
