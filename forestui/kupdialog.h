#pragma once
// The attribute dialog of the area of a whole cadastral territory. An area
// editor runs it for an area the user drew (no output element) or picked
// (the output is the territory holding it): the user chooses or types the
// territory's number and name, its second code, the municipality with
// extended powers and the region with their names, and the owner of the
// whole territory. On OK the area joins the territory of that number
// (created when missing), moves there, or the territory is renumbered.
// Result: 1 OK, 2 Storno, 3 the editor deletes the area.
//
// The two look-up boxes only make a listed territory the model's current
// one; territories are created on OK alone. Every input is checked before
// anything is written: a refused filing changes nothing, leaves Result at
// Storno and raises EConvertError naming the field.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "shell/fenradialog.h"

namespace sulka {

class TAreaElement;
class Tgis_Katastr;
class Tgis_Majitele;
class Tgis_ParcelModel;

class TKUPDialog : public TFenraDialog {
  SULKA_CLASS(TKUPDialog, TFenraDialog)
 public:
  TKUPDialog() = default;
  explicit TKUPDialog(RawInit r) : TFenraDialog(r) {}

  void DoIt() override;
  void CreateForm() override;

  // --- published ---
  TElement* GetFrame() const;
  void SetFrame(TElement* e);
  std::string Comment;
  std::string NewObjectText;
  std::string OldObjectText;
  int32_t Color = 0;

  // A territory was chosen in the box ("c_KU" or "c_Nazev"); the form's
  // change events call it, tests may too.
  void TerritoryChosen(std::string_view box);

 private:
  IControl* Ctl(std::string_view name) const;
  std::string Text(std::string_view name) const;
  void SetText(std::string_view name, std::string_view text);
  void Relayout();
  void FillLists();
  void ShowTerritory(Tgis_Katastr* k);
  void File(TAreaElement* area, Tgis_Katastr* k);

  int32_t frame_ = 0;
  int32_t model_ = 0;   // the parcel model of the run, 0 when none
  int32_t owners_ = 0;  // the owner list of the run, 0 when none
  bool newArea_ = false;
  bool guard_ = false;    // the edits are filled from a territory
  bool filling_ = false;  // the lists are refilled: no choice events
  // The territories the items of "c_KU" and "c_Nazev" stand for, by handle.
  std::vector<int32_t> byNumber_, byName_;
};

void RegisterKUPDialogModule();

}  // namespace sulka
