#pragma once
// The dialog of a block point: its kind among the point kinds the script
// offers (shown as "name[code]"), its colour and symbol, and named extra
// attributes in a grid. The point editor hands it a block point, or a bare
// point for a new one, which it wraps into a new block point (the output,
// left to the editor to store). Only OK, or a run without the form, writes
// anything; afterwards AngleCHange says whether points of the chosen kind
// may be turned.

#include <cstdint>
#include <string>
#include <vector>

#include "editing/editors/blockdialogparts.h"
#include "forestui/pointdialog.h"

namespace sulka {

class TMavelPointElement;

class TMavelPointDialog : public TSimplePointDialog {
  SULKA_CLASS(TMavelPointDialog, TSimplePointDialog)
 public:
  TMavelPointDialog() = default;
  explicit TMavelPointDialog(RawInit r) : TSimplePointDialog(r) {}

  void DoIt() override;
  void CreateForm() override;

  // --- published ---
  std::string GetDruhyList() const;
  void SetDruhyList(const std::string& text);
  std::string GetDruhyListAngle() const;
  void SetDruhyListAngle(const std::string& text);
  // -1 while there is no form.
  int32_t GetActiveDruhIndex();
  void SetActiveDruhIndex(int32_t index);
  // Gives the output the kind at once, with the colour and symbol shown.
  void SetNewDruh(int32_t code);
  std::string DynamicProps;

 private:
  // The panels stacked from the top, the grid's only when it is shown, the
  // base form's value and buttons below them.
  void Restack();
  // The selected entry shows its kind's colour and symbol and gives the
  // output its kind.
  void KindChanged();
  // The point takes the kind, colour and symbol, its owners told before and
  // after (the editor takes it off the picture and draws it again).
  void Rewrite(TMavelPointElement* point, int32_t druh, int32_t barva, int32_t znacka);
  // The symbol typed, within what the point's field holds.
  int32_t SymbolShown();
  void WriteBack(TMavelPointElement* point, const std::vector<std::string>& names);

  TKindEntries entries_;
  int32_t activeIndex_ = -1;
};

void RegisterMavelPointDialogModule();

}  // namespace sulka
