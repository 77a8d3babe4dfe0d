#include "render/models/modelbuilder.h"

#include <array>
#include <exception>
#include <filesystem>
#include <optional>
#include <vector>

#include "core/base/paths.h"
#include "core/base/text.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/propertytext.h"
#include "core/elements/valueelements.h"
#include "core/files/filesystem.h"
#include "exchange/blockreader.h"
#include "exchange/dbtable.h"
#include "exchange/rasters.h"
#include "exchange/shapefile.h"
#include "geometry/features.h"
#include "platform/ui.h"
#include "render/drawing/interpret.h"
#include "render/drawing/interpretscript.h"
#include "render/models/modelscript.h"

namespace sulka {

namespace {
constexpr const char* kUnit = "T_ModelByScript";
namespace fs = std::filesystem;

std::string UpperExtension(const std::string& path) {
  std::string p = path;
  RemoveBackslash(p);
  const size_t sep = p.find_last_of("\\/");
  const size_t dot = p.rfind('.');
  if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) return {};
  return AsciiUpperCase(p.substr(dot));
}

std::string FileNamePart(const std::string& path) {
  const size_t sep = path.find_last_of("\\/:");
  return sep == std::string::npos ? path : path.substr(sep + 1);
}

std::string WithoutAt(const std::string& name) { return (!name.empty() && name[0] == '@') ? name.substr(1) : name; }

// Options as the block reader takes them: "@Name=value", only settable ones.
std::vector<std::string> AtItems(const TElement* reader, const TPropertyList* options) {
  std::vector<std::string> items;
  if (!options) return items;
  for (int i = 0; i < options->GetCount(); ++i) {
    const std::string name = options->GetItemName(i);
    if (name.empty() || name[0] != '@') continue;
    if (IsScriptSettableProperty(reader, WithoutAt(name))) items.push_back(name + "=" + options->GetValue(i));
  }
  return items;
}
}  // namespace

