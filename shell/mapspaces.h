#pragma once
// The map-sheet grids over a map window: a toggle button that a script
// places in the window's tool bar opens the window "Klady mapových listů",
// kept above the others. From there the user switches on the SMO grid
// (1:50000 down to 1:5000, with an overlap band along its lines) and the
// two old cadastral grids, Gusterberg and St. Stephan, with or without
// their sections. While the window is open it shows the sheet under the
// mouse on the page shown, and it finds a sheet by its designation and
// fits the map window to it.
//
// The tool sees the window's messages as one of the tools of the window's
// "MONITORS" technology and draws on its device, which a tool group gives
// it when it makes the tool from a tool model. A redraw asked of the window
// marks the overlays due; they are drawn once that whole drawing has ended,
// over it. The tool only watches: every message stays the window's.
//
// The grid files are not shipped with the program (their data is not
// public): a grid file that is missing or cannot be read disables only its
// own page, which says why, and its mouse label reads "Error"; the SMO page
// and the other grid work on.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/formtool.h"
#include "ui/widgets.h"

namespace sulka {

class TGraphicForm;
class TInterpretMap_SK;
class TMapSpacesFrame;
class TMaps_SK;
class TSMO;

// The two cadastral grids, in the order of their pages.
enum class CadastralGrid : uint8_t { Gusterberg = 0, Stepan = 1 };

// The frame in the tool bar: one flat toggle button.
class TMapSpaces_Frame {
 public:
  static constexpr int32_t kWidth = 115;
  static constexpr int32_t kHeight = 22;

  // Builds the free-standing frame; the button reaches the tool by handle.
  explicit TMapSpaces_Frame(TMapSpacesFrame* tool);
  IControl* Control() const { return frame_.get(); }
  IControl* But() const;

 private:
  ControlRef frame_;
};

// The window: the pages "SMO" (with its pages "Názvy" and "Zobrazit klad
// SMO"), "Gusterberg" and "Sv.Štěpán". Its controls write the tool's
// properties by name, except while the tool fills them.
class TMapSpaces_Form {
 public:
  static constexpr int32_t kWidth = 318;
  static constexpr int32_t kHeight = 177;
  static constexpr int32_t kSMOPage = 0;
  static constexpr int32_t kGusterbergPage = 1;
  static constexpr int32_t kStepanPage = 2;

  explicit TMapSpaces_Form(TMapSpacesFrame* tool);
  ~TMapSpaces_Form();
  TMapSpaces_Form(const TMapSpaces_Form&) = delete;
  TMapSpaces_Form& operator=(const TMapSpaces_Form&) = delete;

  IForm* Form() const;
  // The control of that name; a missing one is a fault of the form.
  IControl* Ctl(std::string_view name) const;
  std::string Text(std::string_view name) const;

  // The page shown (kSMOPage ...).
  int32_t ActivePage() const;
  void SetActivePage(int32_t page);

  // Everything from the tool's properties, the SMO sheets and the grids
  // (emptied first, so no list holds an item twice).
  void Fill();
  bool Filling() const { return filling_; }

  // The five SMO texts under the mouse, in the labels "50 :", "25 :",
  // "2 :", "5 :", "10 :".
  void ShowSMOTexts(const std::array<std::string, 5>& texts);
  // What lies under the mouse on a grid's page.
  void ShowSheet(CadastralGrid grid, const std::string& text);

  // --- the window's events (the controls call them; tests may too) ---
  // The visibility and enabling of the SMO panels from the two checks.
  void UpdateSMOPanels();
  // "Sekce:" and its drop-down shown while the grid's sections are.
  void ShowSectionControls(CadastralGrid grid, bool show);
  // The cascading drop-downs of a grid's page.
  void QuadrantChosen(CadastralGrid grid);
  void ColumnChosen(CadastralGrid grid);
  // A colour panel clicked: the colour dialog on the panel's colour, and
  // the confirmed colour written to the property.
  void ColorPanelClick(std::string_view panel, std::string_view property);
  // The user closes the window: the tool closes after the event is over.
  void FormClose();

 private:
  struct GridControls;
  void Build();
  void BuildSMONames(IControl* page);
  void BuildSMOShow(IControl* page);
  void BuildGridPage(IControl* page, CadastralGrid grid);
  void FillGrid(CadastralGrid grid);
  // The items of a drop-down from the children of a container, each item
  // carrying its element; the first chosen.
  void FillFromChildren(std::string_view box, TElement* container, std::vector<int32_t>& elements);
  // Writes a property of the tool by name, unless the tool fills the window.
  void Write(std::string_view property, std::string_view text);
  void WriteBoolean(std::string_view property, bool value);
  void WriteInteger(std::string_view property, int32_t value);
  TMapSpacesFrame* Tool() const;

