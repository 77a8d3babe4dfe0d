#pragma once
// The editors that make an area by a click inside it, the area bounded by
// the lines of line layers ("plochování"). Neither edits vertices: both
// hatch the area over the map in exclusive-or and hand it to the object
// dialog, whose answer files it, keeps it or deletes it.
//
// The frame editor works inside the frame its frame selector finds at the
// click: an area of the frame's area layer is edited as it is; elsewhere
// the lines of named layers of the frame (and of its neighbours) are noded
// and made into areas, and the one holding the click is the new area. The
// frameless editor builds its candidate areas once, when activated, from
// the lines the window shows, and files the dialog's feature into the
// layer of old areas.

#include <cstdint>
#include <string>
#include <vector>

#include "editing/editors/grapheditor.h"

namespace sulka {

class TAreaElement;
class TGeometry;
class TRectEntity;

class TPolyLineAreaEditor : public TGraphicEditor {
  SULKA_CLASS(TPolyLineAreaEditor, TGraphicEditor)
 public:
  TPolyLineAreaEditor() = default;
  explicit TPolyLineAreaEditor(RawInit r) : TGraphicEditor(r) {}

  void RegisterCursors() override;
  void SetOutput(TElement* e) override;
  void Activate() override;
  void OnMouseUp(TFenraMessage*& msg, bool& handled) override;
  void DrawEdited() override;

  // --- published, in this order ---
  // The area layer among the frame's children.
  std::string LevelName;
  // Comma lists of line layers among the frame's children: the lines of
  // the working ones are used as they are, those of the others copied.
  std::string WorkingLinesLevels;
  std::string CopyLinesLevels;
  // Run with the frame as Input, it fills its Output with the neighbouring
  // frames, whose lines take part too.
  TTool* GetNeighbourhoodTool() const { return neighbourhood_.get(); }
  void SetNeighbourhoodTool(TTool* tool);
  std::string NeighbourhoodWorkingLinesLevels;
  std::string NeighbourhoodCopyLinesLevels;

  TAreaElement* EditedArea() const;

 private:
  // The lines of the frame's named layers into the container.
  void GatherLines(TEntity* frame, const std::string& copyLevels, const std::string& workingLevels,
                   TRectEntity* into);
  // The new area holding the point, built from the frame's lines; nil
  // when there is none (and the user was told why).
  TAreaElement* BuildNewArea(TEntity* frame, double x, double y);
  void Hold(TAreaElement* area);
  void ReleaseEdited();

  ElementRef<TTool> neighbourhood_;
  ElementRef<TAreaElement> edited_;
  // The Output by handle: an area the editor let go of may be freed, and
  // Output must not name it then.
  ElementRef<TElement> output_;
};

class TPolyLineAreaEditorNoFrame : public TGraphicEditor {
  SULKA_CLASS(TPolyLineAreaEditorNoFrame, TGraphicEditor)
 public:
  TPolyLineAreaEditorNoFrame() = default;
  explicit TPolyLineAreaEditorNoFrame(RawInit r) : TGraphicEditor(r) {}

  void RegisterCursors() override;
  void SetOutput(TElement* e) override;
  void Activate() override;
  void OnMouseUp(TFenraMessage*& msg, bool& handled) override;
  void DrawEdited() override;

  // --- published, in this order: script lines naming layers, each run
  // when set (a value read from an object file waits for the activation) ---
  const std::string& GetOldAreasLevel() const { return oldAreasLevel_; }
  void SetOldAreasLevel(const std::string& line);
  // Its entity stands for the candidate areas until an activation builds
  // new ones.
  const std::string& GetNewAreasLevel() const { return newAreasLevel_; }
  void SetNewAreasLevel(const std::string& line);
  const std::string& GetFrameAreasLevel() const { return frameAreasLevel_; }
  void SetFrameAreasLevel(const std::string& line);
  const std::string& GetLinesLevel() const { return linesLevel_; }
  void SetLinesLevel(const std::string& line);
  // Deleting the only area of a feature frees the geometry and keeps the
  // feature.
  bool KillGeometryOnly = false;

  // Builds the candidate areas from the lines in the window, widened by the
  // frame areas it meets.
  void PrepareCandidates();
  TEntity* Candidates() const { return candidates_.get(); }
  TAreaElement* EditedArea() const;
  TElement* EditedFeature() const { return feature_.get(); }

 private:
  void ResolveLevels();
  void DeleteOldArea();
  void ReleaseEdited();

  std::string oldAreasLevel_;
  std::string newAreasLevel_;
  std::string frameAreasLevel_;
  std::string linesLevel_;
  ElementRef<TEntity> oldAreas_;
  ElementRef<TEntity> frameAreas_;
  ElementRef<TEntity> lines_;
  ElementRef<TEntity> candidates_;
  ElementRef<TAreaElement> edited_;
  ElementRef<TElement> feature_;
  ElementRef<TElement> output_;
  // Lines set while an object file was read, run at the activation.
  bool pending_ = false;
};

void RegisterAreaEditorModule();

}  // namespace sulka
