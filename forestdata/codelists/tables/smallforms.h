#pragma once
// What the small forms of the forest data keep, apart from their windows:
// the progress form's bar and close request, and the question form's
// answer. The windows (forestdata/codelists/qt/smallforms.h) hold one of
// these; a long-running caller may keep the progress state beyond the
// window, which frees itself when it closes.

#include <cstdint>

namespace sulka {

// The progress bar of the progress form: minimum 0, maximum 100 at start.
class TGaugeState {
 public:
  int32_t GetMaxValue() const { return max_; }
  // A position beyond the new maximum comes down to it.
  void SetMaxValue(int32_t value);
  int32_t GetProgress() const { return position_; }
  // Ignored while the maximum is 0 or less; else kept within 0..maximum.
  void SetProgress(int32_t value);
  // Set once the user (or anyone) asked the form to close: the caller's
  // loop sees it and stops.
  bool GetDoCloseQuery() const { return doCloseQuery_; }
  void SetDoCloseQuery(bool value) { doCloseQuery_ = value; }
  // A close request: noted, and closing is allowed.
  bool CloseQuery() {
    doCloseQuery_ = true;
    return true;
  }

 private:
  int32_t max_ = 100;
  int32_t position_ = 0;
  bool doCloseQuery_ = false;
};

// The answer of the general question form: false when shown and when
// cancelled, true after "Aplikuj".
class TDotazZadState {
 public:
  bool Result() const { return result_; }
  void Shown() { result_ = false; }
  void Apply() { result_ = true; }
  void Cancel() { result_ = false; }

 private:
  bool result_ = false;
};

}  // namespace sulka
