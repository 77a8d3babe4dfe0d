#pragma once
// Georeferencing by identical points: a table of point pairs (source
// coordinates, e.g. of a tablet or a scanned sheet, and target coordinates
// in the map's system), from which an affine or a projective (collinear)
// transformation is fitted by weighted least squares, applied forward or
// inverse to single points and judged by per-point residuals and mean
// errors. The digitising tools and the cadastral map importers fill the
// tables and run the transformations.
//
// The fit runs in long double (80-bit on x86-64): the normal equations of
// the projective model hold fourth powers of coordinates.
//
// What the fit makes of bad tables:
// - fewer active points than the model needs (no table counts as none):
//   Error 3;
// - normal equations that cannot be solved: Error 2. That covers duplicate
//   and collinear points, every active point weighted 0, and an active
//   point whose coordinates are not finite numbers (they would poison the
//   means of every point);
// - a weight below 0 or not a finite number counts as 0: the point stays
//   in the means, gets residuals and counts in the mean errors, but pulls
//   nothing. A negative weight would make the normal matrix indefinite and
//   the "least squares" a saddle point.
// After a failed fit the transformation is invalid: the point operations
// answer false and DoIt leaves Tr_X, Tr_Y, Tr_Z as they were, with Error
// still telling why. The parameters of an earlier fit are never used again:
// a point placed by them would land by another sheet's transformation.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/elements/element.h"
#include "core/tools/tool.h"

namespace sulka {

// One identical point. Its name is its number as text.
class TIDBod : public TOwnerElement {
  SULKA_CLASS(TIDBod, TOwnerElement)
 public:
  TIDBod() = default;

  std::string GetName() const override;
  // Text that is not a whole number gives 0.
  void SetName(std::string_view name) override;
  bool IsNameStored() const override { return false; }

  int32_t Cislo = 0;
  long double cX = 0, cY = 0, cZ = 0;  // target
  long double zX = 0, zY = 0, zZ = 0;  // source
  // Target minus the transformed source, written by the residual computation.
  long double OdchX = 0, OdchY = 0, OdchZ = 0;
  long double Vaha = 1.0L;
  std::string Comment;
  bool Active = true;
};

// The identical points, in order, as children.
class TTransformationTable : public TOwnerEntity {
  SULKA_CLASS(TTransformationTable, TOwnerEntity)
 public:
  TTransformationTable() = default;

  int32_t GetActivePointsCount() const;
  // The index-th point; nil when there is none there or the child is no point.
  TIDBod* GetIDBod(int index) const;

  std::string TransformationName;
  // Mean errors, written by the residual computation.
  long double mX = 0, mY = 0, mZ = 0, mP = 0;
};

class TTransformation : public TTool {
  SULKA_CLASS(TTransformation, TTool)
 public:
  // The most unknowns the solver takes.
  static constexpr int kMaxUnknowns = 20;
  using Parameters = std::array<long double, kMaxUnknowns + 1>;

  TTransformation() = default;

  TTransformationTable* GetTransformationTable() const { return table_.get(); }
  // Releases a different table held before, takes the new one as a child
  // and fits at once when there is one.
  void SetTransformationTable(TTransformationTable* table);

  // The preparation every model runs after its point test: Error 0, or 1
  // without a table; the active points gathered and reduced to their means.
  // Answers whether the transformation is fit to use.
  virtual bool ComputeParameters();
  // The point operations; false (outputs untouched) while the
  // transformation is invalid or where the point has no image. They do
  // nothing in the base.
  virtual bool TransformXY(long double x, long double y, long double& outX, long double& outY);
  virtual bool InverseXY(long double x, long double y, long double& outX, long double& outY);
  virtual bool TransformXYZ(long double x, long double y, long double z, long double& outX, long double& outY,
                            long double& outZ);
  virtual bool InverseXYZ(long double x, long double y, long double z, long double& outX, long double& outY,
                          long double& outZ);

  // Residuals of every point and mean errors over the active ones. While
  // the transformation is invalid every residual and mean error becomes 0:
  // residuals of parameters that no longer belong to the table would judge
  // the wrong fit. False then, and without a table.
  bool ComputeResiduals();
  void SetEvalDiff(bool) { ComputeResiduals(); }

  // Transforms (X, Y[, Z]) into (Tr_X, Tr_Y, Tr_Z) in the direction Invert
  // chooses; false when the transformation is invalid (Error then stays,
  // or becomes 1 without a table, and Tr_* are left as they were).
  bool Transform();
  void DoIt() override { Transform(); }

