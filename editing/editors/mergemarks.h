#pragma once
// Merge marks and half merge marks of a forest map.
//
// Two parts of one sub-compartment that lie on both sides of a boundary
// line are tied by a merge mark drawn across that line. A marked line is a
// block line of the merge layer: its Symbol is the mark (0 none), the
// reference point of its geometry the mark's place and the geometry's Angle
// its turn (the symbol is drawn turned by Angle + pi/2). TSluckovani moves
// a clicked detail line into the merge layer with a mark, or a clicked
// merge line back into the detail layer; in repair mode it only adjusts the
// marks of merge lines.
//
// Two parts that share no boundary are tied by a pair of half marks: block
// points of the half-mark layer standing on two detail lines and facing
// each other, stored as two consecutive children (Presnost 10, then 11).
// TPulslucky places such pairs and deletes them.

#include <cstdint>
#include <memory>
#include <string>

#include "editing/editors/grapheditor.h"
#include "geometry/spatial/qtree.h"

namespace sulka {

class TBooleanTool;
class TEntity;
class TMaveLSymbols;
class TMavelLineElement;
class TMavelPointElement;
class TPointLineSnapTool;
class TPolyLineElement;

// What both editors share: the detail layer and the layer of the marks,
// each named by a script line and indexed at every activation, the symbol
// library of the service folder, the mouse point in model units and the
// overlay drawn over the map. A base only: it is not registered.
class TMarkLayersEditor : public TGraphicEditor {
  SULKA_CLASS(TMarkLayersEditor, TGraphicEditor)
 public:
  TMarkLayersEditor();
  explicit TMarkLayersEditor(RawInit r);
  ~TMarkLayersEditor() override;

  void OnReView(TFenraMessage*& msg, bool& handled) override;

  // --- published ---
  // Setting a line runs it at once and keeps the layer it names.
  const std::string& GetDetLevel() const { return detLevel_; }
  void SetDetLevel(const std::string& line);
  const std::string& GetSLULevel() const { return sluLevel_; }
  void SetSLULevel(const std::string& line);
  int32_t PixelTolerance = 0;
  int32_t Slucka = 0;

  // --- state, for those who look ---
  TEntity* DetailLayer() const { return det_.get(); }
  TEntity* MarkLayer() const { return slu_.get(); }
  TRectEntityQTree* DetailTree() const { return detTree_.get(); }
  TRectEntityQTree* MarkTree() const { return sluTree_.get(); }
  bool SymbolsLoaded() const;

 protected:
  void Destroying() override;
  // Whether the overlay has anything to show now.
  virtual bool HasMarkers() const = 0;
  bool ModelPoint(int32_t px, int32_t py);
  // The first element of the index within the pick tolerance of the mouse.
  TElement* PickAt(TRectEntityQTree* tree);
  // Runs both lines again and indexes the layers: the detail layer only
  // when asked to and when there is one. False when the editor went or
  // the layer of the marks is missing.
  bool IndexLayers(bool detail);
  virtual void FreeIndexes();
  // The symbol library, or none without "Fonty.txt" (told once).
  void LoadSymbols(const char* marks);
  // The markers off the picture, and on it (each only when not so yet).
  void Erase();
  void Show();
  // The region of the element drawn anew (message 35).
  void Announce(TElement* e);

  std::unique_ptr<TMaveLSymbols> symbols_;
  double x_ = 0, y_ = 0;
  bool drawn_ = false;

 private:
  std::string detLevel_;
  std::string sluLevel_;
  ElementRef<TEntity> det_;
  ElementRef<TEntity> slu_;
  ElementRef<TRectEntityQTree> detTree_;
  ElementRef<TRectEntityQTree> sluTree_;
  bool fontsReported_ = false;
};

class TSluckovani : public TMarkLayersEditor {
  SULKA_CLASS(TSluckovani, TMarkLayersEditor)
 public:
  TSluckovani() = default;
  explicit TSluckovani(RawInit r) : TMarkLayersEditor(r) {}

  // The sub-modes of the editing state 2.
  enum SubMode : int32_t { kPicking = 0, kTurning = 1, kSliding = 2 };
  // Modal results of the dialog's buttons beside OK and Storno.
  static constexpr int32_t kResultAngle = 3;
  static constexpr int32_t kResultPosition = 4;

