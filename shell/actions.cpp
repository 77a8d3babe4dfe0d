/*
 * Turns shortcut texts into numbers and back, keeps buttons and menu items in step with the action
 * behind them, and runs scripts bound to key combinations. An action holds the state; its setters
 * store a value and push the whole state to the bound controls, whose clicks come back to the
 * action's Execute. Action lists own their actions and hand them the image list in which picture
 * indexes are looked up. Keys take another path: the shortcut set turns a key event into the same
 * kind of number that TextToShortCut yields and compares it with its children.
 */
#include "shell/actions.h"

#include <algorithm>

#include "core/base/paths.h"
#include "core/base/strutil.h"
#include "core/base/text.h"
#include "core/commands/commandline.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/message.h"
#include "exchange/raster/rasterstore.h"
#include "ui/inputevents.h"

namespace sulka {

// ---------------------------------------------------------------------------
// Shortcut texts

namespace {

// Names for virtual keys that are neither letters, digits nor function keys; nullptr means the key
// has no name here, and KeyText turns that into "".
const char* KeyName(uint8_t key) {
  switch (key) {
    case 8: return "BkSp";
    case 9: return "Tab";
    case 13: return "Enter";
    case 27: return "Esc";
    case 32: return "Space";
    case 33: return "PgUp";
    case 34: return "PgDn";
    case 35: return "End";
    case 36: return "Home";
    case 37: return "Left";
    case 38: return "Up";
    case 39: return "Right";
    case 40: return "Down";
    case 45: return "Ins";
    case 46: return "Del";
    default: return nullptr;
  }
}

// Digits and capital letters have virtual key codes equal to their ASCII codes, so the code itself
// is the text. Function keys start at 112: 112 gives F1 and 123 gives F12.
std::string KeyText(uint8_t key) {
  if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z')) return std::string(1, static_cast<char>(key));
  if (key >= 112 && key <= 123) return "F" + std::to_string(key - 111);
  const char* name = KeyName(key);
  return name ? name : "";
}

bool StartsWithAscii(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && SameTextAscii(text.substr(0, prefix.size()), prefix);
}

}  // namespace

// Strips modifier prefixes until a whole pass finds none, which is what makes their order free.
// For "Alt+Shift+F5" the first pass takes Alt, the second Shift and the third stops; F5 is 116
// (0x74), so the result is 0xA074. A repeated modifier sets the same bit again.
uint16_t TextToShortCut(std::string_view text) {
  uint16_t mods = 0;
  for (bool more = true; more;) {
    more = false;
    for (auto [prefix, bit] : {std::pair<std::string_view, uint16_t>{"Shift+", scShift}, {"Ctrl+", scCtrl},
                                {"Alt+", scAlt}}) {
      if (StartsWithAscii(text, prefix)) {
        text.remove_prefix(prefix.size());
        mods |= bit;
        more = true;
      }
    }
  }
  // Modifiers without a key, such as "Ctrl+", are no shortcut.
  if (text.empty()) return 0;
  // Searches by generating the text of each code, so both directions share the one table in
  // KeyText. 8 is the lowest code with a name.
  for (int key = 8; key <= 255; ++key) {
    const std::string name = KeyText(static_cast<uint8_t>(key));
    if (!name.empty() && SameTextAscii(name, text)) return static_cast<uint16_t>(key | mods);
  }
  return 0;
}

// Example: 0x6053 has the key 0x53 ("S") with the Shift and Ctrl bits, giving "Shift+Ctrl+S". A
// key without a name gives "" even when modifier bits are set.
std::string ShortCutToText(uint16_t shortCut) {
  const std::string key = KeyText(static_cast<uint8_t>(shortCut & 0xFF));
  if (key.empty()) return {};
  std::string out;
  if (shortCut & scShift) out += "Shift+";
  if (shortCut & scCtrl) out += "Ctrl+";
  if (shortCut & scAlt) out += "Alt+";
  return out + key;
}

// Keeps the low byte of the key, because the high byte belongs to the modifier bits. The ss bits
// of the event are translated one by one, as their values differ in place from the sc bits.
uint16_t ShortCutOf(uint16_t key, uint8_t shift) {
  uint16_t s = key & 0xFF;
  if (shift & ssShift) s |= scShift;
  if (shift & ssCtrl) s |= scCtrl;
  if (shift & ssAlt) s |= scAlt;
  return s;
}

// ---------------------------------------------------------------------------
// Actions

TFenraAction::~TFenraAction() {
  // The click handlers capture this action, so they must be taken off the controls that still
  // exist before it goes.
  for (const ControlRef& r : clients_)
    if (IControl* c = r.get()) c->OnClick = nullptr;
}

bool TFenraAction::Execute() {
  if (!OnExecute) return false;
  OnExecute();
  return true;
}

// Like the other setters, stores the value and then refreshes the clients even if the value is
// unchanged. Assigning OnExecute or DisableIfNoHandler, or calling SetImages, refreshes nothing:
// call UpdateClients after those.
void TFenraAction::SetCaption(std::string_view v) {
  caption_ = std::string(v);
  UpdateClients();
}

void TFenraAction::SetHint(std::string_view v) {
  hint_ = std::string(v);
  UpdateClients();
}

void TFenraAction::SetChecked(bool v) {
  checked_ = v;
  UpdateClients();
}

void TFenraAction::SetVisible(bool v) {
  visible_ = v;
  UpdateClients();
}

void TFenraAction::SetEnabled(bool v) {
  enabled_ = v;
  UpdateClients();
}

void TFenraAction::SetImageIndex(int32_t v) {
  imageIndex_ = v;
  UpdateClients();
}

// Replaces the click handler the control had, so a control answers to the action it was bound to
// last. The control takes on the action's state at once; null is ignored.
void TFenraAction::AddClient(IControl* control) {
  if (!control) return;
  clients_.emplace_back(control);
  // A handler may end the action (a script clears the tool bar).
  std::weak_ptr<void> life = life_;
  control->OnClick = [this, life] {
    if (life.expired()) return;
    Execute();
    if (!life.expired()) UpdateClients();
  };
  UpdateClients();
}

// Pushes the complete state rather than the one changed value, so a newly added control and an old
// one end up alike.
void TFenraAction::UpdateClients() {
  // References to destroyed controls go first; the loop below relies on this and uses the pointers
  // unchecked.
  std::erase_if(clients_, [](const ControlRef& r) { return !r; });
  // Without an image list, or with an index outside it such as the default -1, there is no image
  // and the clients get an empty picture name.
  const TImageList::Image* image = images_ ? images_->Get(imageIndex_) : nullptr;
  for (const ControlRef& r : clients_) {
    IControl* c = r.get();
    c->SetCaption(caption_);
    c->SetHint(hint_);
    // A menu item takes a check mark only once its action is checked: the
    // commands that never are show none.
    if (checked_ || c->Kind() != ControlKind::MenuItem || c->Checked()) c->SetChecked(checked_);
    c->SetVisible(visible_);
    // An enabled action still shows as disabled while it has no execute handler, unless
    // DisableIfNoHandler is off.
    c->SetEnabled(enabled_ && (OnExecute || !DisableIfNoHandler));
    c->SetPicture(image ? image->FileName : std::string());
    // A button would answer the same keys as the menu item: Qt then runs neither.
    if (c->Kind() == ControlKind::MenuItem) c->SetShortCut(ShortCutToText(shortCut_));
  }
}

void TFenraAction::SetShortCut(uint16_t v) {
  shortCut_ = v;
  UpdateClients();
}

// The handler runs before the script. The result tells whether a handler ran, so it is false for
// an action that has a script alone.
bool TScriptAction::Execute() {
  const bool result = TFenraAction::Execute();
  if (!Script.empty()) {
    // The script goes through a command line object made for this one run and released at the end
    // of the block.
    Owned<TCommandLine> line(new TCommandLine());
    line->SetScriptFile(ExpandPath(Script));
    line->DoIt();
  }
  return result;
}

// The casts in this and the next three functions yield null for a null action as well as for one
// of another kind, so callers need not check first.
std::string ScriptOfAction(const TFenraAction* action) {
  auto* sa = dynamic_cast<const TScriptAction*>(action);
  return sa ? sa->Script : std::string();
}

bool SetScriptOfAction(TFenraAction* action, const std::string& script) {
  auto* sa = dynamic_cast<TScriptAction*>(action);
  if (sa) sa->Script = script;
  return sa != nullptr;
}

TTool* ToolOfAction(const TFenraAction* action) {
  auto* ta = dynamic_cast<const TToolAction*>(action);
  return ta ? ta->GetTool() : nullptr;
}

bool SetToolOfAction(TFenraAction* action, TTool* tool) {
  auto* ta = dynamic_cast<TToolAction*>(action);
  if (ta) ta->SetTool(tool);
  return ta != nullptr;
}

// The class name serves as a mark for "not named yet", which SetTool looks for. Without the
// handler requirement the action stays enabled with a tool alone.
TToolAction::TToolAction() {
  Name = "TToolAction";
  DisableIfNoHandler = false;
}

// Renames once: with a tool called Pan the name becomes "Action_Pan" and stays so when another
// tool is set later. Setting null leaves the name alone.
void TToolAction::SetTool(TTool* tool) {
  tool_ = tool;
  if (tool && Name == "TToolAction") Name = "Action_" + tool->GetName();
}

bool TToolAction::Execute() {
  const bool result = TFenraAction::Execute();
  // The tool runs after the handler and does not affect the result. The reference is checked
  // because there may be no tool.
  if (DirectExecute) {
    if (TTool* t = tool_.get()) t->DoIt();
  }
  return result;
}

// ---------------------------------------------------------------------------
// Image and action lists

bool TImageList::AddFile(const std::string& fileName) {
  // Adds exactly one image whether or not the file could be read, so the indexes of images added
  // later do not shift when a file is missing.
  Image img;
  img.FileName = fileName.empty() ? fileName : ExpandPath(fileName);
  img.MaskColor = 0x808080;
  RasterPixels pixels;
  std::string error;
  const bool read = !img.FileName.empty() && DecodeRaster(img.FileName, pixels, error) && pixels.Width > 0 &&
                    pixels.Height > 0;
  // Negative sizes become 0; converted to size_t they would ask for an enormous buffer.
  const int32_t w = std::max(0, Width), h = std::max(0, Height);
  img.Width = w;
  img.Height = h;
  img.Rgb.assign(size_t(w) * size_t(h) * 3, 0);
  if (read) {
    // Gives one source pixel as red, green, blue. Two-colour pictures hold ink or no ink instead
    // of colours: ink becomes black, the rest white.
    auto rgbAt = [&pixels](int32_t x, int32_t y, uint8_t out[3]) {
      if (pixels.TwoColour) {
        const uint8_t v = pixels.Ink(x, y) ? 0 : 255;
        out[0] = out[1] = out[2] = v;
      } else {
        const uint8_t* p = pixels.Rgb(x, y);
        out[0] = p[0];
        out[1] = p[1];
        out[2] = p[2];
      }
    };
    uint8_t corner[3];
    rgbAt(0, 0, corner);
    // Red goes into the low byte: a corner of 255, 0, 128 gives 0x8000FF. Scaling below copies
    // whole source pixels without blending, so the mask colour survives exactly.
    img.MaskColor = corner[0] | (corner[1] << 8) | (corner[2] << 16);
    // Same size: copied; otherwise stretched over the whole picture.
    for (int32_t y = 0; y < h; ++y) {
      // Picks the nearest source row at or below the exact position: with 32 source rows and 16
      // target rows, row 15 reads row 30. Since y is less than h the result stays below the source
      // height, and the 64-bit product cannot overflow.
      const int32_t sy = static_cast<int32_t>(int64_t(y) * pixels.Height / h);
      for (int32_t x = 0; x < w; ++x) {
        const int32_t sx = static_cast<int32_t>(int64_t(x) * pixels.Width / w);
        rgbAt(sx, sy, &img.Rgb[(size_t(y) * size_t(w) + size_t(x)) * 3]);
      }
    }
  }
  images_.push_back(std::move(img));
  return read;
}

// Images are stored by value, so a pointer from here is good only until the next AddFile or Clear.
const TImageList::Image* TImageList::Get(int index) const {
  return index >= 0 && index < Count() ? &images_[static_cast<size_t>(index)] : nullptr;
}

TFenraAction* TActionList::Get(int index) const {
  return index >= 0 && index < Count() ? actions_[static_cast<size_t>(index)].get() : nullptr;
}

// The action gets the image list set at this moment; changing Images later does not reach actions
// already added. The action must not be null. The returned pointer stays valid while the list
// grows, until Clear or the end of the list.
TFenraAction* TActionList::Add(std::unique_ptr<TFenraAction> action) {
  action->SetImages(Images);
  actions_.push_back(std::move(action));
  return actions_.back().get();
}

TFenraAction* TActionList::Find(std::string_view name) const {
  for (const auto& a : actions_)
    if (SameTextAscii(a->Name, name)) return a.get();
  return nullptr;
}

// ---------------------------------------------------------------------------
// Shortcut scripts

SULKA_DEFINE_CLASS(TFenraShortCutScript, "t_ExtendedFormTool") {
  b.String<&TFenraShortCutScript::GetShortCut, &TFenraShortCutScript::SetShortCut>("ShortCut");
  // Has no setter. ShortCut returns the text as it was written, this one the recognised form:
  // "ctrl+shift+s" reads back as "Shift+Ctrl+S", and an unknown text as "".
  b.String<&TFenraShortCutScript::GetRealShortCut, nullptr>("RealShortCut");
  b.String<&TFenraShortCutScript::Script, &TFenraShortCutScript::Script>("Script");
  b.String<&TFenraShortCutScript::Comment, &TFenraShortCutScript::Comment>("Comment");
}

std::string TFenraShortCutScript::GetName() const { return shortCutText_ + " " + Comment; }

// Splits at the first bar, so a later bar stays in the comment. Without a bar the whole text
// becomes the comment and the shortcut is kept.
void TFenraShortCutScript::SetName(std::string_view name) {
  const size_t bar = name.find('|');
  if (bar == std::string_view::npos) {
    Comment = TrimSpaces(name);
    return;
  }
  SetShortCut(TrimSpaces(name.substr(0, bar)));
  Comment = TrimSpaces(name.substr(bar + 1));
}

// Text and number are kept side by side and must change together. An unrecognised text gives the
// number 0, which OnKeyDown matches with no key.
void TFenraShortCutScript::SetShortCut(const std::string& text) {
  shortCutText_ = text;
  shortCut_ = TextToShortCut(text);
}

void TFenraShortCutScript::DoIt() { PostText(this, MessageCode::RunScriptFile, Script); }

// The Actual properties work on the script last created or chosen, so set NewShortCutScriptName or
// ActualShortCutScript before them.
SULKA_DEFINE_CLASS(TFenraShortCutScripts, "t_ExtendedFormTool") {
  b.String<nullptr, &TFenraShortCutScripts::SetNewShortCutScriptName>("NewShortCutScriptName");
  b.Object<TFenraShortCutScript, &TFenraShortCutScripts::GetActualShortCutScript,
           &TFenraShortCutScripts::SetActualShortCutScript>("ActualShortCutScript");
  b.String<&TFenraShortCutScripts::GetActualShortCut, &TFenraShortCutScripts::SetActualShortCut>("ActualShortCut");
  b.String<&TFenraShortCutScripts::GetActualScript, &TFenraShortCutScripts::SetActualScript>("ActualScript");
  b.String<&TFenraShortCutScripts::GetActualComment, &TFenraShortCutScripts::SetActualComment>("ActualComment");
}

void TFenraShortCutScripts::SetNewShortCutScriptName(const std::string& name) {
  auto* s = new TFenraShortCutScript();
  s->SetName(name);
  SetNextElement(s);
  actual_ = s;
}

// With no current script the Actual getters answer "" and the setters do nothing.
std::string TFenraShortCutScripts::GetActualShortCut() const {
  TFenraShortCutScript* s = actual_.get();
  return s ? s->GetShortCut() : std::string();
}

void TFenraShortCutScripts::SetActualShortCut(const std::string& v) {
  if (TFenraShortCutScript* s = actual_.get()) s->SetShortCut(v);
}

std::string TFenraShortCutScripts::GetActualScript() const {
  TFenraShortCutScript* s = actual_.get();
  return s ? s->Script : std::string();
}

void TFenraShortCutScripts::SetActualScript(const std::string& v) {
  if (TFenraShortCutScript* s = actual_.get()) s->Script = v;
}

std::string TFenraShortCutScripts::GetActualComment() const {
  TFenraShortCutScript* s = actual_.get();
  return s ? s->Comment : std::string();
}

void TFenraShortCutScripts::SetActualComment(const std::string& v) {
  if (TFenraShortCutScript* s = actual_.get()) s->Comment = v;
}

void TFenraShortCutScripts::HandleMessage(TFenraMessage*& msg, bool& handled) {
  handled = false;
  if (msg && msg->Message == MessageCode::Key) OnKeyDown(msg, handled);
}

void TFenraShortCutScripts::OnKeyDown(TFenraMessage*& msg, bool& handled) {
  handled = false;
  auto* key = msg ? msg->As<TFenraKeyEvent>() : nullptr;
  if (!key) return;
  const uint16_t wanted = ShortCutOf(key->Key, key->Shift);
  // Scripts with an unrecognised shortcut also hold 0, so going on would run the first of them.
  if (wanted == 0) return;
  for (TElement* e : Children()) {
    auto* s = e ? e->As<TFenraShortCutScript>() : nullptr;
    // Ctrl+S arrives as 0x53 with the Ctrl bit, 0x4053, the number TextToShortCut gives for its
    // text. With two scripts on the same keys, the earlier child wins.
    if (s && s->NumericShortCut() == wanted) {
      s->DoIt();
      return;
    }
  }
}

void RegisterActionsModule() {
  RegisterElementClass(TFenraShortCutScript::StaticClass());
  RegisterElementClass(TFenraShortCutScripts::StaticClass());
}

}  // namespace sulka
