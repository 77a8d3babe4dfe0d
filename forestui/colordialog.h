#pragma once
// The small colour picker the line dialogs open: sixteen panels "0" to "15"
// in the colours of the palette codes 0 to 15; a click on one chooses its
// number and closes the picker. It is a form of its own, no tool.

#include <cstdint>
#include <string>
#include <string_view>

namespace sulka {

class IForm;

class TSimpleColordialog {
 public:
  TSimpleColordialog();
  ~TSimpleColordialog();
  TSimpleColordialog(const TSimpleColordialog&) = delete;
  TSimpleColordialog& operator=(const TSimpleColordialog&) = delete;

  // The colour number shown first (its panel takes the focus when it lies
  // in 0 to 15); after a run, the number chosen.
  void SetColorIndex(int32_t index) { colorIndex_ = index; }
  int32_t ColorIndex() const { return colorIndex_; }

  void SetCaption(std::string_view caption);
  void SetPosition(int32_t left, int32_t top);
  // Shows the picker modally: 1 when a panel was clicked, 2 when it was
  // closed without a choice (the number stays as preset).
  int32_t ShowModal();

  IForm* Form() const { return form_; }

 private:
  void Shown();
  void Choose(int32_t index);
  IForm* form_ = nullptr;
  int32_t colorIndex_ = 0;
};

}  // namespace sulka
