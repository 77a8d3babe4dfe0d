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

class TSluckovani : public TGraphicEditor {
  SULKA_CLASS(TSluckovani, TGraphicEditor)
 public:
  TSluckovani();
  explicit TSluckovani(RawInit r);
  ~TSluckovani() override;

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
  void OnReView(TFenraMessage*& msg, bool& handled) override;

  // --- published ---
  const std::string& GetDetLevel() const { return detLevel_; }
  void SetDetLevel(const std::string& line);
  const std::string& GetSLULevel() const { return sluLevel_; }
  void SetSLULevel(const std::string& line);
  int32_t PixelTolerance = 0;
  int32_t Slucka = 0;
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
  TEntity* DetailLayer() const { return det_.get(); }
  TEntity* MergeLayer() const { return slu_.get(); }
  TRectEntityQTree* DetailTree() const { return detTree_.get(); }
  TRectEntityQTree* MergeTree() const { return sluTree_.get(); }
  int32_t GetSubMode() const { return subMode_; }
  bool SymbolsLoaded() const;
  // Places the mark of the line at the foot of the perpendicular from the
  // point nearest to it, turned from the point towards the foot; nothing
  // changes when no foot falls within a segment.
  static bool PlaceMark(TPolyLineElement* line, double x, double y);

 protected:
  void Destroying() override;

 private:
  struct Saved {
    double x = 0, y = 0, angle = 0;
    int16_t symbol = 0;
  };
  bool ModelPoint(int32_t px, int32_t py);
  TMavelLineElement* Edited() const;
  TPolyLineElement* EditedLine() const;
  void PrepareLayers();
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
  // The markers off the picture, and on it (each only when not so yet).
  void Erase();
  void Show();
  void Announce(TElement* e);
  void LoadSymbols();
  void FreeIndexes();

  std::string detLevel_;
  std::string sluLevel_;
  std::string checkAreaClassName_;
  const ElementClass* checkAreaClass_ = nullptr;
  ElementRef<TTool> checkTool_;
  ElementRef<TEntity> det_;
  ElementRef<TEntity> slu_;
  ElementRef<TRectEntityQTree> detTree_;
  ElementRef<TRectEntityQTree> sluTree_;
  ElementRef<TElement> hit_;
  std::unique_ptr<TMaveLSymbols> symbols_;
  double x_ = 0, y_ = 0;
  int32_t subMode_ = kPicking;
  bool hitDetail_ = false;
  bool kindRefused_ = false;
  bool borderRefused_ = false;
  bool toolRefused_ = false;
  Saved saved_;
  bool drawn_ = false;
  bool missingReported_ = false;
  bool fontsReported_ = false;
};

class TPulslucky : public TGraphicEditor {
  SULKA_CLASS(TPulslucky, TGraphicEditor)
 public:
  TPulslucky();
  explicit TPulslucky(RawInit r);
  ~TPulslucky() override;

  enum SubState : int32_t { kIdle = 0, kFirstPlaced = 3, kSecondPlaced = 4, kPairFound = 5 };
  static constexpr int32_t kFirstPresnost = 10;
  static constexpr int32_t kSecondPresnost = 11;

  void RegisterCursors() override;
  void Activate() override;
  void DrawEdited() override;
  void OnMouseMove(TFenraMessage*& msg, bool& handled) override;
  void OnMouseUp(TFenraMessage*& msg, bool& handled) override;
  void OnReView(TFenraMessage*& msg, bool& handled) override;

  // --- published ---
  const std::string& GetDetLevel() const { return detLevel_; }
  void SetDetLevel(const std::string& line);
  const std::string& GetSLULevel() const { return sluLevel_; }
  void SetSLULevel(const std::string& line);
  int32_t PixelTolerance = 0;
  int32_t Slucka = 0;
  int32_t Group = 0;
  int32_t GroupColor = 0;
  double MinDistance = 0;

  // --- state, for those who look ---
  TPointLineSnapTool* SnapTool();
  TEntity* DetailLayer() const { return det_.get(); }
  TEntity* HalfMarkLayer() const { return slu_.get(); }
  TRectEntityQTree* DetailTree() const { return detTree_.get(); }
  TRectEntityQTree* HalfMarkTree() const { return sluTree_.get(); }
  int32_t GetSubState() const { return subState_; }
  bool SymbolsLoaded() const;
  // The partner of a half mark in its layer; nil when it has none.
  static TMavelPointElement* PartnerOf(TMavelPointElement* mark, TEntity* layer);

 protected:
  void Destroying() override;

 private:
  bool ModelPoint(int32_t px, int32_t py);
  void PrepareLayers();
  void HitTest();
  bool Snap();
  void Track();
  void MakePair();
  void AskAndDelete();
  void Drop();
  void Erase();
  void Show();
  void DrawMark(TDevice* d, double x, double y, double angle);
  void LoadSymbols();
  void FreeIndexes();

  std::string detLevel_;
  std::string sluLevel_;
  ElementRef<TTool> snapTool_;
  ElementRef<TEntity> det_;
  ElementRef<TEntity> slu_;
  ElementRef<TRectEntityQTree> detTree_;
  ElementRef<TRectEntityQTree> sluTree_;
  ElementRef<TMavelPointElement> hit_;
  ElementRef<TMavelPointElement> first_;
  ElementRef<TMavelPointElement> second_;
  std::unique_ptr<TMaveLSymbols> symbols_;
  double x_ = 0, y_ = 0;
  double ax_ = 0, ay_ = 0, bx_ = 0, by_ = 0;
  int32_t subState_ = kIdle;
  bool snapped_ = false;
  bool drawn_ = false;
  bool fontsReported_ = false;
};

void RegisterMergeMarksModule();

}  // namespace sulka
