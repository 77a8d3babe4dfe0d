#include "geometry/geometryclasses.h"
#include "core/elements/classbuilder.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/base/blockpool.h"
#include "core/base/text.h"
#include "core/elements/catalogue.h"
#include "core/elements/message.h"
#include "geometry/clipmath.h"
#include "geometry/geomath.h"

namespace sulka {

namespace {
const char* const kUnit = "G_Geometry";

// Message codes of this module.

constexpr double kNoZ = std::numeric_limits<double>::quiet_NaN();

// An area computation that went wrong (overflowing or undefined
// coordinates) goes to the protocol, never to a modal box: batch runs
// compute thousands of areas.
void ReportAreaFailure(const TElement* who) {
  PostText(const_cast<TElement*>(who), MessageCode::ProtocolText, "GetCalculatedArea Error");
}

// The signed trapezoid sum of a ring, closing edge included.
TAreaValue RingArea(std::span<const TPointRec> pts, const TElement* who) {
  TAreaValue r;
  const size_t n = pts.size();
  if (n == 0) return r;
  double sum = 0;
  for (size_t i = 1; i < n; ++i) sum += (pts[i].X - pts[i - 1].X) * (pts[i].Y + pts[i - 1].Y) / 2;
  sum += (pts[0].X - pts[n - 1].X) * (pts[n - 1].Y + pts[0].Y) / 2;
  if (!std::isfinite(sum)) {
    ReportAreaFailure(who);
    return {std::numeric_limits<double>::quiet_NaN(), false};
  }
  r.Value = sum;
  return r;
}

double OpenLength(std::span<const TPointRec> pts) {
  double sum = 0;
  for (size_t i = 1; i < pts.size(); ++i)
    sum += GeoMath::Distance(pts[i - 1].X, pts[i - 1].Y, pts[i].X, pts[i].Y);
  return sum;
}

// The vertex chain of a geometry: its own store, or the members' chain
// gathered into the scratch vector.
std::span<const TPointRec> ChainOf(const TPolyElement& g, std::vector<TPointRec>& scratch) {
  const std::span<const TPointRec> own = g.Points();
  if (!own.empty()) return own;
  g.GetPoints(scratch);
  return scratch;
}

const TPolyLineElement* LineOf(const TElement* e) { return e ? e->As<TPolyLineElement>() : nullptr; }

// Walks the chain of a composite of member lines: each member in its
// origin direction gives all its vertices but its last, which is the first
// of the next member. fn(point) returns false to stop.
template <class Fn>
void WalkChain(const TEntity& composite, const TLineOrigins& origins, Fn&& fn) {
  const auto& kids = composite.Children();
  for (size_t i = 0; i < kids.size(); ++i) {
    const TPolyLineElement* line = LineOf(kids[i]);
    if (!line) continue;
    const bool forward = origins.Get(static_cast<int>(i));
    const int n = line->GetCoordsCount();
    TPointRec p;
    for (int j = 0; j + 1 < n; ++j) {
      line->GetPointDirected(j, forward, p);
      if (!fn(p)) return;
    }
  }
}

int ChainCount(const TEntity& composite) {
  int count = 0;
  for (const TElement* e : composite.Children())
    if (const TPolyLineElement* line = LineOf(e)) count += std::max(0, line->GetCoordsCount() - 1);
  return count;
}

bool ChainPointAt(const TEntity& composite, const TLineOrigins& origins, int index, TPointRec& p) {
  p = {};
  if (index < 0) return false;
  const auto& kids = composite.Children();
  int start = 0;
  for (size_t i = 0; i < kids.size(); ++i) {
    const TPolyLineElement* line = LineOf(kids[i]);
    if (!line) continue;
    const int contributes = std::max(0, line->GetCoordsCount() - 1);
    if (index < start + contributes)
      return line->GetPointDirected(index - start, origins.Get(static_cast<int>(i)), p);
    start += contributes;
  }
  return false;
}

// A split member (the sender) keeps one part and the data carries the
// other: the new line goes before the old one when the old one is used in
// its own direction, after it when reversed, so the chain stays in order.
template <class Composite>
void InsertSplitPart(Composite& self, TFenraMessage* msg) {
  if (!msg) return;
  auto* oldLine = msg->GetSender() ? msg->GetSender()->template As<TPolyLineElement>() : nullptr;
  auto* newLine = msg->GetData() ? msg->GetData()->template As<TPolyLineElement>() : nullptr;
  if (!oldLine || !newLine) return;
  const int k = self.IndexOf(oldLine);
  if (k < 0) return;
  const bool b = self.GetLineOrigin(k);
  self.InsertLine(b ? k : k + 1, newLine, b != (oldLine->Angle != 0));
}

template <class Composite>
void InsertLineImpl(Composite& self, TLineOrigins& origins, int index, TPolyLineElement* line, bool origin) {
  const int oldLast = self.GetLastIndex();
  if (!line || index < 0 || index > oldLast + 1) return;
  self.InsertElement(index, line);
  if (self.IndexOf(line) != index) return;
  origins.InsertAt(index, oldLast);
  origins.Set(index, origin);
}

template <class Composite>
void RemoveLineBit(Composite& self, TLineOrigins& origins, TElement* e) {
  if (!LineOf(e) || origins.Empty()) return;
  const int k = self.IndexOf(e);
  if (k >= 0) origins.RemoveAt(k, self.GetLastIndex());
}
}  // namespace

// ---------------------------------------------------------------------------
// Class records

SULKA_DEFINE_CLASS(TGeometry, kUnit) {
  b.Boolean<&TGeometry::GetIsDone, &TGeometry::SetIsDone>("IsDone").Never();
  b.Float<&TGeometry::Angle, &TGeometry::Angle>("Angle");
}

SULKA_DEFINE_CLASS(TPointElement, kUnit) {}

SULKA_DEFINE_CLASS(TTextElement, kUnit) {
  b.String<&TTextElement::Text, &TTextElement::Text>("Text");
}

SULKA_DEFINE_CLASS(TPolyElement, kUnit) {
  using C = TPolyElement;
  b.Integer<&C::GetCoordsCount>("CoordsCount").Never();
  b.Float<&C::GetLength>("Length").Never();
  b.Float<&C::GetLastLength>("LastLength").Never();
  b.Float<&C::GetArea>("Area").Never();
  b.Boolean<nullptr, &C::SetRecalculateLabelProps>("RecalculateLabelProps").Never();
}

SULKA_DEFINE_CLASS(TPolyLineElement, kUnit) {}

SULKA_DEFINE_CLASS(TMultiPolyLineElement, kUnit) {
  using C = TMultiPolyLineElement;
  b.String<&C::GetLinesOriginesHex, &C::SetLinesOriginesHex>("LinesOriginesHex");
}

SULKA_DEFINE_CLASS(TAreaElement, kUnit) {
  using C = TAreaElement;
  b.Object<TRectEntity, &C::GetHoles, &C::SetHolesEntity>("Holes");
  b.Boolean<&C::GetIsHole, &C::SetIsHole>("IsHole");
  b.Object<TAreaElement, &C::GetHoleOwnerArea>("HoleOwnerArea").Never();
  b.Float<&C::GetWholeArea>("WholeArea").Never();
  b.Float<&C::GetSavedArea>("SavedArea").Never();
  b.Boolean<&C::GetSameFAI>("SameFAI").Never();
  b.Float<&C::GetFixedArea, &C::SetFixedArea>("FixedArea");
  b.Integer<&C::GetFixedAreaIndex, &C::SetFixedAreaIndex>("FixedAreaIndex", OrdType::UByte);
}

SULKA_DEFINE_CLASS(TMultiAreaElement, kUnit) {}

SULKA_DEFINE_CLASS(TPolyLineAreaElement, kUnit) {
  using C = TPolyLineAreaElement;
  b.String<&C::GetLinesOriginesHex, &C::SetLinesOriginesHex>("LinesOriginesHex");
}

SULKA_DEFINE_CLASS(THolesEntity, kUnit) {
  b.Object<TAreaElement, &THolesEntity::GetOwnerArea>("OwnerArea").Never();
}

SULKA_DEFINE_CLASS(TGeometryString, kUnit) {}
SULKA_DEFINE_CLASS(TPointString, kUnit) {}
SULKA_DEFINE_CLASS(TTextString, kUnit) {}
SULKA_DEFINE_CLASS(TPolyLineString, kUnit) {}
SULKA_DEFINE_CLASS(TAreaString, kUnit) {}

void RegisterGeometryClassModule() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TGeometry::StaticClass());
  RegisterElementClass(TPointElement::StaticClass());
  RegisterElementClass(TTextElement::StaticClass());
  RegisterElementClass(TPolyElement::StaticClass());
  RegisterElementClass(TPolyLineElement::StaticClass());
  RegisterElementClass(TMultiPolyLineElement::StaticClass());
  RegisterElementClass(TAreaElement::StaticClass());
  RegisterElementClass(TMultiAreaElement::StaticClass());
  RegisterElementClass(TPolyLineAreaElement::StaticClass());
  RegisterElementClass(THolesEntity::StaticClass());
  RegisterElementClass(TPointString::StaticClass());
  RegisterElementClass(TTextString::StaticClass());
  RegisterElementClass(TPolyLineString::StaticClass());
  RegisterElementClass(TAreaString::StaticClass());
}

