#pragma once
// The printers of the system through Qt Print Support, and the file printer
// that writes a job as a PDF file.

#include "geometry/printer.h"

namespace sulka {

// The device name of the printer that always exists and prints only to the
// output file, as a PDF document.
inline constexpr const char* kPdfPrinterDevice = "PDF";

class QtPrintSpooler final : public IPrintSpooler {
 public:
  // The installed printers, then the PDF file printer.
  std::vector<TPrinterEntry> EnumPrinters() override;
  std::string DefaultPrinter() override;
  std::optional<TDeviceMode> DefaultDeviceMode(const TPrinterDevice& device) override;
  std::unique_ptr<IPrintContext> CreateContext(const TPrinterDevice& device, const TDeviceMode* mode,
                                               bool deviceContext) override;
};

// Makes the printer object print through Qt; needs the application object.
void InstallQtPrintSpooler();

}  // namespace sulka
