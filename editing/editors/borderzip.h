#pragma once
// The border zipper: makes a stretch of one border follow another. Each
// border is the lines of a main layer and of an optional further one,
// noded and indexed when the tool is first activated. Four clicks pick the
// start of the stretch on the border that changes (I), the matching start
// on the other border (II), the end of the stretch (III) and the matching
// end (IV); a fifth click replaces the stretch I-III by the course of the
// other border's line between II and IV. Nodes at the replaced ends move
// with every line ending there. The other border never changes.

#include <cstdint>
#include <string>
#include <vector>

#include "editing/editors/grapheditor.h"
#include "editing/editors/linenetwork.h"
#include "geometry/spatial/nodes.h"

namespace sulka {

class TLineBorderZip : public TGraphicEditor {
  SULKA_CLASS(TLineBorderZip, TGraphicEditor)
 public:
  TLineBorderZip() = default;
  explicit TLineBorderZip(RawInit r) : TGraphicEditor(r) {}

  static constexpr int32_t kReady = 1;

  enum HitKind : int32_t { kHitNone = 0, kHitNode = 1, kHitVertex = 3 };

  // The cursors, in the order they are registered.
  enum Cursor : int32_t {
    kNoSelect = 0,
    kPointOld1 = 1,  // .. kPointOld4 = 4
    kNodeOld1 = 5,   // .. kNodeOld4 = 8
    kPointNoSelect = 9,
    kNodeNoSelect = 10,
    kOk = 11,
  };

  // --- overridable ---
  // Nodes and indexes the lines of both borders.
  virtual void PrepareLayers();

  // --- overrides ---
  void RegisterCursors() override;
  void OnMouseMove(TFenraMessage*& msg, bool& handled) override;
  void OnMouseUp(TFenraMessage*& msg, bool& handled) override;
  void OnReView(TFenraMessage*& msg, bool& handled) override;
  void Activate() override;
  void Deactivate() override;
  void DrawEdited() override;

  // --- published ---
  std::string LevelName;
  std::string LevelpName;
  std::string Level1Name;
  std::string Level1pName;
  int32_t PixelTolerance = 0;
  std::string AuxProjectsName;

  // --- state, for those who look ---
  // The network of border 1 (0) or 2 (1).
  const TLineNetwork& Border(int i) const { return borders_[i & 1]; }
  // Which border changes: 0 for border 1, 1 for border 2.
  int32_t FirstBorder() const { return first_; }
  // Which pick comes next, 1 to 4; 5 when all four are made.
  int32_t Step() const { return step_; }
  int32_t GetHitKind() const { return hit_.kind; }
  TNode* HitNode() const { return hit_.node.get(); }
  TPolyLineElement* HitLine() const { return hit_.line.get(); }
  int32_t HitIndex() const { return hit_.index; }
  int32_t CursorIndex() const { return cursor_; }
  // Pick 1 to 4: its node (nil for a vertex pick) and vertex index (-1 for
  // a node pick); made or not.
  bool PickMade(int n) const { return picks_[(n - 1) & 3].made; }
  TNode* PickNode(int n) const { return picks_[(n - 1) & 3].node.get(); }
  int32_t PickIndex(int n) const { return picks_[(n - 1) & 3].index; }
  // The first (1) or second (2) pair line.
  TPolyLineElement* PairLine(int n) const { return pairLines_[(n - 1) & 1].get(); }

 protected:
  void Destroying() override;

 private:
  struct Hit {
    int32_t kind = kHitNone;
    int32_t border = 0;
    ElementRef<TNode> node;
    ElementRef<TPolyLineElement> line;
    int32_t index = -1;
  };
  struct Pick {
    bool made = false;
    ElementRef<TNode> node;
    int32_t index = -1;
  };

  bool ModelPoint(int32_t px, int32_t py, double& x, double& y) const;
  double Tolerance() const;
  // False when the owner went; the network stays without indexes when a
  // script gives nothing or the lines have no node.
  bool PrepareBorder(TLineNetwork& network, const std::string& main, const std::string& further,
                     const char* nodeTree, const char* lineTree, const char* progress, bool& built);
  // The node, else the vertex, of the border under the cursor into the hit.
  bool HitNodeOf(int border);
  bool HitVertexOf(int border);
  // Whether the hit is connected along one line to the earlier pick; a node
  // hit linked to an earlier node takes the shortest linking line.
  bool Connected(const Pick& earlier, TPolyLineElement* earlierLine);
  void HitTest();
  void Record();
  void StartOver();
  void Zip();
  // The vertex index of the pick on its pair line; -1 when the node has no
  // branch of it.
  static int32_t IndexOn(const Pick& pick, TPolyLineElement* line);
  void MoveNodeLines(TNode* node, double x, double y, TPolyLineElement* pairLine,
                     std::vector<TPolyLineElement*>& changed);
  void DrawNumeral(int numeral, double x, double y);
  void FreeIndexes();

  TLineNetwork borders_[2];
  ElementRef<TEntity> projects_;
  int32_t first_ = 0;
  int32_t step_ = 1;
  Pick picks_[4];
  ElementRef<TPolyLineElement> pairLines_[2];
  Hit hit_;
  double x_ = 0, y_ = 0;
  int32_t cursor_ = 0;
  bool drawn_ = false;
  TRectRec changed_{};
  bool changedSet_ = false;
};

void RegisterBorderZipModule();

}  // namespace sulka
