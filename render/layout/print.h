#pragma once
// Printing what a map window shows: the page layout of a desktop at a
// scale (TPrintPages), the print dialog's logic with its preview
// (TPrintDialogTool), the print run a map window starts (TPrint) and the
// dialog-free print run of scripts (TDynamicPrint). The printer device is
// swapped into the window's interpret for the run and the screen device
// given back afterwards, so the window keeps drawing where it did.

#include <cstdint>
#include <memory>
#include <string>

#include "core/tools/tool.h"
#include "geometry/rectentity.h"

namespace sulka {

class IPrintDialog;
class TDevice;
class TInterpret;
class TPrintDevice;
class TUniversalInterpret;

// The pages a printed element is cut into at a scale: one rectangle (in
// the element's units) per sheet of paper, row by row from the south, each
// row from the west. Neighbouring sheets overlap by the overlap on paper.
class TPrintPages : public TRectEntity {
  SULKA_CLASS(TPrintPages, TRectEntity)
 public:
  TPrintPages() = default;

  TRectEntity* GetPrintedElement() const { return printed_.get(); }
  void SetPrintedElement(TRectEntity* e);
  // Units of the printed element per paper unit; anything not above 0
  // reads as 1.
  double GetScale() const { return scale_ > 0 ? scale_ : 1; }
  void SetScale(double scale);
  // Paper metres.
  double GetOverlap() const { return overlap_; }
  void SetOverlap(double overlap);
  // The page size comes from this device (paper metres).
  TDevice* GetDevice() const;
  void SetDevice(TDevice* device);
  bool GetCenter() const { return center_; }
  void SetCenter(bool center);
  // Takes effect at the next recomputation.
  bool OnePage = false;

  // The page rectangles, made on first use.
  TRectEntity* GetPages();
  int32_t PageCount();
  TDrawRectangle* GetPage(int32_t index);
  int32_t GetColumns() const { return columns_; }
  int32_t GetRows() const { return rows_; }

  virtual void ClearPages();
  virtual void CenterPages();
  void Recalculate();

 private:
  ElementRef<TRectEntity> printed_;
  ElementRef<TDevice> device_;
  ElementRef<TRectEntity> pages_;
  double scale_ = 1;
  double overlap_ = 0;
  bool center_ = false;
  int32_t columns_ = 0;
  int32_t rows_ = 0;
};

// The logic of the print dialog: the layout of a desktop on pages, a live
// preview of it, the line-rasterising option and the watch over the
// running job. One tool serves one print.
class TPrintDialogTool : public TTool {
  SULKA_CLASS(TPrintDialogTool, TTool)
 public:
  TPrintDialogTool();
  explicit TPrintDialogTool(RawInit r);
  ~TPrintDialogTool() override;

  // --- construction steps, in the order the constructor runs them ---
  virtual void CreateDialog();
  virtual void CreatePreviewDevice();
  virtual void ConnectPreviewImage();
  virtual void CreatePreviewInterpret();
  virtual void ConnectPreviewDevice();
  // --- dialog ---
  virtual bool IsDialogVisible();
  virtual void SetDialogVisible(bool visible);
  virtual void FitToPage();
  virtual void ScaleChanged();
  virtual void OverlapChanged();
  virtual void CenterChanged();
  virtual void RasterLinesChanged();

  IPrintDialog* Dialog() const { return dialog_.get(); }
  TDevice* GetPreviewDevice() const;
  TUniversalInterpret* GetPreviewInterpret() const;
  TRectEntity* GetPreviewDesktop() const { return previewDesktop_.get(); }
  TRectEntity* GetDesktop() const { return desktop_.get(); }
  TPrintDevice* GetPrinterDevice() const;
  // Not owned: the caller's.
  void SetPrinterDevice(TPrintDevice* device);
  // Made on first use once the printer device is set.
  TPrintPages* GetPages();

  bool OnePage = false;
  bool DirectMode = false;
  std::string OutputFileName;
  bool PrintingStarted() const { return printingStarted_; }
  double StartTime() const { return startTime_; }

  // Accepts only a desktop.
  void SetInput(TElement* e) override;
  void DoIt() override;
  void HandleMessage(TFenraMessage*& msg, bool& handled) override;

  // The dialog's timer: shows the time the job runs, closes the dialog
  // once the printer has finished.
  void JobWatch();
  // "Storno" while printing.
  void CancelPrinting();
  // The dialog closes after printing has started: the end message, then
  // the tool is freed.
  void DialogClosed();
  // Draws the preview of the layout.
  void RedrawPreview();

 protected:
  void Destroying() override;

 private:
  void RecalculatePreview();
  void FreeDialogAndPreview();

  std::unique_ptr<IPrintDialog> dialog_;
  ElementRef<TDevice> previewDevice_;
  ElementRef<TUniversalInterpret> previewInterpret_;
  ElementRef<TRectEntity> previewDesktop_;
  ElementRef<TRectEntity> desktop_;
  ElementRef<TDevice> printerDevice_;
  ElementRef<TPrintPages> pages_;
  bool printingStarted_ = false;
  bool closing_ = false;
  double startTime_ = 0;
};

// Prints an interpret's drawing: as the screen shows it, a desktop laid out
// on pages in the print dialog, or the desktops of a multi-page desktop.
class TPrint : public TTool {
  SULKA_CLASS(TPrint, TTool)
 public:
  TPrint() = default;
  // Empty: the printer.
  std::string OutputFileName;
  // Print without asking.
  bool DirectMode = false;
  void DoIt() override;

 private:
  void PrintDesktop(TInterpret* interpret, TPrintDevice* printer, TRectEntity* desktop);
  void PrintMultiPage(TInterpret* interpret, TPrintDevice* printer, TRectEntity* pages);
  // The dialog tool of the run, watched once more when the job has ended.
  ElementRef<TPrintDialogTool> watch_;
};

// Prints from command scripts into a job the script opens and closes:
// one interpret's drawing per run, no dialog, the outcome in Error.
class TDynamicPrint : public TTool {
  SULKA_CLASS(TDynamicPrint, TTool)
 public:
  TDynamicPrint() = default;

  enum : int32_t { kPrinted = 0, kNoInterpret = 1, kNoDevice = 2, kNoJob = 3, kDrawingFailed = 4, kPrintFailed = 5 };

  TInterpret* GetInterpret() const;
  void SetInterpret(TInterpret* interpret);
  bool Tiled = false;
  bool FitToPage = false;
  void SetBeginDoc(bool);
  void SetEndDoc(bool);
  void SetNewPage(bool);

  void DoIt() override;
};

// The options file that holds the section "PRINT"; the main tool names it.
void SetPrintOptionsFile(std::string path);
const std::string& PrintOptionsFile();
// Key "RasterizeLinesByFenra" of section "PRINT"; false without a file.
bool ReadRasterizeLines();
// False when the file could not be written.
bool WriteRasterizeLines(bool value);

void RegisterPrintModule();

}  // namespace sulka
