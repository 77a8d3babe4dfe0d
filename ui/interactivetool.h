#pragma once
// Interactive tools work inside one standard image window: the tool
// manager (TFormToolManager) owns the window, its image device, a universal
// interpret and its interactive tools, one of them active; it draws its
// input in the window, zooms, pans, sets the scale, prints, and passes the
// window's input events to the active tool. The viewer (TViewer) is the
// default tool: keyboard zoom, and a rubber band (drawn XOR over the
// picture) that zooms to a rectangle or re-centres on a click.
//
// Drawing, breaking and restarting all go through the message loop: a
// redraw or close asked for while a drawing runs breaks it and is done
// once the drawing has stopped (TDrawingControl, as in the map window).

#include <cstdint>
#include <memory>
#include <string>

#include "ui/devicetool.h"
#include "ui/drawingcontrol.h"

namespace sulka {

class IImageWindow;
class TFormToolManager;
class TInterpret;
class TInterpretScript;
class TPageProjection;
class TRectEntity;

class TInteractiveTool : public TDeviceTool {
  SULKA_CLASS(TInteractiveTool, TDeviceTool)
 public:
  TInteractiveTool() = default;

  TInterpret* GetInterpret() const;
  // A new interpret takes over the old one's device and input (or, first,
  // the tool's); the old one is freed.
  virtual void SetInterpret(TInterpret* interpret);
  // The screen cursor the image shows while the tool is active; 0 default.
  virtual int32_t GetCursor() { return 0; }

  // --- handlers; each gets the message and the handled flag, which the
  // dispatch has set ---
  virtual void OnKeyDown(TFenraMessage*&, bool&) {}
  virtual void OnMouseDown(TFenraMessage*&, bool&) {}
  virtual void OnMouseUp(TFenraMessage*&, bool&) {}
  virtual void OnMouseMove(TFenraMessage*&, bool&) {}
  virtual void OnStartDrag(TFenraMessage*&, bool&) {}
  virtual void OnDragOver(TFenraMessage*&, bool&) {}
  virtual void OnDragDrop(TFenraMessage*&, bool&) {}
  virtual void OnEndDrag(TFenraMessage*&, bool&) {}
  // 34: the interpret redraws the message's element or the whole input.
  virtual void OnReView(TFenraMessage*& msg, bool& handled);
  // 50: unhandled here.
  virtual void OnResize(TFenraMessage*&, bool& handled) { handled = false; }
  // 9: a busy interpret stops.
  virtual void BreakDrawing(TFenraMessage*& msg, bool& handled);
  // 36: a busy interpret restarts, an idle one is asked for 34.
  virtual void OnReViewAll(TFenraMessage*& msg, bool& handled);
  // Called by the manager when the tool becomes active and when it stops
  // being active.
  virtual void ToolActivated() {}
  virtual void ToolDeactivated() {}

  TFormToolManager* GetManager() const;
  void SetManager(TFormToolManager* manager);

  void HandleMessage(TFenraMessage*& msg, bool& handled) override;
  void SetInput(TElement* e) override;

 protected:
  void Destroying() override;

 private:
  ElementRef<TInterpret> interpret_;
  ElementRef<TElement> manager_;
};

// Zooms to a rubber band or re-centres on a click; its keys are left to
// the manager, which zooms by F5 and F6 and stops the drawing by Esc.
class TViewer : public TInteractiveTool {
  SULKA_CLASS(TViewer, TInteractiveTool)
 public:
  TViewer() = default;
  static constexpr const char* kName = "Prohlížeč";
  static constexpr int32_t kCursor = 16;
  static constexpr int32_t kBandColor = 0x008000;
  static constexpr int32_t kBandWidth = 3;

  std::string GetName() const override { return kName; }
  int32_t GetCursor() override { return kCursor; }
  void OnKeyDown(TFenraMessage*& msg, bool& handled) override;
  void OnMouseDown(TFenraMessage*& msg, bool& handled) override;
  void OnMouseUp(TFenraMessage*& msg, bool& handled) override;
  void OnMouseMove(TFenraMessage*& msg, bool& handled) override;

  // The rubber band in window pixels: the start corner, then the moving one.
  int32_t BandLeft() const { return band_[0]; }
  int32_t BandTop() const { return band_[1]; }
  int32_t BandRight() const { return band_[2]; }
  int32_t BandBottom() const { return band_[3]; }
  bool Banding() const { return banding_; }

 private:
  // Draws the band's outline with the pen as it is (XOR while banding).
  void DrawBand();
  int32_t band_[4] = {0, 0, 0, 0};
  bool banding_ = false;
};

class TFormToolManager : public TInteractiveTool {
  SULKA_CLASS(TFormToolManager, TInteractiveTool)
 public:
  static constexpr const char* kCaption = "Zobrazovač";
  static constexpr const char* kEnvelopeName = "Obálka";
  static constexpr const char* kCheckScript = "$SCRIPT\\FormTool_CheckTransparency.zof";
  // The tool flag bit of a close asked for while drawing (the restart
  // asked for while drawing is the restart bit).
  static constexpr uint16_t kClosePending = TDrawingControl::kClosePending;

  // Builds the window, the device, the interpret and the viewer.
  TFormToolManager();
  explicit TFormToolManager(RawInit r);
  ~TFormToolManager() override;

