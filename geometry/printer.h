#pragma once
// The program's one printer object. It keeps the list of installed printers,
// the selected printer with its settings, the context drawn on, the canvas
// and the document and page brackets. A non-empty output file name turns a
// job into printing to that file.
//
// The printers themselves are reached through a spooler service of our own
// (IPrintSpooler); the program installs the Qt one, and without it there are
// no printers.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/exceptions.h"
#include "geometry/canvas.h"
#include "platform/services.h"

namespace sulka {

// Every failure of the printer object.
class EPrinter : public Exception {
 public:
  using Exception::Exception;
};

struct TPrinterDevice {
  std::string Driver;
  std::string Device;
  std::string Port;
  // The same device, and the same port when this entry has one.
  bool IsEqual(std::string_view driver, std::string_view device, std::string_view port) const;
};

// The device name of the printer that always exists and prints only to a
// file, as a PDF document.
inline constexpr const char* kPdfPrinterDevice = "PDF";

// What the print jobs of the open project are called and which file the
// file printer proposes for them; set when a project opens, empty without
// one (the printer's own title and file then).
struct PrintDocument {
  std::string title;
  std::string file;
};
PrintDocument& CurrentPrintDocument();

struct TPrinterEntry {
  std::string Name;  // as shown to the user
  TPrinterDevice Device;
};

enum class TPrinterOrientation : uint8_t { poPortrait, poLandscape };

// A printer's settings for a job. Fields says which of them the printer
// supports.
struct TDeviceMode {
  enum : uint32_t {
    fmOrientation = 0x1,
    fmPaperSize = 0x2,
    fmCopies = 0x100,
    fmResolution = 0x400,
    fmCollate = 0x8000,
  };
  uint32_t Fields = 0;
  TPrinterOrientation Orientation = TPrinterOrientation::poPortrait;
  // The paper in millimetres, as it stands in portrait.
  double PaperWidth = 210;
  double PaperHeight = 297;
  int32_t Copies = 1;
  bool Collate = false;
  // Dots per inch; 0 for the printer's own.
  int32_t Resolution = 0;
};

enum class TPrinterCapability : uint8_t { pcCopies, pcOrientation, pcCollation };

// What the spooler answers for one printer: an information context only
// measures, a device context also prints.
class IPrintContext {
 public:
  virtual ~IPrintContext() = default;
  virtual int32_t PixelsPerInchX() const = 0;
  virtual int32_t PixelsPerInchY() const = 0;
  // The printable page in device pixels.
  virtual int32_t PageWidth() const = 0;
  virtual int32_t PageHeight() const = 0;
  // Starts a document; with an output file the job goes to that file. The
  // context asks the abort procedure between pages and stops output once it
  // answers false. False when the job cannot be started.
  virtual bool StartDoc(const std::string& title, const std::string& outputFile,
                        std::function<bool()> abortProc) = 0;
  virtual bool StartPage() = 0;
  virtual bool EndPage() = 0;
  // Finishes the job; false when its output could not be completed.
  virtual bool EndDoc() = 0;
  // Drops the job; nothing of it reaches the printer or the output file.
  virtual void AbortDoc() = 0;
  // The surface of the page being printed; nil outside a page.
  virtual TCanvas* Surface() = 0;
  // The file the last finished job was written to; empty when it went to
  // a printer.
  virtual std::string WrittenFile() const { return {}; }
};

class IPrintSpooler {
 public:
  virtual ~IPrintSpooler() = default;
  // The installed printers; raises when they cannot be listed.
  virtual std::vector<TPrinterEntry> EnumPrinters() = 0;
  // The device name of the default printer; empty when there is none.
  virtual std::string DefaultPrinter() = 0;
  // The printer's own settings; none when the driver gives or takes none.
  virtual std::optional<TDeviceMode> DefaultDeviceMode(const TPrinterDevice& device) = 0;
  // Nil when the printer cannot be reached.
  virtual std::unique_ptr<IPrintContext> CreateContext(const TPrinterDevice& device, const TDeviceMode* mode,
                                                       bool deviceContext) = 0;
};

// The installed spooler; without one, a spooler without printers.
IPrintSpooler& PrintSpooler();
// Not owned; nil: the spooler without printers.
struct PrintSpoolerService {
  using Value = IPrintSpooler*;
  static constexpr std::string_view kName = "PrintSpooler";
};

class TPrinter;

// The canvas on the printer's context. Its font takes the printer's
// vertical resolution whenever the context is made or changes, keeping its
// point size. Drawing outside a page draws nothing.
class TPrinterCanvas : public TCanvas {
 public:
  explicit TPrinterCanvas(TPrinter& printer) : printer_(printer) {}
  void SetPen(TColor color, int32_t width) override;
  void SetBrush(TColor color, bool clear) override;
  void MoveTo(int32_t x, int32_t y) override;
  void LineTo(int32_t x, int32_t y) override;
  void Rectangle(const TPixelRect& rect) override;
  void Polygon(const TPixelPoint* points, size_t count) override;
  void TextOut(int32_t x, int32_t y, std::string_view text) override;
  void SetPenStyle(TPenStyle style) override;
  void Polyline(const TPixelPoint* points, size_t count) override;
  bool PolyPolygon(const TPixelPoint* points, const int32_t* counts, size_t rings) override;
  void FillRect(const TPixelRect& rect) override;
  void FrameRect(const TPixelRect& rect) override;
  int32_t TextWidth(std::string_view text) override;
  int32_t TextHeight(std::string_view text) override;
  void Draw(int32_t x, int32_t y, const TBitmap& bitmap) override;
  void StretchDraw(const TPixelRect& dest, const TBitmap& bitmap, const TPixelRect* source) override;
  // The printable page of the selected printer.
  TPixelRect ClipRect() const override;
  int32_t PixelsPerInchX() const override;
  int32_t PixelsPerInchY() const override;
  // Takes the context's resolution into the font.
  void Refresh();

