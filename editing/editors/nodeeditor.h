#pragma once
// The node editor: edits a line network in place. The user picks nodes
// (where line ends meet) and inner vertices of lines, gathers them into a
// selection and moves the whole selection by one offset; picking a node
// takes the end of every line that ends there, so shared boundaries stay
// joined. With Ctrl a click deletes an inner vertex or inserts one into a
// segment. The lines of one or two layers are noded and indexed when the
// editor is first activated; a third layer may be offered for snapping.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "editing/editors/grapheditor.h"
#include "editing/editors/linenetwork.h"
#include "geometry/spatial/nodes.h"
#include "geometry/spatial/qtree.h"

namespace sulka {

class TBooleanTool;
class TEntity;
class TPointLineSnapTool;

class TNodeEditor : public TGraphicEditor {
  SULKA_CLASS(TNodeEditor, TGraphicEditor)
 public:
  TNodeEditor() = default;
  explicit TNodeEditor(RawInit r) : TGraphicEditor(r) {}

  // The editing states beside 0 (activating).
  static constexpr int32_t kReady = 1;
  static constexpr int32_t kMoving = 4;

  // What the last hit test found.
  enum HitKind : int32_t { kHitNone = 0, kHitNode = 1, kHitVertex = 3, kHitSegment = 4 };

  // --- overridable, in slot order ---
  // Nodes the lines of the layers and indexes nodes and lines.
  virtual void PrepareLayers();
  // Indexes the lines of the snap layer for the snap tool.
  virtual void PrepareSnapping();

  // --- overrides ---
  void RegisterCursors() override;
  void OnKeyDown(TFenraMessage*& msg, bool& handled) override;
  void OnMouseDown(TFenraMessage*& msg, bool& handled) override;
  void OnMouseUp(TFenraMessage*& msg, bool& handled) override;
  void OnMouseMove(TFenraMessage*& msg, bool& handled) override;
  void OnStartDrag(TFenraMessage*& msg, bool& handled) override;
  void OnDragOver(TFenraMessage*& msg, bool& handled) override;
  void OnEndDrag(TFenraMessage*& msg, bool& handled) override;
  void OnReView(TFenraMessage*& msg, bool& handled) override;
  void Activate() override;
  void Deactivate() override;
  void DrawEdited() override;

  // --- published ---
  std::string LevelName;
  std::string Level1Name;
  int32_t PixelTolerance = 0;
  TPointLineSnapTool* GetSnapTool() const;
  void SetSnapTool(TPointLineSnapTool* tool);
  std::string SnapLevelName;
  std::string AuxProjectsName;
  TBooleanTool* GetAllowEditTool() const;
  void SetAllowEditTool(TBooleanTool* tool);
  std::string VarningText;

  // --- state, for those who look ---
  TRectEntityQTree* NodeTree() const { return network_.NodeTree(); }
  TRectEntityQTree* LineTree() const { return network_.LineTree(); }
  TRectEntityQTree* SnapTree() const { return snapTree_.get(); }
  bool HasSelection() const { return hasSelection_; }
  int32_t GetHitKind() const { return hit_.kind; }
  TNode* HitNode() const { return hit_.node.get(); }
  TPolyLineElement* HitLine() const { return hit_.line.get(); }
  int32_t HitIndex() const { return hit_.index; }
  // The selected nodes, in the order they were selected.
  std::vector<TNode*> SelectedNodes() const;
  // The selected vertices of the line, ascending; empty when none.
  std::vector<int32_t> SelectedVertices(const TPolyLineElement* line) const;
  // The lines having selected vertices, in the order they were selected.
  std::vector<TPolyLineElement*> SelectedLines() const;
  // The pieces of the move preview: each point and whether it moves.
  struct PreviewPoint {
    double x = 0, y = 0;
    bool moving = false;
  };
  const std::vector<std::vector<PreviewPoint>>& Preview() const { return preview_; }
  double OffsetX() const { return dx_; }
  double OffsetY() const { return dy_; }

 protected:
  void Destroying() override;

 private:
  struct Hit {
    int32_t kind = kHitNone;
    ElementRef<TNode> node;
    ElementRef<TPolyLineElement> line;
    int32_t index = -1;
    bool selected = false;
    double footX = 0, footY = 0;
  };
  // The selected vertices of one line.
  struct LineSelection {
    ElementRef<TPolyLineElement> line;
    std::vector<int32_t> indexes;  // ascending, each once
  };

  template <class T> static T* HeldTool(const ElementRef<TTool>& ref);
  void HoldTool(ElementRef<TTool>& ref, TTool* tool);
  bool ModelPoint(int32_t px, int32_t py, double& x, double& y) const;
  double Tolerance() const;
  bool MayEdit(TPolyLineElement* line);
  bool MayEditNode(TNode* node);
  void HitTest();
  void ChooseCursor();
  bool BuildTree(ElementRef<TRectEntityQTree>& slot, const char* name, TEntity* input);

  void SelectVertex(TPolyLineElement* line, int32_t index);
  void SelectNode(TNode* node);
  bool IsSelected(const TNode* node) const;
  bool IsSelected(const TPolyLineElement* line, int32_t index) const;
  void ClearSelection();
  void PickUp();
  void BuildPreview();
  void ApplyMove();
  void CtrlEdit();
  void BandSelect(double minX, double minY, double maxX, double maxY);
  void DrawBand();
  void Drop();
  void MoveTo(double x, double y);
  void FreeIndexes();

  ElementRef<TTool> snapTool_;
  ElementRef<TTool> allowEditTool_;
  ElementRef<TEntity> level_;
  ElementRef<TEntity> level1_;
  ElementRef<TEntity> projects_;
  TLineNetwork network_;
  ElementRef<TRectEntityQTree> snapTree_;

  Hit hit_;
  bool shift_ = false;
  bool ctrl_ = false;
  double x_ = 0, y_ = 0;
  int32_t cursor_ = 0;
  double anchorX_ = 0, anchorY_ = 0;
  double dx_ = 0, dy_ = 0;

  std::vector<ElementRef<TNode>> selNodes_;
  std::unordered_set<int32_t> selNodeHandles_;
  std::vector<LineSelection> selLines_;
  std::unordered_map<int32_t, size_t> selLineAt_;
  bool hasSelection_ = false;
  // Whether the markers (or the preview) are on the picture now.
  bool drawn_ = false;

  std::vector<std::vector<PreviewPoint>> preview_;
  TRectRec changed_{};
  bool changedSet_ = false;

  bool bandOn_ = false;
  bool bandShown_ = false;
  int32_t band_[4] = {0, 0, 0, 0};
};

void RegisterNodeEditorModule();

}  // namespace sulka
