#pragma once
// The line editor that works straight on one line layer: no frame and no
// selection sub-tool. It indexes the layer once, when first activated, picks
// lines under the mouse itself, steps through lines lying over one another,
// puts edited lines back into the layer and its index, and can re-node the
// lines around a stored line so that the layer keeps its shared nodes.
// Lines of further layers may be offered for snapping.

#include <cstdint>
#include <string>
#include <vector>

#include "editing/editors/polyeditor.h"
#include "geometry/spatial/qtree.h"

namespace sulka {

class TEntity;
class TGeometryElementCollection;

class TPolyLineEditorNoFrame : public TPolyLineEditor {
  SULKA_CLASS(TPolyLineEditorNoFrame, TPolyLineEditor)
 public:
  TPolyLineEditorNoFrame() = default;
  explicit TPolyLineEditorNoFrame(RawInit r) : TPolyLineEditor(r) {}

  // --- overridable, in slot order ---
  // Nodes and joins the layer's lines around the stored element; the
  // collection gathers them and takes the new pieces.
  virtual void CleanAround(TElement* stored, TGeometryElementCollection* around);
  // Indexes the layer ("LEVEL QT").
  virtual void PrepareLevels();
  // Indexes the lines of the snap layers ("SNAP QT").
  virtual void PrepareSnapLevels();

  // --- overrides ---
  void RegisterCursors() override;
  void Activate() override;
  void OnMouseDown(TFenraMessage*& msg, bool& handled) override;
  void OnMouseUp(TFenraMessage*& msg, bool& handled) override;
  void OnMouseMove(TFenraMessage*& msg, bool& handled) override;
  void FinishEdit() override;
  void EditNextFound() override;
  void CollectFoundElements() override;

 protected:
  void Destroying() override;

 public:

  // --- published ---
  // A script line naming the layer; set, it runs at once.
  const std::string& GetLevelName() const { return levelName_; }
  void SetLevelName(const std::string& line);
  // Script lines, separated by commas, naming the layers to snap to.
  std::string SnapLevels;
  int32_t PixelTolerance = 0;
  // A changed line that is stored re-nodes the lines around it.
  bool Mavelogy = false;

  TEntity* Level() const { return level_.get(); }
  TRectEntityQTree* LevelTree() const { return levelTree_.get(); }
  TRectEntityQTree* SnapTree() const { return snapTree_.get(); }
  // Whether the element is a line or a feature drawn as a line: nothing
  // else is picked.
  static bool IsLine(const TElement* e);
  // Takes the element out of every cell of the tree that holds it.
  static void Unindex(TElement* e, const TRectEntityQTree* tree);

 protected:
  // The line under the current point in the layer's index; nil for none.
  TElement* PickAt();
  // The picked element becomes the edited one; false when it is gone.
  bool TakeLine(TElement* e, bool detach);
  // The pick tolerance in model units.
  double PickTolerance();
  // The element comes into the index again, with its box of now.
  void IndexAgain(TElement* e);
  // Puts the element into the layer and the index when it is not there.
  void EnsureStored(TElement* e);
  // Posts the region of the box to the owners; the first message owns it.
  void AnnounceRegion(TRectEntity* box);
  // A new index of the entity's children, named so, in place of the one
  // the slot held; false when the editor went meanwhile.
  bool BuildTree(ElementRef<TRectEntityQTree>& slot, const char* name, TEntity* input);

 private:
  // Takes the element off the list of the lines found.
  void RemoveFound(TElement* e);
  // The list of the lines found holds only those still there.
  void SyncFound();

  std::string levelName_;
  ElementRef<TEntity> level_;
  ElementRef<TRectEntityQTree> levelTree_;
  ElementRef<TRectEntityQTree> snapTree_;
  // The layer was looked for and is missing: said once per activation.
  bool missingReported_ = false;
  // The found list holds its lines without owning them: a line freed
  // meanwhile is told by its handle.
  std::vector<int32_t> foundHandles_;
};

// A new index of the input's children, named so and held by the owner,
// in place of the one the slot held; false when the owner went meanwhile.
bool BuildEditorIndex(TEntity* owner, ElementRef<TRectEntityQTree>& slot, const char* name, TEntity* input);

// The frameless line editor and the line divider built on it.
void RegisterNoFrameEditorModule();

}  // namespace sulka
