#include "forestmodel/builders/modelfromlayer.h"

#include <exception>

#include "core/base/numtext.h"
#include "core/base/strutil.h"
#include "core/base/text.h"
#include "core/elements/attributes.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/message.h"
#include "core/elements/messagecodes.h"
#include "core/elements/propertytext.h"
#include "core/elements/valueelements.h"
#include "core/tools/world.h"
#include "exchange/registers.h"
#include "geometry/features.h"
#include "geometry/rectentity.h"
#include "platform/ui.h"
#include "render/models/modelbuilder.h"
#include "render/models/modelscript.h"

namespace sulka {

namespace {
constexpr const char* kUnit = "T_CreateModelFromLayer";

// The names the layers get by what their first element is.
struct LayerName {
  const char* name;
  const ElementClass& (*cls)();
};
const LayerName kLayerNames[] = {
    {"ARE", &TAreaCollection::StaticClass},
    {"LIN", &TPolyLineCollection::StaticClass},
    {"PNT", &TPointCollection::StaticClass},
    {"TXT", &TTextCollection::StaticClass},
};

std::string Describe(const TElement* e) {
  if (!e) return "?";
  const std::string name = e->GetName();
  return name.empty() ? e->ClassName() : e->ClassName() + " " + name;
}

}  // namespace

// ---------------------------------------------------------------------------
// Where transfers may write

bool IsTransferWritable(const PropInfo& p) {
  // A write-only property is a command, an object one would take any
  // element by its handle: values from outside data go to neither.
  if (!p.CanRead() || !p.CanWrite()) return false;
  switch (p.Kind) {
    case tkInteger: case tkChar: case tkEnumeration: case tkFloat: case tkInt64:
    case tkString: case tkLString: case tkWString: return true;
    default: return false;
  }
}

void BuildLog::Add(const std::string& what, const std::string& example, bool note) {
  auto [it, added] = entries_.try_emplace(what);
  if (added) order_.push_back(what);
  Entry& e = it->second;
  e.note = note;
  ++e.count;
  if (e.examples.size() < kExamples) e.examples.push_back(example);
}

size_t BuildLog::Count(const std::string& what) const {
  auto it = entries_.find(what);
  return it == entries_.end() ? 0 : it->second.count;
}

void BuildLog::Flush(std::string_view prefix, TElement* sender) {
  for (const std::string& what : order_) {
    const Entry& e = entries_[what];
    std::string text = std::string(prefix) + ": " + what + " (" + IntToStr(static_cast<int64_t>(e.count)) + "×";
    if (!e.examples.empty()) {
      text += ", např. ";
      for (size_t i = 0; i < e.examples.size(); ++i) text += (i ? ", " : "") + e.examples[i];
      if (e.count > e.examples.size()) text += ", …";
    }
    text += ")";
    if (e.note)
      PostText(sender, MessageCode::ProtocolText, text);
    else
      Report(text, MsgKind::Warning);
  }
  order_.clear();
  entries_.clear();
}

// ---------------------------------------------------------------------------
// TCreateModelFromLayer

SULKA_DEFINE_CLASS(TCreateModelFromLayer, kUnit) {
  using C = TCreateModelFromLayer;
  b.String<&C::Comment, &C::Comment>("Comment");
  b.String<&C::Directory, &C::Directory>("Directory");
  b.Object<TStringListElement, &C::GetDataModel, &C::SetDataModel>("DataModel").Never();
  b.Object<TEntity, &C::GetLinesLayer, &C::SetLinesLayer>("LinesLayer").Never();
  b.Object<TEntity, &C::GetAreasLayer, &C::SetAreasLayer>("AreasLayer").Never();
  b.Object<TEntity, &C::GetPointsLayer, &C::SetPointsLayer>("PointsLayer").Never();
  b.Object<TEntity, &C::GetTextsLayer, &C::SetTextsLayer>("TextsLayer").Never();
  b.Object<TStringListElement, &C::GetTransferModel>("TransferModel").Never();
  b.Object<TStringListElement, &C::GetLineTransferModel>("LineTransferModel").Never();
  b.Object<TStringListElement, &C::GetAreaTransferModel>("AreaTransferModel").Never();
  b.Object<TStringListElement, &C::GetPointTransferModel>("PointTransferModel").Never();
  b.Boolean<&C::GetNoTransferModel>("NoTransferModel").Never();
  b.Boolean<&C::GetNoLineTransferModel>("NoLineTransferModel").Never();
  b.Boolean<&C::GetNoAreaTransferModel>("NoAreaTransferModel").Never();
  b.Boolean<&C::GetNoPointTransferModel>("NoPointTransferModel").Never();
  b.Boolean<&C::FreeRegisterIfPossible, &C::FreeRegisterIfPossible>("FreeRegisterIfPossible");
  b.Float<&C::FilterMinX, &C::FilterMinX>("FilterMinX");
  b.Float<&C::FilterMinY, &C::FilterMinY>("FilterMinY");
  b.Float<&C::FilterMaxX, &C::FilterMaxX>("FilterMaxX");
  b.Float<&C::FilterMaxY, &C::FilterMaxY>("FilterMaxY");
  b.Boolean<&C::UseRectFilter, &C::UseRectFilter>("UseRectFilter");
}

bool TCreateModelFromLayer::IsEmptyList(const TStringListElement* list) { return !list || list->GetCount() == 0; }

TStringListElement* TCreateModelFromLayer::TransferList(ElementRef<TStringListElement>& field, const char* name) {
  if (TStringListElement* list = field.get()) return list;
  auto* list = new TStringListElement();
  if (name) list->SetName(name);
  SetNextElement(list);
  field = list;
  return list;
}

TStringListElement* TCreateModelFromLayer::GetTransferModel() { return TransferList(transfer_, nullptr); }
TStringListElement* TCreateModelFromLayer::GetLineTransferModel() {
  return TransferList(lineTransfer_, "LineTransferModel");
}
TStringListElement* TCreateModelFromLayer::GetAreaTransferModel() {
  return TransferList(areaTransfer_, "AreaTransferModel");
}
TStringListElement* TCreateModelFromLayer::GetPointTransferModel() {
  return TransferList(pointTransfer_, "PointTransferModel");
}

TModelScript* TCreateModelFromLayer::GetModelScript() const { return modelScript_.get(); }
TRectEntity* TCreateModelFromLayer::GetLayerModel() const { return layerModel_.get(); }

void TCreateModelFromLayer::SetModelScript(TModelScript* script) {
  TModelScript* old = modelScript_.get();
  AssignChild(this, old, script);
  modelScript_ = script;
}

void TCreateModelFromLayer::SetLayerModel(TRectEntity* model) {
  TRectEntity* old = layerModel_.get();
  AssignChild(this, old, model);
  layerModel_ = model;
}

void TCreateModelFromLayer::Destroying() {
  if (GetInProgress()) EndProgress();
  TTool::Destroying();
}

void TCreateModelFromLayer::Tell(std::string_view text) { Report(Comment + std::string(text), MsgKind::Information); }

void TCreateModelFromLayer::Step(int index) {
  if (index % kProgressStep != 0) return;
  SetProgress(index);
  MessagePump().ProcessMessages();
}

void TCreateModelFromLayer::LoopMaximum(int count) {
  if (count > kProgressStep) SetProgressMax(count - 1);
}

void TCreateModelFromLayer::DoIt() {
  // The progress and the gathered reports end with the run, whatever ends it.
  struct EndOfRun {
    TCreateModelFromLayer* tool;
    ~EndOfRun() {
      tool->log_.Flush(tool->Comment, tool);
      tool->EndProgress();
    }
  };
  ReportScope reports;
  EndOfRun end{this};
  StartProgress(Comment, 0, 0);
  ProgressText("čtení dat...");
  MessagePump().ProcessMessages();
  LoadDataModel();
  if (Error > 0) return;
  BuildLayers();
  if (Error > 0) return;
  ProgressText("přenos do modelu...");
  MessagePump().ProcessMessages();
  TransferToModel();
  if (FreeRegisterIfPossible) FreeSourceRegister();
}

void TCreateModelFromLayer::LoadDataModel() {
  Error = 1;
  TStringListElement* list = GetDataModel();
  if (!list) return;
  Owned<TModelScriptCreator> creator(new TModelScriptCreator());
  creator->SetInput(list);
  creator->DataDirectory = Directory;
  creator->DoIt();
  TElement* out = creator->GetOutput();
  SetModelScript(out ? out->As<TModelScript>() : nullptr);
  if (out && !out->Is<TModelScript>()) out->Free();
  Error = 0;
}

void TCreateModelFromLayer::BuildLayers() {
  Error = 1;
  TModelScript* script = GetModelScript();
  if (!script) return;
  TRectEntity* layers = GetLayerModel();
  if (layers)
    layers->FreeAll();
  else {
    layers = new TRectEntity();
    SetLayerModel(layers);
  }
  {
    Owned<TModelByScriptCreator> builder(new TModelByScriptCreator());
    builder->SetInput(script);
    builder->SetOutput(layers);
    if (UseRectFilter) {
      builder->MinX = FilterMinX;
      builder->MinY = FilterMinY;
      builder->MaxX = FilterMaxX;
      builder->MaxY = FilterMaxY;
      builder->CutLayer = true;
    }
    builder->DoIt();
  }
  for (TElement* layer : layers->Children()) {
    TEntity* entity = layer ? layer->AsEntity() : nullptr;
    if (!entity || entity->IsEmpty()) continue;
    TElement* first = entity->GetElement(0);
    for (const LayerName& n : kLayerNames)
      if (first && first->InheritsFrom(n.cls())) {
        layer->SetName(n.name);
        break;
      }
  }
  Error = 0;
}

TGeometryElementCollection* TCreateModelFromLayer::LayerCollection(std::string_view name,
                                                                   const ElementClass& cls) const {
  TRectEntity* layers = GetLayerModel();
  TElement* layer = layers ? layers->FindElementByName(name) : nullptr;
  TEntity* entity = layer ? layer->AsEntity() : nullptr;
  if (!entity || entity->IsEmpty()) return nullptr;
  TElement* first = entity->GetElement(0);
  return first && first->InheritsFrom(cls) ? static_cast<TGeometryElementCollection*>(first) : nullptr;
}

std::string FeatureLabel(const TElement* e) {
  auto* r = e ? e->As<TRectEntity>() : nullptr;
  if (!r) return e ? e->ClassName() : std::string("?");
  auto* f = e->As<TGeometryElement>();
  std::string text = f && f->GetSpaceID() >= 0
                         ? "č. " + IntToStr(f->GetSpaceID())
                         : "[" + FloatToStr(r->GetAbsRefX()) + "; " + FloatToStr(r->GetAbsRefY()) + "]";
  if (f && f->GetGroup() >= 0) text += " (druh " + IntToStr(f->GetGroup()) + ")";
  return text;
}

std::string TCreateModelFromLayer::ItemName(const TStringListElement* list, int i) {
  TElement* e = list ? list->GetElement(i) : nullptr;
  return e && e->IsNameStored() ? e->GetName() : std::string();
}

bool TCreateModelFromLayer::HasFeatures() const {
  TRectEntity* layers = GetLayerModel();
  if (!layers) return false;
  // A layer whose sources gave nothing (outside the window, unreadable)
  // is there all the same, empty.
  for (TElement* layer : layers->Children()) {
    TEntity* entity = layer ? layer->AsEntity() : nullptr;
    TEntity* first = entity && !entity->IsEmpty() ? entity->GetElement(0)->AsEntity() : nullptr;
    if (first && !first->IsEmpty()) return true;
  }
  return false;
}

void TCreateModelFromLayer::TransferToModel() {
  LogFlush flush{this};
  Error = 1;
  TRectEntity* layers = GetLayerModel();
  if (!layers || !HasFeatures()) {
    PostText(this, MessageCode::ProtocolText, Comment + ": Nebyla nalezena žádná data která by stála za import");
    return;
  }
  struct Kind {
    const char* layer;
    const ElementClass& cls;
    TEntity* target;
    TStringListElement* model;
    const char* missing;
  };
  const Kind kinds[] = {
      {"LIN", TPolyLineCollection::StaticClass(), GetLinesLayer(), lineTransfer_.get(),
       ": Není nastavena entita pro linie"},
      {"ARE", TAreaCollection::StaticClass(), GetAreasLayer(), areaTransfer_.get(),
       ": Není nastavena entita pro plochy"},
      {"PNT", TPointCollection::StaticClass(), GetPointsLayer(), pointTransfer_.get(),
       ": Není nastavena entita pro body"},
  };
  for (const Kind& k : kinds) {
    TGeometryElementCollection* source = LayerCollection(k.layer, k.cls);
    if (!source) continue;
    if (!k.target) {
      Tell(k.missing);
      continue;
    }
    TransferFeatures(source, k.target, k.model);
  }
  if (TGeometryElementCollection* texts = LayerCollection("TXT", TTextCollection::StaticClass())) {
    TEntity* target = GetTextsLayer();
    if (!target) {
      Tell(": Není nastavena entita pro texty");
    } else {
      for (TElement* e : texts->Children()) target->SetNextElement(e);
      if (auto* rect = target->As<TRectEntity>()) rect->RecalculateBounds();
    }
  }
  Error = 0;
}

void TCreateModelFromLayer::AddToTarget(TEntity* target, TElement* e) {
  if (auto* rect = target->As<TRectEntity>())
    rect->AddElement(e);
  else
    target->SetNextElement(e);
}

void TCreateModelFromLayer::TransferFeatures(TGeometryElementCollection* source, TEntity* target,
                                             TStringListElement* model) {
  if (!source || !target || target == source) return;
  if (IsEmptyList(model)) {
    for (TElement* e : source->Children()) target->SetNextElement(e);
    if (auto* rect = target->As<TRectEntity>()) rect->RecalculateBounds();
    return;
  }
  const int count = source->GetCount();
  if (count > kProgressStep) {
    LoopMaximum(count);
    MessagePump().ProcessMessages();
  }
  // Window messages run between steps and may free what the loop works on:
  // after each step the containers are looked up again.
  ElementRef<TGeometryElementCollection> sourceRef(source);
  ElementRef<TEntity> targetRef(target);
  ElementRef<TStringListElement> modelRef(model);
  for (int i = 0; i < count; ++i) {
    if (i % kProgressStep == 0) {
      Step(i);
      source = sourceRef.get();
      target = targetRef.get();
      model = modelRef.get();
      if (!source || !target || !model) return;
    }
    if (i >= source->GetCount()) break;
    TElement* e = source->Children()[static_cast<size_t>(i)];
    if (!e) continue;
    ApplyBaseItems(e, model);
    AddToTarget(target, e);
  }
}

bool TCreateModelFromLayer::WriteToBag(TElement* target, std::string_view name, std::string_view text) {
  auto* feature = target ? target->As<TPropertyGeometryElement>() : nullptr;
  if (!feature) return false;
  TDynamicProperties* bag = feature->GetProperties();
  if (!bag) {
    bag = new TDynamicProperties();
    feature->SetProperties(bag);
  }
  bag->SetPropertyText(name, text);
  return true;
}

bool TCreateModelFromLayer::WriteTransferred(TElement* target, std::string_view name, std::string_view text,
                                             const std::string& example) {
  if (!target || name.empty()) return false;
  if (const PropInfo* p = target->ClassType().FindProp(name)) {
    if (!IsTransferWritable(*p)) {
      log_.Add("přenos nezapisuje do vlastnosti " + p->Name + " třídy " + target->ClassName() +
                   " (není to prostá hodnota)",
               example.empty() ? Describe(target) : example);
      return false;
    }
    SetPropText(target, p, text);
    return true;
  }
  if (WriteToBag(target, name, text)) return true;
  log_.Add("přenos nemá kam zapsat " + std::string(name) + " u třídy " + target->ClassName(),
           example.empty() ? Describe(target) : example);
  return false;
}

void TCreateModelFromLayer::ApplyBaseItems(TElement* feature, TStringListElement* model) {
  const bool hasBag = feature->Is<TPropertyGeometryElement>();
  for (int i = 0; i < model->GetCount(); ++i) {
    const std::string name = ItemName(model, i);
    const std::string value = model->GetValue(i);
    // An item without a name says nothing to do.
    if (name.empty()) continue;
    if (SameTextAscii(name, "DYNAMIC")) {
      if (hasBag && !value.empty()) WriteToBag(feature, value, feature->GetPropertyText(value));
    } else if (name[0] == '@') {
      if (hasBag && name.size() > 1 && !value.empty())
        WriteToBag(feature, value, feature->GetPropertyText(std::string_view(name).substr(1)));
    } else if (!value.empty()) {
      WriteTransferred(feature, value, feature->GetPropertyText(name));
    }
  }
}

bool TCreateModelFromLayer::HandOnLines() {
  TGeometryElementCollection* lines = LayerCollection("LIN", TPolyLineCollection::StaticClass());
  if (!lines) return false;
  TEntity* target = GetLinesLayer();
  if (!target) {
    Tell(": Není nastavena entita pro linie");
  } else if (GetNoLineTransferModel()) {
    if (target != lines) {
      for (TElement* e : lines->Children()) target->SetNextElement(e);
      if (auto* rect = target->As<TRectEntity>()) rect->RecalculateBounds();
    }
  } else {
    const int count = lines->GetCount();
    LoopMaximum(count);
    // Window messages run between steps and may free what the loop uses.
    ElementRef<TGeometryElementCollection> linesRef(lines);
    ElementRef<TEntity> targetRef(target);
    ElementRef<TStringListElement> modelRef(GetLineTransferModel());
    for (int i = 0; i < count; ++i) {
      if (i % kProgressStep == 0) Step(i);
      lines = linesRef.get();
      target = targetRef.get();
      TStringListElement* model = modelRef.get();
      if (!lines || !target || !model) return true;
      if (i >= lines->GetCount()) break;
      TElement* line = lines->Children()[static_cast<size_t>(i)];
      if (!line) continue;
      for (int j = 0; j < model->GetCount(); ++j) {
        const std::string name = ItemName(model, j);
        const std::string value = model->GetValue(j);
        if (!name.empty() && !value.empty()) WriteTransferred(line, value, line->GetPropertyText(name));
      }
      if (target != lines && !line->IsOwnedBy(target)) AddToTarget(target, line);
    }
  }
  SetProgress(0);
  MessagePump().ProcessMessages();
  return true;
}

void TCreateModelFromLayer::PlainTransfer(TElement* source, TElement* target, const std::string& example) {
  if (GetNoTransferModel() || !source || !target) return;
  TStringListElement* model = GetTransferModel();
  for (int i = 0; i < model->GetCount(); ++i) {
    const std::string name = ItemName(model, i);
    const std::string value = model->GetValue(i);
    // No item name has a meaning of its own here; an item without a name
    // or a value says nothing to do.
    if (!name.empty() && !value.empty()) WriteTransferred(target, value, source->GetPropertyText(name), example);
  }
}

void TCreateModelFromLayer::FreeSourceRegister() {
  if (TRegister* reg = FindObjectModelRegister(false)) reg->Free();
}

void RegisterModelFromLayerModule() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TCreateModelFromLayer::StaticClass());
}

}  // namespace sulka
