#pragma once
// Graphic selectors: the map-window tools with which the user picks map
// elements by a click or, with MultiSelect, by a rubber band with Shift and
// Ctrl to add and remove. A selector either reports the element it picked
// to its owners (an editor's selection sub-tool hands it over that way) or
// collects the picked elements in a selection entity named by a script
// line, whose members its interpret highlights in exclusive-or.
//
// Frame selectors pick a line, an area or a point inside the frame the
// window's frame selector finds at the click; frameless selectors index one
// layer in a quadtree when activated and show by the cursor whether the
// element under the mouse is selected.

#include <cstdint>
#include <string>

#include "ui/frametool.h"

namespace sulka {

class TDevice;
class TPickUpGeometry;
class TRectEntityQTree;
class TFindRectEntityInQTreeByXY;
struct TRectRec;

class TGraphicSelector : public TFrameTool {
  SULKA_CLASS(TGraphicSelector, TFrameTool)
 public:
  TGraphicSelector() = default;
  explicit TGraphicSelector(RawInit r) : TFrameTool(r) {}

  // --- published, in this order ---
  // Script line naming the layer to select from (frameless selectors).
  std::string LevelName;
  // Layer inside the frame to pick from (frame selectors); empty: the frame.
  std::string LocalLevelName;
  // Script line naming the selection entity; empty: one element, the Output.
  std::string SelectLevelName;
  int32_t PixelTolerance = 0;
  bool MultiSelect = false;
  // In single selection the Output is highlighted through the interpret.
  bool InterpretAlways = false;
  // Script files run by the main tool. Set while an object file is read
  // they are ignored: a stored tool never runs a file by being loaded.
  std::string GetOnSelectScript() const { return onSelectScript_; }
  void SetOnSelectScript(const std::string& path);
  std::string GetDialogScript() const { return dialogScript_; }
  void SetDialogScript(const std::string& path);

  // --- the selector's operations ---
  // A click selection: element nil clears (single selection) or only
  // empties (a selection entity, not additive).
  virtual void Select(TElement* element, bool additive);
  // A band selection, the rectangle in model coordinates; mode 0 no key,
  // 1 Shift, 2 Ctrl. Nothing in the base.
  virtual void SelectInRect(int32_t mode, const TRectRec& rect);

  void HandleMessage(TFenraMessage*& msg, bool& handled) override;
  void Activate() override;
  void Deactivate() override;
  bool CanCloseActive() override;
  void OnReView(TFenraMessage*& msg, bool& handled) override;
  void OnMouseDown(TFenraMessage*& msg, bool& handled) override;
  void OnStartDrag(TFenraMessage*& msg, bool& handled) override;
  void OnDragOver(TFenraMessage*& msg, bool& handled) override;
  void OnEndDrag(TFenraMessage*& msg, bool& handled) override;

  // Whether a band is being dragged, and its corners in window pixels.
  bool BandActive() const { return bandActive_; }
  const int32_t* Band() const { return band_; }

 protected:
  // The selection entity: the one activation found, or the line's.
  virtual TEntity* SelectionEntity();
  // Draws the element (a highlight toggles) through the interpret on the
  // window's device and has the window show it.
  void DrawThroughInterpret(TElement* e);
  // Message 112 with OnSelectScript to the main tool, when one is set.
  void PostSelectScript();
  double PixelsToModel(double pixels) const;
  bool ModelPoint(int32_t px, int32_t py, double& x, double& y) const;

 private:
  void DrawBand();
  std::string onSelectScript_;
  std::string dialogScript_;
  int32_t band_[4] = {0, 0, 0, 0};
  bool bandActive_ = false;
  // Whether the band is on the picture now.
  bool bandShown_ = false;
};

// Picks one geometry of its kind inside the frame under the click.
class TFrameGraphicSelector : public TGraphicSelector {
  SULKA_CLASS(TFrameGraphicSelector, TGraphicSelector)
 public:
  TFrameGraphicSelector() = default;
  explicit TFrameGraphicSelector(RawInit r) : TGraphicSelector(r) {}
  void OnMouseUp(TFenraMessage*& msg, bool& handled) override;

 protected:
  virtual TPickUpGeometry* NewWalker() const = 0;
  // The walker's tolerance in model units.
  virtual double WalkerTolerance() const { return PixelsToModel(PixelTolerance); }
  // Leads the failure text in the protocol.
  virtual const char* FailureText() const = 0;
};

class TPolyLineSelector : public TFrameGraphicSelector {
  SULKA_CLASS(TPolyLineSelector, TFrameGraphicSelector)
 public:
  TPolyLineSelector() = default;
  explicit TPolyLineSelector(RawInit r) : TFrameGraphicSelector(r) {}
  void RegisterCursors() override;

