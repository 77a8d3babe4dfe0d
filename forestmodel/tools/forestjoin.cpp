/*
 * Reshapes the tree of units in a forest model. Joining finds or creates the upper units in the
 * target by number and hangs the source's own sub-compartments under them. Duplicating checks the
 * whole selection first, then builds new stands and groups that point to the geometry and records
 * of the originals. The clean-up walks a model depth first and merges later twins into the first
 * unit of their key. The find-or-create calls are given a key but no parent: they work under the
 * target's current units, so they have to be made from the top level down.
 */
#include "forestmodel/tools/forestjoin.h"

#include <string>
#include <vector>

#include "core/base/numtext.h"
#include "core/base/text.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "forestmodel/forestunits.h"
#include "forestmodel/tools/layerhelpers.h"
#include "geometry/geometryclasses.h"
#include "platform/ui.h"

namespace sulka {

namespace {

constexpr const char* kUnit = "T_ForestJoin";
// Levels of the forest model: a deeper descent is a cycle of links.
constexpr int kMaxLevels = 8;

using layers::MembersOf;

// The members are gathered into a separate vector, so a loop over the result is not upset when the
// collection behind it changes.
template <class T>
std::vector<T*> ItemsOf(Tgis_ItemsForestUnit* u) {
  return MembersOf<T>(u ? u->GetItems() : nullptr);
}

Tgis_ForestModel* ModelOf(TElement* e) { return e ? e->As<Tgis_ForestModel>() : nullptr; }

// The part geometries of a unit's geometry: the parts of a multi-area, or
// the geometry itself.
std::vector<TGeometry*> GeometryPartsOf(TGeometry* g) {
  // Holds plain pointers and owns nothing. As a list of its own it stays valid to walk while the
  // caller hands the parts to another unit.
  std::vector<TGeometry*> out;
  if (!g) return out;
  if (auto* multi = g->As<TMultiAreaElement>()) {
    for (TElement* e : multi->Children())
      if (auto* part = e ? e->As<TGeometry>() : nullptr) out.push_back(part);
    return out;
  }
  out.push_back(g);
  return out;
}

// The layer may be null, which means that the caller wants no such list; an element already in the
// layer is not added again.
void AppendOnce(TEntity* layer, TElement* e) {
  if (layer && layer->IndexOf(e) < 0) layers::Append(layer, e);
}

// A sub-compartment's name: no blanks, one capital letter A to Z ("A" for
// anything else); a stand's likewise in small letters.
std::string NormalName(const std::string& name, bool upper) {
  // Only the first character that is not blank counts. In capitals " b2" gives "B", while "7" and
  // "1b" both give "A"; in small letters "C" gives "c". A letter with a diacritic starts with a
  // byte outside the range and so also becomes "A" or "a".
  char first = 0;
  for (char c : name)
    if (c != ' ' && c != '\0') {
      first = c;
      break;
    }
  const char low = upper ? 'A' : 'a', high = upper ? 'Z' : 'z';
  if (upper && first >= 'a' && first <= 'z') first = static_cast<char>(first - 'a' + 'A');
  if (!upper && first >= 'A' && first <= 'Z') first = static_cast<char>(first - 'A' + 'a');
  if (first < low || first > high) first = low;
  return std::string(1, first);
}

}  // namespace

// ---------------------------------------------------------------------------
// TJoinForestModel

Tgis_ForestModel* TJoinForestModel::GetForestModel() const { return ModelOf(GetInput()); }
void TJoinForestModel::SetForestModel(Tgis_ForestModel* m) { SetInput(m); }
// Null when no source is set or when the element set is no forest model; DoIt treats both alike.
Tgis_ForestModel* TJoinForestModel::GetForestModel1() const { return ModelOf(source_.get()); }
void TJoinForestModel::SetForestModel1(Tgis_ForestModel* m) { source_ = m; }

std::string TJoinForestModel::GetArgumentName(int index) {
  // The source comes first and the target second, the reverse of the order in which DoIt reads
  // them.
  switch (index) {
    case 0: return "ForestModel1";
    case 1: return "ForestModel";
    default: return {};
  }
}

void TJoinForestModel::DoIt() {
  Tgis_ForestModel* target = GetForestModel();
  Tgis_ForestModel* source = GetForestModel1();
  if (!target || !source) {
    Error = 1;
    Report("Chybí jeden z modelů LHC pro spojení!", MsgKind::Error);
    return;
  }
  // A model joined into itself would take its own sub-compartments a
  // second time into the very collections it walks.
  if (target == source) {
    Error = 2;
    Report("Pokoušíte se spojit model LHC se sebou samým!", MsgKind::Error);
    return;
  }
  Error = 0;
  for (Tgis_LHC* lhc : MembersOf<Tgis_LHC>(source)) {
    // Without CHeckLHCNumber everything goes under the target's first LHC, whatever its number: a
    // source LHC 200 joined into a target with LHC 100 puts its units under 100. With the flag,
    // 200 is found or created beside it. An empty target has no first one, so there the number is
    // used in both cases.
    if (CHeckLHCNumber || MembersOf<Tgis_LHC>(target).empty()) {
      target->FindOrCreateLHC(lhc->GetCislo());
    } else {
      target->SetActualLHC(MembersOf<Tgis_LHC>(target).front());
    }
    for (Tgis_LS* ls : ItemsOf<Tgis_LS>(lhc)) {
      // The result is not needed: the call is made so that the LS is the current one when
      // FindOrCreateOddeleni looks for its place.
      target->FindOrCreateLS(ls->GetCislo());
      for (Tgis_Oddeleni* odd : ItemsOf<Tgis_Oddeleni>(ls)) {
        Tgis_Oddeleni* into = target->FindOrCreateOddeleni(odd->GetCislo());
        if (!into) continue;
        Tgis_ForestModelCollection* items = into->GetItems();
        if (!items) items = into->CreateItems();
        // The sub-compartment object itself goes in, with all it holds, so a later change to it
        // shows in both models. No sub-compartment of the same name is looked for here; merging
        // such twins is the work of TSolveForestModelMishMash.
        for (Tgis_Dilec* d : ItemsOf<Tgis_Dilec>(odd)) items->SetNextElement(d);
      }
    }
  }
  target->SetUpdateAll(true);
  target->SetSort(true);
}

// ---------------------------------------------------------------------------
// TDuplicateForestModelForSelect

std::string TDuplicateForestModelForSelect::GetArgumentName(int index) {
  // The target model is not among these names; it remains the tool's input, as in the base class.
  switch (index) {
    case 0: return "Select";
    case 1: return "DETAreas";
    case 2: return "ZAKAreas";
    case 3: return "SelectIsZAK";
    default: return {};
  }
}

void TDuplicateForestModelForSelect::DoIt() {
  Error = 0;
  Tgis_ForestModel* target = GetForestModel();
  if (!target) {
    Error = 1;
    Report("Chybí Forest Model!", MsgKind::Error);
    return;
  }
  TEntity* select = GetSelect();
  // An empty selection is no failure: the run ends with Error at 0 and the target untouched.
  if (!select || select->IsEmpty()) return;

  // Every selected element is checked before anything is copied: a bad one
  // ends the run with the target as it was.
  struct Pick {
    Tgis_Porost* stand;
    Tgis_PorostniSkupina* group;  // nil: every group of the stand
  };
  std::vector<Pick> picks;
  for (TElement* e : select->Children()) {
    auto* unit = e ? e->As<Tgis_ForestUnit>() : nullptr;
    if (!unit) {
      Error = 2;
      Report("ForestModel neznámý typ výběru!", MsgKind::Error);
      return;
    }
    Pick pick{nullptr, nullptr};
    // The flag tells what the selection holds. Selected stands are copied with all their groups;
    // selected groups are copied singly, each under a copy of its own stand. An element of the
    // wrong kind ends the run.
    if (SelectIsZAK) {
      pick.stand = unit->As<Tgis_Porost>();
      if (!pick.stand) {
        Error = 3;
        Report("FM por Chybný typ výběru!", MsgKind::Error);
        return;
      }
    } else {
      pick.group = unit->As<Tgis_PorostniSkupina>();
      if (!pick.group) {
        Error = 3;
        Report("FM psk Chybný typ výběru!", MsgKind::Error);
        return;
      }
      pick.stand = pick.group->Get_Porost();
    }
    // Without the whole chain above it there is no place to copy it to.
    if (!pick.stand || !pick.stand->Get_LHC() || !pick.stand->Get_LS() || !pick.stand->Get_Oddeleni() ||
        !pick.stand->Get_Dilec())
      continue;
    // Compared by object and not by number: a target that merely has an LHC of the same number is
    // accepted, and that LHC is used for the copies.
    if (target->IndexOf(pick.stand->Get_LHC()) >= 0) {
      Error = 4;
      Report("Pokoušíte se duplikovat model LHC do sebe sama!", MsgKind::Error);
      return;
    }
    picks.push_back(pick);
  }

  TEntity* zak = GetZAKAreas();
  TEntity* det = GetDETAreas();
  // Copies one group under the target's current stand, which the caller has to set first. Values
  // are written to a group that was already there as well as to a new one, so a second run
  // refreshes it.
  auto copyGroup = [&](Tgis_PorostniSkupina* from) {
    Tgis_PorostniSkupina* to = target->FindSkupina(from->GetName());
    if (!to) to = target->FindOrCreateSkupina(from->GetName());
    if (!to) return;
    to->VEK_ST = from->VEK_ST;
    to->Barva = from->Barva;
    to->Znacka = from->Znacka;
    to->LVS = from->LVS;
    // The geometry is shared with the original. The comparison keeps a group that already has it
    // from being given it again.
    if (TGeometry* g = from->GetGeometry(); g && g != to->GetGeometry()) to->SetGeometry(g);
    if (TDynamicProperties* record = from->GetProperties()) to->SetProperties(record);
    AppendOnce(det, to);
  };
  for (const Pick& p : picks) {
    Tgis_Porost* from = p.stand;
    Tgis_LHC* lhc = from->Get_LHC();
    // Name and LHC_ZAZ are filled in for a new LHC only; one already in the target keeps its own.
    if (!target->FindLHC(lhc->GetCislo())) {
      Tgis_LHC* made = target->FindOrCreateLHC(lhc->GetCislo());
      made->Nazev = lhc->Nazev;
      made->LHC_ZAZ = lhc->LHC_ZAZ;
    }
    target->FindOrCreateLS(from->Get_LS()->GetCislo());
    target->FindOrCreateOddeleni(from->Get_Oddeleni()->GetCislo());
    target->FindOrCreateDilec(from->Get_Dilec()->GetName());
    // A stand is filled when it is made. If two groups of one stand are selected, the first pick
    // creates and fills it and the second finds it ready, so changes made to the target's stand
    // are not overwritten.
    if (!target->FindPorost(from->GetName())) {
      Tgis_Porost* made = target->FindOrCreatePorost(from->GetName());
      if (!made) continue;
      made->KVAL_P = from->KVAL_P;
      made->Barva = from->Barva;
      made->Znacka = from->Znacka;
      made->KATS = from->KATS;
      made->ZVL_STATUT = from->ZVL_STATUT;
      made->KAT_Poznamka = from->KAT_Poznamka;
      if (TDynamicProperties* record = from->GetProperties()) made->SetProperties(record);
      if (TGeometry* g = from->GetGeometry()) {
        made->SetGeometry(g);
        AppendOnce(zak, made);
      }
    }
    // Whether found or just made, the stand is now the current one; it is remembered for the loop
    // over its groups.
    Tgis_Porost* stand = target->GetActualPorost();
    if (p.group) {
      copyGroup(p.group);
    } else {
      for (Tgis_PorostniSkupina* g : ItemsOf<Tgis_PorostniSkupina>(from)) {
        // Set again before each group, so that the copy lands under this stand whatever the copy
        // before it left as current.
        target->SetActualPorost(stand);
        copyGroup(g);
      }
    }
  }
  target->SetUpdateAll(true);
  layers::ExtendBox(det);
  layers::ExtendBox(zak);
}

// ---------------------------------------------------------------------------
// TSolveForestModelMishMash

Tgis_ForestModel* TSolveForestModelMishMash::GetForestModel() const { return ModelOf(GetInput()); }
void TSolveForestModelMishMash::SetForestModel(Tgis_ForestModel* m) { SetInput(m); }

// Merges the children of one unit that share a key, then goes down into those that remain. The
// walk runs from last to first, so freeing a child does not shift those still to come. With
// children a, b, a the last is merged into the first and Error grows by one. The first is reached
// after its twin, so the descent into it also covers what it took over.
void TSolveForestModelMishMash::Clean(TElement* e, int depth) {
  auto* unit = e ? e->As<Tgis_ItemsForestUnit>() : nullptr;
  Tgis_ForestModelCollection* items = unit ? unit->GetItems() : nullptr;
  if (!items || depth > kMaxLevels) return;
  const bool numberedUnit = unit->Is<Tgis_CisloForestUnit>();
  for (int i = items->GetCount() - 1; i >= 0; --i) {
    // A step may have removed more than one child, so the index is tested against the present
    // count.
    if (i >= items->GetCount()) continue;
    auto* child = items->Children()[static_cast<size_t>(i)]->As<Tgis_ForestUnit>();
    if (!child) continue;
    if (child->Is<Tgis_Dilec>()) child->SetName(NormalName(child->GetName(), true));
    else if (child->Is<Tgis_Porost>()) child->SetName(NormalName(child->GetName(), false));

    // The key is the number when parent and child are both numbered units, otherwise the name
    // regardless of case. The search below starts at the front and ends at the child itself at the
    // latest, so first is never null after it.
    auto* numbered = numberedUnit ? child->As<Tgis_CisloForestUnit>() : nullptr;
    Tgis_ForestUnit* first = nullptr;
    for (TElement* o : items->Children()) {
      auto* other = o ? o->As<Tgis_ForestUnit>() : nullptr;
      if (!other) continue;
      if (numbered) {
        auto* n = other->As<Tgis_CisloForestUnit>();
        if (!n || n->GetCislo() != numbered->GetCislo()) continue;
      } else if (!SameTextUpper(other->GetName(), child->GetName())) {
        continue;
      }
      first = other;
      break;
    }

    if (first == child) {
      // The units inside are cleaned before this one is judged empty: a unit that loses its last
      // child here can be freed in the same run.
      Clean(child, depth + 1);
      auto* inner = child->As<Tgis_ItemsForestUnit>();
      const bool noChildren = !inner || inner->GetNoItems() || inner->ItemCount() == 0;
      if (FreeEmptyItems && noChildren && child->GetNoGeometry()) {
        child->Free();
        ++FreedUnits;
        continue;
      }
      // A unit that stays and has geometry is entered in the layer of its level, stands in
      // ZAKAreas and groups in DETAreas.
      if (!child->GetNoGeometry()) {
        if (child->Is<Tgis_Porost>()) AppendOnce(GetZAKAreas(), child);
        else if (child->Is<Tgis_PorostniSkupina>()) AppendOnce(GetDETAreas(), child);
      }
      continue;
    }
    // A duplicate: what it holds goes to the first unit of its key.
    if (auto* from = child->As<Tgis_ItemsForestUnit>(); from && from->GetItems()) {
      auto* to = first->As<Tgis_ItemsForestUnit>();
      if (to) {
        Tgis_ForestModelCollection* into = to->GetItems();
        if (!into) into = to->CreateItems();
        // Walks a copy of the list, because handing a member to its new unit may change the
        // collection it comes from.
        for (TElement* m : std::vector<TElement*>(from->GetItems()->Children()))
          if (m) into->SetNextElement(m);
      }
    }
    // A multi-area is handed over part by part, so its parts join the first unit's geometry
    // singly.
    for (TGeometry* g : GeometryPartsOf(child->GetGeometry())) first->SetNextGeometry(g);
    // Must come last: items and geometry are read from the child until here.
    child->Free();
    ++Error;
  }
}

void TSolveForestModelMishMash::DoIt() {
  Error = 0;
  FreedUnits = 0;
  // Reset before the model is tested, so a run without a model reports no changed data.
  cleaned_ = false;
  Tgis_ForestModel* model = GetForestModel();
  if (!model) {
    // Not a count of duplicates: a script tells a run that did not happen.
    Error = -1;
    Report("Model LHC chybí nebo není modelem LHC!", MsgKind::Error);
    return;
  }
  cleaned_ = true;
  // Clean compares the children of the unit it is given, so the LHC units themselves are not
  // matched against each other.
  for (Tgis_LHC* lhc : MembersOf<Tgis_LHC>(model)) Clean(lhc, 0);
  model->SetUpdateAll(true);
  layers::ExtendBox(GetZAKAreas());
  layers::ExtendBox(GetDETAreas());
  // Silences the closing count only; a missing model is reported in either mode.
  if (!SilentMode)
    Report("V modelu LHC bylo odstraněno " + IntToStr(Error) + " duplicit a myšmašů a " + IntToStr(FreedUnits) +
               " prázdných jednotek",
           MsgKind::Information);
}

// ---------------------------------------------------------------------------
// Class records

SULKA_DEFINE_CLASS(TJoinForestModel, kUnit) {
  using C = TJoinForestModel;
  b.Object<Tgis_ForestModel, &C::GetForestModel, &C::SetForestModel>("ForestModel").Never();
  b.Object<Tgis_ForestModel, &C::GetForestModel1, &C::SetForestModel1>("ForestModel1").Never();
  b.Boolean<&C::CHeckLHCNumber, &C::CHeckLHCNumber>("CHeckLHCNumber");
}

SULKA_DEFINE_CLASS(TDuplicateForestModelForSelect, kUnit) {
  using C = TDuplicateForestModelForSelect;
  b.Object<TEntity, &C::GetSelect, &C::SetSelect>("Select").Never();
  b.Object<TEntity, &C::GetDETAreas, &C::SetDETAreas>("DETAreas").Never();
  b.Object<TEntity, &C::GetZAKAreas, &C::SetZAKAreas>("ZAKAreas").Never();
  b.Boolean<&C::SelectIsZAK, &C::SelectIsZAK>("SelectIsZAK");
}

SULKA_DEFINE_CLASS(TSolveForestModelMishMash, kUnit) {
  using C = TSolveForestModelMishMash;
  b.Object<Tgis_ForestModel, &C::GetForestModel, &C::SetForestModel>("ForestModel").Never();
  b.Boolean<&C::FreeEmptyItems, &C::FreeEmptyItems>("FreeEmptyItems");
  b.Boolean<&C::SilentMode, &C::SilentMode>("SilentMode");
  b.Object<TEntity, &C::GetZAKAreas, &C::SetZAKAreas>("ZAKAreas").Never();
  b.Object<TEntity, &C::GetDETAreas, &C::SetDETAreas>("DETAreas").Never();
  b.Integer<&C::FreedUnits, &C::FreedUnits>("FreedUnits").Never();
}

void RegisterForestJoinModule() {
  // Remembers the first call, so a repeated one registers nothing.
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TJoinForestModel::StaticClass());
  RegisterElementClass(TDuplicateForestModelForSelect::StaticClass());
  RegisterElementClass(TSolveForestModelMishMash::StaticClass());
}

}  // namespace sulka
