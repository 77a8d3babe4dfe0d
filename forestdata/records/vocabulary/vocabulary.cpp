/*
 * Resolves the rule vocabulary's levels to records by walking from the bound unit down through
 * nested collections, each level asking the one above for its parent. The path mode travels along
 * the whole chain and decides whether a missing element ends the walk or is created. For
 * conditions, an instance can keep the records it has resolved, or be bound to one stand group,
 * whose owners then supply the levels above it. The evaluation functions set up such a short-lived
 * instance and pass it to the condition evaluator.
 */
#include "forestdata/records/vocabulary/vocabulary.h"

#include <utility>

#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/walk/operator.h"
#include "forestdata/records/model/recordbook.h"
#include "forestdata/records/model/recordhelpers.h"
#include "forestdata/records/model/records.h"
#include "forestdata/records/vocabulary/querycolumns.h"
#include "forestdata/records/vocabulary/registration_parts.h"
#include "script/condcompiler.h"

namespace sulka {

using records::AsRecord;

namespace {

// One step down the path from a collection.
TElement* Step(TLesniMnozina* m, PathMode mode) {
  // A null collection ends the path in both modes. An element that is already current wins in both
  // modes too; they differ only when there is none.
  if (!m) return nullptr;
  if (TElement* current = m->GetAktualniPrvek()) return current;
  return mode == PathMode::Write ? m->GetAktualniPrvekVzdy() : m->GetAktualniPrvekKdyzJe();
}

}  // namespace

SULKA_DEFINE_CLASS(TLHCPrezCele, "LHCPrezCele") {
  b.template Object<TLHC, &TLHCPrezCele::GetAktualniLHC, &TLHCPrezCele::SetAktualniLHC>("AktualniLHC").Never();
  // Each part of the vocabulary publishes its own properties.
  RegisterVocabularyFields(b);
  RegisterVocabularyGetters(b);
  RegisterEditingActions(b);
  RegisterComputingActions(b);
  RegisterCheckActions(b);
}

// The unit is returned as bound, whatever the mode. The other levels walk down from it, so with no
// unit bound even a write yields nil, there being no parent to create under.
TObecnyLesniPrvek* TLHCPrezCele::Record(VocabularyLevel level, PathMode mode) {
  switch (level) {
    case VocabularyLevel::Unit: return unit_;
    case VocabularyLevel::Compartment: return Oddeleni(mode);
    case VocabularyLevel::SubCompartment: return Dilec(mode);
    case VocabularyLevel::Stand: return Porost(mode);
    case VocabularyLevel::StandGroup: return PorostniSkupina(mode);
    case VocabularyLevel::Storey: return Etaz(mode);
    case VocabularyLevel::Species: return Drevina(mode);
    case VocabularyLevel::Damage: return Poskozeni(mode);
    case VocabularyLevel::Afforestation: return Zalesneni(mode);
    case VocabularyLevel::RecordBookRow: return RadekLHEvidence(mode);
    case VocabularyLevel::Unstocked: return Bezlesi(mode);
    case VocabularyLevel::OtherLand: return JinyPozemek(mode);
    case VocabularyLevel::OtherArea: return Ostatni(mode);
  }
  return nullptr;
}

// One level below its parent record. While the instance keeps its path
// (a condition, which changes nothing) a level is resolved once.
template <class T, class P, class M>
T* TLHCPrezCele::Down(VocabularyLevel level, PathMode mode, P* parent, M* (P::*collection)()) {
  // The level's number is both its slot in path_ and its bit in known_: Storey is 5, so its bit is
  // 32. The separate bit is needed because nil is a valid kept result, and without it an ended
  // path would be walked again on each read. Writes neither use nor fill the slots, since a kept
  // nil would stop them from creating the record.
  const auto i = static_cast<size_t>(level);
  const bool keep = keepPath_ && mode == PathMode::Read;
  if (keep && (known_ >> i & 1u)) return static_cast<T*>(path_[i]);
  T* r = parent ? AsRecord<T>(Step((parent->*collection)(), mode)) : nullptr;
  if (keep) {
    path_[i] = r;
    known_ |= 1u << i;
  }
  return r;
}

// The group's slot is filled in advance, and boundGroup_ makes reads of the levels above go
// through Above. The group is held as a bare pointer, so it must outlive the reads.
void TLHCPrezCele::KeepReadPathAt(TPorostniSkupina* group) {
  KeepReadPath();
  boundGroup_ = group;
  path_[static_cast<size_t>(VocabularyLevel::StandGroup)] = group;
  known_ |= 1u << static_cast<size_t>(VocabularyLevel::StandGroup);
}

// Above a bound group the levels are its owners, found when first asked.
template <class T> T* TLHCPrezCele::Above(VocabularyLevel level) {
  const auto i = static_cast<size_t>(level);
  // One missing bit triggers the lookup of all three owners, and their bits are set together, so
  // the owner chain is climbed once. A missing owner leaves nil for itself and for the levels
  // above it. Callers must have checked boundGroup_, which is dereferenced here.
  if (!(known_ >> i & 1u)) {
    TPorost* p = boundGroup_->GetOwnerPorost();
    TDilec* d = p ? p->GetOwnerDilec() : nullptr;
    TOddeleni* o = d ? d->GetOwnerOddeleni() : nullptr;
    path_[static_cast<size_t>(VocabularyLevel::Stand)] = p;
    path_[static_cast<size_t>(VocabularyLevel::SubCompartment)] = d;
    path_[static_cast<size_t>(VocabularyLevel::Compartment)] = o;
    for (auto l : {VocabularyLevel::Compartment, VocabularyLevel::SubCompartment, VocabularyLevel::Stand})
      known_ |= 1u << static_cast<size_t>(l);
  }
  return static_cast<T*>(path_[i]);
}

TOddeleni* TLHCPrezCele::Oddeleni(PathMode mode) {
  if (boundGroup_ && mode == PathMode::Read) return Above<TOddeleni>(VocabularyLevel::Compartment);
  return Down<TOddeleni>(VocabularyLevel::Compartment, mode, unit_, &TLHC::GetOddeleniMN);
}
TDilec* TLHCPrezCele::Dilec(PathMode mode) {
  if (boundGroup_ && mode == PathMode::Read) return Above<TDilec>(VocabularyLevel::SubCompartment);
  // The parent is an argument, so it is resolved before Down looks at its own slot. A kept path
  // still passes through the levels above, but each answers from its slot.
  return Down<TDilec>(VocabularyLevel::SubCompartment, mode, Oddeleni(mode), &TOddeleni::GetDilecMN);
}
TPorost* TLHCPrezCele::Porost(PathMode mode) {
  if (boundGroup_ && mode == PathMode::Read) return Above<TPorost>(VocabularyLevel::Stand);
  return Down<TPorost>(VocabularyLevel::Stand, mode, Dilec(mode), &TDilec::GetPorostMN);
}
TPorostniSkupina* TLHCPrezCele::PorostniSkupina(PathMode mode) {
  // Storey and the levels under it start from this result, so binding a group redirects them as
  // well. A write ignores the binding and follows the unit's current path, which may lead to
  // another group.
  if (boundGroup_ && mode == PathMode::Read) return boundGroup_;
  return Down<TPorostniSkupina>(VocabularyLevel::StandGroup, mode, Porost(mode), &TPorost::GetPorostniSkupinaMN);
}
TEtaz* TLHCPrezCele::Etaz(PathMode mode) {
  return Down<TEtaz>(VocabularyLevel::Storey, mode, PorostniSkupina(mode), &TPorostniSkupina::GetEtazMN);
}
TDrevina* TLHCPrezCele::Drevina(PathMode mode) {
  return Down<TDrevina>(VocabularyLevel::Species, mode, Etaz(mode), &TEtaz::GetDrevinaMN);
}
// A read makes no damage or afforestation list for a record without one:
// the path ends above it.
TPoskozeni* TLHCPrezCele::Poskozeni(PathMode mode) {
  TDrevina* d = Drevina(mode);
  // The list is tested first because the getter passed to Down would make one. Clearing d turns
  // the missing list into a missing parent, which Down answers with nil.
  if (mode == PathMode::Read && d && !d->PoskozeniMNOrNull()) d = nullptr;
  return Down<TPoskozeni>(VocabularyLevel::Damage, mode, d, &TDrevina::GetPoskozeniMN);
}
TZalesneni* TLHCPrezCele::Zalesneni(PathMode mode) {
  TEtaz* e = Etaz(mode);
  if (mode == PathMode::Read && e && !e->ZalesneniMNOrNull()) e = nullptr;
  return Down<TZalesneni>(VocabularyLevel::Afforestation, mode, e, &TEtaz::GetZalesneniMN);
}
TRadekLHEvidence* TLHCPrezCele::RadekLHEvidence(PathMode mode) {
  // The rows are the unit's record book seen from the storey; nothing is
  // written through them, so a missing row is never made.
  return Down<TRadekLHEvidence>(VocabularyLevel::RecordBookRow, PathMode::Read, Etaz(mode),
                                &TEtaz::GetRadkyLHEvidenceEtaze);
}
TBezlesi* TLHCPrezCele::Bezlesi(PathMode mode) {
  // This level hangs from the stand, beside the stand groups. With a bound group, a read therefore
  // looks in the list of that group's own stand.
  return Down<TBezlesi>(VocabularyLevel::Unstocked, mode, Porost(mode), &TPorost::GetBezlesiMN);
}
TJinyPozemek* TLHCPrezCele::JinyPozemek(PathMode mode) {
  return Down<TJinyPozemek>(VocabularyLevel::OtherLand, mode, Porost(mode), &TPorost::GetJinyPozemekMN);
}
TOstatni* TLHCPrezCele::Ostatni(PathMode mode) {
  return Down<TOstatni>(VocabularyLevel::OtherArea, mode, Porost(mode), &TPorost::GetOstatniMN);
}

// A fresh instance per call keeps resolved records from outliving the evaluation, so a later call
// sees the current elements of its own time.
bool EvaluateOnUnit(TCondition& condition, TLHC& unit) {
  TLHCPrezCele vocabulary(&unit);
  vocabulary.KeepReadPath();
  return EvalCondition(&vocabulary, &condition);
}

// The group should belong to the unit: unit properties are read from the unit argument, while
// compartment, sub-compartment and stand come from the group's owners. The two are not compared.
bool EvaluateOnStandGroup(TCondition& condition, TLHC& unit, TPorostniSkupina& group) {
  TLHCPrezCele vocabulary(&unit);
  vocabulary.KeepReadPathAt(&group);
  return EvalCondition(&vocabulary, &condition);
}

bool EvaluateOnUnit(std::string_view conditionText, TLHC& unit) {
  // The compiled condition lives only for this call, so the text is compiled again each time.
  Owned<TCondition> condition = CompileCondition(conditionText);
  return EvaluateOnUnit(*condition, unit);
}

void RegisterVocabularyModule() {
  // Scripts make the vocabulary by name and read it like any record.
  const ElementClass& cls = TLHCPrezCele::StaticClass();
  // Skipping a name already in the catalogue lets this run more than once; the query column
  // classes make the same test for themselves.
  if (!FindElementClass(cls.Name)) RegisterElementClass(cls);
  RegisterQueryColumnClasses();
}

}  // namespace sulka
