/*
 * Builds a drawable model from an expanded model script and keeps sets of scripts that are built
 * on demand. TModelByScriptCreator::DoIt walks the layers, reads each path through the reader
 * registry and collects the results in model_, which is set only while it runs.
 * TModelScriptToDynamicModel regroups a script by folder into a TDynamicModel, which in turn uses
 * the creator to build the script whose index is asked for. The scripts must have their paths
 * expanded beforehand, since layers other than ELEMENT are built from their path list alone.
 */
#include "render/models/modelbuilder.h"

#include <array>
#include <exception>
#include <vector>

#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/valueelements.h"
#include "core/base/text.h"
#include "exchange/shape/shapefile.h"
#include "geometry/features.h"
#include "platform/ui.h"
#include "render/drawing/interpret.h"
#include "render/drawing/interpretscript.h"
#include "render/models/modelscript.h"

namespace sulka {

namespace {
constexpr const char* kUnit = "T_ModelByScript";

// Also cuts after a colon, so "C:roads.shp" gives "roads.shp" just as "data\roads.shp" does.
std::string FileNamePart(const std::string& path) {
  const size_t sep = path.find_last_of("\\/:");
  return sep == std::string::npos ? path : path.substr(sep + 1);
}

}  // namespace

SULKA_DEFINE_CLASS(TModelByScriptCreator, kUnit) {
  b.Float<&TModelByScriptCreator::MinX, &TModelByScriptCreator::MinX>("MinX");
  b.Float<&TModelByScriptCreator::MinY, &TModelByScriptCreator::MinY>("MinY");
  b.Float<&TModelByScriptCreator::MaxX, &TModelByScriptCreator::MaxX>("MaxX");
  b.Float<&TModelByScriptCreator::MaxY, &TModelByScriptCreator::MaxY>("MaxY");
  // The delta setters move both edges and so keep the size: 100 to 150 with DeltaX 10 becomes 110
  // to 160.
  b.Float<nullptr, &TModelByScriptCreator::SetDeltaX>("DeltaX");
  b.Float<nullptr, &TModelByScriptCreator::SetDeltaY>("DeltaY");
  // Width and Height are counted from the current minimum, so MinX and MinY must be set first:
  // MinX 100 and Width 50 give MaxX 150, but a later change of MinX leaves MaxX at 150.
  b.Float<nullptr, &TModelByScriptCreator::SetWidth>("Width");
  b.Float<nullptr, &TModelByScriptCreator::SetHeight>("Height");
  b.Float<&TModelByScriptCreator::GetCenterX>("CenterX");
  b.Float<&TModelByScriptCreator::GetCenterY>("CenterY");
  b.Boolean<&TModelByScriptCreator::CutLayer, &TModelByScriptCreator::CutLayer>("CutLayer");
  b.Boolean<&TModelByScriptCreator::Compatibility30, &TModelByScriptCreator::Compatibility30>("Compatibility30");
}

SULKA_DEFINE_CLASS(TDynamicModel, kUnit) {
  b.Object<TElement, &TDynamicModel::GetActualModel, &TDynamicModel::SetActualModel>("ActualModel").Never();
  b.Integer<&TDynamicModel::GetActualIndex, &TDynamicModel::SetActualIndex>("ActualIndex").Never();
  b.Boolean<&TDynamicModel::Active, &TDynamicModel::Active>("Active");
}

SULKA_DEFINE_CLASS(TModelScriptToDynamicModel, kUnit) {}

bool IsScriptCreatableClass(const ElementClass& cls) {
  return cls.InheritsFrom(TInterpret::StaticClass()) || cls.InheritsFrom(TInterpretLayer::StaticClass()) ||
         cls.InheritsFrom(TInterpretContainer::StaticClass()) ||
         cls.InheritsFrom(TGeometryElementCollection::StaticClass());
}

// Ignores null, so results of failed reads and refused classes can be passed straight in.
void TModelByScriptCreator::AddToModel(TElement* e) {
  if (!e || !model_) return;
  if (e->Is<TRectEntity>())
    model_->AddElement(e);
  else
    model_->SetNextElement(e);
}

TElement* TModelByScriptCreator::CreateElement(const std::string& className, const TPropertyList* options) {
  const ElementClass* cls = FindElementClass(className);
  // Scripts may leave out the leading "T": "Foo" is tried as written and then as "TFoo".
  if (!cls) cls = FindElementClass("T" + className);
  if (!cls) {
    Report("Neregistrovaný element: " + className);
    return nullptr;
  }
  // The check uses the class actually found and comes before anything is constructed, so both
  // spellings pass through it and a refused class never gets an instance here.
  if (!IsScriptCreatableClass(*cls)) {
    Report("Model nesmí vytvářet element třídy " + cls->Name);
    return nullptr;
  }
  // Held by an owner while the options are set, so an exception there does not leak the element.
  Owned<TElement> e = CreateElementByName(cls->Name);
  SetScriptOptions(e.get(), options);
  return e.release();
}

TElement* TModelByScriptCreator::CreateSource(const std::string& kind, const std::string& path,
                                              const TPropertyList* options) {
  if (kind == "ELEMENT") return CreateElement(path, options);
  ReadRequest request;
  request.Kind = kind;
  request.Path = path;
  request.Options = options;
  // Without a box of positive size the request carries no window at all, rather than an empty one.
  if (HasWindow()) request.Window = std::array<double, 4>{MinX, MinY, MaxX, MaxY};
  request.CutToWindow = CutLayer;
  request.OnNewObject = OnNewObject;
  ReadResult read = Readers().Open(request);
  // A problem does not rule out a result: it is reported, and whatever element came with it is
  // still returned.
  if (!read.Problem.empty()) Report("Model: " + read.Problem);
  return read.Element.release();
}

void TModelByScriptCreator::BuildLayer(TLayerScript* layer) {
  const std::string kind = layer->GetKind();
  TPropertyList* options = layer->GetOptions();
  if (kind == "ELEMENT") {
    // For ELEMENT the description is a class name, not a path, and the path list is not consulted.
    AddToModel(CreateElement(layer->Description, options));
    return;
  }
  const int32_t transparency = options ? options->GetIntegerByName("@TRANSPARENCY") : 0;
  const int32_t color = options ? options->GetIntegerByName("@COLOR") : 0;
  // Layers are wrapped unless Compatibility30 is on and the transparency is 0. With
  // Compatibility30 and a transparency of 40 the wrapper is still needed, because it is what
  // carries the transparency.
  const bool wrap = !Compatibility30 || transparency != 0;
  TInterpretLayer* target = nullptr;
  for (const std::string& path : layer->PathList()) {
    TElement* source = nullptr;
    // Caught per path, so one unreadable file is reported and the layer's other files are still
    // read.
    try {
      source = CreateSource(kind, path, options);
    } catch (const std::exception& ex) {
      Report("Model: " + path + ": " + ex.what());
    }
    if (!wrap) {
      AddToModel(source);
      continue;
    }
    // Created before the source is tested: a layer whose files all failed still appears as an
    // empty, named layer, while a layer without paths adds nothing.
    if (!target) target = new TInterpretLayer();
    if (!source) continue;
    if (source->Is<TRectEntity>())
      target->AddElement(source);
    else
      target->SetNextElement(source);
  }
  if (!target) return;
  target->SetName(FileNamePart(layer->Description));
  // The whole description is kept as the path, while the name is only its last part;
  // OtherSystemOfLayer later reads this path to find the coordinate system.
  target->Path = layer->Description;
  target->LayerType = kind;
  target->SetTransparency(transparency);
  target->SetColor(color);
  AddToModel(target);
}

void TModelByScriptCreator::DoIt() {
  TElement* in = GetInput();
  if (!in || !in->Is<TModelScript>()) return;
  auto* script = static_cast<TModelScript*>(in);
  TElement* out = GetOutput();
  // An output that is already a TRectEntity is reused, so running again adds to the same model;
  // otherwise a new one is made.
  model_ = (out && out->Is<TRectEntity>()) ? static_cast<TRectEntity*>(out) : new TRectEntity();
  {
    ReportScope reports;
    for (int i = 0; i < script->GetCount(); ++i)
      if (TLayerScript* layer = script->Layer(i)) BuildLayer(layer);
  }
  SetOutput(model_);
  model_ = nullptr;
}

// ---------------------------------------------------------------------------
// Dynamic models

void TDynamicModel::SetActualModel(TElement* model) {
  TElement* old = model_.get();
  if (old == model) return;
  model_ = model;
  if (old) old->Free();
}

// Goes from one model to the next by freeing first and building second, so both are not held at
// once. The same index returns early and does not rebuild. An index out of range, or one whose
// element is not a script, is remembered but leaves no model.
void TDynamicModel::SetActualIndex(int32_t index) {
  if (index == index_) return;
  SetActualModel(nullptr);
  TElement* e = (index >= 0 && index < GetCount()) ? GetElement(index) : nullptr;
  if (e && e->Is<TModelScript>()) {
    // The builder runs with its defaults, so the readers get no window and the layers are wrapped.
    Owned<TModelByScriptCreator> builder(new TModelByScriptCreator());
    builder->SetInput(e);
    builder->DoIt();
    SetActualModel(builder->GetOutput());
  }
  index_ = index;
}

// While active, a model returned earlier is freed as soon as another index is asked for, so
// callers must not keep the pointer across calls.
TElement* TDynamicModel::Item(int index) {
  if (Active) {
    SetActualIndex(index);
    return GetActualModel();
  }
  return (index >= 0 && index < GetCount()) ? GetElement(index) : nullptr;
}

// Compares names exactly, letter case included, so the folders "Data\" and "data\" count as two.
TModelScript* TDynamicModel::FindScript(std::string_view name) const {
  for (int i = 0; i < GetCount(); ++i)
    if (auto* s = GetElement(i)->As<TModelScript>(); s && s->GetName() == name) return s;
  return nullptr;
}

void TDynamicModel::Destroying() {
  SetActualModel(nullptr);
  TOwnerEntity::Destroying();
}

void TModelScriptToDynamicModel::DoIt() {
  // The output is created before the input is checked, so an unsuitable input leaves an empty
  // dynamic model.
  if (!GetOutput()) SetOutput(new TDynamicModel());
  TElement* out = GetOutput();
  TElement* in = GetInput();
  if (!out || !out->Is<TDynamicModel>() || !in || !in->Is<TModelScript>()) return;
  auto* dynamic = static_cast<TDynamicModel*>(out);
  auto* script = static_cast<TModelScript*>(in);
  dynamic->Active = false;
  for (int i = 0; i < script->GetCount(); ++i) {
    TLayerScript* layer = script->Layer(i);
    if (!layer) continue;
    // Each path becomes a layer of its own in its folder's script. One layer with "a\x.shp",
    // "b\y.shp" and "a\z.shp" gives script "a\" two layers and script "b\" one; paths without a
    // folder go to the script with the empty name.
    for (const std::string& path : layer->PathList()) {
      const size_t sep = path.find_last_of("\\/");
      std::string dir = sep == std::string::npos ? std::string() : path.substr(0, sep + 1);
      TModelScript* target = dynamic->FindScript(dir);
      if (!target) {
        target = new TModelScript();
        target->SetName(dir);
        dynamic->SetNextElement(target);
      }
      TLayerScript* part = target->AddLayer(layer->GetKind(), layer->Description);
      // A path element sits in one container only: the part gets its own.
      part->SetNextElement(TPathElement::CreateNamed("PATH", path));
      // The parts refer to one option list instead of copies, so changing it through one part
      // shows in the others.
      part->ShareOptions(layer->GetOptions());
    }
  }
}

std::optional<NamedCoordinateSystem> OtherSystemOfLayer(TElement* layer) {
  if (!layer) return std::nullopt;
  std::string file;
  // An interpret layer is judged by its path alone; its name is not tried when the path is empty.
  if (auto* l = layer->As<TInterpretLayer>())
    file = l->Path;
  else if (const std::string name = layer->GetName(); AsciiUpperCase(name).ends_with(".SHP"))
    file = name;
  if (file.empty()) return std::nullopt;
  std::optional<NamedCoordinateSystem> system = LayerFileSystem(file);
  if (!system || system->Name.empty() || system->Type == 1) return std::nullopt;
  return system;
}

void RegisterModelBuilderModule() {
  static bool done = false;
  if (done) return;
  done = true;
  for (const ElementClass* c : {&TModelByScriptCreator::StaticClass(), &TDynamicModel::StaticClass(),
                                &TModelScriptToDynamicModel::StaticClass()})
    RegisterElementClass(*c);
}

}  // namespace sulka
