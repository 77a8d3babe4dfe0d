#pragma once
// The forest unit and parcel finder of a map window: a toggle button that a
// script places in the window's tool bar opens a small window kept above
// the others. While it is open the window shows the forest unit, or the
// cadastral area, parcel group and parcel, under the mouse on the map, and
// it lets the user pick a unit or a parcel from cascading lists and zoom
// the map to it and highlight it ("Najdi") or only highlight it
// ("Zvýrazni").
//
// The finder sees the window's mouse moves as one of the tools of the
// window's "MONITORS" technology and converts them through its device,
// which a tool group gives it when it makes the finder from a tool model.
// It only watches: the window keeps every message of its own.
//
// The lists only find: whatever the models' AutoCreate says, the finder
// never creates a unit, an area, a group or a parcel.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/formtool.h"
#include "ui/widgets.h"

namespace sulka {

class TForestModelSelector;
class TParcelModelSelector;
class TGraphicForm;
class Tgis_ForestModel;
class Tgis_ForestUnit;
class Tgis_ParcelModel;
class TLHCFinderFrame;

// The frame of the finder in the tool bar: one flat toggle button.
class TLHCFinder_Frame {
 public:
  static constexpr int32_t kWidth = 104;
  static constexpr int32_t kHeight = 22;

  // Builds the free-standing frame; the button reaches the tool by handle.
  explicit TLHCFinder_Frame(TLHCFinderFrame* tool);
  IControl* Control() const { return frame_.get(); }
  IControl* But() const;
  // The user's click: the finder opens when it was closed, else closes.
  void ButClick();

 private:
  ControlRef frame_;
  int32_t tool_ = 0;
};

// The finder's window: the "LHC" page with the forest unit's lists, the
// "Parcely" page with the cadastre's. The models are the ones the finder
// gave it; both are held by handle.
class TLHCFinder_Form {
 public:
  static constexpr int32_t kWidth = 278;
  static constexpr int32_t kHeight = 176;
  static constexpr int32_t kLHCPage = 0;
  static constexpr int32_t kParcelPage = 1;

  explicit TLHCFinder_Form(TLHCFinderFrame* tool);
  ~TLHCFinder_Form();
  TLHCFinder_Form(const TLHCFinder_Form&) = delete;
  TLHCFinder_Form& operator=(const TLHCFinder_Form&) = delete;

  IForm* Form() const;
  // The control of that name; a missing one is a fault of the form.
  IControl* Ctl(std::string_view name) const;
  std::string Text(std::string_view name) const;
  std::vector<std::string> Items(std::string_view name) const;

  // The forest model fills the list of forest management units, the
  // parcel model those of the cadastral areas (numbers and names).
  void SetForestModel(Tgis_ForestModel* model);
  void SetParcelModel(Tgis_ParcelModel* model);
  Tgis_ForestModel* ForestModel() const;
  Tgis_ParcelModel* ParcelModel() const;
  // The find buttons only highlight while it is set.
  bool HighlightOnly = false;

  int32_t ActivePage() const { return page_; }
  // Shows the page as the user's click on its tab does.
  void SetActivePage(int32_t page);

  // What lies under the mouse. A forest unit shows its path; nil shows
  // "?" in every label of the page.
  void ShowForestUnit(Tgis_ForestUnit* unit);
  // Each of the three labels of the parcel page.
  void ShowParcelTexts(const std::string& area, const std::string& group, const std::string& parcel);

  // --- the window's events (the controls call them; tests may too) ---
  // The user closes the window: the finder closes after the event is over.
  void FormCloseQuery();
  void PageControl1Change();
  // The cascading lists of the "LHC" page. With a sender (the user's
  // choice) the texts below are emptied; without one only the lists are
  // filled. A box of a number that holds no number fails with the
  // conversion error.
  void ed_LHCClick(bool sender);
  void ed_LSClick(bool sender);
  void ed_OddeleniClick(bool sender);
  void ed_DilecClick(bool sender);
  void ed_PorostClick(bool sender);
  // "Najdi" zooms to the unit of the boxes and highlights it; "Zvýrazni"
  // only highlights it.
  void BitBtn1Click();
  void BitBtn3Click();
  void cb_ZAKClick();
  // The cascading lists of the "Parcely" page.
  void ed_KUClick(bool sender);
  void ed_KUNazevClick();
  void ed_SkParcClick(bool sender);
  void ed_ParcelaSKClick();
  void BitBtn2Click();
  void BitBtn4Click();

 private:
  void Build();
  void SetText(std::string_view name, std::string_view text);
  void SetItems(std::string_view name, const std::vector<std::string>& items);
  // Empties the list and the text.
  void Clear(std::string_view name);
  // A list's choice runs its handler; typing and the form's own fills do not.
  void OnChosen(std::string_view name, std::function<void(TLHCFinder_Form&, bool)> handler);
  void FindForestUnit(bool highlightOnly);
  void FindParcel(bool highlightOnly);
  // Zooms the map window to the target (unless only highlighting), then
  // highlights what stands for it.
  void ShowOnMap(TElement* target, TElement* highlight, bool highlightOnly);
  TLHCFinderFrame* Tool() const;
  void ed_KUChosen(bool sender, bool fromName);

  ControlRef form_;
  int32_t tool_ = 0;
  int32_t forest_ = 0;
  int32_t parcels_ = 0;
  int32_t page_ = kLHCPage;
  bool filling_ = false;  // the form fills its controls: no list handlers
};

class TLHCFinderFrame : public TFenraFrame {
  SULKA_CLASS(TLHCFinderFrame, TFenraFrame)
 public:
  TLHCFinderFrame() = default;
  explicit TLHCFinderFrame(RawInit r) : TFenraFrame(r) {}

  void CreateFrame() override;
  // The window's mouse moves are watched; messages to the finder itself
  // are its own.
  void HandleMessage(TFenraMessage*& msg, bool& handled) override;
  void OnMouseMove(TFenraMessage*& msg, bool& handled) override;
  // Message 55 that the finder posted to itself when the user closed its
  // window: the finder closes.
  virtual void OnHideFinder(TFenraMessage*& msg, bool& handled);

  // --- published ---
  bool GetActive() const { return form_ != nullptr; }
  void SetActive(bool active);
  int32_t FormLeft = 0;
  int32_t FormTop = 0;
  bool GetFindByZAK() const { return findByZAK_; }
  void SetFindByZAK(bool v);
  // Whether the parcel page drives the display of what lies under the mouse.
  bool PAR = false;

  // The window while open, the frame once made; nil otherwise.
  TLHCFinder_Form* FinderForm() const { return form_.get(); }
  TLHCFinder_Frame* FinderFrame() const { return frame_.get(); }
  // The selectors, children of the finder made on first use.
  TForestModelSelector* ForestSelector();
  TParcelModelSelector* ParcelSelector();
  // The map window the finder belongs to: its nearest owner of that class.
  TGraphicForm* MapWindow();
  // Shows what lies under the model point on the active page.
  void ShowAt(double x, double y);

 protected:
  void Destroying() override;

 private:
  template <class Selector> Selector* ChildSelector() const;
  void Open();
  void Close();
  void SetButtonDown(bool down);

  std::unique_ptr<TLHCFinder_Frame> frame_;
  std::unique_ptr<TLHCFinder_Form> form_;
  bool findByZAK_ = false;
};

void RegisterFinderModule();

}  // namespace sulka
