#include "render/layout/desktop.h"

#include <algorithm>

#include "core/base/numtext.h"
#include "core/base/text.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/tools/world.h"
#include "platform/ui.h"
#include "render/models/modelbuilder.h"
#include "render/models/modelscript.h"

namespace sulka {

namespace {
constexpr const char* kUnit = "T_Desktop";

bool HoldsClosed(const TRectEntity* e, double x, double y) {
  return e->GetMinX() <= x && x <= e->GetMaxX() && e->GetMinY() <= y && y <= e->GetMaxY();
}
}  // namespace

SULKA_DEFINE_CLASS(TDesktop, kUnit) {}

SULKA_DEFINE_CLASS(TMultiPageDesktop, kUnit) {
  using C = TMultiPageDesktop;
  b.Object<TDesktop, &C::GetActualPage, &C::SetActualPage>("ActualPage").Never();
  b.Integer<nullptr, &C::SetFindPageNumber>("FIndPageNumber").Never();
  b.Integer<&C::GetActualNumber>("ActualNumber").Never();
  b.Integer<&C::GetActualLeftNumber>("ActualLeftNumber").Never();
  b.Integer<&C::GetActualRightNumber>("ActualRightNumber").Never();
  b.Integer<&C::GetActualTopNumber>("ActualTopNumber").Never();
  b.Integer<&C::GetActualBottomNumber>("ActualBottomNumber").Never();
  b.Integer<nullptr, &C::SetPageNumberToDelete>("PageNumberToDelete");
  b.Float<&C::Overlap, &C::Overlap>("Overlap");
  b.Float<&C::RealOverlap, &C::RealOverlap>("RealOverlap");
  b.String<&C::LeftNumberTextName, &C::LeftNumberTextName>("LeftNumberTextName");
  b.String<&C::RightNumberTextName, &C::RightNumberTextName>("RightNumberTextName");
  b.String<&C::NumberTextName, &C::NumberTextName>("NumberTextName");
  b.String<&C::TopNumberTextName, &C::TopNumberTextName>("TopNumberTextName");
  b.String<&C::BottomNumberTextName, &C::BottomNumberTextName>("BottomNumberTextName");
  b.String<&C::NoNumberText, &C::NoNumberText>("NoNumberText");
  b.Boolean<nullptr, &C::SetFillNumbers>("FillNumbers").Never();
}

SULKA_DEFINE_CLASS(TDeskTopFile, kUnit) {}
SULKA_DEFINE_CLASS(TMapSheetTemplate, kUnit) {}
SULKA_DEFINE_CLASS(TmapSheet, kUnit) { b.String<&TmapSheet::GetSave, &TmapSheet::SetSave>("Save"); }
SULKA_DEFINE_CLASS(TMapSheets, kUnit) {}
SULKA_DEFINE_CLASS(TViewProjection, kUnit) {}

SULKA_DEFINE_CLASS(TView, kUnit) {
  using C = TView;
  b.Object<TElement, &C::GetModel, &C::SetModel>("Model").Never();
  b.Object<TModelScript, &C::GetModelScript>("ModelScript").Never();
  b.Float<&C::GetModelCenterX, &C::SetModelCenterX>("ModelCenterX");
  b.Float<&C::GetModelCenterY, &C::SetModelCenterY>("ModelCenterY");
  b.Float<&C::GetModelMinX>("ModelMinX").Never();
  b.Float<&C::GetModelMaxX>("ModelMaxX").Never();
  b.Float<&C::GetModelMinY>("ModelMinY").Never();
  b.Float<&C::GetModelMaxY>("ModelMaxY").Never();
  b.Float<&C::GetScale, &C::SetScale>("Scale");
  b.Float<&C::GetAngle, &C::SetAngle>("Angle");
  b.Float<&C::GetRotateCenterX, &C::SetRotateCenterX>("RotateCenterX");
  b.Float<&C::GetRotateCenterY, &C::SetRotateCenterY>("RotateCenterY");
  b.Float<&C::GetVirtualScale, &C::SetVirtualScale>("VirtualScale");
  b.String<&C::ControlViewName, &C::ControlViewName>("ControlViewName");
  b.Float<&C::ModelDeltaX, &C::ModelDeltaX>("ModelDeltaX");
  b.Float<&C::ModelDeltaY, &C::ModelDeltaY>("ModelDeltaY");
  b.Boolean<nullptr, &C::SetReadModel>("ReadModel").Never();
  b.Boolean<&C::ReadAfter, &C::ReadAfter>("ReadAfter");
  b.String<&C::DataDirectory, &C::DataDirectory>("DataDirectory");
}

// ---------------------------------------------------------------------------
// Desktops

TDesktop::TDesktop() {
  BrushColor = 16777215;
}

void TDesktop::SetDataElement(TElement* e) {
  TElement* old = data_.get();
  if (old == e) return;
  data_ = e;
  if (old) FreeElement(old);
  if (e) SetNextElement(e);
}

void TmapSheet::SetSave(const std::string& v) {
  ReportBeep();
  save_ = v;
}

int TMultiPageDesktop::PageCount() const {
  int n = 0;
  for (int i = 0; i < GetCount(); ++i)
    if (GetElement(i)->Is<TDesktop>()) ++n;
  return n;
}

TDesktop* TMultiPageDesktop::GetPage(int index) const {
  if (GetCount() == 0) return nullptr;
  TElement* e = GetElement(std::clamp(index, 0, GetCount() - 1));
  return e ? e->As<TDesktop>() : nullptr;
}

TDesktop* TMultiPageDesktop::PageAt(double x, double y) const {
  for (int i = 0; i < GetCount(); ++i)
    if (auto* d = GetElement(i)->As<TDesktop>(); d && HoldsClosed(d, x, y)) return d;
  return nullptr;
}

int32_t TMultiPageDesktop::PageNumberAt(double x, double y) const {
  if (!actual_.get()) return 0;
  TDesktop* page = PageAt(x, y);
  return page ? IndexOf(page) + 1 : 0;
}

int32_t TMultiPageDesktop::GetActualNumber() const {
  TDesktop* page = actual_.get();
  return page ? IndexOf(page) + 1 : 0;
}

int32_t TMultiPageDesktop::NeighbourNumber(int dx, int dy) const {
  TDesktop* page = actual_.get();
  if (!page) return 0;
  const double cx = page->GetCenterX(), cy = page->GetCenterY();
  return PageNumberAt(cx + dx * page->GetWidth(), cy + dy * page->GetHeight());
}

void TMultiPageDesktop::SetFindPageNumber(int32_t n) {
  if (GetCount() == 0) return;
  actual_ = GetPage(std::clamp(n, 1, GetCount()) - 1);
}

void TMultiPageDesktop::SetFillNumbers(bool) {
  for (int i = 0; i < GetCount(); ++i) {
    auto* page = GetElement(i)->As<TDesktop>();
    if (!page) continue;
    actual_ = page;
    page->SetName("Page " + IntToStr(i + 1));
    const std::pair<const std::string*, int32_t> numbers[] = {
        {&NumberTextName, GetActualNumber()},
        {&LeftNumberTextName, GetActualLeftNumber()},
        {&RightNumberTextName, GetActualRightNumber()},
        {&TopNumberTextName, GetActualTopNumber()},
        {&BottomNumberTextName, GetActualBottomNumber()}};
    for (const auto& [name, number] : numbers) {
      if (name->empty()) continue;
      TElement* e = page->FindElementByName(*name);
      if (auto* text = e ? e->As<TText>() : nullptr) text->Text = number ? IntToStr(number) : NoNumberText;
    }
  }
}

void TMultiPageDesktop::SetPageNumberToDelete(int32_t n) {
  if (n < 1 || n > GetCount()) return;
  TElement* page = GetElement(n - 1);
  if (page == actual_.get()) actual_ = GetPage(std::max(n - 1, 1) - 1);
  if (page == actual_.get()) actual_ = nullptr;
  FreeElement(page);
  SetFillNumbers(true);
}

// ---------------------------------------------------------------------------
// View projection

void TViewProjection::SetView(TView* view) {
  view_ = view;
  Recalculate();
}

void TViewProjection::Recalculate() {
  TView* view = view_.get();
  if (!view) return;
  pixelX_ = pixelY_ = pixel_ = scale_;
  originX_ = centerX_ - (view->GetMaxX() - view->GetMinX()) / 2 * pixelX_;
  originY_ = centerY_ - (view->GetMaxY() - view->GetMinY()) / 2 * pixelY_;
}

void TViewProjection::SetCenter(const TPointRec& c) {
  centerX_ = c.X;
  centerY_ = c.Y;
  Recalculate();
}
void TViewProjection::SetCenter_X(double x) {
  centerX_ = x;
  Recalculate();
}
void TViewProjection::SetCenter_Y(double y) {
  centerY_ = y;
  Recalculate();
}
void TViewProjection::SetScale(double scale) {
  scale_ = scale;
  Recalculate();
}

TPointRec TViewProjection::ViewToModel(double x, double y) const {
  return {pixelX_ * x + originX_, pixelY_ * y + originY_};
}

TRectRec TViewProjection::ViewRectToModel(double x1, double y1, double x2, double y2) const {
  const TPointRec a = ViewToModel(x1, y1), b = ViewToModel(x2, y2);
  return {a.X, a.Y, b.X, b.Y};
}

void TViewProjection::GetPageModelRect(TRectRec& rect) const {
  TView* view = view_.get();
  if (scale_ == 0 || !view) {
    rect = {};
    return;
  }
  rect = ViewRectToModel(0, 0, view->GetMaxX() - view->GetMinX(), view->GetMaxY() - view->GetMinY());
}

void TViewProjection::FitRect(const TRectRec& rect) {
  TView* view = view_.get();
  if (!view) return;
  const double w = view->GetMaxX() - view->GetMinX(), h = view->GetMaxY() - view->GetMinY();
  const double sx = w != 0 ? (rect.MaxX - rect.MinX) / w : 0;
  const double sy = h != 0 ? (rect.MaxY - rect.MinY) / h : 0;
  scale_ = std::max(sx, sy);
  centerX_ = (rect.MinX + rect.MaxX) / 2;
  centerY_ = (rect.MinY + rect.MaxY) / 2;
  Recalculate();
}

// ---------------------------------------------------------------------------
// Views

TView::TView() {
  BrushColor = 16777215;
  BrushStyle = TBrushStyle::bsClear;
  PenStyle = TPenStyle::psDot;
  PenColor = 12632256;
  GetProjection();
}

TViewProjection* TView::GetProjection() {
  if (!projection_.get()) {
    auto* p = new TViewProjection();
    projection_ = p;
    SetNextElement(p);
    p->SetView(this);
  }
  return projection_.get();
}

void TView::SetModel(TElement* model) {
  TElement* old = model_.get();
  if (old == model) return;
  model_ = model;
  if (old) {
    SetElementToRemove(old);
    // A model nobody else holds would be lost.
    if (old->HasNoOwner()) old->Free();
  }
  if (model) SetNextElement(model);
}

TModelScript* TView::FindModelScript() const {
  for (int i = 0; i < GetCount(); ++i)
    if (auto* s = GetElement(i)->As<TModelScript>()) return s;
  return nullptr;
}

TModelScript* TView::GetModelScript() {
  if (TModelScript* s = FindModelScript()) return s;
  auto* s = new TModelScript();
  s->SetName("Model Script");
  SetNextElement(s);
  return s;
}

TView* TView::ControlView() {
  if (ControlViewName.empty() || GetOwnersCount() < 1) return nullptr;
  TElement* owner = GetOwner(0);
  TEntity* container = owner ? owner->AsEntity() : nullptr;
  TElement* e = container ? container->FindElementByName(ControlViewName) : nullptr;
  return e ? e->As<TView>() : nullptr;
}

double TView::GetModelCenterX() {
  // Views that follow each other round in a ring would read without end:
  // inside the ring the view answers its own centre.
  TView* control = followingX_ ? nullptr : ControlView();
  if (control) {
    followingX_ = true;
    const double x = control->GetModelCenterX() + ModelDeltaX;
    followingX_ = false;
    GetProjection()->SetCenter_X(x);
    return x;
  }
  return GetProjection()->GetCenter_X() + ModelDeltaX;
}

double TView::GetModelCenterY() {
  TView* control = followingY_ ? nullptr : ControlView();
  if (control) {
    followingY_ = true;
    const double y = control->GetModelCenterY() + ModelDeltaY;
    followingY_ = false;
    GetProjection()->SetCenter_Y(y);
    return y;
  }
  return GetProjection()->GetCenter_Y() + ModelDeltaY;
}

TRectRec TView::GetModelRect() {
  TViewProjection* p = GetProjection();
  if (p->GetScale() == 0) return {};
  const double cx = GetModelCenterX(), cy = GetModelCenterY();
  p->SetCenter({cx, cy});
  TRectRec r;
  p->GetPageModelRect(r);
  return r;
}

void TView::CreateEmptyModel() {
  auto* model = new TRectEntity();
  model->SetName("Předmět zájmu");
  SetModel(model);
}

void TView::BuildModel() {
  const TRectRec rect = GetModelRect();
  TModelScript* script = FindModelScript();
  if (!script) return;
  Owned<TModelByScriptCreator> builder(new TModelByScriptCreator());
  builder->SetInput(script);
  TViewProjection* p = GetProjection();
  if (p->GetIsOK()) {
    builder->MinX = rect.MinX;
    builder->MinY = rect.MinY;
    builder->MaxX = rect.MaxX;
    builder->MaxY = rect.MaxY;
  }
  builder->CutLayer = true;
  builder->Compatibility30 = true;
  builder->DoIt();
  TElement* model = builder->GetOutput();
  if (model) model->SetName("VIEWMODEL");
  SetModel(model);
  if (!p->GetIsOK() && model && model->Is<TRectEntity>()) {
    auto* box = static_cast<TRectEntity*>(model);
    p->SetCenter({box->GetCenterX(), box->GetCenterY()});
  }
}

void TView::SetReadModel(bool value) {
  if (value) BuildModel();
  if (GetName() == "VEKTOR")
    if (TWorld* world = World()) world->HoldTestElement(GetModel());
}

TView* FindView(TElement* owner, std::string_view name) {
  TEntity* container = owner ? owner->AsEntity() : nullptr;
  if (!container) return nullptr;
  for (int i = 0; i < container->GetCount(); ++i) {
    TElement* e = container->GetElement(i);
    if (e && SameTextUpper(e->GetName(), name)) return e->As<TView>();
  }
  return nullptr;
}

void RegisterDesktopModule() {
  static bool done = false;
  if (done) return;
  done = true;
  for (const ElementClass* c : {&TDesktop::StaticClass(), &TMultiPageDesktop::StaticClass(),
                                &TDeskTopFile::StaticClass(), &TViewProjection::StaticClass(),
                                &TView::StaticClass(), &TmapSheet::StaticClass()})
    RegisterElementClass(*c);
}

}  // namespace sulka
