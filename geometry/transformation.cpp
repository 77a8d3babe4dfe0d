/*
 * Fits a transformation to a table of points by weighted least squares and applies it to single
 * points in either direction. The base class gathers the active points, shifts both sides to their
 * means and solves the normal equations; a plane model adds its rows through AddRows and its own
 * formula. The fit is kept in the object, so after points are changed ComputeParameters has to run
 * again before anything is transformed. Failure is held in notValid_ and in Error: 1 for no table,
 * 2 for no solution, 3 for too few points. Residuals are written back to the points and the table.
 */
#include "geometry/transformation.h"

#include <cmath>
#include <utility>

#include "core/base/numtext.h"
#include "core/base/strutil.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"

namespace sulka {

namespace {

const char kPointsUnit[] = "e_Transformation";
const char kToolsUnit[] = "t_Transformation";

// Below this share of the largest element of the scaled normal matrix a
// pivot counts as zero: collinear or repeated points leave pivots of the
// order of the rounding error (1e-19 in long double), a usable set of
// points leaves pivots far above it.
constexpr long double kPivotTolerance = 1e-12L;

bool Finite(long double v) { return std::isfinite(v); }

// A weight the normal equations can take.
long double UsableWeight(long double w) { return Finite(w) && w > 0 ? w : 0.0L; }

}  // namespace

// ---------------------------------------------------------------------------
// Points and table

SULKA_DEFINE_CLASS(TIDBod, kPointsUnit) {
  using C = TIDBod;
  b.Integer<&C::Cislo, &C::Cislo>("Cislo");
  // The z values are the source and the c values the target of the forward fit; the Odch values
  // are c less the transformed z.
  b.Float<&C::cX, &C::cX>("cX", FloatType::Extended);
  b.Float<&C::cY, &C::cY>("cY", FloatType::Extended);
  b.Float<&C::cZ, &C::cZ>("cZ", FloatType::Extended);
  b.Float<&C::zX, &C::zX>("zX", FloatType::Extended);
  b.Float<&C::zY, &C::zY>("zY", FloatType::Extended);
  b.Float<&C::zZ, &C::zZ>("zZ", FloatType::Extended);
  b.Float<&C::OdchX, &C::OdchX>("OdchX", FloatType::Extended);
  b.Float<&C::OdchY, &C::OdchY>("OdchY", FloatType::Extended);
  b.Float<&C::OdchZ, &C::OdchZ>("OdchZ", FloatType::Extended);
  b.Float<&C::Vaha, &C::Vaha>("Vaha", FloatType::Extended);
  b.String<&C::Comment, &C::Comment>("Comment");
  b.Boolean<&C::Active, &C::Active>("Active");
}

std::string TIDBod::GetName() const { return IntToStr(Cislo); }

// The name is the number as text, so a name that is no number sets Cislo to 0.
void TIDBod::SetName(std::string_view name) { Cislo = StrToIntDef(TrimSpaces(name), 0); }

SULKA_DEFINE_CLASS(TTransformationTable, kPointsUnit) {
  using C = TTransformationTable;
  b.String<&C::TransformationName, &C::TransformationName>("TransformationName");
  b.Integer<&C::GetActivePointsCount>("ActivePointsCount").Never();
  b.Float<&C::mX, &C::mX>("mX", FloatType::Extended);
  b.Float<&C::mY, &C::mY>("mY", FloatType::Extended);
  b.Float<&C::mZ, &C::mZ>("mZ", FloatType::Extended);
  b.Float<&C::mP, &C::mP>("mP", FloatType::Extended);
}

int32_t TTransformationTable::GetActivePointsCount() const {
  int32_t n = 0;
  for (int i = 0; i < GetCount(); ++i)
    if (TIDBod* p = GetIDBod(i); p && p->Active) ++n;
  return n;
}

TIDBod* TTransformationTable::GetIDBod(int index) const {
  if (index < 0 || index >= GetCount()) return nullptr;
  // Gives null for a child that is no point as well as for an index out of range; callers have to
  // check.
  return dynamic_cast<TIDBod*>(GetElement(index));
}

// ---------------------------------------------------------------------------
// The solver

bool InvertNormalMatrix(long double* a, int n) {
  // Inverts in place by Gauss-Jordan elimination, the matrix lying row by row in a. After false
  // the array may be scaled and partly reduced, so its content is no longer of use.
  if (n <= 0 || n > TTransformation::kMaxUnknowns) return false;
  auto at = [a, n](int r, int c) -> long double& { return a[r * n + c]; };
  // Scaled to a unit diagonal: N = S·M·S with S = diag(1/√N_ii), so
  // N⁻¹ = S·M⁻¹·S. A normal matrix has no negative diagonal; a zero one is
  // an unknown no observation touches.
  long double scale[TTransformation::kMaxUnknowns];
  for (int i = 0; i < n; ++i) {
    const long double d = at(i, i);
    // Written as a negated comparison so that a value that is no number fails too.
    if (!(d > 0) || !Finite(d)) return false;
    scale[i] = 1.0L / std::sqrt(d);
  }
  // The diagonal 4 and 9 with 2 beside it gets the factors 1/2 and 1/3 and becomes 1 and 1 with
  // 1/3 beside it. Unknowns of very different size thus become comparable, and one tolerance
  // serves for all pivots.
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) at(i, j) *= scale[i] * scale[j];
  long double largest = 0;
  for (int i = 0; i < n * n; ++i) largest = std::max(largest, std::fabs(a[i]));
  const long double tolerance = kPivotTolerance * largest;

