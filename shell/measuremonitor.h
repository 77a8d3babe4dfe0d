#pragma once
// The measure monitor: a small frame in a map window's status bar that
// shows what the measuring tools report, the length of a line in metres or
// the area of a polygon in square metres or hectares, each number by a
// picture (FormatFloatPicture). Whichever report came last is shown, as long
// as the tool that made it is at work: the window's next tool takes the
// label away (the shape editor reports nothing), and a report of a tool no
// longer active is dropped. Like the coordinate and scale monitors it
// watches the window's messages as a tool of the window's "MONITORS"
// technology and leaves them to the window.

#include <cstdint>
#include <memory>
#include <string>

#include "ui/formtool.h"

namespace sulka {

// The frame: one label.
class TMeasureMonitor_FRAME {
 public:
  static constexpr int32_t kWidth = 104;
  static constexpr int32_t kHeight = 18;

  explicit TMeasureMonitor_FRAME(TElement* tool);
  IControl* Control() const { return frame_.get(); }
  std::string Text() const;
  void ShowText(const std::string& text);

 private:
  ControlRef frame_;
};

class TMeasureMonitorFrame : public TFenraFrame {
  SULKA_CLASS(TMeasureMonitorFrame, TFenraFrame)
 public:
  TMeasureMonitorFrame() = default;
  explicit TMeasureMonitorFrame(RawInit r) : TFenraFrame(r) {}

  void CreateFrame() override;
  // 58 "<length>:..." and 59 "<area>:..." text messages become the label.
  void HandleMessage(TFenraMessage*& msg, bool& handled) override;
  TMeasureMonitor_FRAME* MonitorFrame() const { return monitor_.get(); }
  // The label's text; empty before the frame was made.
  std::string GetText() const { return monitor_ ? monitor_->Text() : std::string(); }
  // The window's active tool changed: what was shown measured another's work.
  void ActiveToolChanged() { Show(""); }

  // --- published ---
  // The leading words of each measure.
  std::string LengthText;
  std::string AreaText;
  // Pictures of the numbers; empty for the general format.
  std::string LengthFormat;
  std::string AreaFormat;
  // Hectares instead of square metres.
  bool AreaInHA = false;

 protected:
  void Destroying() override;

 private:
  void Show(const std::string& text);

  std::unique_ptr<TMeasureMonitor_FRAME> monitor_;
};

// Registers the monitor; after every module before it.
void RegisterMeasureMonitorModule();

}  // namespace sulka
