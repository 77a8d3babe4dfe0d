/*
 * Turns the reports of the tablet's puck into map points, after an affine transformation has been
 * fitted from pairs of points picked by mouse and by puck. TabletReport sends each report one of
 * three ways: to the open dialog during a test, into the waiting point of the table during
 * capture, or through the transformation to the owners and the cross. In capture OnMouseDown and
 * TabletReport take turns, handing over through step_. Modal dialogs and switching the tablet may
 * end with the tool gone, so the code looks up its own handle before it touches its fields again.
 */
#include "digitising/tabletmanager.h"

#include <exception>
#include <filesystem>
#include <string>

#include "core/base/numtext.h"
#include "core/base/paths.h"
#include "core/base/strutil.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/message.h"
#include "core/elements/owned.h"
#include "core/files/objectfile.h"
#include "core/files/objectloader.h"
#include "digitising/tabletforms.h"
#include "exchange/serial/tablet.h"
#include "geometry/projection.h"
#include "geometry/transformation.h"
#include "platform/ui.h"
#include "render/drawing/device.h"
#include "shell/transformationdialog.h"
#include "ui/inputevents.h"

namespace sulka {

namespace {

// Gives null both when the handle no longer leads to an element and when the element is of another
// class, so a callback may outlive the tool it was made for.
template <class T>
T* ByHandle(int32_t handle) {
  TElement* e = ElementByHandle(handle);
  return e ? e->As<T>() : nullptr;
}

// XORed onto the picture as the pen of the cross: white 0xFFFFFF becomes 0x3F3F3F, and a second
// drawing in the same place brings white back.
constexpr TColor kSilver = 0xC0C0C0;
constexpr TColor kBlack = 0x000000;
constexpr TColor kRed = 0x0000FF;

// Restores the device's pen when the drawing ends and lets the window show
// the picture.
class PenScope {
 public:
  // Without a device, or with a device that has no pen, had_ stays false and nothing is put back
  // at the end. The owners still get their message.
  PenScope(TDeviceTool* tool, TDevice* d) : tool_(tool), d_(d) {
    if (const TDevicePen* p = d ? d->GetPen() : nullptr) {
      pen_ = *p;
      had_ = true;
    }
  }
  ~PenScope() {
    if (d_ && had_) d_->SetPen(pen_);
    if (tool_) PostToOwners(tool_, MessageCode::PictureChanged, nullptr);
  }
  PenScope(const PenScope&) = delete;
  PenScope& operator=(const PenScope&) = delete;