  int pivotRow[TTransformation::kMaxUnknowns];
  int pivotCol[TTransformation::kMaxUnknowns];
  for (int k = 0; k < n; ++k) {
    // Complete pivoting: the greatest element of the remaining rows and
    // columns, the first one met winning a tie.
    int p = k, q = k;
    // Below any absolute value, so even a matrix of zeros gets a valid position; the tolerance
    // check then refuses it.
    long double best = -1;
    for (int i = k; i < n; ++i)
      for (int j = k; j < n; ++j)
        if (std::fabs(at(i, j)) > best) {
          best = std::fabs(at(i, j));
          p = i;
          q = j;
        }
    if (!(best > tolerance)) return false;
    pivotRow[k] = p;
    pivotCol[k] = q;
    if (p != k)
      for (int j = 0; j < n; ++j) std::swap(at(k, j), at(p, j));
    if (q != k)
      for (int i = 0; i < n; ++i) std::swap(at(i, k), at(i, q));
    const long double pivot = at(k, k);
    // The inverse grows in the place of the matrix, so the order counts: column k first, then the
    // other rows, which need row k still undivided, then row k, and the pivot last. From rows (2,
    // 1) and (1, 1), taking the pivots in order, the first round gives (0.5, 0.5) and (-0.5, 0.5),
    // the second (1, -1) and (-1, 2), which is the inverse.
    for (int i = 0; i < n; ++i)
      if (i != k) at(i, k) /= -pivot;
    for (int i = 0; i < n; ++i) {
      if (i == k) continue;
      const long double f = at(i, k);
      if (f == 0) continue;
      for (int j = 0; j < n; ++j)
        if (j != k) at(i, j) += f * at(k, j);
    }
    for (int j = 0; j < n; ++j)
      if (j != k) at(k, j) /= pivot;
    at(k, k) = 1.0L / pivot;
  }
  // The interchanges undone in reverse order: a row interchange of the
  // matrix is a column interchange of its inverse and the other way round.
  for (int k = n - 1; k >= 0; --k) {
    if (pivotCol[k] != k)
      for (int j = 0; j < n; ++j) std::swap(at(k, j), at(pivotCol[k], j));
    if (pivotRow[k] != k)
      for (int i = 0; i < n; ++i) std::swap(at(i, k), at(i, pivotRow[k]));
  }
  // The same factors as at the start, not their reciprocals, since the inverse is scaled on both
  // sides by S again.
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) at(i, j) *= scale[i] * scale[j];
  return true;
}

// ---------------------------------------------------------------------------
// TTransformation