 private:
  TCanvas* Target();
  // The target with this canvas's pen and brush.
  TCanvas* Styled();
  TPrinter& printer_;
  TPenStyle penStyle_ = TPenStyle::psSolid;
  TColor penColor_ = 0;
  int32_t penWidth_ = 1;
  TColor brushColor_ = 0xFFFFFF;
  bool brushClear_ = false;
};

class TPrinter {
 public:
  TPrinter();
  // Ends a running job.
  ~TPrinter();
  TPrinter(const TPrinter&) = delete;
  TPrinter& operator=(const TPrinter&) = delete;

  // The document name the spooler shows.
  std::string Title;
  // When not empty, jobs are written to this file instead of the printer.
  std::string OutputFileName;

  void BeginDoc();
  void EndDoc();
  // Drops the running job through the normal end of the document.
  void Abort();
  void NewPage();

  bool GetPrinting() const { return printing_; }
  // The file the last completed job was written to; empty when it went to
  // a printer or did not complete.
  const std::string& GetWrittenFile() const { return writtenFile_; }
  bool GetAborted() const { return aborted_; }
  // 1 for the first page of a job, 0 outside a job.
  int32_t GetPageNumber() const { return pageNumber_; }

  TPrinterCanvas& GetCanvas();
  // Listed on first use.
  const std::vector<TPrinterEntry>& GetPrinters();
  // Selects the default printer first when none is selected.
  int32_t GetPrinterIndex();
  // Selects the printer, adding it to the list when it is not there. Without
  // settings it takes the printer's own.
  void SetPrinter(std::string_view device, std::string_view driver, std::string_view port,
                  std::optional<TDeviceMode> mode);
  const std::optional<TDeviceMode>& GetDeviceMode() const { return mode_; }
  bool HasCapability(TPrinterCapability c) const;
  // Whether the selected printer writes its jobs to a file (the PDF
  // printer).
  bool WritesToFile();

  // The selected printer's resolution and printable page in pixels.
  int32_t GetPixelsPerInchX();
  int32_t GetPixelsPerInchY();
  int32_t GetPageWidth();
  int32_t GetPageHeight();

 private:
  friend class TPrinterCanvas;
  friend void FreePrinter();
  enum class State : uint8_t { NoHandle, InfoContext, DeviceContext };
  void SetState(State wanted);
  void SetToDefaultPrinter();
  void CheckPrinting(bool wanted) const;
  // Lets pending window messages run; false once the job is aborted.
  bool AbortProc();
  // Drops the context; any job on it is gone.
  void FreeContext();
  // Runs the abort path of EndDoc when an abort arrived while the context
  // was busy.
  void FinishDeferredAbort();
  IPrintContext* Context();

  std::unique_ptr<TPrinterCanvas> canvas_;
  std::vector<TPrinterEntry> printers_;
  bool printersListed_ = false;
  int32_t printerIndex_ = -1;
  bool printing_ = false;
  bool aborted_ = false;
  int32_t pageNumber_ = 0;
  State state_ = State::NoHandle;
  std::unique_ptr<IPrintContext> context_;
  std::optional<TDeviceMode> mode_;
  uint32_t capabilities_ = 0;
  int busy_ = 0;  // context calls in progress
  std::string writtenFile_;
};

// The global printer, created on first use.
TPrinter& Printer();
// Frees the global printer (ending a running job); the next use creates a
// fresh one. The program calls it before its window system goes.
void FreePrinter();

}  // namespace sulka
