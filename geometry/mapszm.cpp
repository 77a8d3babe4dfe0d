/*
 * Builds the sheet quadrilaterals from a table of S-JTSK grid nodes and keeps a number and a
 * quadrilateral per level in map_ and quads_. Coarser levels feed the finer ones: SetMap200 takes
 * four nodes, SetMap100, SetMap50 and SetMap25 quarter the quadrilateral above, and SetMap10 cuts
 * the 1:50000 one into 25. The setters must therefore run from coarse to fine, and changing a
 * level does not recompute those below it. Scale only selects the level that the corner, centre,
 * angle and name getters read. TZMSpace passes its scale and angle through to such an element.
 */
#include "geometry/mapszm.h"

#include <cmath>
#include <cstdint>

#include "core/base/numtext.h"
#include "core/base/strutil.h"
#include "core/base/text.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "geometry/geomath.h"
#include "platform/ui.h"

namespace sulka {

namespace {

// Index 0 is a filler, so a node's number is its index and the next node down its column is 10
// further on.
constexpr int kNodeCount = 47;  // nodes 1 to 46, ten a row

// The S-JTSK grid nodes (X, Y metres) of the 1:200000 sheets. Nodes no
// sheet uses are left at zero; node 17 is not known here either and is
// completed from its column below.
struct JTSKNode {
  double X = 0;
  double Y = 0;
};
constexpr JTSKNode kListedNodes[kNodeCount] = {
    {},
    {909652.431, 898025.984},   {924005.96, 805128.319},    {936890.985, 712015.612},
    {948304.295, 618711.076},   {958243.045, 525237.972},   {},
    {},                         {},                         {},
    {},
    {984669.564, 910223.928},   {999206.329, 816140.335},   {1012255.843, 721838.956},
    {1023814.856, 627343.298},  {1033880.484, 532676.92},   {1042450.217, 437863.421},
    {},                         {},                         {},
    {},
    {1059686.696, 922421.873},  {1074406.698, 827152.352},  {1087620.702, 731662.299},
    {1099325.417, 635975.52},   {1109517.92, 540115.869},   {1118195.676, 444107.241},
    {1125356.52, 347973.572},   {},                         {},
    {},
    {1134703.829, 934619.816},  {1149607.067, 838164.368},  {1162985.561, 741485.642},
    {1174835.977, 644607.742},  {1185155.36, 547554.817},   {1193941.137, 450351.061},
    {1201191.119, 353020.707},  {},                         {},
    {},
    {},                         {1224807.436, 849176.384},  {1238350.418, 751308.986},
    {1250346.538, 653239.964},  {1260792.797, 554993.765},  {1269686.596, 456594.881},
};

// A real node has neither coordinate at zero, so the zero pair can mark an unlisted one.
bool Empty(const JTSKNode& n) { return n.X == 0 && n.Y == 0; }

// Each column of the grid runs straight with equal steps (the listed nodes
// agree to the millimetre), so an empty node lies on the line through the
// two nearest listed nodes of its column.
struct GridNodes {
  JTSKNode node[kNodeCount];
  GridNodes() {
    for (int i = 0; i < kNodeCount; ++i) node[i] = kListedNodes[i];
    auto listed = [](int i) { return i >= 1 && i < kNodeCount && !Empty(kListedNodes[i]); };
    auto along = [](const JTSKNode& a, const JTSKNode& b, double t) {
      return JTSKNode{a.X + t * (b.X - a.X), a.Y + t * (b.Y - a.Y)};
    };
    // Only the listed table is read, not node[], so a computed node never serves to compute
    // another and the loop order does not matter. Node 17 has no listed node above it and takes
    // the second branch: from nodes 27 and 37 with t = -1, X = 2 * 1125356.52 - 1201191.119 =
    // 1049521.921 and Y = 342926.437.
    for (int i = 1; i < kNodeCount; ++i) {
      if (listed(i)) continue;
      if (listed(i - 10) && listed(i + 10)) node[i] = along(kListedNodes[i - 10], kListedNodes[i + 10], 0.5);
      else if (listed(i + 10) && listed(i + 20)) node[i] = along(kListedNodes[i + 10], kListedNodes[i + 20], -1);
      else if (listed(i - 10) && listed(i - 20)) node[i] = along(kListedNodes[i - 10], kListedNodes[i - 20], -1);
    }
  }
};

const GridNodes& Grid() {
  static const GridNodes grid;
  return grid;
}

// S-JTSK X grows southwards and Y westwards, so swapping and negating them gives axes that run
// east and north: node 1 becomes (-898025.984, -909652.431).
TPointRec NodeToModel(int i) {
  const JTSKNode& n = Grid().node[i];
  return {-n.Y, -n.X};
}

TPointRec Mid(const TPointRec& a, const TPointRec& b) { return {(a.X + b.X) / 2, (a.Y + b.Y) / 2}; }

TPointRec Along(const TPointRec& a, const TPointRec& b, int k, int of) {
  return {a.X + k * (b.X - a.X) / of, a.Y + k * (b.Y - a.Y) / of};
}

int LevelOfScale(int32_t scale) {
  switch (scale) {
    case 200000: return 0;
    case 100000: return 1;
    case 50000: return 2;
    case 25000: return 3;
    case 10000: return 4;
    default: return 2;
  }
}

bool Quarter(int32_t n) { return n >= 1 && n <= 4; }

}  // namespace

bool IsValidZM200(int number) {
  return (number >= 1 && number <= 4) || (number >= 11 && number <= 16) || (number >= 21 && number <= 26) ||
         (number >= 32 && number <= 35);
}

// A row step is 10 numbers, so sheet 12 has the corners 12, 13, 22 and 23. There is no range check
// here; SetMap200 tests the number with IsValidZM200 first, which keeps number + 11 at 46 or less.
TZMQuad ZMSheet200(int number) {
  return {{NodeToModel(number), NodeToModel(number + 1), NodeToModel(number + 10), NodeToModel(number + 11)}};
}

// The cuts join edge midpoints, so neighbouring quarters share the same computed points and leave
// no gap. The centre m is the mean of the four corners. Any other n returns the parent unchanged.
TZMQuad ZMQuarter(const TZMQuad& q, int n) {
  const TPointRec& c1 = q.C[0];
  const TPointRec& c2 = q.C[1];
  const TPointRec& c3 = q.C[2];
  const TPointRec& c4 = q.C[3];
  const TPointRec m12 = Mid(c1, c2);
  const TPointRec m13 = Mid(c1, c3);
  const TPointRec m24 = Mid(c2, c4);
  const TPointRec m34 = Mid(c3, c4);
  const TPointRec m = Mid(m12, m34);
  switch (n) {
    case 1: return {{c1, m12, m13, m}};
    case 2: return {{m12, c2, m, m24}};
    case 3: return {{m13, m, c3, m34}};
    case 4: return {{m, m24, m34, c4}};
    default: return q;
  }
}

// Piece 7 gives k = 1 and i = 1, the second column of the second row. The column is first marked
// off on the upper and lower edges, then divided downwards, so the pieces follow the skewed edges.
// An n outside 1 to 25 returns the parent whole.
TZMQuad ZMPart(const TZMQuad& q, int n) {
  if (n < 1 || n > 25) return q;
  const int k = (n - 1) % 5;
  const int i = (n - 1) / 5;
  const TPointRec u0 = Along(q.C[0], q.C[1], k, 5);
  const TPointRec u1 = Along(q.C[0], q.C[1], k + 1, 5);
  const TPointRec l0 = Along(q.C[2], q.C[3], k, 5);
  const TPointRec l1 = Along(q.C[2], q.C[3], k + 1, 5);
  return {{Along(u0, l0, i, 5), Along(u1, l1, i, 5), Along(u0, l0, i + 1, 5), Along(u1, l1, i + 1, 5)}};
}

SULKA_DEFINE_CLASS(TMapsZM, "G_MapsZM") {
  using C = TMapsZM;
  b.Integer<&C::Color, &C::Color>("Color");
  b.Float<&C::PenWidth, &C::PenWidth>("PenWidth");
  b.Enum<&C::PenStyle, &C::PenStyle>("PenStyle", PenStyleType());
  b.Integer<&C::Scale, &C::Scale>("Scale");
  // The setters of the finer levels test the stored number of their parent, so Map200 has to be
  // assigned before Map100 and so on down; Map10 depends on Map50, not on Map25.
  b.Integer<&C::GetMap200, &C::SetMap200>("Map200");
  b.Integer<&C::GetMap100, &C::SetMap100>("Map100");
  b.Integer<&C::GetMap50, &C::SetMap50>("Map50");
  b.Integer<&C::GetMap25, &C::SetMap25>("Map25");
  b.Integer<&C::GetMap10, &C::SetMap10>("Map10");
  b.Float<&C::GetZMCenterX>("ZMCenterX").Never();
  b.Float<&C::GetZMCenterY>("ZMCenterY").Never();
  b.String<&C::GetMapName, &C::SetMapName>("MapName").Never();
  b.Float<&C::GetAngle>("Angle").Never();
}

void RegisterMapsZMModule() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TMapsZM::StaticClass());
}

