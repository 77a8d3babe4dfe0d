/*
 * Implements the axis-parallel box, the container entity that owns one together with a reference
 * point, and the records that expose their properties by name. Elements reach the box through
 * UpdateByElement(), which stretches it by a vertex or by another entity's box. Box and point are
 * made on first use and freed in ChildrenFreed(). The point is stored as fractions, so its
 * absolute place is worked out on each read; a setter either moves the box to keep that place or
 * rewrites the fraction to keep the box.
 */
#include "geometry/rectentity.h"
#include "core/elements/classbuilder.h"

#include <algorithm>
#include <cmath>

#include "core/elements/catalogue.h"
#include "core/elements/filer.h"
#include "core/base/text.h"

namespace sulka {

namespace {
const char* const kUnit = "G_RectEntity";

// The extent a zero-sized box reports, so that fractions of it stay defined.
constexpr double kMinExtent = 0.00001;
// Extents below this count as none when a position is turned into a fraction.
constexpr double kTinyExtent = 1e-20;

struct RefPositionPair {
  double fx;
  double fy;
};
// Indexed by the code itself, so the unused first entry must stay: code 3 gives (0, 1) and code 4
// gives (0.5, 0).
constexpr RefPositionPair kRefPositions[10] = {
    {0, 0},  // 0: unused
    {0, 0}, {0, 0.5}, {0, 1}, {0.5, 0}, {0.5, 0.5}, {0.5, 1}, {1, 0}, {1, 0.5}, {1, 1},
};

// Only an exact 0 is lifted. Negative extents pass through, so a caller that divides by the result
// still has to deal with them.
double Floored(double extent) { return extent == 0 ? kMinExtent : extent; }

bool AxisValid(double lo, double hi) {
  return lo <= hi && std::fabs(lo) < kEmptyBoxBound && std::fabs(hi) < kEmptyBoxBound;
}
}  // namespace

// ---------------------------------------------------------------------------
// Drawing attribute types

const EnumType& PenStyleType() {
  static const EnumType t{"TPenStyle",
                          {"psSolid", "psDash", "psDot", "psDashDot", "psDashDotDot", "psClear",
                           "psInsideFrame"}};
  return t;
}

const EnumType& BrushStyleType() {
  static const EnumType t{"TBrushStyle",
                          {"bsSolid", "bsClear", "bsHorizontal", "bsVertical", "bsFDiagonal",
                           "bsBDiagonal", "bsCross", "bsDiagCross"}};
  return t;
}

const EnumType& FontStyleType() {
  static const EnumType t{"TFontStyle", {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"}};
  return t;
}

// ---------------------------------------------------------------------------
// Class records

SULKA_DEFINE_CLASS(TRectangle, kUnit) {
  b.Float<&TRectangle::GetMinX, &TRectangle::SetMinX>("MinX");
  b.Float<&TRectangle::GetMinY, &TRectangle::SetMinY>("MinY");
  b.Float<&TRectangle::GetMaxX, &TRectangle::SetMaxX>("MaxX");
  b.Float<&TRectangle::GetMaxY, &TRectangle::SetMaxY>("MaxY");
  b.Float<&TRectangle::GetHeight, &TRectangle::SetHeight>("Height");
  b.Float<&TRectangle::GetWidth, &TRectangle::SetWidth>("Width");
}

SULKA_DEFINE_CLASS(TRectEntity, kUnit) {
  using C = TRectEntity;
  b.Integer<&C::Index, &C::Index>("Index");
  // The setters act on the box at once, so the order of assignment matters: SetMinX() leaves the
  // max where it is, Width measures from the min, and AbsRefX becomes a fraction of the width then
  // in force.
  b.Float<&C::GetMinX, &C::SetMinX>("MinX");
  b.Float<&C::GetMinY, &C::SetMinY>("MinY");
  b.Float<&C::GetMaxX, &C::SetMaxX>("MaxX").Never();
  b.Float<&C::GetMaxY, &C::SetMaxY>("MaxY").Never();
  b.Boolean<&C::GetIsValid>("IsValid").Never();
  b.Float<&C::GetWidth, &C::SetWidth>("Width");
  b.Float<&C::GetHeight, &C::SetHeight>("Height");
  b.Float<&C::GetCenterX>("CenterX").Never();
  b.Float<&C::GetCenterY>("CenterY").Never();
  b.Float<&C::GetX, &C::SetX>("X").Never();
  b.Float<&C::GetY, &C::SetY>("Y").Never();
  b.Float<&C::GetRelRefX, &C::SetRelRefX>("RelRefX").Never();
  b.Float<&C::GetRelRefY, &C::SetRelRefY>("RelRefY").Never();
  b.Float<&C::GetDeltaRefX, &C::SetDeltaRefX>("DeltaRefX").Never();
  b.Float<&C::GetDeltaRefY, &C::SetDeltaRefY>("DeltaRefY").Never();
  b.Float<&C::GetAbsRefX, &C::SetAbsRefX>("AbsRefX");
  b.Float<&C::GetAbsRefY, &C::SetAbsRefY>("AbsRefY");
  b.String<&C::GetHorizAllign, &C::SetHorizAllign>("HorizAllign").Never();
  b.String<&C::GetVertAllign, &C::SetVertAllign>("VertAllign").Never();
  b.Integer<&C::GetRefPosition, &C::SetRefPosition>("RefPosition", OrdType::UByte).Never();
  // The properties from here on have no getter: assigning one runs an action on the box.
  b.Float<nullptr, &C::SetDeltaX>("DeltaX").Never();
  b.Float<nullptr, &C::SetDeltaY>("DeltaY").Never();
  b.Boolean<nullptr, &C::SetUpdateNoReset>("UpdateNoReset").Never();
  b.Object<TElement, nullptr, &C::UpdateByElement>("UpdateByElement").Never();
}

SULKA_DEFINE_CLASS(TSelectedElement, kUnit) {
  b.String<&TSelectedElement::GetSelectName>("SelectName").Never();
}

SULKA_DEFINE_CLASS(TDrawRectangle, kUnit) {
  using C = TDrawRectangle;
  b.Integer<&C::PenColor, &C::PenColor>("PenColor");
  b.Enum<&C::PenStyle, &C::PenStyle>("PenStyle", PenStyleType());
  b.Float<&C::PenWidth, &C::PenWidth>("PenWidth");
  b.Integer<&C::BrushColor, &C::BrushColor>("BrushColor");
  b.Enum<&C::BrushStyle, &C::BrushStyle>("BrushStyle", BrushStyleType());
}

SULKA_DEFINE_CLASS(TText, kUnit) {
  using C = TText;
  b.String<&C::Text, &C::Text>("Text");
  b.Float<&C::Orientation, &C::Orientation>("Orientation");
  b.Integer<&C::Color, &C::Color>("Color");
  b.String<&C::FontName, &C::FontName>("FontName");
  b.SetOf<&C::FontStyle, &C::FontStyle>("FontStyle", FontStyleType());
  b.Integer<&C::Charset, &C::Charset>("Charset", OrdType::UByte);
}

void RegisterRectEntityModule() {
  static bool done = false;
  if (done) return;
  // Set before the registrations, so a repeated or nested call returns at once.
  done = true;
  RegisterElementClass(T2DCoordinate::StaticClass());
  RegisterElementClass(T3DCoordinate::StaticClass());
  RegisterElementClass(TRectangle::StaticClass());
  RegisterElementClass(TDrawRectangle::StaticClass());
  RegisterElementClass(TText::StaticClass());
  RegisterElementClass(TRectEntity::StaticClass());
  RegisterElementClass(TSelectedElement::StaticClass());
}

// ---------------------------------------------------------------------------
// TRectangle

TRectangle::TRectangle() = default;

TRectangle::TRectangle(double minX, double minY, double maxX, double maxY)
    : minX_(minX), minY_(minY), maxX_(maxX), maxY_(maxY) {}

TRectangle* TRectangle::Clone() const {
  auto* r = static_cast<TRectangle*>(ClassType().Create());
  if (r) r->Assign(this);
  return r;
}

void TRectangle::Assign(const TElement* source) {
  const auto* src = source ? source->As<TRectangle>() : nullptr;
  if (!src || src == this) return;
  SetMinX(src->GetMinX());
  SetMinY(src->GetMinY());
  SetMaxX(src->GetMaxX());
  SetMaxY(src->GetMaxY());
}

// Puts the mins at the upper bound and the maxes at the lower one, so the first point added
// replaces all four: extending by (3, 4) gives 3..3 and 4..4.
void TRectangle::Reset() {
  SetMinX(kEmptyBoxBound);
  SetMinY(kEmptyBoxBound);
  SetMaxX(-kEmptyBoxBound);
  SetMaxY(-kEmptyBoxBound);
}

void TRectangle::ExtendByCoordinate(const TCoordinate* c) {
  if (c) ExtendByXY(c->GetX(), c->GetY());
}

void TRectangle::ExtendByRectangle(const TRectangle* other) {
  // The corners of an empty box are the bounds themselves; adding them would stretch this box over
  // the whole range.
  if (!other || !other->IsValid()) return;
  ExtendByXY(other->GetMinX(), other->GetMinY());
  ExtendByXY(other->GetMaxX(), other->GetMaxY());
}

bool TRectangle::IsValid() const {
  // Every comparison has to hold, so a NaN corner makes the box invalid, while a point or a line,
  // with min equal to max, is valid.
  const double x1 = GetMinX(), y1 = GetMinY(), x2 = GetMaxX(), y2 = GetMaxY();
  return x1 <= x2 && y1 <= y2 && std::fabs(x1) < kEmptyBoxBound && std::fabs(y1) < kEmptyBoxBound &&
         std::fabs(x2) < kEmptyBoxBound && std::fabs(y2) < kEmptyBoxBound;
}

bool TRectangle::Intersects(const TRectangle& other) const {
  return GetMinX() <= other.GetMaxX() && GetMaxX() >= other.GetMinX() && GetMinY() <= other.GetMaxY() &&
         GetMaxY() >= other.GetMinY();
}

// Swaps the corners axis by axis, so 10..2 becomes 2..10. The empty box turns into the full range
// between the bounds, which IsValid() still rejects.
void TRectangle::Normalize() {
  if (GetMaxX() < GetMinX()) {
    const double t = GetMinX();
    SetMinX(GetMaxX());
    SetMaxX(t);
  }
  if (GetMaxY() < GetMinY()) {
    const double t = GetMinY();
    SetMinY(GetMaxY());
    SetMaxY(t);
  }
}

void TRectangle::GetCenter(double& x, double& y) const {
  x = GetMinX() + (GetMaxX() - GetMinX()) / 2;
  y = GetMinY() + (GetMaxY() - GetMinY()) / 2;
}

void TRectangle::GetRectWithMargin(TRectRec& rect) const {
  constexpr double kMargin = 10;
  rect.MinX = GetMinX() - kMargin;
  rect.MinY = GetMinY() - kMargin;
  rect.MaxX = GetMaxX() + kMargin;
  rect.MaxY = GetMaxY() + kMargin;
}

void TRectangle::Grow(double dw, double dh) {
  // Resizing moves only the max corner, so the shift by half the change has to follow to spread it
  // over both sides: 0..10 grown by 4 is first 0..14, then -2..12.
  SetWidth(std::max(0.0, GetWidth() + dw));
  SetHeight(std::max(0.0, GetHeight() + dh));
  Offset(-dw / 2, -dh / 2);
}

void TRectangle::Zoom(double factor) {
  const double w = GetWidth(), h = GetHeight();
  // Half of the full change is handed on: for 0..10 and a factor of 2 the change is 10, dw is 5,
  // and Grow() gives -2.5..12.5. A factor of 1 changes nothing.
  const double dw = (w * factor - w) / 2;
  const double dh = (h * factor - h) / 2;
  // A factor or a box that gives no finite size leaves the box alone rather
  // than filling it with infinities or NaN.
  if (!std::isfinite(dw) || !std::isfinite(dh)) return;
  Grow(dw, dh);
}

void TRectangle::Offset(double dx, double dy) {
  SetMinX(GetMinX() + dx);
  SetMaxX(GetMaxX() + dx);
  SetMinY(GetMinY() + dy);
  SetMaxY(GetMaxY() + dy);
}

void TRectangle::ReadData(FilerReader& r, TEntity* loader) {
  // The base part comes first, then the corners in the order WriteData() puts them; the two
  // methods must change together.
  TElement::ReadData(r, loader);
  SetMinX(static_cast<double>(r.ReadFloat()));
  SetMinY(static_cast<double>(r.ReadFloat()));
  SetMaxX(static_cast<double>(r.ReadFloat()));
  SetMaxY(static_cast<double>(r.ReadFloat()));
}

void TRectangle::WriteData(FilerWriter& w) {
  TElement::WriteData(w);
  w.WriteFloat(GetMinX());
  w.WriteFloat(GetMinY());
  w.WriteFloat(GetMaxX());
  w.WriteFloat(GetMaxY());
}

// ---------------------------------------------------------------------------
// TRectEntity: virtual operations

void TRectEntity::SetMinX(double x) { GetRectangle()->SetMinX(x); }
void TRectEntity::SetMinY(double y) { GetRectangle()->SetMinY(y); }

void TRectEntity::SetRefPosition(int32_t code) {
  // Code 0, which GetRefPosition() gives for a free position, is dropped here, so writing back a
  // code just read leaves the box in place.
  if (code < 1 || code > 9) return;
  SetRelRef(kRefPositions[code].fx, kRefPositions[code].fy);
}

TRectangle* TRectEntity::GetRectangle() const {
  // Even a const read can allocate, as rect_ stays null until the box is asked for. Code that must
  // not create one tests rect_ itself, as GetSize() does.
  if (!rect_) rect_ = new TRectangle();
  return rect_;
}

void TRectEntity::SetRectangle(TRectangle* rect) {
  // Taking the box it already holds must not free it.
  if (rect == rect_) return;
  // The entity owns its box and deletes it here, so two entities must not share one. After null is
  // given, the next GetRectangle() makes an empty box.
  FreeAndNil(rect_);
  rect_ = rect;
}

T2DCoordinate* TRectEntity::GetRefPoint() const {
  if (!refPoint_) refPoint_ = new T2DCoordinate();
  return refPoint_;
}

void TRectEntity::SetRefPoint(T2DCoordinate* point) {
  if (point == refPoint_) return;
  FreeAndNil(refPoint_);
  refPoint_ = point;
}

bool TRectEntity::MeetsRect(double minX, double minY, double maxX, double maxY) {
  return IntersectsRect(minX, minY, maxX, maxY);
}

bool TRectEntity::IsHitCoord(const TCoordinate* c, double) {
  // The tolerance is not used: a hit is any position in the box, edges included.
  return c && ContainsXY(c->GetX(), c->GetY());
}

bool TRectEntity::IsHit(double x, double y, double) { return ContainsXY(x, y); }

void TRectEntity::ExtendByChildren() {
  for (size_t i = 0; i < children_.size(); ++i) UpdateByElement(children_[i]);
}

// The reset lets the box shrink; extending alone could only let it grow. Children's boxes are
// taken as they stand, so nested entities must be up to date before this runs.
void TRectEntity::RecalculateBounds() {
  GetRectangle()->Reset();
  ExtendByChildren();
}

void TRectEntity::Assign(const TElement* source) {
  const auto* src = source ? source->As<TRectEntity>() : nullptr;
  if (!src || src == this) return;
  Index = src->Index;
  // Cloned because SetRectangle() takes ownership. The fractions stay this entity's own, so its
  // reference point follows the new box.
  SetRectangle(src->GetRectangle()->Clone());
}

// ---------------------------------------------------------------------------
// TRectEntity: box

double TRectEntity::GetWidth() const { return Floored(GetMaxX() - GetMinX()); }
double TRectEntity::GetHeight() const { return Floored(GetMaxY() - GetMinY()); }

// An object file leaves out a min of 0, and stores a zero extent as the
// floor it reads as; a size given to an axis whose min was never set starts
// at 0, and the floor sets a zero extent again, so stored boxes load as
// they were written.
namespace {
void PrepareAxisForSize(double& size, TRectangle* r, bool xAxis) {
  const double lo = xAxis ? r->GetMinX() : r->GetMinY();
  const double hi = xAxis ? r->GetMaxX() : r->GetMaxY();
  // Only an axis with both bounds untouched starts at 0: an empty box given a width of 5 becomes
  // 0..5. Otherwise the max would be measured from the upper bound and the box would stay invalid.
  if (size >= 0 && lo == kEmptyBoxBound && hi == -kEmptyBoxBound) {
    if (xAxis)
      r->SetMinX(0);
    else
      r->SetMinY(0);
  }
  if (size == kMinExtent) size = 0;
}
}  // namespace

void TRectEntity::SetWidth(double w) {
  PrepareAxisForSize(w, GetRectangle(), true);
  // Read before the size changes, since the absolute point derives from it. For 0..10 at fraction
  // 0.5 it is 5; with a new width of 20, SetAbsRefX() then stores 0.25.
  const double x = GetX();
  GetRectangle()->SetWidth(w);
  SetAbsRefX(x);
}

void TRectEntity::SetHeight(double h) {
  PrepareAxisForSize(h, GetRectangle(), false);
  const double y = GetY();
  GetRectangle()->SetHeight(h);
  SetAbsRefY(y);
}

double TRectEntity::GetCenterX() const { return GetMinX() + (GetMaxX() - GetMinX()) / 2; }
double TRectEntity::GetCenterY() const { return GetMinY() + (GetMaxY() - GetMinY()) / 2; }

double TRectEntity::GetMaxSize() const {
  const TRectangle* r = GetRectangle();
  // A point gives 0 here, and an empty box a negative number.
  return std::max(r->GetMaxX() - r->GetMinX(), r->GetMaxY() - r->GetMinY());
}

void TRectEntity::SetBounds(const TRectRec& rect) {
  SetMinX(rect.MinX);
  SetMinY(rect.MinY);
  SetMaxX(rect.MaxX);
  SetMaxY(rect.MaxY);
}

bool TRectEntity::IntersectsRect(double minX, double minY, double maxX, double maxY) const {
  const TRectangle* r = GetRectangle();
  return r->GetMaxX() >= minX && r->GetMinX() <= maxX && r->GetMaxY() >= minY && r->GetMinY() <= maxY;
}

bool TRectEntity::IsInsideRect(double minX, double minY, double maxX, double maxY) const {
  const TRectangle* r = GetRectangle();
  // An empty box passes for any window within the bounds, since its mins lie above and its maxes
  // below; where that matters, test GetIsValid() as well.
  return r->GetMinX() >= minX && r->GetMaxX() <= maxX && r->GetMinY() >= minY && r->GetMaxY() <= maxY;
}

bool TRectEntity::ContainsRect(double minX, double minY, double maxX, double maxY) const {
  const TRectangle* r = GetRectangle();
  return r->GetMinX() <= minX && r->GetMaxX() >= maxX && r->GetMinY() <= minY && r->GetMaxY() >= maxY;
}

bool TRectEntity::ContainsXY(double x, double y) const {
  const TRectangle* r = GetRectangle();
  return r->GetMinX() <= x && x <= r->GetMaxX() && r->GetMinY() <= y && y <= r->GetMaxY();
}

void TRectEntity::GetIntersection(const TRectRec& rect, TRectRec& result) const {
  const TRectangle* r = GetRectangle();
  result.MinX = std::max(r->GetMinX(), rect.MinX);
  result.MaxX = std::min(r->GetMaxX(), rect.MaxX);
  // Strict, unlike IntersectsRect(), so boxes that only touch have no overlap: 0..10 with 5..15
  // gives 5..10, but with 10..20 it falls through to the zero record.
  if (result.MinX < result.MaxX) {
    result.MinY = std::max(r->GetMinY(), rect.MinY);
    result.MaxY = std::min(r->GetMaxY(), rect.MaxY);
    if (result.MinY < result.MaxY) return;
  }
  result = TRectRec{};
}

// ---------------------------------------------------------------------------
// TRectEntity: reference point

double TRectEntity::GetX() const { return GetMinX() + GetWidth() * GetRelRefX(); }
double TRectEntity::GetY() const { return GetMinY() + GetHeight() * GetRelRefY(); }

void TRectEntity::SetX(double x) {
  if (GetIsValid()) {
    // The box shifts by the distance the point has to travel: for 0..10 at fraction 0.5, setting 8
    // moves it by 3 to 3..13.
    OffsetBounds(x - GetX(), 0);
  } else {
    // Validity covers both axes, so after SetX() alone an empty box is still invalid; SetY() has
    // to follow to make it a point.
    SetMinX(x);
    SetMaxX(x);
  }
}

void TRectEntity::SetY(double y) {
  if (GetIsValid()) {
    OffsetBounds(0, y - GetY());
  } else {
    SetMinY(y);
    SetMaxY(y);
  }
}

// An axis of the box that is not valid (the empty box above all) has no
// reference point to keep: moving it would shift the empty bounds so that
// the points added later could no longer define the box. Only a valid axis
// moves around the point.
bool TRectEntity::XAxisValid() const { return AxisValid(GetMinX(), GetMaxX()); }
bool TRectEntity::YAxisValid() const { return AxisValid(GetMinY(), GetMaxY()); }

void TRectEntity::SetRelRefX(double f) {
  if (f == GetRelRefX()) return;
  // Taken before the fraction changes, as the difference of the two offsets is the shift that
  // keeps the absolute point. On 0..10, going from 0 to 0.5 moves the box to -5..5 while the point
  // stays at 0.
  const double oldDelta = GetDeltaRefX();
  GetRefPoint()->SetX(f);
  if (XAxisValid()) OffsetBounds(oldDelta - GetDeltaRefX(), 0);
}

void TRectEntity::SetRelRefY(double f) {
  if (f == GetRelRefY()) return;
  const double oldDelta = GetDeltaRefY();
  GetRefPoint()->SetY(f);
  if (YAxisValid()) OffsetBounds(0, oldDelta - GetDeltaRefY());
}

void TRectEntity::SetRelRef(double fx, double fy) {
  if (fx == GetRelRefX() && fy == GetRelRefY()) return;
  const double oldDx = GetDeltaRefX(), oldDy = GetDeltaRefY();
  T2DCoordinate* p = GetRefPoint();
  p->SetX(fx);
  p->SetY(fy);
  // Each axis is judged alone, so a box with one valid axis moves along that one and its empty
  // axis keeps its bounds.
  OffsetBounds(XAxisValid() ? oldDx - GetDeltaRefX() : 0, YAxisValid() ? oldDy - GetDeltaRefY() : 0);
}

void TRectEntity::SetDeltaRefX(double d) {
  const double w = GetWidth();
  // A negative width, as in an empty box, gives fraction 0 instead of a quotient with the wrong
  // sign.
  SetRelRefX(d == 0 || w < kTinyExtent ? 0 : d / w);
}

void TRectEntity::SetDeltaRefY(double d) {
  const double h = GetHeight();
  SetRelRefY(d == 0 || h < kTinyExtent ? 0 : d / h);
}

void TRectEntity::SetAbsRefX(double x) {
  const double w = GetWidth();
  // Written straight into the point, because SetRelRefX() would shift the box. The fraction may
  // leave 0..1: on 0..10, setting 15 gives 1.5.
  GetRefPoint()->SetX(w < kTinyExtent ? 0 : (x - GetMinX()) / w);
}

void TRectEntity::SetAbsRefY(double y) {
  const double h = GetHeight();
  GetRefPoint()->SetY(h < kTinyExtent ? 0 : (y - GetMinY()) / h);
}

int32_t TRectEntity::GetRefPosition() const {
  // Exact comparison works because 0, 0.5 and 1 are exact in binary; a fraction that a division
  // left slightly off counts as a free position.
  const double fx = GetRelRefX(), fy = GetRelRefY();
  for (int32_t code = 1; code <= 9; ++code)
    if (kRefPositions[code].fx == fx && kRefPositions[code].fy == fy) return code;
  return 0;
}

namespace {
std::string AlignWord(double f, const char* atZero, const char* atOne) {
  if (f == 0) return atZero;
  if (f == 0.5) return "CENTER";
  if (f == 1) return atOne;
  return "OTHER";
}

// The fraction a word names, or -1 for any other word.
double AlignFraction(const std::string& word, const char* atZero, const char* atOne) {
  const std::string w = UpperCase(word);
  if (w == atZero) return 0;
  if (w == "CENTER") return 0.5;
  if (w == atOne) return 1;
  return -1;
}
}  // namespace

std::string TRectEntity::GetHorizAllign() const { return AlignWord(GetRelRefX(), "LEFT", "RIGHT"); }
std::string TRectEntity::GetVertAllign() const { return AlignWord(GetRelRefY(), "DOWN", "TOP"); }

void TRectEntity::SetHorizAllign(const std::string& word) {
  const double f = AlignFraction(word, "LEFT", "RIGHT");
  // An unknown word, "OTHER" included, changes nothing. A known one moves the box around the fixed
  // point: "RIGHT" on 0..10 at fraction 0 gives -10..0.
  if (f >= 0) SetRelRefX(f);
}

void TRectEntity::SetVertAllign(const std::string& word) {
  const double f = AlignFraction(word, "DOWN", "TOP");
  if (f >= 0) SetRelRefY(f);
}

// ---------------------------------------------------------------------------
// TRectEntity: bounds maintenance and the element protocol

void TRectEntity::UpdateByElement(TElement* e) {
  if (!e) return;
  if (const auto* c = e->As<TCoordinate>())
    GetRectangle()->ExtendByCoordinate(c);
  else if (const auto* re = e->As<TRectEntity>())
    GetRectangle()->ExtendByRectangle(re->GetRectangle());
}

void TRectEntity::SetUpdateNoReset(bool extend) {
  if (extend)
    ExtendByChildren();
  else
    GetRectangle()->Reset();
}

void TRectEntity::AddElement(TElement* e) {
  if (!e) return;
  // Only the new element is added to the box, which spares a walk over the children; a child that
  // changes later needs RecalculateBounds().
  UpdateByElement(e);
  SetNextElement(e);
}

int32_t TRectEntity::GetSize() const {
  int32_t size = TOwnerEntity::GetSize();
  if (rect_) size += rect_->GetSize();
  if (refPoint_) size += refPoint_->GetSize();
  return size;
}

TElement* TRectEntity::CreateEnvelope() {
  TElement* env = TOwnerEntity::CreateEnvelope();
  if (auto* re = env ? env->As<TRectEntity>() : nullptr) re->GetRectangle()->Assign(GetRectangle());
  return env;
}

void TRectEntity::ReadData(FilerReader& r, TEntity* loader) {
  TOwnerEntity::ReadData(r, loader);
  TRectangle* rect = GetRectangle();
  rect->SetMinX(static_cast<double>(r.ReadFloat()));
  rect->SetMinY(static_cast<double>(r.ReadFloat()));
  rect->SetMaxX(static_cast<double>(r.ReadFloat()));
  rect->SetMaxY(static_cast<double>(r.ReadFloat()));
}

void TRectEntity::WriteData(FilerWriter& w) {
  TOwnerEntity::WriteData(w);
  const TRectangle* rect = GetRectangle();
  w.WriteFloat(rect->GetMinX());
  w.WriteFloat(rect->GetMinY());
  w.WriteFloat(rect->GetMaxX());
  w.WriteFloat(rect->GetMaxY());
}

void TRectEntity::ChildrenFreed() {
  // Cleared as well as freed, so a later GetRectangle() makes a new box instead of using a dead
  // pointer.
  FreeAndNil(rect_);
  FreeAndNil(refPoint_);
  TOwnerEntity::ChildrenFreed();
}

// ---------------------------------------------------------------------------
// Small rectangle entities

std::string TSelectedElement::GetSelectName() const {
  try {
    const TElement* e = GetSelected();
    return e ? e->GetName() : std::string();
  } catch (...) {
    // Whatever fails while the name is fetched, reading the property yields an empty name instead
    // of an exception.
    return {};
  }
}

// Sets the extent the box already has, so a recalculation does not look at the children. The
// negative extent of an empty box is passed on as it is and does not start the axis at 0.
void TText::ExtendByChildren() { SetHeight(GetMaxY() - GetMinY()); }

void TText::ReadData(FilerReader& r, TEntity* loader) {
  TRectEntity::ReadData(r, loader);
  Text = r.ReadString();
  Orientation = static_cast<double>(r.ReadFloat());
  // Comes after the box because it measures from MinY. WriteData() stores the floored height, so a
  // text of zero height arrives as 0.00001 and SetHeight() turns it back into 0.
  SetHeight(static_cast<double>(r.ReadFloat()));
}

void TText::WriteData(FilerWriter& w) {
  TRectEntity::WriteData(w);
  w.WriteString(Text);
  w.WriteFloat(Orientation);
  w.WriteFloat(GetHeight());
}

}  // namespace sulka