SULKA_DEFINE_CLASS(TTransformation, kToolsUnit) {
  using C = TTransformation;
  b.Float<&C::X, &C::X>("X", FloatType::Extended);
  b.Float<&C::Y, &C::Y>("Y", FloatType::Extended);
  b.Float<&C::Z, &C::Z>("Z", FloatType::Extended);
  b.Float<&C::Tr_X, &C::Tr_X>("Tr_X", FloatType::Extended);
  b.Float<&C::Tr_Y, &C::Tr_Y>("Tr_Y", FloatType::Extended);
  b.Float<&C::Tr_Z, &C::Tr_Z>("Tr_Z", FloatType::Extended);
  b.Object<TTransformationTable, &C::GetTransformationTable, &C::SetTransformationTable>("TransformationTable");
  b.String<&C::TransformationName, &C::TransformationName>("TransformationName");
  b.String<&C::TransformationTableName, &C::TransformationTableName>("TransformationTableName");
  b.Boolean<&C::Invert, &C::Invert>("Invert");
  b.Integer<&C::Dimense, &C::Dimense>("Dimense", OrdType::UByte);
  b.Boolean<nullptr, &C::SetEvalDiff>("EvalDiff").Never();
}

void TTransformation::SetTransformationTable(TTransformationTable* table) {
  TTransformationTable* old = table_.get();
  if (old && old != table) {
    // The reference is cleared before the old table is freed. Setting the same table again keeps
    // it and only computes anew.
    table_ = nullptr;
    FreeElement(old);
  }
  table_ = table;
  if (table && IndexOf(table) < 0) SetNextElement(table);
  // Provisional: the base ComputeParameters replaces it with the number of active points, but a
  // plane model that stops for too few points does not get that far.
  pointsUsed_ = table ? table->GetCount() : 0;
  // The answer is dropped; a caller learns of a failed fit from Error.
  if (table) ComputeParameters();
}

bool TTransformation::ComputeParameters() {
  Error = 0;
  TTransformationTable* table = table_.get();
  if (!table) {
    Error = 1;
    notValid_ = true;
    return false;
  }
  notValid_ = false;
  pointsUsed_ = table->GetActivePointsCount();
  // Any Dimense other than 3 is treated as a plane.
  const int dims = Dimense == 3 ? 3 : 2;
  weights_.clear();
  for (int d = 0; d < 3; ++d) {
    src_[d].clear();
    dst_[d].clear();
    srcMean_[d] = dstMean_[d] = 0;
  }
  for (int i = 0; i < table->GetCount(); ++i) {
    const TIDBod* p = table->GetIDBod(i);
    if (!p || !p->Active) continue;
    // A point with an unusable weight stays in the lists with weight 0, because Solve finds the
    // weight by the point's position. It still counts towards the means and the number of points.
    weights_.push_back(UsableWeight(p->Vaha));
    const long double s[3] = {p->zX, p->zY, p->zZ};
    const long double t[3] = {p->cX, p->cY, p->cZ};
    for (int d = 0; d < dims; ++d) {
      src_[d].push_back(s[d]);
      dst_[d].push_back(t[d]);
    }
  }
  const size_t n = weights_.size();
  // No active points is no error at this level; the least number is checked by TooFewPoints.
  if (n == 0) return true;
  for (int d = 0; d < dims; ++d) {
    for (size_t i = 0; i < n; ++i) {
      // Plain means, not weighted ones: the shift need only lie near the points, as the constant
      // terms of the fit take up the rest. Source values 1000010 and 1000030 become -10 and 10,
      // which keeps the products in the normal matrix small.
      srcMean_[d] += src_[d][i];
      dstMean_[d] += dst_[d][i];
    }
    srcMean_[d] /= static_cast<long double>(n);
    dstMean_[d] /= static_cast<long double>(n);
    // Not finite: some point had a coordinate that is no number.
    if (!Finite(srcMean_[d]) || !Finite(dstMean_[d])) return Failed();
    for (size_t i = 0; i < n; ++i) {
      // From here the lists hold offsets from the means, so whoever uses the parameters has to
      // subtract the one mean and add the other.
      src_[d][i] -= srcMean_[d];
      dst_[d][i] -= dstMean_[d];
    }
  }
  return true;
}

