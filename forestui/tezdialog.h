#pragma once
// The attributes of a felling-proposal area (TTEZPlocha) or of a hatching
// area (TSRFPlocha): the felling method, its urgency, the hatch symbol and
// the official area. An area editor runs TTezPDialog with the input set to
// the feature it picked or to the bare area the user drew; after an OK the
// output is the feature (made here for a new area, left to the editor to
// store). Results: 1 OK, 2 Storno, 3 "Zrušit plochu" (the editor deletes
// the area), 4 "Hranici do SLU" (the editor sends the boundary on); only OK
// writes anything.
//
// The hatch symbols can be chosen from pictures: TPrepareARESymbols draws
// every symbol of the service folder's "Srafy.txt" into a small bitmap with
// the bitmap device and the interpret the map draws user areas with.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/elements/owned.h"
#include "core/tools/tool.h"
#include "geometry/canvas.h"
#include "shell/fenradialog.h"

namespace sulka {

class IControl;
class TGeometry;

// Draws the pictures of the hatch symbols. Each run starts the list afresh:
// item "1" with a black picture, then one item per symbol code of the file
// in file order with its picture. A missing or empty file leaves the list
// empty (Error 1 for a missing file).
class TPrepareARESymbols : public TTool {
  SULKA_CLASS(TPrepareARESymbols, TTool)
 public:
  TPrepareARESymbols() = default;
  explicit TPrepareARESymbols(RawInit r) : TTool(r) {}

  // --- published ---
  int32_t PictureWidth = 30;
  int32_t PictureHeight = 20;
  int32_t GetCount() const { return static_cast<int32_t>(items_.size()); }

  // The combo box that takes the items and pictures; none by default.
  void SetCombo(IControl* combo) { combo_ = combo; }
  // The symbol file; the service folder's "Srafy.txt" when empty.
  std::string FileName;

  void DoIt() override;

  const std::vector<std::string>& Items() const { return items_; }
  const std::vector<std::unique_ptr<TBitmap>>& Pictures() const { return pictures_; }

 private:
  void DrawPictures(const std::vector<std::string>& codes);

  IControl* combo_ = nullptr;
  std::vector<std::string> items_;
  std::vector<std::unique_ptr<TBitmap>> pictures_;
};

class TTezPDialog : public TFenraDialog {
  SULKA_CLASS(TTezPDialog, TFenraDialog)
 public:
  TTezPDialog() = default;
  explicit TTezPDialog(RawInit r) : TFenraDialog(r) {}

  void DoIt() override;
  void CreateForm() override;

  // --- published ---
  bool SRFOnly = false;
  bool SRFPictures = false;
  TElement* GetBigFrame() const;
  void SetBigFrame(TElement* e);
  TElement* GetFrame() const;
  void SetFrame(TElement* e);
  bool CarryAreaFromFrame = false;
  // Write-only: refills the area field from the frame or the measured area.
  void SetCarryArea(bool v);
  std::string FrameAreaPropertyName;  // kept for the scripts that set it
  bool ReturnLines = false;
  bool BordToSluAllow = false;

  // The symbol pictures drawn for the combo box (filled once a dialog).
  const TPrepareARESymbols* Symbols() const { return symbols_.get(); }

 private:
  void FormShown();
  // The area a new feature is offered: the frame's fixed area or the
  // measured one in hectares.
  std::string OfferedArea(TGeometry* geometry) const;
  void File(TGeometry* geometry, TElement* feature);

  int32_t bigFrame_ = 0;
  int32_t frame_ = 0;
  int32_t geometry_ = 0;  // the geometry of the present run
  Owned<TPrepareARESymbols> symbols_;
};

void RegisterTezPDialogModule();

}  // namespace sulka
