#pragma once
// Two small dialogs that scripts and the map editors run by class name:
// the text dialog edits one map text (wording and text style) and offers
// the editor four more answers; the colour dialog picks a colour.

#include <cstdint>
#include <string>
#include <vector>

#include "core/elements/element.h"
#include "shell/fenradialog.h"

namespace sulka {

class TTextStyles;

// Results of the text dialog besides OK and Storno.
constexpr int32_t kTextRotate = 3;
constexpr int32_t kTextJoinNext = 4;
constexpr int32_t kTextCopy = 5;
constexpr int32_t kTextRemove = 6;

class TSimpleTextDialog : public TFenraDialog {
  SULKA_CLASS(TSimpleTextDialog, TFenraDialog)
 public:
  TSimpleTextDialog() = default;
  explicit TSimpleTextDialog(RawInit r) : TFenraDialog(r) {}

  void CreateForm() override;

  // The wording: the form's "Edit".
  std::string GetText();
  void SetText(const std::string& text);
  // The styles offered; setting them refills the style box.
  TElement* GetStyly() const;
  void SetStyly(TElement* styles);
  // The kind number (DRUH) of the chosen style.
  int32_t GetStyl() const { return styl_; }
  void SetStyl(int32_t kind);
  // A text that does not exist yet: the buttons for an existing text are off.
  bool GetNew() const { return new_; }
  void SetNew(bool v);

 private:
  void FillStyles();
  void SelectStyl();
  void StyleChosen();

  ElementRef<TTextStyles> styles_;
  std::vector<int32_t> itemKinds_;
  int32_t styl_ = 0;
  int32_t lastIndex_ = -1;
  bool new_ = false;
  bool filling_ = false;
};

// Picks a colour in the window system's colour dialog. Color is a system
// colour value (red in the low byte, then green, then blue), not one of the
// program's colour codes.
class TFenra_ColorDialog : public TBooleanTool {
  SULKA_CLASS(TFenra_ColorDialog, TBooleanTool)
 public:
  TFenra_ColorDialog() = default;

  void DoIt() override;

  int32_t Color = 0;
};

void RegisterTextDialogModule();

}  // namespace sulka
