#pragma once
// The modal dialog base: the tool behind every modal dialog. DoIt shows
// its form modally and keeps how the user closed it in Result (1 OK, 2
// Storno or the window closed, further codes per dialog). Its form has the
// bottom button panel ("Panel1" with "b_OK" and "b_Storno") that every
// dialog form keeps.
//
// A dialog derived from it builds its own form on NewDialogForm in its
// CreateForm, fills the controls from its input in DoIt, runs
// TFenraDialog::DoIt, and writes the controls back only when Result is 1
// (with DontShowForm set, it writes back what it filled in).

#include <cstdint>
#include <string>
#include <string_view>

#include "ui/formtool.h"

namespace sulka {

// Modal results of the dialog buttons.
constexpr int32_t kResultOK = 1;
constexpr int32_t kResultStorno = 2;

class TFenraDialog : public TFormTool {
  SULKA_CLASS(TFenraDialog, TFormTool)
 public:
  TFenraDialog() = default;
  explicit TFenraDialog(RawInit r) : TFormTool(r) {}

  void DoIt() override;
  void CreateForm() override;

  // Posts message 112 with StatusScript for the main tool to run; nothing
  // when it is empty. Editors call it after DoIt.
  void RunStatusScript();

  int32_t Result = 0;
  bool DontShowForm = false;
  bool Modified = false;
  std::string StatusScript;
  // The OK and Storno captions; "" without a form.
  std::string GetOKText();
  void SetOKText(const std::string& text);
  std::string GetStornoText();
  void SetStornoText(const std::string& text);

  // A named control of the form; nil when none.
  IControl* FindFormControl(std::string_view name);

 protected:
  // The base dialog form: dialog border, the client size and place given,
  // the caption, and the bottom panel with the OK and Storno buttons. The
  // dialog becomes its tool; closing it by its frame gives Storno.
  IForm* NewDialogForm(std::string_view name, std::string_view caption, int32_t clientWidth,
                       int32_t clientHeight, int32_t left, int32_t top);
};

void RegisterFenraDialogModule();

}  // namespace sulka
