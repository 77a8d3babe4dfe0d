/*
 * Makes new marked area units over the stands whose names contain age class 1. Stands, and the SRF
 * units lying on them, are gathered into working collections; their lines are merged and built
 * into new areas, and each area is traced back by a quadtree hit to the unit or stand beneath it.
 * Tab1 and Tab2 serve as functions that turn an element into a code. The collections and trees are
 * named children of the tool, replaced at each run, and each tree must be filled after its
 * collection is complete.
 */
#include "checks/layers/firstageclass.h"

#include <unordered_set>

#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/owned.h"
#include "forestmodel/features.h"
#include "forestmodel/tools/layerhelpers.h"
#include "forestmodel/tools/progressend.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "geometry/spatial/areasfromlines.h"
#include "geometry/spatial/qtree.h"
#include "geometry/spatial/walkers.h"
#include "platform/ui.h"

namespace sulka {

namespace {

constexpr const char* kUnit = "T_Layer1VS";
constexpr int kAgeClassProgressStep = 50;
constexpr size_t kMaxParts = 4;
constexpr int32_t kHatchColour = 14;

// Plain ASCII ranges, so the bytes of accented letters count neither as lower case nor as digits.
bool IsLower(char c) { return c >= 'a' && c <= 'z'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

struct AgeClasses {
  bool first = false;
  bool second = false;
};

// The second class counts only beside the first, in either order: "2/1" gives both, "2/3" gives
// neither. With a base of 10, "11/12" reads as 1 and 2 and gives both.
AgeClasses AgeClassesOf(const std::string& name, int32_t base) {
  AgeClasses a;
  for (int32_t n : DesignationNumbers(name, base)) {
    a.first = a.first || n == 1;
    a.second = a.second || n == 2;
  }
  a.second = a.second && a.first;
  return a;
}

// The element of the tree under the area: at its reference point, then
// at points a little off it inside the area (the reference point of a
// regular area may lie on a line where nothing is hit).
TElement* ElementUnder(TRectEntityQTree* tree, TAreaElement* a) {
  // The tree is null when no SRF unit was taken; the caller then tries the stands.
  if (!tree) return nullptr;
  for (const auto& [x, y] : layers::ProbePoints(a))
    if (TElement* e = tree->PickAt(x, y, 0)) return e;
  return nullptr;
}

}  // namespace

// Splits the name at slashes and reads one number from each part, four at most. There is always at
// least one number: an empty name gives a single 0, and "1/" gives 1 and 0.
std::vector<int32_t> DesignationNumbers(const std::string& name, int32_t baseValue) {
  std::vector<int32_t> numbers;
  size_t start = 0;
  while (numbers.size() < kMaxParts) {
    const size_t slash = name.find('/', start);
    const std::string part = name.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    int64_t n = 0;
    for (char c : part) {
      if (c == ' ') continue;
      // A lower-case letter ends the part, while blanks and other characters are passed over: "1
      // 2a3" and "1A2" both give 12.
      if (IsLower(c)) break;
      // A longer run of digits is no age class; it is kept from overflowing.
      if (IsDigit(c) && n < 100000000) n = n * 10 + (c - '0');
    }
    auto number = static_cast<int32_t>(n);
    // Numbers under the base stay as they are: with a base of 10, 3 stays 3, 10 becomes 0 and 11
    // becomes 1.
    if (baseValue > 0 && number > 0 && number - baseValue >= 0) number -= baseValue;
    numbers.push_back(number);
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return numbers;
}

// ---------------------------------------------------------------------------
// TCreate1VSLayer

void TCreate1VSLayer::Hold(ElementRef<TResultTool>& field, TResultTool* t) {
  TResultTool* old = field.get();
  // Setting the same tool again must do nothing, or the tool being set would be freed. A null t
  // frees the old tool and leaves the field empty.
  if (old == t) return;
  if (old) FreeElement(old);
  field = t;
  // The tool may already be a child, so it is added only when it is not found among them.
  if (t && IndexOf(t) < 0) SetNextElement(t);
}

void TCreate1VSLayer::SetTab1(TResultTool* t) { Hold(tab1_, t); }
void TCreate1VSLayer::SetTab2(TResultTool* t) { Hold(tab2_, t); }

// Runs tab on e and reads its "Result" property. tab must not be null; DoIt checks both tools
// before calling. The tool keeps e as its Input afterwards.
int32_t TCreate1VSLayer::Code(TResultTool* tab, TElement* e) {
  tab->SetInput(e);
  tab->DoIt();
  return tab->GetPropertyInteger("Result");
}

// Frees the child of that name before making an empty one, so results of an earlier run do not mix
// in. Pointers to the old child are dead after this call.
template <class T>
T* TCreate1VSLayer::Fresh(const char* name) {
  if (TElement* old = FindElementByName(name)) FreeElement(old);
  auto* made = new T();
  made->SetName(name);
  SetNextElement(made);
  return made;
}

void TCreate1VSLayer::DoIt() {
  NewUnits = 0;
  // Stays false when the checks below end the run before any work is done.
  filled_ = false;
  TEntity* det = det_.get();
  TEntity* layer = layer_.get();
  if (!det || det->IsEmpty() || !layer) return;
  // Every unit's code comes from Tab1: without it no unit could be made.
  TResultTool* tab1 = tab1_.get();
  if (!tab1) {
    Report((Comment.empty() ? std::string() : Comment + ": ") + "Chybí nástroj Tab1, který dává kód šrafy.");
    return;
  }
  TResultTool* tab2 = tab2_.get();
  filled_ = true;
  StartProgress(Comment, 0, 0);
  ProgressEnd progressEnd(this);
  ProgressText("hledání 1 VS...");

  auto* vs1 = Fresh<TAreaCollection>("VS 1");
  auto* vs12 = Fresh<TAreaCollection>("VS 1/2");
  auto* vs1Srf = Fresh<TAreaCollection>("VS 1 SRF");
  auto* vs12Srf = Fresh<TAreaCollection>("VS 1/2 SRF");
  // Sets beside the collections, so that a stand or unit found by a tree hit can be looked up
  // quickly as "1/2".
  std::unordered_set<const TElement*> inVs12, inVs12Srf;

  SetProgressMax(det->GetLastIndex());
  for (int i = 0; i < det->GetCount(); ++i) {
    if (i % kAgeClassProgressStep == 0) SetProgress(i);
    TElement* e = det->GetElement(i);
    if (!e) continue;
    const AgeClasses a = AgeClassesOf(e->GetName(), BaseValue);
    if (!a.first) continue;
    vs1->SetNextElement(e);
    if (a.second) {
      vs12->SetNextElement(e);
      inVs12.insert(e);
    }
  }

  ProgressText("Příprava QTree...");
  auto index = [this](TEntity* over, const char* name) {
    auto* tree = Fresh<TRectEntityQTree>(name);
    Owned<TAddEntityToQTree> add(new TAddEntityToQTree());
    add->SetNoProgress(true);
    add->SetInput(over);
    add->SetOutput(tree);
    add->DoIt();
    return tree;
  };
  // Built only now that "VS 1" is complete; the SRF loop below already picks from it.
  TRectEntityQTree* l1 = index(vs1, "L1 QT");

  TEntity* srf = srf_.get();
  if (srf && !srf->IsEmpty()) {
    for (int i = 0; i < srf->GetCount(); ++i) {
      TElement* unit = srf->GetElement(i);
      auto* f = unit ? unit->As<TGeometryElement>() : nullptr;
      if (!f || Code(tab1, f) == 0) continue;
      // A unit belongs to the stand under its reference point and takes over that stand's "1/2"
      // standing.
      TElement* stand = l1->PickAt(f->GetAbsRefX(), f->GetAbsRefY(), 0);
      if (stand) {
        vs1Srf->SetNextElement(f);
        if (inVs12.count(stand)) {
          vs12Srf->SetNextElement(f);
          inVs12Srf.insert(f);
        }
      } else if (OtherSRFYellow) {
        // Units outside the gathered stands come in only on request, and never as "1/2".
        vs1Srf->SetNextElement(f);
      }
    }
  }

  ProgressText("Příprava QTree pro SRF...");
  TRectEntityQTree* l1Srf = vs1Srf->IsEmpty() ? nullptr : index(vs1Srf, "L1_SRF QT");
  // A new tree replaces the old one only when it is built, so without SRF units the tree of the
  // run before has to be removed here.
  if (!l1Srf)
    if (TElement* old = FindElementByName("L1_SRF QT")) FreeElement(old);

  ProgressText("Hledání linií..");
  auto* lines = Fresh<TPolyLineString>("Lines");
  // Both collections feed one line set, so the areas are built from stand and unit borders
  // together. The builder gets copies, not the borders of the source features.
  for (TEntity* from : {static_cast<TEntity*>(vs1), static_cast<TEntity*>(vs1Srf)}) {
    Owned<TLineExtractor> extractor(new TLineExtractor());
    extractor->CopyLines = true;
    extractor->NoDuplicates = true;
    extractor->SetInput(from);
    extractor->SetOutput(lines);
    extractor->DoIt();
  }
  lines->RecalculateBounds();
  if (lines->IsEmpty()) return;

  ProgressText("Sofistikovaná tvorba ploch...");
  TElement* built = nullptr;
  {
    Owned<TCreateAreasFromLinesTool> builder(new TCreateAreasFromLinesTool());
    builder->SetInput(lines);
    builder->DoIt();
    built = builder->GetOutput();
  }
  // Areas no unit takes go with their collection.
  Owned<TElement> areas(built && built->AsEntity() ? built : nullptr);
  if (!areas) return;
  ProgressText("Sofistikovaná tvorba ploch ... FINÁLE");
  // A copy of the child list, so the walk does not depend on the collection while units take areas
  // out of it.
  const std::vector<TElement*> list = areas->AsEntity()->Children();
  SetProgressMax(static_cast<int32_t>(list.size()) - 1);
  for (size_t i = 0; i < list.size(); ++i) {
    if (i % kAgeClassProgressStep == 0) SetProgress(static_cast<int32_t>(i));
    auto* a = list[i] ? list[i]->As<TAreaElement>() : nullptr;
    if (!a || a->GetIsHole()) continue;
    // SRF units are asked first and so win over the stand they lie on. An area over neither gets
    // no unit.
    TElement* source = ElementUnder(l1Srf, a);
    bool second = false;
    if (source) {
      second = inVs12Srf.count(source) > 0;
    } else {
      source = ElementUnder(l1, a);
      if (!source) continue;
      // A stand already marked with symbol 1 and another colour keeps its
      // own marking.
      if (source->GetPropertyInteger("Znacka") == 1 && source->GetPropertyInteger("Barva") != kHatchColour) continue;
      second = inVs12.count(source) > 0;
    }
    const int32_t code = Code(tab1, source);
    if (code == 0) continue;
    auto* unit = new TSRFPlocha();
    unit->Barva = kHatchColour;
    // Colour and first code are set before Tab2 runs, because Tab2 is given the new unit and not
    // the source. The test for zero applies to the code of Tab1 only.
    unit->Znacka = code;
    // Without a second tool a "VS 1/2" unit keeps the code of the first.
    if (second && tab2) unit->Znacka = Code(tab2, unit);
    unit->SetGeometry(a);
    layers::Append(layer, unit);
    ++NewUnits;
  }
  // The layer's box is extended once, after all units are in.
  layers::ExtendBox(layer);
}

SULKA_DEFINE_CLASS(TCreate1VSLayer, kUnit) {
  using C = TCreate1VSLayer;
  b.Object<TEntity, &C::GetDETLayer, &C::SetDETLayer>("DETLayer").Never();
  b.Object<TEntity, &C::GetLayer, &C::SetLayer>("Layer").Never();
  b.Object<TEntity, &C::GetSRFLayer, &C::SetSRFLayer>("SRFLayer").Never();
  // Setting a tool through this property also goes through Hold, so it becomes a child and the
  // tool before it is freed.
  b.Object<TResultTool, &C::GetTab1, &C::SetTab1>("Tab1").Never();
  b.Object<TResultTool, &C::GetTab2, &C::SetTab2>("Tab2").Never();
  b.Boolean<&C::OtherSRFYellow, &C::OtherSRFYellow>("OtherSRFYellow");
  b.Integer<&C::BaseValue, &C::BaseValue>("BaseValue");
  b.String<&C::Comment, &C::Comment>("Comment");
  b.Integer<&C::NewUnits, &C::NewUnits>("NewUnits").Never();
}

void RegisterFirstAgeClassModule() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TCreate1VSLayer::StaticClass());
}

}  // namespace sulka