// ---------------------------------------------------------------------------
// TGeometry

void TGeometry::OnPartSplit(TFenraMessage*&, bool&) {}

TGeometry* TGeometry::GetHitGeometry(double x, double y, double tolerance) {
  return IsHit(x, y, tolerance) ? this : nullptr;
}

void TGeometry::HandleMessage(TFenraMessage*& msg, bool& handled) {
  handled = false;
  TRectEntity::HandleMessage(msg, handled);
  if (msg && msg->Message == MessageCode::ElementSplit && !handled) OnPartSplit(msg, handled);
}

bool TGeometry::IsHitCoord(const TCoordinate* c, double tolerance) {
  return c && IsHit(c->GetX(), c->GetY(), tolerance);
}

bool TGeometry::IsHit(double x, double y, double tolerance) {
  return std::fabs(tolerance) > GeoMath::Distance(x, y, GetAbsRefX(), GetAbsRefY());
}

void TGeometry::SetRectangle(TRectangle* rect) {
  if (rect == &box_) return;
  if (!rect) {
    box_.Reset();
    return;
  }
  box_.Assign(rect);
  rect->Free();
}

bool TGeometry::HasNoPartOwnedBy(const TElement* e) const {
  for (const TElement* c : children_)
    if (c && c->Is<TGeometry>() && c->IsOwnedBy(e)) return false;
  return true;
}

void TPointElement::SetMinX(double x) {
  TGeometry::SetMinX(x);
  SetMaxX(x);
}

void TPointElement::SetMinY(double y) {
  TGeometry::SetMinY(y);
  SetMaxY(y);
}

bool TTextElement::IsHit(double x, double y, double) { return ContainsXY(x, y); }

// ---------------------------------------------------------------------------
// TPolyElement: the vertex store

namespace {
// A child that is a vertex: a coordinate that no other container holds.
TCoordinate* VertexOf(TElement* e) {
  TCoordinate* v = e ? e->As<TCoordinate>() : nullptr;
  return v && v->GetOwnersCount() == 0 ? v : nullptr;
}

// Whether a search by this class could answer a vertex.
bool MayBeVertexClass(const ElementClass& c) {
  return T2DCoordinate::StaticClass().InheritsFrom(c) || c.InheritsFrom(TCoordinate::StaticClass());
}
}  // namespace

bool TPolyElement::HasPendingVertices() const {
  for (const TElement* c : children_)
    if (c && c->Is<TCoordinate>()) return true;
  return false;
}

void TPolyElement::TakeVertex(size_t at, const TCoordinate& c) const {
  pts_.insert(pts_.begin() + static_cast<std::ptrdiff_t>(at), TPointRec{c.GetX(), c.GetY()});
  if (c.CS != 0 || !Tags().empty()) {
    if (Tags().empty()) Tags().assign(pts_.size() - 1, 0);
    Tags().insert(at, 1, c.CS);
  }
  const bool hasZ = c.Is<T3DCoordinate>();
  if (hasZ || !Heights().empty()) {
    if (Heights().empty()) Heights().assign(pts_.size() - 1, kNoZ);
    Heights().insert(at, 1, hasZ ? c.GetZ() : kNoZ);
  }
}

void TPolyElement::AdoptPendingVertices() const {
  if (!HoldsOwnVertices() || !HasPendingVertices()) return;
  auto& kids = const_cast<std::vector<TElement*>&>(children_);
  std::vector<TElement*> keep;
  std::vector<TElement*> taken;
  for (TElement* c : kids) {
    if (const TCoordinate* v = VertexOf(c)) {
      TakeVertex(pts_.size(), *v);
      taken.push_back(c);
    } else {
      keep.push_back(c);
    }
  }
  kids = std::move(keep);
  // A vertex listed twice gave its values twice but is freed once.
  std::sort(taken.begin(), taken.end());
  taken.erase(std::unique(taken.begin(), taken.end()), taken.end());
  for (TElement* c : taken) c->Free();
}