bool TTransformation::Failed() {
  notValid_ = true;
  Error = 2;
  return false;
}

// Answers true when the fit must stop, the reverse of Failed(), and sets the error itself. A
// missing table counts as too few points.
bool TTransformation::TooFewPoints() {
  const TTransformationTable* table = table_.get();
  if (table && table->GetActivePointsCount() >= MinPoints()) return false;
  notValid_ = true;
  Error = 3;
  return true;
}

bool TTransformation::Solve(const std::vector<long double>& rows, const std::vector<long double>& observations,
                            int unknowns, Parameters& out) const {
  if (unknowns <= 0 || unknowns > kMaxUnknowns) return false;
  const size_t u = static_cast<size_t>(unknowns);
  // Has to agree with the rows added for each point: in the plane, rows 0 and 1 take the weight of
  // point 0, rows 2 and 3 that of point 1.
  const int perPoint = Dimense == 3 ? 3 : 2;
  long double normal[kMaxUnknowns * kMaxUnknowns] = {};
  long double rhs[kMaxUnknowns] = {};
  for (size_t r = 0; r < observations.size(); ++r) {
    // Every observation of a point takes the point's weight.
    const long double w = weights_[r / static_cast<size_t>(perPoint)];
    // A row without weight adds nothing. If too few rows remain, the matrix is singular and the
    // inversion refuses it.
    if (w == 0) continue;
    const long double* row = &rows[r * u];
    for (size_t i = 0; i < u; ++i) {
      // Half of an affine row is zeros, so skipping them saves much of the inner loop.
      if (row[i] == 0) continue;
      const long double wi = w * row[i];
      for (size_t j = 0; j < u; ++j) normal[i * u + j] += wi * row[j];
      rhs[i] += wi * observations[r];
    }
  }
  if (!InvertNormalMatrix(normal, unknowns)) return false;
  // Collected apart, so that out keeps its former values when the solution fails; places beyond
  // the used unknowns stay 0.
  Parameters result{};
  for (size_t i = 0; i < u; ++i) {
    long double v = 0;
    for (size_t j = 0; j < u; ++j) v += normal[i * u + j] * rhs[j];
    if (!Finite(v)) return false;
    result[i] = v;
  }
  out = result;
  return true;
}

// The base has no model: these defaults answer false and leave the results untouched until a
// derived class overrides them.
bool TTransformation::TransformXY(long double, long double, long double&, long double&) { return false; }
bool TTransformation::InverseXY(long double, long double, long double&, long double&) { return false; }
bool TTransformation::TransformXYZ(long double, long double, long double, long double&, long double&,
                                   long double&) {
  return false;
}
bool TTransformation::InverseXYZ(long double, long double, long double, long double&, long double&, long double&) {
  return false;
}

bool TTransformation::ComputeResiduals() {
  TTransformationTable* table = table_.get();
  if (!table) return false;
  const bool valid = Valid();
  const bool withZ = Dimense == 3;
  long double sumX = 0, sumY = 0, sumZ = 0;
  int n = 0;
  for (int i = 0; i < table->GetCount(); ++i) {
    TIDBod* p = table->GetIDBod(i);
    if (!p) continue;
    long double rx = 0, ry = 0, rz = 0;
    // Inactive points get residuals too, so they can be compared with the fit, but they do not
    // enter the sums below. Without a valid fit the residuals are set to 0.
    const bool placed = valid && TransformXYZ(p->zX, p->zY, p->zZ, rx, ry, rz);
    p->OdchX = placed ? p->cX - rx : 0;
    p->OdchY = placed ? p->cY - ry : 0;
    if (withZ) p->OdchZ = placed ? p->cZ - rz : 0;
    if (!p->Active) continue;
    sumX += p->OdchX * p->OdchX;
    sumY += p->OdchY * p->OdchY;
    if (withZ) sumZ += p->OdchZ * p->OdchZ;
    ++n;
  }
  table->mX = table->mY = table->mZ = table->mP = 0;
  // The divisor is one less than the number of active points, so a single point leaves the mean
  // errors at 0. Residuals 1, -1 and 0 in X sum to 2 squared, and 2 / 2 gives mX = 1.
  if (n - 1 >= 1 && valid) {
    const long double f = static_cast<long double>(n - 1);
    table->mX = std::sqrt(sumX / f);
    table->mY = std::sqrt(sumY / f);
    long double sq = table->mX * table->mX + table->mY * table->mY;
    if (withZ) {
      table->mZ = std::sqrt(sumZ / f);
      sq += table->mZ * table->mZ;
    }
    // Joins the mean errors of the axes: mX = 3 and mY = 4 give mP = 5.
    table->mP = std::sqrt(sq);
  }
  return valid;
}

