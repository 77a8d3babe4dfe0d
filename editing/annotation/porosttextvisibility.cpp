/*
 * Leaves one visible label on each stand whose geometries carry several visible linked labels.
 * DoIt walks the label layer, climbs from a label's first geometry to its stand group and stand,
 * and then looks at all labels of that stand together. Its lists are children of the tool or of
 * the output, and membership in the done list keeps a stand from being handled twice. Window
 * messages run every 50 labels, after which the tool, the layer and the lists are checked before
 * use.
 */
#include "editing/annotation/porosttextvisibility.h"

#include <algorithm>
#include <vector>

#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "editing/annotation/annotation.h"
#include "forestmodel/forestunits.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "platform/ui.h"

namespace sulka {

namespace {

constexpr const char* kUnit = "t_Annotation";
constexpr int kVisibilityProgressStep = 50;

const char* const kDefaultOutput = "Set porost text visibility";
const char* const kDefaultSolved = "Solved";
const char* const kDefaultTouched = "Touched";
const char* const kMissingLayer = "Chybí vrstva autotextů";
const char* const kEmptyLayer = "Vrstva autotextů je prázdná";

// Returns a reference to one of its arguments. A literal passed as fallback becomes a temporary
// string that lives only to the end of the calling expression, so the result must be used there
// and not kept.
const std::string& Or(const std::string& text, const std::string& fallback) {
  return text.empty() ? fallback : text;
}

TGeometry* FirstGeometryOf(TGeometryTextAnnotation* label) {
  for (TElement* c : label->Children())
    if (auto* g = c->As<TGeometry>()) return g;
  return nullptr;
}

// The geometries of the stand's groups, a multi-area in its parts.
void GatherGeometries(Tgis_Porost* stand, std::vector<TGeometry*>& out) {
  out.clear();
  Tgis_ForestModelCollection* items = stand->GetItems();
  if (!items) return;
  for (TElement* item : items->Children()) {
    auto* feature = item->As<TGeometryElement>();
    TGeometry* g = feature ? feature->GetGeometry() : nullptr;
    if (!g) continue;
    if (g->Is<TMultiAreaElement>()) {
      for (TElement* part : g->Children())
        if (auto* pg = part->As<TGeometry>()) out.push_back(pg);
    } else {
      out.push_back(g);
    }
  }
}

}  // namespace

SULKA_DEFINE_CLASS(TSetPorostTextVisibility, kUnit) {
  using C = TSetPorostTextVisibility;
  b.Object<TGeometryAnnotationCollection, &C::GetGACollection, &C::SetGACollection>("GACollection");
  b.String<&C::OutputText, &C::OutputText>("OutputText");
  b.String<&C::SolvedText, &C::SolvedText>("SolvedText");
  b.String<&C::TouchedText, &C::TouchedText>("TouchedText");
  b.String<&C::Comment, &C::Comment>("Comment");
}

TGeometryAnnotationCollection* TSetPorostTextVisibility::GetGACollection() const {
  TElement* in = GetInput();
  return in ? in->As<TGeometryAnnotationCollection>() : nullptr;
}

void TSetPorostTextVisibility::SetGACollection(TGeometryAnnotationCollection* layer) { SetInput(layer); }

void TSetPorostTextVisibility::DoIt() {
  solved_ = nullptr;
  touched_ = nullptr;
  if (TElement* old = GetOutput()) {
    SetOutput(nullptr);
    // Only an output that is the tool's own child is freed; one set from elsewhere is just let go.
    if (IndexOf(old) >= 0) FreeElement(old);
  }
  auto* output = new TOwnerEntity();
  output->SetName(Or(OutputText, kDefaultOutput));
  SetNextElement(output);
  SetOutput(output);

  TElement* in = GetInput();
  auto* layer = in ? in->As<TGeometryAnnotationCollection>() : nullptr;
  if (!layer) {
    // Trouble with the input is reported through the name of the output, which is why the output
    // is made before the layer is checked.
    output->SetName(kMissingLayer);
    return;
  }
  if (layer->GetCount() == 0) {
    output->SetName(kEmptyLayer);
    return;
  }
  auto* solved = new TGeometryElementCollection();
  solved->SetName(Or(SolvedText, kDefaultSolved));
  output->SetNextElement(solved);
  solved_ = solved;
  auto* touched = new TGeometryElementCollection();
  touched->SetName(Or(TouchedText, kDefaultTouched));
  output->SetNextElement(touched);
  touched_ = touched;
  if (TEntity* old = done_.get()) {
    done_ = nullptr;
    FreeElement(old);
  }
  auto* done = new TOwnerEntity();
  done->SetName("Done");
  SetNextElement(done);
  done_ = done;

  const int32_t self = HandleOf(this);
  const int32_t layerHandle = HandleOf(layer);
  StartProgress(Comment, 0, layer->GetLastIndex());
  std::vector<TGeometry*> geometries;
  std::vector<TGeometryTextAnnotation*> labels;
  for (int i = 0; i < layer->GetCount(); ++i) {
    if (i % kVisibilityProgressStep == 0) {
      SetProgress(i);
      MessagePump().ProcessMessages();
      // The window may have closed the tool or the layer meanwhile.
      if (ElementByHandle(self) != this || ElementByHandle(layerHandle) != layer) return;
      // The lists may have been freed or replaced during the messages, so the local pointers must
      // still match the references.
      if (done_.get() != done || solved_.get() != solved || touched_.get() != touched) return;
    }
    auto* label = layer->Children()[size_t(i)]->As<TGeometryTextAnnotation>();
    TGeometry* first = label ? FirstGeometryOf(label) : nullptr;
    if (!first) continue;
    auto* group = static_cast<Tgis_PorostniSkupina*>(first->FindUpByClass(Tgis_PorostniSkupina::StaticClass()));
    Tgis_Porost* stand = group ? group->Get_Porost() : nullptr;
    // Several labels lead to the same stand; the first one to reach it settles it for the whole
    // run.
    if (!stand || stand->IsOwnedBy(done)) continue;
    done->SetNextElement(stand);
    GatherGeometries(stand, geometries);
    // With fewer than two geometries there is nothing to choose between, so the stand appears in
    // neither the solved nor the touched list.
    if (geometries.size() < 2) continue;
    labels.clear();
    bool isTouched = false;
    for (TGeometry* g : geometries) {
      auto* own = static_cast<TGeometryTextAnnotation*>(
          g->FindUpByClassOwnedBy(TGeometryTextAnnotation::StaticClass(), layer));
      if (!own) continue;
      // One hidden or unlinked label is enough to leave the whole stand unchanged; geometries
      // without a label in this layer are passed over.
      if (!own->Visible || !own->GetLinked()) {
        isTouched = true;
        break;
      }
      // One label may hold several geometries. Labels L1, L1, L2 are kept as L1, L2, so L1 is not
      // hidden through its own repeat.
      if (std::find(labels.begin(), labels.end(), own) == labels.end()) labels.push_back(own);
    }
    if (isTouched) {
      touched->SetNextElement(stand);
      continue;
    }
    solved->SetNextElement(stand);
    // Starts at 1 to spare the first label. If the labels stay as they are, a later run finds the
    // others hidden and lists the stand as touched.
    for (size_t k = 1; k < labels.size(); ++k) labels[k]->Visible = false;
  }
  EndProgress();
}

void RegisterPorostTextVisibilityModule() { RegisterElementClass(TSetPorostTextVisibility::StaticClass()); }

}  // namespace sulka