TCoordinate* TPolyElement::MakeVertex(size_t i) const {
  const TPointRec& p = pts_[i];
  TCoordinate* c = nullptr;
  if (i < Heights().size() && !std::isnan(Heights()[i]))
    c = new T3DCoordinate(p.X, p.Y, Heights()[i]);
  else
    c = new T2DCoordinate(p.X, p.Y);
  if (i < Tags().size()) c->CS = Tags()[i];
  return c;
}

void TPolyElement::MaterializeChildren() const {
  if (Mat() || !HoldsOwnVertices()) return;
  auto* self = const_cast<TPolyElement*>(this);
  auto& kids = self->children_;
  // The stored vertices come before those still waiting among the children,
  // as they would be taken in; the positions of the vertices do not change.
  std::vector<TElement*> list;
  list.reserve(pts_.size() + kids.size());
  for (size_t i = 0; i < pts_.size(); ++i) list.push_back(MakeVertex(i));
  std::vector<const TElement*> seen;
  for (TElement* c : kids) {
    const TCoordinate* v = VertexOf(c);
    if (v && std::find(seen.begin(), seen.end(), c) != seen.end()) {
      // A vertex listed twice is two vertices, and each element must be
      // freed once.
      TCoordinate* copy = v->Clone();
      copy->AddOwner(self);
      list.push_back(copy);
      continue;
    }
    if (v) seen.push_back(c);
    list.push_back(c);
  }
  for (size_t i = 0; i < pts_.size(); ++i) list[i]->AddOwner(self);
  kids = std::move(list);
  Tags().clear();
  Heights().clear();
  if (!side_) side_ = std::make_unique<VertexSide>();
  side_->materialized = true;
}

const std::vector<TCoordinate*>& TPolyElement::Vertices() const {
  VertexElements& mat = *Mat();
  if (mat.stale) {
    mat.list.clear();
    for (TElement* c : children_)
      if (TCoordinate* v = VertexOf(c)) mat.list.push_back(v);
    mat.stale = false;
  }
  return mat.list;
}

void TPolyElement::ChildListChanged() { VerticesChanged(); }

int TPolyElement::GetCoordsCount() const {
  if (Mat()) return static_cast<int>(Vertices().size());
  AdoptVertexChildren();
  return static_cast<int>(pts_.size());
}

bool TPolyElement::GetPointAt(int index, TPointRec& p) const {
  if (Mat()) {
    const auto& v = Vertices();
    if (index < 0 || static_cast<size_t>(index) >= v.size()) {
      p = {};
      return false;
    }
    const TCoordinate* c = v[static_cast<size_t>(index)];
    p = {c->GetX(), c->GetY()};
    return true;
  }
  AdoptVertexChildren();
  if (index < 0 || static_cast<size_t>(index) >= pts_.size()) {
    p = {};
    return false;
  }
  p = pts_[static_cast<size_t>(index)];
  return true;
}

std::span<const TPointRec> TPolyElement::MaterializedPoints() const {
  // The elements may have been edited since the last look.
  const auto& v = Vertices();
  pts_.resize(v.size());
  for (size_t i = 0; i < v.size(); ++i) pts_[i] = {v[i]->GetX(), v[i]->GetY()};
  return pts_;
}

void TPolyElement::GetPoints(std::vector<TPointRec>& out) const {
  out.clear();
  if (HoldsOwnVertices()) {
    const auto own = Points();
    out.assign(own.begin(), own.end());
    return;
  }
  const int n = GetCoordsCount();
  out.reserve(static_cast<size_t>(n));
  TPointRec p;
  for (int i = 0; i < n; ++i)
    if (GetPointAt(i, p)) out.push_back(p);
}

bool TPolyElement::GetPointDirected(int index, bool forward, TPointRec& p) const {
  const int n = GetCoordsCount();
  if (index < 0 || index >= n) {
    p = {};
    return false;
  }
  return GetPointAt(forward ? index : n - 1 - index, p);
}

void TPolyElement::GetXYDirected(int index, bool forward, double& x, double& y) const {
  TPointRec p;
  GetPointDirected(index, forward, p);
  x = p.X;
  y = p.Y;
}

double TPolyElement::GetCoordX(int index) const {
  TPointRec p;
  GetPointAt(index, p);
  return p.X;
}

double TPolyElement::GetCoordY(int index) const {
  TPointRec p;
  GetPointAt(index, p);
  return p.Y;
}

void TPolyElement::SetCoordX(int index, double v) {
  if (Mat()) {
    const auto& el = Vertices();
    if (index >= 0 && static_cast<size_t>(index) < el.size()) el[static_cast<size_t>(index)]->SetX(v);
    return;
  }
  AdoptVertexChildren();
  if (index >= 0 && static_cast<size_t>(index) < pts_.size()) pts_[static_cast<size_t>(index)].X = v;
}

void TPolyElement::SetCoordY(int index, double v) {
  if (Mat()) {
    const auto& el = Vertices();
    if (index >= 0 && static_cast<size_t>(index) < el.size()) el[static_cast<size_t>(index)]->SetY(v);
    return;
  }
  AdoptVertexChildren();
  if (index >= 0 && static_cast<size_t>(index) < pts_.size()) pts_[static_cast<size_t>(index)].Y = v;
}

double TPolyElement::GetCoordZ(int index) const {
  if (Mat()) {
    const auto& el = Vertices();
    if (index < 0 || static_cast<size_t>(index) >= el.size()) return -1;
    const TCoordinate* c = el[static_cast<size_t>(index)];
    return c->Is<T3DCoordinate>() ? c->GetZ() : -1;
  }
  AdoptVertexChildren();
  if (index < 0 || static_cast<size_t>(index) >= Heights().size()) return -1;
  const double z = Heights()[static_cast<size_t>(index)];
  return std::isnan(z) ? -1 : z;
}

uint8_t TPolyElement::GetCoordCS(int index) const {
  if (Mat()) {
    const auto& el = Vertices();
    return index >= 0 && static_cast<size_t>(index) < el.size() ? el[static_cast<size_t>(index)]->CS : 0;
  }
  AdoptVertexChildren();
  if (index < 0 || static_cast<size_t>(index) >= Tags().size()) return 0;
  return Tags()[static_cast<size_t>(index)];
}

void TPolyElement::SetCoordCS(int index, uint8_t cs) {
  if (Mat()) {
    const auto& el = Vertices();
    if (index >= 0 && static_cast<size_t>(index) < el.size()) el[static_cast<size_t>(index)]->CS = cs;
    return;
  }
  AdoptVertexChildren();
  if (index < 0 || static_cast<size_t>(index) >= pts_.size()) return;
  if (Tags().empty()) {
    if (cs == 0) return;
    Tags().assign(pts_.size(), 0);
  }
  Tags()[static_cast<size_t>(index)] = cs;
}

