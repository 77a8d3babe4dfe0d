#pragma once
// The dialog of the parallel line editor: the line dialog with the kinds
// of the axis and of the lines beside it (offered by the object kinds of
// the block format in the object model, both boxes kept at the same
// position), their origin attribute, the distance of the lines and the
// step of their rounded corners.

#include <cstdint>
#include <string>
#include <vector>

#include "editing/editors/linedialog.h"

namespace sulka {

class TMavelDruh;
class TIntegerListElement;

class TMultiParalelLineDialog : public TLineDialog {
  SULKA_CLASS(TMultiParalelLineDialog, TLineDialog)
 public:
  TMultiParalelLineDialog() = default;
  explicit TMultiParalelLineDialog(RawInit r) : TLineDialog(r) {}

  void DoIt() override;
  void CreateForm() override;

  // --- published ---
  // Comma-separated kind codes offered for the axis and for the lines
  // beside it.
  std::string GetDruhyList() const { return ListText(0); }
  void SetDruhyList(const std::string& text) { SetList(0, text); }
  std::string GetDruhy1List() const { return ListText(1); }
  void SetDruhy1List(const std::string& text) { SetList(1, text); }
  double Distance = 0;
  int32_t CentralLineGroup = 0;
  int32_t CentralLineColor = 0;
  int32_t CentralLineSymbol = 0;
  int32_t SatelitLineGroup = 0;
  int32_t SatelitLineColor = 0;
  int32_t SatelitLineSymbol = 0;
  int32_t AtrPuv = 0;
  double ArcStep = 0;
  bool UseArcStep = false;

  // Whether the text of the edit is a number the dialog takes.
  static bool IsNumberText(const std::string& text);

 private:
  // 0 the axis's box and codes, 1 those of the lines beside.
  std::string ListText(int which) const;
  void SetList(int which, const std::string& text);
  TIntegerListElement* Codes(int which) const;
  void FillBox(int which);
  // Adds the kind to the box as "name[code]".
  void AddEntry(int which, TMavelDruh* kind);
  // The position of the kind in the box; -1 when it is not offered.
  int32_t EntryOf(int which, const TMavelDruh* kind) const;
  // The kind of the box's selected entry; nil for none.
  TMavelDruh* Selected(int which);
  // The other box goes to the same position.
  void Follow(int which);
  void UpdateArcStepEnabling();
  // OK only with numbers in the distance and arc step edits.
  void ConfirmNumbers();

  std::vector<ElementRef<TMavelDruh>> entries_[2];
};

}  // namespace sulka
