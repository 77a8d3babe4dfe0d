#pragma once
// The attributes of a point feature: one small whole number (by default the
// urgency of a felling point) set with a spin edit, written into the
// feature with a fixed kind, a fixed symbol and a colour picked by the
// value. The point editor runs it with the input set to the feature it
// picked or to the bare point the user placed; a bare point is first
// wrapped into a new feature of ElementClassName, which becomes the output
// (left to the editor to store). Results: 1 OK, 2 Storno, 3 "Zrušit bod",
// 4 "Úhel"; the editor acts on 3 and 4, only OK writes anything.

#include <cstdint>
#include <string>

#include "shell/fenradialog.h"

namespace sulka {

class TIntegerListElement;

class TSimplePointDialog : public TFenraDialog {
  SULKA_CLASS(TSimplePointDialog, TFenraDialog)
 public:
  TSimplePointDialog() = default;
  explicit TSimplePointDialog(RawInit r) : TFenraDialog(r) {}

  void DoIt() override;
  void CreateForm() override;
  // The modal run alone, for subclasses that fill and read the form
  // themselves.
  void DialogDoIt() { TFenraDialog::DoIt(); }

  // --- published ---
  int32_t Value_ = 0;
  std::string ValueName = "Nalehavost";
  std::string GetValueCaption() const { return valueCaption_; }
  void SetValueCaption(const std::string& text);
  int32_t GetMinValue() const { return minValue_; }
  void SetMinValue(int32_t v);
  int32_t GetMaxValue() const { return maxValue_; }
  void SetMaxValue(int32_t v);
  int32_t Druh = 0;
  int32_t Symbol = 0;
  // Comma-separated colour codes, the v-th (from 0) for value v.
  std::string GetColorList() const;
  void SetColorList(const std::string& text);
  // The colour of the present value; 0 past the end of the list.
  int32_t GetColor() const;
  std::string GetElementClassName() const;
  void SetElementClassName(const std::string& name);
  bool GetAllowAngleChange() const { return allowAngleChange_; }
  void SetAllowAngleChange(bool v);
  bool AngleCHange = false;

 private:
  TIntegerListElement* Colors() const;
  TIntegerListElement* MakeColors();
  // The typed value, kept within the bounds; raises EConvertError for a
  // text that is no whole number.
  int32_t TypedValue();

  std::string valueCaption_ = "Naléhavost:";
  int32_t minValue_ = 0;
  int32_t maxValue_ = 4;
  const ::sulka::ElementClass* elementClass_ = nullptr;
  bool allowAngleChange_ = false;
};

void RegisterSimplePointDialogModule();

}  // namespace sulka
