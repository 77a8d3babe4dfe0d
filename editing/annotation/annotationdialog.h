#pragma once
// The small window the label editor opens on a right click: whether the
// label is shown and has its leader, whether its angle goes back to 0, and
// a column of buttons, each closing the window with its own result that the
// editor turns into an action (1 OK, 2 Storno, 3 move the leader ends,
// 4 join areas, 5 copy, 6 detach areas, 7 delete, 8 link or unlink,
// 9 angle). The dialog changes nothing in the model itself.

#include <cstdint>

#include "shell/fenradialog.h"

namespace sulka {

constexpr int32_t kAnnotationResultLeaders = 3;
constexpr int32_t kAnnotationResultJoin = 4;
constexpr int32_t kAnnotationResultCopy = 5;
constexpr int32_t kAnnotationResultDetach = 6;
constexpr int32_t kAnnotationResultDelete = 7;
constexpr int32_t kAnnotationResultLink = 8;
constexpr int32_t kAnnotationResultAngle = 9;

class TTextAnnotationDialog : public TFenraDialog {
  SULKA_CLASS(TTextAnnotationDialog, TFenraDialog)
 public:
  TTextAnnotationDialog() = default;
  explicit TTextAnnotationDialog(RawInit r) : TFenraDialog(r) {}

  void CreateForm() override;

  // --- published ---
  // The check boxes of the form; false without one.
  bool GetIsVisible();
  void SetIsVisible(bool v) { SetCheck("cb_Visible", v); }
  bool GetFous();
  void SetFous(bool v) { SetCheck("cb_Fous", v); }
  bool GetZeroAngle();
  void SetZeroAngle(bool v) { SetCheck("cb_Angle", v); }
  bool GetNoGeometry() const { return noGeometry_; }
  void SetNoGeometry(bool v);
  bool GetCanBeDeleted() const { return canBeDeleted_; }
  void SetCanBeDeleted(bool v);
  bool GetCanBeLinked() const { return canBeLinked_; }
  void SetCanBeLinked(bool v);
  // True offers linking, false unlinking.
  bool GetLink() const { return link_; }
  void SetLink(bool v);

 private:
  bool Check(const char* name);
  void SetCheck(const char* name, bool v);
  // The buttons' enabling and the link button's caption from the stored
  // values.
  void ShowButtons();

  bool noGeometry_ = false;
  bool canBeDeleted_ = false;
  bool canBeLinked_ = false;
  bool link_ = true;
};

void RegisterTextAnnotationDialogModule();

}  // namespace sulka
