/*
 * Provides the focus, tab stop, Enter key and hatch operations with no window system behind them:
 * a state change is kept as a plain value and read back later. PerControl supplies that storage
 * for focus, stops, handlers and brushes alike, so destroyed controls need no unregistering.
 * FormFocus hands out an implementation installed as a service, or else this one, asking the
 * service again on each call, so a later installation takes effect at once.
 */
#include "forestui/formfocus.h"

#include <map>
#include <utility>

#include "ui/widgets.h"

namespace sulka {

namespace {

// Whether the control and every control above it is visible and enabled.
bool Reachable(IControl* c) {
  for (IControl* p = c; p; p = p->Parent())
    if (!p->Visible() || !p->Enabled()) return false;
  return true;
}

// Plain values per control, each entry watching its control's life, so an
// entry of an ended control (or of one made later at its address) counts as
// missing.
template <class T> class PerControl {
 public:
  T* Find(const IControl* c) {
    auto it = map_.find(c);
    if (it == map_.end()) return nullptr;
    // The reference no longer yields the control used as key, so the entry is stale; it is dropped
    // here, on look-up.
    if (it->second.first.get() != c) {
      map_.erase(it);
      return nullptr;
    }
    return &it->second.second;
  }
  void Put(IControl* c, T value) { map_[c] = {ControlRef(c), std::move(value)}; }
  void Erase(const IControl* c) { map_.erase(c); }

 private:
  std::map<const IControl*, std::pair<ControlRef, T>> map_;
};

class HeadlessFormFocus final : public IFormFocus {
 public:
  IControl* Focused(IForm* form) override {
    ControlRef* r = focused_.Find(form);
    IControl* c = r ? r->get() : nullptr;
    // A control that has since moved to another form does not count as this form's focus.
    return c && c->OwnerForm() == form ? c : nullptr;
  }
  bool SetFocus(IControl* c) override {
    if (!c || !IsWindowedKind(c->Kind()) || c->Kind() == ControlKind::Form) return false;
    IForm* form = c->OwnerForm();
    if (!form || !Reachable(c)) return false;
    focused_.Put(form, ControlRef(c));
    return true;
  }
  bool TabStop(IControl* c) override {
    if (!c) return false;
    bool* stop = stops_.Find(c);
    // Without an explicit setting, windowed controls other than panels are tab stops.
    return stop ? *stop : IsWindowedKind(c->Kind()) && c->Kind() != ControlKind::Panel;
  }
  void SetTabStop(IControl* c, bool stop) override {
    if (c) stops_.Put(c, stop);
  }
  void OnEnterKey(IControl* c, std::function<bool()> handler) override {
    if (!c) return;
    if (handler) enter_.Put(c, std::move(handler));
    else enter_.Erase(c);
  }
  bool PressEnter(IControl* c) override {
    std::function<bool()>* h = c ? enter_.Find(c) : nullptr;
    // False leaves the key to the form's usual handling.
    if (!h || !*h) return false;
    // A copy: the handler may replace itself.
    std::function<bool()> run = *h;
    return run();
  }
  void SetHatch(IControl* panel, THatchBrush brush, int32_t) override {
    if (panel) hatches_.Put(panel, brush);
  }
  THatchBrush Hatch(IControl* panel) override {
    THatchBrush* b = panel ? hatches_.Find(panel) : nullptr;
    return b ? *b : THatchBrush::None;
  }
  void SetPlainGrid(IControl*, int32_t) override {}

 private:
  PerControl<ControlRef> focused_;
  PerControl<bool> stops_;
  PerControl<std::function<bool()>> enter_;
  PerControl<THatchBrush> hatches_;
};

}  // namespace

IFormFocus& FormFocus() {
  static HeadlessFormFocus headless;
  IFormFocus* installed = Services().Get<FormFocusService>();
  return installed ? *installed : headless;
}

}  // namespace sulka