TMapsZM::TMapsZM() {
  Scale = 200000;
  // Numbers that name no sheet leave quads_[0] as it was, so they add only corners the box already
  // has. The first number is valid, so the initial zero quadrilateral never gets in.
  for (int v = 1; v <= 58; ++v) {
    SetMap200(v);
    for (const TPointRec& c : quads_[0].C) GetRectangle()->ExtendByXY(c.X, c.Y);
  }
  // No sheet is selected at the start, although quads_[0] still holds sheet 35, the last valid one
  // of the loop.
  map_[0] = 0;
}

void TMapsZM::SetMap200(int32_t v) {
  map_[0] = 0;
  if (!IsValidZM200(v)) return;
  map_[0] = v;
  quads_[0] = ZMSheet200(v);
}

void TMapsZM::SetMap100(int32_t v) {
  map_[1] = 0;
  if (!IsValidZM200(map_[0]) || !Quarter(v)) return;
  map_[1] = v;
  quads_[1] = ZMQuarter(quads_[0], v);
}

void TMapsZM::SetMap50(int32_t v) {
  map_[2] = 0;
  if (!Quarter(map_[1]) || !Quarter(v)) return;
  map_[2] = v;
  quads_[2] = ZMQuarter(quads_[1], v);
}

void TMapsZM::SetMap25(int32_t v) {
  map_[3] = 0;
  if (!Quarter(map_[2]) || !Quarter(v)) return;
  map_[3] = v;
  quads_[3] = ZMQuarter(quads_[2], v);
}

