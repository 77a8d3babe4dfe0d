/*
 * Keeps the state of a print dialog in maps, so that printing can run without a window, and
 * chooses between installed dialogs and these in-memory ones. A modal run first sends the tool a
 * redraw message through Notify, then takes its answer from OnModal or ModalResult. The scale form
 * works alike: an installed runner answers, else a queue shared by the whole process. Two helpers
 * turn its text into a scale and back.
 */
#include "render/layout/printdialog.h"

#include <cmath>

#include "core/base/numtext.h"
#include "core/base/strutil.h"
#include "core/elements/message.h"
#include "geometry/canvas.h"
#include "render/layout/print.h"

namespace sulka {

namespace {

// The preview image of the dialog's design.
constexpr int32_t kPreviewWidth = 200;
constexpr int32_t kPreviewHeight = 200;

}  // namespace

THeadlessPrintDialog::THeadlessPrintDialog(TPrintDialogTool* tool) : tool_(tool) {
  texts_[TPrnDlgControl::ed_Scale] = "1";
  texts_[TPrnDlgControl::ed_Overlap] = "0";
  down_[TPrnDlgControl::rb_All] = true;
  enabled_[TPrnDlgControl::b_CutMark] = false;
  enabled_[TPrnDlgControl::ed_Pages] = false;
}

std::string THeadlessPrintDialog::Text(TPrnDlgControl c) const {
  const auto it = texts_.find(c);
  return it == texts_.end() ? std::string() : it->second;
}

bool THeadlessPrintDialog::Down(TPrnDlgControl c) const {
  const auto it = down_.find(c);
  return it != down_.end() && it->second;
}

void THeadlessPrintDialog::SetDown(TPrnDlgControl c, bool down) {
  down_[c] = down;
  // The two radio buttons exclude each other; the page list is only for
  // "Pouze stránky:".
  if (c == TPrnDlgControl::rb_All || c == TPrnDlgControl::rb_OnlyPages) {
    const TPrnDlgControl other = c == TPrnDlgControl::rb_All ? TPrnDlgControl::rb_OnlyPages : TPrnDlgControl::rb_All;
    // Written straight to the map, since calling SetDown here would recurse between the two
    // buttons. Releasing rb_All thus presses rb_OnlyPages, and the next line then enables
    // ed_Pages.
    down_[other] = !down;
    enabled_[TPrnDlgControl::ed_Pages] = Down(TPrnDlgControl::rb_OnlyPages);
  }
}

bool THeadlessPrintDialog::Enabled(TPrnDlgControl c) const {
  const auto it = enabled_.find(c);
  // A control without an entry counts as enabled, whereas Down reads a missing entry as false.
  return it == enabled_.end() || it->second;
}

bool THeadlessPrintDialog::Visible(TPrnDlgControl c) const {
  const auto it = visible_.find(c);
  return it == visible_.end() || it->second;
}

bool THeadlessPrintDialog::ShowModal() {
  ++modalRuns_;
  shown_ = true;
  Notify(CodeOf(MessageCode::Redraw));
  const bool result = OnModal ? OnModal(*this) : ModalResult;
  shown_ = false;
  return result;
}

TBitmap* THeadlessPrintDialog::PreviewBitmap() {
  if (!preview_) preview_ = CreateBitmap(kPreviewWidth, kPreviewHeight);
  return preview_.get();
}

void THeadlessPrintDialog::Notify(int32_t code) {
  if (!tool_) return;
  TFenraMessage* msg = new TFenraMessage(code, tool_, tool_, nullptr);
  bool handled = false;
  tool_->HandleMessage(msg, handled);
  // HandleMessage takes the pointer by reference and may clear it; only a message still left is
  // freed here.
  if (msg) msg->Free();
}

std::unique_ptr<IPrintDialog> CreatePrintDialog(TPrintDialogTool* tool) {
  if (const PrintDialogFactory& factory = Services().Get<PrintDialogService>()) {
    // A factory that returns null falls through to the headless dialog.
    if (std::unique_ptr<IPrintDialog> dialog = factory(tool)) return dialog;
  }
  auto dialog = std::make_unique<THeadlessPrintDialog>(tool);
  if (const auto& hook = Services().Get<HeadlessPrintDialogService>()) hook(*dialog);
  return dialog;
}

std::deque<std::optional<std::string>>& HeadlessScaleAnswers() {
  static std::deque<std::optional<std::string>> answers;
  return answers;
}

std::optional<std::string> RunScaleDialog(const std::string& initialText) {
  if (const ScaleDialogRunner& runner = Services().Get<ScaleDialogService>()) return runner(initialText);
  auto& answers = HeadlessScaleAnswers();
  // An empty queue cancels, as does a queued nullopt, but that one is used up.
  if (answers.empty()) return std::nullopt;
  std::optional<std::string> answer = answers.front();
  answers.pop_front();
  return answer;
}

std::optional<double> ScaleFromDialogText(std::string_view text) {
  const double scale = StrToFloatAny(text);
  // The negated comparison also rejects NaN; infinity passes it and needs the second test.
  if (!(scale > 0) || !std::isfinite(scale)) return std::nullopt;
  return scale;
}

std::string ScaleDialogText(double scale) {
  // ScaleFromDialogText reads this "0" back as no scale.
  if (!std::isfinite(scale)) return "0";
  return IntToStr(RoundHalfEven(scale));
}

}  // namespace sulka