void TPolyElement::AddXY(double x, double y) {
  if (Mat()) {
    auto* c = new T2DCoordinate(x, y);
    TGeometry::SetNextElement(c);
    if (!Mat()->stale) Mat()->list.push_back(c);
    return;
  }
  AdoptVertexChildren();
  pts_.push_back({x, y});
  if (!Tags().empty()) Tags().push_back(0);
  if (!Heights().empty()) Heights().push_back(kNoZ);
}

void TPolyElement::AddXYZ(double x, double y, double z) {
  if (Mat()) {
    auto* c = new T3DCoordinate(x, y, z);
    TGeometry::SetNextElement(c);
    if (!Mat()->stale) Mat()->list.push_back(c);
    return;
  }
  AdoptVertexChildren();
  if (Heights().empty()) Heights().assign(pts_.size(), kNoZ);
  pts_.push_back({x, y});
  if (!Tags().empty()) Tags().push_back(0);
  Heights().push_back(z);
}

void TPolyElement::InsertXY(int index, double x, double y) {
  if (Mat()) {
    const auto& el = Vertices();
    if (index < 0 || static_cast<size_t>(index) > el.size()) return;
    // Before the vertex now at the index, or after the last one.
    int at = static_cast<int>(children_.size());
    if (static_cast<size_t>(index) < el.size())
      at = TGeometry::IndexOf(el[static_cast<size_t>(index)]);
    else if (!el.empty())
      at = TGeometry::IndexOf(el.back()) + 1;
    TGeometry::InsertElement(at, new T2DCoordinate(x, y));
    VerticesChanged();
    return;
  }
  AdoptVertexChildren();
  if (index < 0 || static_cast<size_t>(index) > pts_.size()) return;
  const auto at = static_cast<std::ptrdiff_t>(index);
  pts_.insert(pts_.begin() + at, TPointRec{x, y});
  if (!Tags().empty()) Tags().insert(at, 1, 0);
  if (!Heights().empty()) Heights().insert(at, 1, kNoZ);
}

void TPolyElement::DeleteCoord(int index) {
  if (Mat()) {
    const auto& el = Vertices();
    if (index < 0 || static_cast<size_t>(index) >= el.size()) return;
    TGeometry::FreeElement(el[static_cast<size_t>(index)]);
    VerticesChanged();
    return;
  }
  AdoptVertexChildren();
  if (index < 0 || static_cast<size_t>(index) >= pts_.size()) return;
  const auto at = static_cast<std::ptrdiff_t>(index);
  pts_.erase(pts_.begin() + at);
  if (!Tags().empty()) Tags().erase(at, at + 1);
  if (!Heights().empty()) Heights().erase(at, at + 1);
}

void TPolyElement::KeepCoords(const std::vector<char>& keep) {
  AdoptVertexChildren();
  if (Mat()) {
    for (int i = static_cast<int>(std::min(keep.size(), Vertices().size())) - 1; i >= 0; --i)
      if (!keep[size_t(i)]) DeleteCoord(i);
    return;
  }
  size_t to = 0;
  for (size_t from = 0; from < pts_.size(); ++from) {
    if (from < keep.size() && !keep[from]) continue;
    pts_[to] = pts_[from];
    if (!Tags().empty()) Tags()[to] = Tags()[from];
    if (!Heights().empty()) Heights()[to] = Heights()[from];
    ++to;
  }
  pts_.resize(to);
  if (!Tags().empty()) Tags().resize(to);
  if (!Heights().empty()) Heights().resize(to);
}

void TPolyElement::ReplaceCoords(int first, int count, std::span<const TPointRec> points) {
  if (!HoldsOwnVertices()) return;
  AdoptVertexChildren();
  const int n = GetCoordsCount();
  if (first < 0 || count < 0 || count > n - first) return;
  if (Mat()) {
    for (int i = first + count; i-- > first;) DeleteCoord(i);
    int at = first;
    for (const TPointRec& p : points) InsertXY(at++, p.X, p.Y);
    return;
  }
  const auto from = static_cast<std::ptrdiff_t>(first);
  const auto to = from + count;
  pts_.erase(pts_.begin() + from, pts_.begin() + to);
  pts_.insert(pts_.begin() + from, points.begin(), points.end());
  if (!Tags().empty()) {
    Tags().erase(from, to);
    Tags().insert(from, points.size(), 0);
  }
  if (!Heights().empty()) {
    Heights().erase(from, to);
    Heights().insert(from, points.size(), kNoZ);
  }
}

TCoordinate* TPolyElement::CreateCoord(int index) const {
  TPointRec p;
  if (!GetPointAt(index, p)) return nullptr;
  if (!HoldsOwnVertices()) return new T2DCoordinate(p.X, p.Y);
  if (Mat()) return Vertices()[static_cast<size_t>(index)]->Clone();
  return MakeVertex(static_cast<size_t>(index));
}

Owned<TCoordinate> TPolyElement::GetCoordDirected(int index, bool forward) const {
  const int n = GetCoordsCount();
  if (index < 0 || index >= n) return nullptr;
  return Owned<TCoordinate>(CreateCoord(forward ? index : n - 1 - index));
}

void TPolyElement::AppendCoords(TPolyElement* source, bool forward) {
  if (!source || source == this) return;
  AdoptVertexChildren();
  const int n = source->GetCoordsCount();
  for (int j = 0; j < n; ++j) {
    const int i = forward ? j : n - 1 - j;
    TPointRec p;
    source->GetPointAt(i, p);
    const double z = source->GetCoordZ(i);
    if (source->HoldsOwnVertices() && z != -1)
      AddXYZ(p.X, p.Y, z);
    else
      AddXY(p.X, p.Y);
    SetCoordCS(GetCoordsCount() - 1, source->GetCoordCS(i));
  }
}

size_t TPolyElement::VertexStoreBytes() const {
  return pts_.capacity() * sizeof(TPointRec) + Tags().capacity() * sizeof(uint8_t) + Heights().capacity() * sizeof(double);
}

// ---------------------------------------------------------------------------
// TPolyElement: the vertices as children. Until they are elements the
// stored vertices stand before the children the list holds.

int TPolyElement::GetCount() const {
  if (Mat() || !HoldsOwnVertices()) return TGeometry::GetCount();
  return static_cast<int>(pts_.size() + children_.size());
}

TElement* TPolyElement::GetElement(int index) const {
  MaterializeChildren();
  return TGeometry::GetElement(index);
}

void TPolyElement::PutElement(int index, TElement* e) {
  MaterializeChildren();
  TGeometry::PutElement(index, e);
  VerticesChanged();
}

