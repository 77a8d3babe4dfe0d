#pragma once
// The map manager: a small frame in a map window's tool bar for picking the
// thematic map to show, opening the thematic-maps editor and running the
// three service scripts (all layers of the current map off, on, rebuild the
// maps). It reaches the window through its owners: 57 shows the chosen map
// keeping the view, 36 redraws.

#include <cstdint>
#include <memory>
#include <string>

#include "ui/formtool.h"

namespace sulka {

class TThematicMaps;
class TMapManagerFrame;

class TMapManager_Frame {
 public:
  static constexpr int32_t kWidth = 183;
  static constexpr int32_t kHeight = 21;
  // The service scripts the menu runs, in the program's script folder.
  static constexpr const char* kSwitchOffScript = "QAR\\Maps_Actual_SwitchOff.ZOF";
  static constexpr const char* kSwitchOnScript = "QAR\\Maps_Actual_SwitchOn.ZOF";
  static constexpr const char* kNewMapsScript = "QAR\\NewMaps.ZOF";

  explicit TMapManager_Frame(TMapManagerFrame* tool);
  IControl* Control() const { return frame_.get(); }
  IControl* Combo() const;
  IControl* Button() const;
  IControl* PopupMenu() const;

  // The menu's items.
  void Setting();
  void SwitchAllOff();
  void SwitchAllOn();
  void RenewMaps();

 private:
  TMapManagerFrame* Tool() const;
  void RunThenEdit(const char* script);

  ControlRef frame_;
  int32_t tool_ = 0;
};

class TMapManagerFrame : public TFenraFrame {
  SULKA_CLASS(TMapManagerFrame, TFenraFrame)
 public:
  TMapManagerFrame() = default;
  explicit TMapManagerFrame(RawInit r) : TFenraFrame(r) {}

  TThematicMaps* GetMaps() const { return maps_.get(); }
  void SetMaps(TThematicMaps* maps);
  void SetMapChange(bool v);
  void SetSetting(bool v);
  // The map of the set chosen elsewhere (the thematic-maps editor) shown as
  // if chosen in the list.
  void ShowMap(TEntity* map);

  void CreateFrame() override;
  TMapManager_Frame* ManagerFrame() const { return frame_.get(); }

 protected:
  void Destroying() override;

 private:
  ElementRef<TThematicMaps> maps_;
  std::unique_ptr<TMapManager_Frame> frame_;
  bool filling_ = false;
};

void RegisterMapManagerModule();

}  // namespace sulka
