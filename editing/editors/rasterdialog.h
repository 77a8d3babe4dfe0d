#pragma once
// The raster dialog of the raster manipulator: the page "Rastr" shows what
// the raster under the click reports and its display colour, the page
// "Všechny &rastry" the colour of all rasters and the folder rasters are
// loaded from. Its buttons end the run with their own results: 3 delete
// (the raster, or all of them on the second page), 4 load the folder,
// 6 move the raster by two points, 8 the next raster under the click.

#include <cstdint>
#include <string>

#include "shell/fenradialog.h"

namespace sulka {

class TEntity;
class TRaster;

// Results of the dialog's own buttons.
constexpr int32_t kRasterResultDelete = 3;
constexpr int32_t kRasterResultLoad = 4;
constexpr int32_t kRasterResultMove = 6;
constexpr int32_t kRasterResultNext = 8;

// The colour shown for a raster that draws in its own colours.
constexpr int32_t kNoRasterColor = 0xC0C0C0;

// The texts of the page "Rastr" for the raster's type and compression.
std::string RasterTypeText(int32_t rasTyp);
std::string RasterCompressionText(int32_t compres);

class TRasterDialog : public TFenraDialog {
  SULKA_CLASS(TRasterDialog, TFenraDialog)
 public:
  TRasterDialog() = default;
  explicit TRasterDialog(RawInit r) : TFenraDialog(r) {}

  void CreateForm() override;
  void DoIt() override;

  // --- published ---
  TEntity* GetRasterLayer() const;
  // The colour of the panel "Barva".
  int32_t GetColor();
  int32_t GetAllColor();
  void SetAllColor(int32_t color);
  bool GetAllRasters();
  // Selects the page (true the page of all rasters) and shows the delete
  // button's caption for it.
  void SetAllRasters(bool all);
  std::string GetDirectory();
  void SetDirectory(const std::string& folder);
  // Enables "Další rastr ->".
  void SetNext(bool on);

  // "..." of the page of all rasters: the folder chosen goes into the edit.
  void ChooseDirectory();

 private:
  TRaster* InputRaster() const;
  void ShowPage(bool all);
  void FillRaster(TRaster* raster);
  void PickPanelColor(const char* panel);

  bool all_ = false;
  bool next_ = false;
  int32_t allColor_ = 0;
  std::string directory_;
};

void RegisterRasterDialogModule();

}  // namespace sulka
