/*
 * Offers the system's printers and one printer that writes PDF files, and runs print jobs on them.
 * A context fixes resolution and page layout from the device mode when it is made. Each job then
 * goes StartDoc, StartPage and EndPage for every page, and EndDoc or AbortDoc. One painter and one
 * canvas serve both kinds of output, and the canvas is handed out only while a page is open. A
 * stopped or failed job keeps its resources until AbortDoc or the destructor releases them.
 */
#include "geometry/qt/qtprintspooler.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStandardPaths>
#include <QString>

#include "core/base/fileio.h"
#include "core/base/paths.h"
#include "geometry/qt/qtcanvas.h"

namespace sulka {

namespace {

// The file printer's resolution unless the settings name one.
constexpr int32_t kPdfResolution = 600;

bool IsPdfPrinter(const TPrinterDevice& device) { return device.Device == kPdfPrinterDevice; }

// One path for the whole process, empty until one is set; a function's static avoids depending on
// the order in which globals are initialised.
std::string& PdfFile() {
  static std::string file;
  return file;
}

// The current print document's file comes first, then a fixed name in the documents folder, or in
// the home folder when that one does not exist.
std::string DefaultPdfFile() {
  if (const std::string& project = CurrentPrintDocument().file; !project.empty()) return project;
  QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) folder = QDir::homePath();
  return QDir(folder).filePath(QStringLiteral("tisk.pdf")).toStdString();
}

TDeviceMode PdfDeviceMode() {
  TDeviceMode mode;
  // Fields tells which members count; orientation and paper size are flagged here with the values
  // a new TDeviceMode starts with.
  mode.Fields = TDeviceMode::fmOrientation | TDeviceMode::fmPaperSize | TDeviceMode::fmResolution;
  mode.Resolution = kPdfResolution;
  return mode;
}

// The paper size is given as for portrait; Qt swaps the sides for landscape, so 210 x 297 mm
// becomes 297 mm wide. Zero margins make the whole sheet the page.
QPageLayout LayoutOf(const TDeviceMode& mode) {
  const QPageSize size(QSizeF(mode.PaperWidth, mode.PaperHeight), QPageSize::Millimeter);
  const auto orientation =
      mode.Orientation == TPrinterOrientation::poLandscape ? QPageLayout::Landscape : QPageLayout::Portrait;
  return QPageLayout(size, orientation, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

// One printer's context. The job's output is made when the document
// starts: a system printer's spool job, or a PDF file when an output file
// is named. The file is written beside its target under another name and
// takes the target's name only when the document ends.
class QtPrintContext final : public IPrintContext {
 public:
  QtPrintContext(const TPrinterDevice& device, const TDeviceMode& mode, bool deviceContext)
      : mode_(mode), layout_(LayoutOf(mode)), pdfPrinter_(IsPdfPrinter(device)) {
    if (!IsPdfPrinter(device)) {
      printer_ = std::make_unique<QPrinter>(QPrinterInfo::printerInfo(QString::fromStdString(device.Device)),
                                            QPrinter::HighResolution);
      // Only settings flagged in Fields override the printer's own.
      if ((mode.Fields & TDeviceMode::fmResolution) && mode.Resolution > 0) printer_->setResolution(mode.Resolution);
      // The layout carries the orientation with it, so that is set separately only when no paper
      // size is given.
      if (mode.Fields & TDeviceMode::fmPaperSize) printer_->setPageLayout(layout_);
      else if (mode.Fields & TDeviceMode::fmOrientation) printer_->setPageOrientation(layout_.orientation());
      if (mode.Fields & TDeviceMode::fmCopies) printer_->setCopyCount(std::max(mode.Copies, 1));
      if (mode.Fields & TDeviceMode::fmCollate) printer_->setCollateCopies(mode.Collate);
      // Puts the origin at the corner of the sheet instead of the printable area, to match the
      // full page size that PageWidth and PageHeight report.
      printer_->setFullPage(true);
      // Read back because the driver may take another resolution or layout than it was asked for,
      // and the reported sizes must fit what is printed.
      dpi_ = printer_->resolution();
      layout_ = printer_->pageLayout();
    } else {
      dpi_ = (mode.Fields & TDeviceMode::fmResolution) && mode.Resolution > 0 ? mode.Resolution : kPdfResolution;
    }
    (void)deviceContext;
  }

  // Drops a job still running; after a completed EndDoc there is nothing left to abort.
  ~QtPrintContext() override { AbortDoc(); }

  int32_t PixelsPerInchX() const override { return dpi_; }
  int32_t PixelsPerInchY() const override { return dpi_; }
  // The sheet's size at the job's resolution: 254 mm at 600 dots per inch make 6000 pixels.
  int32_t PageWidth() const override { return layout_.fullRectPixels(dpi_).width(); }
  int32_t PageHeight() const override { return layout_.fullRectPixels(dpi_).height(); }

  bool StartDoc(const std::string& title, const std::string& outputFile, std::function<bool()> abortProc) override {
    abortProc_ = std::move(abortProc);
    firstPage_ = true;
    stopped_ = false;
    target_.clear();
    written_.clear();
    QPaintDevice* target = nullptr;
    // The PDF printer's own file takes a job that names none.
    const std::string file = outputFile.empty() && pdfPrinter_ ? PdfPrinterFile() : outputFile;
    if (!file.empty()) {
      try {
        target_ = ResolvePath(file);
      file_ = std::make_unique<AtomicFile>(target_);
      } catch (const std::exception&) {
        return false;
      }
      qfile_ = std::make_unique<QFile>();
      // The descriptor stays the property of the AtomicFile: DontCloseHandle keeps QFile from
      // closing it before Commit.
      if (!qfile_->open(file_->Fd(), QIODevice::WriteOnly, QFileDevice::DontCloseHandle)) return false;
      pdf_ = std::make_unique<QPdfWriter>(qfile_.get());
      // Set before the painter begins, because that already opens the first page.
      pdf_->setResolution(dpi_);
      pdf_->setPageLayout(layout_);
      pdf_->setTitle(QString::fromStdString(title));
      pdf_->setCreator(QStringLiteral("SULKA"));
      target = pdf_.get();
    } else if (printer_) {
      printer_->setDocName(QString::fromStdString(title));
      target = printer_.get();
    } else {
      return false;  // the file printer needs a file
    }
    if (!painter_.begin(target)) return false;
    surface_.Attach(&painter_);
    return true;
  }

  bool StartPage() override {
    if (!painter_.isActive() || stopped_) return false;
    if (!firstPage_) {
      // The first page comes with the painter's begin, so a job of three pages asks for a new one
      // twice. The writer is tested first, as a system printer's job into a file has both objects.
      const bool ok = pdf_ ? pdf_->newPage() : printer_->newPage();
      if (!ok) return false;
    }
    firstPage_ = false;
    pageOpen_ = true;
    return true;
  }

  bool EndPage() override {
    pageOpen_ = false;
    // The callback is asked after each page, and false stops the job. EndPage still reports
    // success; the caller learns of the stop from the next StartPage or from EndDoc.
    if (abortProc_ && !abortProc_()) stopped_ = true;
    return true;
  }

  bool EndDoc() override {
    pageOpen_ = false;
    surface_.Attach(nullptr);
    // A stopped job returns with the painter still active and the file uncommitted; AbortDoc or
    // the destructor clears them away.
    if (!painter_.isActive() || stopped_) return false;
    // Ending the painter makes the writer put out the rest of the PDF, so flushing comes only
    // afterwards.
    const bool painted = painter_.end();
    if (!file_) return painted;
    const bool written = painted && qfile_->flush();
    qfile_->close();
    pdf_.reset();
    if (!written) return false;
    try {
      file_->Commit();
    } catch (const std::exception&) {
      file_.reset();
      return false;
    }
    file_.reset();
    // Set only after the commit, so WrittenFile never names a file that was not finished.
    written_ = target_;
    return true;
  }

  std::string WrittenFile() const override { return written_; }

  void AbortDoc() override {
    pageOpen_ = false;
    surface_.Attach(nullptr);
    // The spool job must be aborted before the painter ends, since ending it would complete the
    // job. With an output file the painter is not on the printer, so there is nothing to abort.
    if (printer_ && painter_.isActive() && !file_) printer_->abort();
    if (painter_.isActive()) painter_.end();
    if (qfile_) qfile_->close();
    // The writer holds a pointer to the QFile, and that uses the AtomicFile's descriptor, so they
    // go in this order.
    pdf_.reset();
    qfile_.reset();
    file_.reset();  // an uncommitted file leaves the target as it was
  }

  // Nil outside StartPage and EndPage, so callers have to ask again for each page.
  TCanvas* Surface() override { return pageOpen_ && painter_.isActive() ? &surface_ : nullptr; }

 private:
  TDeviceMode mode_;
  QPageLayout layout_;
  bool pdfPrinter_ = false;
  // The file of the running job and of the last one written whole.
  std::string target_, written_;
  int32_t dpi_ = kPdfResolution;
  std::unique_ptr<QPrinter> printer_;
  std::unique_ptr<AtomicFile> file_;
  std::unique_ptr<QFile> qfile_;
  std::unique_ptr<QPdfWriter> pdf_;
  QPainter painter_;
  TQtCanvas surface_;
  std::function<bool()> abortProc_;
  bool firstPage_ = true;
  bool pageOpen_ = false;
  bool stopped_ = false;
};

}  // namespace

std::vector<TPrinterEntry> QtPrintSpooler::EnumPrinters() {
  std::vector<TPrinterEntry> list;
  for (const QPrinterInfo& info : QPrinterInfo::availablePrinters()) {
    const std::string name = info.printerName().toStdString();
    list.push_back({name, {info.makeAndModel().toStdString(), name, ""}});
  }
  // Appended after the system's printers, so the list is never empty.
  list.push_back({kPdfPrinterDevice, {kPdfPrinterDevice, kPdfPrinterDevice, ""}});
  return list;
}

std::string QtPrintSpooler::DefaultPrinter() {
  const std::string name = QPrinterInfo::defaultPrinter().printerName().toStdString();
  return name.empty() ? std::string(kPdfPrinterDevice) : name;
}

// Worked out at each call, so without a set path the default follows the current print document.
std::string PdfPrinterFile() { return PdfFile().empty() ? DefaultPdfFile() : PdfFile(); }

// An empty path brings the default back.
void SetPdfPrinterFile(std::string path) { PdfFile() = std::move(path); }

std::optional<TDeviceMode> QtPrintSpooler::DefaultDeviceMode(const TPrinterDevice& device) {
  if (IsPdfPrinter(device)) return PdfDeviceMode();
  const QPrinterInfo info = QPrinterInfo::printerInfo(QString::fromStdString(device.Device));
  if (info.isNull()) return std::nullopt;
  TDeviceMode mode;
  // Resolution is not flagged, so a context made from this mode keeps the printer's own.
  mode.Fields = TDeviceMode::fmOrientation | TDeviceMode::fmPaperSize | TDeviceMode::fmCopies |
                TDeviceMode::fmCollate;
  const QSizeF size = info.defaultPageSize().size(QPageSize::Millimeter);
  // A printer that reports no usable page size keeps the paper size a new TDeviceMode starts with.
  if (size.width() > 0 && size.height() > 0) {
    mode.PaperWidth = size.width();
    mode.PaperHeight = size.height();
  }
  return mode;
}

std::unique_ptr<IPrintContext> QtPrintSpooler::CreateContext(const TPrinterDevice& device, const TDeviceMode* mode,
                                                             bool deviceContext) {
  // An unknown system printer is refused here, before QtPrintContext would build a QPrinter for
  // it.
  if (!IsPdfPrinter(device) && QPrinterInfo::printerInfo(QString::fromStdString(device.Device)).isNull())
    return nullptr;
  TDeviceMode settings;
  if (mode) settings = *mode;
  else if (IsPdfPrinter(device)) settings = PdfDeviceMode();
  return std::make_unique<QtPrintContext>(device, settings, deviceContext);
}

ServiceSet QtPrinterServices() {
  // Static because the service set receives only its address, which has to stay valid after this
  // function returns.
  static QtPrintSpooler spooler;
  return ServiceSet().With<PrintSpoolerService>(&spooler);
}

}  // namespace sulka
