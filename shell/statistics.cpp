/*
 * Counts the features of each layer, adds up the areas and turns the change between two takings
 * into log lines. StatisticsLayers picks the layers, FillStatLayerInfos stores their first
 * numbers, UpdateStatLayerInfos finds the entries again by name and writes the second numbers, and
 * StatisticsLogLines compares the two. An update has to come before the log: until then the new
 * numbers are 0, and a filled layer of 5 features would be logged as a change of -5.
 */
#include "shell/statistics.h"

#include <cmath>

#include "core/base/strutil.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "render/drawing/interpret.h"
#include "render/drawing/interpretscript.h"

namespace sulka {

SULKA_DEFINE_CLASS(TStatLayerInfo, "e_Stat") {
  using C = TStatLayerInfo;
  b.Boolean<&C::IsNew, &C::IsNew>("IsNew");
  b.Integer<&C::Count, &C::Count>("Count");
  b.Integer<&C::NewCount, &C::NewCount>("NewCount");
  b.Boolean<&C::IsArea, &C::IsArea>("IsArea");
  b.Float<&C::Area, &C::Area>("Area");
  b.Float<&C::NewArea, &C::NewArea>("NewArea");
}

SULKA_DEFINE_CLASS(TStatLayerInfos, "e_Stat") {}

SULKA_DEFINE_CLASS(TVersionInfoElement, "e_VersionInfo") {
  using C = TVersionInfoElement;
  b.Integer<&C::MajorVersion, &C::MajorVersion>("MajorVersion");
  b.Integer<&C::MinorVersion, &C::MinorVersion>("MinorVersion");
  b.String<&C::GetVersionString>("VersionString").Never();
}

std::string TVersionInfoElement::GetVersionString() const {
  return std::to_string(MajorVersion) + "." + std::to_string(MinorVersion);
}

// The search is case-sensitive and takes any position: "PARES" counts as an area layer, "Area"
// does not.
bool IsAreaLayerName(const std::string& name) { return name.find("ARE") != std::string::npos; }

namespace {

// Null or an element that is no entity counts as 0. The geometry of the children is not looked at,
// so the count can exceed the number of areas summed.
int32_t ChildCount(TElement* layer) {
  TEntity* e = layer ? layer->AsEntity() : nullptr;
  return e ? e->GetCount() : 0;
}

}  // namespace

double LayerAreaHectares(TElement* layer) {
  TEntity* e = layer ? layer->AsEntity() : nullptr;
  if (!e) return 0;
  double sum = 0;
  for (TElement* c : e->Children()) {
    auto* feature = c ? c->As<TGeometryElement>() : nullptr;
    TGeometry* g = feature ? feature->GetGeometry() : nullptr;
    auto* area = g ? g->As<TAreaElement>() : nullptr;
    if (!area) continue;
    const double a = area->GetArea();
    // A failed computation is NaN: it adds nothing rather than spoil the sum.
    if (std::isfinite(a)) sum += std::fabs(a);
  }
  // 10000 square metres make a hectare, so the coordinates are taken to be in metres. Rings of
  // 25000 and -5000 add up to 30000, which gives 3.
  return sum / 10000.0;
}

// IsArea and Count are set first because Area depends on both. A layer that is not an area layer
// by its name keeps the area 0, even if it holds areas.
void TStatLayerInfo::Fill(TElement* layer) {
  IsArea = layer && IsAreaLayerName(layer->GetName());
  Count = ChildCount(layer);
  Area = IsArea && Count > 0 ? LayerAreaHectares(layer) : 0;
}

// Relies on IsArea from Fill, so Fill has to come first. Count and Area stay as they were, and
// every later update is therefore compared with the same start.
void TStatLayerInfo::Update(TElement* layer) {
  NewCount = ChildCount(layer);
  NewArea = IsArea && NewCount > 0 ? LayerAreaHectares(layer) : 0;
}

namespace {

std::vector<TElement*> EntityChildren(TElement* layers) {
  std::vector<TElement*> out;
  TEntity* e = layers ? layers->AsEntity() : nullptr;
  if (!e) return out;
  for (TElement* c : e->Children())
    if (c && c->AsEntity()) out.push_back(c);
  return out;
}

// The entry takes the layer's name because a later update looks it up by that name. The pointer is
// returned for further settings; the callers here do not delete it.
TStatLayerInfo* NewInfo(TStatLayerInfos* infos, TElement* layer) {
  auto* info = new TStatLayerInfo();
  info->SetName(layer->GetName());
  info->Fill(layer);
  infos->SetNextElement(info);
  return info;
}

}  // namespace

// Adds entries without looking for existing ones, so filling the same container twice would list
// the layers twice.
void FillStatLayerInfos(TStatLayerInfos* infos, const std::vector<TElement*>& layers) {
  if (!infos) return;
  for (TElement* layer : layers)
    if (layer && layer->AsEntity()) NewInfo(infos, layer);
}

void FillStatLayerInfos(TStatLayerInfos* infos, TElement* layers) {
  FillStatLayerInfos(infos, EntityChildren(layers));
}

void UpdateStatLayerInfos(TStatLayerInfos* infos, const std::vector<TElement*>& layers) {
  if (!infos) return;
  for (TElement* layer : layers) {
    if (!layer || !layer->AsEntity()) continue;
    TElement* found = infos->FindElementByName(layer->GetName());
    // An element of that name but of another class counts as not found. An entry marked new at an
    // earlier update is found here and stays marked, so the log goes on listing it as new.
    if (auto* info = found ? found->As<TStatLayerInfo>() : nullptr) {
      info->Update(layer);
      continue;
    }
    // A layer new since the statistics were taken: what it holds now is
    // both what it was taken with and what it holds at the update, so the
    // log neither shows it changed nor shows a NaN of an unset number.
    TStatLayerInfo* info = NewInfo(infos, layer);
    info->IsNew = true;
    info->NewCount = info->Count;
    info->NewArea = info->Area;
  }
}

void UpdateStatLayerInfos(TStatLayerInfos* infos, TElement* layers) {
  UpdateStatLayerInfos(infos, EntityChildren(layers));
}

std::vector<TElement*> StatisticsLayers(TElement* data) {
  TEntity* d = data ? data->AsEntity() : nullptr;
  if (!d) return {};
  // An entity named "Layers" decides the result even when it is empty; the search below runs only
  // without one.
  if (TElement* layers = d->FindElementByName("Layers"); layers && layers->AsEntity())
    return EntityChildren(layers);
  std::vector<TElement*> out;
  for (TElement* c : d->Children()) {
    if (!c) continue;
    if (c->Is<TGeometryElementCollection>()) {
      out.push_back(c);
    } else if (c->Is<TInterpretLayer>()) {
      // Looks just one level inside the wrapping layer; anything nested deeper is not collected.
      for (TElement* inner : c->AsEntity()->Children())
        if (inner && inner->Is<TGeometryElementCollection>()) out.push_back(inner);
    }
  }
  return out;
}

std::vector<std::string> StatisticsLogLines(TStatLayerInfos* infos, bool modified) {
  std::vector<std::string> lines;
  if (!infos) return lines;
  for (TElement* c : infos->Children()) {
    auto* s = c ? c->As<TStatLayerInfo>() : nullptr;
    if (!s) continue;
    if (s->IsNew) {
      std::string line = "  " + s->GetName() + "  NEW " + " count:" + std::to_string(s->Count);
      if (s->IsArea) line += " area:" + FloatToStr(s->Area);
      lines.push_back(line);
      continue;
    }
    const bool countChanged = s->Count != s->NewCount;
    // The area is compared exactly, so even a tiny difference makes a line. Layers that are not
    // area layers get 0 and are judged by their count alone.
    const double areaDiff = s->IsArea ? s->NewArea - s->Area : 0;
    if (!countChanged && areaDiff == 0) continue;
    std::string line = "  " + s->GetName() + "  change ";
    // The sign shows the direction: from 10 to 12 features gives "count+:2", from 12 to 10
    // "count+:-2".
    if (countChanged) line += " count+:" + std::to_string(s->NewCount - s->Count);
    if (areaDiff != 0) line += " area+:" + FloatToStr(areaDiff);
    lines.push_back(line);
  }
  // The Czech text says "Saved: NO (well, not everything)" or "Saved: YES". Without any change the
  // log gets no line at all.
  if (!lines.empty()) lines.push_back(std::string("  Ulozeno: ") + (modified ? "NE (teda ne vsechno)" : "ANO"));
  return lines;
}

void RegisterStatisticsModule() {
  // Later calls return at once, so the classes are registered once.
  static bool done = false;
  if (done) return;
  done = true;
  for (const ElementClass* c :
       {&TStatLayerInfo::StaticClass(), &TStatLayerInfos::StaticClass(), &TVersionInfoElement::StaticClass()})
    RegisterElementClass(*c);
}

}  // namespace sulka
