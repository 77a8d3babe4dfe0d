#pragma once
// The editor of linear objects mapped as an axis with two edges (rides,
// roads): a new line is drawn as its axis and stored with the edge lines
// at the distance on both sides; a picked line gets the line at the
// distance on the side the mouse chooses and, unless only one is asked
// for, the line at twice the distance. The axis and the lines it gives
// are block lines with the kind, colour and symbol of their role. The
// edge lines go into a second layer.

#include <cstdint>
#include <string>
#include <vector>

#include "editing/editors/noframeeditor.h"
#include "geometry/coordinate.h"

namespace sulka {

class TPolyLineElement;

class TMultiParalelLineEditor : public TPolyLineEditorNoFrame {
  SULKA_CLASS(TMultiParalelLineEditor, TPolyLineEditorNoFrame)
 public:
  TMultiParalelLineEditor() = default;
  explicit TMultiParalelLineEditor(RawInit r) : TPolyLineEditorNoFrame(r) {}

  // --- overrides ---
  void Activate() override;
  void PrepareLevels() override;
  void PrepareSnapLevels() override {}
  void CleanAround(TElement* stored, TGeometryElementCollection* around) override;
  void OnMouseDown(TFenraMessage*& msg, bool& handled) override;
  void OnMouseUp(TFenraMessage*& msg, bool& handled) override;
  void OnMouseMove(TFenraMessage*& msg, bool& handled) override;
  void DrawEdited() override;
  void DrawAroundVertex(int index) override;
  void ShowObjectDialog() override;
  void FinishEdit() override;

  // --- published ---
  // A script line naming the layer of the edge lines; set, it runs at once.
  const std::string& GetLevel1Name() const { return level1Name_; }
  void SetLevel1Name(const std::string& line);
  double Distance = 0;
  int32_t CentralLineGroup = 0;
  int32_t CentralLineColor = 0;
  int32_t CentralLineSymbol = 0;
  int32_t SatelitLineGroup = 0;
  int32_t SatelitLineColor = 0;
  int32_t SatelitLineSymbol = 0;
  // The origin (accuracy) attribute every line made gets.
  int32_t AtrPuv = 0;
  // A picked line gets only the line at the distance.
  bool SimpleParalel = false;
  bool UseArcStep = false;
  // In per cent of the distance.
  double ArcStep = 0;

  // The edit state of a picked line whose side is being chosen.
  static constexpr int32_t kChoosingSide = 4;
  // The side of a picked line the lines go to: 1 right of its direction,
  // 0 left.
  int32_t Side() const { return side_; }
  TEntity* Level1() const { return level1_.get(); }
  TRectEntityQTree* Level1Tree() const { return level1Tree_.get(); }
  // An arc step of 0 or less is 5 without rounding; above 99 it is 99.
  void NormaliseArcStep();
  // The line beside the working geometry at the multiple of the distance
  // on the side, with the rounding the settings give.
  std::vector<TPointRec> Parallel(int side, double multiple) const;

 private:
  // Which side of the working geometry the point lies on, by the segment
  // whose perpendicular foot is nearest; -1 when no foot lies on a segment.
  int SideOf(double x, double y) const;
  // The preview lines, in the pen of the drawing.
  void DrawParallels();
  // A block line of the role's kind, colour and symbol over the vertices.
  TElement* NewLine(const std::vector<TPointRec>& points, bool central) const;
  // Into the layer (a plain child when it is no rectangle entity) and,
  // when there is one, into the tree.
  static void Store(TEntity* layer, TRectEntityQTree* tree, TElement* e);
  // Stores the lines the finish made; false when the editor went.
  bool FinishNewLine(TPolyElement* axis);
  bool FinishPickedLine(TPolyElement* picked);
  // The picked line's edit ends without change.
  void DropPicked();
  // The edge lines' layer and tree, or the edited layer's when there is
  // no second layer.
  TEntity* EdgeLayer() const;
  TRectEntityQTree* EdgeTree() const;
  // Erases the overlay, then the edit ends and the editor starts again.
  void Restart();

  std::string level1Name_;
  ElementRef<TEntity> level1_;
  ElementRef<TRectEntityQTree> level1Tree_;
  int32_t side_ = 0;
  // The path the preview lines are drawn through.
  Owned<TPolyLineElement> preview_;
};

class TMultiParalelLineDialog;

void RegisterParallelEditorModule();

}  // namespace sulka
