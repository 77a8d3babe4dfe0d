#pragma once
// The table of identical points shown modally by the digitising tools: one
// line per point with its residuals, checked while the point takes part in
// the fit. Ticking a line switches the point, refits, recomputes residuals
// and mean errors and shows them. The caller reads the button the user
// closed the form with.

#include <cstdint>
#include <string>

#include "core/elements/element.h"
#include "ui/widgets.h"

namespace sulka {

class TIDBod;
class TTransformation;
class TTransformationTable;

class TTransformationTableDialog_Form {
 public:
  // The modal results of its buttons.
  static constexpr int32_t kNova = 1;        // "&Nová"
  static constexpr int32_t kStorno = 2;      // "&Storno"
  static constexpr int32_t kDalsiBody = 4;   // "&Další body"
  static constexpr int32_t kPouzit = 6;      // "&Použít" (and the disabled "&Otevřít")

  TTransformationTableDialog_Form();
  ~TTransformationTableDialog_Form();
  TTransformationTableDialog_Form(const TTransformationTableDialog_Form&) = delete;
  TTransformationTableDialog_Form& operator=(const TTransformationTableDialog_Form&) = delete;

  // Shows the transformation's table; ticking refits only with one set.
  void SetTransformation(TTransformation* transformation);
  void ShowTable(TTransformationTable* table);
  int32_t ShowModal();

  IForm* Form() const { return form_; }
  // The line of a point: eight blanks, the number, ".  dx:", the residual
  // in X, "  dy:", the residual in Y, each signed with three decimals.
  static std::string PointLine(const TIDBod& point);

 private:
  void Ticked(int32_t index);

  IForm* form_ = nullptr;
  ControlRef list_;
  ElementRef<TTransformation> transformation_;
  ElementRef<TTransformationTable> table_;
};

}  // namespace sulka
