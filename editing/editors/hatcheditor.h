#pragma once
// The hatched-area editor: areas of a target layer assembled from lines
// already on the map, inside the areas of a frame layer (a stand group, a
// sub-compartment). A click into a frame part gathers the lines there (the
// part's boundary and the lines of the SLU layer as copies, the boundaries
// of hatched areas and the construction lines themselves), builds areas of
// them and offers the one under the mouse to the object dialog; Shift
// clicks first join neighbouring areas to it. A click on a hatched area
// offers that area: the dialog may delete it (giving its lines back to the
// construction layer) or carry its boundary into the SLU layer as lines.

#include <cstdint>
#include <string>

#include "editing/editors/grapheditor.h"

namespace sulka {

class TAreaElement;
class TGeometry;
class TPolyLineString;
class TRectEntity;
class TRectEntityQTree;
struct TRectRec;

class TEditorSRFPloch : public TGraphicEditor {
  SULKA_CLASS(TEditorSRFPloch, TGraphicEditor)
 public:
  TEditorSRFPloch() = default;
  explicit TEditorSRFPloch(RawInit r) : TGraphicEditor(r) {}

  // The cursors by their index.
  static constexpr int32_t kCursorHatched = 0;
  static constexpr int32_t kCursorFrame = 1;
  static constexpr int32_t kCursorNothing = 2;

  void RegisterCursors() override;
  void SetOutput(TElement* e) override;
  void Activate() override;
  void OnMouseMove(TFenraMessage*& msg, bool& handled) override;
  void OnMouseUp(TFenraMessage*& msg, bool& handled) override;
  void DrawEdited() override;

  // --- published: script lines naming the layers, each run when set (a
  // value read from an object file waits for the activation) ---
  const std::string& GetFrameLevelName() const { return frameLevel_; }
  void SetFrameLevelName(const std::string& line);
  const std::string& GetTargetLevelName() const { return targetLevel_; }
  void SetTargetLevelName(const std::string& line);
  const std::string& GetConstructLevelName() const { return constructLevel_; }
  void SetConstructLevelName(const std::string& line);
  const std::string& GetSluLevelName() const { return sluLevel_; }
  void SetSluLevelName(const std::string& line);
  // What the lines carried into the SLU layer get: Druh, Barva, Znacka
  // and Symbol.
  int32_t DefSluGroup = 0;
  int32_t DefSluColor = 0;
  int32_t DefSluSymbol = 0;
  int32_t DefSluSymbolExtra = 0;

  // --- state, for the window and the tests ---
  TEntity* FrameLayer() const { return frame_.get(); }
  TEntity* TargetLayer() const { return target_.get(); }
  TEntity* ConstructLayer() const { return construct_.get(); }
  TEntity* SluLayer() const { return slu_.get(); }
  // "Frame QT", "Target QT", "Construct QT" and "SLU QT"; nil until an
  // activation found the frame and the target layer.
  TRectEntityQTree* FrameTree() const;
  TRectEntityQTree* TargetTree() const;
  TRectEntityQTree* ConstructTree() const;
  TRectEntityQTree* SluTree() const;
  // The area offered (or being joined); nil between clicks.
  TAreaElement* CurrentArea() const { return current_.get(); }
  bool TargetHit() const { return targetHit_; }
  bool FrameHit() const { return frameHit_; }

 private:
  void RunLevels();
  void BuildIndexes();
  bool BuildTree(ElementRef<TRectEntityQTree>& slot, const char* name, TEntity* layer);
  TFindRectEntityInQTreeByXY* FrameFinder();
  void HitTest();
  // The lines of the frame part and of the layers around it, in a new
  // string held by the editor; nil when none was found (and said so).
  TPolyLineString* CollectLines(const char* name, bool copiesOnly);
  // Builds the areas of the collected lines; the one under the mouse
  // becomes the current area.
  void BuildAreas();
  void Join();
  void OfferToDialog();
  void FileNewArea(TElement* feature);
  void DeleteHatched(bool returnLines);
  void CarryIntoSlu();
  void PostRegion(const TRectRec& box, bool valid);
  void SetCurrent(TAreaElement* area);
  void CleanUp();

  std::string frameLevel_;
  std::string targetLevel_;
  std::string constructLevel_;
  std::string sluLevel_;
  bool pending_ = false;
  ElementRef<TEntity> frame_;
  ElementRef<TEntity> target_;
  ElementRef<TEntity> construct_;
  ElementRef<TEntity> slu_;
  ElementRef<TRectEntityQTree> frameTree_;
  ElementRef<TRectEntityQTree> targetTree_;
  ElementRef<TRectEntityQTree> constructTree_;
  ElementRef<TRectEntityQTree> sluTree_;
  ElementRef<TTool> frameFinder_;

  bool targetHit_ = false;
  bool frameHit_ = false;
  double x_ = 0;
  double y_ = 0;
  // What the last hit test found under the mouse.
  ElementRef<TElement> hitTarget_;
  ElementRef<TElement> hitFrame_;

  ElementRef<TElement> frameElement_;
  ElementRef<TGeometry> framePart_;
  ElementRef<TPolyLineString> founded_;
  ElementRef<TEntity> built_;
  ElementRef<TAreaElement> current_;
  ElementRef<TElement> hatched_;
  ElementRef<TElement> output_;
};

void RegisterSRFEditorModule();

}  // namespace sulka
