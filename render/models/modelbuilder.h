#pragma once
// Building a map model from an expanded model script: each layer script's
// paths are read with the reader the registry finds for the kind and the
// path (exchange/readers.h), and what they give is collected, per layer, in
// an interpret layer.
//
// Model scripts and their options come from data files, so what they may
// make is limited: ELEMENT layers create only drawing classes (interprets,
// interpret layers and map layers), and options set only plain value
// properties that name no file, folder or block. Nothing a script names
// runs a tool, touches the file system or saves.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/tools/tool.h"
#include "exchange/readers.h"
#include "geometry/wcs.h"

namespace sulka {

class ElementClass;
class TLayerScript;
class TModelScript;
class TPropertyList;
class TRectEntity;

// Whether a model script may create an element of the class. What its
// options may set: IsScriptSettableProperty (exchange/readers.h).
bool IsScriptCreatableClass(const ElementClass& cls);

class TModelByScriptCreator : public TTool {
  SULKA_CLASS(TModelByScriptCreator, TTool)
 public:
  TModelByScriptCreator() = default;

  double MinX = 0, MinY = 0, MaxX = 0, MaxY = 0;
  void SetDeltaX(double d) { MinX += d; MaxX += d; }
  void SetDeltaY(double d) { MinY += d; MaxY += d; }
  void SetWidth(double w) { MaxX = MinX + w; }
  void SetHeight(double h) { MaxY = MinY + h; }
  double GetCenterX() const { return (MaxX + MinX) / 2; }
  double GetCenterY() const { return (MaxY + MinY) / 2; }
  bool CutLayer = false;
  bool Compatibility30 = false;
  // Handed to the readers, called for every new feature.
  std::function<void(TElement*)> OnNewObject;

  // A window is a box of positive size; any of its edges may lie on zero.
  bool HasWindow() const { return MaxX > MinX && MaxY > MinY; }

  void DoIt() override;

  // What one path of a layer gives: an element for ELEMENT layers, else
  // what the reader of the path reads; nil (reported why) when nothing.
  TElement* CreateSource(const std::string& kind, const std::string& path, const TPropertyList* options);
  TElement* CreateElement(const std::string& className, const TPropertyList* options);

 private:
  void AddToModel(TElement* e);
  void BuildLayer(TLayerScript* layer);
  TRectEntity* model_ = nullptr;
};

// A set of model scripts of which one at a time is built into a model.
class TDynamicModel : public TOwnerEntity {
  SULKA_CLASS(TDynamicModel, TOwnerEntity)
 public:
  TDynamicModel() = default;

  TElement* GetActualModel() const { return model_.get(); }
  // The model held before is freed. The source registers stay: other
  // models may still hold features registered there.
  void SetActualModel(TElement* model);
  int32_t GetActualIndex() const { return index_; }
  // A different index builds the model of that script.
  void SetActualIndex(int32_t index);
  bool Active = false;
  // While active, the model of script index; otherwise the script itself.
  TElement* Item(int index);
  TModelScript* FindScript(std::string_view name) const;

 protected:
  void Destroying() override;

 private:
  ElementRef<TElement> model_;
  int32_t index_ = -1;
};

// Groups the layers of a model script by the folder of their paths: one
// model script of the dynamic model per folder.
class TModelScriptToDynamicModel : public TTool {
  SULKA_CLASS(TModelScriptToDynamicModel, TTool)
 public:
  TModelScriptToDynamicModel() = default;
  void DoIt() override;
};

// The coordinate system a layer of the data came in, when the .prj file
// beside its file (the path of an imported layer, the name of a shapefile
// layer read alone) names one other than the model's; nil for a layer in
// the model's system, without a .prj, or whose .prj names no system.
std::optional<NamedCoordinateSystem> OtherSystemOfLayer(TElement* layer);

void RegisterModelBuilderModule();

}  // namespace sulka
