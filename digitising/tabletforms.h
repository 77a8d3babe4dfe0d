#pragma once
// The tablet's two windows on the widget layer: the settings and test
// dialog, and the small frame in the map window's tool bar (a red or green
// light and the drop-down button "Tablet"). Both reach the manager tool by
// handle and write its properties by name, as a script would.

#include <cstdint>
#include <string>
#include <string_view>

#include "ui/widgets.h"

namespace sulka {

class TElement;

// The settings dialog: configuration file, movement tolerance, the actions
// of the puck buttons 1 to 4, the two read delays, "Test" with what the
// tablet sends, and the log of the tablet's messages.
class TTabletDialog_Form {
 public:
  static constexpr int32_t kOk = 1;
  static constexpr int32_t kCancel = 2;
  // The filter of the "..." button's file dialog.
  static constexpr const char* kFilter = "soubory *.tot,*.cfg|*.tot;*.cfg|všechny soubory|*.*";

  TTabletDialog_Form();
  ~TTabletDialog_Form();
  TTabletDialog_Form(const TTabletDialog_Form&) = delete;
  TTabletDialog_Form& operator=(const TTabletDialog_Form&) = delete;

  IForm* Form() const;
  // The control of that name; a missing one is a fault of the form.
  IControl* Ctl(std::string_view name) const;
  // The tool whose "Test" the button sets.
  void SetManager(TElement* manager);
  int32_t ShowModal();

  // The name of a button's action: "-", "Sejmutí bodu", "Zrušení bodu",
  // "Zrušení linie", "Ukončení linie".
  static std::string ButtonActionName(int32_t action);

  void SetConfigFile(const std::string& path);
  std::string ConfigFile() const;
  void SetMoveTolerance(int32_t v);
  int32_t MoveTolerance() const;
  void SetButtonAction(int button, int32_t action);
  int32_t ButtonAction(int button) const;
  void SetDelays(uint32_t charDelay, uint32_t extraDelay);
  std::string CharDelayText() const;
  std::string ExtraDelayText() const;
  // What the tablet sent while testing.
  void ShowPoint(double x, double y, int32_t button);
  void SetStatus(const std::string& text);
  void ClearLog();
  void Log(const std::string& line);

 private:
  void Build();
  void ChooseFile();

  ControlRef form_;
  int32_t manager_ = 0;
};

// The frame in the tool bar.
class TTabletManager_Frame {
 public:
  static constexpr int32_t kWidth = 100;
  static constexpr int32_t kHeight = 22;
  // The light's colours (0x00BBGGRR).
  static constexpr int32_t kRed = 0x0000FF;
  static constexpr int32_t kGreen = 0x00FF00;

  explicit TTabletManager_Frame(TElement* tool);
  IControl* Control() const { return frame_.get(); }
  IControl* Ctl(std::string_view name) const;
  // The light, the check of "Zapnout" and the actions that need the tablet.
  void ShowState(bool on);

 private:
  ControlRef frame_;
};

}  // namespace sulka
