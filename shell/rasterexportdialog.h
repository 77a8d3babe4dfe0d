#pragma once
// The dialog of the map window's raster export: the file the raster goes to
// and the size of its pixels in metres. The script behind the window's
// button runs it and hands the answers to the export tool.

#include <string>

#include "shell/fenradialog.h"

namespace sulka {

class TRasterExportDialog : public TFenraDialog {
  SULKA_CLASS(TRasterExportDialog, TFenraDialog)
 public:
  TRasterExportDialog() = default;
  explicit TRasterExportDialog(RawInit r) : TFenraDialog(r) {}

  void CreateForm() override;

  // The file edit "e_FileName".
  std::string GetFileName();
  void SetFileName(const std::string& name);
  // Offers "mapa.tif" in the folder.
  void SetDirectory(const std::string& folder);
  // The size edit "e_PixelSize", read with "." or ","; 0 when it holds no
  // number.
  double GetPixelSize();
  void SetPixelSize(double size);
};

void RegisterRasterExportDialogModule();

}  // namespace sulka