bool TTransformation::Transform() {
  if (!Valid()) {
    // With a table present, Error keeps the reason left by the failed fit.
    if (!table_.get()) Error = 1;
    return false;
  }
  // Computed into locals, so Tr_X, Tr_Y and Tr_Z keep their values when the point cannot be
  // transformed.
  long double x = 0, y = 0, z = 0;
  bool done;
  if (Dimense == 3) done = Invert ? InverseXYZ(X, Y, Z, x, y, z) : TransformXYZ(X, Y, Z, x, y, z);
  else done = Invert ? InverseXY(X, Y, x, y) : TransformXY(X, Y, x, y);
  if (!done) return false;
  Tr_X = x;
  Tr_Y = y;
  if (Dimense == 3) Tr_Z = z;
  return true;
}

// ---------------------------------------------------------------------------
// The plane models

SULKA_DEFINE_CLASS(TTransformation2D, kToolsUnit) {}

bool TTransformation2D::TransformXYZ(long double x, long double y, long double, long double& outX, long double& outY,
                                     long double& outZ) {
  if (!TransformXY(x, y, outX, outY)) return false;
  // A plane model takes no account of the height and always answers 0 for it, which lets
  // ComputeResiduals call the same method for every model.
  outZ = 0;
  return true;
}

bool TTransformation2D::InverseXYZ(long double x, long double y, long double, long double& outX, long double& outY,
                                   long double& outZ) {
  if (!InverseXY(x, y, outX, outY)) return false;
  outZ = 0;
  return true;
}

bool TTransformation2D::FitBothDirections(int unknowns) {
  if (TooFewPoints()) return false;
  // Set before the points are gathered: the base reads it for the number of axes and Solve for the
  // number of rows to a point, and AddRows adds two.
  Dimense = 2;
  if (!TTransformation::ComputeParameters()) return false;
  const size_t n = weights_.size();
  std::vector<long double> rows, observations;
  rows.reserve(n * 2 * static_cast<size_t>(unknowns));
  observations.reserve(n * 2);
  for (size_t i = 0; i < n; ++i) AddRows(src_[0][i], src_[1][i], dst_[0][i], dst_[1][i], rows, observations);
  if (!Solve(rows, observations, unknowns, forward_)) return Failed();
  rows.clear();
  observations.clear();
  // The way back is a fit of its own with the sides exchanged, not the first one inverted. Where
  // the points do not fit exactly, going forward and back need not return to the same place.
  for (size_t i = 0; i < n; ++i) AddRows(dst_[0][i], dst_[1][i], src_[0][i], src_[1][i], rows, observations);
  if (!Solve(rows, observations, unknowns, inverse_)) return Failed();
  return true;
}

SULKA_DEFINE_CLASS(TTransformation_Afinni2D, kToolsUnit) {}

bool TTransformation_Afinni2D::ComputeParameters() { return FitBothDirections(6); }

void TTransformation_Afinni2D::AddRows(long double x, long double y, long double tx, long double ty,
                                       std::vector<long double>& rows, std::vector<long double>& obs) const {
  // The columns follow the parameter indexes read by Affine: 0 to 2 for X, 3 to 5 for Y. The point
  // (2, 3) gives 2, 3, 1, 0, 0, 0 and 0, 0, 0, 2, 3, 1.
  rows.insert(rows.end(), {x, y, 1, 0, 0, 0});
  obs.push_back(tx);
  rows.insert(rows.end(), {0, 0, 0, x, y, 1});
  obs.push_back(ty);
}