int TPolyElement::IndexOf(const TElement* e) const {
  const int k = TGeometry::IndexOf(e);
  if (k < 0 || Mat() || !HoldsOwnVertices()) return k;
  return k + static_cast<int>(pts_.size());
}

TElement* TPolyElement::FindElementByClass(const ElementClass& c) const {
  if (MayBeVertexClass(c)) MaterializeChildren();
  return TGeometry::FindElementByClass(c);
}

TElement* TPolyElement::FindElementByName(std::string_view name) const {
  // A vertex is named by its class.
  if (SameTextUpper(name, T2DCoordinate::StaticClass().Name) || SameTextUpper(name, T3DCoordinate::StaticClass().Name))
    MaterializeChildren();
  return TGeometry::FindElementByName(name);
}

void TPolyElement::SetNextElement(TElement* e) {
  TGeometry::SetNextElement(e);
  VerticesChanged();
}

void TPolyElement::InsertElement(int index, TElement* e) {
  MaterializeChildren();
  TGeometry::InsertElement(index, e);
  VerticesChanged();
}

void TPolyElement::SetElementToRemove(TElement* e) {
  TGeometry::SetElementToRemove(e);
  VerticesChanged();
}

void TPolyElement::DeleteElement(int index) {
  MaterializeChildren();
  TGeometry::DeleteElement(index);
  VerticesChanged();
}

void TPolyElement::FreeElement(TElement* e) {
  TGeometry::FreeElement(e);
  VerticesChanged();
}

void TPolyElement::FreeElementAt(int index) {
  MaterializeChildren();
  TGeometry::FreeElementAt(index);
  VerticesChanged();
}

TElement* TPolyElement::CreateEnvelope() {
  TElement* env = TGeometry::CreateEnvelope();
  auto* g = env ? env->As<TPolyElement>() : nullptr;
  if (g && g != this && HoldsOwnVertices() && !Mat()) {
    // Before the children the copy was given, as here.
    g->pts_ = pts_;
    g->Tags() = Tags();
    g->Heights() = Heights();
  }
  return env;
}

void TPolyElement::FreeAll() {
  // The stored vertices are children too.
  pts_.clear();
  Tags().clear();
  Heights().clear();
  TGeometry::FreeAll();
  VerticesChanged();
}

// ---------------------------------------------------------------------------
// TPolyElement: measures

double TPolyElement::GetLength() const {
  std::vector<TPointRec> scratch;
  return OpenLength(ChainOf(*this, scratch));
}

double TPolyElement::GetLastLength() const {
  const int n = GetCoordsCount();
  if (n < 2) return 0;
  TPointRec a, b;
  GetPointAt(n - 2, a);
  GetPointAt(n - 1, b);
  return GeoMath::Distance(a.X, a.Y, b.X, b.Y);
}

TAreaValue TPolyElement::CalculateArea() const {
  std::vector<TPointRec> scratch;
  return RingArea(ChainOf(*this, scratch), this);
}

double TPolyElement::GetArea() const {
  const TAreaValue a = CalculateArea();
  return a.Valid ? a.Value : std::numeric_limits<double>::quiet_NaN();
}

double TPolyElement::SignedAreaDirected(bool forward) const {
  std::vector<TPointRec> scratch;
  const auto pts = ChainOf(*this, scratch);
  const size_t n = pts.size();
  if (n < 2) return 0;
  double sum = 0;
  for (size_t k = 1; k < n; ++k) {
    const TPointRec& prev = forward ? pts[k - 1] : pts[n - k];
    const TPointRec& cur = forward ? pts[k] : pts[n - 1 - k];
    sum += (cur.X - prev.X) * (prev.Y + cur.Y);
  }
  return sum / 2;
}

void TPolyElement::RecalculateBoundsFromCoords() {
  SetMinX(kEmptyBoxBound);
  SetMinY(kEmptyBoxBound);
  SetMaxX(-kEmptyBoxBound);
  SetMaxY(-kEmptyBoxBound);
  std::vector<TPointRec> scratch;
  TRectangle* r = GetRectangle();
  for (const TPointRec& p : ChainOf(*this, scratch)) r->ExtendByXY(p.X, p.Y);
}

void TPolyElement::PointAtLength(double length, double& x, double& y, double& angle) const {
  x = y = angle = 0;
  std::vector<TPointRec> scratch;
  const auto pts = ChainOf(*this, scratch);
  if (pts.empty()) return;
  if (pts.size() == 1 || length >= GetLength()) {
    x = pts.back().X;
    y = pts.back().Y;
    return;
  }
  // A ring's closing side is part of the way round it.
  const size_t segments = IsClosedRing() ? pts.size() : pts.size() - 1;
  double walked = 0;
  for (size_t i = 0; i < segments; ++i) {
    const TPointRec& a = pts[i];
    const TPointRec& b = pts[(i + 1) % pts.size()];
    const double seg = GeoMath::Distance(a.X, a.Y, b.X, b.Y);
    if (length < walked + seg) {
      GeoMath::PointTowardAtDistance(x, y, a.X, a.Y, b.X, b.Y, length - walked, 0);
      angle = GeoMath::VectorAngle(b.X - a.X, b.Y - a.Y) + GeoMath::kPi / 2;
      return;
    }
    walked += seg;
  }
  x = pts.back().X;
  y = pts.back().Y;
}

void TPolyElement::UpdateLabelPoint() {
  double x = 0, y = 0, angle = 0;
  PointAtLength(GetLength() / 2, x, y, angle);
  SetAbsRefX(x);
  SetAbsRefY(y);
  Angle = angle;
}

// ---------------------------------------------------------------------------
// TPolyElement: the vertices as elements

void TPolyElement::ExtendByChildren() {
  // Vertex elements extend the box as children.
  if (!Mat()) {
    AdoptVertexChildren();
    TRectangle* r = GetRectangle();
    for (const TPointRec& p : pts_) r->ExtendByXY(p.X, p.Y);
  }
  TGeometry::ExtendByChildren();
}

void TPolyElement::MarkContents() {
  // The object-file writer marks what it writes: the vertices go out as
  // coordinate children, one record each, and come back into the store on
  // their next use. Vertices that are elements already are written as such.
  if (HoldsOwnVertices() && !Mat()) {
    AdoptVertexChildren();
    std::vector<TElement*> made;
    made.reserve(pts_.size() + children_.size());
    for (size_t i = 0; i < pts_.size(); ++i) made.push_back(MakeVertex(i));
    pts_.clear();
    pts_.shrink_to_fit();
    Tags().clear();
    Heights().clear();
    for (TElement* c : made) c->AddOwner(this);
    // Before the other children, where the stored vertices stand.
    made.insert(made.end(), children_.begin(), children_.end());
    children_ = std::move(made);
  }
  TGeometry::MarkContents();
}

