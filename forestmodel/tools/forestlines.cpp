/*
 * Judges lines by the units beside them and selects features by such tests or by number. A test
 * tool takes one line as input and leaves its answer in Result, which is true when the input is no
 * line. A selection tool walks an input collection and adds the fitting features to the output,
 * which it makes itself when none is set. The border test and the border selection share
 * LineInsideOneUnit and a pair of classes resolved from their names. Callbacks given to
 * ForEachAreaOfLine return true to go on and false to stop.
 */
#include "forestmodel/tools/forestlines.h"

#include <cctype>
#include <limits>

#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/valueelements.h"
#include "forestmodel/features.h"
#include "forestmodel/forestunits.h"
#include "forestmodel/tools/boundarylines.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "platform/ui.h"

namespace sulka {

namespace {

constexpr const char* kUnit = "T_ForestLines";

// Never answers null. An empty name quietly means the fallback; an unknown one is reported and
// then falls back too.
const ElementClass* ResolveClass(const std::string& name, const ElementClass& fallback) {
  const ElementClass* cls = nullptr;
  if (!name.empty()) {
    cls = FindElementClass(name);
    if (!cls) Report("ForestBorderTestTool: UnknownClass - " + name, MsgKind::Error);
  }
  return cls ? cls : &fallback;
}

// The unit of the class above the element, nil when there is none.
TElement* UpOf(TElement* e, const ElementClass& cls) { return e ? e->FindUpByClass(cls) : nullptr; }

}  // namespace

// ---------------------------------------------------------------------------
// The border classes

void ForestBorderClasses::SetFrameName(const std::string& name) {
  frameName = name;
  // Drops the class found for the old name, so the next Resolve looks the new one up.
  frame = nullptr;
}

void ForestBorderClasses::SetReferenceName(const std::string& name) {
  referenceName = name;
  reference = nullptr;
}

void ForestBorderClasses::Resolve() {
  // A class once resolved is kept. An unknown name is therefore reported at the first run and not
  // again until the name is set anew.
  if (!frame) frame = ResolveClass(frameName, Tgis_Porost::StaticClass());
  if (!reference) reference = ResolveClass(referenceName, Tgis_PorostniSkupina::StaticClass());
}

bool LineInsideOneUnit(const TPolyLineElement* line, const ElementClass& frame, const ElementClass& reference) {
  if (!line) return true;
  const ElementClass& group = Tgis_PorostniSkupina::StaticClass();
  // Classes are compared by the address of their record.
  const bool byGroups = &reference == &group;
  TElement* first = nullptr;
  TElement* second = nullptr;
  ForEachAreaOfLine(line, [&](TPolyLineAreaElement* owner) {
    TAreaElement* area = AreaOrHoleOwner(owner);
    if (!area) return true;
    TElement* unit = nullptr;
    if (byGroups) {
      unit = UpOf(area, group);
    } else if (!UpOf(area, group)) {
      // Above the stand groups an area that is a group's own stays out of
      // the judgement: the group's stand is judged through its own area.
      unit = UpOf(area, reference);
    }
    // Raises the unit to the frame class, for instance a group to its stand. A group with no such
    // unit above it drops out, as if there were no area on that side.
    if (unit && &frame != &reference) unit = UpOf(unit, frame);
    if (!unit) return true;
    if (!first) {
      first = unit;
      return true;
    }
    second = unit;
    // Two units settle the question; further areas of the line are not looked at.
    return false;
  });
  // With groups as reference and stands as frame, a line between two groups of one stand gives
  // true and a line between two stands gives false. A line with one unit only is an outer edge and
  // gives false; a line with none gives true.
  return !first || (second && second == first);
}

// ---------------------------------------------------------------------------
// The tests

void TForestBorderTestTool::DoIt() {
  Result = true;
  classes_.Resolve();
  auto* line = GetInput() ? GetInput()->As<TPolyLineElement>() : nullptr;
  if (!line) return;
  Result = LineInsideOneUnit(line, *classes_.frame, *classes_.reference);
}

void TSRFBorderTestTool::DoIt() {
  Result = true;
  auto* line = GetInput() ? GetInput()->As<TPolyLineElement>() : nullptr;
  if (!line) return;
  const ElementClass& cls = TEZ ? TTEZPlocha::StaticClass() : TSRFPlocha::StaticClass();
  TElement* found[2] = {nullptr, nullptr};
  int count = 0;
  ForEachAreaOfLine(line, [&](TPolyLineAreaElement* owner) {
    TElement* e = UpOf(AreaOrHoleOwner(owner), cls);
    if (!e) return true;
    found[count++] = e;
    // Stops at the second area, which also keeps count within the two places of found.
    return count < 2;
  });
  // No area of the class leaves the answer true. A single one makes the line an outer edge, so
  // false. With two, the line is a border unless both carry the same values.
  if (count == 0) return;
  if (count == 1) {
    Result = false;
    return;
  }
  // Felling areas must agree in all four values, the stand group among them; for the other class
  // Znacka alone decides.
  if (TEZ) {
    auto* a = found[0]->As<TTEZPlocha>();
    auto* b = found[1]->As<TTEZPlocha>();
    Result = a->Zpusob == b->Zpusob && a->Nalehavost == b->Nalehavost && a->Znacka == b->Znacka &&
             a->Get_Skupina() == b->Get_Skupina();
  } else {
    Result = found[0]->As<TSRFPlocha>()->Znacka == found[1]->As<TSRFPlocha>()->Znacka;
  }
}

void TPolyLineISFromZAKTool::DoIt() {
  Result = true;
  auto* line = GetInput() ? GetInput()->As<TPolyLineElement>() : nullptr;
  if (!line) return;
  // Inverted: a feature of this line found in the layer makes the answer false.
  Result = !LineFeatureInLayer(line, "LIN_ZAK");
}

// The list lives among the tool's children under the name "Values". It is searched for first, so
// repeated calls give the same list, and made only when there is none.
TIntegerListElement* TPresnostTestTool::ValueList() {
  for (TElement* e : Children())
    if (auto* list = e ? e->As<TIntegerListElement>() : nullptr)
      if (list->GetName() == "Values") return list;
  auto* list = new TIntegerListElement();
  list->SetName("Values");
  SetNextElement(list);
  return list;
}

void TPresnostTestTool::SetValues(const std::string& text) {
  values_ = text;
  // A list kept from an earlier text would still answer for codes that are
  // no longer given.
  TIntegerListElement* list = ValueList();
  list->FreeAll();
  list->SetValuesString(text);
}

void TPresnostTestTool::DoIt() {
  Result = true;
  auto* line = GetInput() ? GetInput()->As<TPolyLineElement>() : nullptr;
  if (!line) return;
  TIntegerListElement* list = ValueList();
  // A feature counts only if its Presnost is in the list. With 3 and 4 listed, a feature in the
  // layer with 3 gives false, while one with 5 alone leaves the answer true.
  Result = !LineFeatureInLayer(line, LayerName,
                               [&](TMavelLineElement* feature) { return list->Contains(feature->Presnost); });
}

// ---------------------------------------------------------------------------
// The selections

void TSelectForestBorderLines::DoIt() {
  classes_.Resolve();
  // An output set by the caller is kept and added to; what it already holds is not cleared.
  if (!GetOutput()) {
    // Held by the tool, so that a result nobody took is freed with it.
    auto* lines = new TPolyLineCollection();
    SetNextElement(lines);
    SetOutput(lines);
  }
  TEntity* input = GetInput() ? GetInput()->AsEntity() : nullptr;
  TEntity* output = GetOutput()->AsEntity();
  if (!input || !output) return;
  for (TElement* e : input->Children()) {
    auto* feature = e ? e->As<TMavelLineElement>() : nullptr;
    TGeometry* g = feature ? feature->GetGeometry() : nullptr;
    auto* line = g ? g->As<TPolyLineElement>() : nullptr;
    // Lines inside one unit are left out, so what gets through are borders between units and outer
    // edges.
    if (!line || LineInsideOneUnit(line, *classes_.frame, *classes_.reference)) continue;
    // A second run over the same lines adds none twice.
    if (!feature->IsOwnedBy(output)) output->SetNextElement(feature);
  }
  // Done once after all additions, and only for an output that has bounds.
  if (auto* rect = output->As<TRectEntity>()) rect->RecalculateBounds();
}

// Skips leading spaces and reads digits up to the first other character: " 12a" gives 12, while
// "a5" and an empty name give 0.
int32_t LeadingNumber(const std::string& name) {
  size_t i = 0;
  while (i < name.size() && name[i] == ' ') ++i;
  // Wider than the result: n is at most 2147483647 before a step, so ten times that plus 9 still
  // fits and can be compared with the limit.
  int64_t n = 0;
  for (; i < name.size() && name[i] >= '0' && name[i] <= '9'; ++i) {
    n = n * 10 + (name[i] - '0');
    // A run too long for the number saturates rather than wraps.
    if (n > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  }
  return static_cast<int32_t>(n);
}

std::string TSelectPorostniSkupinaNumber::GetArgumentName(int index) {
  switch (index) {
    case 0: return "Min";
    case 1: return "Max";
    default: return {};
  }
}

void TSelectPorostniSkupinaNumber::DoIt() {
  TEntity* input = GetInput() ? GetInput()->AsEntity() : nullptr;
  if (!input) return;
  if (!GetOutput()) {
    auto* groups = new TAreaCollection();
    SetNextElement(groups);
    SetOutput(groups);
  }
  TEntity* output = GetOutput()->AsEntity();
  if (!output) return;
  for (TElement* e : input->Children()) {
    auto* group = e ? e->As<Tgis_PorostniSkupina>() : nullptr;
    // A group without geometry is passed over whatever its number.
    if (!group || !group->GetGeometry()) continue;
    const std::string name = group->GetSkupina();
    // A group without a name answers its class name instead.
    if (name.empty() || name == group->ClassName()) continue;
    const int32_t number = LeadingNumber(name);
    // Both ends belong to the range and numbers are compared, not text: with Min 3 and Max 5, "3a"
    // and "5" are taken and "10b" is not. A name that starts with no digit counts as 0.
    if (number < Min || number > Max) continue;
    if (!group->IsOwnedBy(output)) output->SetNextElement(group);
  }
  if (auto* rect = output->As<TRectEntity>()) rect->RecalculateBounds();
}

// ---------------------------------------------------------------------------
// Class records

SULKA_DEFINE_CLASS(TForestBorderTestTool, kUnit) {
  using C = TForestBorderTestTool;
  b.String<&C::GetFrameClassName, &C::SetFrameClassName>("FrameClassName");
  b.String<&C::GetRefFrameClassName, &C::SetRefFrameClassName>("RefFrameClassName");
}

SULKA_DEFINE_CLASS(TSRFBorderTestTool, kUnit) {
  using C = TSRFBorderTestTool;
  b.Boolean<&C::TEZ, &C::TEZ>("TEZ");
}

// No properties of its own, as the layer name is fixed in DoIt.
SULKA_DEFINE_CLASS(TPolyLineISFromZAKTool, kUnit) {}

SULKA_DEFINE_CLASS(TPresnostTestTool, kUnit) {
  using C = TPresnostTestTool;
  b.String<&C::LayerName, &C::LayerName>("LayerName");
  // Goes through SetValues, so setting the property also rebuilds the list that DoIt asks.
  b.String<&C::GetValues, &C::SetValues>("Values");
}

SULKA_DEFINE_CLASS(TSelectForestBorderLines, kUnit) {
  using C = TSelectForestBorderLines;
  b.String<&C::GetFrameClassName, &C::SetFrameClassName>("FrameClassName");
  b.String<&C::GetRefFrameClassName, &C::SetRefFrameClassName>("RefFrameClassName");
}

SULKA_DEFINE_CLASS(TSelectPorostniSkupinaNumber, kUnit) {
  using C = TSelectPorostniSkupinaNumber;
  b.Integer<&C::Min, &C::Min>("Min");
  b.Integer<&C::Max, &C::Max>("Max");
}

void RegisterForestLinesModule() {
  // Lets the registrations below run once, however often the function is called.
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TForestBorderTestTool::StaticClass());
  RegisterElementClass(TSRFBorderTestTool::StaticClass());
  RegisterElementClass(TPolyLineISFromZAKTool::StaticClass());
  RegisterElementClass(TPresnostTestTool::StaticClass());
  RegisterElementClass(TSelectForestBorderLines::StaticClass());
  RegisterElementClass(TSelectPorostniSkupinaNumber::StaticClass());
}

}  // namespace sulka
