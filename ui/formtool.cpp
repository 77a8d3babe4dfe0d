/*
 * Lets script tools own widgets: most published properties read and write straight through to a
 * control, frame or form that is built when first needed. A created flag guards that step, so
 * creation is tried once even when it yields nothing. Adding a child tool also moves its widget
 * into the parent's. Input and window events come back as posted messages or script names, and the
 * group tool passes messages on to its children. On destruction a tool first ends the widget it
 * still owns, then lets its base class finish.
 */
#include "ui/formtool.h"

#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/message.h"
#include "geometry/drawstyles.h"
#include "platform/ui.h"

namespace sulka {

// Built on the first call and shared by the Align property of control and frame tools. The names
// have to stay in step with TAlign, because the getters cast its values to plain numbers for this
// type.
const EnumType& AlignType() {
  static const EnumType t{"TAlign", {"alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient", "alCustom"}};
  return t;
}

namespace {

// Scripts can pass any integer, so the range is checked before the cast: 0 up to alCustom goes
// through, while -1 or a number past alCustom becomes alNone instead of an enum value without a
// name.
TAlign AlignOf(int32_t v) {
  return (v >= 0 && v <= static_cast<int32_t>(TAlign::alCustom)) ? static_cast<TAlign>(v) : TAlign::alNone;
}

// A control nobody else holds ends with the tool that made it.
void EndIfFree(ControlRef& ref) {
  // A control with a parent belongs to that parent and is left alone; destroying it here as well
  // would take it out of a window still in use. An empty reference is fine and just gets reset.
  if (IControl* c = ref.get(); c && !c->Parent()) c->Destroy();
  ref.reset();
}

}  // namespace

// Replaces whatever input handler the control had. A nil tool is stored as handle 0.
void PostInputToTool(TElement* tool, IControl* control) {
  if (!control) return;
  const int32_t handle = tool ? HandleOf(tool) : 0;
  // The handler keeps the handle, not the pointer, because a control moved into another window can
  // outlive its tool. The tool is looked up again at every event, and the event is dropped when
  // the tool is gone or is not a TDeviceTool.
  control->OnInput = [handle](const InputEvent& e) {
    auto* t = ElementByHandle(handle);
    auto* dt = t ? t->As<TDeviceTool>() : nullptr;
    if (!dt) return;
    // Key is the one code sent as a key event; every other code takes the mouse path with button,
    // position and activation.
    if (e.Code == CodeOf(MessageCode::Key)) dt->PostKeyEvent(e.Code, dt, e.Key, e.Shift);
    else dt->PostMouseEvent(e.Code, dt, e.Button, e.Shift, e.X, e.Y, e.Activated);
  };
}

// Does nothing for a nil child or parent, and nothing for a child that is neither a control tool
// nor a frame tool; such a child is still added to the tool list by the caller.
void MoveToolControlInto(TTool* child, IControl* parent) {
  if (!child || !parent) return;
  if (auto* ct = child->As<TControlTool>()) {
    // Goes through the virtual method, so a descendant can decide how its control is placed.
    ct->SetParentControl(parent);
  } else if (auto* ft = child->As<TFenraFrame>()) {
    // GetFrame may build the frame at this point. The parent must be of a windowed kind; otherwise
    // the frame keeps its current parent and stays the tool's to end.
    if (IControl* frame = ft->GetFrame(); frame && IsWindowedKind(parent->Kind())) frame->SetParent(parent);
  }
}

// ---------------------------------------------------------------------------
// TControlTool

SULKA_DEFINE_CLASS(TControlTool, "T_ControlTool") {
  // The tool's end can destroy a widget, and widget toolkits expect that on the thread that runs
  // the user interface.
  b.Class().FreedOnMainThread = true;
  // Reading any of the position, size or state properties is enough to create the control, since
  // their getters go through GetControl too.
  b.Boolean<&TControlTool::GetVisible, &TControlTool::SetVisible>("Visible");
  // SetAlign is virtual, as are GetLeft, GetTop and the caption, colour and autosize accessors. A
  // pointer to a virtual member calls the override, so descendants need not publish these
  // properties again.
  b.Enum<&TControlTool::GetAlign, &TControlTool::SetAlign>("Align", AlignType());
  b.Integer<&TControlTool::GetLeft, &TControlTool::SetLeft>("Left");
  b.Integer<&TControlTool::GetTop, &TControlTool::SetTop>("Top");
  b.Integer<&TControlTool::GetWidth, &TControlTool::SetWidth>("Width");
  b.Integer<&TControlTool::GetHeight, &TControlTool::SetHeight>("Height");
  b.String<&TControlTool::GetCaption, &TControlTool::SetCaption>("Caption");
  b.Boolean<&TControlTool::GetAutoSize, &TControlTool::SetAutoSize>("AutoSize");
  b.Integer<&TControlTool::GetColor, &TControlTool::SetColor>("Color");
  b.Boolean<&TControlTool::GetEnabled, &TControlTool::SetEnabled>("Enabled");
  b.String<&TControlTool::GetFontName, &TControlTool::SetFontName>("Font_Name");
  b.Integer<&TControlTool::GetFontSize, &TControlTool::SetFontSize>("Font_Size");
  b.Integer<&TControlTool::GetFontHeight, &TControlTool::SetFontHeight>("Font_Height");
  b.SetOf<&TControlTool::GetFontStyle, &TControlTool::SetFontStyle>("Font_Style", FontStyleType());
  b.Integer<&TControlTool::GetFontColor, &TControlTool::SetFontColor>("Font_Color");
  // Published as an unsigned byte, which matches the mask in SetFontCharset.
  b.Integer<&TControlTool::GetFontCharset, &TControlTool::SetFontCharset>("Font_Charset", OrdType::UByte);
  b.Boolean<&TControlTool::GetAnchorLeft, &TControlTool::SetAnchorLeft>("AnchorLeft");
  b.Boolean<&TControlTool::GetAnchorRight, &TControlTool::SetAnchorRight>("AnchorRight");
  b.Boolean<&TControlTool::GetAnchorTop, &TControlTool::SetAnchorTop>("AnchorTop");
  b.Boolean<&TControlTool::GetAnchorBottom, &TControlTool::SetAnchorBottom>("AnchorBottom");
}

IControl* TControlTool::GetControl() {
  if (!created_) {
    // Set before CreateControl runs, so a call to GetControl from inside it returns the current
    // reference, nil at first, instead of recursing. It also means a creation that stored nothing
    // is not repeated.
    created_ = true;
    CreateControl();
  }
  return control_.get();
}

void TControlTool::SetControl(IControl* control) {
  // A control supplied from outside counts as created, so a later GetControl will not build
  // another over it. Passing nil likewise leaves the tool without a control for good, unless
  // SetControl is called again.
  created_ = true;
  // Without this check, setting the same parentless control again would destroy it and then store
  // the dead pointer.
  if (control_.get() == control) return;
  EndIfFree(control_);
  control_ = control;
}

void TControlTool::SetParentControl(IControl* parent) {
  IControl* c = GetControl();
  // Once parented, the control is no longer ended by this tool, because EndIfFree spares controls
  // that have a parent.
  if (!c || !parent || !IsWindowedKind(parent->Kind())) return;
  c->SetParent(parent);
}

// Nil means the control shows no font: the Font properties then read as zero or empty and writes
// to them are ignored. A descendant with a font usually returns ControlFont() here.
TControlFont* TControlTool::GetFont() { return nullptr; }
// Neutral defaults for controls without these features: reads give false, empty or 0 and writes
// are dropped. A descendant overrides getter and setter together, or a script's write would not be
// read back.
bool TControlTool::GetAutoSize() { return false; }
void TControlTool::SetAutoSize(bool) {}
std::string TControlTool::GetCaption() { return {}; }
void TControlTool::SetCaption(const std::string&) {}

int32_t TControlTool::GetLeft() {
  IControl* c = GetControl();
  return c ? c->Left() : 0;
}

int32_t TControlTool::GetTop() {
  IControl* c = GetControl();
  return c ? c->Top() : 0;
}

void TControlTool::SetAlign(int32_t align) {
  if (IControl* c = GetControl()) c->SetAlign(AlignOf(align));
}

int32_t TControlTool::GetColor() { return 0; }
void TControlTool::SetColor(int32_t) {}

// The child joins the tool list first and its widget moves second. Without a control of its own
// this tool still keeps the child, whose widget then stays where it was.
TTool* TControlTool::AddTool(TTool* tool) {
  TTechnology::AddTool(tool);
  if (IControl* c = GetControl()) MoveToolControlInto(tool, c);
  return tool;
}

// A tool without a control reports itself as not visible, and setting the property has no effect.
bool TControlTool::GetVisible() {
  IControl* c = GetControl();
  return c && c->Visible();
}

void TControlTool::SetVisible(bool v) {
  if (IControl* c = GetControl()) c->SetVisible(v);
}

int32_t TControlTool::GetAlign() {
  IControl* c = GetControl();
  return c ? static_cast<int32_t>(c->Align()) : 0;
}

void TControlTool::SetLeft(int32_t v) {
  if (IControl* c = GetControl()) c->SetLeft(v);
}

void TControlTool::SetTop(int32_t v) {
  if (IControl* c = GetControl()) c->SetTop(v);
}

int32_t TControlTool::GetWidth() {
  IControl* c = GetControl();
  return c ? c->Width() : 0;
}

void TControlTool::SetWidth(int32_t v) {
  if (IControl* c = GetControl()) c->SetWidth(v);
}

int32_t TControlTool::GetHeight() {
  IControl* c = GetControl();
  return c ? c->Height() : 0;
}

void TControlTool::SetHeight(int32_t v) {
  if (IControl* c = GetControl()) c->SetHeight(v);
}

bool TControlTool::GetEnabled() {
  IControl* c = GetControl();
  return c && c->Enabled();
}

void TControlTool::SetEnabled(bool v) {
  if (IControl* c = GetControl()) c->SetEnabled(v);
}

TControlFont* TControlTool::ControlFont() {
  IControl* c = GetControl();
  if (!c) return nullptr;
  // Refreshes the private copy from the control on every call, so a setter that changes one field
  // writes the others back with their current values. The returned pointer refers to that copy:
  // changes reach the control only through FontChanged, and the next call overwrites any not yet
  // written.
  font_ = c->Font();
  fontFromControl_ = true;
  return &font_;
}

void TControlTool::FontChanged() {
  // Uses control_ directly, so no control is created here. The flag stays false until ControlFont
  // has run, which keeps a default font_ from being written to the control; a descendant that
  // returns a font of its own from GetFont must override this method to apply it.
  if (IControl* c = control_.get(); c && fontFromControl_) c->SetFont(font_);
}

std::string TControlTool::GetFontName() {
  TControlFont* f = GetFont();
  return f ? f->Name : std::string();
}

// All font setters follow this pattern: fetch the font, change one field, then report it. Leaving
// out FontChanged would change the copy alone and the control would keep its old look.
void TControlTool::SetFontName(const std::string& v) {
  if (TControlFont* f = GetFont()) {
    f->Name = v;
    FontChanged();
  }
}

int32_t TControlTool::GetFontSize() {
  TControlFont* f = GetFont();
  return f ? f->Size : 0;
}

void TControlTool::SetFontSize(int32_t v) {
  if (TControlFont* f = GetFont()) {
    f->Size = v;
    FontChanged();
  }
}

int32_t TControlTool::GetFontHeight() {
  TControlFont* f = GetFont();
  return f ? f->Height : 0;
}

void TControlTool::SetFontHeight(int32_t v) {
  if (TControlFont* f = GetFont()) {
    f->Height = v;
    FontChanged();
  }
}

int32_t TControlTool::GetFontStyle() {
  TControlFont* f = GetFont();
  return f ? f->Style : 0;
}

void TControlTool::SetFontStyle(int32_t v) {
  if (TControlFont* f = GetFont()) {
    // Keeps the low four bits, so 0x13 is stored as 0x03.
    f->Style = static_cast<uint8_t>(v & 0x0F);
    FontChanged();
  }
}

int32_t TControlTool::GetFontColor() {
  TControlFont* f = GetFont();
  return f ? f->Color : 0;
}

void TControlTool::SetFontColor(int32_t v) {
  if (TControlFont* f = GetFont()) {
    f->Color = v;
    FontChanged();
  }
}

int32_t TControlTool::GetFontCharset() {
  TControlFont* f = GetFont();
  return f ? f->Charset : 0;
}

void TControlTool::SetFontCharset(int32_t v) {
  if (TControlFont* f = GetFont()) {
    // Keeps the low byte, so 300 is stored as 44.
    f->Charset = v & 0xFF;
    FontChanged();
  }
}

bool TControlTool::HasAnchor(uint8_t side) {
  IControl* c = GetControl();
  return c && (c->Anchors() & side) != 0;
}

// Changes one side and leaves the others: with anchors 0011 and side 0010, switching off gives
// 0001 and switching on again gives 0011. The cast is needed because the bit operators widen to
// int.
void TControlTool::SetAnchor(uint8_t side, bool on) {
  if (IControl* c = GetControl())
    c->SetAnchors(static_cast<uint8_t>(on ? (c->Anchors() | side) : (c->Anchors() & ~side)));
}

void TControlTool::Destroying() {
  // Works on control_, not GetControl, so a tool that was never used does not build a control just
  // to destroy it.
  EndIfFree(control_);
  TTechnology::Destroying();
}

// ---------------------------------------------------------------------------
// TFenraFrame

SULKA_DEFINE_CLASS(TFenraFrame, "r_FenraFrame") {
  // As with control tools, reading one of these properties creates the frame when there is none
  // yet.
  b.Enum<&TFenraFrame::GetAlign, &TFenraFrame::SetAlign>("Align", AlignType());
  b.Integer<&TFenraFrame::GetLeft, &TFenraFrame::SetLeft>("Left");
  b.Integer<&TFenraFrame::GetTop, &TFenraFrame::SetTop>("Top");
  b.Integer<&TFenraFrame::GetWidth, &TFenraFrame::SetWidth>("Width");
  b.Integer<&TFenraFrame::GetHeight, &TFenraFrame::SetHeight>("Height");
  b.Boolean<&TFenraFrame::GetVisible, &TFenraFrame::SetVisible>("Visible");
}

IControl* TFenraFrame::GetFrame() {
  if (!created_) {
    // Set first for the same reason as in TControlTool: an override of CreateFrame may call
    // GetFrame without starting a second creation.
    created_ = true;
    CreateFrame();
  }
  return frame_.get();
}

void TFenraFrame::SetFrame(IControl* frame) {
  created_ = true;
  // Guards against destroying the very frame being stored. A different frame ends the old one,
  // unless the old one already sits in a parent.
  if (frame_.get() == frame) return;
  EndIfFree(frame_);
  frame_ = frame;
}

void TFenraFrame::CreateFrame() {
  // Made without a parent, so the frame belongs to this tool until AddTool of another tool moves
  // it into a window.
  IControl* f = WidgetFactory().CreateControl(ControlKind::Frame, GetName(), nullptr);
  if (f) {
    f->SetTool(this);
    PostInputToTool(this, f);
  }
  // Called even when the factory returned nil, which leaves the tool without a frame; its getters
  // then give 0 or false.
  SetFrame(f);
}

// Lets frames nest: a child's control or frame moves into this frame, which is created now if
// needed.
TTool* TFenraFrame::AddTool(TTool* tool) {
  TInterfaceTool::AddTool(tool);
  if (IControl* f = GetFrame()) MoveToolControlInto(tool, f);
  return tool;
}

int32_t TFenraFrame::GetAlign() {
  IControl* f = GetFrame();
  return f ? static_cast<int32_t>(f->Align()) : 0;
}

void TFenraFrame::SetAlign(int32_t v) {
  if (IControl* f = GetFrame()) f->SetAlign(AlignOf(v));
}

int32_t TFenraFrame::GetLeft() {
  IControl* f = GetFrame();
  return f ? f->Left() : 0;
}

void TFenraFrame::SetLeft(int32_t v) {
  if (IControl* f = GetFrame()) f->SetLeft(v);
}

int32_t TFenraFrame::GetTop() {
  IControl* f = GetFrame();
  return f ? f->Top() : 0;
}

void TFenraFrame::SetTop(int32_t v) {
  if (IControl* f = GetFrame()) f->SetTop(v);
}

int32_t TFenraFrame::GetWidth() {
  IControl* f = GetFrame();
  return f ? f->Width() : 0;
}

void TFenraFrame::SetWidth(int32_t v) {
  if (IControl* f = GetFrame()) f->SetWidth(v);
}

int32_t TFenraFrame::GetHeight() {
  IControl* f = GetFrame();
  return f ? f->Height() : 0;
}

void TFenraFrame::SetHeight(int32_t v) {
  if (IControl* f = GetFrame()) f->SetHeight(v);
}

bool TFenraFrame::GetVisible() {
  IControl* f = GetFrame();
  return f && f->Visible();
}

void TFenraFrame::SetVisible(bool v) {
  if (IControl* f = GetFrame()) f->SetVisible(v);
}

// A frame already placed in a window is left to that window; one still without a parent is
// destroyed here.
void TFenraFrame::Destroying() {
  EndIfFree(frame_);
  TInterfaceTool::Destroying();
}

// ---------------------------------------------------------------------------
// TFormTool

SULKA_DEFINE_CLASS(TFormTool, "T_FormTool") {
  // A plain data member serves as both reader and writer, so using it does not create the form.
  // The four script names below work the same way.
  b.Boolean<&TFormTool::ManualSetting, &TFormTool::ManualSetting>("ManualSetting");
  b.String<&TFormTool::GetCaption, &TFormTool::SetCaption>("Caption");
  b.Integer<&TFormTool::GetLeft, &TFormTool::SetLeft>("Left");
  b.Integer<&TFormTool::GetTop, &TFormTool::SetTop>("Top");
  b.Integer<&TFormTool::GetWidth, &TFormTool::SetWidth>("Width");
  b.Integer<&TFormTool::GetHeight, &TFormTool::SetHeight>("Height");
  b.Boolean<&TFormTool::GetAutosize, &TFormTool::SetAutosize>("Autosize");
  // SetVisible is virtual, so for a control group this property notifies the child tools instead
  // of touching the form.
  b.Boolean<&TFormTool::GetVisible, &TFormTool::SetVisible>("Visible");
  b.Boolean<&TFormTool::GetAcceptDropFiles, &TFormTool::SetAcceptDropFiles>("AcceptDropFiles");
  b.Boolean<&TFormTool::GetStayOnTop, &TFormTool::SetStayOnTop>("StayOnTop");
  b.String<&TFormTool::OnCloseScript, &TFormTool::OnCloseScript>("OnCloseScript");
  b.String<&TFormTool::OnShowScript, &TFormTool::OnShowScript>("OnShowScript");
  b.String<&TFormTool::OnResizeScript, &TFormTool::OnResizeScript>("OnResizeScript");
  b.String<&TFormTool::OnConstrainedResizeScript, &TFormTool::OnConstrainedResizeScript>(
      "OnConstrainedResizeScript");
  b.Integer<&TFormTool::GetColor, &TFormTool::SetColor>("Color");
  b.Boolean<&TFormTool::GetAlphaBlend, &TFormTool::SetAlphaBlend>("AlphaBlend");
  b.Integer<&TFormTool::GetAlphaBlendValue, &TFormTool::SetAlphaBlendValue>("AlphaBlendValue", OrdType::UByte);
  b.Boolean<&TFormTool::GetTransparentColor, &TFormTool::SetTransparentColor>("TransparentColor");
  b.Integer<&TFormTool::GetTransparentColorValue, &TFormTool::SetTransparentColorValue>("TransparentColorValue");
}

IForm* TFormTool::GetForm() {
  if (!created_) {
    // Set before CreateForm for the case where creation calls back into a getter or setter of this
    // tool: those see a nil form and do nothing.
    created_ = true;
    CreateForm();
  }
  return form_;
}

// The form is held by a plain pointer that is not cleared when the form dies elsewhere, so it
// should be ended through this method or the tool's own destruction. Passing nil ends the form and
// leaves the tool without one.
void TFormTool::SetForm(IForm* form) {
  created_ = true;
  // Storing the current form again must not destroy it.
  if (form_ == form) return;
  if (form_) form_->Destroy();
  form_ = form;
}

void TFormTool::CreateForm() {
  IForm* f = WidgetFactory().CreateForm("FENRAForm");
  f->SetTool(this);
  f->SetKeyPreview(true);
  // Connected before the form is stored. During creation by GetForm, an event fired this early
  // finds no form through GetForm and skips its window work.
  ConnectFormEvents(f);
  SetForm(f);
}

void TFormTool::ConnectFormEvents(IForm* f) {
  // Input is posted through the tool's handle, unlike the handlers below, which call the tool
  // directly. Those calls are virtual, so overrides in descendants run.
  PostInputToTool(this, f);
  // The form lives no longer than the tool, so the handlers may hold it.
  f->OnClose = [this] { FormClose(); };
  // The handler's result is the answer to whether the resize may go ahead; the base class always
  // agrees.
  f->OnCanResize = [this](int32_t& w, int32_t& h) { return FormCanResize(w, h); };
  f->OnConstrainedResize = [this](int32_t& a, int32_t& b, int32_t& c, int32_t& d) {
    FormConstrainedResize(a, b, c, d);
  };
  f->OnResize = [this] { FormResize(); };
  f->OnShow = [this] { FormShow(); };
}

void TFormTool::PostScript(const std::string& script) {
  if (script.empty()) return;
  // The script is queued rather than run here. It runs when messages are next processed, which is
  // why some handlers below pump the queue themselves.
  PostText(this, MessageCode::RunScriptFile, script);
}

void TFormTool::FormClose() {
  // Hides the window and keeps the form, so the tool can show it again with its state intact. The
  // script is posted afterwards and, unlike in the resize and show handlers, is left for the
  // normal message loop.
  if (IForm* f = GetForm()) f->SetVisible(false);
  PostScript(OnCloseScript);
}

bool TFormTool::FormCanResize(int32_t&, int32_t&) { return true; }

// The four limits are left unchanged, and the script is told that the event happened but not their
// values.
void TFormTool::FormConstrainedResize(int32_t&, int32_t&, int32_t&, int32_t&) {
  if (OnConstrainedResizeScript.empty()) return;
  PostScript(OnConstrainedResizeScript);
  // Handles the queue now, so the script has its turn before the resize goes on. Other waiting
  // messages are handled too and may lead back into this tool or even free it, so this should stay
  // the last statement.
  MessagePump().ProcessMessages();
}

void TFormTool::FormResize() {
  // Without a script the queue is not pumped, which spares ordinary resizing the nested message
  // handling.
  if (OnResizeScript.empty()) return;
  PostScript(OnResizeScript);
  MessagePump().ProcessMessages();
}

void TFormTool::FormShow() {
  if (OnShowScript.empty()) return;
  PostScript(OnShowScript);
  // Pumped as in FormResize, so the script can act while the window is being shown.
  MessagePump().ProcessMessages();
}

void TFormTool::ShowForm(TFenraMessage*&, bool& handled) {
  // Calls the virtual SetVisible, then marks the message as handled so that a group passing it
  // along stops at this tool.
  SetVisible(true);
  handled = true;
}

void TFormTool::HideForm(TFenraMessage*&, bool& handled) {
  SetVisible(false);
  handled = true;
}

void TFormTool::HandleMessage(TFenraMessage*& msg, bool& handled) {
  // The base class goes first and may handle the message or set the pointer to nil; both cases end
  // the work here, since the switch reads the message.
  TInterfaceTool::HandleMessage(msg, handled);
  if (handled || !msg) return;
  switch (static_cast<MessageCode>(msg->Message)) {
    case MessageCode::ShowForm: ShowForm(msg, handled); break;
    case MessageCode::HideForm: HideForm(msg, handled); break;
    case MessageCode::DroppedFile:
      // Set before the call, so a dropped file counts as handled by default while an override of
      // OnDropFile can still set it back to false.
      handled = true;
      OnDropFile(msg, handled);
      break;
    default: break;
  }
}

TTool* TFormTool::AddTool(TTool* tool) {
  TInterfaceTool::AddTool(tool);
  // A form is a control as well, so children are moved into it as into any parent. Adding the
  // first child is enough to create the form.
  if (IForm* f = GetForm()) MoveToolControlInto(tool, f);
  return tool;
}

std::string TFormTool::GetCaption() {
  IForm* f = GetForm();
  return f ? f->Caption() : std::string();
}

void TFormTool::SetCaption(const std::string& v) {
  if (IForm* f = GetForm()) f->SetCaption(v);
}

int32_t TFormTool::GetLeft() {
  IForm* f = GetForm();
  return f ? f->Left() : 0;
}

void TFormTool::SetLeft(int32_t v) {
  if (IForm* f = GetForm()) f->SetLeft(v);
}

int32_t TFormTool::GetTop() {
  IForm* f = GetForm();
  return f ? f->Top() : 0;
}

void TFormTool::SetTop(int32_t v) {
  if (IForm* f = GetForm()) f->SetTop(v);
}

int32_t TFormTool::GetWidth() {
  IForm* f = GetForm();
  return f ? f->Width() : 0;
}

void TFormTool::SetWidth(int32_t v) {
  if (IForm* f = GetForm()) f->SetWidth(v);
}

int32_t TFormTool::GetHeight() {
  IForm* f = GetForm();
  return f ? f->Height() : 0;
}

void TFormTool::SetHeight(int32_t v) {
  if (IForm* f = GetForm()) f->SetHeight(v);
}

bool TFormTool::GetAutosize() {
  IForm* f = GetForm();
  return f && f->AutoSize();
}

void TFormTool::SetAutosize(bool v) {
  if (IForm* f = GetForm()) f->SetAutoSize(v);
}

bool TFormTool::GetVisible() {
  IForm* f = GetForm();
  return f && f->Visible();
}

void TFormTool::SetVisible(bool v) {
  if (IForm* f = GetForm()) f->SetVisible(v);
}

bool TFormTool::GetAcceptDropFiles() {
  IForm* f = GetForm();
  return f && f->AcceptDropFiles();
}

void TFormTool::SetAcceptDropFiles(bool v) {
  if (IForm* f = GetForm()) f->SetAcceptDropFiles(v);
}

bool TFormTool::GetStayOnTop() {
  IForm* f = GetForm();
  return f && f->StayOnTop();
}

void TFormTool::SetStayOnTop(bool v) {
  if (IForm* f = GetForm()) f->SetStayOnTop(v);
}

int32_t TFormTool::GetColor() {
  IForm* f = GetForm();
  return f ? f->Color() : 0;
}

void TFormTool::SetColor(int32_t v) {
  if (IForm* f = GetForm()) f->SetColor(v);
}

bool TFormTool::GetAlphaBlend() {
  IForm* f = GetForm();
  return f && f->AlphaBlend();
}

void TFormTool::SetAlphaBlend(bool v) {
  if (IForm* f = GetForm()) f->SetAlphaBlend(v);
}

int32_t TFormTool::GetAlphaBlendValue() {
  IForm* f = GetForm();
  return f ? f->AlphaBlendValue() : 0;
}

void TFormTool::SetAlphaBlendValue(int32_t v) {
  if (IForm* f = GetForm()) f->SetAlphaBlendValue(v);
}

bool TFormTool::GetTransparentColor() {
  IForm* f = GetForm();
  return f && f->TransparentColor();
}

void TFormTool::SetTransparentColor(bool v) {
  if (IForm* f = GetForm()) f->SetTransparentColor(v);
}

int32_t TFormTool::GetTransparentColorValue() {
  IForm* f = GetForm();
  return f ? f->TransparentColorValue() : 0;
}

void TFormTool::SetTransparentColorValue(int32_t v) {
  if (IForm* f = GetForm()) f->SetTransparentColorValue(v);
}

void TFormTool::Destroying() {
  // Child tools' controls sit on the form and end with it; their tools
  // only see their references go nil.
  if (IForm* f = form_) {
    // Cleared before Destroy, so anything that asks for the form while it is going down gets nil.
    // The created flag stays set, so no new form is built either.
    form_ = nullptr;
    // These handlers hold the bare tool pointer, so they are detached before the form goes down; a
    // close or resize event during Destroy would otherwise run on a half-destroyed tool. The input
    // handler can stay, as it looks the tool up by handle.
    f->OnClose = nullptr;
    f->OnCanResize = nullptr;
    f->OnConstrainedResize = nullptr;
    f->OnResize = nullptr;
    f->OnShow = nullptr;
    f->Destroy();
  }
  TInterfaceTool::Destroying();
}

// ---------------------------------------------------------------------------
// TControlGroup

SULKA_DEFINE_CLASS(TControlGroup, "T_ControlGroup") {}

// Builds a fixed window with a bar and a small menu. ConnectFormEvents is not called, so the
// close, resize and show handlers of TFormTool are not attached to this form.
void TControlGroup::CreateForm() {
  IWidgetFactory& wf = WidgetFactory();
  IForm* f = wf.CreateForm("ControlGroupForm");
  f->SetTool(this);
  f->SetCaption("ControlGroupForm");
  f->SetClientSize(371, 100);
  IControl* bar = wf.CreateControl(ControlKind::ControlBar, "ControlBar1", f);
  // The bar fills whatever client area the menu leaves free.
  if (bar) bar->SetAlign(TAlign::alClient);
  // The menu and its items are optional: when the factory makes no menu, no items are tried and
  // the window is still stored.
  if (IControl* menu = wf.CreateControl(ControlKind::MainMenu, "MainMenu1", f)) {
    if (IControl* windows = wf.CreateControl(ControlKind::MenuItem, "Okna1", menu)) windows->SetCaption("Okna");
    if (IControl* quit = wf.CreateControl(ControlKind::MenuItem, "Konec1", menu)) {
      quit->SetCaption("Konec");
      quit->SetHint("Ukončení ");
      // The click looks the group up by handle and posts Close instead of calling it, so closing
      // takes place after the menu's own click handler has returned.
      const int32_t self = HandleOf(this);
      quit->OnClick = [self] {
        if (TElement* tool = ElementByHandle(self)) PostMessageTo(tool, MessageCode::Close, tool, nullptr);
      };
    }
  }
  SetForm(f);
}

// The group's own form is not shown or hidden here. One message is posted for each child present:
// with three slots and the second nil, two messages go out.
void TControlGroup::SetVisible(bool v) {
  const MessageCode code = v ? MessageCode::ShowForm : MessageCode::HideForm;
  for (int i = 0; i < ToolCount(); ++i)
    if (TTool* child = GetTool(i)) PostMessageTo(this, code, child, nullptr);
}

// Does not call the TFormTool version, so ShowForm, HideForm and DroppedFile are offered to the
// children instead of acting on the group's own window.
void TControlGroup::HandleMessage(TFenraMessage*& msg, bool& handled) {
  handled = false;
  if (!msg) return;
  if (msg->Message == CodeOf(MessageCode::Close)) {
    // Closing may end the group, so nothing after this call touches its members; handled belongs
    // to the caller.
    Close();
    handled = true;
    return;
  }
  // Read before the loop because a handler may free the message. The pointer is compared and not
  // followed, so it does no harm if the sender has gone by then.
  TElement* sender = msg->GetSender();
  const int32_t self = HandleOf(this);
  // The count is read again on each pass since handlers may add or remove tools. Children are
  // asked in list order until one handles the message: with A, B and C where B is the sender, A is
  // asked, then C if A declined.
  for (int i = 0; i < ToolCount() && !handled; ++i) {
    TTool* child = GetTool(i);
    if (!child || child == sender) continue;
    child->HandleMessage(msg, handled);
    // A handler may have freed the group, its list or the message.
    if (!ElementByHandle(self) || !msg) return;
  }
}

// ---------------------------------------------------------------------------

void RegisterFormToolModule() {
  // Registers the four tool classes of this module, the group after the form tool it derives from.
  // A further tool class defined here needs its own line.
  RegisterElementClass(TFenraFrame::StaticClass());
  RegisterElementClass(TControlTool::StaticClass());
  RegisterElementClass(TFormTool::StaticClass());
  RegisterElementClass(TControlGroup::StaticClass());
}

}  // namespace sulka
