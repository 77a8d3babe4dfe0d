/*
 * Carries parcel parts, with the areas, parcels, groups and owners they hang on, from one parcel
 * model into another. TJoinParcelModel walks a whole source model from areas down to parts and
 * updates what the target already holds under the same numbers. TDuplicateParcelModelForSelect
 * starts from selected parts, climbs to their parcel and area, and fills in values just for the
 * parents it has to create. Both build the target from the top down, because a parcel is made by
 * its area and a part needs its parcel, and they link the group last. A Tally gathers the counts
 * for the closing report, after which a ProjectModified message is posted.
 */
#include "forestmodel/tools/parceljoin.h"

#include <string>
#include <vector>

#include "core/base/numtext.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/message.h"
#include "core/elements/messagecodes.h"
#include "forestmodel/owners.h"
#include "forestmodel/parcels.h"
#include "forestmodel/tools/layerhelpers.h"
#include "geometry/rectentity.h"
#include "platform/ui.h"

namespace sulka {

namespace {

constexpr const char* kUnit = "T_ParcelJoin";
constexpr const char* kCrLf = "\r\n";

using layers::Listed;
using layers::MembersOf;

std::string Count(size_t n) { return IntToStr(static_cast<int64_t>(n)); }

// The area of the model under the number, found without moving the model's
// current area (the checks before a run change nothing).
Tgis_Katastr* AreaNumbered(Tgis_ParcelModel* model, int32_t number) {
  // The result is a list, of which the first entry is taken; the unchecked cast relies on the
  // model keeping its areas under these keys. An unknown number gives null.
  const auto& found = model->FindByKey(number);
  return found.empty() ? nullptr : static_cast<Tgis_Katastr*>(found.front());
}

// Names a part that was left out, for the report. The area and the group may be null and then read
// "?" and "bez skupiny"; the parcel is dereferenced and must exist.
std::string PartLabel(Tgis_Katastr* k, Tgis_Parcela* p, Tgis_SkupinaParcel* g) {
  return "katastr " + (k ? k->GetName() : std::string("?")) + ", parcela " + p->GetName() +
         (g ? ", skupina " + IntToStr(g->GetCislo()) : std::string(", bez skupiny"));
}

// Copies the plain values that both tools transfer alike. Geometry, property record, owner and
// group are left to the callers, since each tool settles those links in its own way.
void CopyPartFields(Tgis_ParcelaCast* from, Tgis_ParcelaCast* to) {
  to->KATPAR_KOD = from->KATPAR_KOD;
  to->SetVymera(from->GetVymera());
  to->LVC = from->LVC;
  to->ParZar = from->ParZar;
  to->PUPFLc = from->PUPFLc;
  to->PKCIS = from->PKCIS;
  to->PKPOD = from->PKPOD;
  to->SuperID = from->SuperID;
  to->Barva = from->Barva;
  to->Znacka = from->Znacka;
  to->PK_Dil = from->PK_Dil;
}

// The target's new elements, counted for the closing message.
struct Tally {
  // The count of reused parts is filled by the join alone; the duplication makes a new part for
  // each one it takes.
  size_t areas = 0, parcels = 0, groups = 0, owners = 0, added = 0, reused = 0;
};

// Every line starts with the line break, so the text can be appended straight to the opening
// sentence of a report. Reused parts are not listed here; the join adds that line itself.
std::string TallyLines(const Tally& t) {
  std::string text;
  text += std::string(kCrLf) + "nových katastrů: " + Count(t.areas);
  text += std::string(kCrLf) + "nových parcel: " + Count(t.parcels);
  text += std::string(kCrLf) + "nových skupin parcel: " + Count(t.groups);
  text += std::string(kCrLf) + "nových vlastníků: " + Count(t.owners);
  text += std::string(kCrLf) + "přidaných částí parcel: " + Count(t.added);
  return text;
}

}  // namespace

// ---------------------------------------------------------------------------
// TJoinParcelModel

Tgis_ParcelModel* TJoinParcelModel::GetParcelModel() const {
  // The input can be an element of some other class; the checked cast then gives null, which DoIt
  // reports as a missing model.
  TElement* e = GetInput();
  return e ? e->As<Tgis_ParcelModel>() : nullptr;
}

Tgis_ParcelModel* TJoinParcelModel::GetParcelModel1() const {
  TElement* e = source_.get();
  return e ? e->As<Tgis_ParcelModel>() : nullptr;
}

void TJoinParcelModel::SetParcelModel(Tgis_ParcelModel* m) { SetInput(m); }
void TJoinParcelModel::SetParcelModel1(Tgis_ParcelModel* m) { source_ = m; }
void TJoinParcelModel::SetMajitele(Tgis_Majitele* m) { owners_ = m; }

Tgis_Majitele* TJoinParcelModel::GetMajitele() const {
  TElement* e = owners_.get();
  return e ? e->As<Tgis_Majitele>() : nullptr;
}

// Maps the position of an argument to a property name; an index past the last one gives an empty
// string.
std::string TJoinParcelModel::GetArgumentName(int index) {
  switch (index) {
    case 0: return "ParcelModel1";
    case 1: return "ForestOnly";
    case 2: return "SKPOnly";
    default: return {};
  }
}

// Matches areas by number, parcels by number, subdivision and original area code, and parts by
// reference point, and creates whatever is not found. Matched elements take the values of the
// source, so a repeated run refreshes them. Error ends as 1 for a missing model, 2 for a model
// joined to itself and 0 once the checks have passed.
void TJoinParcelModel::DoIt() {
  Tgis_ParcelModel* target = GetParcelModel();
  Tgis_ParcelModel* source = GetParcelModel1();
  // Every check that can fail comes first: a run that ends on one has
  // changed nothing.
  if (!target || !source) {
    Error = 1;
    Report("Chybí jeden z modelů Parcel pro spojení!", MsgKind::Error);
    return;
  }
  // A model joined into itself would be walked while it grows.
  if (target == source) {
    Error = 2;
    Report("Pokoušíte se spojit model parcel se sebou samým!", MsgKind::Error);
    return;
  }
  Error = 0;
  Tgis_Majitele* owners = nullptr;
  // The owner list is looked up beside the target: among the elements that own the model, the
  // first one named "DATA" that contains such a list wins, and the loop stops there.
  for (int i = 0; i < target->GetOwnersCount() && !owners; ++i) {
    TElement* o = target->GetOwner(i);
    auto* holder = o ? o->AsEntity() : nullptr;
    if (holder && holder->GetName() == "DATA")
      if (TElement* list = holder->FindElementByClass(Tgis_Majitele::StaticClass()))
        owners = list->As<Tgis_Majitele>();
  }
  // Replaces whatever list was set before, also with null when none was found; the join then runs
  // on without owners and says so in the report.
  SetMajitele(owners);

  Tally tally;
  // Owners are counted by the growth of the list, as the copying call does not tell whether it
  // added one: 40 before and 43 after the run make 3 new owners.
  const int ownersBefore = owners ? owners->GetCount() : 0;
  auto copyOwner = [&](Tgis_Majitel* m) { return owners ? owners->AddMajitelCopy(m) : nullptr; };
  std::vector<std::string> left;
  for (Tgis_Katastr* k1 : MembersOf<Tgis_Katastr>(source)) {
    // The lookup has to come before FindOrCreateKatastr, after which the area would be found in
    // any case and never be counted as new. Parcels and groups below follow the same order.
    if (!AreaNumbered(target, k1->GetCislo())) ++tally.areas;
    Tgis_Katastr* k = target->FindOrCreateKatastr(k1->GetCislo());
    // A code that is zero or negative, or an empty name, in the source does not wipe out what the
    // target knows.
    if (k1->KU_KOD_ > 0 && k1->KU_KOD_ != k->KU_KOD_) k->KU_KOD_ = k1->KU_KOD_;
    if (!k1->Nazev.empty() && k1->Nazev != k->Nazev) k->Nazev = k1->Nazev;
    for (Tgis_Parcela* p1 : MembersOf<Tgis_Parcela>(k1->GetParcely())) {
      if (!k->FindParcela(p1->GetCislo(), p1->GetPARPOD(), p1->KATUZE_KOD_PUV)) ++tally.parcels;
      Tgis_Parcela* p = k->FindOrCreateParcela(p1->GetCislo(), p1->GetPARPOD(), p1->KATUZE_KOD_PUV, nullptr);
      for (Tgis_ParcelaCast* c1 : MembersOf<Tgis_ParcelaCast>(p1)) {
        Tgis_SkupinaParcel* g1 = c1->GetSkupinaParcel();
        // With ForestOnly a part is taken only if it has a group and that group is connected to
        // the forest; the others go to the list in the report.
        if (ForestOnly && (!g1 || !g1->GetForestConnected())) {
          left.push_back(PartLabel(k1, p1, g1));
          continue;
        }
        // Written within the loop over parts, so an existing parcel keeps its values when
        // ForestOnly turns down all its parts.
        p->SetVymera(p1->GetVymera());
        p->LV = p1->LV;
        p->Kultura = p1->Kultura;
        p->PUPFL = p1->PUPFL;
        Tgis_SkupinaParcel* g = nullptr;
        if (g1) {
          // SKPOnly keeps the joined groups apart from the target's own by turning the sign: group
          // 12 of the source becomes -12 and cannot merge with an existing 12.
          const int32_t n = SKPOnly ? -g1->GetCislo() : g1->GetCislo();
          if (!k->FindSkupinaParcel(n)) ++tally.groups;
          g = k->FindOrCreateSkupinaParcel(n);
          g->SetVymera(g1->GetVymera());
          g->KVAL_P = g1->KVAL_P;
          g->KATPAR_KOD = g1->KATPAR_KOD;
        }
        // A part already lying at the same reference point is reused and keeps its geometry, while
        // its other values are overwritten below. Without this lookup a second run would double
        // the parts.
        Tgis_ParcelaCast* c = p->FindParCastAt(c1->GetAbsRefX(), c1->GetAbsRefY());
        if (c) {
          ++tally.reused;
        } else {
          c = p->NewParCast();
          if (TGeometry* geometry = c1->GetGeometry()) c->SetGeometry(geometry);
          ++tally.added;
        }
        if (owners) {
          // An owner held for the whole cadastral area is set on the area, not on the part; only a
          // part with an owner of its own gets one directly.
          if (c1->GetIsKUMajitel()) k->SetMajitel(copyOwner(c1->GetKUMajitel()));
          else if (Tgis_Majitel* m = c1->GetMajitel()) c->SetMajitel(copyOwner(m));
        }
        CopyPartFields(c1, c);
        c->GP = c1->GP;
        c->Poznamka = c1->Poznamka;
        c->KulturaC = c1->KulturaC;
        c->NEP = c1->NEP;
        c->Zmena = c1->Zmena;
        if (TDynamicProperties* record = c1->GetProperties()) c->SetProperties(record);
        // g is null here when the source part belongs to no group.
        c->SetSkupinaParcel(g);
      }
    }
  }
  target->SetUpdateAll(true);
  // Without a list the count stays at zero and ownersBefore is not used.
  if (owners) tally.owners = static_cast<size_t>(owners->GetCount() - ownersBefore);

  std::string text = "Model parcel " + source->GetName() + " připojen k modelu " + target->GetName() + ".";
  text += TallyLines(tally);
  text += std::string(kCrLf) + "přepsaných existujících částí parcel: " + Count(tally.reused);
  if (!owners) text += std::string(kCrLf) + "vlastníci nepřeneseni: model nemá seznam vlastníků";
  if (!left.empty())
    text += std::string(kCrLf) + "nepřipojené části (skupina bez vazby na lesní model nebo bez skupiny): " +
            Count(left.size()) + Listed(left);
  Report(text, MsgKind::Information);
  PostMessageTo(this, MessageCode::ProjectModified, nullptr, nullptr);
}

// ---------------------------------------------------------------------------
// TDuplicateParcelModelForSelect

std::string TDuplicateParcelModelForSelect::GetArgumentName(int index) {
  // These positions replace those of the parent class: index 1 is ForestOnly there but Majitele
  // here.
  switch (index) {
    case 0: return "Select";
    case 1: return "Majitele";
    case 2: return "PARAreas";
    case 3: return "ForestOnly";
    default: return {};
  }
}

// Runs in two stages: the first sorts the selection into parts to copy and elements left out, the
// second creates. Parents already present in the target are used as they are, unlike in the join,
// which overwrites them.
void TDuplicateParcelModelForSelect::DoIt() {
  Tgis_ParcelModel* target = GetParcelModel();
  if (!target) {
    Error = 1;
    Report("Chybí Model Parcel!", MsgKind::Error);
    return;
  }
  Error = 0;
  TEntity* select = GetSelect();
  // An empty or missing selection is no error: the run ends silently with Error at 0.
  if (!select || select->IsEmpty()) return;

  // The parts to copy and the elements left out, settled before anything
  // changes; so is a part of the target's own area, which would stop the
  // run half done.
  std::vector<Tgis_ParcelaCast*> parts;
  std::vector<std::string> left;
  for (TElement* e : select->Children()) {
    auto* s = e ? e->As<Tgis_ParcelaCast>() : nullptr;
    if (!s || !s->GetParcela()) {
      left.push_back(e ? e->ClassName() + " " + e->GetName() : std::string("nil"));
      continue;
    }
    Tgis_Katastr* k1 = s->GetKatastr();
    // Compares the area objects themselves, not just their numbers. A part from another model
    // whose area has the same number passes; one whose area is the very object held by the target
    // stops the run.
    if (k1 && AreaNumbered(target, s->GetKU_KOD()) == k1) {
      Error = 2;
      Report("Pokoušíte se duplikovat model parcel do sebe sama!", MsgKind::Error);
      return;
    }
    parts.push_back(s);
  }

  // Here the owner list is the one set on the tool; no search through the target's owners takes
  // place.
  Tgis_Majitele* owners = GetMajitele();
  Tally tally;
  // Returns the target's owner with the same number unchanged if there is one, and otherwise
  // creates it and copies its details. The count goes up only on creation, so an owner shared by
  // ten parts counts once.
  auto copyOwner = [&](Tgis_Majitel* m) -> Tgis_Majitel* {
    if (!owners || !m) return nullptr;
    if (Tgis_Majitel* same = owners->FindMajitel(m->Cislo)) return same;
    Tgis_Majitel* made = owners->FindOrCreateMajitel(m->Cislo);
    made->SetMAJ_DRUH(m->GetMAJ_DRUH());
    made->SetMAJ_KOD(m->GetMAJ_KOD());
    made->Jmeno = m->Jmeno;
    made->Prijmeni = m->Prijmeni;
    made->Adresa = m->Adresa;
    made->Comment = m->Comment;
    made->FixMaj = m->FixMaj;
    made->SwapJmeno = m->SwapJmeno;
    made->FullNameToName = m->FullNameToName;
    made->AdresaToName = m->AdresaToName;
    ++tally.owners;
    return made;
  };
  TEntity* layer = GetPARAreas();
  for (Tgis_ParcelaCast* s : parts) {
    Tgis_Parcela* p1 = s->GetParcela();
    Tgis_Katastr* k1 = s->GetKatastr();
    Tgis_Katastr* k = target->FindKatastr(s->GetKU_KOD());
    if (!k) {
      k = target->FindOrCreateKatastr(s->GetKU_KOD());
      ++tally.areas;
      if (k1) {
        k->KU_KOD_ = k1->KU_KOD_;
        k->Nazev = k1->Nazev;
        // The owner of the area comes along only with a newly made area; an existing one keeps its
        // own.
        k->SetMajitel(copyOwner(k1->GetMajitel()));
      }
    }
    Tgis_Parcela* p = k->FindParcela(p1->GetCislo(), p1->GetPARPOD(), p1->KATUZE_KOD_PUV);
    if (!p) {
      p = k->FindOrCreateParcela(p1->GetCislo(), p1->GetPARPOD(), p1->KATUZE_KOD_PUV, nullptr);
      ++tally.parcels;
      p->LV = p1->LV;
      p->Kultura = p1->Kultura;
      p->PUPFL = p1->PUPFL;
      p->PK = p1->PK;
      p->SetVymera(p1->GetVymera());
    }
    // NewParCast on the model is given no parcel, so the current parcel is set right before each
    // call; otherwise the part could end up under the parcel of the previous pass.
    target->SetActualParcela(p);
    Tgis_ParcelaCast* c = target->NewParCast();
    ++tally.added;
    CopyPartFields(s, c);
    c->SetPK(s->GetPK());
    if (TGeometry* geometry = s->GetGeometry()) c->SetGeometry(geometry);
    if (TDynamicProperties* record = s->GetProperties()) c->SetProperties(record);
    if (layer) {
      if (auto* r = layer->As<TRectEntity>()) r->AddElement(c);
      else layer->SetNextElement(c);
    }
    // A part that takes its owner from the area gets none of its own, so that the tie to the
    // area's owner is not turned into a separate one.
    if (!s->GetIsKUMajitel()) c->SetMajitel(copyOwner(s->GetMajitel()));
    Tgis_SkupinaParcel* g = nullptr;
    if (Tgis_SkupinaParcel* g1 = s->GetSkupinaParcel()) {
      // Groups keep their number here, with no change of sign, and are sought within the area k,
      // as the same number may occur in several areas.
      g = k->FindSkupinaParcel(g1->GetCislo());
      if (!g) {
        g = k->FindOrCreateSkupinaParcel(g1->GetCislo());
        ++tally.groups;
        g->Comment = g1->Comment;
        g->SetVymera(g1->GetVymera());
        g->KATPAR_KOD = g1->KATPAR_KOD;
        g->KVAL_P = g1->KVAL_P;
        g->Barva = g1->Barva;
        g->Znacka = g1->Znacka;
      }
    }
    c->SetSkupinaParcel(g);
  }
  target->SetUpdateAll(true);
  // The extent is brought up to date once, after all parts are in the layer, rather than for each
  // part.
  if (auto* r = layer ? layer->As<TRectEntity>() : nullptr) r->ExtendByChildren();

  std::string text = "Části parcel výběru duplikovány do modelu " + target->GetName() + ".";
  text += TallyLines(tally);
  if (!owners) text += std::string(kCrLf) + "vlastníci nepřeneseni: chybí seznam vlastníků";
  if (!left.empty())
    text += std::string(kCrLf) + "vynechané prvky výběru (nejsou částí parcely nebo nemají parcelu): " +
            Count(left.size()) + Listed(left);
  Report(text, MsgKind::Information);
  PostMessageTo(this, MessageCode::ProjectModified, nullptr, nullptr);
}

// ---------------------------------------------------------------------------
// Class records

SULKA_DEFINE_CLASS(TJoinParcelModel, kUnit) {
  using C = TJoinParcelModel;
  b.Object<Tgis_ParcelModel, &C::GetParcelModel, &C::SetParcelModel>("ParcelModel").Never();
  b.Object<Tgis_ParcelModel, &C::GetParcelModel1, &C::SetParcelModel1>("ParcelModel1").Never();
  b.Object<Tgis_Majitele, &C::GetMajitele, &C::SetMajitele>("Majitele").Never();
  b.Boolean<&C::ForestOnly, &C::ForestOnly>("ForestOnly");
  b.Boolean<&C::SKPOnly, &C::SKPOnly>("SKPOnly");
}

SULKA_DEFINE_CLASS(TDuplicateParcelModelForSelect, kUnit) {
  using C = TDuplicateParcelModelForSelect;
  b.Object<TEntity, &C::GetSelect, &C::SetSelect>("Select").Never();
  b.Object<TEntity, &C::GetPARAreas, &C::SetPARAreas>("PARAreas").Never();
}

// Later calls return at once, so the classes are registered a single time; the parent class goes
// before the one derived from it.
void RegisterParcelJoinModule() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TJoinParcelModel::StaticClass());
  RegisterElementClass(TDuplicateParcelModelForSelect::StaticClass());
}

}  // namespace sulka
