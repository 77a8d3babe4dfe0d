#pragma once
// Interprets: walkers that draw the elements of a tree on a device.
// Sub-interprets receive, in turn, every element their parent visits and
// that they accept. A drawing run catches every failure of its walk: a
// break stops it, a restart request runs it again through message 34.

#include <cstdint>
#include <string>

#include "core/base/exceptions.h"
#include "core/walk/walker.h"
#include "platform/services.h"

namespace sulka {

class TDevice;
class TFenraMessage;

// Stops a drawing run.
class EBreakInterpret : public Exception {
 public:
  EBreakInterpret() : Exception("Konec intepretace") {}
};

// Milliseconds since an arbitrary start; tests replace the clock.
using TickSource = uint64_t (*)();
uint64_t TickCount();
// Nil: the steady clock.
struct TickSourceService {
  using Value = TickSource;
  static constexpr std::string_view kName = "TickSource";
};

class TInterpret : public TRecursor {
  SULKA_CLASS(TInterpret, TRecursor)
 public:
  TInterpret() = default;

  TDevice* GetDevice() const;
  // Held as a child while set; the previous device leaves the children
  // without being freed.
  void SetDevice(TDevice* device);
  bool Printing = false;
  bool GetNoRect() const { return noRect_; }
  void SetNoRect(bool v) { noRect_ = v; }
  bool GetNoResetReviewByELement() const { return noResetReview_; }
  void SetNoResetReviewByELement(bool v) { noResetReview_ = v; }
  void SetNextSubInterpret(TTool* tool);

  // --- interpret operations ---
  virtual void SubInterpretDone(TElement*) {}
  virtual bool IsItsClass(TElement* e) { return e != nullptr; }
  virtual void InitInterpret() {}
  virtual int32_t SubInterpretCount() { return ToolCount(); }
  virtual void Start(TDevice* device);
  virtual void Finish();
  virtual void BeforeRun() {}
  virtual void AfterRun() {}
  virtual bool GoInsideAfterProcess(TElement*) { return false; }
  // Message 34: one run, over the message's element when it carries one.
  virtual void ReView(TFenraMessage*& msg, bool& handled);
  // Message 35.
  virtual void KillReView(TFenraMessage*&, bool&) {}

  void HandleMessage(TFenraMessage*& msg, bool& handled) override;
  void SetBreakWork(bool v) override;
  void DoIt() override;
  bool QGoInside(TElement* e) override { return e->AsEntity() != nullptr; }
  bool QProcessBefore(TElement*) override { return true; }
  void Process(TElement* e) override;

 protected:
  // The walk itself, between BeforeRun and AfterRun, every failure caught.
  void RunWalk();
  // Whether the last walk was ended by a break or a restart request.
  bool LastRunBroken() const { return lastRunBroken_; }
  // Draws on another device for a while without taking it as a child.
  void SwapDevice(TDevice* device);

 private:
  ElementRef<TDevice> device_;
  bool noRect_ = false;
  bool noResetReview_ = false;
  bool lastRunBroken_ = false;
};

// An interpret that knows the model rectangle its device shows.
class TRectInterpret : public TInterpret {
  SULKA_CLASS(TRectInterpret, TInterpret)
 public:
  TRectInterpret() = default;
  void Start(TDevice* device) override;
  double GetVisibleMinX() const { return visibleMinX_; }
  double GetVisibleMinY() const { return visibleMinY_; }
  double GetVisibleMaxX() const { return visibleMaxX_; }
  double GetVisibleMaxY() const { return visibleMaxY_; }

 protected:
  double visibleMinX_ = 0, visibleMinY_ = 0, visibleMaxX_ = 0, visibleMaxY_ = 0;
};

// An interval timer polled by long drawings.
class TTickElement : public TOwnerElement {
  SULKA_CLASS(TTickElement, TOwnerElement)
 public:
  TTickElement();
  explicit TTickElement(RawInit r) : TOwnerElement(r) {}

  uint32_t Interval = 0;  // milliseconds
  bool Pause = false;
  // True at most once per interval, never while paused.
  bool GetAlarm();
  void Reset();

 private:
  uint64_t lastAlarm_ = 0;
  uint64_t lastReset_ = 0;
};

// A stop-watch for scripts; times are fractions of a day.
class TTimeElement : public TOwnerElement {
  SULKA_CLASS(TTimeElement, TOwnerElement)
 public:
  TTimeElement() = default;

  // hours:minutes:seconds.milliseconds
  std::string GetInterval() const;
  void SetInterval(const std::string& text);
  bool GetAlarm();
  int32_t GetAlarmCount() const { return alarmCount_; }
  bool MultiAlarm = false;
  void SetStart(bool v);
  void SetStop(bool v);
  std::string GetTimeStr() const;

 private:
  double start_ = 0;
  double last_ = 0;
  double interval_ = 0;
  int32_t alarmCount_ = 0;
};

void RegisterInterpretModule();

}  // namespace sulka