SULKA_DEFINE_CLASS(TModelByScriptCreator, kUnit) {
  b.Float<&TModelByScriptCreator::MinX, &TModelByScriptCreator::MinX>("MinX");
  b.Float<&TModelByScriptCreator::MinY, &TModelByScriptCreator::MinY>("MinY");
  b.Float<&TModelByScriptCreator::MaxX, &TModelByScriptCreator::MaxX>("MaxX");
  b.Float<&TModelByScriptCreator::MaxY, &TModelByScriptCreator::MaxY>("MaxY");
  b.Float<nullptr, &TModelByScriptCreator::SetDeltaX>("DeltaX");
  b.Float<nullptr, &TModelByScriptCreator::SetDeltaY>("DeltaY");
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

bool IsScriptSettableProperty(const TElement* e, std::string_view name) {
  if (!e || name.empty()) return false;
  const PropInfo* p = e->ClassType().FindProp(name);
  // Plain values only; a write-only property is an action, an object one
  // would hand the script any element.
  if (!p || !p->CanRead() || !p->CanWrite()) return false;
  switch (p->Kind) {
    case tkInteger: case tkChar: case tkEnumeration: case tkFloat: case tkSet: case tkInt64:
    case tkString: case tkLString: case tkWString: break;
    default: return false;
  }
  const std::string upper = AsciiUpperCase(name);
  for (std::string_view word : {"FILE", "DIR", "FOLDER", "PATH", "BLOCK", "SAVE", "LOAD"})
    if (upper.find(word) != std::string::npos) return false;
  return true;
}

void SetScriptOptions(TElement* e, const TPropertyList* options) {
  if (!e || !options) return;
  for (int i = 0; i < options->GetCount(); ++i) {
    const std::string name = WithoutAt(options->GetItemName(i));
    if (!IsScriptSettableProperty(e, name)) continue;
    try {
      SetPropTextByName(e, name, options->GetValue(i));
    } catch (const std::exception& ex) {
      Report(name + ": " + ex.what());
    }
  }
}

void TModelByScriptCreator::AddToModel(TElement* e) {
  if (!e || !model_) return;
  if (e->Is<TRectEntity>())
    model_->AddElement(e);
  else
    model_->SetNextElement(e);
}

TElement* TModelByScriptCreator::CreateElement(const std::string& className, const TPropertyList* options) {
  const ElementClass* cls = FindElementClass(className);
  if (!cls) cls = FindElementClass("T" + className);
  if (!cls) {
    Report("Neregistrovaný element: " + className);
    return nullptr;
  }
  if (!IsScriptCreatableClass(*cls)) {
    Report("Model nesmí vytvářet element třídy " + cls->Name);
    return nullptr;
  }
  Owned<TElement> e = CreateElementByName(cls->Name);
  SetScriptOptions(e.get(), options);
  return e.release();
}

TElement* TModelByScriptCreator::ReadBlock(const std::string& kind, const std::string& path,
                                           const TPropertyList* options) {
  const std::string dir = ResolvePath(path);
  if (HasWindow() && !BlockIntersectsRect(dir, MinX, MinY, MaxX, MaxY)) return nullptr;
  Owned<TMaveLBlokReader> reader(new TMaveLBlokReader());
  reader->SetBlockName(dir);
  if (options)
    for (int i = 0; i < options->GetCount(); ++i) {
      const std::string name = options->GetItemName(i);
      if (name.empty() || (name[0] != '!' && name[0] != '-')) continue;
      reader->SetKindFilter(KindFilter::FromItem(kind, name, options->GetValue(i)));
      break;
    }
  reader->SetAtProperties(AtItems(reader.get(), options));
  reader->OnNewObject = OnNewObject;
  if (HasWindow() && CutLayer) reader->SetCutRect(std::array<double, 4>{MinX, MinY, MaxX, MaxY});
  TElement* layer = nullptr;
  if (kind == "LIN") layer = reader->ReadLines();
  else if (kind == "PNT") layer = reader->ReadPoints();
  else if (kind == "ARE") layer = reader->ReadAreas();
  else if (kind == "TXT") layer = reader->ReadTexts();
  else if (kind == "LINSYM") layer = reader->ReadLineSymbols();
  if (layer) SetScriptOptions(layer, options);
  return layer;
}

TElement* TModelByScriptCreator::ReadShapefile(const std::string& kind, const std::string& path,
                                               const TPropertyList* options) {
  Owned<TShapeFileImport> reader(new TShapeFileImport());
  reader->SetFileName(ResolvePath(path));
  TElement* layer = nullptr;
  if (kind == "ARE") layer = reader->ReadAreas();
  else if (kind == "LIN") layer = reader->ReadLines();
  else if (kind == "PNT") layer = reader->ReadPoints();
  if (layer) SetScriptOptions(layer, options);
  return layer;
}

TElement* TModelByScriptCreator::CreateSource(const std::string& kind, const std::string& path,
                                              const TPropertyList* options) {
  if (kind == "RAS" && RastersOn()) {
    TRaster* raster = OpenRasterFile(path);
    if (!raster) {
      Report("Model: rastr " + path + " neexistuje");
      return nullptr;
    }
    // Kept with its error: the drawing names it in the protocol too.
    if (raster->Error > 0) Report("Model: rastr " + path + " nelze otevřít: " + raster->GetErrorText());
    if (options && options->FindItem("@COLOR")) raster->Color = options->GetIntegerByName("@COLOR");
    return raster;
  }
  // Rasters switched off are skipped on purpose.
  if (kind == "RAS") return nullptr;
  if (kind == "TAB") {
    auto* table = new TDBTableElement();
    table->SetFileName(path);
    if (table->Error == TFileBasedEntity::kNoFile || table->Error == TFileBasedEntity::kNoName)
      Report("Model: tabulka " + path + " neexistuje");
    else if (UpperExtension(path) != ".DBF")
      Report("Model: tabulky Paradox (" + UpperExtension(path) + ") Sulka nečte, jen dBASE (.DBF): " + path);
    return table;
  }
  if (kind == "FILE") {
    auto* file = new TFileElement();
    file->SetFileName(path);
    return file;
  }
  if (kind == "ELEMENT") return CreateElement(path, options);
  const std::string resolved = ResolvePath(path);
  std::error_code ec;
  const bool isDir = fs::is_directory(resolved, ec);
  const bool isFile = !isDir && fs::is_regular_file(resolved, ec);
  const std::string ext = UpperExtension(path);
  TElement* source = nullptr;
  if (isDir && ext == ".BLK") {
    if (HasWindow() && !BlockIntersectsRect(resolved, MinX, MinY, MaxX, MaxY)) return nullptr;
    source = ReadBlock(kind, path, options);
  } else if (isFile && ext == ".SHP") {
    source = ReadShapefile(kind, path, options);
  } else {
    Report("Model: cestu " + path + " nečte žádný čtecí modul (vrstva " + kind + ")");
    return nullptr;
  }
  if (!source) Report("Model: vrstvu " + kind + " se z " + path + " nepodařilo přečíst");
  return source;
}

void TModelByScriptCreator::BuildLayer(TLayerScript* layer) {
  const std::string kind = layer->GetKind();
  TPropertyList* options = layer->GetOptions();
  if (kind == "ELEMENT") {
    AddToModel(CreateElement(layer->Description, options));
    return;
  }
  const int32_t transparency = options ? options->GetIntegerByName("@TRANSPARENCY") : 0;
  const int32_t color = options ? options->GetIntegerByName("@COLOR") : 0;
  const bool wrap = !Compatibility30 || transparency != 0;
  TInterpretLayer* target = nullptr;
  for (const std::string& path : layer->PathList()) {
    TElement* source = nullptr;
    try {
      source = CreateSource(kind, path, options);
    } catch (const std::exception& ex) {
      Report("Model: " + path + ": " + ex.what());
    }
    if (!wrap) {
      AddToModel(source);
      continue;
    }
    if (!target) target = new TInterpretLayer();
    if (!source) continue;
    if (source->Is<TRectEntity>())
      target->AddElement(source);
    else
      target->SetNextElement(source);
  }
  if (!target) return;
  target->SetName(FileNamePart(layer->Description));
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

void TDynamicModel::SetActualIndex(int32_t index) {
  if (index == index_) return;
  SetActualModel(nullptr);
  TElement* e = (index >= 0 && index < GetCount()) ? GetElement(index) : nullptr;
  if (e && e->Is<TModelScript>()) {
    Owned<TModelByScriptCreator> builder(new TModelByScriptCreator());
    builder->SetInput(e);
    builder->DoIt();
    SetActualModel(builder->GetOutput());
  }
  index_ = index;
}

TElement* TDynamicModel::Item(int index) {
  if (Active) {
    SetActualIndex(index);
    return GetActualModel();
  }
  return (index >= 0 && index < GetCount()) ? GetElement(index) : nullptr;
}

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
      part->ShareOptions(layer->GetOptions());
    }
  }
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
