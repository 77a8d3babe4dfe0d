#pragma once
// The tablet in a map window: a frame tool in the window's tool bar that
// owns the tablet, an affine transformation and its table of identical
// points. In capture the user picks a point in the map with the mouse and
// the same point on the tablet with the puck, point after point; the
// transformation is fitted from them. In digitising every tablet position
// is transformed into the map, shown by a cross, and every puck button is
// posted to the tool's owners as a tablet point (message 80), which the
// editors take as a point input.
//
// The table of identical points is kept between runs in "TrTable.ott":
// read from the user's settings folder, else from the program's folder;
// saved, whole, into the settings folder.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "digitising/tabletforms.h"
#include "ui/formtool.h"

namespace sulka {

class TIDBod;
class TTablet;
class TTransformation_Afinni2D;
class TTransformationTable;

class TTabletManagerFrame : public TFenraFrame {
  SULKA_CLASS(TTabletManagerFrame, TFenraFrame)
 public:
  TTabletManagerFrame() = default;
  explicit TTabletManagerFrame(RawInit r) : TFenraFrame(r) {}
  ~TTabletManagerFrame() override;

  static constexpr const char* kTableFile = "TrTable.ott";
  // Read delays below this are taken as the default.
  static constexpr uint32_t kMinDelay = 20;
  static constexpr uint32_t kDefaultDelay = 50;

  // Capture steps.
  static constexpr int32_t kNoStep = 0, kTargetStep = 1, kSourceStep = 2;
  // Modes.
  static constexpr int32_t kDigitising = 0, kCapture = 1;

  // --- overridden in slot order ---
  void RegisterCursors() override;
  void OnMouseDown(TFenraMessage*& msg, bool& handled) override;
  void HandleMessage(TFenraMessage*& msg, bool& handled) override;
  void Activate() override;
  void FlashEnded() override { Activate(); }
  void CreateFrame() override;

  // --- the actions ---
  void RunAction();
  void SettingsAction();
  void TransformAction();
  void ShowTrafoAction();
  // What the tablet reports (its point handler).
  void TabletReport(int32_t button, bool changed, double x, double y);

  // --- published ---
  std::string GetBActionsString() const;
  void SetBActionsString(const std::string& text);
  std::string ConfigFile;
  int32_t MoveTolerance = 1;
  std::string TransformationTableFile;
  bool GetTest() const { return test_; }
  void SetTest(bool v);
  void SetAction_Run(bool) { RunAction(); }
  void SetAction_Transform(bool) { TransformAction(); }
  void SetAction_Settings(bool) { SettingsAction(); }
  void SetAction_ShowTrafo(bool) { ShowTrafoAction(); }
  uint32_t CharDelayTime = 0;
  uint16_t ExtraDelayTime = 0;

  // --- state, for the windows and the tests ---
  TTablet* Tablet();
  TTransformation_Afinni2D* Transformation();
  TTransformationTable* Table() const;
  int32_t Mode() const { return mode_; }
  int32_t Step() const { return step_; }
  int32_t ButtonAction(int button) const;
  bool CrossShown() const { return crossShown_; }
  int32_t CrossX() const { return crossX_; }
  int32_t CrossY() const { return crossY_; }
  TTabletDialog_Form* Dialog() const { return dialog_; }
  TTabletManager_Frame* ManagerFrame() const { return frame_.get(); }
  // The table file read (settings folder first) and written.
  static std::string TableFileToRead();
  static std::string TableFileToWrite();
  // The status text of the capture step.
  std::string StepText() const;
  // Delays below the minimum become the default.
  void CorrectDelays();
  // Reads the table file into the table; a failure leaves the table.
  bool LoadTable();
  // Writes the table file whole; false (and reported) when it cannot.
  bool SaveTable();

 protected:
  void Destroying() override;

 private:
  void StartCapture(bool newTable);
  void EndCapture();
  void ShowStatus();
  void DrawCross(int32_t x, int32_t y);
  void DrawPointMark(TIDBod* point, bool withCross);
  void DrawPoints();
  void HandOverSettings();
  void ShowState();

  std::unique_ptr<TTabletManager_Frame> frame_;
  ElementRef<TTablet> tablet_;
  ElementRef<TTransformation_Afinni2D> transformation_;
  ElementRef<TTransformationTable> table_;
  TTabletDialog_Form* dialog_ = nullptr;
  bool test_ = false;
  int32_t mode_ = kDigitising;
  int32_t step_ = kNoStep;
  int32_t lastPixelX_ = 0, lastPixelY_ = 0;
  int32_t crossX_ = 0, crossY_ = 0;
  bool crossShown_ = false;
  bool pointsDue_ = false;
  int32_t lastMouseDown_ = 0;
  std::array<int32_t, 4> actions_{};
};

void RegisterTabletManagerModule();

}  // namespace sulka
