#pragma once
// The small tool window the line editors show for the line being edited:
// its length and number of vertices, the snapping switches and distance of
// the editor's snap tool, and the commands that end or change the edit as
// buttons whose modal results the editor interprets (1 end the line, 2
// Storno, 3 delete the line, 4 delete a vertex, 5 close the ring, 6 go on,
// 7 make an own copy, 8 next, 9 swap the direction).
//
// TMavelLineDialog adds what a block line carries: its kind (offered by the
// object kinds of the block format in the object model), colour, symbol,
// origin attribute and named extra attributes.

#include <cstdint>
#include <string>
#include <vector>

#include "core/elements/element.h"
#include "editing/editors/blockdialogparts.h"
#include "exchange/block/mavelkinds.h"
#include "geometry/spatial/snaptools.h"
#include "shell/fenradialog.h"

namespace sulka {

class TPolyLineElement;
class TIntegerListElement;
class TMavelLineElement;

constexpr int32_t kLineResultDeleteLine = 3;
constexpr int32_t kLineResultDeletePoint = 4;
constexpr int32_t kLineResultClose = 5;
constexpr int32_t kLineResultContinue = 6;
constexpr int32_t kLineResultCreateCopy = 7;
constexpr int32_t kLineResultNext = 8;
constexpr int32_t kLineResultSwap = 9;

class TLineDialog : public TFenraDialog {
  SULKA_CLASS(TLineDialog, TFenraDialog)
 public:
  TLineDialog() = default;
  explicit TLineDialog(RawInit r) : TFenraDialog(r) {}

  void DoIt() override;
  void CreateForm() override;

  // --- published ---
  // The editor's snap tool, a reference: the dialog neither owns nor frees it.
  TPointLineSnapTool* GetSnapTool() const { return snapTool_.get(); }
  void SetSnapTool(TPointLineSnapTool* tool) { snapTool_ = tool; }
  bool GetFreeToDelete() const { return freeToDelete_; }
  void SetFreeToDelete(bool v);
  bool GetFreeToChangeGeometry() const { return freeToChangeGeometry_; }
  void SetFreeToChangeGeometry(bool v);
  // Kept for the dialogs built on this one.
  bool AllowSwapDirection = false;

 protected:
  // The line of the input (a feature's geometry or the line itself); nil
  // for any other input.
  TPolyLineElement* InputLine() const;
  // Fills the labels and snap controls, runs the modal dialog and writes
  // the snap controls back; nothing without a line.
  void RunForLine(TPolyLineElement* line);
  // The line's part of the form: the length panel, the snap panel and the
  // buttons in the bottom panel.
  void BuildLineControls(IForm* f);
  // The panels of the line's part, top to bottom.
  static const std::vector<const char*>& LinePanels();
  void ShowButtons();
  // Makes the form the dialog's, the focus going to "b_OK" when it shows.
  void AdoptForm(IForm* f);

 private:
  void UpdateSnapEnabling();
  ElementRef<TPointLineSnapTool> snapTool_;
  bool freeToDelete_ = false;
  bool freeToChangeGeometry_ = false;
};

class TMavelLineDialog : public TLineDialog {
  SULKA_CLASS(TMavelLineDialog, TLineDialog)
 public:
  TMavelLineDialog() = default;
  explicit TMavelLineDialog(RawInit r) : TLineDialog(r) {}

  void DoIt() override;
  void CreateForm() override;

  // --- published ---
  std::string GetDruhyList() const;
  void SetDruhyList(const std::string& text);
  int32_t GetActiveDruhIndex();
  void SetActiveDruhIndex(int32_t index);
  int32_t GetActiveDruh();
  std::string GetActiveDruhText();
  int32_t Presnost = 0;
  std::string DynamicProps;

 private:
  // The visible panels stacked, the grid's only when it is shown.
  static void Restack(IForm* f);
  TIntegerListElement* Codes() const;
  TIntegerListElement* MakeCodes();
  static TMavelDruhy* Kinds();
  void FillKindBox();
  void ApplyKind();
  void SetColorNumber(int32_t number);
  int32_t ColorNumber();
  void PickColor();
  int32_t SpinValue(const char* name);
  void SetSpinValue(const char* name, int32_t v);
  void WriteBack(TMavelLineElement* line, const std::vector<std::string>& names);

  TKindEntries entries_;
  int32_t activeIndex_ = -1;
};

// Registers both dialogs; after every module before them.
void RegisterLineDialogModule();

}  // namespace sulka