  ControlRef form_;
  int32_t tool_ = 0;
  bool filling_ = false;
  // The element each item of a grid's quadrant and column drop-downs
  // carries, by handle.
  std::array<std::vector<int32_t>, 2> quadrants_;
  std::array<std::vector<int32_t>, 2> columns_;
};

class TMapSpacesFrame : public TFenraFrame {
  SULKA_CLASS(TMapSpacesFrame, TFenraFrame)
 public:
  TMapSpacesFrame() = default;
  explicit TMapSpacesFrame(RawInit r) : TFenraFrame(r) {}

  void CreateFrame() override;
  // The window's messages are watched (redraws, finished drawings, mouse
  // moves); message 55 that the tool posted to itself closes the window.
  void HandleMessage(TFenraMessage*& msg, bool& handled) override;
  void OnMouseMove(TFenraMessage*& msg, bool& handled) override;

  // --- published ---
  bool GetActive() const { return form_ != nullptr; }
  void SetActive(bool active);
  int32_t FormLeft = 0;
  int32_t FormTop = 0;
  bool ShowSMO = false;
  int32_t ShowSMOScale = 0;
  int32_t ShowSMOColor = 0;
  bool ShowSMOOverlay = false;
  int32_t ShowSMOOverlayColor = 0;
  double ShowSMOOverlayH = 0;
  double ShowSMOOverlayV = 0;
  bool ShowGusterberg = false;
  bool ShowStepan = false;
  bool GetShowGusterbergSections() const { return sections_[0]; }
  void SetShowGusterbergSections(bool v) { SetSections(CadastralGrid::Gusterberg, v); }
  bool GetShowStepanSections() const { return sections_[1]; }
  void SetShowStepanSections(bool v) { SetSections(CadastralGrid::Stepan, v); }
  int32_t ShowGusterbergColor = 0;
  int32_t ShowStepanColor = 0;
  int32_t ShowGusterbergSectionsColor = 0;
  int32_t ShowStepanSectionsColor = 0;
  void SetFindGusterbergName(const std::string& name) { FindGridSheet(CadastralGrid::Gusterberg, name); }
  void SetFindStepanName(const std::string& name) { FindGridSheet(CadastralGrid::Stepan, name); }
  void SetFindSMOName(const std::string& abbreviation);

  // The grid, read from its file on first use and then held as a child;
  // nil when its file is missing or unreadable (GridError says why, and
  // the file is not tried again until the window opens anew).
  TMaps_SK* Grid(CadastralGrid grid);
  const std::string& GridError(CadastralGrid grid) const { return gridErrors_[Index(grid)]; }
  // The file of the grid, relative to the program folder.
  static const char* GridFile(CadastralGrid grid);
  // The SMO sheet system, read from "MAPLSMO.TXT" on first use; nil when
  // the list cannot be read (the reason was reported).
  TSMO* SMO();
  bool GetSections(CadastralGrid grid) const { return sections_[Index(grid)]; }

  // The window while open, the frame once made; nil otherwise.
  TMapSpaces_Form* SpacesForm() const { return form_.get(); }
  TMapSpaces_Frame* SpacesFrame() const { return frame_.get(); }
  // The map window the tool belongs to: its nearest owner of that class.
  TGraphicForm* MapWindow();
  // Whether a redraw asked for has not been followed by its overlays yet.
  bool OverlaysDue() const { return due_; }
  // The overlays that are switched on, drawn on the device now.
  void DrawOverlays();
  // The SMO grid over the device's draw rectangle.
  void DrawSMO();
  // Shows what lies under the model point on the page shown.
  void ShowAt(double x, double y);

 protected:
  void Destroying() override;

 private:
  static size_t Index(CadastralGrid grid) { return static_cast<size_t>(grid); }
  void Open();
  void Close();
  void SetButtonDown(bool down);
  void SetSections(CadastralGrid grid, bool v);
  void FindGridSheet(CadastralGrid grid, const std::string& name);
  void DrawGrid(CadastralGrid grid);
  // Fits the map window to the element and lets the redraw run.
  void FitMapTo(TElement* e);
  TInterpretMap_SK* GridInterpret();

  std::unique_ptr<TMapSpaces_Frame> frame_;
  std::unique_ptr<TMapSpaces_Form> form_;
  std::array<ElementRef<TMaps_SK>, 2> grids_;
  std::array<std::string, 2> gridErrors_;
  std::array<bool, 2> sections_{};
  ElementRef<TSMO> smo_;
  bool smoFailed_ = false;
  ElementRef<TInterpretMap_SK> interpret_;
  bool due_ = false;
};

void RegisterMapSpacesModule();

}  // namespace sulka
