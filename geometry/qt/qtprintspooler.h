#pragma once
// The printers of the system through Qt Print Support, and the file printer
// that writes a job as a PDF file. Without a system printer (a desktop
// without a print server) the file printer is the default one, so printing
// always ends somewhere the user can find.

#include "geometry/printer.h"
#include "platform/services.h"

namespace sulka {

// The file the PDF printer writes a job to that names no output file of its
// own (the printer set-up shows and changes it). Until set: the open
// project's file, else "tisk.pdf" in the user's documents folder, or in the
// home folder when there is none.
std::string PdfPrinterFile();
void SetPdfPrinterFile(std::string path);

class QtPrintSpooler final : public IPrintSpooler {
 public:
  // The installed printers, then the PDF file printer.
  std::vector<TPrinterEntry> EnumPrinters() override;
  // The system's default printer; the PDF printer when there is none.
  std::string DefaultPrinter() override;
  std::optional<TDeviceMode> DefaultDeviceMode(const TPrinterDevice& device) override;
  std::unique_ptr<IPrintContext> CreateContext(const TPrinterDevice& device, const TDeviceMode* mode,
                                               bool deviceContext) override;
};

// The printer object printing through Qt; needs the application object.
ServiceSet QtPrinterServices();

}  // namespace sulka
