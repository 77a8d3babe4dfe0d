#include "editing/editors/killers.h"

#include "core/base/numtext.h"
#include "core/commands/commandline.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/message.h"
#include "geometry/rectentity.h"
#include "platform/ui.h"
#include "shell/confirmdialog.h"

namespace sulka {

// ---------------------------------------------------------------------------
// TAllElementKiller

SULKA_DEFINE_CLASS(TAllElementKiller, "t_ElKill") {
  using C = TAllElementKiller;
  b.String<&C::GetGlobalPath, &C::SetGlobalPath>("GlobalPath");
  b.String<&C::GetElementClassName, &C::SetElementClassName>("ElementClassName");
  b.String<&C::ConfirmText, &C::ConfirmText>("ConfirmText");
}

void TAllElementKiller::SetGlobalPath(const std::string& line) {
  globalPath_ = line;
  if (line.empty()) return;
  TCommandLine* script = script_.get();
  if (!script) {
    script = new TCommandLine();
    // A line that fails leaves its error in the result, not in a box: the
    // killer says itself that it found no container.
    script->ByDDE = true;
    SetNextElement(script);
    script_ = script;
  }
  script->Line = line;
}

std::string TAllElementKiller::GetElementClassName() const { return class_ ? class_->Name : std::string(); }

void TAllElementKiller::SetElementClassName(const std::string& name) {
  class_ = name.empty() ? nullptr : FindElementClass(name);
  if (!class_ && !name.empty()) PostText(this, MessageCode::ProtocolText, "ElementKiller - unknown class: " + name);
}

void TAllElementKiller::DoIt() {
  TEntity* container = nullptr;
  TCommandLine* script = globalPath_.empty() ? nullptr : script_.get();
  if (script) {
    // A failed run clears the interpreter's line.
    script->Line = globalPath_;
    script->DoIt();
    if (TCommandLine* again = script_.get()) {
      TElement* e = ElementByHandle(StrToIntDef(again->GetResultText(), 0));
      container = e ? e->AsEntity() : nullptr;
    }
  }
  if (!container) {
    Report("Nemohu nalézt cestu: " + globalPath_, MsgKind::Information);
    return;
  }
  const int32_t self = HandleOf(this);
  const int32_t held = HandleOf(container);
  if (!FenraConfirm(ConfirmText)) return;
  // The question let the window run: the killer or the container may be gone.
  if (ElementByHandle(self) != this || ElementByHandle(held) != container) return;
  int count = 0;
  if (const ElementClass* cls = class_) {
    for (int i = container->GetCount() - 1; i >= 0; --i) {
      if (i >= container->GetCount()) continue;
      TElement* child = container->GetElement(i);
      if (!child || !child->InheritsFrom(*cls)) continue;
      container->FreeElementAt(i);
      ++count;
    }
  }
  if (count > 0) {
    if (auto* box = container->As<TRectEntity>()) box->RecalculateBounds();
    PostToOwners(this, MessageCode::RedrawRestart, nullptr);
    PostMessageTo(this, MessageCode::ProjectModified, nullptr, nullptr);
  }
  Report("Bylo odstraněno celkem " + std::to_string(count) + " elementů", MsgKind::Information);
}

// ---------------------------------------------------------------------------
// TSelectElementKiller

SULKA_DEFINE_CLASS(TSelectElementKiller, "t_ElKill") {}

void TSelectElementKiller::Activate() {
  TGraphicEditor::Activate();
  EditState = 2;
}

void TSelectElementKiller::SelectionDone(TFenraMessage*& msg, bool& handled) {
  const int32_t self = HandleOf(this);
  TElement* before = HeldElement();
  TGraphicEditor::SelectionDone(msg, handled);
  if (ElementByHandle(self) != this) return;
  TElement* taken = HeldElement();
  if (!taken || taken == before) return;
  // The element left the model when it was taken; the window redraws the
  // place where it stood. Each message carries a box of its own, which
  // goes with the message: the element itself is freed at the killer's
  // next step, perhaps before the window reads the message.
  for (int i = 0; i < GetOwnersCount(); ++i) {
    TElement* owner = GetOwner(i);
    if (!owner) continue;
    auto* shape = taken->As<TRectEntity>();
    if (!shape) {
      PostMessageTo(this, MessageCode::Redraw, owner, nullptr);
      continue;
    }
    auto* box = new TRectEntity();
    box->SetBounds({shape->GetMinX(), shape->GetMinY(), shape->GetMaxX(), shape->GetMaxY()});
    auto* m = new TFenraMessage(MessageCode::RedrawRegion, this, owner, box);
    m->KillData = true;
    m->Post();
  }
  PostMessageTo(this, MessageCode::ProjectModified, nullptr, nullptr);
}

void RegisterKillerModule() {
  RegisterElementClass(TAllElementKiller::StaticClass());
  RegisterElementClass(TSelectElementKiller::StaticClass());
}

}  // namespace sulka
