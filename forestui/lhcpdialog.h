#pragma once
// The attribute dialog of forest-map areas. An area editor runs it for an
// area the user drew (no output element) or picked (the output is the
// feature holding it): it shows where the area lies in the cadastre, lets
// the user place it in the forest management model by its codes and edit
// the stand attributes, and on OK files the area into the model: it finds
// or creates the units along the code path, adds the area to its stand
// (DET false) or stand group (DET true) or moves it there, and writes the
// attributes. Result: 1 OK, 2 Storno, 3 the editor deletes the area.
//
// The form carries rules of its own for fast entry: the code boxes offer
// the units of the model level by level (looking up only; units are
// created on OK alone), the category edit keeps its list consistent with
// the main category, the age class, treeless flag, hatching and colour
// follow from the group's name, and the Enter key moves through the
// fields in the order of a scheme read from "START\PKDET.ini".
//
// Every input is checked before anything is written: a refused filing
// changes nothing, leaves Result at Storno and raises EConvertError
// naming the field.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/fenradialog.h"

namespace sulka {

class TAreaElement;
class TForestModelSelector;
class TParcelModelSelector;
class TIntegerListElement;
class Tgis_ForestModel;
class Tgis_ForestUnit;
class Tgis_ParcelModel;
class Tgis_PorostniSkupina;
class Tgis_Porost;
class Tgis_SkupinaParcel;
class Tgis_Taxator_Collection;

// The result of "Z&rušit plochu": the editor deletes the area.
constexpr int32_t kResultDeleteArea = 3;

class TLHCPDialog : public TFenraDialog {
  SULKA_CLASS(TLHCPDialog, TFenraDialog)
 public:
  TLHCPDialog() = default;
  explicit TLHCPDialog(RawInit r) : TFenraDialog(r) {}

  void DoIt() override;
  void CreateForm() override;

  // --- published ---
  TElement* GetFrame() const;
  void SetFrame(TElement* e);
  std::string Comment;
  std::string NewObjectText;
  std::string OldObjectText;
  bool DET = false;
  int32_t MezBezlesi = 100;
  std::string GetColorList() const;
  void SetColorList(const std::string& v);
  std::string GetIfer_ColorList() const;
  void SetIfer_ColorList(const std::string& v);
  std::string Ifer_PorostList;
  std::string GetIfer_SrafaList() const;
  void SetIfer_SrafaList(const std::string& v);
  int32_t GetColor() const;
  int32_t ZAKColor = 0;
  void SetShowColor(bool show);
  std::string DynamicProps;
  std::string txLHC, txLS, txOddeleni, txDilec, txPorost, txTaxator, txTaxPro;
  bool Ifer = false;
  void SetIferChange(bool change);
  std::string KATSList;
  std::string GetCursorMovingName() const { return cursorMovingName_; }
  void SetCursorMovingName(const std::string& name);
  std::string CursorMoving;

  // --- the form's rules (the form's events call them; tests may too) ---
  // The show event: sizes the form, fills the code lists, sets the focus.
  void FormShown();
  // A code box changed: the model's cursor follows it (finding only) and
  // the boxes below are refilled. From the user (sender) texts below are
  // emptied; without a sender only the lists are filled.
  void CodeBoxChanged(int level, bool sender);
  void NewKATChosen();
  void KATSChanged();
  void KATChosen();
  void SkupinaChanged();
  // The Enter key moved on from the entry (empty: from none). Answers
  // whether a scheme took the move.
  bool MoveCursor(const std::string& entry);
  // The focus went to the control of the entry, as the move would give it.
  std::string FocusedName();

  // The path of the cursor-movement scheme file.
  static std::string SchemeFileName();

 private:
  // The selectors, children of the dialog made on first use.
  template <class Selector> Selector* ChildSelector() const;
  TForestModelSelector* ForestSelector();
  TParcelModelSelector* ParcelSelector();
  Tgis_ForestModel* ForestModel() const;
  Tgis_ParcelModel* ParcelModel() const;
  Tgis_Taxator_Collection* Taxators() const;
  TIntegerListElement* IntList(std::string_view name) const;
  TIntegerListElement* MakeIntList(std::string_view name);
  std::string IntListText(std::string_view name) const;
  void SetIntList(std::string_view name, const std::string& text);

  IControl* Ctl(std::string_view name) const;
  std::string Text(std::string_view name) const;
  void SetText(std::string_view name, std::string_view text);
  void SetItems(std::string_view name, const std::vector<std::string>& items);
  void SetLabelColor(std::string_view name, int32_t color);
  bool Shown() const;
  void Relayout();
  void Prepare(TAreaElement* area, Tgis_ForestUnit* feature);
  void ShowCadastre(TAreaElement* area);
  void ApplyPlainRules();
  void ApplyIfer();
  bool FocusEntry(const std::string& entry);
  void File(TAreaElement* area, Tgis_ForestUnit* feature);
  void AssignTaxator(TElement* output);
  void WriteDynamicProps(TElement* output);

  int32_t frame_ = 0;
  int32_t taxators_ = 0;
  int32_t parcelGroup_ = 0;  // the parcel group under the area, 0 when none
  bool newArea_ = false;
  int32_t iferColor_ = 15;
  // The hatching text shown for an existing group when it was read; a text
  // still the same on OK was not touched and the group keeps its code.
  std::optional<std::string> srafaRead_;
  // The group name the age-class rules last saw: a list box that announces
  // the same text again (the combo box settling its item when the focus
  // leaves it) is no change of the name, and must not overwrite an age
  // class the user typed.
  std::string skupinaSeen_;
  bool guard_ = false;    // the categories' re-entry guard
  bool filling_ = false;  // the form fills its controls: no change events
  std::string cursorMovingName_;
  std::vector<std::string> creationOrder_;
};

void RegisterLHCPDialogModule();

}  // namespace sulka
