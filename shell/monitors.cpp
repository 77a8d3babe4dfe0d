/*
 * Keeps two small frames in step with a map window by watching its messages. Mouse moves and drags
 * lead through PointerAt to the coordinate labels, and redraws lead through ShowProjection to the
 * scale boxes. Data also flows back: a check button calls Confirm, which writes the typed text to
 * the projection and then posts messages to the owners. Both tools read the projection afresh from
 * their device each time and do nothing without one. The frame classes hold controls and display
 * switches, and their click handlers find the tool by handle.
 */
#include "shell/monitors.h"

#include <cmath>

#include "core/base/numtext.h"
#include "core/base/strutil.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/message.h"
#include "geometry/geodesy.h"
#include "geometry/projection.h"
#include "render/drawing/device.h"
#include "shell/extendedformtool.h"
#include "ui/inputevents.h"

namespace sulka {

namespace {

// A message addressed to the monitor itself is its own; everything else it
// sees is the window's, which it only watches.
bool ForTheMonitor(TElement* monitor, TFenraMessage* msg) { return msg && msg->GetReceiver() == monitor; }

// Null when the tool has no device or the device no projection; callers must test for it and leave
// their frame as it is.
TPageProjection* ProjectionOf(TDeviceTool* tool) {
  TDevice* d = tool->GetDevice();
  return d ? d->GetProjection() : nullptr;
}

template <class Tool>
Tool* MonitorToolByHandle(int32_t handle) {
  // The class is checked as well as the handle, so a handler never calls into an element of
  // another class.
  TElement* e = ElementByHandle(handle);
  return e ? e->As<Tool>() : nullptr;
}

const std::vector<std::string>& UsualScales() {
  static const std::vector<std::string> scales = {"100",   "1000",  "2000",   "2500",   "5000",
                                                  "10000", "25000", "50000", "100000", "1000000"};
  return scales;
}

}  // namespace

// Formats with two fixed decimals, then trims. 12.50 becomes "12.5", and 100.00 becomes "100." and
// then "100": the loop stops at the separator, so zeros of the whole part stay. Text without a
// separator is not trimmed, as its zeros count.
std::string FormatUpToTwoDecimals(double value) {
  std::string text = FloatToStrWidth(0, 2, value);
  const size_t separator = text.find(DecimalSeparator());
  if (separator != std::string::npos) {
    while (text.back() == '0') text.pop_back();
    if (text.size() == separator + 1) text.pop_back();
  }
  // A small negative such as -0.004 rounds to "-0.00" and is trimmed to "-0"; the sign would mean
  // nothing to the reader.
  return text == "-0" ? "0" : text;
}

// 2.5 gives "3" and -2.5 gives "-3". The limit of 9e18 lies just below the largest 64-bit integer,
// about 9.22e18, so llround cannot overflow. Larger values, infinities and NaN take the
// floating-point formatter instead.
std::string FormatWhole(double value) {
  // Halves round away from zero.
  if (std::isfinite(value) && std::fabs(value) < 9e18) return IntToStr(std::llround(value));
  return FloatToStrWidth(0, 0, value);
}

// ---------------------------------------------------------------------------
// TCoordMonitor_Frame

TCoordMonitor_Frame::TCoordMonitor_Frame(TCoordMonitorFrame* tool) {
  IControl* f = WidgetFactory().CreateControl(ControlKind::Frame, tool ? tool->GetName() : "", nullptr);
  frame_ = f;
  if (!f) return;
  f->SetBounds(0, 0, kWidth, kHeight);
  f->SetTool(tool);
  // The handlers capture this number, not the pointer, and look the tool up at each click. A click
  // after the tool or its monitor frame has gone does nothing.
  const int32_t h = tool ? HandleOf(tool) : 0;
  auto geographic = [h] {
    if (auto* t = MonitorToolByHandle<TCoordMonitorFrame>(h); t && t->MonitorFrame()) t->MonitorFrame()->ToggleGeographic();
  };
  auto second = [h] {
    if (auto* t = MonitorToolByHandle<TCoordMonitorFrame>(h); t && t->MonitorFrame()) t->MonitorFrame()->ToggleSecond();
  };
  struct Part {
    const char* name;
    int32_t left;
    int32_t width;
    const char* caption;
    bool captionSwitch;
  };
  // The values take the room of "14° 44' 17,1''" in the window system's
  // font, wider than the one the layout was first drawn for.
  const Part parts[] = {
      {"Label1", 5, 14, "X:", true},
      {"Label2", 120, 14, "Y:", true},
      {"l_X", 21, 96, "0", false},
      {"l_Y", 136, 100, "0", false},
  };
  for (const Part& p : parts) {
    IControl* label = CreateControlAt(ControlKind::Label, p.name, f, p.left, 3, p.width, 13);
    if (!label) continue;
    label->SetCaption(p.caption);
    // The two captions share one handler and the two values the other, so a click on either label
    // of a pair has the same effect.
    if (p.captionSwitch) label->OnClick = geographic;
    else label->OnClick = second;
  }
}

void TCoordMonitor_Frame::ToggleGeographic() {
  // second_ is left alone, so the choice made in one display carries over to the other: with
  // positive S-JTSK on, switching to geographic shows seconds.
  geographic_ = !geographic_;
  UpdateCaptions();
}

void TCoordMonitor_Frame::ToggleSecond() {
  second_ = !second_;
  UpdateCaptions();
}

void TCoordMonitor_Frame::UpdateCaptions() {
  IControl* f = frame_.get();
  if (!f) return;
  // The model holds S-JTSK negated with the axes swapped: positive, the
  // first value is the S-JTSK Y.
  const char* first = geographic_ ? "N:" : second_ ? "Y:" : "X:";
  // The geographic switch wins over the second one, which then changes the format of the values
  // but not these captions.
  const char* next = geographic_ ? "E:" : second_ ? "X:" : "Y:";
  if (IControl* l = f->FindControl("Label1")) l->SetCaption(first);
  if (IControl* l = f->FindControl("Label2")) l->SetCaption(next);
}

void TCoordMonitor_Frame::ShowValues(const std::string& x, const std::string& y) {
  IControl* f = frame_.get();
  if (!f) return;
  if (IControl* l = f->FindControl("l_X")) l->SetCaption(x);
  if (IControl* l = f->FindControl("l_Y")) l->SetCaption(y);
}

// ---------------------------------------------------------------------------
// TCoordMonitorFrame

SULKA_DEFINE_CLASS(TCoordMonitorFrame, "t_CoordMonitor") {
  b.Integer<&TCoordMonitorFrame::iX, &TCoordMonitorFrame::iX>("iX");
  b.Integer<&TCoordMonitorFrame::iY, &TCoordMonitorFrame::iY>("iY");
  b.Float<&TCoordMonitorFrame::rX, &TCoordMonitorFrame::rX>("rX");
  b.Float<&TCoordMonitorFrame::rY, &TCoordMonitorFrame::rY>("rY");
}

void TCoordMonitorFrame::CreateFrame() {
  monitor_ = std::make_unique<TCoordMonitor_Frame>(this);
  SetFrame(monitor_->Control());
}

void TCoordMonitorFrame::Destroying() {
  TFenraFrame::Destroying();
  monitor_.reset();
}

void TCoordMonitorFrame::HandleMessage(TFenraMessage*& msg, bool& handled) {
  // The monitor's own messages go to the base class and end here, even when they carry a mouse
  // code.
  if (ForTheMonitor(this, msg)) {
    TFenraFrame::HandleMessage(msg, handled);
    return;
  }
  handled = false;
  if (!msg) return;
  if (msg->Message != CodeOf(MessageCode::MouseMove) && msg->Message != CodeOf(MessageCode::DragOver)) return;
  // The code alone does not prove the class, so a message that is no mouse event is ignored.
  if (auto* e = msg->As<TFenraMouseEvent>()) PointerAt(e->X, e->Y);
}

void TCoordMonitorFrame::PointerAt(int32_t x, int32_t y) {
  TPageProjection* p = ProjectionOf(this);
  if (!p) return;
  // The published pixel and model values are set before the frame is asked for, so they are
  // current even when there is no frame to show them.
  iX = x;
  iY = y;
  rX = p->PageXToModel(x);
  rY = p->PageYToModel(y);
  GetFrame();
  TCoordMonitor_Frame* f = monitor_.get();
  if (!f) return;
  if (f->Geographic()) {
    double latitude = 0, longitude = 0;
    // Undoes the negation of the model: -740000, -1040000 goes in as 740000, 1040000, the S-JTSK Y
    // first. rX and rY themselves keep the model values in this display.
    SJTSKToWGS84({-rX, -rY}, latitude, longitude);
    const uint8_t mode = f->Second() ? 1 : 0;
    std::string lat, lon;
    FormatDegrees(mode, lat, latitude);
    FormatDegrees(mode, lon, longitude);
    f->ShowValues(lat, lon);
    return;
  }
  // The published rX and rY change sign along with the labels, so whoever reads them gets model or
  // positive S-JTSK values depending on this switch.
  if (f->Second()) {
    rX = -rX;
    rY = -rY;
  }
  f->ShowValues(FormatUpToTwoDecimals(rX), FormatUpToTwoDecimals(rY));
}

// ---------------------------------------------------------------------------
// TScaleMonitor_Frame

TScaleMonitor_Frame::TScaleMonitor_Frame() {
  IControl* f = WidgetFactory().CreateControl(ControlKind::Frame, "ScaleMonitor", nullptr);
  frame_ = f;
  if (!f) return;
  f->SetBounds(0, 0, kWidth, kHeight);
  TControlFont font;
  font.Name = "MS Sans Serif";
  font.Height = -11;
  struct Box {
    const char* name;
    int32_t left;
    const char* hint;
    int32_t color;
  };
  const Box boxes[] = {
      {"ed_Scale", 0, "Měřítko", 0},
      {"ed_VirtualScale", 117, "Virtuální (vztažné) měřítko", 0x808080},
  };
  // One font object serves both boxes, so its colour must be set before each SetFont.
  for (const Box& b : boxes) {
    IControl* box = CreateControlAt(ControlKind::ComboBox, b.name, f, b.left, 0, 88, kHeight);
    if (!box) continue;
    font.Color = b.color;
    box->SetFont(font);
    box->SetHint(b.hint);
    box->SetItems(UsualScales());
  }
  struct Check {
    const char* name;
    int32_t left;
    const char* hint;
    bool scale;
  };
  const Check checks[] = {
      {"BitBtn1", 90, "Potvrzení změny měřítka", true},
      {"BitBtn2", 207, "Potvrzení změny virtuálního měřítka", false},
  };
  TControlFont mark;
  mark.Height = -19;
  mark.Style = fsBold;
  mark.Color = 0x0000FF;  // red
  // The parts fill the width in a row: box 0 to 88, button 90 to 112, box 117 to 205, button 207
  // to 229, within kWidth of 230. Widening one means moving those to its right.
  for (const Check& c : checks) {
    IControl* button = CreateControlAt(ControlKind::Button, c.name, f, c.left, 0, 22, kHeight);
    if (!button) continue;
    button->SetCaption("✔");
    button->SetFont(mark);
    button->SetHint(c.hint);
  }
}

// Until this has run the check buttons have no handler. Calling it again replaces both handlers,
// so the buttons act for the last tool given.
void TScaleMonitor_Frame::SetTool(TScaleMonitorFrame* tool) {
  IControl* f = frame_.get();
  if (!f) return;
  f->SetTool(tool);
  // The buttons reach the tool by handle: the frame may outlive it.
  const int32_t h = tool ? HandleOf(tool) : 0;
  for (const bool scale : {true, false}) {
    IControl* button = f->FindControl(scale ? "BitBtn1" : "BitBtn2");
    if (!button) continue;
    button->OnClick = [h, scale] {
      auto* t = MonitorToolByHandle<TScaleMonitorFrame>(h);
      if (!t) return;
      if (scale) t->ConfirmScale();
      else t->ConfirmVirtualScale();
    };
  }
}

std::string TScaleMonitor_Frame::ScaleText() const {
  IControl* f = frame_.get();
  IControl* box = f ? f->FindControl("ed_Scale") : nullptr;
  return box ? box->Caption() : std::string();
}

std::string TScaleMonitor_Frame::VirtualScaleText() const {
  IControl* f = frame_.get();
  IControl* box = f ? f->FindControl("ed_VirtualScale") : nullptr;
  return box ? box->Caption() : std::string();
}

void TScaleMonitor_Frame::ShowScales(const std::string& scale, const std::string& virtualScale) {
  IControl* f = frame_.get();
  if (!f) return;
  if (IControl* box = f->FindControl("ed_Scale")) box->SetCaption(scale);
  if (IControl* box = f->FindControl("ed_VirtualScale")) box->SetCaption(virtualScale);
}

// ---------------------------------------------------------------------------
// TScaleMonitorFrame

SULKA_DEFINE_CLASS(TScaleMonitorFrame, "t_ScaleMonitor") {}

void TScaleMonitorFrame::CreateFrame() {
  monitor_ = std::make_unique<TScaleMonitor_Frame>();
  // The frame is built without a tool, so it must be bound here before it is handed on.
  monitor_->SetTool(this);
  SetFrame(monitor_->Control());
}

void TScaleMonitorFrame::Destroying() {
  TFenraFrame::Destroying();
  monitor_.reset();
}

void TScaleMonitorFrame::HandleMessage(TFenraMessage*& msg, bool& handled) {
  if (ForTheMonitor(this, msg)) {
    TFenraFrame::HandleMessage(msg, handled);
    return;
  }
  handled = false;
  if (msg && msg->Message == CodeOf(MessageCode::Redraw)) ShowProjection();
}

// Overwrites both boxes, so a scale typed but not confirmed is lost at the next redraw.
void TScaleMonitorFrame::ShowProjection() {
  TPageProjection* p = ProjectionOf(this);
  if (!p) return;
  GetFrame();
  if (!monitor_) return;
  const double scale = p->GetScale();
  // Small scale numbers keep their decimals: 12.5 stays "12.5", while 1000.4 is shown as "1000".
  monitor_->ShowScales(scale >= 100 ? FormatWhole(scale) : FormatUpToTwoDecimals(scale),
                       FormatWhole(p->GetVirtualScale()));
}

void TScaleMonitorFrame::ConfirmScale() {
  if (monitor_) Confirm("Scale", monitor_->ScaleText());
}

void TScaleMonitorFrame::ConfirmVirtualScale() {
  if (monitor_) Confirm("VirtualScale", monitor_->VirtualScaleText());
}

// The property name selects which of the projection's two scales is written, and which one the
// refusal text quotes. Refused input changes neither the projection nor the window's picture.
void TScaleMonitorFrame::Confirm(const char* property, const std::string& text) {
  TPageProjection* p = ProjectionOf(this);
  if (!p) return;
  // Only a positive number is a scale: anything else would read as 0 and
  // blank the map. The field shows the window's scale again instead.
  const std::string trimmed = TrimSpaces(text);
  const double value = IsFloatStr(trimmed) ? StrToFloatAny(trimmed) : 0;
  // Written as a negation so that NaN fails too; infinity passes the first test and is caught by
  // the second.
  if (!(value > 0) || !std::isfinite(value)) {
    ShowProjection();
    // The refusal is told through the enclosing window; a monitor outside such a window only
    // restores its boxes.
    TElement* owner = FindUpByClass(TExtendedFormTool::StaticClass());
    if (auto* window = owner ? owner->As<TExtendedFormTool>() : nullptr)
      window->SetText("Měřítko \"" + trimmed + "\" není kladné číslo, zůstává " +
                      FormatWhole(std::string_view(property) == "Scale" ? p->GetScale() : p->GetVirtualScale()) + ".");
    return;
  }
  p->SetPropertyText(property, trimmed);
  // Taken before posting, because handling the redraw may free this monitor. The handle can still
  // be checked afterwards, when its members could no longer be touched.
  const int32_t self = HandleOf(this);
  PostToOwners(this, MessageCode::RedrawRestart, nullptr);
  if (!ElementByHandle(self)) return;
  PostToOwners(this, MessageCode::ProjectionChanged, p);
}

void RegisterMonitorsModule() {
  RegisterElementClass(TCoordMonitorFrame::StaticClass());
  RegisterElementClass(TScaleMonitorFrame::StaticClass());
}

}  // namespace sulka