int32_t TPolyElement::GetSize() const {
  return TGeometry::GetSize() + static_cast<int32_t>(std::min<size_t>(VertexStoreBytes(), INT32_MAX / 2));
}

// ---------------------------------------------------------------------------
// TPolyLineElement

namespace {
// The pool of vertex stores of the size (16 .. kPooledVertexBytes, a
// multiple of 16); never destroyed, as the lines.
BlockPool& VertexPool(size_t bytes) {
  static BlockPool* const* pools = [] {
    static BlockPool* list[kPooledVertexBytes / 16];
    for (size_t i = 0; i < kPooledVertexBytes / 16; ++i) list[i] = new BlockPool((i + 1) * 16);
    return list;
  }();
  return *pools[bytes / 16 - 1];
}
}  // namespace

void* TakeVertexBlock(size_t bytes) {
  if (kPooledElements && bytes > 0 && bytes <= kPooledVertexBytes) return VertexPool((bytes + 15) & ~size_t(15)).Take(bytes);
  return ::operator new(bytes);
}

void GiveVertexBlock(void* p, size_t bytes) {
  if (kPooledElements && bytes > 0 && bytes <= kPooledVertexBytes)
    VertexPool((bytes + 15) & ~size_t(15)).Give(p);
  else
    ::operator delete(p);
}

// A class derived later that is larger than the pool's blocks (the
// multi-line) takes its block from the heap.
void* TPolyLineElement::operator new(size_t size) { return TakeBlock(PoolOf<TPolyLineElement>(), size); }
void TPolyLineElement::operator delete(void* p, size_t size) { GiveBlock(PoolOf<TPolyLineElement>(), p, size); }

bool TPolyLineElement::MeetsRect(double minX, double minY, double maxX, double maxY) {
  std::vector<TPointRec> scratch;
  const auto pts = ChainOf(*this, scratch);
  if (pts.size() < 2) return false;
  for (size_t i = 1; i < pts.size(); ++i) {
    double x1 = pts[i - 1].X, x2 = pts[i].X, y1 = pts[i - 1].Y, y2 = pts[i].Y;
    GeoMath::OrderPair(x1, x2);
    GeoMath::OrderPair(y1, y2);
    if (x2 >= minX && x1 <= maxX && y2 >= minY && y1 <= maxY) return true;
  }
  return false;
}

bool TPolyLineElement::IsHit(double x, double y, double tolerance) {
  std::vector<TPointRec> scratch;
  const auto pts = ChainOf(*this, scratch);
  for (const TPointRec& p : pts)
    if (GeoMath::PointsNear(p.X, p.Y, x, y, tolerance)) return true;
  for (size_t i = 1; i < pts.size(); ++i) {
    bool inSegment = false;
    double fx = 0, fy = 0, d = 0;
    GeoMath::PointSegmentDistance(x, y, pts[i - 1].X, pts[i - 1].Y, pts[i].X, pts[i].Y, inSegment, fx, fy, d);
    if (inSegment && d < tolerance) return true;
  }
  return false;
}

// ---------------------------------------------------------------------------
// Origin bits

bool TLineOrigins::Get(int index) const {
  if (index < 0) return false;
  const auto byte = static_cast<size_t>(index) / 8;
  if (byte >= bytes_.size()) return false;
  return (static_cast<unsigned char>(bytes_[byte]) >> (index % 8)) & 1;
}

void TLineOrigins::Set(int index, bool value) {
  if (index < 0) return;
  const auto byte = static_cast<size_t>(index) / 8;
  if (byte >= bytes_.size()) bytes_.resize(byte + 1, '\0');
  auto bits = static_cast<unsigned char>(bytes_[byte]);
  const auto mask = static_cast<unsigned char>(1u << (index % 8));
  bits = value ? (bits | mask) : (bits & ~mask);
  bytes_[byte] = static_cast<char>(bits);
}

void TLineOrigins::InsertAt(int index, int lastIndex) {
  if (bytes_.empty() || index < 0) return;
  for (int d = lastIndex; d >= index; --d) Set(d + 1, Get(d));
}

void TLineOrigins::RemoveAt(int index, int lastIndex) {
  if (bytes_.empty() || index < 0) return;
  for (int i = index + 1; i <= lastIndex; ++i) Set(i - 1, Get(i));
}

std::string TLineOrigins::Hex() const {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string s;
  s.reserve(bytes_.size() * 2);
  for (char c : bytes_) {
    const auto b = static_cast<unsigned char>(c);
    s += kDigits[b >> 4];
    s += kDigits[b & 15];
  }
  return s;
}

void TLineOrigins::SetHex(std::string_view hex) {
  // A character that is no hexadecimal digit counts as 0.
  auto digit = [](char c) -> unsigned {
    if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
    if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
    if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
    return 0;
  };
  bytes_.clear();
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes_ += static_cast<char>(digit(hex[i]) * 16 + digit(hex[i + 1]));
}

// ---------------------------------------------------------------------------
// TMultiPolyLineElement

bool TMultiPolyLineElement::HasLineWithOrigin(const TElement* line, bool origin) const {
  const int k = LineOf(line) ? IndexOf(line) : -1;
  return k >= 0 && GetLineOrigin(k) == origin;
}

void TMultiPolyLineElement::AddLine(TPolyLineElement* line, bool origin) {
  if (!line) return;
  AddElement(line);
  SetLineOrigin(GetLastIndex(), origin);
}

void TMultiPolyLineElement::InsertLine(int index, TPolyLineElement* line, bool origin) {
  InsertLineImpl(*this, origins_, index, line, origin);
}

int TMultiPolyLineElement::GetCoordsCount() const { return ChainCount(*this); }

bool TMultiPolyLineElement::GetPointAt(int index, TPointRec& p) const {
  return ChainPointAt(*this, origins_, index, p);
}

void TMultiPolyLineElement::GetPoints(std::vector<TPointRec>& out) const {
  out.clear();
  // One block of the chain's size instead of one for every doubling.
  out.reserve(static_cast<size_t>(ChainCount(*this)));
  WalkChain(*this, origins_, [&](const TPointRec& p) {
    out.push_back(p);
    return true;
  });
}

double TMultiPolyLineElement::GetLength() const {
  double sum = 0;
  for (const TElement* e : children_)
    if (const TPolyLineElement* line = LineOf(e)) sum += line->GetLength();
  return sum;
}

void TMultiPolyLineElement::AppendCoords(TPolyElement* source, bool forward) {
  if (auto* line = source ? source->As<TPolyLineElement>() : nullptr) AddLine(line, forward);
}

void TMultiPolyLineElement::SetElementToRemove(TElement* e) {
  RemoveLineBit(*this, origins_, e);
  TPolyLineElement::SetElementToRemove(e);
}