namespace {

bool Affine(const TTransformation::Parameters& p, const long double from[2], const long double to[2], long double x,
            long double y, long double& outX, long double& outY) {
  // The parameters belong to offsets from the means. With means (100, 100) and (500, 500) and an
  // identity fit, (110, 120) becomes (10, 20) and then (510, 520).
  x -= from[0];
  y -= from[1];
  const long double rx = p[0] * x + p[1] * y + p[2] + to[0];
  const long double ry = p[3] * x + p[4] * y + p[5] + to[1];
  // Both results are checked before either is written, so a failure leaves the outputs alone.
  if (!Finite(rx) || !Finite(ry)) return false;
  outX = rx;
  outY = ry;
  return true;
}

bool Projective(const TTransformation::Parameters& p, const long double from[2], const long double to[2],
                long double x, long double y, long double& outX, long double& outY) {
  x -= from[0];
  y -= from[1];
  const long double d = p[6] * x + p[7] * y + 1;
  // On the line where the denominator vanishes a point has no image; close to it the quotient may
  // overflow, which the check on finite values catches.
  if (d == 0) return false;
  const long double rx = (p[0] * x + p[1] * y + p[2]) / d + to[0];
  const long double ry = (p[3] * x + p[4] * y + p[5]) / d + to[1];
  if (!Finite(rx) || !Finite(ry)) return false;
  outX = rx;
  outY = ry;
  return true;
}

}  // namespace

bool TTransformation_Afinni2D::TransformXY(long double x, long double y, long double& outX, long double& outY) {
  return Valid() && Affine(forward_, srcMean_, dstMean_, x, y, outX, outY);
}

bool TTransformation_Afinni2D::InverseXY(long double x, long double y, long double& outX, long double& outY) {
  // The means change places along with the parameters, since the inverse fit starts from the
  // target side.
  return Valid() && Affine(inverse_, dstMean_, srcMean_, x, y, outX, outY);
}

SULKA_DEFINE_CLASS(TTransformation_Kolinearni2D, kToolsUnit) {}

bool TTransformation_Kolinearni2D::ComputeParameters() { return FitBothDirections(8); }

void TTransformation_Kolinearni2D::AddRows(long double x, long double y, long double tx, long double ty,
                                           std::vector<long double>& rows, std::vector<long double>& obs) const {
  // The fraction (p0 x + p1 y + p2) / (p6 x + p7 y + 1) = tx is multiplied out to make it linear,
  // which brings the terms -x tx and -y tx to the left. For x = 2, y = 3, tx = 5 the row ends in
  // -10, -15. The fit therefore minimises errors multiplied by the denominator, not the errors
  // themselves.
  rows.insert(rows.end(), {x, y, 1, 0, 0, 0, -x * tx, -y * tx});
  obs.push_back(tx);
  rows.insert(rows.end(), {0, 0, 0, x, y, 1, -x * ty, -y * ty});
  obs.push_back(ty);
}

bool TTransformation_Kolinearni2D::TransformXY(long double x, long double y, long double& outX, long double& outY) {
  return Valid() && Projective(forward_, srcMean_, dstMean_, x, y, outX, outY);
}

bool TTransformation_Kolinearni2D::InverseXY(long double x, long double y, long double& outX, long double& outY) {
  return Valid() && Projective(inverse_, dstMean_, srcMean_, x, y, outX, outY);
}

void RegisterTransformationModule() {
  // Only the first call registers; the flag is raised before the work begins.
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TIDBod::StaticClass());
  RegisterElementClass(TTransformationTable::StaticClass());
  RegisterElementClass(TTransformation::StaticClass());
  RegisterElementClass(TTransformation_Afinni2D::StaticClass());
  RegisterElementClass(TTransformation_Kolinearni2D::StaticClass());
}

}  // namespace sulka