 private:
  TDeviceTool* tool_;
  TDevice* d_;
  TDevicePen pen_;
  bool had_ = false;
};

}  // namespace

SULKA_DEFINE_CLASS(TTabletManagerFrame, "t_TabletManager") {
  using C = TTabletManagerFrame;
  b.String<&C::GetBActionsString, &C::SetBActionsString>("BActionsString");
  b.String<&C::ConfigFile, &C::ConfigFile>("ConfigFile");
  b.Integer<&C::MoveTolerance, &C::MoveTolerance>("MoveTolerance");
  b.String<&C::TransformationTableFile, &C::TransformationTableFile>("TransformationTableFile");
  b.Boolean<&C::GetTest, &C::SetTest>("Test").Never();
  // The four Action_ properties can only be written, and their setters ignore the value: writing
  // false runs the action just as true does.
  b.Boolean<nullptr, &C::SetAction_Run>("Action_Run");
  b.Boolean<nullptr, &C::SetAction_Transform>("Action_Transform");
  b.Boolean<nullptr, &C::SetAction_Settings>("Action_Settings");
  b.Boolean<nullptr, &C::SetAction_ShowTrafo>("Action_ShowTrafo");
  // The two delays differ in width, 32 bits here and 16 bits for ExtraDelayTime, in step with the
  // fields behind them.
  b.Integer<&C::CharDelayTime, &C::CharDelayTime>("CharDelayTime", OrdType::ULong);
  b.Integer<&C::ExtraDelayTime, &C::ExtraDelayTime>("ExtraDelayTime", OrdType::UWord);
}

TTabletManagerFrame::~TTabletManagerFrame() = default;

// The handlers come off before the tablet is switched off, so nothing it reports while closing
// reaches a tool half taken down. tablet_ is read directly because Tablet() would make a new one.
void TTabletManagerFrame::Destroying() {
  if (TTablet* t = tablet_.get()) {
    t->SetPointHandler(nullptr);
    t->OnProcessError = nullptr;
    t->SetActive(false);
  }
  frame_.reset();
  TFenraFrame::Destroying();
}

// ---------------------------------------------------------------------------
// Parts made on first use

TTablet* TTabletManagerFrame::Tablet() {
  if (TTablet* t = tablet_.get()) return t;
  auto* t = new TTablet();
  SetNextElement(t);
  tablet_ = t;
  // The handlers keep the tool's handle and not its pointer. A report that comes after the tool
  // has gone finds no element and is dropped.
  const int32_t self = HandleOf(this);
  t->SetPointHandler([self](int32_t button, bool changed, double x, double y) {
    if (auto* m = ByHandle<TTabletManagerFrame>(self)) m->TabletReport(button, changed, x, y);
  });
  t->OnProcessError = [self](TSerialPort*, int32_t place, int32_t code, const std::string& text) {
    auto* m = ByHandle<TTabletManagerFrame>(self);
    // Error texts go to the log of the settings dialog; with no dialog open they are dropped.
    if (m && m->dialog_) m->dialog_->Log("Code " + IntToStr(code) + " at " + IntToStr(place) + " Text: " + text);
  };
  return t;
}

TTransformation_Afinni2D* TTabletManagerFrame::Transformation() {
  if (TTransformation_Afinni2D* t = transformation_.get()) return t;
  auto* t = new TTransformation_Afinni2D();
  SetNextElement(t);
  transformation_ = t;
  return t;
}

// Looks without creating, so it gives null until there is a transformation with a table in it.
// Callers have to check.
TTransformationTable* TTabletManagerFrame::Table() const {
  TTransformation_Afinni2D* t = transformation_.get();
  return t ? t->GetTransformationTable() : nullptr;
}

void TTabletManagerFrame::CreateFrame() {
  frame_ = std::make_unique<TTabletManager_Frame>(this);
  SetFrame(frame_->Control());
  ShowState();
}

void TTabletManagerFrame::RegisterCursors() { SetNextCursorName("XHAIR"); }

// ---------------------------------------------------------------------------
// Properties

std::string TTabletManagerFrame::GetBActionsString() const {
  // One digit for each button, button 1 first: the actions {1, 0, 3, 4} give "1034".
  std::string s;
  for (int32_t a : actions_) s += IntToStr(a);
  return s;
}

// A text shorter than four characters, the empty one included, gives buttons 1 to 4 the actions 1
// to 4. Otherwise a character that is no digit counts as 0 and those past the fourth are ignored,
// so "12x4" gives {1, 2, 0, 4}.
void TTabletManagerFrame::SetBActionsString(const std::string& text) {
  if (text.size() < 4) {
    actions_ = {1, 2, 3, 4};
    return;
  }
  for (size_t i = 0; i < 4; ++i) {
    const char c = text[i];
    actions_[i] = c >= '0' && c <= '9' ? c - '0' : 0;
  }
}

// Buttons count from 1, the array from 0. A number outside 1 to 4 gives 0, the same as a button
// that has no action.
int32_t TTabletManagerFrame::ButtonAction(int button) const {
  return button >= 1 && button <= 4 ? actions_[static_cast<size_t>(button - 1)] : 0;
}

// A value that is too small goes to the default and not up to the minimum: the initial 0 and a 19
// both become 50, while 20 stays.
void TTabletManagerFrame::CorrectDelays() {
  if (CharDelayTime < kMinDelay) CharDelayTime = kDefaultDelay;
  if (ExtraDelayTime < kMinDelay) ExtraDelayTime = kDefaultDelay;
}

// Changing the tool's properties does not touch the tablet by itself. This carries them over and
// is called after CorrectDelays and before the tablet is switched on.
void TTabletManagerFrame::HandOverSettings() {
  TTablet* t = Tablet();
  t->SetRTOCharDelayTime(CharDelayTime);
  t->SetRTOExtraDelayTime(ExtraDelayTime);
  t->ConfigFile = ConfigFile;
  t->SetMoveTolerance(MoveTolerance);
}

void TTabletManagerFrame::ShowState() {
  // Reads tablet_ directly, so that showing the light does not create a tablet.
  if (frame_) frame_->ShowState(tablet_ && tablet_->GetActive());
}

std::string TTabletManagerFrame::StepText() const {
  if (step_ == kTargetStep) return "Sejměte cílový bod myší ...";
  if (step_ == kSourceStep) return "Sejměte zdrojový bod tabletem ...";
  return " ";
}

void TTabletManagerFrame::ShowStatus() { PostTextToOwners(this, MessageCode::StatusText, StepText()); }

void TTabletManagerFrame::Activate() {
  TFenraFrame::Activate();
  ShowStatus();
}

// ---------------------------------------------------------------------------
// The table file

std::string TTabletManagerFrame::TableFileToWrite() {
  return (std::filesystem::path(GetWindowsDir()) / kTableFile).string();
}

// Empty when neither folder has the file. With the error code passed in, a path that cannot be
// examined counts as missing and does not throw.
std::string TTabletManagerFrame::TableFileToRead() {
  std::error_code ec;
  const std::string settings = TableFileToWrite();
  if (std::filesystem::is_regular_file(settings, ec)) return settings;
  const std::string program = ResolvePath(GetProgramDir() + kTableFile);
  if (std::filesystem::is_regular_file(program, ec)) return program;
  return {};
}

bool TTabletManagerFrame::LoadTable() {
  const std::string path = TableFileToRead();
  if (path.empty()) return false;
  const int32_t self = HandleOf(this);
  Owned<TLoad> loader(new TLoad());
  loader->FileName = path;
  try {
    loader->DoIt();
  } catch (const std::exception&) {
    // A table that cannot be read leaves the one there was.
    return false;
  }
  if (!ElementByHandle(self)) return false;
  // The output is taken away from the loader, so that root alone holds it. Anything other than a
  // table goes with root on return; a table is released first and handed to the transformation.
  Owned<TElement> root(loader->GetOutput());
  loader->SetOutput(nullptr);
  auto* table = root ? root->As<TTransformationTable>() : nullptr;
  if (!table) return false;
  root.release();
  Transformation()->SetTransformationTable(table);
  return true;
}

// With no table there is nothing to write, and the result is false without a report.
bool TTabletManagerFrame::SaveTable() {
  TTransformationTable* table = Table();
  if (!table) return false;
  const std::string path = TableFileToWrite();
  try {
    std::error_code ec;
    // A failure to make the folder is swallowed in ec; what counts is whether the save itself
    // succeeds.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    Owned<TSave> save(new TSave());
    save->SetPropertyText("FileName", path);
    save->SetInput(table);
    save->DoIt();
    return true;
  } catch (const std::exception& e) {
    Report("Tabulku identických bodů nelze uložit do " + path + ": " + e.what());
    return false;
  }
}

// ---------------------------------------------------------------------------
// The actions

void TTabletManagerFrame::RunAction() {
  // One action switches the tablet both on and off. The settings go over in either case, before
  // the switch.
  CorrectDelays();
  HandOverSettings();
  // The table kept from an earlier run; the transformation fits it.
  if (!Table()) LoadTable();
  TTablet* t = Tablet();
  const int32_t self = HandleOf(this);
  t->SetActive(!t->GetActive());
  if (!ElementByHandle(self)) return;
  ShowState();
  crossShown_ = false;
}

// Fills the dialog from the properties and takes them back on OK. A second call while it is open
// returns at once, because dialog_ points to a dialog on the stack of the first.
void TTabletManagerFrame::SettingsAction() {
  if (dialog_) return;
  CorrectDelays();
  // Kept for Cancel, which writes these values back. The button actions need no copy, as this
  // method changes them only on OK.
  const std::string config = ConfigFile;
  const int32_t tolerance = MoveTolerance;
  const uint32_t charDelay = CharDelayTime;
  const uint16_t extraDelay = ExtraDelayTime;
  const bool wasOn = tablet_ && tablet_->GetActive();
  const int32_t self = HandleOf(this);
  TTabletDialog_Form dialog;
  dialog.SetManager(this);
  dialog.SetConfigFile(ConfigFile);
  dialog.SetMoveTolerance(MoveTolerance);
  for (int i = 1; i <= 4; ++i) dialog.SetButtonAction(i, ButtonAction(i));
  dialog.SetDelays(CharDelayTime, ExtraDelayTime);
  dialog_ = &dialog;
  const int32_t result = dialog.ShowModal();
  // The tool may have been destroyed while the dialog ran; then not even dialog_ may be written.
  if (!ElementByHandle(self)) return;
  // Has to come before dialog_ is cleared. Without a dialog SetTest only drops the flag, and a
  // tablet under test would keep running with the dialog's values.
  SetTest(false);
  if (result == TTabletDialog_Form::kOk) {
    ConfigFile = dialog.ConfigFile();
    MoveTolerance = dialog.MoveTolerance();
    for (size_t i = 0; i < 4; ++i) actions_[i] = dialog.ButtonAction(static_cast<int>(i) + 1);
    // A text that is no number gives 50. A number that is too small is stored as typed, and
    // CorrectDelays replaces it before the settings next go to the tablet.
    CharDelayTime = static_cast<uint32_t>(StrToIntDef(TrimSpaces(dialog.CharDelayText()), kDefaultDelay));
    ExtraDelayTime = static_cast<uint16_t>(StrToIntDef(TrimSpaces(dialog.ExtraDelayText()), kDefaultDelay));
  } else {
    ConfigFile = config;
    MoveTolerance = tolerance;
    CharDelayTime = charDelay;
    ExtraDelayTime = extraDelay;
  }
  dialog_ = nullptr;
  TTablet* t = Tablet();
  // The tablet returns to the state it had before the dialog, on or off, whatever was tested in
  // between.
  if (wasOn) {
    CorrectDelays();
    HandOverSettings();
    t->SetActive(true);
  } else {
    t->SetActive(false);
  }
  if (ElementByHandle(self)) ShowState();
}

// Tries the tablet with what stands in the dialog, leaving the tool's own settings alone. Without
// an open dialog the property can only become false.
void TTabletManagerFrame::SetTest(bool v) {
  if (!dialog_) {
    test_ = false;
    return;
  }
  TTablet* t = Tablet();
  if (!v) {
    test_ = false;
    t->SetActive(false);
    ShowState();
    return;
  }
  test_ = true;
  TTabletDialog_Form& d = *dialog_;
  d.ClearLog();
  d.SetStatus("Zatím nic...");
  // The tablet may still be running from normal work or an earlier test, so it is stopped before
  // its settings change.
  t->SetActive(false);
  for (const char* label : {"l_X", "l_Y", "l_Button"}) d.Ctl(label)->SetCaption("-");
  t->ConfigFile = d.ConfigFile();
  t->SetMoveTolerance(d.MoveTolerance());
  uint32_t charDelay = static_cast<uint32_t>(StrToIntDef(TrimSpaces(d.CharDelayText()), kDefaultDelay));
  uint32_t extraDelay = static_cast<uint32_t>(StrToIntDef(TrimSpaces(d.ExtraDelayText()), kDefaultDelay));
  if (charDelay < kMinDelay) charDelay = kDefaultDelay;
  if (extraDelay < kMinDelay) extraDelay = kDefaultDelay;
  t->SetRTOCharDelayTime(charDelay);
  // The tablet takes 16 bits here: 70000 is cut to 65535, where a bare cast would wrap it to 4464.
  t->SetRTOExtraDelayTime(static_cast<uint16_t>(std::min<uint32_t>(extraDelay, 0xFFFF)));
  const int32_t self = HandleOf(this);
  t->SetActive(true);
  if (!ElementByHandle(self) || !dialog_) return;
  // The delays are read back from the tablet, so that a typed 10, replaced by 50 above, does not
  // stay in the field.
  dialog_->SetDelays(t->GetRTOCharDelayTime(), t->GetRTOExtraDelayTime());
  dialog_->SetStatus(t->GetCommPort() + (t->GetActive() ? ": Tablet zřejmě funguje" : ": Tablet evidentně stávkuje"));
  ShowState();
}

// Shows the table and acts on the button that closed the dialog. Capture leads back here through
// OnMouseDown, so the user can go between picking and checking until the points are used or
// dropped.
void TTabletManagerFrame::TransformAction() {
  TTransformation_Afinni2D* tr = Transformation();
  if (!Table()) tr->SetTransformationTable(new TTransformationTable());
  TTransformationTable* table = Table();
  tr->SetTransformationTable(table);
  tr->ComputeResiduals();
  const int32_t self = HandleOf(this);
  TTransformationTableDialog_Form dialog;
  dialog.SetTransformation(tr);
  dialog.ShowTable(table);
  if (IForm* f = dialog.Form(); f && !TransformationTableFile.empty()) f->SetCaption(TransformationTableFile);
  const int32_t result = dialog.ShowModal();
  if (!ElementByHandle(self)) return;
  switch (result) {
    case TTransformationTableDialog_Form::kNova: StartCapture(true); break;
    case TTransformationTableDialog_Form::kDalsiBody: StartCapture(false); break;
    case TTransformationTableDialog_Form::kPouzit:
      EndCapture();
      SaveTable();
      break;
    default:
      // Any other way of closing drops the changes by reading the saved table again. If there is
      // no readable file, the table stays as it is.
      EndCapture();
      LoadTable();
      break;
  }
}

void TTabletManagerFrame::StartCapture(bool newTable) {
  // A new table starts with the next point.
  if (newTable) Transformation()->SetTransformationTable(nullptr);
  mode_ = kCapture;
  step_ = kTargetStep;
  // Makes this the window's active tool so that the clicks come here; EndCapture posts null to
  // give that up.
  PostToOwners(this, MessageCode::ActivateImageTool, this);
  ShowStatus();
}

void TTabletManagerFrame::EndCapture() {
  mode_ = kDigitising;
  step_ = kNoStep;
  if (TTransformationTable* t = Table()) Transformation()->SetTransformationTable(t);
  // Computed from the points as they now stand. Until the parameters are valid, TabletReport
  // passes nothing on in digitising.
  if (TTransformation_Afinni2D* tr = transformation_.get(); tr && Table()) tr->ComputeParameters();
  PostToOwners(this, MessageCode::ActivateImageTool, nullptr);
  ShowStatus();
}

void TTabletManagerFrame::ShowTrafoAction() { DrawPoints(); }

// ---------------------------------------------------------------------------
// The window's events

void TTabletManagerFrame::OnMouseDown(TFenraMessage*& msg, bool& handled) {
  handled = false;
  auto* e = msg ? msg->As<TFenraMouseEvent>() : nullptr;
  // Outside capture, or while a flash tool is at work, the click is left to others with handled
  // still false.
  if (!e || mode_ != kCapture || GetFlashTool()) return;
  handled = true;
  if (e->Button == 1) {
    if (step_ == kSourceStep) {
      TTransformationTable* table = Table();
      // Takes back a half-finished pair: the last point has its map position but none from the
      // tablet yet, and would spoil the fit.
      if (table && table->GetCount() > 0) FreeElement(table->GetElement(table->GetCount() - 1));
      step_ = kTargetStep;
    }
    TransformAction();
    return;
  }
  if (e->Button != 0 || step_ != kTargetStep) return;
  TDevice* d = GetDevice();
  TPageProjection* p = d ? d->GetProjection() : nullptr;
  // Without a projection there are no map coordinates. The click still counts as handled, but adds
  // no point.
  if (!p) return;
  double x = 0, y = 0;
  p->PageToModelPoint(e->X, e->Y, x, y);
  lastPixelX_ = e->X;
  lastPixelY_ = e->Y;
  if (!Table()) Transformation()->SetTransformationTable(new TTransformationTable());
  TTransformationTable* table = Table();
  auto* point = new TIDBod();
  point->Cislo = table->GetCount() + 1;
  point->cX = x;
  point->cY = y;
  table->SetNextElement(point);
  // The new point stays the last one in the table until the puck completes it; TabletReport relies
  // on that. Until then further clicks of button 0 add nothing.
  step_ = kSourceStep;
  ShowStatus();
  DrawPointMark(point, true);
}

void TTabletManagerFrame::TabletReport(int32_t button, bool changed, double x, double y) {
  // Tested first, so that what the puck sends during a test neither fills the table nor reaches
  // the owners.
  if (test_ && dialog_) {
    dialog_->ShowPoint(x, y, button);
    return;
  }
  if (mode_ == kCapture) {
    // Only a report with changed set, from a button whose action is 1, completes the pair.
    // Otherwise merely moving the puck would fill the point.
    if (step_ != kSourceStep || !changed || ButtonAction(button) != 1) return;
    TTransformationTable* table = Table();
    TIDBod* point = table && table->GetCount() > 0 ? table->GetIDBod(table->GetCount() - 1) : nullptr;
    if (!point) return;
    ReportBeep();
    point->zX = x;
    point->zY = y;
    step_ = kTargetStep;
    ShowStatus();
    // The cross already stands from the mouse click, so only the name is written again.
    DrawPointMark(point, false);
    return;
  }
  TTransformation_Afinni2D* tr = transformation_.get();
  if (!tr || !tr->GetTransformationTable() || !tr->Valid()) return;
  long double mx = 0, my = 0;
  if (!tr->TransformXY(x, y, mx, my)) return;
  const int32_t self = HandleOf(this);
  // Buttons beyond the four with actions post nothing.
  if (changed && button > 0 && button <= 4) {
    const int32_t action = ButtonAction(button);
    // The cross is taken away before the owners hear of action 4. If they drew over it, the later
    // XOR would leave traces instead of erasing it.
    if (action == 4 && crossShown_) {
      DrawCross(crossX_, crossY_);
      crossShown_ = false;
    }
    ReportBeep();
    const auto values = TabletPointValues(action, static_cast<double>(mx), static_cast<double>(my));
    for (int i = 0; i < GetOwnersCount(); ++i)
      if (TElement* owner = GetOwner(i)) PostExternalDeviceEvent(CodeOf(MessageCode::TabletPoint), owner, values);
    if (!ElementByHandle(self)) return;
  }
  TDevice* d = GetDevice();
  TPageProjection* p = d ? d->GetProjection() : nullptr;
  if (!p) return;
  const TPagePoint px = p->ModelToPagePoint(static_cast<double>(mx), static_cast<double>(my));
  const auto nx = static_cast<int32_t>(px.X), ny = static_cast<int32_t>(px.Y);
  // Compared in whole pixels: while the puck stays within one pixel, drawing again would only make
  // the cross flicker.
  if (crossShown_ && nx == crossX_ && ny == crossY_) return;
  // Drawing the old cross a second time erases it. This works only while crossX_, crossY_ and
  // crossShown_ agree with what is on the screen.
  if (crossShown_) DrawCross(crossX_, crossY_);
  crossX_ = nx;
  crossY_ = ny;
  DrawCross(nx, ny);
  crossShown_ = true;
}

void TTabletManagerFrame::HandleMessage(TFenraMessage*& msg, bool& handled) {
  handled = false;
  if (!msg) return;
  const int32_t code = msg->Message;
  const bool own = msg->GetReceiver() == this;
  // The window's drawing, watched: a redraw takes the cross away, and once
  // it has ended the captured points are drawn again.
  if (code == CodeOf(MessageCode::Redraw)) {
    crossShown_ = false;
    pointsDue_ = mode_ == kCapture;
    // A redraw meant for another receiver is only noted here and not handled.
    if (!own) return;
  } else if (code == CodeOf(MessageCode::WorkDone) && !own) {
    if (pointsDue_) {
      pointsDue_ = false;
      DrawPoints();
    }
    return;
  }
  // A click reaches the tool as a monitor of the window and again as its
  // active tool: it counts once.
  if (code == CodeOf(MessageCode::MouseDown)) {
    // The message's handle tells a repeated delivery from a new click. It is stored before
    // OnMouseDown, which may open a modal dialog and return with the tool gone.
    const int32_t h = HandleOf(msg);
    if (h == lastMouseDown_) return;
    lastMouseDown_ = h;
    OnMouseDown(msg, handled);
    return;
  }
  if (!own) return;
  TFenraFrame::HandleMessage(msg, handled);
}

// ---------------------------------------------------------------------------
// Drawing

void TTabletManagerFrame::DrawCross(int32_t x, int32_t y) {
  TDevice* d = GetDevice();
  if (!d) return;
  PenScope scope(this, d);
  d->SetPen({kSilver, 1, TPenStyle::psSolid, TPenMode::pmXor});
  d->MoveToDev(x - 5, y);
  d->LineToDev(x + 6, y);
  d->MoveToDev(x, y - 5);
  d->LineToDev(x, y + 6);
}

// The mark stands at the map half of the pair, cX and cY, so a point still waiting for the puck
// can be drawn too. The projection is asked each time, so marks follow a changed view.
void TTabletManagerFrame::DrawPointMark(TIDBod* point, bool withCross) {
  TDevice* d = GetDevice();
  TPageProjection* p = d ? d->GetProjection() : nullptr;
  if (!p || !point) return;
  const TPagePoint at = p->ModelToPagePoint(static_cast<double>(point->cX), static_cast<double>(point->cY));
  const auto x = static_cast<int32_t>(at.X), y = static_cast<int32_t>(at.Y);
  PenScope scope(this, d);
  if (withCross) {
    d->SetPen({kBlack, 1, TPenStyle::psSolid, TPenMode::pmCopy});
    d->MoveToDev(x - 10, y);
    d->LineToDev(x + 10, y);
    d->MoveToDev(x, y - 10);
    d->LineToDev(x, y + 10);
  }
  TCanvasFont font;
  font.Name = "Arial";
  font.Size = 20;
  font.Color = kRed;
  d->SetFont(font);
  d->SetFontColor(kRed);
  d->TextOutDev(x + 5, y, point->GetName());
}

// The marks are plain pixels that a redraw wipes out, which is why HandleMessage calls this once a
// redraw in capture has ended.
void TTabletManagerFrame::DrawPoints() {
  TTransformationTable* table = Table();
  if (!table) return;
  for (int i = 0; i < table->GetCount(); ++i) DrawPointMark(table->GetIDBod(i), true);
}

void RegisterTabletManagerModule() { RegisterElementClass(TTabletManagerFrame::StaticClass()); }

}  // namespace sulka
