/*
 * Builds a modal grid of sixteen numbered colour panels and keeps the number clicked. The
 * constructor makes the form and ties its events. Each time the form shows, Shown repaints the
 * panels and focuses the one preset in colorIndex_. A click goes through Choose, which stores the
 * number and ends the modal run that ShowModal waits for.
 */
#include "forestui/colordialog.h"

#include <string>

#include "forestui/dialogcommon.h"
#include "forestui/formfocus.h"
#include "render/drawing/colorpalette.h"
#include "ui/widgets.h"

namespace sulka {

namespace {
constexpr int32_t kColours = 16;
constexpr int32_t kPanel = 24;  // a panel's side in pixels
constexpr int32_t kRow = 8;     // panels a row
std::string PanelName(int32_t index) { return "Panel" + std::to_string(index + 1); }
}  // namespace

TSimpleColordialog::TSimpleColordialog() {
  form_ = WidgetFactory().CreateForm("SimpleColordialog");
  form_->SetCaption("Barvy");
  form_->SetDialogBorder(true);
  form_->SetClientSize(kRow * kPanel, kColours / kRow * kPanel);
  for (int32_t i = 0; i < kColours; ++i) {
    // The index gives column and row: panel 10 lands at 10 % 8 * 24 = 48 across and 10 / 8 * 24 =
    // 24 down.
    IControl* panel = CreateControlAt(ControlKind::Panel, PanelName(i), form_, i % kRow * kPanel, i / kRow * kPanel,
                                      kPanel, kPanel);
    if (!panel) continue;
    panel->SetCaption(std::to_string(i));
    panel->SetTextAlign(TTextAlign::taCenter);
    panel->OnClick = [this, i] { Choose(i); };
    // The window system shows no caption on a panel: a label over it shows
    // the number and passes its clicks on.
    if (IControl* number = CreateControlAt(ControlKind::Label, "Cislo" + std::to_string(i + 1), panel, 0, 0, kPanel,
                                           kPanel)) {
      number->SetAlign(TAlign::alClient);
      number->SetTextAlign(TTextAlign::taCenter);
      number->SetCaption(std::to_string(i));
      number->OnClick = [this, i] { Choose(i); };
    }
  }
  form_->OnShow = [this] { Shown(); };
}

// The form's handlers capture this object, so the form must not outlive it.
TSimpleColordialog::~TSimpleColordialog() {
  if (form_) form_->Destroy();
}

void TSimpleColordialog::SetCaption(std::string_view caption) { form_->SetCaption(caption); }

void TSimpleColordialog::SetPosition(int32_t left, int32_t top) {
  form_->SetBounds(left, top, form_->Width(), form_->Height());
}

void TSimpleColordialog::Shown() {
  // The palette may have changed since the picker was made.
  for (int32_t i = 0; i < kColours; ++i) {
    const TColor colour = ColorCodeToColor(static_cast<TColorCode>(i));
    IControl* panel = form_->FindControl(PanelName(i));
    if (!panel) continue;
    panel->SetColor(static_cast<int32_t>(colour));
    // The number stays readable on the dark colours.
    const int brightness = (RedOf(colour) * 299 + GreenOf(colour) * 587 + BlueOf(colour) * 114) / 1000;
    // The brightness runs from 0 to 255. Pure red gives 255 * 299 / 1000 = 76 and a white number;
    // pure yellow gives 225 and a black one.
    if (IControl* number = panel->FindControl("Cislo" + std::to_string(i + 1)))
      SetControlFontColor(number, brightness < 128 ? 0xFFFFFF : 0);
  }
  if (colorIndex_ >= 0 && colorIndex_ < kColours)
    if (IControl* panel = form_->FindControl(PanelName(colorIndex_))) FormFocus().SetFocus(panel);
}

void TSimpleColordialog::Choose(int32_t index) {
  colorIndex_ = index;
  // Outside a modal run there is nothing to end, and a click just stores the number.
  if (form_->InModal()) form_->EndModal(1);
}

int32_t TSimpleColordialog::ShowModal() { return form_->ShowModal(); }

}  // namespace sulka