// Every way a member leaves the list moves the bits above it down; the
// member is out of the list before its own destruction asks for removal.
void TMultiPolyLineElement::DeleteElement(int index) {
  if (index >= 0 && index < GetCount()) RemoveLineBit(*this, origins_, children_[static_cast<size_t>(index)]);
  TPolyLineElement::DeleteElement(index);
}

void TMultiPolyLineElement::FreeElement(TElement* e) {
  RemoveLineBit(*this, origins_, e);
  TPolyLineElement::FreeElement(e);
}

void TMultiPolyLineElement::FreeElementAt(int index) {
  if (index >= 0 && index < GetCount()) RemoveLineBit(*this, origins_, children_[static_cast<size_t>(index)]);
  TPolyLineElement::FreeElementAt(index);
}

bool TMultiPolyLineElement::IsHit(double x, double y, double tolerance) {
  for (TElement* e : children_)
    if (auto* g = e ? e->As<TGeometry>() : nullptr; g && g->IsHit(x, y, tolerance)) return true;
  return false;
}

void TMultiPolyLineElement::OnPartSplit(TFenraMessage*& msg, bool&) { InsertSplitPart(*this, msg); }

TGeometry* TMultiPolyLineElement::GetHitGeometry(double x, double y, double tolerance) {
  for (TElement* e : children_)
    if (auto* g = e ? e->As<TPolyElement>() : nullptr)
      if (TGeometry* hit = g->GetHitGeometry(x, y, tolerance)) return hit;
  return nullptr;
}

// ---------------------------------------------------------------------------
// TAreaElement

TAreaValue TAreaElement::CalculateWholeArea() const {
  std::vector<TPointRec> scratch;
  const TAreaValue a = RingArea(ChainOf(*this, scratch), this);
  if (a.Valid) savedArea_ = a.Value;
  return a;
}

double TAreaElement::GetWholeArea() const {
  const TAreaValue a = CalculateWholeArea();
  return a.Valid ? a.Value : std::numeric_limits<double>::quiet_NaN();
}

TAreaValue TAreaElement::CalculateArea() const {
  TAreaValue whole = CalculateWholeArea();
  if (!whole.Valid) return whole;
  double holes = 0;
  if (const THolesEntity* h = GetHoles())
    for (const TElement* e : h->Children())
      if (const auto* hole = e ? e->As<TAreaElement>() : nullptr) {
        const TAreaValue a = hole->CalculateWholeArea();
        if (!a.Valid) return a;
        holes += std::fabs(a.Value);
      }
  // The holes shrink the area whichever way the outer ring runs; its sign
  // still tells the orientation.
  whole.Value = whole.Value < 0 ? whole.Value + holes : whole.Value - holes;
  return whole;
}

double TAreaElement::GetLength() const {
  std::vector<TPointRec> scratch;
  const auto pts = ChainOf(*this, scratch);
  double sum = OpenLength(pts);
  if (pts.size() > 1) sum += GeoMath::Distance(pts.back().X, pts.back().Y, pts.front().X, pts.front().Y);
  return sum;
}

bool TAreaElement::IsPointInRing(double x, double y) const {
  std::vector<TPointRec> scratch;
  return ClipMath::PointInRing(ChainOf(*this, scratch), x, y);
}

THolesEntity* TAreaElement::GetHoles() const { return holes_.get(); }

void TAreaElement::SetHolesEntity(TRectEntity* value) {
  auto* h = value ? value->As<THolesEntity>() : nullptr;
  if (value && !h) return;
  THolesEntity* old = holes_.get();
  if (h == old) return;
  holes_ = h;
  if (old) {
    // The area owns its container: one no other area holds goes with it.
    old->RemoveOwner(this);
    if (old->GetOwnersCount() == 0) old->Free();
  }
  if (h) {
    if (!h->IsOwnedBy(this)) h->AddOwner(this);
    h->SetOwnerArea(this);
  }
}

void TAreaElement::AddHole(TAreaElement* hole) {
  if (!hole || hole == this) return;
  if (!GetHoles()) SetHolesEntity(new THolesEntity());
  GetHoles()->AddElement(hole);
  hole->SetIsHole(true);
}

TAreaElement* TAreaElement::FindHoleAt(double x, double y) const {
  const THolesEntity* h = GetHoles();
  if (!h) return nullptr;
  for (TElement* e : h->Children())
    if (auto* hole = e ? e->As<TAreaElement>() : nullptr)
      if (hole->ContainsXY(x, y) && hole->IsPointInRing(x, y)) return hole;
  return nullptr;
}

bool TAreaElement::IsPointInside(double x, double y) const { return IsPointInRing(x, y) && !FindHoleAt(x, y); }

TAreaElement* TAreaElement::GetHoleOwnerArea() const {
  if (!GetIsHole()) return nullptr;
  auto* self = const_cast<TAreaElement*>(this);
  auto* holes = static_cast<THolesEntity*>(self->FindOwnerByClass(THolesEntity::StaticClass()));
  return holes ? holes->GetOwnerArea() : nullptr;
}

bool TAreaElement::IsHit(double x, double y, double tolerance) {
  return ContainsRect(x - tolerance, y - tolerance, x + tolerance, y + tolerance) && IsPointInside(x, y);
}

void TAreaElement::MarkContents() {
  TPolyElement::MarkContents();
  // The container is no child of the area: marked -2, the writer puts it
  // nested inside the area's record.
  if (THolesEntity* h = GetHoles()) {
    h->Mark();
    h->ID = -2;
  }
}

int32_t TAreaElement::GetSize() const {
  int32_t size = TPolyElement::GetSize();
  if (const THolesEntity* h = GetHoles()) size += h->GetSize();
  return size;
}

void TAreaElement::Destroying() {
  SetHolesEntity(nullptr);
  TPolyElement::Destroying();
}

// ---------------------------------------------------------------------------
// TMultiAreaElement

TElement* TMultiAreaElement::GetPart(int index) const {
  if (index < 0 || index >= static_cast<int>(children_.size())) return nullptr;
  return children_[static_cast<size_t>(index)];
}

double TMultiAreaElement::GetFixedArea() const {
  double sum = 0;
  for (const TElement* e : children_)
    if (const auto* a = e ? e->As<TAreaElement>() : nullptr) sum += a->GetFixedArea();
  return sum;
}

uint8_t TMultiAreaElement::GetFixedAreaIndex() const {
  const auto* a = children_.empty() || !children_[0] ? nullptr : children_[0]->As<TAreaElement>();
  return a ? a->GetFixedAreaIndex() : 0;
}

