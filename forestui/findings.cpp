#include "forestui/findings.h"

#include <string>
#include <vector>

#include "core/base/numtext.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/message.h"
#include "platform/ui.h"
#include "shell/graphicform.h"

namespace sulka {

namespace {

constexpr int32_t kFindingsWidth = 340;
constexpr int32_t kFindingsHeight = 300;
// The zoom posts a restart, which posts the drawing, which posts its end;
// each runs in the round after the one that posted it. The highlight goes
// over the new view only when that has been drawn.
constexpr int kFindingsDrawingRounds = 4;
constexpr const char* kIndent = "    ";

template <class T>
T* FindingsByHandle(int32_t handle) {
  TElement* e = ElementByHandle(handle);
  return e ? e->As<T>() : nullptr;
}

// What a row of an entry says: its name, with the cadastral territory of
// a parcel group or parcel part, whose number alone says little.
std::string EntryText(TElement* e) {
  std::string text = e->GetName();
  if (e->Is<TEntity>() && !e->HasProperty("KU_KOD")) return text;
  const std::string ku = e->HasProperty("KU_KOD") ? e->GetPropertyText("KU_KOD") : std::string();
  if (!ku.empty() && ku != text) text = "KÚ " + ku + ", " + text;
  return text;
}

}  // namespace

SULKA_DEFINE_CLASS(TFindingsList, "t_Findings") {
  using C = TFindingsList;
  b.Object<TElement, &C::GetElement, &C::SetElement>("Element").Never();
  b.String<&C::Comment, &C::Comment>("Comment");
  b.Integer<&C::GetCount>("Count").Never();
}

IForm* TFindingsList::Form() const { return dynamic_cast<IForm*>(form_.get()); }

std::vector<std::string> TFindingsList::Rows() const {
  IControl* list = form_ ? form_->FindControl("Nalezy") : nullptr;
  return list ? list->Items() : std::vector<std::string>{};
}

TGraphicForm* TFindingsList::MapWindow() {
  TElement* e = FindUpByClass(TGraphicForm::StaticClass());
  return e ? e->As<TGraphicForm>() : nullptr;
}

void TFindingsList::DoIt() {
  if (!form_) {
    IForm* f = WidgetFactory().CreateForm("Findings_Form");
    if (!f) return;
    form_ = f;
    f->SetCaption(Comment.empty() ? std::string("Nálezy kontroly") : "Nálezy: " + Comment);
    f->SetBounds(40, 40, kFindingsWidth, kFindingsHeight);
    f->SetClientSize(kFindingsWidth, kFindingsHeight);
    f->SetStayOnTop(true);
    IControl* list = CreateControlAt(ControlKind::ListBox, "Nalezy", f, 0, 0, kFindingsWidth, kFindingsHeight);
    if (list) {
      list->SetAlign(TAlign::alClient);
      list->SetHint("Vyberte nález: mapa se na něj přiblíží a zvýrazní ho");
      const int32_t self = HandleOf(this);
      list->OnChange = [self] {
        auto* tool = FindingsByHandle<TFindingsList>(self);
        if (!tool || tool->filling_) return;
        IControl* l = tool->form_ ? tool->form_->FindControl("Nalezy") : nullptr;
        if (l) tool->Choose(l->ItemIndex());
      };
    }
    f->SetTool(this);
    // The user's close goes ahead once the window's event is over.
    const int32_t self = HandleOf(this);
    f->OnClose = [self] {
      if (auto* tool = FindingsByHandle<TFindingsList>(self)) PostMessageTo(tool, MessageCode::HideForm, tool, nullptr);
    };
  }
  Fill();
  if (IForm* f = Form()) f->SetVisible(true);
}

void TFindingsList::Fill() {
  rows_.clear();
  std::vector<std::string> texts;
  if (TEntity* container = GetElement() ? GetElement()->AsEntity() : nullptr) {
    for (TElement* layer : container->Children()) {
      auto* entity = layer ? layer->AsEntity() : nullptr;
      if (!entity) continue;
      texts.push_back(layer->GetName() + " (" + IntToStr(entity->GetCount()) + ")");
      rows_.push_back(HandleOf(layer));
      for (TElement* e : entity->Children()) {
        if (!e) continue;
        texts.push_back(kIndent + EntryText(e));
        rows_.push_back(HandleOf(e));
      }
    }
  }
  // The first row leads nowhere and is the current one, so that the list
  // taking the focus (which makes a row current) zooms nowhere: only a
  // finding the user chooses does.
  texts.insert(texts.begin(), texts.empty() ? "Žádné nálezy" : "Vyberte nález, mapa se na něj přiblíží:");
  rows_.insert(rows_.begin(), 0);
  IControl* list = form_ ? form_->FindControl("Nalezy") : nullptr;
  if (!list) return;
  filling_ = true;
  list->SetItems(texts);
  list->SetItemIndex(0);
  filling_ = false;
}

void TFindingsList::Choose(int32_t row) {
  if (row < 0 || row >= static_cast<int32_t>(rows_.size())) return;
  TElement* target = ElementByHandle(rows_[static_cast<size_t>(row)]);
  TGraphicForm* map = MapWindow();
  if (!target || !map) return;
  // An empty layer has nothing to show.
  if (TEntity* entity = target->AsEntity(); entity && entity->GetCount() == 0) return;
  const int32_t mapHandle = HandleOf(map), targetHandle = HandleOf(target);
  map->SetElementForProjection(target);
  for (int round = 0; round < kFindingsDrawingRounds; ++round) MessagePump().ProcessMessages();
  // What ran meanwhile may have closed the window or freed the finding.
  map = FindingsByHandle<TGraphicForm>(mapHandle);
  target = ElementByHandle(targetHandle);
  if (map && target) map->SetElementForPattern(target);
}

void TFindingsList::HandleMessage(TFenraMessage*& msg, bool& handled) {
  if (msg && msg->GetReceiver() == this && msg->Message == CodeOf(MessageCode::HideForm) && msg->GetSender() == this) {
    Close();
    handled = true;
    return;
  }
  TTool::HandleMessage(msg, handled);
}

void TFindingsList::Close() {
  if (IControl* f = form_.get()) {
    if (auto* form = dynamic_cast<IForm*>(f)) form->OnClose = nullptr;
    form_.reset();
    f->Destroy();
  }
  rows_.clear();
}

void TFindingsList::Destroying() {
  Close();
  TTool::Destroying();
}

void RegisterFindingsModule() { RegisterElementClass(TFindingsList::StaticClass()); }

}  // namespace sulka