 protected:
  TPickUpGeometry* NewWalker() const override;
  const char* FailureText() const override { return "Line selector: "; }
};

class TAreaSelector : public TFrameGraphicSelector {
  SULKA_CLASS(TAreaSelector, TFrameGraphicSelector)
 public:
  TAreaSelector() = default;
  explicit TAreaSelector(RawInit r) : TFrameGraphicSelector(r) {}
  void RegisterCursors() override;

 protected:
  TPickUpGeometry* NewWalker() const override;
  // An area is hit inside it: the tolerance plays no part.
  double WalkerTolerance() const override { return 0; }
  const char* FailureText() const override { return "Area selector: "; }
};

class TPointSelector : public TFrameGraphicSelector {
  SULKA_CLASS(TPointSelector, TFrameGraphicSelector)
 public:
  TPointSelector() = default;
  explicit TPointSelector(RawInit r) : TFrameGraphicSelector(r) {}
  void RegisterCursors() override;

 protected:
  TPickUpGeometry* NewWalker() const override;
  const char* FailureText() const override { return "Point selector: "; }
};

// Selects from one layer indexed in a quadtree ("LEVEL QT") on activation.
// Cursors: nothing under the mouse, an unselected element, a selected one.
class TGraphicSelectorNoFrame : public TGraphicSelector {
  SULKA_CLASS(TGraphicSelectorNoFrame, TGraphicSelector)
 public:
  TGraphicSelectorNoFrame() = default;
  explicit TGraphicSelectorNoFrame(RawInit r) : TGraphicSelector(r) {}

  // Empty names count as "NOSELECT" when the cursors are registered.
  std::string Cursor0Name;
  std::string Cursor1Name;
  std::string Cursor2Name;

  // Builds the level quadtree from the layer.
  virtual void PrepareLevel();

  void RegisterCursors() override;
  void Activate() override;
  void OnMouseMove(TFenraMessage*& msg, bool& handled) override;
  void OnMouseUp(TFenraMessage*& msg, bool& handled) override;
  void OnReView(TFenraMessage*& msg, bool& handled) override;
  // Delete takes the selected elements out of the layer.
  void OnKeyDown(TFenraMessage*& msg, bool& handled) override;
  void SelectInRect(int32_t mode, const TRectRec& rect) override;

  // After a yes to the confirmation the selected elements (the selection
  // entity's, or the Output) leave the layer and are freed, and the map is
  // drawn again; answers how many went. Written true by a menu item's
  // script ("DeleteSelected").
  int32_t DeleteSelected();
  void SetDeleteSelected(bool) { DeleteSelected(); }

  TEntity* Layer() const { return layer_.get(); }
  TRectEntityQTree* LevelTree() const;
  // The element found under the mouse at the last move; nil when none.
  TElement* UnderMouse() const { return underMouse_.get(); }

 protected:
  TEntity* SelectionEntity() override;
  // Whether clicks may select: the layer, and for the line selector the
  // selection entity too.
  virtual bool Ready() const { return layer_.get() != nullptr; }
  virtual bool NeedsSelectionEntity() const { return !SelectLevelName.empty(); }
  TEntity* FoundSelection() const { return selection_.get(); }

 private:
  // Searches the level quadtree at the pixel and sets the cursor.
  void LookAt(int32_t px, int32_t py);
  TFindRectEntityInQTreeByXY* Finder();
  ElementRef<TEntity> layer_;
  ElementRef<TEntity> selection_;
  ElementRef<TElement> underMouse_;
  ElementRef<TRectEntityQTree> tree_;
  ElementRef<TFindRectEntityInQTreeByXY> finder_;
};

// Toggles lines of the layer in the selection entity, which it requires.
class TPolyLineSelectorNoFrame : public TGraphicSelectorNoFrame {
  SULKA_CLASS(TPolyLineSelectorNoFrame, TGraphicSelectorNoFrame)
 public:
  TPolyLineSelectorNoFrame() = default;
  explicit TPolyLineSelectorNoFrame(RawInit r) : TGraphicSelectorNoFrame(r) {}
  void RegisterCursors() override;

 protected:
  bool Ready() const override;
  bool NeedsSelectionEntity() const override { return true; }
};

// Behave as the graphic selector; scripts name them.
class TQTreeSelector : public TGraphicSelector {
  SULKA_CLASS(TQTreeSelector, TGraphicSelector)
 public:
  TQTreeSelector() = default;
  explicit TQTreeSelector(RawInit r) : TGraphicSelector(r) {}
};

class TDoubleQTreeSelector : public TQTreeSelector {
  SULKA_CLASS(TDoubleQTreeSelector, TQTreeSelector)
 public:
  TDoubleQTreeSelector() = default;
  explicit TDoubleQTreeSelector(RawInit r) : TQTreeSelector(r) {}
};

void RegisterGraphicSelectorModule();

}  // namespace sulka