  // --- window geometry, caption, visibility ---
  virtual int32_t GetLeft() const;
  virtual int32_t GetTop() const;
  virtual int32_t GetWidth() const;
  virtual int32_t GetHeight() const;
  virtual void SetLeft(int32_t v);
  virtual void SetTop(int32_t v);
  virtual void SetWidth(int32_t v);
  virtual void SetHeight(int32_t v);
  virtual void ShowScaleText();
  // --- construction steps, in the order the constructor runs them ---
  virtual void CreateWindow();
  virtual void CreateDevice();
  virtual void AttachDeviceToPicture();
  virtual void CreateInterpret();
  virtual void AttachInterpretDevice();
  virtual void CreateDefaultTools();
  // Adds an interactive tool and makes it the active one.
  virtual void SetNextTool(TInteractiveTool* tool);
  virtual bool GetFormVisible() const;
  virtual void SetFormVisible(bool v);
  virtual std::string GetCaption() const;
  virtual void SetCaption(const std::string& text);
  virtual int32_t GetImageCursor() const;
  virtual void SetImageCursor(int32_t cursor);
  virtual void SetFreeForm(bool v);
  virtual void SetLoadFromFile(const std::string& fileName);
  virtual void SetSaveToFile(const std::string& fileName);
  // --- the manager's own codes ---
  virtual void OnOpenFile(TFenraMessage*&, bool&) {}
  virtual void OnSaveFile(TFenraMessage*&, bool&) {}
  virtual void OnActivateTool(TFenraMessage*& msg, bool& handled);
  virtual void OnPrint(TFenraMessage*& msg, bool& handled);
  virtual void OnQuickView(TFenraMessage*& msg, bool& handled);
  virtual void OnPictureChanged(TFenraMessage*& msg, bool& handled);
  virtual void OnScaleDialog(TFenraMessage*& msg, bool& handled);
  virtual void OnFitToInput(TFenraMessage*& msg, bool& handled);
  virtual void OnPrintingFinished(TFenraMessage*& msg, bool& handled);

  // The window; nil once freed.
  IImageWindow* Window() const { return window_.get(); }
  TPageProjection* GetProjection() const;
  TInterpretScript* GetInterpretScript() const;
  void SetInterpretScript(TInterpretScript* script);
  int32_t GetPageColor() const;
  void SetPageColor(int32_t color);
  std::string GetActiveToolName() const;
  void SetActiveToolName(const std::string& name);
  std::string GetActiveToolClassName() const;
  void SetActiveToolClassName(const std::string& name);
  void SetSimpleMenu(bool simple);
  void SetBreakReView(bool);
  void SetElementForReView(TElement* e);
  void SetElementForKillReView(TElement* e);
  bool GetQuickView() const { return quickView_; }
  void SetQuickView(bool v);
  std::string PrintToFileName;
  bool CloseAfterPrinting = false;
  bool SilentMode = false;
  // Prints at once, whatever the value.
  void SetPrintIt(bool);
  bool GetTile() const;
  void SetTile(bool v);
  // The envelope around the input the manager made; nil without input.
  TRectEntity* GetEnvelope() const;

  // An element dropped on the window (from the explorer) joins the input
  // envelope, and the drawing restarts with it (36 with the element). An
  // element the envelope already holds, the envelope itself or anything
  // holding it is refused (false): it would draw twice or hold itself.
  bool AddDroppedElement(TElement* e);

  // Fits the projection to the input so that it fills the page.
  void FitToInput();
  // Prints the interpret's drawing with TPrint.
  void Print();

  void HandleMessage(TFenraMessage*& msg, bool& handled) override;
  void SetInput(TElement* e) override;
  void DoIt() override;
  void Close() override;
  void WorkDone(TFenraMessage*& msg, bool& handled) override;
  void SetActiveIndex(int index) override;
  TTool* AddTool(TTool* tool) override;
  void SetToolToRemove(TTool* tool) override;
  void FreeTool(TTool* tool) override;
  void OnKeyDown(TFenraMessage*& msg, bool& handled) override;
  void OnMouseUp(TFenraMessage*& msg, bool& handled) override;
  void OnMouseMove(TFenraMessage*& msg, bool& handled) override;
  void OnReView(TFenraMessage*& msg, bool& handled) override;
  void OnResize(TFenraMessage*& msg, bool& handled) override;
  // The mouse wheel (70 away from the user, 71 towards) zooms.
  void OnWheel(TFenraMessage*& msg, bool& handled);

 protected:
  void Destroying() override;

 private:
  // What each step of the drawing protocol does in this window.
  TDrawingControl::Steps DrawingSteps();
  void FreeWindow();
  void CheckToolItem(TTool* tool);
  // The device takes the window picture's present size.
  void TakePictureSize();

  std::unique_ptr<IImageWindow> window_;
  TDrawingControl drawing_{*this, DrawingSteps()};
  ElementRef<TRectEntity> envelope_;
  bool quickView_ = false;
  // Set once CloseAfterPrinting has asked for its print, so that the
  // work-done of each pass does not print again.
  bool printAsked_ = false;
};

void RegisterInteractiveToolModule();

}  // namespace sulka
