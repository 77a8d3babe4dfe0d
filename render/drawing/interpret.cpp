/*
 * Runs the drawing walk over elements and supplies the clock and timers measured against it. Start
 * gives an interpret and its sub-interprets their device, DoIt walks the input under a busy flag,
 * Process hands each element to the sub-interprets that accept it, and Finish lets the device go.
 * Redraw messages enter the same DoIt through HandleMessage and ReView. The rectangle variant also
 * works out the visible area at Start, so Start has to come before a walk that relies on it.
 */
#include "render/drawing/interpret.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <limits>
#include <vector>

#include "core/base/strutil.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/message.h"
#include "render/drawing/device.h"

namespace sulka {

namespace {
constexpr const char* kUnit = "T_Interpret";
constexpr double kMsPerDay = 86400000.0;

// The fraction of a day in the tick count, from 0 up to but not including 1: 43200000 ms gives
// 0.5. It counts from the tick source's own origin, not from midnight, and wraps to 0 every 24
// hours.
double TimeOfDay() { return std::fmod(static_cast<double>(TickCount()) / kMsPerDay, 1.0); }

std::string IntervalText(double days) {
  // Fields are not padded and hours are not wrapped: 3723004 ms gives "1:2:3.4", where the 4 is
  // whole milliseconds, just as SetInterval reads it.
  const int64_t total = std::llround(days * kMsPerDay);
  const int64_t ms = total % 1000;
  const int64_t s = total / 1000 % 60;
  const int64_t m = total / 60000 % 60;
  const int64_t h = total / 3600000;
  return std::to_string(h) + ":" + std::to_string(m) + ":" + std::to_string(s) + "." + std::to_string(ms);
}

bool ParseInt(const std::string& text, int64_t& value) {
  // Nine digits at most keep the value far from overflow; signs and blanks are refused as well.
  if (text.empty() || text.size() > 9) return false;
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return true;
}
}  // namespace

uint64_t TickCount() {
  if (TickSource source = Services().Get<TickSourceService>()) return source();
  // The coarse clock (a few milliseconds fine) is enough for timers of a
  // tenth of a second and far cheaper to read: a drawing asks it after every
  // element, millions of times over a terrain network.
  timespec now{};
  if (clock_gettime(CLOCK_MONOTONIC_COARSE, &now) == 0)
    return static_cast<uint64_t>(now.tv_sec) * 1000 + static_cast<uint64_t>(now.tv_nsec) / 1'000'000;
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

SULKA_DEFINE_CLASS(TInterpret, kUnit) {
  b.Object<TDevice, &TInterpret::GetDevice, &TInterpret::SetDevice>("Device").Never();
  b.Boolean<&TInterpret::GetNoRect, &TInterpret::SetNoRect>("NoRect");
  b.Boolean<&TInterpret::GetNoResetReviewByELement, &TInterpret::SetNoResetReviewByELement>(
      "NoResetReviewByELement");
  b.Object<TTool, nullptr, &TInterpret::SetNextSubInterpret>("NextSubInterpret").Never();
}

SULKA_DEFINE_CLASS(TRectInterpret, kUnit) {}

SULKA_DEFINE_CLASS(TTickElement, kUnit) {
  b.Integer<&TTickElement::Interval, &TTickElement::Interval>("Interval", OrdType::ULong);
  b.Boolean<&TTickElement::Pause, &TTickElement::Pause>("Pause");
  b.Boolean<&TTickElement::GetAlarm>("Alarm").Never();
}

SULKA_DEFINE_CLASS(TTimeElement, kUnit) {
  b.String<&TTimeElement::GetInterval, &TTimeElement::SetInterval>("Interval");
  b.Boolean<&TTimeElement::GetAlarm>("Alarm").Never();
  b.Integer<&TTimeElement::GetAlarmCount>("AlarmCount").Never();
  b.Boolean<&TTimeElement::MultiAlarm, &TTimeElement::MultiAlarm>("MultiAlarm");
  b.Boolean<nullptr, &TTimeElement::SetStart>("Start").Never();
  b.Boolean<nullptr, &TTimeElement::SetStop>("Stop").Never();
  b.String<&TTimeElement::GetTimeStr>("TimeStr").Never();
}

// ---------------------------------------------------------------------------
// TInterpret

TDevice* TInterpret::GetDevice() const { return device_.get(); }

// Changes the reference alone. SetDevice, by contrast, also takes the new device as a child and
// gives up the old one if it was a child.
void TInterpret::SwapDevice(TDevice* device) { device_ = device; }

void TInterpret::SetDevice(TDevice* device) {
  TDevice* old = device_.get();
  if (old == device) return;
  if (old && IndexOf(old) >= 0) SetElementToRemove(old);
  device_ = device;
  if (device) SetNextElement(device);
}

void TInterpret::SetNextSubInterpret(TTool* tool) {
  if (tool) AddTool(tool);
}

void TInterpret::Start(TDevice* device) {
  // The qualified call clears this interpret's flag alone; the class's own SetBreakWork would send
  // a break to every sub-interpret, whatever value it is given.
  TTool::SetBreakWork(false);
  SetBusy(false);
  SetDevice(device);
  for (int i = 0; i < ToolCount(); ++i)
    if (auto* sub = dynamic_cast<TInterpret*>(GetTool(i))) {
      sub->Start(GetDevice());
      sub->Printing = Printing;
    }
}

void TInterpret::Finish() {
  SetDevice(nullptr);
  for (int i = 0; i < ToolCount(); ++i)
    if (auto* sub = dynamic_cast<TInterpret*>(GetTool(i))) sub->Finish();
}

void TInterpret::SetBreakWork(bool v) {
  TTool::SetBreakWork(v);
  try {
    for (int i = 0; i < ToolCount(); ++i)
      if (auto* sub = dynamic_cast<TInterpret*>(GetTool(i))) sub->SetBreakWork(true);
  } catch (...) {
    // A sub-interpret that cannot take the break stops at its own check.
  }
}

void TInterpret::HandleMessage(TFenraMessage*& msg, bool& handled) {
  TTool::HandleMessage(msg, handled);
  if (handled || !msg) return;
  if (msg->Message == MessageCode::Redraw)
    ReView(msg, handled);
  else if (msg->Message == MessageCode::RedrawRegion)
    KillReView(msg, handled);
}

void TInterpret::ReView(TFenraMessage*& msg, bool& handled) {
  // Marked handled even when busy, so a redraw arriving during a run is dropped, not started
  // inside it. RunWalk catches what the walk throws, so the saved input is put back after a broken
  // run too.
  handled = true;
  if (GetBusy()) return;
  TElement* data = msg ? msg->GetData() : nullptr;
  if (!data) {
    DoIt();
    return;
  }
  TElement* saved = GetInput();
  SetInput(data);
  DoIt();
  SetInput(saved);
}

void TInterpret::RunWalk() {
  lastRunBroken_ = false;
  try {
    BeforeRun();
    TRecursor::DoIt();
    AfterRun();
  } catch (...) {
    // Only a failure with the break flag set counts as a broken run. The flag must be read here,
    // before DoIt clears it.
    lastRunBroken_ = GetBreakWork();
    if (Flag(kRestart)) {
      try {
        AfterRun();
      } catch (...) {
        // The run starts again anyway.
      }
      // Posted rather than run directly, because the busy flag is still set and DoIt would return
      // at once.
      PostMessageTo(this, MessageCode::Redraw, this, nullptr);
    }
  }
}

void TInterpret::DoIt() {
  if (GetBusy()) return;
  SetBusy(true);
  RunWalk();
  SetBusy(false);
  TTool::SetBreakWork(false);
}

void TInterpret::Process(TElement* e) {
  for (int i = 0; i < ToolCount(); ++i) {
    auto* sub = dynamic_cast<TInterpret*>(GetTool(i));
    // Every sub-interpret that accepts the element draws it, in tool order, so later ones draw
    // after earlier ones.
    if (!sub || !sub->IsItsClass(e)) continue;
    sub->SetInput(e);
    sub->DoIt();
    SubInterpretDone(sub->GetOutput());
  }
}

// ---------------------------------------------------------------------------
// TRectInterpret

void TRectInterpret::Start(TDevice* device) {
  TInterpret::Start(device);
  TDevice* d = GetDevice();
  TPageProjection* p = d ? d->GetProjection() : nullptr;
  if (!p) return;
  TRectRec r;
  p->GetDrawModelRect(r);
  visibleMinX_ = r.MinX;
  visibleMinY_ = r.MinY;
  visibleMaxX_ = r.MaxX;
  visibleMaxY_ = r.MaxY;
  if (p->GetAngle() == 0) return;
  // For a turned page two opposite corners are turned back and the rectangle is widened to hold
  // them; it never shrinks. A corner landing at x -3 moves a minimum of 0 to -3.
  double x1 = visibleMinX_, y1 = visibleMinY_, x2 = visibleMaxX_, y2 = visibleMaxY_;
  d->UnrotatePoint(x1, y1);
  d->UnrotatePoint(x2, y2);
  visibleMinX_ = std::min(visibleMinX_, x1);
  visibleMinY_ = std::min(visibleMinY_, y1);
  visibleMaxX_ = std::max(visibleMaxX_, x2);
  visibleMaxY_ = std::max(visibleMaxY_, y2);
}

// ---------------------------------------------------------------------------
// TTickElement

TTickElement::TTickElement() { Reset(); }

void TTickElement::Reset() {
  lastAlarm_ = lastReset_ = TickCount();
  Pause = false;
}

bool TTickElement::GetAlarm() {
  if (Pause) return false;
  const uint64_t now = TickCount();
  // The interval must be exceeded, not just reached: with 100 ms and a last alarm at 1000, tick
  // 1100 gives false and 1101 true. Asking restarts the interval when it succeeds, so one long gap
  // yields a single alarm.
  if (lastAlarm_ + Interval >= now) return false;
  lastAlarm_ = now;
  return true;
}

// ---------------------------------------------------------------------------
// TTimeElement

std::string TTimeElement::GetInterval() const { return IntervalText(interval_); }

void TTimeElement::SetInterval(const std::string& text) {
  // Pieces before a colon shift in from the right, and two more shifts move them to hours and
  // minutes. "2:30" becomes 0, 2, 30, 0, so 2 minutes 30 seconds; a lone "5" is 5 seconds, and
  // "3.4" is 3 seconds and 4 ms.
  std::string fields[4] = {"0", "0", "0", "0"};
  auto shift = [&](const std::string& piece) {
    fields[0] = fields[1];
    fields[1] = fields[2];
    fields[2] = fields[3];
    fields[3] = piece;
  };
  std::string rest = text;
  for (size_t colon = rest.find(':'); colon != std::string::npos; colon = rest.find(':')) {
    shift((TrimSpaces(rest.substr(0, colon))));
    rest.erase(0, colon + 1);
  }
  shift("0");
  shift("0");
  const size_t dot = rest.find('.');
  fields[2] = (TrimSpaces(dot == std::string::npos ? rest : rest.substr(0, dot)));
  fields[3] = dot == std::string::npos ? "0" : (TrimSpaces(rest.substr(dot + 1)));
  int64_t v[4] = {0, 0, 0, 0};
  for (int i = 0; i < 4; ++i)
    if (!ParseInt(fields[i], v[i])) {
      // The first unreadable field clears itself and all finer ones, so "1:x:5" gives one hour.
      for (int j = i; j < 4; ++j) v[j] = 0;
      break;
    }
  if (v[0] > 23 || v[1] > 59 || v[2] > 59 || v[3] > 999) {
    interval_ = 0;
    return;
  }
  interval_ = (((v[0] * 60 + v[1]) * 60 + v[2]) * 1000 + v[3]) / kMsPerDay;
}

bool TTimeElement::GetAlarm() {
  const double now = TimeOfDay();
  const double elapsed = now - last_;
  last_ = now;
  if (elapsed <= interval_) return false;
  if (MultiAlarm && interval_ > 0) {
    // Counts the alarms beyond the one returned: after 3.2 intervals d is 3 and the count grows by
    // 2. The test for a positive interval prevents division by zero.
    const double d = std::round(elapsed / interval_);
    if (alarmCount_ + d <= std::numeric_limits<int32_t>::max()) alarmCount_ += static_cast<int32_t>(d);
    --alarmCount_;
  }
  return true;
}

void TTimeElement::SetStart(bool v) {
  if (!v) return;
  start_ = last_ = TimeOfDay();
  alarmCount_ = 0;
}

void TTimeElement::SetStop(bool v) {
  if (v) last_ = TimeOfDay();
}

// Shows the span up to the last recorded moment, not up to now. If the day fraction wrapped in
// between, the negative span is shown as 0:0:0.0.
std::string TTimeElement::GetTimeStr() const { return IntervalText(std::max(0.0, last_ - start_)); }

void RegisterInterpretModule() {
  static bool done = false;
  if (done) return;
  done = true;
  for (const ElementClass* c : {&TInterpret::StaticClass(), &TTimeElement::StaticClass()}) RegisterElementClass(*c);
}

}  // namespace sulka
