#pragma once
// The attribute dialog of cadastral areas. An area editor runs it for an
// area the user drew (no output element) or picked (the output is the
// feature holding it). In parcel mode (PAR) the area is a part of a parcel:
// the dialog edits the parcel's and the part's cadastral attributes and the
// owner; in parcel-group mode it moves the area, or the whole group, between
// groups and territories and edits the group's area and category. On OK it
// files the area into the parcel model: it finds or creates the territory,
// the parcel group and, in parcel mode, the parcel, and adds the area there
// or moves it. Result: 1 OK, 2 Storno, 3 the editor deletes the area.
//
// The look-up boxes (territory, group, parcel) only find: whatever the
// model's AutoCreate says, units are created on OK alone. A group chosen
// from its box stays in the box and is the one filed in both modes.
//
// Every input is checked before anything is written: a refused filing
// changes nothing, leaves Result at Storno and raises EConvertError naming
// the field.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "shell/fenradialog.h"

namespace sulka {

class TAreaElement;
class TParcelModelSelector;
class Tgis_Majitele;
class Tgis_ParcelaCast;
class Tgis_ParcelaElement;
class Tgis_ParcelModel;
class Tgis_SkupinaParcel;

class TKatastrPDialog : public TFenraDialog {
  SULKA_CLASS(TKatastrPDialog, TFenraDialog)
 public:
  TKatastrPDialog() = default;
  explicit TKatastrPDialog(RawInit r) : TFenraDialog(r) {}

  void DoIt() override;
  void CreateForm() override;

  // --- published ---
  TElement* GetFrame() const;
  void SetFrame(TElement* e);
  std::string Comment;
  std::string NewObjectText;
  std::string OldObjectText;
  int32_t Color = 0;
  bool PAR = false;
  bool OnlyPSKManipulate = false;
  std::string DynamicProps;
  std::string IniFile;

  // --- the form's rules (the form's events call them; tests may too) ---
  // The show event: sizes the grid, fills the look-up lists.
  void FormShown();
  // The territory box: its group and parcel lists follow the model's
  // current territory. From the user (sender) the chosen territory becomes
  // the current one (found only) and the group box is emptied.
  void KUChosen(bool sender);
  // A group chosen from the group box becomes the model's current group
  // (found only); the box keeps the number.
  void SkParcChosen();
  // A parcel chosen from the parcel list fills number, sub-number and group.
  void ParcelaChosen(int32_t index);
  // The number or the old-map number changed; the building-parcel box
  // clicked.
  void CisloChanged();
  void StavebniClicked();
  // Recomputes the parcel-kind code shown in "l_PARSKUKN".
  void UpdateKindCode();
  // The owner number changed: its colour and the owner's name.
  void VlastnikChanged();

 private:
  TParcelModelSelector* ParcelSelector();
  Tgis_ParcelModel* ParcelModel() const;
  Tgis_Majitele* Owners() const;

  IControl* Ctl(std::string_view name) const;
  std::string Text(std::string_view name) const;
  void SetText(std::string_view name, std::string_view text);
  void SetItems(std::string_view name, const std::vector<std::string>& items);
  void SetFontColor(std::string_view name, int32_t color);
  // The owner's whole name and address as the hint of its label.
  void ShowOwnerHint();
  // The index of the item the user chose in the combo box, -1 when the
  // change was typed. The choice is used up: the index returns to -1 and
  // the text stays.
  int32_t TakeChoice(std::string_view name);
  void Relayout();
  void Prepare(TAreaElement* area, TElement* feature);
  void ShowPart(Tgis_ParcelaCast* part);
  void ShowGroup(Tgis_SkupinaParcel* group);
  void File(TAreaElement* area, TElement* feature);
  void FileParcel(TAreaElement* area, Tgis_ParcelaCast* part);
  TElement* FileGroup(TAreaElement* area, Tgis_SkupinaParcel* group);
  void WriteDynamicProps(TElement* output);

  int32_t frame_ = 0;
  int32_t owners_ = 0;
  bool newArea_ = false;
  bool filling_ = false;  // the form fills its controls: no change rules
  std::vector<int32_t> parcelItems_;  // the parcels of the parcel list, by handle
};

void RegisterKatastrPDialogModule();

}  // namespace sulka
