#pragma once
// The mouse tool for the plain block texts of a text layer: a click on empty
// map makes a new text there through the text dialog, a right click on a
// text edits its wording and style, copies, deletes or turns it, a drag
// moves it and a Shift-click turns it after the mouse until the next click.
// The texts of the layer, and of the same layer in the auxiliary projects,
// are measured with the stroke font and indexed for picking.

#include <cstdint>
#include <string>

#include "editing/editors/grapheditor.h"
#include "geometry/spatial/qtree.h"

namespace sulka {

class TCheckMavelTextRectangle;
class TEntity;
class TMavelTextElement;
class TRectEntity;

class TSimpleTextEditor : public TGraphicEditor {
  SULKA_CLASS(TSimpleTextEditor, TGraphicEditor)
 public:
  TSimpleTextEditor() = default;
  explicit TSimpleTextEditor(RawInit r) : TGraphicEditor(r) {}

  void RegisterCursors() override;
  void OnMouseDown(TFenraMessage*& msg, bool& handled) override;
  void OnMouseUp(TFenraMessage*& msg, bool& handled) override;
  void OnMouseMove(TFenraMessage*& msg, bool& handled) override;
  void OnDragOver(TFenraMessage*& msg, bool& handled) override;
  void OnEndDrag(TFenraMessage*& msg, bool& handled) override;
  void Activate() override;
  void DrawEdited() override;
  // Only a text turning after the mouse is shown over the map between
  // events; a text merely under the mouse has no overlay to restore.
  void ViewChanged() override;
  // Measures the texts of the layers and indexes them anew.
  virtual void PrepareLevels();

  // --- published ---
  const std::string& GetLevelName() const { return levelName_; }
  void SetLevelName(const std::string& line);
  std::string AuxProjectsName;
  std::string AuxLevelName;
  int32_t PixelTolerance = 0;

  // The layer itself, for a script that found it by walking the data (a
  // layer whose name holds a dot cannot be named by a path). Setting it
  // empties LevelName, so the preparation keeps it.
  TEntity* Level() const { return level_.get(); }
  void SetLevel(TEntity* layer);
  TRectEntityQTree* LevelTree() const { return levelTree_.get(); }
  // The text under the mouse or in edit; nil when none.
  TMavelTextElement* Edited() const;
  // The region the last change covers.
  TRectEntity* RedrawRect();

 private:
  bool ModelPoint(int32_t px, int32_t py);
  TCheckMavelTextRectangle* Measurer();
  void PickUnderMouse();
  // The layer holding the text and, for a text of an auxiliary project,
  // that project.
  void LayerOf(TMavelTextElement* text, TEntity*& layer, TEntity*& project);
  // Out of every container, measured again, back into its layer and the
  // index. Without a layer the text stays where it is and is re-indexed.
  void Reinsert(TMavelTextElement* text, TEntity* layer);
  void Append(TMavelTextElement* text, TEntity* layer);
  void DrawText(TMavelTextElement* text, bool reversible, int32_t color);
  void Paint(TMavelTextElement* text, int32_t color) { DrawText(text, false, color); }
  void Announce(TEntity* project, bool modified, bool region);
  void RunDialog(bool shift, bool ctrl, bool alt);
  // Makes the styled text at the last mouse point; nil when refused.
  TMavelTextElement* NewText(int32_t style, const std::string& text);
  void CopyText(TMavelTextElement* source);
  void ModifierRules(bool shift, bool ctrl, bool alt);

  std::string levelName_;
  ElementRef<TEntity> level_;
  ElementRef<TEntity> auxProjects_;
  ElementRef<TRectEntityQTree> levelTree_;
  ElementRef<TCheckMavelTextRectangle> measurer_;
  ElementRef<TRectEntity> redraw_;
  double lastX_ = 0;
  double lastY_ = 0;
  bool dragGuard_ = false;
  bool levelReported_ = false;
};

void RegisterSimpleTextEditorModule();

}  // namespace sulka
