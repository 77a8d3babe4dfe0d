#pragma once
// The windows printing opens, seen from the model: the print dialog with
// its preview, and the small form that asks for a view scale. render/qt
// installs the real ones; without it (tests, batch runs) headless stand-ins
// answer, whose fields a caller sets in advance.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/services.h"

namespace sulka {

class TBitmap;
class TPrintDialogTool;

// The controls of the print dialog the tool reads and sets.
enum class TPrnDlgControl : uint8_t {
  ed_Scale,
  ed_Overlap,
  b_FitToPage,
  b_CutMark,
  b_CenterPage,
  b_RasterLines,
  g_Pages,
  rb_All,        // "Všechno"
  rb_OnlyPages,  // "Pouze stránky:"
  ed_Pages,
  b_Print,  // "Tisk"
  lbStart,
  lbTime,
};

// The print dialog. The dialog tells its tool what the user did by posting
// the tool's codes (34 when shown, 198 to 202 for the buttons and edits);
// its timer, "Storno" after printing has started and its closing call the
// tool's JobWatch, CancelPrinting and DialogClosed.
class IPrintDialog {
 public:
  virtual ~IPrintDialog() = default;
  virtual std::string Caption() const = 0;
  virtual void SetCaption(std::string_view text) = 0;
  // Edits and labels.
  virtual std::string Text(TPrnDlgControl c) const = 0;
  virtual void SetText(TPrnDlgControl c, std::string_view text) = 0;
  // Toggle buttons down, radio buttons checked.
  virtual bool Down(TPrnDlgControl c) const = 0;
  virtual void SetDown(TPrnDlgControl c, bool down) = 0;
  virtual bool Enabled(TPrnDlgControl c) const = 0;
  virtual void SetEnabled(TPrnDlgControl c, bool enabled) = 0;
  virtual bool Visible(TPrnDlgControl c) const = 0;
  virtual void SetVisible(TPrnDlgControl c, bool visible) = 0;
  // True when closed with "Tisk".
  virtual bool ShowModal() = 0;
  // Shows or hides the dialog without blocking.
  virtual bool IsShown() const = 0;
  virtual void SetShown(bool shown) = 0;
  virtual void Close() = 0;
  virtual bool TimerEnabled() const = 0;
  virtual void SetTimerEnabled(bool enabled) = 0;
  // The preview image's picture, sized to the image control; nil when
  // there are no bitmaps.
  virtual TBitmap* PreviewBitmap() = 0;
  // The preview picture was drawn anew.
  virtual void PreviewChanged() = 0;
};

// Keeps every value in memory. Modal runs answer OnModal when it is set
// (which may change controls and notify the tool as a user would), else
// ModalResult.
class THeadlessPrintDialog : public IPrintDialog {
 public:
  explicit THeadlessPrintDialog(TPrintDialogTool* tool);
  std::string Caption() const override { return caption_; }
  void SetCaption(std::string_view text) override { caption_ = text; }
  std::string Text(TPrnDlgControl c) const override;
  void SetText(TPrnDlgControl c, std::string_view text) override { texts_[c] = std::string(text); }
  bool Down(TPrnDlgControl c) const override;
  void SetDown(TPrnDlgControl c, bool down) override;
  bool Enabled(TPrnDlgControl c) const override;
  void SetEnabled(TPrnDlgControl c, bool enabled) override { enabled_[c] = enabled; }
  bool Visible(TPrnDlgControl c) const override;
  void SetVisible(TPrnDlgControl c, bool visible) override { visible_[c] = visible; }
  bool ShowModal() override;
  bool IsShown() const override { return shown_; }
  void SetShown(bool shown) override { shown_ = shown; }
  void Close() override { shown_ = false; }
  bool TimerEnabled() const override { return timer_; }
  void SetTimerEnabled(bool enabled) override { timer_ = enabled; }
  TBitmap* PreviewBitmap() override;
  void PreviewChanged() override { ++previewDrawn_; }

  // Sends the tool one of the dialog's codes at once.
  void Notify(int32_t code);

  TPrintDialogTool* Tool() const { return tool_; }
  int PreviewDrawn() const { return previewDrawn_; }
  int ModalRuns() const { return modalRuns_; }

  bool ModalResult = true;
  std::function<bool(THeadlessPrintDialog&)> OnModal;

 private:
  TPrintDialogTool* tool_;
  std::string caption_;
  std::map<TPrnDlgControl, std::string> texts_;
  std::map<TPrnDlgControl, bool> down_, enabled_, visible_;
  std::unique_ptr<TBitmap> preview_;
  bool shown_ = false;
  bool timer_ = false;
  int previewDrawn_ = 0;
  int modalRuns_ = 0;
};

using PrintDialogFactory = std::function<std::unique_ptr<IPrintDialog>(TPrintDialogTool* tool)>;
// Empty: the headless dialog.
struct PrintDialogService {
  using Value = PrintDialogFactory;
  static constexpr std::string_view kName = "PrintDialog";
};
std::unique_ptr<IPrintDialog> CreatePrintDialog(TPrintDialogTool* tool);
// Called with every headless dialog made, so that a test can set it up
// before the tool uses it; empty for none.
struct HeadlessPrintDialogService {
  using Value = std::function<void(THeadlessPrintDialog&)>;
  static constexpr std::string_view kName = "HeadlessPrintDialog";
};

// The scale form ("Nastavení měřítka"): shows the text, answers the text
// confirmed with OK, or nothing for "Storno".
using ScaleDialogRunner = std::function<std::optional<std::string>(const std::string& initialText)>;
// Empty: the headless form, which answers from HeadlessScaleAnswers
// (front first) and cancels when none is queued.
struct ScaleDialogService {
  using Value = ScaleDialogRunner;
  static constexpr std::string_view kName = "ScaleDialog";
};
std::optional<std::string> RunScaleDialog(const std::string& initialText);
std::deque<std::optional<std::string>>& HeadlessScaleAnswers();
// What the scale form's text asks for: a scale above 0, or nothing (show
// the whole model). Either decimal separator is accepted.
std::optional<double> ScaleFromDialogText(std::string_view text);
// The form's text for a scale: rounded to an integer.
std::string ScaleDialogText(double scale);

}  // namespace sulka