  void RegisterCursors() override;
  void Activate() override;
  void DrawEdited() override;
  void OnMouseMove(TFenraMessage*& msg, bool& handled) override;
  void OnMouseUp(TFenraMessage*& msg, bool& handled) override;
  // Message 50: the dialog's check box shows or hides the mark.
  void OnResize(TFenraMessage*& msg, bool& handled) override;

  // --- published ---
  bool RepairOnly = false;
  std::string GetDruhyList() const;
  void SetDruhyList(const std::string& text);
  std::string ErrorDruhMessage;
  std::string ErrorAreaBorderMessage;
  std::string ErrorToolMessage;
  const std::string& GetCheckAreaClassName() const { return checkAreaClassName_; }
  void SetCheckAreaClassName(const std::string& name);
  TBooleanTool* GetCheckTool() const;
  void SetCheckTool(TBooleanTool* tool);

  // --- state, for those who look ---
  TEntity* MergeLayer() const { return MarkLayer(); }
  TRectEntityQTree* MergeTree() const { return MarkTree(); }
  int32_t GetSubMode() const { return subMode_; }
  // Places the mark of the line at the foot of the perpendicular from the
  // point nearest to it, turned from the point towards the foot; nothing
  // changes when no foot falls within a segment.
  static bool PlaceMark(TPolyLineElement* line, double x, double y);

 protected:
  bool HasMarkers() const override { return GetInput() != nullptr; }

 private:
  struct Saved {
    double x = 0, y = 0, angle = 0;
    int16_t symbol = 0;
  };
  TPolyLineElement* EditedLine() const;
  void HitTest();
  // The checks of a detail line; the flags tell which refused it.
  void CheckDetailLine(TElement* e);
  bool BordersCheckedArea(TElement* geometry) const;
  // Step 2 on of a click: the line under the mouse.
  void TakeClicked();
  // The dialog over the edited line and what its result asks for.
  void RunDialog();
  void MoveInto(TElement* e, TEntity* layer, TRectEntityQTree* tree);
  bool DiffersFromSaved() const;
  void Restore();
  // The mark's symbol as the dialog's check box asks (on without a merge
  // mark dialog).
  int16_t SymbolByDialog();

  std::string checkAreaClassName_;
  const ElementClass* checkAreaClass_ = nullptr;
  ElementRef<TTool> checkTool_;
  ElementRef<TElement> hit_;
  int32_t subMode_ = kPicking;
  bool hitDetail_ = false;
  bool kindRefused_ = false;
  bool borderRefused_ = false;
  bool toolRefused_ = false;
  Saved saved_;
};

class TPulslucky : public TMarkLayersEditor {
  SULKA_CLASS(TPulslucky, TMarkLayersEditor)
 public:
  TPulslucky();
  explicit TPulslucky(RawInit r) : TMarkLayersEditor(r) {}

  enum SubState : int32_t { kIdle = 0, kFirstPlaced = 3, kSecondPlaced = 4, kPairFound = 5 };
  static constexpr int32_t kFirstPresnost = 10;
  static constexpr int32_t kSecondPresnost = 11;

  void RegisterCursors() override;
  void Activate() override;
  void DrawEdited() override;
  void OnMouseMove(TFenraMessage*& msg, bool& handled) override;
  void OnMouseUp(TFenraMessage*& msg, bool& handled) override;

  // --- published ---
  int32_t Group = 0;
  int32_t GroupColor = 0;
  double MinDistance = 0;

  // --- state, for those who look ---
  TPointLineSnapTool* SnapTool();
  TEntity* HalfMarkLayer() const { return MarkLayer(); }
  TRectEntityQTree* HalfMarkTree() const { return MarkTree(); }
  int32_t GetSubState() const { return subState_; }
  // The partner of a half mark in its layer; nil when it has none.
  static TMavelPointElement* PartnerOf(TMavelPointElement* mark, TEntity* layer);

 protected:
  bool HasMarkers() const override;
  void FreeIndexes() override;

 private:
  void PrepareLayers();
  void HitTest();
  bool Snap();
  void Track();
  void MakePair();
  void AskAndDelete();
  void Drop();
  void DrawMark(TDevice* d, double x, double y, double angle);

  ElementRef<TTool> snapTool_;
  ElementRef<TMavelPointElement> hit_;
  ElementRef<TMavelPointElement> first_;
  ElementRef<TMavelPointElement> second_;
  double ax_ = 0, ay_ = 0, bx_ = 0, by_ = 0;
  int32_t subState_ = kIdle;
  bool snapped_ = false;
};

void RegisterMergeMarksModule();

}  // namespace sulka
