/*
 * Builds the tablet's settings dialog and its button frame in code, and moves values between their
 * controls and the callers. Controls are looked up by name at each access, so the names given at
 * building are the keys the other methods depend on. The tool is reached through a handle and by
 * setting text properties such as Test or Action_Run to True, so a click after the tool is gone
 * does nothing. The dialog's accessors throw when a control is missing, while ShowState passes
 * over it.
 */
#include "digitising/tabletforms.h"

#include <string>
#include <vector>

#include "core/base/exceptions.h"
#include "core/base/numtext.h"
#include "core/base/strutil.h"
#include "core/elements/element.h"
#include "ui/filechooser.h"

namespace sulka {

namespace {

// Null when the handle finds nothing or finds an element of another type.
template <class T = TElement>
T* TabletByHandle(int32_t handle) {
  TElement* e = ElementByHandle(handle);
  return e ? dynamic_cast<T*>(e) : nullptr;
}

// May return null, so callers that set more on the control test it first. An empty caption is not
// set at all.
IControl* Make(ControlKind kind, std::string_view name, IControl* parent, int32_t l, int32_t t, int32_t w, int32_t h,
               std::string_view caption = {}) {
  IControl* c = CreateControlAt(kind, name, parent, l, t, w, h);
  if (c && !caption.empty()) c->SetCaption(caption);
  return c;
}

// The longest log kept: a tablet that sends without end fills no memory.
constexpr size_t kMaxLogLines = 500;

}  // namespace

// ---------------------------------------------------------------------------
// TTabletDialog_Form

TTabletDialog_Form::TTabletDialog_Form() { Build(); }

// The handlers of the controls capture this object, so the form must not outlive it. The reference
// is tested because the form may never have been made.
TTabletDialog_Form::~TTabletDialog_Form() {
  if (IControl* f = form_.get()) f->Destroy();
}

IForm* TTabletDialog_Form::Form() const { return dynamic_cast<IForm*>(form_.get()); }

// Throws instead of returning null, so the accessors below use the result untested. A form that
// could not be created ends here too.
IControl* TTabletDialog_Form::Ctl(std::string_view name) const {
  IControl* f = form_.get();
  IControl* c = f ? f->FindControl(name) : nullptr;
  if (!c) throw Exception("TabletDialog_Form: chybí prvek formuláře " + std::string(name));
  return c;
}

// Only the handle is kept, so the manager may be freed while the dialog exists; 0 stands for none.
void TTabletDialog_Form::SetManager(TElement* manager) { manager_ = manager ? HandleOf(manager) : 0; }

// Without a form the answer is the same as a cancelled dialog.
int32_t TTabletDialog_Form::ShowModal() {
  IForm* f = Form();
  return f ? f->ShowModal() : kCancel;
}

// The actions are the values 0 to 4 of the button spin boxes; 0 and anything unknown show as a
// dash.
std::string TTabletDialog_Form::ButtonActionName(int32_t action) {
  switch (action) {
    case 1: return "Sejmutí bodu";
    case 2: return "Zrušení bodu";
    case 3: return "Zrušení linie";
    case 4: return "Ukončení linie";
    default: return "-";
  }
}

void TTabletDialog_Form::Build() {
  IForm* f = WidgetFactory().CreateForm("TabletDialog_Form");
  form_ = f;
  // The object stays usable as far as ShowModal, which then answers kCancel; the accessors throw.
  if (!f) return;
  f->SetCaption("Tablet");
  f->SetBounds(0, 0, 420, 400);
  f->SetClientSize(412, 370);
  Make(ControlKind::Label, "l_ConfigFile", f, 8, 10, 130, 15, "Konfigurační soubor:");
  Make(ControlKind::Edit, "ed_ConfigFile", f, 140, 6, 230, 21);
  if (IControl* b = Make(ControlKind::Button, "b_ConfigFile", f, 374, 5, 30, 23, "..."))
    b->OnClick = [this] { ChooseFile(); };
  Make(ControlKind::Label, "l_MoveTolerance", f, 8, 38, 130, 15, "Tolerance pohybu:");
  if (IControl* s = Make(ControlKind::SpinEdit, "ed_MoveTolerance", f, 140, 34, 60, 21)) {
    s->SetRange(1, 100000);
    s->SetValue(1);
  }
  if (IControl* b = Make(ControlKind::Button, "b_Test", f, 220, 33, 75, 23, "Test")) {
    b->OnClick = [this] {
      // The manager is looked up at the click, because Build runs in the constructor, before
      // SetManager can be called.
      if (TElement* m = TabletByHandle(manager_)) m->SetPropertyText("Test", "True");
    };
  }
  Make(ControlKind::Label, "l_Text", f, 8, 64, 396, 15, "Zatím nic...");
  Make(ControlKind::Label, "l_XCaption", f, 8, 84, 20, 15, "X:");
  Make(ControlKind::Label, "l_X", f, 30, 84, 90, 15, "-");
  Make(ControlKind::Label, "l_YCaption", f, 130, 84, 20, 15, "Y:");
  Make(ControlKind::Label, "l_Y", f, 152, 84, 90, 15, "-");
  Make(ControlKind::Label, "l_ButtonCaption", f, 250, 84, 60, 15, "Tlačítko:");
  Make(ControlKind::Label, "l_Button", f, 312, 84, 40, 15, "-");
  // One row per tablet button, 26 apart: tops 106, 132, 158 and 184, the last ending at 205, above
  // the memo at 212. The names ed_1 to ed_4 and l_1 to l_4 are rebuilt from the button number in
  // SetButtonAction and ButtonAction.
  for (int i = 1; i <= 4; ++i) {
    const int32_t top = 106 + (i - 1) * 26;
    const std::string n = IntToStr(i);
    Make(ControlKind::Label, "l_Puck" + n, f, 8, top + 4, 20, 15, n);
    if (IControl* s = Make(ControlKind::SpinEdit, "ed_" + n, f, 30, top, 50, 21)) {
      // The range matches the actions that ButtonActionName knows.
      s->SetRange(0, 4);
      // The handler holds a reference it can test, not a bare pointer to its own control. The
      // label is looked up by name at each change because it is created only after this handler is
      // set.
      ControlRef ref(s);
      s->OnChange = [this, ref, n] {
        if (!ref) return;
        if (IControl* l = form_ ? form_->FindControl("l_" + n) : nullptr) l->SetCaption(ButtonActionName(ref->Value()));
      };
    }
    Make(ControlKind::Label, "l_" + n, f, 90, top + 4, 120, 15, ButtonActionName(0));
  }
  Make(ControlKind::Label, "l_CharDelay", f, 230, 110, 60, 15, "Ch.Delay");
  Make(ControlKind::Edit, "ed_CharDelay", f, 300, 106, 100, 21);
  Make(ControlKind::Label, "l_ExtraDelay", f, 230, 136, 60, 15, "Ex.Delay");
  Make(ControlKind::Edit, "ed_ExtraDelay", f, 300, 132, 100, 21);
  Make(ControlKind::Memo, "Memo", f, 8, 212, 396, 118);
  // The modal result is what ShowModal returns when the button closes the dialog.
  if (IControl* b = Make(ControlKind::Button, "b_OK", f, 248, 338, 75, 25, "OK")) b->SetModalResult(kOk);
  if (IControl* b = Make(ControlKind::Button, "b_Close", f, 329, 338, 75, 25, "&Zavřít")) b->SetModalResult(kCancel);
}

void TTabletDialog_Form::ChooseFile() {
  const std::string chosen = ChooseOpenFile(Form(), kFilter, ConfigFile());
  // An empty answer means no file was chosen and leaves the present path alone.
  if (!chosen.empty()) Ctl("ed_ConfigFile")->SetCaption(chosen);
}

void TTabletDialog_Form::SetConfigFile(const std::string& path) { Ctl("ed_ConfigFile")->SetCaption(path); }
std::string TTabletDialog_Form::ConfigFile() const { return Ctl("ed_ConfigFile")->Caption(); }
void TTabletDialog_Form::SetMoveTolerance(int32_t v) { Ctl("ed_MoveTolerance")->SetValue(v); }
int32_t TTabletDialog_Form::MoveTolerance() const { return Ctl("ed_MoveTolerance")->Value(); }

// The label is set here directly, so it does not depend on SetValue raising OnChange. It names the
// value read back from the control, which may have limited the one given. A button outside 1 to 4
// has no control and throws.
void TTabletDialog_Form::SetButtonAction(int button, int32_t action) {
  IControl* s = Ctl("ed_" + IntToStr(button));
  s->SetValue(action);
  Ctl("l_" + IntToStr(button))->SetCaption(ButtonActionName(s->Value()));
}

int32_t TTabletDialog_Form::ButtonAction(int button) const { return Ctl("ed_" + IntToStr(button))->Value(); }

// The delays sit in plain edit fields and are read back as text, so turning them into numbers is
// left to the caller.
void TTabletDialog_Form::SetDelays(uint32_t charDelay, uint32_t extraDelay) {
  Ctl("ed_CharDelay")->SetCaption(IntToStr(charDelay));
  Ctl("ed_ExtraDelay")->SetCaption(IntToStr(extraDelay));
}

std::string TTabletDialog_Form::CharDelayText() const { return Ctl("ed_CharDelay")->Caption(); }
std::string TTabletDialog_Form::ExtraDelayText() const { return Ctl("ed_ExtraDelay")->Caption(); }

void TTabletDialog_Form::ShowPoint(double x, double y, int32_t button) {
  Ctl("l_X")->SetCaption(FloatToStr(x));
  Ctl("l_Y")->SetCaption(FloatToStr(y));
  Ctl("l_Button")->SetCaption(IntToStr(button));
}

void TTabletDialog_Form::SetStatus(const std::string& text) { Ctl("l_Text")->SetCaption(text); }

void TTabletDialog_Form::ClearLog() { Ctl("Memo")->SetItems({}); }

void TTabletDialog_Form::Log(const std::string& line) {
  IControl* m = Ctl("Memo");
  std::vector<std::string> lines = m->Items();
  lines.push_back(line);
  // Drops the oldest lines beyond the limit: with 501 lines, end minus 500 is the second line, so
  // just the first goes.
  if (lines.size() > kMaxLogLines) lines.erase(lines.begin(), lines.end() - kMaxLogLines);
  m->SetItems(lines);
}

// ---------------------------------------------------------------------------
// TTabletManager_Frame

TTabletManager_Frame::TTabletManager_Frame(TElement* tool) {
  IControl* f = WidgetFactory().CreateControl(ControlKind::Frame, tool ? tool->GetName() : "", nullptr);
  frame_ = f;
  if (!f) return;
  f->SetBounds(0, 0, kWidth, kHeight);
  f->SetTool(tool);
  // Red is the colour ShowState gives for off, so the frame starts in the off state.
  if (IControl* light = Make(ControlKind::Panel, "TabletPanel", f, 2, 5, 12, 12)) light->SetColor(kRed);
  IControl* b = Make(ControlKind::ToolButton, "TabletButton", f, 16, 0, kWidth - 16, kHeight, "     Tablet   ");
  if (!b) return;
  b->SetHint("Digitalizace tabletem");
  // The handlers keep the handle and not the pointer, since the frame may outlive the tool.
  // Without a tool the handle is 0.
  const int32_t h = tool ? HandleOf(tool) : 0;
  // Makes a click handler that sets the given property to True. It stores the bare pointer to the
  // name, so only text that lives as long as the handler may be passed; the string literals used
  // here do.
  auto action = [h](const char* property) {
    return [h, property] {
      if (TElement* t = TabletByHandle(h)) t->SetPropertyText(property, "True");
    };
  };
  // The button itself switches the tablet on and off.
  b->OnClick = action("Action_Run");
  struct Item {
    const char* name;
    const char* caption;
    const char* property;
    bool enabled;
  };
  // The last two items start disabled and are enabled by ShowState while the tablet is on. The
  // first sets the same property as the button itself.
  for (const Item& i : {Item{"mi_Run", "Zapnout", "Action_Run", true},
                        Item{"mi_Settings", "Nastavení", "Action_Settings", true},
                        Item{"mi_Transform", "Transformace", "Action_Transform", false},
                        Item{"mi_ShowTrafo", "Zobrazit body", "Action_ShowTrafo", false}}) {
    // The button is the parent, so the items form its menu. One that cannot be created is left out
    // and the rest are still made.
    IControl* m = WidgetFactory().CreateControl(ControlKind::MenuItem, i.name, b);
    if (!m) continue;
    m->SetCaption(i.caption);
    m->SetEnabled(i.enabled);
    m->OnClick = action(i.property);
  }
}

// Throws for a missing control or frame; ShowState searches the frame directly to avoid that.
IControl* TTabletManager_Frame::Ctl(std::string_view name) const {
  IControl* f = frame_.get();
  IControl* c = f ? f->FindControl(name) : nullptr;
  if (!c) throw Exception("TabletManager_Frame: chybí prvek " + std::string(name));
  return c;
}

void TTabletManager_Frame::ShowState(bool on) {
  IControl* f = frame_.get();
  if (!f) return;
  // Called from the tool's actions, which a window event runs: a part the
  // window system does not show is passed over, never thrown about.
  if (IControl* c = f->FindControl("TabletPanel")) c->SetColor(on ? kGreen : kRed);
  // The menu item and the button both show the same on state, so they are set together.
  if (IControl* c = f->FindControl("mi_Run")) c->SetChecked(on);
  if (IControl* c = f->FindControl("TabletButton")) c->SetChecked(on);
  if (IControl* c = f->FindControl("mi_Transform")) c->SetEnabled(on);
  if (IControl* c = f->FindControl("mi_ShowTrafo")) c->SetEnabled(on);
}

}  // namespace sulka
