#pragma once
// The confirmation dialog (a yes/no/cancel question with a free text) and
// the project intro dialog shown at start-up when no project was named.

#include <cstdint>
#include <string>
#include <string_view>

#include "shell/fenradialog.h"

namespace sulka {

// Results of the confirmation dialog.
constexpr int32_t kResultYes = 1;
constexpr int32_t kResultNo = 3;
// Choices of the project intro dialog on OK.
constexpr int32_t kResultNewProject = 4;
constexpr int32_t kResultOpenProject = 5;
constexpr int32_t kResultOpenLastProject = 6;

class TFenraConfirmDialog : public TFenraDialog {
  SULKA_CLASS(TFenraConfirmDialog, TFenraDialog)
 public:
  TFenraConfirmDialog() = default;
  explicit TFenraConfirmDialog(RawInit r) : TFenraDialog(r) {}

  void CreateForm() override;
  // The question: the caption of the form's label "l_Message".
  std::string GetText();
  void SetText(const std::string& text);

 private:
  // Lays the question and the buttons across a form wider than designed.
  void Arrange();
};

// Asks the question with the caption "?"; true exactly for "&Ano".
bool FenraConfirm(std::string_view text);
// The same with a caption; 1 yes, 3 no, 2 cancel or the window closed.
int32_t FenraConfirmEx(std::string_view caption, std::string_view text);

class TProjectIntroDialog : public TFenraDialog {
  SULKA_CLASS(TProjectIntroDialog, TFenraDialog)
 public:
  TProjectIntroDialog() = default;
  explicit TProjectIntroDialog(RawInit r) : TFenraDialog(r) {}

  void CreateForm() override;
  // On OK the result becomes the choice: 4 new, 5 open, 6 open the last.
  void DoIt() override;
  // An empty name leaves "open the last project" disabled.
  void SetLastProject(std::string_view fileName);
  // The two check boxes, readable after DoIt whatever its result.
  bool GetDontViewDialog();
  bool GetAutoLastProject();
};

void RegisterConfirmDialogModule();

}  // namespace sulka