bool TMultiAreaElement::GetSameFAI() const {
  const uint8_t first = GetFixedAreaIndex();
  for (const TElement* e : children_)
    if (const auto* a = e ? e->As<TAreaElement>() : nullptr; a && a->GetFixedAreaIndex() != first) return false;
  return true;
}

TAreaValue TMultiAreaElement::CalculateArea() const {
  TAreaValue sum;
  for (const TElement* e : children_)
    if (const auto* part = e ? e->As<TPolyElement>() : nullptr) {
      const TAreaValue a = part->CalculateArea();
      if (!a.Valid) return a;
      sum.Value += a.Value;
    }
  return sum;
}

bool TMultiAreaElement::IsHit(double x, double y, double tolerance) {
  if (!ContainsRect(x - tolerance, y - tolerance, x + tolerance, y + tolerance)) return false;
  for (TElement* e : children_)
    if (auto* g = e ? e->As<TGeometry>() : nullptr; g && g->IsHit(x, y, tolerance)) return true;
  return false;
}

TGeometry* TMultiAreaElement::GetHitGeometry(double x, double y, double tolerance) {
  for (TElement* e : children_)
    if (auto* g = e ? e->As<TGeometry>() : nullptr)
      if (TGeometry* hit = g->GetHitGeometry(x, y, tolerance)) return hit;
  return nullptr;
}

// ---------------------------------------------------------------------------
// TPolyLineAreaElement

bool TPolyLineAreaElement::HasLineWithOrigin(const TElement* line, bool origin) const {
  const int k = LineOf(line) ? IndexOf(line) : -1;
  return k >= 0 && GetLineOrigin(k) == origin;
}

void TPolyLineAreaElement::AddLine(TPolyLineElement* line, bool origin) {
  if (!line) return;
  AddElement(line);
  SetLineOrigin(GetLastIndex(), origin);
}

void TPolyLineAreaElement::InsertLine(int index, TPolyLineElement* line, bool origin) {
  InsertLineImpl(*this, origins_, index, line, origin);
}

int TPolyLineAreaElement::GetCoordsCount() const { return ChainCount(*this); }

bool TPolyLineAreaElement::GetPointAt(int index, TPointRec& p) const {
  return ChainPointAt(*this, origins_, index, p);
}

void TPolyLineAreaElement::GetPoints(std::vector<TPointRec>& out) const {
  out.clear();
  // One block of the chain's size instead of one for every doubling.
  out.reserve(static_cast<size_t>(ChainCount(*this)));
  WalkChain(*this, origins_, [&](const TPointRec& p) {
    out.push_back(p);
    return true;
  });
}

void TPolyLineAreaElement::AppendCoords(TPolyElement* source, bool forward) {
  if (auto* line = source ? source->As<TPolyLineElement>() : nullptr) AddLine(line, forward);
}

void TPolyLineAreaElement::SetElementToRemove(TElement* e) {
  RemoveLineBit(*this, origins_, e);
  TAreaElement::SetElementToRemove(e);
}

// Every way a member leaves the list moves the bits above it down; the
// member is out of the list before its own destruction asks for removal.
void TPolyLineAreaElement::DeleteElement(int index) {
  if (index >= 0 && index < GetCount()) RemoveLineBit(*this, origins_, children_[static_cast<size_t>(index)]);
  TAreaElement::DeleteElement(index);
}

void TPolyLineAreaElement::FreeElement(TElement* e) {
  RemoveLineBit(*this, origins_, e);
  TAreaElement::FreeElement(e);
}

void TPolyLineAreaElement::FreeElementAt(int index) {
  if (index >= 0 && index < GetCount()) RemoveLineBit(*this, origins_, children_[static_cast<size_t>(index)]);
  TAreaElement::FreeElementAt(index);
}

bool TPolyLineAreaElement::IsHit(double x, double y, double tolerance) {
  return ContainsRect(x - tolerance, y - tolerance, x + tolerance, y + tolerance) && IsPointInside(x, y);
}

void TPolyLineAreaElement::OnPartSplit(TFenraMessage*& msg, bool&) { InsertSplitPart(*this, msg); }

bool TPolyLineAreaElement::IsPointInRing(double x, double y) const {
  // The ring the plain area would get, without building that area. A
  // finder asks this once per label point: the ring is gathered into the
  // thread's buffer, since a vector made per call cost more than the test.
  thread_local std::vector<TPointRec> ring;
  ring.clear();
  bool first = true;
  for (size_t i = 0; i < children_.size(); ++i) {
    const TPolyLineElement* line = LineOf(children_[i]);
    if (!line) continue;
    const bool forward = GetLineOrigin(static_cast<int>(i));
    const int n = line->GetCoordsCount();
    TPointRec p;
    for (int j = first ? 0 : 1; j < n; ++j) {
      line->GetPointDirected(j, forward, p);
      ring.push_back(p);
    }
    first = false;
  }
  return ClipMath::PointInRing(ring, x, y);
}

TAreaElement* TPolyLineAreaElement::BuildArea(bool withFixedValues) const {
  auto* area = new TAreaElement();
  bool first = true;
  for (size_t i = 0; i < children_.size(); ++i) {
    const TPolyLineElement* line = LineOf(children_[i]);
    if (!line) continue;
    const bool forward = GetLineOrigin(static_cast<int>(i));
    const int n = line->GetCoordsCount();
    // Later members start where the previous one ended.
    for (int j = first ? 0 : 1; j < n; ++j) {
      const int at = forward ? j : n - 1 - j;
      TPointRec p;
      line->GetPointAt(at, p);
      const double z = line->GetCoordZ(at);
      if (z != -1)
        area->AddXYZ(p.X, p.Y, z);
      else
        area->AddXY(p.X, p.Y);
      area->SetCoordCS(area->GetCoordsCount() - 1, line->GetCoordCS(at));
    }
    first = false;
  }
  area->SetRectangle(GetRectangle()->Clone());
  area->GetRefPoint()->SetX(GetRelRefX());
  area->GetRefPoint()->SetY(GetRelRefY());
  if (withFixedValues) {
    area->SetFixedArea(TAreaElement::GetFixedArea());
    area->SetFixedAreaIndex(TAreaElement::GetFixedAreaIndex());
  }
  if (const THolesEntity* h = GetHoles())
    for (const TElement* e : h->Children())
      if (const auto* hole = e ? e->As<TPolyLineAreaElement>() : nullptr) area->AddHole(hole->BuildArea(false));
  return area;
}

TAreaElement* TPolyLineAreaElement::CreateAreaElement() const { return BuildArea(true); }

// ---------------------------------------------------------------------------
// TGeometryString

void TGeometryString::OnPartSplit(TFenraMessage*& msg, bool&) {
  if (TElement* part = msg ? msg->GetData() : nullptr) SetNextElement(part);
}

}  // namespace sulka
