/*
 * Turns the text reports that pass through a map window into one label, such as a length in metres
 * or an area in hectares. HandleMessage filters by receiver, message class and sender, picks the
 * wording by message code, and LeadingNumber supplies the value. Show then hands the finished text
 * to TMeasureMonitor_FRAME, which finds its label by name at each call. The label's caption is the
 * one place where the shown text is kept, so reading it back goes through the control.
 */
#include "shell/measuremonitor.h"

#include <string>

#include "core/base/numformat.h"
#include "core/base/strutil.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/message.h"
#include "ui/interfacetool.h"
#include "ui/widgets.h"

namespace sulka {

namespace {

// The number before the first ":" of a report; 0 when it is none.
double LeadingNumber(const std::string& text) {
  // Without a colon, find gives npos and substr takes the whole text. " 125.5 :x" gives "125.5",
  // while ":x" gives an empty head.
  const std::string head = TrimSpaces(text.substr(0, text.find(':')));
  return IsFloatStr(head) ? StrToFloatAny(head) : 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// TMeasureMonitor_FRAME

TMeasureMonitor_FRAME::TMeasureMonitor_FRAME(TElement* tool) {
  IControl* f = WidgetFactory().CreateControl(ControlKind::Frame, tool ? tool->GetName() : "", nullptr);
  frame_ = f;
  if (!f) return;
  f->SetBounds(0, 0, kWidth, kHeight);
  CreateControlAt(ControlKind::Label, "l_Text", f, 3, 3, kWidth - 6, 13);
}

std::string TMeasureMonitor_FRAME::Text() const {
  IControl* f = frame_.get();
  IControl* label = f ? f->FindControl("l_Text") : nullptr;
  return label ? label->Caption() : std::string();
}

void TMeasureMonitor_FRAME::ShowText(const std::string& text) {
  IControl* f = frame_.get();
  if (IControl* label = f ? f->FindControl("l_Text") : nullptr) label->SetCaption(text);
}

// ---------------------------------------------------------------------------
// TMeasureMonitorFrame

SULKA_DEFINE_CLASS(TMeasureMonitorFrame, "t_MeasureMonitor") {
  using C = TMeasureMonitorFrame;
  b.String<&C::LengthText, &C::LengthText>("LengthText");
  b.String<&C::AreaText, &C::AreaText>("AreaText");
  b.String<&C::LengthFormat, &C::LengthFormat>("LengthFormat");
  b.String<&C::AreaFormat, &C::AreaFormat>("AreaFormat");
  b.Boolean<&C::AreaInHA, &C::AreaInHA>("AreaInHA");
}

void TMeasureMonitorFrame::CreateFrame() {
  monitor_ = std::make_unique<TMeasureMonitor_FRAME>(this);
  if (IControl* f = monitor_->Control()) f->SetTool(this);
  SetFrame(monitor_->Control());
}

void TMeasureMonitorFrame::Destroying() {
  // The base class runs first, so monitor_ is still set while it does its part.
  TFenraFrame::Destroying();
  monitor_.reset();
}

void TMeasureMonitorFrame::HandleMessage(TFenraMessage*& msg, bool& handled) {
  if (!msg) return;
  // A message addressed to the monitor is its own; the window's it watches.
  if (msg->GetReceiver() == this) {
    TFenraFrame::HandleMessage(msg, handled);
    if (handled || !msg) return;
  }
  // Leaves the message for the window, whatever a previous reader set. The monitor's own messages
  // arrive here too when the base class did not take them.
  handled = false;
  auto* report = msg->As<TFenraTextMessage>();
  if (!report) return;
  // A measuring tool left starts afresh and says so after the window has
  // moved on: the report of a tool no longer active is not about the work
  // in hand.
  if (auto* from = msg->GetSender() ? msg->GetSender()->As<TInterfaceTool>() : nullptr; from && !from->GetActive())
    return;
  if (msg->Message == CodeOf(MessageCode::LengthText)) {
    Show(LengthText + " " + FormatFloatPicture(LengthFormat, LeadingNumber(report->Text)) + " m");
  } else if (msg->Message == CodeOf(MessageCode::AreaText)) {
    double area = LeadingNumber(report->Text);
    // The report counts square metres, so 25000 is shown as 2.5 ha.
    if (AreaInHA) area /= 10000;
    Show(AreaText + " " + FormatFloatPicture(AreaFormat, area) + (AreaInHA ? " ha" : " m2"));
  }
}

void TMeasureMonitorFrame::Show(const std::string& text) {
  // Called for its effect, not its result: CreateFrame has to have run before monitor_ can be
  // used.
  GetFrame();
  if (monitor_) monitor_->ShowText(text);
}

void RegisterMeasureMonitorModule() { RegisterElementClass(TMeasureMonitorFrame::StaticClass()); }

}  // namespace sulka