  bool Valid() const { return !notValid_; }
  int32_t PointsUsed() const { return pointsUsed_; }
  // The fewest active points the model fits from (0 in the base).
  virtual int32_t MinPoints() const { return 0; }
  const Parameters& ForwardParameters() const { return forward_; }
  const Parameters& InverseParameters() const { return inverse_; }

  long double X = 0, Y = 0, Z = 0;
  long double Tr_X = 0, Tr_Y = 0, Tr_Z = 0;
  std::string TransformationName;
  std::string TransformationTableName;
  bool Invert = false;
  uint8_t Dimense = 2;

 protected:
  // Sets the not-valid flag and Error 3 when the table holds fewer active
  // points than the model needs; answers whether it did.
  bool TooFewPoints();
  // Fits one direction: rows (one per observation, u columns) and
  // observations of Dimense observations a point, each observation taking
  // its point's weight. False when the normal equations are singular, u is
  // above the limit or the parameters come out not finite.
  bool Solve(const std::vector<long double>& rows, const std::vector<long double>& observations, int unknowns,
             Parameters& out) const;
  // Error 2 and the flag set; answers false.
  bool Failed();

  int32_t pointsUsed_ = 0;
  bool notValid_ = true;  // no fit yet counts as a failed one
  // Unweighted means of the active points' source and target coordinates.
  long double srcMean_[3] = {0, 0, 0};
  long double dstMean_[3] = {0, 0, 0};
  // The active points reduced to those means, and their weights.
  std::vector<long double> weights_;
  std::vector<long double> src_[3];
  std::vector<long double> dst_[3];
  Parameters forward_{};
  Parameters inverse_{};

 private:
  ElementRef<TTransformationTable> table_;
};

// The plane models: the Z result is always 0; Dimense becomes 2 whenever
// they compute.
class TTransformation2D : public TTransformation {
  SULKA_CLASS(TTransformation2D, TTransformation)
 public:
  TTransformation2D() = default;

  bool TransformXYZ(long double x, long double y, long double z, long double& outX, long double& outY,
                    long double& outZ) override;
  bool InverseXYZ(long double x, long double y, long double z, long double& outX, long double& outY,
                  long double& outZ) override;

 protected:
  // The rows of both directions from the gathered points, solved into the
  // forward and the inverse parameters; a failed forward fit skips the
  // inverse.
  bool FitBothDirections(int unknowns);
  // The two observation rows of one point (reduced source x, y observing
  // reduced target X, Y), appended.
  virtual void AddRows(long double x, long double y, long double tx, long double ty,
                       std::vector<long double>& rows, std::vector<long double>& observations) const = 0;
};

// Six parameters, at least three active points.
class TTransformation_Afinni2D : public TTransformation2D {
  SULKA_CLASS(TTransformation_Afinni2D, TTransformation2D)
 public:
  TTransformation_Afinni2D() = default;
  int32_t MinPoints() const override { return 3; }

  bool ComputeParameters() override;
  bool TransformXY(long double x, long double y, long double& outX, long double& outY) override;
  bool InverseXY(long double x, long double y, long double& outX, long double& outY) override;

 protected:
  void AddRows(long double x, long double y, long double tx, long double ty, std::vector<long double>& rows,
               std::vector<long double>& observations) const override;
};

// Eight parameters, at least four active points.
class TTransformation_Kolinearni2D : public TTransformation2D {
  SULKA_CLASS(TTransformation_Kolinearni2D, TTransformation2D)
 public:
  TTransformation_Kolinearni2D() = default;
  int32_t MinPoints() const override { return 4; }

  bool ComputeParameters() override;
  // False too for a point on the line the projection sends to infinity.
  bool TransformXY(long double x, long double y, long double& outX, long double& outY) override;
  bool InverseXY(long double x, long double y, long double& outX, long double& outY) override;

 protected:
  void AddRows(long double x, long double y, long double tx, long double ty, std::vector<long double>& rows,
               std::vector<long double>& observations) const override;
};

// Inverts the symmetric normal matrix (n × n, row-major) in place by
// Gauss-Jordan elimination with complete pivoting. A pivot at or below
// 1e-12 of the largest element counts as singular; the matrix is first
// scaled to a unit diagonal, so that the test does not depend on the units
// of the unknowns (the projective model mixes coordinates with their
// squares). False for a singular matrix or n above kMaxUnknowns.
bool InvertNormalMatrix(long double* matrix, int n);

// Registered after every earlier class so that their numbers stay.
void RegisterTransformationModule();

}  // namespace sulka
