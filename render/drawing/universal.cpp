#include "render/drawing/universal.h"

#include <algorithm>
#include <string>

#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/message.h"
#include "platform/ui.h"
#include "render/drawing/bitmapdevice.h"
#include "render/drawing/interpretscript.h"

namespace sulka {

SULKA_DEFINE_CLASS(TUniversalInterpret, "T_UniversalInterpret") {
  b.Object<TTickElement, &TUniversalInterpret::GetTimer>("Timer").Never();
  b.Object<TInterpretScript, &TUniversalInterpret::GetScript, &TUniversalInterpret::SetScript>("Script");
  b.Boolean<&TUniversalInterpret::CanGoInside, &TUniversalInterpret::CanGoInside>("CanGoInside");
  b.Integer<&TUniversalInterpret::Counter, &TUniversalInterpret::Counter>("Counter", OrdType::UWord);
  b.Object<TInterpret, &TUniversalInterpret::GetInterpret, &TUniversalInterpret::SetInterpret>("Interpret")
      .Never();
  b.Boolean<&TUniversalInterpret::GetTile, &TUniversalInterpret::SetTile>("Tile");
  b.Boolean<&TUniversalInterpret::GetTilePart, &TUniversalInterpret::SetTilePart>("TilePart");
  b.Object<TTileDevice, &TUniversalInterpret::GetTileDevice, &TUniversalInterpret::SetTileDevice>("TileDevice")
      .Never();
  b.Boolean<&TUniversalInterpret::InterpretByLayer, &TUniversalInterpret::InterpretByLayer>("InterpretByLayer");
}

TTickElement* TUniversalInterpret::GetTimer() {
  if (TTickElement* t = timer_.get()) return t;
  auto* t = new TTickElement();
  t->Interval = 200;
  SetNextElement(t);
  timer_ = t;
  return t;
}

void TUniversalInterpret::SetScript(TInterpretScript* script) {
  TInterpretScript* old = script_.get();
  if (old == script) return;
  if (old) FreeElement(old);
  script_ = script;
  if (script) SetNextElement(script);
}

TTileDevice* TUniversalInterpret::GetTileDevice() {
  if (TTileDevice* d = tileDevice_.get()) return d;
  auto* d = new TTransparentTileDevice();
  SetNextElement(d);
  tileDevice_ = d;
  return d;
}

void TUniversalInterpret::SetTileDevice(TTileDevice* device) {
  TTileDevice* old = tileDevice_.get();
  if (!device || old == device) return;
  if (old) FreeElement(old);
  tileDevice_ = device;
  SetNextElement(device);
}

bool TUniversalInterpret::LayerVisible(TInterpretLayer* layer) {
  if (layer->SwitchedOff || layer->GetTransparency() == 100) return false;
  TDevice* d = GetDevice();
  const double s = d && d->GetProjection() ? d->GetProjection()->GetScale() : 0;
  if (layer->MinScaleNumber != 0 && !(s > layer->MinScaleNumber)) return false;
  if (layer->MaxScaleNumber != 0 && !(s < layer->MaxScaleNumber)) return false;
  return true;
}

bool TUniversalInterpret::BeginLayer(TInterpretLayer* layer) {
  if (!LayerVisible(layer)) return false;
  TDevice* d = GetDevice();
  if (d) d->BeginTransparency(layer->GetTransparency());
  TPageProjection* p = d ? d->GetProjection() : nullptr;
  if (layer->VirtualScale > 0 && p) {
    layer->BackVirtualScale = p->GetVirtualScale();
    p->SetVirtualScale(layer->VirtualScale);
  }
  if (layer->GetInterpret() && layer->GetLayerClass()) {
    interpret_ = layer->GetInterpret();
    layer->GetInterpret()->Start(d);
    layerClass_ = layer->GetLayerClass();
    InterpretByLayer = true;
  }
  return true;
}

void TUniversalInterpret::EndLayer(TInterpretLayer* layer) {
  if (InterpretByLayer)
    if (TInterpret* i = interpret_.get()) i->Finish();
  TDevice* d = GetDevice();
  TPageProjection* p = d ? d->GetProjection() : nullptr;
  if (LayerVisible(layer) && layer->VirtualScale > 0 && p) p->SetVirtualScale(layer->BackVirtualScale);
  InterpretByLayer = false;
  layerClass_ = nullptr;
  if (d) d->EndTransparency();
}

// These three are asked of every element drawn: the class register answers
// without the language's cast, which compares type names for each element
// that is no layer.
bool TUniversalInterpret::QGoInside(TElement* e) {
  if (auto* layer = e ? e->As<TInterpretLayer>() : nullptr) return LayerVisible(layer);
  return e->AsEntity() != nullptr && CanGoInside;
}

bool TUniversalInterpret::QProcessBefore(TElement* e) {
  if (auto* layer = e ? e->As<TInterpretLayer>() : nullptr) return BeginLayer(layer);
  return true;
}

bool TUniversalInterpret::QProcessAfter(TElement* e) {
  if (auto* layer = e ? e->As<TInterpretLayer>() : nullptr) EndLayer(layer);
  return false;
}

void TUniversalInterpret::DrawWith(TInterpret* interpret, TElement* e) {
  interpret->SetInput(e);
  interpret->Printing = Printing;
  interpret->DoIt();
  CanGoInside = interpret->GoInsideAfterProcess(e);
}

namespace {
// Whether every node below names a class, none a single element: then an
// element's interpret follows from its class alone.
bool OnlyClassNodes(TISClass* node) {
  if (node->HasNoChildren()) return true;
  TISInstances* list = node->GetInstances();
  for (int i = 0; i < list->GetCount(); ++i) {
    TISInstance* child = list->Node(i);
    if (!child) continue;
    auto* cls = child->As<TISClass>();
    if (!cls || !OnlyClassNodes(cls)) return false;
  }
  return true;
}
}  // namespace

void TUniversalInterpret::ForgetClassInterprets() {
  byClass_.clear();
  classesOnly_ = -1;
}

TInterpret* TUniversalInterpret::ScriptInterpretFor(TInterpretScript* script, TElement* e) {
  if (classesOnly_ < 0) classesOnly_ = OnlyClassNodes(script) ? 1 : 0;
  if (!classesOnly_) return script->IsItsElement(e) ? script->InterpretFor(e) : nullptr;
  auto [it, fresh] = byClass_.try_emplace(&e->ClassType(), nullptr);
  if (fresh) it->second = script->IsItsElement(e) ? script->InterpretFor(e) : nullptr;
  return it->second;
}

void TUniversalInterpret::Process(TElement* e) {
  CanGoInside = true;
  if (!InterpretByLayer) {
    if (TInterpretScript* script = script_.get()) {
      TInterpret* i = ScriptInterpretFor(script, e);
      interpret_ = i;
      if (i) DrawWith(i, e);
      interpret_ = nullptr;
    }
  } else if (layerClass_ && e->InheritsFrom(*layerClass_)) {
    if (TInterpret* i = interpret_.get()) DrawWith(i, e);
  }
  TTickElement* timer = GetTimer();
  if (timer->GetAlarm()) {
    timer->Pause = true;
    if (tile_ && tilePart_) GetTileDevice()->FlushTilePart();
    PostToOwners(this, MessageCode::PictureChanged, nullptr);
    const bool drawsOnADevice = GetDevice() != nullptr;
    // The messages may change the script or free its interprets.
    ForgetClassInterprets();
    MessagePump().ProcessMessages();
    // The messages may have closed the window, its tools and this interpret
    // with them, or freed the device drawn on: the drawing ends here, and
    // the passes still to come with it.
    if (IsBeingFreed() || (drawsOnADevice && !GetDevice())) {
      SetBreakWork(true);
      throw EBreakInterpret();
    }
    timer->Reset();
  }
  if (GetBreakWork()) throw EBreakInterpret();
}

void TUniversalInterpret::SetBreakWork(bool v) {
  TInterpret::SetBreakWork(v);
  try {
    if (TInterpret* i = interpret_.get()) i->SetBreakWork(true);
  } catch (...) {
    // The drawing stops at this interpret's own check.
  }
}

void TUniversalInterpret::BeforeRun() {
  ForgetClassInterprets();
  if (TInterpretScript* s = script_.get()) s->StartInterprets(GetDevice());
  GetTimer()->Reset();
  Counter = 0;
}

void TUniversalInterpret::AfterRun() {
  ForgetClassInterprets();
  if (TInterpretScript* s = script_.get()) s->FinishInterprets();
  PostToOwners(this, MessageCode::WorkDone, nullptr);
}

bool TUniversalInterpret::RunPasses() {
  TInterpretScript* script = script_.get();
  if (!script) return true;
  const int32_t passes = script->GetPassesCount();
  for (int32_t i = 0; i < passes; ++i) {
    script = script_.get();
    if (!script) break;
    script->SetPass(i);
    ForgetClassInterprets();
    if (script->Error > 0) break;
    TInterpret::DoIt();
    // A failure ends only its own pass. A user's stop (or a restart, which
    // draws everything again) also ends the passes still to come: a user
    // who stops a slow drawing does not want the next layers of symbols
    // drawn over the half-finished map.
    if (LastRunBroken()) return false;
  }
  return true;
}

void TUniversalInterpret::DoIt() {
  // Window messages run while drawing; a redraw they ask for must not start
  // a second drawing inside this one.
  if (running_ || GetBusy()) return;
  running_ = true;
  TDevice* target = GetDevice();
  try {
    if (!tile_) {
      RunPasses();
    } else {
      TTileDevice* band = GetTileDevice();
      int32_t n = 1;
      band->PrepareTiles(target);
      SwapDevice(band);
      const int32_t count = band->GetTileCount();
      if (count > 1) {
        StartProgress("Interpretace Bitmapových Dlaždic", 0, 0);
        ProgressText("Inicializace....");
      }
      while (!band->GetDone()) {
        if (count > 1)
          ProgressText("Interpretace " + std::to_string(n) + ". dlaždice z " + std::to_string(count));
        band->BeginDrawing();
        const bool whole = RunPasses();
        band->EndDrawing();
        if (!whole) break;
        band->NextTile();
        ++n;
      }
    }
  } catch (...) {
    // Nothing raised while drawing leaves the interpret.
  }
  if (tile_) {
    SwapDevice(target);
    EndProgress();
  }
  running_ = false;
}

void TUniversalInterpret::ReView(TFenraMessage*& msg, bool& handled) {
  handled = true;
  MessagePump().ProcessMessages();
  if (running_ || GetBusy()) return;
  TDevice* d = GetDevice();
  const bool whole = !msg || !msg->GetData();
  try {
    if (whole && d) d->BeginDrawing();
    TInterpret::ReView(msg, handled);
    if (TDevice* after = GetDevice()) after->EndDrawing();
  } catch (...) {
    // A device without a drawing bracket draws as it is.
  }
}

void TUniversalInterpret::KillReView(TFenraMessage*& msg, bool& handled) {
  handled = true;
  MessagePump().ProcessMessages();
  if (running_ || GetBusy() || !msg) return;
  auto* e = dynamic_cast<TRectEntity*>(msg->GetData());
  TDevice* d = GetDevice();
  TPageProjection* p = d ? d->GetProjection() : nullptr;
  T_Page* page = d ? d->GetPage() : nullptr;
  if (!e || !p || !page) return;
  TRectRec r{e->GetMinX() - 10, e->GetMinY() - 10, e->GetMaxX() + 10, e->GetMaxY() + 10};
  TRectRec v;
  p->GetDrawModelRect(v);
  r.MinX = std::max(r.MinX, v.MinX);
  r.MinY = std::max(r.MinY, v.MinY);
  r.MaxX = std::min(r.MaxX, v.MaxX);
  r.MaxY = std::min(r.MaxY, v.MaxY);
  // An element wholly off the page leaves nothing to redraw.
  if (!(r.MinX < r.MaxX) || !(r.MinY < r.MaxY)) return;
  p->SetDrawRectFromModel(r);
  page->UseDrawRect = true;
  try {
    if (!GetNoResetReviewByELement()) d->BeginDrawing();
    msg->SetData(nullptr);
    TInterpret::ReView(msg, handled);
  } catch (...) {
    // The page is given back whole below.
  }
  page->UseDrawRect = false;
  page->SetDrawRect(page->PageRect);
  try {
    d->EndDrawing();
  } catch (...) {
    // The view has been drawn; a device that cannot end its drawing keeps
    // what it has.
  }
}

void RegisterUniversalModule() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TUniversalInterpret::StaticClass());
}

}  // namespace sulka