void TMapsZM::SetMap10(int32_t v) {
  map_[4] = 0;
  if (!Quarter(map_[2]) || v < 1 || v > 25) return;
  map_[4] = v;
  quads_[4] = ZMPart(quads_[2], v);
}

TPointRec TMapsZM::GetCorner(int k) const {
  if (k < 1 || k > 4) return {};
  return quads_[static_cast<size_t>(LevelOfScale(Scale))].C[static_cast<size_t>(k - 1)];
}

// The mean of the corners is, up to rounding, the point where ZMQuarter cuts the sheet.
double TMapsZM::GetZMCenterX() const {
  double sum = 0;
  for (int k = 1; k <= 4; ++k) sum += GetCorner(k).X;
  return sum / 4;
}

double TMapsZM::GetZMCenterY() const {
  double sum = 0;
  for (int k = 1; k <= 4; ++k) sum += GetCorner(k).Y;
  return sum / 4;
}

double TMapsZM::GetAngle() const {
  const TPointRec c3 = GetCorner(3);
  const TPointRec c4 = GetCorner(4);
  return GeoMath::VectorAngle(c4.X - c3.X, c4.Y - c3.Y);
}

std::string TMapsZM::GetMapName() const {
  if (!IsValidZM200(map_[0])) return {};
  std::string name = IntToStrWidth(map_[0], 2, true);
  // With 12, 3, 4 and a 1:10000 number of 5 at scale 10000, the first two tests add "-3" and "4",
  // the third fails and the last adds "-05". The 1:25000 number is left out, giving "12-34-05".
  if (Scale < 200000) name += "-" + IntToStr(map_[1]);
  if (Scale < 100000) name += IntToStr(map_[2]);
  if (Scale == 25000) name += IntToStr(map_[3]);
  if (Scale == 10000) name += "-" + IntToStrWidth(map_[4], 2, true);
  return name;
}

void TMapsZM::SetMapName(const std::string& name) {
  Scale = 10000;
  struct Field {
    size_t at, count;
    void (TMapsZM::*set)(int32_t);
  };
  // Start and length of the numbers in the name; positions 2 and 5, the dashes, are skipped
  // unchecked. The order is coarse to fine because the setters test their parent level.
  static constexpr Field kFields[] = {{0, 2, &TMapsZM::SetMap200},
                                      {3, 1, &TMapsZM::SetMap100},
                                      {4, 1, &TMapsZM::SetMap50},
                                      {6, 2, &TMapsZM::SetMap10}};
  for (const Field& f : kFields) {
    int32_t value = 0;
    // A part that does not parse ends the reading with Scale and the earlier levels already
    // changed. A number that parses but is out of range shows no message; its setter leaves the
    // level at 0.
    if (!TryStrToInt(Utf8Substr(name, f.at, f.count), value)) {
      Report("Špatné jméno mapy ZM: " + name, MsgKind::Information);
      return;
    }
    (this->*f.set)(value);
  }
}

// ---------------------------------------------------------------------------
// TZMSpace

SULKA_DEFINE_CLASS(TZMSpace, "G_MapsZM") {
  b.Float<&TZMSpace::GetScale, &TZMSpace::SetScale>("Scale");
  b.Float<&TZMSpace::GetAngle, &TZMSpace::SetAngle>("Angle");
  b.Float<&TZMSpace::GetRAngle>("RAngle");
}

void RegisterZMSpaceModule() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TZMSpace::StaticClass());
}

TMapsZM* TZMSpace::GetZM() { return FindOrCreateElement<TMapsZM>(this, "ZM"); }

// GetZM may create the child, so the const getters have to cast const away.
double TZMSpace::GetScale() const { return const_cast<TZMSpace*>(this)->GetZM()->Scale; }

void TZMSpace::SetScale(double v) {
  // Whole numbers only, the nearest one (halves to even), within range.
  const double r = std::nearbyint(v);
  int32_t scale = 0;
  // A value such as 1e10 is held at INT32_MAX, since converting a double outside the int32_t range
  // is undefined. NaN and the infinities keep the 0, for which GetCorner reads the 1:50000 sheet.
  if (std::isfinite(r)) scale = r >= INT32_MAX ? INT32_MAX : r <= INT32_MIN ? INT32_MIN : static_cast<int32_t>(r);
  GetZM()->Scale = scale;
}

double TZMSpace::GetAngle() const { return const_cast<TZMSpace*>(this)->GetZM()->GetAngle(); }

}  // namespace sulka
