#pragma once
// The measuring tools of the map window: the user clicks a polyline or a
// polygon with the usual vertex editing of the line editors and reads its
// length or area, nothing is stored. Every vertex added, moved or deleted
// reports the measure to the tool's owners as a text message (58 the
// length, 59 the area, each with the last segment's length after a ":"),
// which the window's measure monitor shows. Finishing (the right button)
// can run a user script and give the window back to the flash tool the
// measurement was put on top of; each activation and each finishing starts
// from an empty line.

#include <string>

#include "editing/editors/polyeditor.h"

namespace sulka {

class TMeasureTool : public TPolyElementEditor {
  SULKA_CLASS(TMeasureTool, TPolyElementEditor)
 public:
  TMeasureTool();
  explicit TMeasureTool(RawInit r) : TPolyElementEditor(r) {}

  // A new empty working line, the drawing of the old one erased; reports.
  void StartNewObject() override;
  // Finishing: the user script, a new measurement, the flash tool back.
  void ShowObjectDialog() override;
  void Deactivate() override;
  bool CanCloseActive() override { return true; }
  // Nothing is stored, so there is nothing to ask about: Esc only starts
  // a new measurement.
  bool CancelEdit() override;
  void DrawEdited() override;

  // --- published ---
  double GetLength() const;
  // The last segment's length; 0 below two vertices.
  double GetLastLength() const;
  // The working line taken as a ring, absolute; below 1e-7 it reads 0.
  double GetArea() const;
  // A script file run when a measurement is finished; not taken from an
  // object file, so that opening one never names a script a click runs.
  const std::string& GetUserScript() const { return userScript_; }
  void SetUserScript(const std::string& path);

 protected:
  // Whether the outline is drawn as a polygon from three vertices on, and
  // with which brush.
  virtual bool DrawsArea() const { return false; }
  virtual bool Hatched() const { return false; }

 private:
  std::string userScript_;
};

class TMeasureLengthTool : public TMeasureTool {
  SULKA_CLASS(TMeasureLengthTool, TMeasureTool)
 public:
  TMeasureLengthTool() = default;
  explicit TMeasureLengthTool(RawInit r) : TMeasureTool(r) {}

  void RegisterCursors() override;
  // "<length>:<last segment>" as message 58.
  void ShowStatus() override;
};

class TMeasureAreaTool : public TMeasureTool {
  SULKA_CLASS(TMeasureAreaTool, TMeasureTool)
 public:
  TMeasureAreaTool() = default;
  explicit TMeasureAreaTool(RawInit r) : TMeasureTool(r) {}

  void RegisterCursors() override;
  // "<area>:<last segment>" as message 59.
  void ShowStatus() override;

  // --- published ---
  bool GetUsePattern() const { return usePattern_; }
  // While the tool is active the drawing is erased and drawn again in the
  // new brush.
  void SetUsePattern(bool v);

 protected:
  bool DrawsArea() const override { return true; }
  bool Hatched() const override { return usePattern_; }

 private:
  bool usePattern_ = false;
};

// Registers both tools; after every module before them.
void RegisterMeasureToolsModule();

}  // namespace sulka
