#include "script/library/blocklayers.h"
#include "core/elements/classbuilder.h"

#include <functional>
#include <vector>

#include "core/base/text.h"
#include "core/elements/catalogue.h"
#include "exchange/raster/rasters.h"
#include "geometry/features.h"
#include "geometry/rectentity.h"
#include "render/drawing/interpret.h"
#include "render/drawing/interpretscript.h"

namespace sulka {

SULKA_DEFINE_CLASS(TFindBlockLayer, "T_BlkLay") {
  b.String<&TFindBlockLayer::LayerType, &TFindBlockLayer::LayerType>("LayerType");
  b.String<&TFindBlockLayer::LayerName, &TFindBlockLayer::LayerName>("LayerName");
}
SULKA_DEFINE_CLASS(TBlockLayersTool, "T_BlkLay") {}

void RegisterBlockLayersModule() {
  RegisterElementClass(TFindBlockLayer::StaticClass());
  RegisterElementClass(TBlockLayersTool::StaticClass());
}

std::string BlockNameOf(std::string_view blockFile) {
  const size_t slash = blockFile.find_last_of("\\/");
  std::string_view name = slash == std::string_view::npos ? blockFile : blockFile.substr(slash + 1);
  const size_t dot = name.find('.');
  // A name without a point names no block.
  return dot == std::string_view::npos ? std::string() : std::string(name.substr(0, dot));
}

namespace {

// Every element of the input, interpret layers entered one level. The
// children are taken first: Output may be the input or lie inside it, and
// the walk must not meet what it adds.
void ForEachExamined(TEntity* input, const std::function<void(TElement*)>& fn) {
  const std::vector<TElement*> children = input->ChildElements();
  std::vector<int32_t> handles;
  handles.reserve(children.size());
  for (TElement* c : children) handles.push_back(HandleOf(c));
  for (const int32_t h : handles) {
    TElement* c = ElementByHandle(h);
    if (!c) continue;
    if (auto* layer = c->As<TInterpretLayer>()) {
      const std::vector<TElement*> inner = layer->ChildElements();
      std::vector<int32_t> innerHandles;
      for (TElement* e : inner) innerHandles.push_back(HandleOf(e));
      for (const int32_t ih : innerHandles)
        if (TElement* e = ElementByHandle(ih)) fn(e);
      continue;
    }
    fn(c);
  }
}

TEntity* Container(TElement* e) { return e ? e->AsEntity() : nullptr; }

// The group of that name among the output's children, made when absent;
// nil when the name is taken by something that is no spatial container.
TRectEntity* Group(TEntity* output, const std::string& name) {
  if (TElement* found = output->FindElementByName(name)) return found->As<TRectEntity>();
  auto* group = new TRectEntity();
  group->SetName(name);
  output->SetNextElement(group);
  return group;
}

}  // namespace

void TFindBlockLayer::DoIt() {
  TEntity* input = Container(GetInput());
  TEntity* output = Container(GetOutput());
  if (!input || !output) return;
  ForEachExamined(input, [&](TElement* e) {
    const std::string block = e->GetPropertyText("BlockName");
    if (block.empty()) return;
    if (!LayerName.empty() && !SameTextUpper(LayerName, BlockNameOf(block))) return;
    if (!LayerType.empty() && !SameTextUpper(LayerType, e->GetPropertyText("TYPE"))) return;
    output->SetNextElement(e);
  });
}

void TBlockLayersTool::DoIt() {
  TEntity* input = Container(GetInput());
  TEntity* output = Container(GetOutput());
  if (!input || !output) return;
  auto* spatialOutput = output->As<TRectEntity>();
  ForEachExamined(input, [&](TElement* e) {
    std::string name;
    if (e->Is<TRaster>()) name = "RAS_RAK";
    else if (e->Is<TGeometryElementCollection>())
      name = e->GetPropertyText("TYPE") + "_" + BlockNameOf(e->GetPropertyText("BlockName"));
    else return;
    TRectEntity* group = Group(output, name);
    if (!group || group == e) return;
    group->AddElement(e);
    if (spatialOutput) spatialOutput->UpdateByElement(group);
  });
}

}  // namespace sulka
